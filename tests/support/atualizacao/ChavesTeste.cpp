/*
 * Runs one shell script as the child of a gpg-agent started for this call; the script makes the
 * keys, exports one of them and signs the files. File names reach it as positional arguments, so
 * paths need no quoting inside the script text.
 */
#include "ChavesTeste.h"

#include "Filhos.h"

#include <QProcess>
#include <QProcessEnvironment>

bool FazChavesEAssina(const QString& chaveiro, const QList<AssinaturaPedida>& pedidos, QString* erro)
{
    QTemporaryDir casa;
    if (!casa.isValid()) {
        *erro = QStringLiteral("no temporary folder");
        return false;
    }
    // $1 the keyring, then "<who> <file> <signature>" for each file.
    const QString roteiro = QStringLiteral(
        "set -e\n"
        "gpg --batch --passphrase '' --quick-gen-key 'Organizacao <organizacao@example.org>' ed25519 sign never\n"
        "gpg --batch --passphrase '' --quick-gen-key 'Estranho <estranho@example.org>' ed25519 sign never\n"
        "gpg --batch --export organizacao@example.org > \"$1\"\n"
        "shift\n"
        "while [ $# -ge 3 ]; do\n"
        "  gpg --batch --yes --local-user \"$1@example.org\" --detach-sign --output \"$3\" \"$2\"\n"
        "  shift 3\n"
        "done\n");
    // After -c and the script, "sh" becomes $0 and chaveiro $1. Once that is shifted away, each
    // request fills $1 to $3, such as "organizacao", the file and its signature.
    QStringList argumentos{QStringLiteral("--homedir"), casa.path(),    QStringLiteral("--daemon"),
                           QStringLiteral("/bin/sh"),   QStringLiteral("-c"), roteiro,
                           QStringLiteral("sh"),        chaveiro};
    for (const AssinaturaPedida& p : pedidos)
        argumentos << (p.daOrganizacao ? QStringLiteral("organizacao") : QStringLiteral("estranho")) << p.arquivo
                   << p.assinatura;
    QProcess agente;
    MorreComOTeste(agente);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // The gpg commands in the script carry no --homedir; this variable keeps them in the temporary
    // home and away from the user's own keys.
    ambiente.insert(QStringLiteral("GNUPGHOME"), casa.path());
    agente.setProcessEnvironment(ambiente);
    agente.setProcessChannelMode(QProcess::MergedChannels);
    agente.start(QStringLiteral("gpg-agent"), argumentos);
    if (!agente.waitForFinished(120000) || agente.exitStatus() != QProcess::NormalExit || agente.exitCode() != 0) {
        *erro = QStringLiteral("gpg: ") + QString::fromLocal8Bit(agente.readAll()) + agente.errorString();
        // After a timeout the process is still running, so it is ended and reaped before casa
        // removes its folder.
        agente.kill();
        agente.waitForFinished(5000);
        return false;
    }
    return true;
}
