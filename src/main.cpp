// Quelmar: energy metering and supervision.
#include "Aplicacao.h"
#include "LinhaComando.h"
#include "RegistroJanelas.h"

#include "platform/Alocador.h"
#include "platform/Instalacao.h"
#include "shell/Configuracao.h"
#include "shell/Conversoes.h"
#include "shell/Globais.h"
#include "shell/Sistema.h"
#include "shell/Textos.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Before any thread starts: the heap's memory is given back to the system in large
    // steps only (the cabinets' compression frees and takes it again block after block).
    Alocador::ajusta();
    // Before any thread starts: local dates then convert without re-reading the zone file.
    DefineFusoHorario();
    // --help, --version and a switch not understood answer on the terminal, in the
    // program's language, without a window or a display.
    {
        QStringList argumentos;
        for (int i = 1; i < argc; ++i)
            argumentos << QString::fromLocal8Bit(argv[i]);
        const LinhaComando linha = LinhaComando::Le(argumentos);
        if (linha.pedido != LinhaComando::Pedido::Executa) {
            modGeral::vgLingua = LinguaDoTerminal();
            CarregaTextos(ArquivosDeTexto());
            const QByteArray t = RespostaNoTerminal(linha, QStringLiteral(QUELMAR_VERSAO)).toLocal8Bit();
            const bool recusada = linha.pedido == LinhaComando::Pedido::Invalida;
            std::fwrite(t.constData(), 1, size_t(t.size()), recusada ? stderr : stdout);
            return recusada ? 2 : 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    QApplication::setOrganizationName(QStringLiteral("Quelmar"));
    QApplication::setApplicationVersion(QStringLiteral(QUELMAR_VERSAO));
    QApplication::setQuitOnLastWindowClosed(false);

    // One instance only, decided before anything else is loaded (texts, windows, the
    // database client): a second start returns at once, even while the first one is
    // busy or on its way out.
    Aplicacao aplicacao;
    if (aplicacao.outraInstancia())
        return 0;
    Instalacao::defineIdentidadeNoDesktop();
    CarregaTextos(ArquivosDeTexto());
    RegistraJanelasDosSubsistemas(aplicacao.link());
    aplicacao.atendeSinais();
    if (!aplicacao.inicia())
        return 0;
    return aplicacao.executa();
}
