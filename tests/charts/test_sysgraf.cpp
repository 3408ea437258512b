// The chart class: cells and clamps, Limpar, the drawing recorded as operations in twips,
// and the mouse rectangle turned back into points and values.
#include "DesenhoGravado.h"
#include "GravadorPintura.h"
#include "LegendaGravada.h"
#include "QuadroGrafico.h"
#include "SysGraf.h"

#include <QLocale>
#include <QPainter>
#include <gtest/gtest.h>
#include <map>
#include <cmath>
#include <set>

namespace {

// Whether the chart holds something to draw: drawn on a picture, a chart with data calls
// its host's drawing, one without only clears the picture.
bool DesenhaDados(SysGraf& g)
{
    QuadroGrafico quadro;
    quadro.resize(800, 500);
    bool chamou = false;
    QuadroGrafico* figura = g.ElementoFigura;
    SysGraf::Desenho desenho = g.GCallBack;
    g.ElementoFigura = &quadro;
    g.GCallBack = [&](QPainter&, const QSizeF&) { chamou = true; };
    g.Pintar(true);
    g.ElementoFigura = figura;
    g.GCallBack = desenho;
    return chamou;
}

// A chart bound to a picture (800 × 500 pixels, 15 twips each), and its drawing at that
// size recorded.
struct GraficoGravado : ::testing::Test {
    GravadorPintura gravador{800, 500};
    QuadroGrafico quadro;
    SysGraf g;
    std::vector<int> validos;  // the points preenche made valid, in order
    Moldura moldura;           // the frame of the last recorded drawing

    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        quadro.resize(800, 500);
        g.ElementoFigura = &quadro;
        g.Limpar();
        gravador.limpa();
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // One series of n points, all valid, from a function of the point.
    void preenche(int n, const std::function<double(int)>& valor, const std::function<bool(int)>& valido = {})
    {
        g.setqPontos(n);
        g.setQSeries(1);
        g.Serie = 1;
        g.Group = 1;
        validos.clear();
        for (int p = 1; p <= n; ++p) {
            g.Ponto = p;
            g.setEtiqueta(QString::number(p));
            g.setValor(valor(p));
            g.setGrafia(valido ? valido(p) : true);
            if (g.Grafia())
                validos.push_back(p);
        }
    }
    // The chart drawn at the picture's size, recorded; its frame read back.
    void desenha()
    {
        gravador.limpa();
        DesenhaGravado(g, gravador);
        const auto m = MolduraDesenhada(gravador.ops());
        ASSERT_TRUE(m) << "no frame drawn";
        moldura = *m;
    }
    std::vector<OperacaoPintura> textos() const
    {
        std::vector<OperacaoPintura> r;
        for (const auto& o : const_cast<GravadorPintura&>(gravador).ops())
            if (o.tipo == OperacaoPintura::Texto)
                r.push_back(o);
        return r;
    }
    bool temTexto(const QString& s) const
    {
        for (const auto& o : textos())
            if (o.texto.trimmed() == s)
                return true;
        return false;
    }
    // Lines of exactly this shape (from x1,y1 to x2,y2 give or take half a twip).
    std::vector<QLineF> linhas(const std::function<bool(const QLineF&)>& filtro) const
    {
        std::vector<QLineF> r;
        for (const auto& o : const_cast<GravadorPintura&>(gravador).ops())
            if (o.tipo == OperacaoPintura::Linha && filtro(o.linha))
                r.push_back(o.linha);
        return r;
    }
    // The x of a valid point, where the series' line reaches it: each valid point ends one
    // segment of the line (a lone one, a segment of no length), in the order of the points.
    double xPonto(int p) const
    {
        const QColor corSerie = g.Colorido ? QColor(0, 0, 0xFF) : QColor(Qt::black);
        std::vector<double> xs;
        for (const auto& o : const_cast<GravadorPintura&>(gravador).ops())
            if (o.tipo == OperacaoPintura::Linha && o.pen.color() == corSerie && o.linha.x1() >= moldura.esquerda
                && !(o.linha.x1() == o.linha.x2() && o.linha.y1() != o.linha.y2()))
                xs.push_back(o.linha.x2());
        const auto i = std::find(validos.begin(), validos.end(), p);
        if (xs.size() != validos.size() || i == validos.end()) {
            ADD_FAILURE() << "point " << p << " not on the drawn line (" << xs.size() << " segments)";
            return std::nan("");
        }
        return xs[size_t(i - validos.begin())];
    }
};

// The groups drawn: each group draws its own line of series 1, here over point 1 alone,
// valid in every group (a segment of no length).
int GruposDesenhados(SysGraf& g)
{
    g.Ponto = 1;
    g.Serie = 1;
    for (int gr = 1; gr <= SysGraf::kMaxGrupos; ++gr) {
        g.Group = gr;
        g.setValor(5);
        g.setGrafia(true);
    }
    GravadorPintura gravador{800, 500};
    DesenhaGravado(g, gravador);
    const auto m = MolduraDesenhada(gravador.ops());
    if (!m) {
        ADD_FAILURE() << "no frame drawn";
        return -1;
    }
    int n = 0;
    for (const auto& o : gravador.ops())
        n += o.tipo == OperacaoPintura::Linha && o.linha.p1() == o.linha.p2() && o.linha.x1() >= m->esquerda;
    return n;
}

// ----- cells, clamps, Limpar -----

// The series drawn: every series named ("S1".."S16"), the names the legend shows counted.
int SeriesDesenhadas(SysGraf& g)
{
    for (int s = 1; s <= SysGraf::kMaxSeries; ++s) {
        g.Serie = s;
        g.setLegenda(QStringLiteral("S%1").arg(s));
    }
    GravadorPintura gravador{800, 500};
    DesenhaGravado(g, gravador);
    std::set<QString> nomes;
    for (const auto& o : gravador.ops())
        if (o.tipo == OperacaoPintura::Texto && o.texto.startsWith(u'S'))
            nomes.insert(o.texto);
    for (int s = 1; s <= int(nomes.size()); ++s)
        EXPECT_TRUE(nomes.count(QStringLiteral("S%1").arg(s))) << "series " << s << " not drawn";
    return int(nomes.size());
}


struct CasoContagem {
    const char* membro;
    int escrito;
    int lido;
};

TEST(SysGrafContagens, ClampsOnEveryWrite)
{
    const CasoContagem casos[] = {
        {"QSeries", 20, 16}, {"QSeries", 0, 1}, {"QSeries", -3, 1},
        {"qPontos", 1000, 640}, {"qPontos", 0, 1}, {"qPontos", 605, 605},
        {"QGroups", 9, 4}, {"QGroups", 0, 0}, {"QGroups", 3, 3},
    };
    for (const auto& c : casos) {
        SysGraf g;
        g.Limpar();
        const std::string m = c.membro;
        if (m == "QSeries") {
            g.setQSeries(c.escrito);
            EXPECT_EQ(SeriesDesenhadas(g), c.lido) << m << " " << c.escrito;
        } else if (m == "qPontos") {
            g.setqPontos(c.escrito);
            EXPECT_EQ(g.qPontos(), c.lido) << m << " " << c.escrito;
        } else {
            g.setQGroups(c.escrito);
        }
        EXPECT_TRUE(DesenhaDados(g));
        if (m == "QGroups") {
            EXPECT_EQ(GruposDesenhados(g), c.lido) << m << " " << c.escrito;
        }
    }
}

TEST(SysGrafCelulas, LimparSetsDefaultsAndKeepsStyles)
{
    SysGraf g;
    g.Colorido = true;
    g.FatorPotencia = true;
    g.FormaOnda = true;
    g.Tag = QStringLiteral("SD");
    g.setQGroups(3);
    g.setQSeries(5);
    g.Ponto = 7; g.Serie = 5; g.Group = 3;
    g.setValor(12.5);
    g.setGrafia(true);
    g.Serie = 1;
    g.setCorSerie(0x00FF00);
    g.Ponto = 1; g.Group = 1;
    g.setXDestaqueStyle(4);
    g.YMax = 99;
    g.GXIntervalo = 7;
    g.AdicDestaque(5);

    g.Limpar();
    EXPECT_FALSE(DesenhaDados(g));
    EXPECT_EQ(g.YDestaque, -1);
    EXPECT_TRUE(g.MostraEtiq);
    EXPECT_EQ(g.Largura, 2);
    EXPECT_EQ(g.TipoGrafico, 1);
    EXPECT_EQ(g.GXIntervalo, 0);
    EXPECT_EQ(g.YMax, 0);
    EXPECT_EQ(g.qPontos(), 1);
    g.Ponto = 7; g.Serie = 5; g.Group = 3;
    EXPECT_EQ(g.Valor(), 0);
    EXPECT_FALSE(g.Grafia());
    EXPECT_TRUE(g.Colorido);
    EXPECT_TRUE(g.FatorPotencia);
    EXPECT_TRUE(g.FormaOnda);
    EXPECT_EQ(g.Tag, QStringLiteral("SD"));
    // Limpar's own defaults do not count as data.
    EXPECT_FALSE(DesenhaDados(g));

    // Drawn, the defaults show: one group, one series, in 0xFF0000 (blue), point 1
    // labelled "P1", its highlight dotted.
    g.FormaOnda = false;
    g.FatorPotencia = false;
    g.Ponto = 1; g.Serie = 1; g.Group = 1;
    g.setXDestaque(true);
    EXPECT_EQ(GruposDesenhados(g), 1);
    {
        SysGraf nomeada = g;
        EXPECT_EQ(SeriesDesenhadas(nomeada), 1);
    }
    GravadorPintura gravador{800, 500};
    DesenhaGravado(g, gravador);
    const auto m = MolduraDesenhada(gravador.ops());
    ASSERT_TRUE(m);
    EXPECT_EQ(EtiquetasDesenhadas(gravador.ops(), *m), QStringList{QStringLiteral("P1")});
    // The point's line, then its highlight: a grey line down the plot at its x.
    const auto& ops = gravador.ops();
    std::vector<size_t> serie;
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i].tipo == OperacaoPintura::Linha && ops[i].linha.p1() == ops[i].linha.p2()
            && ops[i].linha.x1() >= m->esquerda)
            serie.push_back(i);
    ASSERT_EQ(serie.size(), 1u);
    const OperacaoPintura& ponto = ops[serie[0]];
    EXPECT_EQ(ponto.pen.color(), QColor(0, 0, 0xFF));
    ASSERT_LT(serie[0] + 1, ops.size());
    const OperacaoPintura& destaque = ops[serie[0] + 1];
    ASSERT_EQ(destaque.tipo, OperacaoPintura::Linha);
    EXPECT_EQ(destaque.linha, QLineF(ponto.linha.x1(), m->topo, ponto.linha.x1(), m->base));
    EXPECT_EQ(destaque.pen.color(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(destaque.pen.style(), Qt::DotLine);
}

TEST(SysGrafCelulas, LabelBelongsToThePointAlone)
{
    SysGraf g;
    g.Limpar();
    g.setqPontos(10);
    g.GXIntervalo = 1;
    QStringList esperadas;
    for (int p = 1; p <= 10; ++p) {
        g.Ponto = p;
        g.setEtiqueta(QStringLiteral("L%1").arg(p));
        esperadas << QStringLiteral("L%1").arg(p);
    }
    // Written under other series and groups, a label still replaces its point's own.
    g.Ponto = 9; g.Serie = 3; g.Group = 2;
    g.setEtiqueta(QStringLiteral("10:00"));
    g.Ponto = 4; g.Serie = 16; g.Group = 4;
    g.setEtiqueta(QStringLiteral("04:00"));
    esperadas[8] = QStringLiteral("10:00");
    esperadas[3] = QStringLiteral("04:00");
    {
        GravadorPintura gravador{800, 500};
        DesenhaGravado(g, gravador);
        const auto m = MolduraDesenhada(gravador.ops());
        ASSERT_TRUE(m);
        EXPECT_EQ(EtiquetasDesenhadas(gravador.ops(), *m), esperadas);
    }
    // Other cells are separate per series and group.
    g.Serie = 3; g.Group = 2;
    g.setValor(4);
    g.Group = 1;
    EXPECT_EQ(g.Valor(), 0);
}

TEST(SysGrafCelulas, CursorOutOfRangeFailsAndChangesNothing)
{
    struct Caso { int ponto, serie, grupo; } casos[] = {{641, 1, 1}, {0, 1, 1}, {1, 17, 1}, {1, 1, 5}, {1, 0, 1}};
    for (const auto& c : casos) {
        SysGraf g;
        g.Limpar();
        g.Ponto = c.ponto; g.Serie = c.serie; g.Group = c.grupo;
        EXPECT_THROW(g.setValor(1), ErroIndiceGrafico);
        EXPECT_THROW(g.Valor(), ErroIndiceGrafico);
        EXPECT_FALSE(DesenhaDados(g));
    }
}

// ----- drawing -----

// The picture as it shows, and whether it is blank.
QImage NaTela(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }
bool EmBranco(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

TEST_F(GraficoGravado, FreshChartAfterLimparDrawsNothing)
{
    preenche(10, [](int p) { return p; });
    g.Pintar(true);
    ASSERT_FALSE(EmBranco(NaTela(quadro)));
    g.Limpar();
    bool chamou = false;
    g.GCallBack = [&](QPainter&, const QSizeF&) { chamou = true; };
    g.Pintar(true);
    EXPECT_TRUE(EmBranco(NaTela(quadro))) << "only the clearing";
    EXPECT_FALSE(chamou);
}

TEST_F(GraficoGravado, NoPictureDrawsNothingEvenWithCallback)
{
    preenche(10, [](int p) { return p; });
    bool chamou = false;
    g.GCallBack = [&](QPainter&, const QSizeF&) { chamou = true; };
    g.ElementoFigura = nullptr;
    g.Pintar(true);
    EXPECT_TRUE(EmBranco(NaTela(quadro)));
    EXPECT_FALSE(chamou);
}

TEST_F(GraficoGravado, CallbackComesBeforeTheChartOnTheSamePicture)
{
    preenche(10, [](int p) { return p; });
    size_t antes = 0;
    QSizeF tamanho;
    g.GCallBack = [&](QPainter& p, const QSizeF& t) {
        antes = gravador.ops().size();
        tamanho = t;
        p.fillRect(QRectF(150, 75, 600, 300), Qt::red);
        p.drawText(QPointF(150, 200), QStringLiteral("Titulo"));
    };
    // On the picture: the host is told the picture's size in twips, and what it draws
    // there after the clearing stays under the chart (10..50 by 5..25 pixels, above the
    // header band).
    g.Pintar(true);
    EXPECT_DOUBLE_EQ(tamanho.width(), 800 * 15);
    EXPECT_DOUBLE_EQ(tamanho.height(), 500 * 15);
    EXPECT_EQ(NaTela(quadro).pixel(30, 15), qRgb(255, 0, 0));
    // Recorded: the host's drawing comes before any of the chart's.
    antes = 1;
    desenha();
    ASSERT_TRUE(temTexto(QStringLiteral("Titulo")));
    EXPECT_EQ(antes, 0u);
}

TEST_F(GraficoGravado, AutomaticScaleWidensEachDrawing)
{
    preenche(2, [](int p) { return p == 1 ? 20 : 30; });
    g.Pintar(true);
    EXPECT_DOUBLE_EQ(g.YMin, 0);
    EXPECT_DOUBLE_EQ(g.YMax, 33);
    EXPECT_GT(g.YIntervalo, 0);
    g.Pintar(true);
    EXPECT_DOUBLE_EQ(g.YMin, 0);
    EXPECT_NEAR(g.YMax, 36.3, 1e-9);
    // Negative values widen the minimum as well.
    g.Limpar();
    preenche(2, [](int p) { return p == 1 ? -10 : 30; });
    g.Pintar(true);
    EXPECT_DOUBLE_EQ(g.YMin, -11);
    EXPECT_DOUBLE_EQ(g.YMax, 33);
}

TEST_F(GraficoGravado, FixedScaleLabelStepNeverCrowdsTheAxis)
{
    preenche(10, [](int p) { return p * 100; });
    g.YEstilo = 1;
    g.YMin = 0;
    g.YMax = 1000;
    g.YIntervalo = 1;
    desenha();
    const double x0 = moldura.esquerda;
    // Left-axis ticks run from X0 − 100 to X0 + 5.
    auto ticks = linhas([&](const QLineF& l) { return l.x1() == x0 - 100 && l.x2() == x0 + 5; });
    ASSERT_GE(ticks.size(), 3u);
    EXPECT_LT(ticks.size(), 60u) << "a step of 1 would give 1001 labels";
    std::set<double> ys;
    for (const auto& l : ticks)
        ys.insert(l.y1());
    ASSERT_EQ(ys.size(), ticks.size());
    // Evenly spaced from the bottom (0) to the top (1000) of the plot.
    const double h = moldura.altura();
    const int m = int(ticks.size()) - 1;
    std::vector<double> v(ys.begin(), ys.end());
    for (int i = 0; i < m; ++i)
        EXPECT_NEAR(v[size_t(i + 1)] - v[size_t(i)], h / m, 1.0);
    EXPECT_TRUE(temTexto(QStringLiteral("0")));
    EXPECT_TRUE(temTexto(QStringLiteral("1000")));
    // The chosen interval is kept when it is wide enough.
    g.YIntervalo = 250;
    desenha();
    EXPECT_EQ(linhas([&](const QLineF& l) { return l.x1() == x0 - 100 && l.x2() == x0 + 5; }).size(), 5u);
}

TEST_F(GraficoGravado, AutomaticXIntervalWithoutLabelsTicksEveryPoint)
{
    preenche(12, [](int p) { return p; });
    for (int p = 1; p <= 12; ++p) {
        g.Ponto = p;
        g.setEtiqueta(QString());
    }
    desenha();
    EXPECT_EQ(g.GXIntervalo, 1);
    const double B = moldura.base;
    auto ticks = linhas([&](const QLineF& l) { return l.y1() == B - 50 && l.y2() == B + 50 && l.x1() == l.x2(); });
    EXPECT_EQ(ticks.size(), 12u);
}

TEST_F(GraficoGravado, LabelsAnchoredAtTheLastPointAndMarkersInBlackAndWhite)
{
    preenche(600, [](int p) { return 10 + (p % 7); });
    g.GXIntervalo = 100;
    g.Colorido = false;
    desenha();
    EXPECT_EQ(g.GXIntervalo, 100);
    const double B = moldura.base;
    std::set<double> xTicks;
    for (const auto& l : linhas([&](const QLineF& l) { return l.y1() == B - 50 && l.y2() == B + 50; }))
        xTicks.insert(l.x1());
    std::set<double> esperados;
    for (int p : {600, 500, 400, 300, 200, 100})
        esperados.insert(xPonto(p));
    EXPECT_EQ(xTicks, esperados);
    for (int p : {600, 500, 400, 300, 200, 100})
        EXPECT_TRUE(temTexto(QString::number(p))) << p;

    // Series 1 in black and white draws marker kind 1 (a square) at points 101 … 501 (the
    // legend's square stands right of the plot).
    std::set<double> marcadores;
    for (const auto& o : gravador.ops())
        if (o.tipo == OperacaoPintura::Retangulo && o.caixa.width() < 200 && o.caixa.left() > moldura.esquerda - 100
            && o.caixa.left() < moldura.direita)
            marcadores.insert(o.caixa.left() + std::min(54.0, std::nearbyint(0.025 * 7500)));
    std::set<double> marcasEsperadas;
    for (int p : {101, 201, 301, 401, 501})
        marcasEsperadas.insert(xPonto(p));
    EXPECT_EQ(marcadores, marcasEsperadas);
}

// The series' legend at the sizes and resolutions the chart is drawn at (a low window and
// a large screen, a scaled screen, a picture at twice the pixels, a landscape page), in its
// layouts (the second power-factor axis, the voltage-quality picture): each square or
// marker beside its name, on its middle, on no name.
TEST(LegendaSysGraf, SquareBesideItsNameAtEverySize)
{
    QLocale::setDefault(QLocale::c());
    enum Leiaute { Comum, FatorPotencia, Qualidade };
    const struct Caso {
        const char* nome;
        int largura, altura, dpi;
        bool colorido;
        int grupos;
        Leiaute leiaute;
    } casos[] = {
        {"low window", 1000, 260, 96, true, 1, Comum},
        {"window", 800, 500, 96, true, 1, Comum},
        {"large screen", 1900, 1000, 96, true, 1, Comum},
        {"small picture", 600, 200, 96, true, 1, Comum},
        {"scaled screen", 900, 450, 120, true, 1, Comum},
        {"twice the pixels", 1600, 700, 192, true, 1, Comum},
        {"landscape page", 3160, 1940, 300, true, 1, Comum},
        {"black and white", 1000, 260, 96, false, 1, Comum},
        {"black and white, page", 3160, 1940, 300, false, 1, Comum},
        {"two groups", 1000, 300, 96, true, 2, Comum},
        {"second power-factor axis", 1000, 300, 96, true, 1, FatorPotencia},
        {"voltage-quality picture", 1000, 400, 96, true, 1, Qualidade},
    };
    const QStringList series{QStringLiteral("Fase R"), QStringLiteral("Fase S"), QStringLiteral("Fase T"),
                             QStringLiteral("Total")};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        GravadorPintura gravador(c.largura, c.altura, c.dpi);
        SysGraf g;
        g.Limpar();
        g.Colorido = c.colorido;
        g.AdicFatorPotencia = c.leiaute == FatorPotencia;
        g.GrafQuali = c.leiaute == Qualidade;
        g.setqPontos(48);
        g.setQSeries(int(series.size()));
        g.setQGroups(c.grupos);
        for (int gr = 1; gr <= c.grupos; ++gr) {
            g.Group = gr;
            for (int s = 1; s <= series.size(); ++s) {
                g.Serie = s;
                g.setLegenda(series.at(s - 1));
                g.setCorSerie(0x400000 * s);
                for (int p = 1; p <= 48; ++p) {
                    g.Ponto = p;
                    g.setEtiqueta(QString::number(p));
                    g.setValor(200 + 10 * s + (p % 5) + gr);
                    g.setGrafia(true);
                }
            }
        }
        DesenhaGravado(g, gravador);
        const auto m = MolduraDesenhada(gravador.ops());
        if (!m) {
            ADD_FAILURE() << "no frame drawn";
            continue;
        }
        const double largura = c.largura * 1440.0 / c.dpi;
        ConfereLegenda(LegendaDesenhada(gravador.ops(), series, m->topo, m->base), int(series.size()), largura);
    }
    QLocale::setDefault(QLocale::system());
}

TEST_F(GraficoGravado, MarkerNeedsTheValidPointBefore)
{
    // Point 100 invalid: no marker at 101 though 101 is valid.
    preenche(600, [](int) { return 5; }, [](int p) { return p != 100; });
    g.GXIntervalo = 100;
    g.Colorido = false;
    desenha();
    std::set<double> marcadores;
    for (const auto& o : gravador.ops())
        if (o.tipo == OperacaoPintura::Retangulo && o.caixa.width() < 200 && o.caixa.left() > moldura.esquerda - 100)
            marcadores.insert(std::nearbyint(o.caixa.left() + 54));
    EXPECT_EQ(marcadores.count(xPonto(101)), 0u);
    EXPECT_EQ(marcadores.count(xPonto(201)), 1u);
}

TEST_F(GraficoGravado, FoldedPowerFactorLabels)
{
    preenche(10, [](int) { return 0.0; });
    g.FatorPotencia = true;
    g.YEstilo = 1;
    g.YMin = -0.1;
    g.YMax = 0.1;
    g.YIntervalo = 0.1;
    g.YDec = 1;
    desenha();
    EXPECT_TRUE(temTexto(QStringLiteral("-0.9")));
    EXPECT_TRUE(temTexto(QStringLiteral("1.0")));
    EXPECT_TRUE(temTexto(QStringLiteral("+0.9")));
    EXPECT_FALSE(temTexto(QStringLiteral("+1.0")));
}

TEST_F(GraficoGravado, SecondPowerFactorAxisReadsFromCapacitiveToInductive)
{
    preenche(10, [](int p) { return p; });
    g.AdicFatorPotencia = true;
    desenha();
    // Labels at x = XR + 91, bottom to top.
    std::vector<std::pair<double, QString>> rot;
    const double xr = moldura.direita;
    for (const auto& o : textos())
        if (o.base.x() > xr && o.texto.size() == 6)
            rot.push_back({o.base.y(), o.texto.trimmed()});
    ASSERT_EQ(rot.size(), 19u);
    std::sort(rot.begin(), rot.end(), [](auto& a, auto& b) { return a.first > b.first; });
    EXPECT_EQ(rot.front().second, QStringLiteral("-0.001"));
    EXPECT_EQ(rot[1].second, QStringLiteral("-0.112"));
    EXPECT_EQ(rot[8].second, QStringLiteral("-0.889"));
    EXPECT_EQ(rot[9].second, QStringLiteral("1.000"));
    EXPECT_EQ(rot[10].second, QStringLiteral("+0.889"));
    EXPECT_EQ(rot.back().second, QStringLiteral("+0.001"));
}

TEST_F(GraficoGravado, LonePointAndConnectionTicks)
{
    // Points 1-3 valid, 4 invalid, 5 valid alone, 6 invalid, 7-8 valid.
    const std::set<int> invalidos{4, 6};
    preenche(8, [](int p) { return p * 10; }, [&](int p) { return !invalidos.count(p); });
    g.MostraConex = true;
    g.Colorido = true;
    desenha();
    // Eight labels leave a tick on the X axis at every point, valid or not: the points' x.
    std::vector<double> xs;
    for (const QLineF& l : linhas([&](const QLineF& l) {
             return l.x1() == l.x2() && l.y1() == moldura.base - 50 && l.y2() == moldura.base + 50;
         }))
        xs.push_back(l.x1());
    std::sort(xs.begin(), xs.end());
    ASSERT_EQ(xs.size(), 8u);
    EXPECT_EQ(xs[4], xPonto(5));
    const double x5 = xs[4], x6 = xs[5], x4 = xs[3], x7 = xs[6];
    // The lone point is a segment of zero length.
    auto zero = linhas([&](const QLineF& l) { return l.x1() == x5 && l.x2() == x5 && l.y1() == l.y2(); });
    ASSERT_EQ(zero.size(), 1u);
    const double y5 = zero[0].y1();
    // Ticks of 118 twips: at 5 on its own y, at 6 on the y of 5, at 4 on the y of 3, at 7 on its own.
    auto tick = [&](double x) {
        return linhas([&](const QLineF& l) { return l.x1() == x && l.x2() == x && l.y2() - l.y1() == 118; });
    };
    ASSERT_EQ(tick(x5).size(), 1u);
    EXPECT_EQ(tick(x5)[0].y1(), y5 - 59);
    ASSERT_EQ(tick(x6).size(), 1u);
    EXPECT_EQ(tick(x6)[0].y1(), y5 - 59);
    EXPECT_EQ(tick(x4).size(), 1u);
    EXPECT_EQ(tick(x7).size(), 1u);
    EXPECT_TRUE(tick(xs[1]).empty());
    // No segment joins across the invalid points.
    EXPECT_TRUE(linhas([&](const QLineF& l) { return l.x1() == x4 || l.x2() == x6; }).size()
                == tick(x4).size() + tick(x6).size() + linhas([&](const QLineF& l) {
                       return (l.x1() == x4 || l.x1() == x6) && l.y2() - l.y1() == 100;  // axis ticks
                   }).size());
}

TEST_F(GraficoGravado, FlatScaleSkipsValuePositionsWithoutHanging)
{
    preenche(5, [](int) { return 0.0; });
    g.YEstilo = 1;
    g.YMin = g.YMax = 7;
    g.Pintar(true);  // must end
    EXPECT_EQ(g.GXIntervalo >= 1, true);
}

// ----- points inside the frame -----

// However many points and however wide the picture, the series, the bars, the vertical
// highlights and the X ticks stay between the frame's edges, the last point no further
// than a step from the right edge, and the selection's right limit holds the last point.
TEST(SysGrafMoldura, PointsTicksAndHighlightsStayInsideTheFrame)
{
    QLocale::setDefault(QLocale::c());
    enum Leiaute { Linhas, FatorPotencia, Qualidade, Barras };
    const char* nomes[] = {"line chart", "second power-factor axis", "voltage-quality picture", "bar chart"};
    const qint32 cores[] = {0x0000FF, 0x00A000};
    for (const Leiaute leiaute : {Linhas, FatorPotencia, Qualidade, Barras})
        for (const int largura : {800, 1000, 1366})
            for (const int n : {24, 96, 605, 640}) {
                SCOPED_TRACE(testing::Message() << nomes[leiaute] << ", " << largura << " px, " << n << " points");
                GravadorPintura gravador(largura, 500);
                SysGraf g;
                g.Limpar();
                g.Colorido = true;
                g.TipoGrafico = leiaute == Barras ? 2 : 1;
                g.AdicFatorPotencia = leiaute == FatorPotencia;
                g.GrafQuali = leiaute == Qualidade;
                g.setqPontos(n);
                g.setQSeries(2);
                for (int s = 1; s <= 2; ++s) {
                    g.Serie = s;
                    g.setLegenda(QStringLiteral("Fase %1").arg(s));
                    g.setCorSerie(cores[s - 1]);
                    g.setSerieFatorPotencia(s == 2 && leiaute == FatorPotencia);
                    for (int p = 1; p <= n; ++p) {
                        g.Ponto = p;
                        g.setEtiqueta(QString::number(p));
                        g.setValor(s == 2 && leiaute == FatorPotencia ? 0.9 : 100 + 10 * s + p % 7);
                        g.setGrafia(true);
                        g.setXDestaque(p == 1 || p == n / 2 || p == n);
                        g.setXDestaqueStyle(2);
                    }
                }
                DesenhaGravado(g, gravador);

                const auto& ops = gravador.ops();
                const auto geo = MolduraDesenhada(ops);
                ASSERT_TRUE(geo) << "no frame drawn";
                const double X0 = geo->esquerda, XR = geo->direita;
                const double passo = std::ceil((XR - X0 + 1) / n);
                auto cinza = [](const OperacaoPintura& o) { return o.pen.color() == QColor(0x80, 0x80, 0x80); };
                auto daSerie = [](const QColor& c) { return c == QColor(0xFF, 0, 0) || c == QColor(0, 0xA0, 0); };
                // Leftmost and rightmost x of the series (lines or bars), the highlights, the ticks.
                struct Extremos {
                    int n = 0;
                    double de = 1e9, ate = -1e9;
                    void soma(double x1, double x2) { ++n; de = std::min({de, x1, x2}); ate = std::max({ate, x1, x2}); }
                } serie, destaque, tick;
                for (const auto& o : ops) {
                    if (o.tipo == OperacaoPintura::Linha && daSerie(o.pen.color()))
                        serie.soma(o.linha.x1(), o.linha.x2());
                    else if (o.tipo == OperacaoPintura::Retangulo && leiaute == Barras && daSerie(o.brush.color()))
                        serie.soma(o.caixa.left(), o.caixa.right());
                    else if (o.tipo == OperacaoPintura::Linha && cinza(o) && o.linha.x1() == o.linha.x2()) {
                        if (o.pen.style() == Qt::DotLine && o.linha.y1() == geo->topo && o.linha.y2() == geo->base)
                            destaque.soma(o.linha.x1(), o.linha.x1());
                        else if (o.linha.y1() == geo->base - 50 && o.linha.y2() == geo->base + 50)
                            tick.soma(o.linha.x1(), o.linha.x1());
                    }
                }
                ASSERT_GT(serie.n, 0);
                EXPECT_GE(serie.de, X0);
                EXPECT_LE(serie.ate, XR) << "the series past the frame";
                EXPECT_GE(serie.ate, XR - passo) << "the last point short of the right edge";
                EXPECT_GE(tick.de, X0);
                EXPECT_EQ(tick.ate, serie.ate) << "the labels anchored at the last point";
                if (leiaute != Barras) {
                    EXPECT_EQ(destaque.n, 2 * 3);
                    EXPECT_GE(destaque.de, X0);
                    EXPECT_EQ(destaque.ate, serie.ate) << "the last point's highlight";
                }
                // The selection reaches the last point and no further than a step past it,
                // however far right the mouse goes.
                for (const qint32 direita : {qint32(XR), qint32(1000000)}) {
                    qint32 x1 = qint32(X0), x2 = direita;
                    double y1 = geo->base, y2 = geo->topo;
                    g.GeraSelecao(x1, x2, y1, y2);
                    EXPECT_EQ(x1, -1);
                    EXPECT_GE(x2, n) << "the last points out of reach of the mouse";
                    EXPECT_LE(x2, n + 1) << "past the last point, to " << direita;
                }
            }
    QLocale::setDefault(QLocale::system());
}

// ----- mouse rectangle -----

TEST_F(GraficoGravado, SelectionRoundTripFromAnyCorners)
{
    preenche(100, [](int p) { return p; });
    g.YEstilo = 1;
    g.YMin = 0;
    g.YMax = 200;
    desenha();
    const double topo = moldura.topo, altura = moldura.altura();
    const double yDe50 = std::nearbyint(topo - 1 + altura - 50 * altura / 200);
    const double yDe150 = std::nearbyint(topo - 1 + altura - 150 * altura / 200);
    struct Cantos { qint32 xa, xb; double ya, yb; };
    const qint32 xa = qint32(xPonto(20)), xb = qint32(xPonto(60));
    const Cantos casos[] = {{xa, xb, yDe50, yDe150}, {xb, xa, yDe150, yDe50}, {xa, xb, yDe150, yDe50},
                            {xb, xa, yDe50, yDe150}};
    for (const auto& c : casos) {
        qint32 x1 = c.xa, x2 = c.xb;
        double y1 = c.ya, y2 = c.yb;
        g.GeraSelecao(x1, x2, y1, y2);
        // One point of margin on each side of the rectangle.
        EXPECT_EQ(x1, 18);
        EXPECT_EQ(x2, 60);
        EXPECT_NEAR(y1, 50000, 200);
        EXPECT_NEAR(y2, 150000, 200);
    }
    // Outside the plot the rectangle is held to it.
    qint32 x1 = 0, x2 = 100000;
    double y1 = 1e6, y2 = -1e6;
    g.GeraSelecao(x1, x2, y1, y2);
    EXPECT_EQ(x1, -1);
    EXPECT_EQ(x2, 101);
    EXPECT_NEAR(y1, 0, 1e-9);
    EXPECT_NEAR(y2, 200000, 200000.0 / altura + 1);
}

// With many points the step is a fraction of a twip over whole ones: a drag from one
// point's x to another's still selects from the point before the first to the last.
TEST_F(GraficoGravado, SelectionAtManyPointsMapsToTheDraggedPoints)
{
    struct Caso { int pontos, de, ate; } casos[] = {
        {605, 101, 501}, {605, 2, 605}, {605, 300, 303}, {640, 101, 501}, {640, 2, 640}, {640, 600, 639},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(testing::Message() << c.pontos << " points, " << c.de << " to " << c.ate);
        g.Limpar();
        preenche(c.pontos, [](int p) { return p % 11; });
        desenha();
        for (const bool invertido : {false, true}) {
            qint32 x1 = qint32(xPonto(c.de)), x2 = qint32(xPonto(c.ate));
            if (invertido)
                std::swap(x1, x2);
            double y1 = moldura.base, y2 = moldura.topo;
            g.GeraSelecao(x1, x2, y1, y2);
            EXPECT_EQ(x1, c.de - 2);
            EXPECT_EQ(x2, c.ate);
        }
    }
}

}  // namespace

