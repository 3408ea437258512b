#include "ucDownload.h"

#include "platform/Caminhos.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QUrl>

ucDownload::ucDownload(QObject* parent) : QObject(parent), rede_(new QNetworkAccessManager(this)) {}

ucDownload::~ucDownload()
{
    DownloadCancel();
    if (!arquivo_.isEmpty())
        QFile::remove(arquivo_);
}

void ucDownload::DownloadStart(const QString& url, int /*opcoes*/, int tipo)
{
    done_ = false;
    error_ = false;
    falha_ = Falha::Nenhuma;
    statusHttp_ = 0;
    textoFalha_.clear();
    if (url.isEmpty())
        return;
    DownloadCancel();
    tipo_ = tipo;
    bytes_.clear();
    const QUrl u(url);
    if (!u.isValid() || u.scheme() != QLatin1String("https")) {
        falhou(Falha::NaoHttps);
        return;
    }
    QNetworkRequest req(u);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setTransferTimeout(20000);
    resposta_ = rede_->get(req);
    connect(resposta_, &QNetworkReply::finished, this, &ucDownload::conclui);
}

void ucDownload::DownloadCancel()
{
    if (resposta_) {
        resposta_->disconnect(this);
        resposta_->abort();
        resposta_->deleteLater();
        resposta_ = nullptr;
    }
}

void ucDownload::conclui()
{
    QNetworkReply* r = resposta_;
    resposta_ = nullptr;
    if (!r)
        return;
    r->deleteLater();
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300) {
        statusHttp_ = status;
        falhou(Falha::Http, r->errorString());
        return;
    }
    if (r->error() == QNetworkReply::SslHandshakeFailedError) {
        falhou(Falha::Tls, r->errorString());
        return;
    }
    if (r->error() != QNetworkReply::NoError || status < 200) {
        falhou(Falha::SemResposta, r->errorString());
        return;
    }
    bytes_ = r->readAll();
    if (tipo_ == 1) {
        const QString pasta = pasta_.isEmpty() ? Caminhos::trabalho() : pasta_;
        QTemporaryFile f(QDir(pasta).filePath(QStringLiteral("download-XXXXXX")));
        f.setAutoRemove(false);
        if (!f.open() || f.write(bytes_) != bytes_.size()) {
            bytes_.clear();
            f.remove();
            falhou(Falha::Gravacao, f.errorString());
            return;
        }
        if (!arquivo_.isEmpty())
            QFile::remove(arquivo_);
        arquivo_ = f.fileName();
        bytes_.clear();
    }
    done_ = true;
    emit terminou();
}

void ucDownload::falhou(Falha f, const QString& texto)
{
    error_ = true;
    falha_ = f;
    textoFalha_ = texto;
    emit terminou();
}
