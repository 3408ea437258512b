/*
 * Two independent steps of the zoom. One maps selected point numbers to times along a straight
 * line and clips them to the period. The other writes a built chart through SysGraf's cursor:
 * sizes and chart-wide settings go first, then each cell, with Serie and Ponto set before the
 * write they steer.
 */
#include "ZoomGrafico.h"

#include "MontaGraf.h"
#include "SysGraf.h"

void PeriodoZoom(const QDateTime& inicio, const QDateTime& fim, int qPontos, qint32 p1, qint32 p2,
                 QDateTime& novoInicio, QDateTime& novoFim)
{
    // An inverted period counts as zero length. With 3600 s over 360 points the step is 10 s, so
    // points 30 to 60 give start+300 s to start+600 s.
    const double total = std::max<qint64>(0, inicio.secsTo(fim));
    const double passo = total / std::max(1, qPontos);
    novoInicio = std::max(inicio.addSecs(qint64(std::llround(passo * p1))), inicio);
    novoFim = std::min(inicio.addSecs(qint64(std::llround(passo * p2))), fim);
}

void PreencheGrafico(const dadosGraf::GraficoMontado& g, SysGraf& sg)
{
    // An empty chart still gets one point and one series.
    const int n = std::clamp(g.grade.nPontos, 1, SysGraf::kMaxPontos);
    const int nSeries = std::clamp(int(g.series.size()), 1, SysGraf::kMaxSeries);
    sg.setqPontos(n);
    sg.setQSeries(nSeries);
    sg.setQGroups(1);
    sg.FatorPotencia = g.fatorPotencia;
    sg.AdicFatorPotencia = g.adicFatorPotencia;
    sg.YEstilo = 1;
    sg.YMin = g.yMin;
    sg.YMax = g.yMax;
    sg.YIntervalo = g.yIntervalo;
    sg.YDec = g.yDec;
    sg.GradeX = g.gradeX;
    sg.GradeY = g.gradeY;
    sg.Largura = g.largura;
    sg.Rodape = g.rodape;
    sg.Group = 1;
    for (int s = 1; s <= int(g.series.size()) && s <= nSeries; ++s) {
        const auto& se = g.series[size_t(s - 1)];
        sg.Serie = s;
        sg.setCorSerie(se.cor);
        sg.setLegenda(se.legenda);
        sg.setDrawType(se.drawType);
        sg.setSerieFatorPotencia(se.fatorPotencia);
        for (int p = 1; p <= n; ++p) {
            sg.Ponto = p;
            // Points count from 1 and series from 0, so slot 0 of a point vector is skipped and a
            // short vector leaves its remaining cells unwritten.
            if (size_t(p) < se.valor.size())
                sg.setValor(se.valor[size_t(p)]);
            if (size_t(p) < se.grafia.size())
                sg.setGrafia(se.grafia[size_t(p)] != 0);
        }
    }
    sg.Serie = 1;
    for (int p = 1; p <= n; ++p) {
        sg.Ponto = p;
        if (size_t(p) < g.etiqueta.size())
            sg.setEtiqueta(g.etiqueta[size_t(p)]);
        const int d = size_t(p) < g.destaque.size() ? g.destaque[size_t(p)] : 0;
        // One vertical mark per point: on the first series.
        if (d != 0) {
            sg.setXDestaque(true);
            sg.setXDestaqueStyle(d);
        }
    }
}
