#include "frmGrafQuali.h"

#include "Textos.h"

#include <QPainter>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kPontosMax = 605;
constexpr qint64 kLacunaMax = 3600;  // a longer gap bridges two points only

// Whole volts as the band names and the scale want them (halves to even).
int volts(double v) { return int(std::nearbyint(v)); }

} // namespace

frmGrafQuali::frmGrafQuali() : Caption(TextoRes(233)) {}

void frmGrafQuali::GeraGrafico(const std::function<bool()>& cancelado)
{
    SysGraf g;
    MontaGrafico(g, cancelado);

    // The picture at 96 dpi (15 twips per pixel).
    constexpr double kTwipsPorPixel = 15;
    imagem_ = QImage(int(kLarguraTwips / kTwipsPorPixel), int(kAlturaTwips / kTwipsPorPixel),
                     QImage::Format_RGB32);
    imagem_.setDotsPerMeterX(3780);
    imagem_.setDotsPerMeterY(3780);
    imagem_.fill(Qt::white);
    QPainter pintor(&imagem_);
    pintor.scale(1 / kTwipsPorPixel, 1 / kTwipsPorPixel);
    g.PintarEm(pintor, QSizeF(kLarguraTwips, kAlturaTwips), true);
    pintor.end();
}

void frmGrafQuali::MontaGrafico(SysGraf& g, const std::function<bool()>& cancelado)
{
    // Points and seconds per point.
    const qint64 f = std::max<qint64>(0, vData1.secsTo(vData2) + 1);
    const int n = f < kPontosMax ? int(f + 1) : kPontosMax;
    const int a = int(std::floor(std::max(double(f) / n, 1.0)));

    g.FatorPotencia = false;
    g.FormaOnda = false;
    g.Limpar();
    g.Colorido = true;
    g.GradeY = false;
    g.GradeX = true;
    g.TipoGrafico = 1;
    g.MostraConex = false;
    g.GrafQuali = true;
    g.setqPontos(n);
    g.setQSeries(3);
    g.YEstilo = 1;
    g.GXIntervalo = 0;
    g.YDestacar = false;
    g.YDec = 0;
    g.YIntervalo = 1;
    g.YMin = 0;
    g.YMax = CritSup1 + 3;
    g.MostraEtiq = true;
    g.Largura = 1;

    static const struct { qint32 cor; const char* legenda; } kSeries[3] = {
        {0xFF0000, "A"}, {0x0000FF, "B"}, {0x00FF00, "C"}};
    for (int s = 1; s <= 3; ++s) {
        g.Serie = s;
        g.setCorSerie(0xFFFFFF);
    }
    for (int s = 1; s <= 3; ++s) {
        g.Serie = s;
        g.setCorSerie(kSeries[s - 1].cor);
        g.setLegenda(QLatin1String(kSeries[s - 1].legenda));
    }

    g.Serie = 1;
    for (int j = 1; j <= n; ++j) {
        g.Ponto = j;
        g.setValor(0);
        g.setEtiqueta(vData1.addSecs(qint64(j) * a).toString(QStringLiteral("hh:mm")));
    }
    g.Rodape.clear();

    // Rows onto the points. Before the first row nothing is known: those points stay
    // invalid rather than showing a dip to 0 V.
    int m = CritSup1 + 3;
    double ultimo[3] = {0, 0, 0};
    bool temUltimo[3] = {false, false, false};
    int i = 0;
    QDateTime anterior;
    bool primeira = true;
    Linha l;
    while (rMov && !(cancelado && cancelado()) && rMov(l)) {
        int p = int(std::nearbyint(double(vData1.secsTo(l.Data)) / a));
        p = std::clamp(p, 1, n);
        if (!primeira) {
            const qint64 lacuna = std::max<qint64>(1, anterior.secsTo(l.Data));
            const int ate = lacuna <= kLacunaMax ? p - 1 : std::min(i + 2, p - 1);
            for (int s = 1; s <= 3; ++s) {
                if (!temUltimo[s - 1])
                    continue;
                g.Serie = s;
                for (int j = i + 1; j <= ate; ++j) {
                    g.Ponto = j;
                    if (g.Grafia() && g.Valor() > ultimo[s - 1])
                        continue;
                    g.setGrafia(true);
                    g.setValor(ultimo[s - 1]);
                }
            }
        }
        const std::optional<double> v[3] = {l.Vr, l.Vs, l.Vt};
        g.Ponto = p;
        for (int s = 1; s <= 3; ++s) {
            if (!v[s - 1])
                continue;
            g.Serie = s;
            g.setGrafia(true);
            g.setValor(*v[s - 1]);
            ultimo[s - 1] = *v[s - 1];
            temUltimo[s - 1] = true;
            m = std::max(m, volts(*v[s - 1]));
        }
        anterior = l.Data;
        primeira = false;
        i = p;
    }
    rMov = nullptr;

    g.YEstilo = 1;
    g.YMin = 0;
    g.YMax = m + 1;

    for (int v : {CritInf2, PrecInf2, PrecSup1, CritSup1, volts(g.YMax)})
        g.AdicDestaque(v);

    // Band names at the middle of their band, each unless 0 or equal to the name added
    // just before it.
    const struct { double valor; int texto; } nomes[5] = {
        {PrecInf1 + (PrecInf2 - PrecInf1) / 2.0, 238},
        {PrecSup1 + (PrecSup2 - PrecSup1) / 2.0, 238},
        {CritInf1 + (CritInf2 - CritInf1) / 2.0, 241},
        {CritSup1 + (std::min<double>(CritSup2, g.YMax) - CritSup1) / 2.0, 241},
        {PrecInf2 + (PrecSup1 - PrecInf2) / 2.0, 242}};
    int antes = 0;
    bool haAntes = false;
    for (const auto& nome : nomes) {
        const int v = volts(nome.valor);
        if (v == 0 || (haAntes && v == antes))
            continue;
        g.AdicLegDestaque(v, TextoRes(nome.texto));
        antes = v;
        haAntes = true;
    }
}
