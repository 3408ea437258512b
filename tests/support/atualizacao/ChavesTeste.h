#pragma once
// An organisation's signing key and a stranger's, made with gpg in a home of their own (a
// temporary folder). The agent gpg needs for signing runs only for the one call: it runs
// the steps as its child and ends with them.
#include <QList>
#include <QString>
#include <QTemporaryDir>

struct AssinaturaPedida {
    QString arquivo;
    QString assinatura;         // the detached signature's file
    bool daOrganizacao = true;  // false: signed by the stranger's key
};

// Makes both keys, writes the organisation's public key to chaveiro (binary, as gpgv reads
// a keyring) and signs each file. False, with erro, when gpg fails.
bool FazChavesEAssina(const QString& chaveiro, const QList<AssinaturaPedida>& pedidos, QString* erro);
