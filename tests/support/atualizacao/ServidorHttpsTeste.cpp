/*
 * Answers HTTPS requests from a table of paths, driven by socket signals. conectou wires up each
 * new connection, le gathers its request up to the blank line, and responde sends the answer at
 * once or when libera is called. What is known of a connection is kept in its socket's dynamic
 * properties: pedido, lido and respondido.
 */
#include "ServidorHttpsTeste.h"

#include <QFile>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

ServidorHttpsTeste::ServidorHttpsTeste(QObject* parent) : QObject(parent)
{
    connect(&servidor_, &QTcpServer::pendingConnectionAvailable, this, &ServidorHttpsTeste::conectou);
}

bool ServidorHttpsTeste::inicia(const QString& certificado, const QString& chave)
{
    QFile k(chave);
    if (!k.open(QIODevice::ReadOnly))
        return false;
    // Only an elliptic curve key is accepted; an RSA key would load as null and make inicia return
    // false.
    const QSslKey chavePrivada(&k, QSsl::Ec);
    const QList<QSslCertificate> certificados = QSslCertificate::fromPath(certificado);
    if (chavePrivada.isNull() || certificados.isEmpty())
        return false;
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificate(certificados.first());
    c.setPrivateKey(chavePrivada);
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    servidor_.setSslConfiguration(c);
    // Port 0 lets the system choose a free one, so porta() and endereco() mean something only
    // after this succeeds.
    return servidor_.listen(QHostAddress::LocalHost, 0);
}

QString ServidorHttpsTeste::endereco() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(porta());
}

void ServidorHttpsTeste::publica(const QString& caminho, const QByteArray& corpo, int status)
{
    arquivos_.insert(caminho, {status, corpo});
}

void ServidorHttpsTeste::libera()
{
    retendo_ = false;
    // A client may hang up while its request is held; its QPointer is then null and is skipped.
    const auto retidos = std::exchange(retidos_, {});
    for (const auto& [s, caminho] : retidos)
        if (s)
            responde(s, caminho);
}

void ServidorHttpsTeste::conectou()
{
    while (QTcpSocket* t = servidor_.nextPendingConnection()) {
        auto* s = qobject_cast<QSslSocket*>(t);
        if (!s) {
            t->deleteLater();
            continue;
        }
        connect(s, &QSslSocket::readyRead, this, [this, s] { le(s); });
        connect(s, &QSslSocket::disconnected, this, [this, s] {
            if (s->property("respondido").toBool())
                ++entregues_;
            s->deleteLater();
        });
        // Bytes that arrived before readyRead was connected raise no new signal, so they are read
        // here.
        le(s);
    }
}

void ServidorHttpsTeste::le(QSslSocket* s)
{
    QByteArray pedido = s->property("pedido").toByteArray() + s->readAll();
    s->setProperty("pedido", pedido);
    // A request may come in pieces, so nothing happens until the header is complete; lido stops
    // later bytes from being answered again.
    if (!pedido.contains("\r\n\r\n") || s->property("lido").toBool())
        return;
    s->setProperty("lido", true);
    // "GET /path HTTP/1.1"
    const QList<QByteArray> linha = pedido.left(pedido.indexOf("\r\n")).split(' ');
    QString caminho = QString::fromUtf8(linha.value(1));
    // "/a.ini?x=1" is recorded and looked up as "/a.ini".
    caminho = caminho.left(caminho.indexOf(QLatin1Char('?')) < 0 ? caminho.size() : caminho.indexOf(QLatin1Char('?')));
    pedidos_.append(caminho);
    if (retendo_)
        retidos_.append({QPointer<QSslSocket>(s), caminho});
    else
        responde(s, caminho);
}

void ServidorHttpsTeste::responde(QSslSocket* s, const QString& caminho)
{
    // An unpublished path gives a default Resposta: status 404 and an empty body.
    const Resposta r = arquivos_.value(caminho);
    const QByteArray razao = r.status == 200 ? "OK" : r.status == 404 ? "Not Found" : "Error";
    QByteArray saida = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + razao
                       + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                       + QByteArray::number(r.corpo.size()) + "\r\nConnection: close\r\n\r\n";
    saida += r.corpo;
    s->setProperty("respondido", true);
    s->write(saida);
    // The socket closes only after the buffered answer has been written.
    s->disconnectFromHost();
}
