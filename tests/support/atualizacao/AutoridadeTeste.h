#pragma once
// A certificate authority of the test's own, made with openssl in a folder of its own, and
// the server certificates it issues. ConfiancaTeste makes this process's TLS connections
// trust it (the default configuration every connection starts from) while it lives.
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>

class AutoridadeTeste {
public:
    // Makes the authority's key and certificate; false (erro() says why) when openssl fails.
    bool cria(const QString& nome);
    // A server certificate and its key for the given subjectAltName ("IP:127.0.0.1"),
    // signed by this authority, as PEM files; false when openssl fails.
    bool emite(const QString& nomeAlternativo, QString* certificado, QString* chave);

    QSslCertificate certificado() const;
    const QString& erro() const { return erro_; }

private:
    bool openssl(const QStringList& argumentos);

    QTemporaryDir pasta_;
    QString erro_;
    int emitidos_ = 0;
};

class ConfiancaTeste {
public:
    explicit ConfiancaTeste(const QSslCertificate& autoridade);
    ~ConfiancaTeste();
    ConfiancaTeste(const ConfiancaTeste&) = delete;
    ConfiancaTeste& operator=(const ConfiancaTeste&) = delete;

private:
    QSslConfiguration antes_;
};
