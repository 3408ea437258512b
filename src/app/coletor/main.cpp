// quelmar-coletor: the automatic collection as a system service (no window, no display).
//   quelmar-coletor [--config FILE] | --help | --version
// Its settings: /etc/quelmar/coletor.conf by default (quelmar-coletor(8)).
#include "ConfigColetor.h"
#include "ServicoColetor.h"
#include "SupervisorColetor.h"
#include "TrabalhadorColetor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

#include <sys/prctl.h>

namespace {

// The answers on the terminal: on the standard output, status 0, nothing else done (no
// settings read, no journal line).
const char kAjuda[] =
    "Uso: quelmar-coletor [--config ARQUIVO]\n"
    "A coleta automática do plano do banco de dados no servidor, sem ninguém conectado,\n"
    "como serviço do sistema (quelmar-coletor.service).\n"
    "\n"
    "  --config ARQUIVO  as configurações (padrão: /etc/quelmar/coletor.conf)\n"
    "  --help            mostra esta ajuda e termina\n"
    "  --version         mostra a versão e termina\n"
    "\n"
    "Veja quelmar-coletor(8).\n";

int Responde(const char* texto)
{
    std::fputs(texto, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelmar-coletor"));
    using namespace Coletor;
    QString arquivo = ArquivoConfigPadrao();
    QString linha;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--help")) {
            return Responde(kAjuda);
        } else if (args.at(i) == QLatin1String("--version")) {
            return Responde("quelmar-coletor " QUELMAR_VERSAO "\n");
        } else if (args.at(i) == QLatin1String("--config") && i + 1 < args.size()) {
            arquivo = args.at(++i);
        } else if (args.at(i) == QLatin1String("--linha") && i + 1 < args.size() && !args.at(i + 1).isEmpty()) {
            // internal: a worker of the service, collecting one communication line
            linha = args.at(++i);
        } else {
            Diario(Prioridade::Erro, QStringLiteral("uso: quelmar-coletor [--config ARQUIVO] (quelmar-coletor --help)"));
            return kSaidaConfiguracao;
        }
    }
    InstalaSinais();
    const LeituraConfig leitura = LeConfigColetor(arquivo, CredencialSenha());
    if (!leitura.ok()) {
        for (const QString& e : leitura.erros)
            Diario(Prioridade::Erro, e);
        return kSaidaConfiguracao;
    }
    // The service's own folder (systemd's StateDirectory), else the current one.
    const QByteArray estado = qgetenv("STATE_DIRECTORY");
    OpcoesServico opcoes;
    opcoes.pastaEstado = estado.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(estado).section(u':', 0, 0);
    opcoes.linha = linha;
    // Started through /proc/self/exe a worker would be named "exe": it keeps the service's
    // name, by which a desktop knows the service holds a serial port.
    if (!linha.isEmpty())
        ::prctl(PR_SET_NAME, "quelmar-coletor");
    // The workers: this very program, with the settings file made absolute (the password
    // each reads for itself, never on their command line).
    opcoes.programa = QStringLiteral("/proc/self/exe");
    opcoes.arquivoConfig = QFileInfo(arquivo).absoluteFilePath();
    if (linha.isEmpty()) {
        SupervisorColetor supervisor(leitura.config, opcoes);
        return supervisor.executa();
    }
    TrabalhadorColetor trabalhador(leitura.config, opcoes);
    return trabalhador.executa();
}