// Each group's label stands after its marker in the groups' legend, the next group's
// marker after the label's width; Limpar empties them; a group cursor out of range fails.
TEST(SysGrafCelulas, GroupLabelsInTheGroupsLegend)
{
    SysGraf g;
    g.Limpar();
    g.setQGroups(3);
    const QStringList rotulos{QStringLiteral("Dia anterior"), QString(), QStringLiteral("Hoje")};
    for (int gr = 1; gr <= 3; ++gr) {
        g.Group = gr;
        g.setGroupLabel(rotulos.at(gr - 1));
    }
    g.Group = 3;
    EXPECT_EQ(g.GroupLabel(), QStringLiteral("Hoje"));
    ASSERT_EQ(GruposDesenhados(g), 3);
    GravadorPintura gravador{800, 500};
    DesenhaGravado(g, gravador);
    std::map<QString, double> x;
    for (const auto& o : gravador.ops())
        if (o.tipo == OperacaoPintura::Texto && rotulos.contains(o.texto) && !o.texto.isEmpty())
            x[o.texto] = o.base.x();
    ASSERT_EQ(x.size(), 2u);
    // the first label at 6000 + 150 twips; the third after two markers and the first label
    EXPECT_NEAR(x[rotulos[0]], 6150, 1);
    EXPECT_GT(x[rotulos[2]], x[rotulos[0]] + 800);
    for (int gr : {0, 5}) {
        g.Group = gr;
        EXPECT_THROW(g.setGroupLabel(QStringLiteral("x")), ErroIndiceGrafico) << gr;
        EXPECT_THROW(g.GroupLabel(), ErroIndiceGrafico) << gr;
    }
    g.Limpar();
    g.Group = 3;
    EXPECT_TRUE(g.GroupLabel().isEmpty());
}
