// Quelmar: energy metering and supervision.
#include "Aplicacao.h"
#include "RegistroJanelas.h"

#include "platform/Instalacao.h"
#include "shell/Sistema.h"
#include "shell/Textos.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before any thread starts: local dates then convert without re-reading the zone file.
    DefineFusoHorario();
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
