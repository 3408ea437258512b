#pragma once
// The rule of the automatic collection that its plan dialog, its window and the collector
// service share: which equipment it may take and the smallest interval between attempts.
#include <QSqlDatabase>
#include <QString>

// The equipment the automatic collection can take: its model is one db's catalogue says the
// automatic collection takes (Modelo::coletaAutomatica). Over EQUIP as E; the catalogue's
// own codes as literals, no outside values.
QString CondicaoColetaAutomatica(const QSqlDatabase& db);

// The smallest collection interval in minutes (shorter in test mode).
int IntervaloMinimo(bool modoTeste);
