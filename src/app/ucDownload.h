#pragma once
// Asynchronous download of one URL, into a local file (type 1) or into memory
// (type 2). Only HTTPS with a verified certificate and a successful HTTP status
// count as received; a failure keeps its cause. A server silent for 20 seconds is given
// up on.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

class ucDownload : public QObject {
    Q_OBJECT
public:
    explicit ucDownload(QObject* parent = nullptr);
    ~ucDownload() override;

    // Why a download failed.
    enum class Falha {
        Nenhuma,
        NaoHttps,     // the address is not https://, nothing was sent
        SemResposta,  // no connection, no answer within the time, the connection dropped
        Tls,          // the secure connection failed: the server's certificate was not accepted
        Http,         // the server answered with an HTTP error (StatusHttp)
        Gravacao,     // the data could not be written to the working folder
    };

    bool IsDone() const { return done_; }
    bool IsError() const { return error_; }
    Falha falha() const { return falha_; }
    int StatusHttp() const { return statusHttp_; }
    // The network layer's own words for the failure (for the message's detail).
    QString TextoFalha() const { return textoFalha_; }
    // opcoes: kept for callers; every download goes to the server, never a cache.
    void DownloadStart(const QString& url, int opcoes, int tipo);
    void DownloadCancel();
    QByteArray Bytes() const { return bytes_; }
    QString NameOfFile() const { return arquivo_; }

    // Where type-1 downloads are written (a private folder).
    void definePasta(const QString& pasta) { pasta_ = pasta; }

signals:
    void terminou();

private:
    void conclui();
    void falhou(Falha f, const QString& texto = {});

    QNetworkAccessManager* rede_;
    QPointer<QNetworkReply> resposta_;
    bool done_ = false;
    bool error_ = false;
    Falha falha_ = Falha::Nenhuma;
    int statusHttp_ = 0;
    QString textoFalha_;
    int tipo_ = 1;
    QByteArray bytes_;
    QString arquivo_;
    QString pasta_;
};
