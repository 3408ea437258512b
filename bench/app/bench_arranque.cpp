// Cold start to the main window shown, on an existing embedded database.
// The first pass creates the database (not timed); the following passes each start
// the program's start-up from scratch and stop once the main window is shown.
// The waits start-up itself prescribes (splash pauses, 500 ms before the caption)
// are measured apart and subtracted.
#include "Aplicacao.h"
#include "Principal.h"

#include "platform/Dialogos.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Start-up with its prescribed pauses counted instead of slept.
class AplicacaoMedida : public Aplicacao {
public:
    qint64 pausasMs = 0;
    void aguarda(std::chrono::milliseconds ms) override { pausasMs += ms.count(); }
    void espera(std::chrono::milliseconds ms) override { pausasMs += ms.count(); }
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (dir.path() + QStringLiteral("/cache")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelmar"));
    QApplication::setOrganizationName(QStringLiteral("Quelmar"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    CarregaTextos(ArquivosDeTexto());

    // Every question answered Yes (create the database, accept the settings dialog).
    DialogosRoteiro dialogos(true);
    dialogos.defineSemRoteiro(Dialogos::Sim);

    // A configured embedded database in the default place.
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_USER"), QStringLiteral("SYSDBA"));
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_SERVIDOR"), QString());
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), QString());

    const int passadas = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    for (int i = 0; i <= passadas; ++i) {
        modGeral::vgIniciado = false;
        AplicacaoMedida a;
        QElapsedTimer t;
        t.start();
        const bool mostrado = a.inicia();
        const qint64 ms = t.elapsed();
        if (!mostrado || !a.principal() || !a.principal()->isVisible()) {
            std::fprintf(stderr, "start-up did not show the main window (pass %d)\n", i);
            for (const auto& m : dialogos.mostradas())
                std::fprintf(stderr, "  message: %s\n", qPrintable(m.texto));
            return 1;
        }
        if (i == 0)
            std::printf("first start (database created): %lld ms\n", static_cast<long long>(ms));
        else
            std::printf("cold start %d: %lld ms (prescribed waits %lld ms excluded) -> %lld ms\n", i,
                        static_cast<long long>(ms + a.pausasMs), static_cast<long long>(a.pausasMs),
                        static_cast<long long>(ms));
        a.principal()->fechaPorCodigo();
        QCoreApplication::processEvents();
    }
    std::printf("goal: under 1500 ms\n");
    return 0;
}
