/*
 * Turns the models that pass a catalogue test into an SQL IN list over E.REF.
 */
#include "PlanoAutomatico.h"

#include "ModelosEquipamento.h"

QString CondicaoColetaAutomatica(const QSqlDatabase& db)
{
    return QStringLiteral("E.REF IN ")
           + Modelos::DoBanco(db)->listaSQL([](const Modelos::Modelo& m) { return m.coletaAutomatica(); });
}

int IntervaloMinimo(bool modoTeste) { return modoTeste ? 5 : 15; }
