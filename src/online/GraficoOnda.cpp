/*
 * Prepares captions, colours and chart settings for drawing one wave. The caller owns the trace
 * counter, which picks the shade, decides when the chart is cleared and is advanced after each
 * painting.
 */
#include "GraficoOnda.h"

#include "SysGraf.h"
#include "Textos.h"

#include <algorithm>

namespace OnLine {

QString TituloOnda(const QString& titulo, int n, double eficaz, QChar separador)
{
    const QString unidade = n <= 3 ? TextoRes(20766) : QStringLiteral("A");
    return titulo + QStringLiteral(" [ ") + QString::number(eficaz, 'f', 1).replace(QLatin1Char('.'), separador)
        + QLatin1Char(' ') + unidade + QStringLiteral(" ]");
}

qint32 CorOnda(int n, int contador)
{
    static const qint32 cores[3][2] = {{0x00FF00, 0x00C000}, {0x0000FF, 0x8080FF}, {0xC0FFFF, 0x00FFFF}};
    // Voltage and current of one phase share a pair of shades: waves 2 and 5 both give index 1.
    const int fase = (std::clamp(n, 1, 6) - 1) % 3;
    return cores[fase][contador % 2 != 0 ? 1 : 0];
}

void GrafaOnda(SysGraf& g, int& contador, int n, const std::vector<double>& amostras, int pontos)
{
    if (contador < 0 || contador > 3)
        contador = 0;
    // The smallest of the three limits keeps the loop inside both the samples and the chart's
    // capacity. Returning on 0 leaves the counter alone, so an empty read uses up no trace.
    const int quantos = std::min({pontos, int(amostras.size()), SysGraf::kMaxPontos});
    if (quantos <= 0)
        return;
    // A wave is a line chart whatever the chart was set to before (a new chart draws bars),
    // over the converter's whole scale, 0 to 4096 in steps of 128, on both grids.
    g.FormaOnda = true;
    g.TipoGrafico = 1;
    g.Colorido = true;
    g.GradeX = g.GradeY = true;
    g.MostraConex = false;
    g.MostraEtiq = false;
    g.YDestacar = false;
    g.YDec = 0;
    g.YEstilo = 1;
    g.YIntervalo = 128;
    g.Largura = 2;
    g.GXIntervalo = 0;
    g.YMin = 0;
    g.setQGroups(1);
    g.setQSeries(1);
    g.setqPontos(quantos);
    g.Group = 1;
    g.Serie = 1;
    g.setCorSerie(CorOnda(n, contador));
    for (int i = 0; i < quantos; ++i) {
        // Chart points count from 1, samples from 0.
        g.Ponto = i + 1;
        g.setValor(amostras[size_t(i)]);
        g.setGrafia(true);
    }
    g.YMax = 4096;
    g.Pintar(contador == 3);
    contador = contador == 3 ? 0 : contador + 1;
}

}  // namespace OnLine
