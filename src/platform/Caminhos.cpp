/*
 * Works out the folders the program uses. Data, cache and settings paths start from base(), which
 * reads an XDG variable or falls back to a place under home, and cria() makes the folder where the
 * caller needs it to exist. The program and documents folders are only looked up.
 */
#include "Caminhos.h"

#include "Instalacao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString base(const char* variavel, const char* relativoAoHome)
{
    // The XDG rules ignore relative values.
    QString v = qEnvironmentVariable(variavel);
    if (v.isEmpty() || QDir::isRelativePath(v)) v = QDir::homePath() + QLatin1Char('/') + QLatin1String(relativoAoHome);
    return QDir::cleanPath(v);
}

QString cria(const QString& p, bool privada = false)
{
    QDir().mkpath(p);
    // Applied on every call, so a folder that already existed is restricted to its owner too.
    if (privada)
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return p;
}
}  // namespace

namespace Caminhos {
QString dados() { return cria(base("XDG_DATA_HOME", ".local/share") + QStringLiteral("/Quelmar")); }
// Never created here: the communication log is written only while its folder exists.
QString logs() { return dados() + QStringLiteral("/logs"); }
QString trabalho() { return cria(base("XDG_CACHE_HOME", ".cache") + QStringLiteral("/Quelmar/trabalho"), true); }
QString config() { return cria(configSemCriar()); }
QString configSemCriar() { return base("XDG_CONFIG_HOME", ".config") + QStringLiteral("/Quelmar"); }
QString programa() { return Instalacao::pastaDoPrograma(QCoreApplication::applicationDirPath()); }

QString documentos()
{
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A configured documents folder may not exist; the home folder then stands in.
    if (!d.isEmpty() && QFileInfo(d).isDir()) return d;
    return QDir::homePath();
}
}  // namespace Caminhos
