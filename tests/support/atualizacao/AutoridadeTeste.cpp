#include "AutoridadeTeste.h"

#include "Filhos.h"

#include <QDir>
#include <QFile>
#include <QProcess>

bool AutoridadeTeste::openssl(const QStringList& argumentos)
{
    QProcess p;
    MorreComOTeste(p);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(pasta_.path());
    p.start(QStringLiteral("openssl"), argumentos);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        erro_ = QStringLiteral("openssl ") + argumentos.join(QLatin1Char(' ')) + QStringLiteral(": ")
                + QString::fromLocal8Bit(p.readAll()) + p.errorString();
        return false;
    }
    return true;
}

bool AutoridadeTeste::cria(const QString& nome)
{
    if (!pasta_.isValid()) {
        erro_ = QStringLiteral("no temporary folder");
        return false;
    }
    return openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                    QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.pem"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + nome,
                    QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                    QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
}

bool AutoridadeTeste::emite(const QString& nomeAlternativo, QString* certificado, QString* chave)
{
    const QString n = QString::number(++emitidos_);
    const QString extensoes = pasta_.filePath(QStringLiteral("ext") + n + QStringLiteral(".cnf"));
    {
        QFile f(extensoes);
        if (!f.open(QIODevice::WriteOnly)) {
            erro_ = f.errorString();
            return false;
        }
        f.write(QStringLiteral("subjectAltName=%1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
                    .arg(nomeAlternativo)
                    .toUtf8());
    }
    const QString k = QStringLiteral("servidor") + n + QStringLiteral(".key");
    const QString csr = QStringLiteral("servidor") + n + QStringLiteral(".csr");
    const QString pem = QStringLiteral("servidor") + n + QStringLiteral(".pem");
    if (!openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                  QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), k,
                  QStringLiteral("-out"), csr, QStringLiteral("-subj"), QStringLiteral("/CN=servidor de teste")})
        || !openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"),
                     QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                     QStringLiteral("-set_serial"), n, QStringLiteral("-out"), pem, QStringLiteral("-days"),
                     QStringLiteral("2"), QStringLiteral("-extfile"), extensoes}))
        return false;
    *certificado = pasta_.filePath(pem);
    *chave = pasta_.filePath(k);
    return true;
}

QSslCertificate AutoridadeTeste::certificado() const
{
    return QSslCertificate::fromPath(pasta_.filePath(QStringLiteral("ca.pem"))).value(0);
}

ConfiancaTeste::ConfiancaTeste(const QSslCertificate& autoridade) : antes_(QSslConfiguration::defaultConfiguration())
{
    QSslConfiguration c = antes_;
    c.addCaCertificate(autoridade);
    QSslConfiguration::setDefaultConfiguration(c);
}

ConfiancaTeste::~ConfiancaTeste() { QSslConfiguration::setDefaultConfiguration(antes_); }
