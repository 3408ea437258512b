#pragma once
// What an organisation's update server offers, made for a test: a local authority this
// process trusts while the object lives and its certificate for 127.0.0.1, the
// organisation's keyring, and a newer package of this program for this machine with its
// detached signature.
#include "AutoridadeTeste.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class ServidorHttpsTeste;

class OfertaTeste {
public:
    OfertaTeste();
    ~OfertaTeste();

    // The package is quelmar_<versao>_<this machine's architecture>.deb.
    bool prepara(const QString& versao, QString* erro);
    // update.ini naming the package, the package and its signature, where the update
    // check looks for them.
    void publicaEm(ServidorHttpsTeste& servidor) const;

    QString certificado, chave;  // the server's, from the trusted authority
    QString chaveiro;            // the organisation's public key
    QString nomePacote;
    QByteArray pacote;

private:
    QTemporaryDir pasta_;
    AutoridadeTeste autoridade_;
    std::unique_ptr<ConfiancaTeste> confianca_;
    QString versao_;
    QByteArray assinatura_;
};
