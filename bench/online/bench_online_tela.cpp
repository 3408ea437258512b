// Timed redraw of the on-line window's fullest pages, offscreen: the six wave charts with
// four traces each, and the harmonics grid. The cycle only asks for an update; a paint
// must fit between two link polls (goal < 10 ms per page).
#include "BancoBench.h"
#include "ContextoLink.h"
#include "Instantaneo.h"
#include "frmOnLine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <cmath>
#include <cstdio>

using namespace OnLine;

namespace {

double MsPorPintura(QWidget* w, int vezes)
{
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    w->render(&img);  // first paint: layouts and fonts settle
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < vezes; ++i) {
        img.fill(Qt::white);
        w->render(&img);
    }
    return double(t.nsecsElapsed()) / 1e6 / vezes;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto enlace = std::make_shared<ContextoLink>();
    AmbienteBench ambiente;
    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("tela.fdb")));
    // The equipment the snapshots below name.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER) VALUES (1, 'KM8200R', '123456', 'T', 1)")))
        FalhaBench("equipment", q.lastError());
    const int vezes = argc > 1 ? std::atoi(argv[1]) : 50;
    frmOnLine j(enlace, nullptr, db);
    j.resize(1024, 700);
    j.show();
    // Four snapshot files of every wave loaded in turn, as the Carregar button does: each
    // chart keeps four traces.
    const QString arquivo = ambiente.arquivo(QStringLiteral("leitura.LON"));
    for (int leitura = 0; leitura < 4; ++leitura) {
        Instantaneo lido;
        lido.serie = QStringLiteral("123456");
        lido.ref = QStringLiteral("KM8200R");
        for (int n = 0; n < 6; ++n) {
            QList<double>& w = lido.ondas[size_t(n)];
            for (int i = 0; i < 128; ++i)
                w.append(2048 + (1200 + 50 * leitura) * std::sin(2 * M_PI * i / 128 + n)
                         + 120 * std::sin(6 * M_PI * i / 128));
            for (int k = 0; k < 26; ++k)
                lido.harmonicas[size_t(n)][size_t(k)] = k ? 100.0 / k : 3.5;
        }
        if (!SalvaInstantaneo(arquivo, lido) || !j.carregaLeitura(arquivo)) {
            std::fprintf(stderr, "snapshot %d could not be written or loaded\n", leitura + 1);
            return 1;
        }
    }
    std::printf("on-line window redraw, offscreen, %d paints per page (goal < 10 ms):\n", vezes);
    for (const int pagina : {1, 2}) {
        j.findChild<QTabBar*>(QStringLiteral("TabStrip1"))->setCurrentIndex(pagina);
        QWidget* w = j.findChild<QStackedWidget*>(QStringLiteral("paginas"))->currentWidget();
        std::printf("  page %d (%s): %7.3f ms per paint\n", pagina + 1,
                    pagina == 1 ? "six wave charts x four traces" : "harmonics grid", MsPorPintura(w, vezes));
    }
    j.close();
    return 0;
}
