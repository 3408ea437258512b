// Drawing a full chart: 16 series of 605 points into a picture of screen size, as a
// zoom or a tab change redraws it. Prints the median and worst of a few runs.
#include "QuadroGrafico.h"
#include "SysGraf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuadroGrafico quadro;
    quadro.resize(1200, 560);
    SysGraf g;
    g.ElementoFigura = &quadro;
    g.Colorido = true;
    g.Limpar();
    g.setqPontos(605);
    g.setQSeries(16);
    g.YEstilo = 1;
    g.YMin = -10;
    g.YMax = 300;
    g.YIntervalo = 10;
    g.GradeX = g.GradeY = true;
    g.Group = 1;
    for (int s = 1; s <= 16; ++s) {
        g.Serie = s;
        g.setCorSerie(0x101010 * s);
        g.setLegenda(QStringLiteral("Série %1").arg(s));
        for (int p = 1; p <= 605; ++p) {
            g.Ponto = p;
            g.setValor(150 + 100 * std::sin((p + 13 * s) / 40.0));
            g.setGrafia(p % 97 != 0);
        }
    }
    for (int p = 1; p <= 605; ++p) {
        g.Ponto = p;
        g.setEtiqueta(QStringLiteral("%1:%2").arg(p / 25, 2, 10, QLatin1Char('0')).arg(p % 60, 2, 10, QLatin1Char('0')));
    }
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
        g.GXIntervalo = 0;
        QElapsedTimer t;
        t.start();
        g.Pintar(true);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("Pintar 16 x 605 points, 1200 x 560 px: median %.1f ms, worst %.1f ms (goal < 20 ms)\n",
                ms[ms.size() / 2], ms.back());
    return 0;
}
