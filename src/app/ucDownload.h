#pragma once
// Asynchronous download of one URL, into a local file (type 1) or into memory
// (type 2). Only HTTPS with a verified certificate and a successful HTTP status
// count as received.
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

    bool IsDone() const { return done_; }
    bool IsError() const { return error_; }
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

    QNetworkAccessManager* rede_;
    QPointer<QNetworkReply> resposta_;
    bool done_ = false;
    bool error_ = false;
    int tipo_ = 1;
    QByteArray bytes_;
    QString arquivo_;
    QString pasta_;
};
