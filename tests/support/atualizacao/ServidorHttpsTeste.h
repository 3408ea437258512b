#pragma once
// An HTTPS server on 127.0.0.1 for the update check's tests: it serves the files it is
// given (GET, one request a connection), answers 404 for the rest, and can hold its
// answers until told, as a slow server does. It runs on the test's own thread, so it
// answers only while that thread runs its event loop.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslServer>
#include <QString>
#include <QStringList>

class QSslSocket;

class ServidorHttpsTeste : public QObject {
    Q_OBJECT
public:
    explicit ServidorHttpsTeste(QObject* parent = nullptr);

    // Listens on a free port with the certificate and its key (PEM files); false when the
    // files cannot be read or the port cannot be opened.
    bool inicia(const QString& certificado, const QString& chave);
    quint16 porta() const { return servidor_.serverPort(); }
    // "https://127.0.0.1:<port>"
    QString endereco() const;

    // What a GET of caminho ("/materiais-download/update.ini") answers.
    void publica(const QString& caminho, const QByteArray& corpo, int status = 200);
    // While held, requests are read and left unanswered; libera() answers them.
    void retem() { retendo_ = true; }
    void libera();

    // The paths asked for, in order.
    const QStringList& pedidos() const { return pedidos_; }
    // Answers sent whole, the connection closed after them.
    int entregues() const { return entregues_; }

private:
    struct Resposta {
        int status = 404;
        QByteArray corpo;
    };
    void conectou();
    void le(QSslSocket* s);
    void responde(QSslSocket* s, const QString& caminho);

    QSslServer servidor_;
    QHash<QString, Resposta> arquivos_;
    QStringList pedidos_;
    bool retendo_ = false;
    int entregues_ = 0;
    QList<QPair<QPointer<QSslSocket>, QString>> retidos_;
};
