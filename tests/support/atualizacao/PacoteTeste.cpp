/*
 * Builds a minimal package by laying out its tree and running dpkg-deb over it, and asks dpkg for
 * the architecture. Both functions report failure with an empty string, and both pass their
 * process to MorreComOTeste before starting it.
 */
#include "PacoteTeste.h"

#include "Filhos.h"

#include <QDir>
#include <QFile>
#include <QProcess>

QString FazPacoteDeb(const QString& pasta, const QString& pacote, const QString& arquitetura, const QString& versao,
                     QString* erro)
{
    // The three fields in the folder's name keep the trees of different packages apart in one
    // pasta, such as raiz-quelmar-amd64-9.0.
    const QString raiz = QDir(pasta).filePath(QStringLiteral("raiz-%1-%2-%3").arg(pacote, arquitetura, versao));
    if (!QDir().mkpath(raiz + QStringLiteral("/DEBIAN")) || !QDir().mkpath(raiz + QStringLiteral("/usr/share/doc"))) {
        *erro = QStringLiteral("cannot make ") + raiz;
        return {};
    }
    QFile controle(raiz + QStringLiteral("/DEBIAN/control"));
    if (!controle.open(QIODevice::WriteOnly)) {
        *erro = controle.errorString();
        return {};
    }
    controle.write(QStringLiteral("Package: %1\nVersion: %2\nArchitecture: %3\nMaintainer: T <t@example.org>\n"
                                  "Description: test package\n")
                       .arg(pacote, versao, arquitetura)
                       .toUtf8());
    // Closing flushes the buffered text, which dpkg-deb reads from the disk.
    controle.close();
    const QString deb = QDir(pasta).filePath(QStringLiteral("%1_%2_%3.deb").arg(pacote, versao, arquitetura));
    QProcess p;
    MorreComOTeste(p);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // --root-owner-group records root as the owner of the contents, so the test need not run as
    // root.
    p.start(QStringLiteral("dpkg-deb"), {QStringLiteral("--root-owner-group"), QStringLiteral("--build"), raiz, deb});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *erro = QStringLiteral("dpkg-deb --build: ") + QString::fromLocal8Bit(p.readAll()) + p.errorString();
        return {};
    }
    return deb;
}

QString ArquiteturaDaMaquina()
{
    QProcess p;
    MorreComOTeste(p);
    p.start(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    if (!p.waitForFinished(30000))
        return {};
    // dpkg ends its answer with a newline, which would otherwise end up in file names and control
    // fields.
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}
