#include "SysGraf.h"

#include "Captura.h"
#include "Conversoes.h"
#include "Dialogos.h"
#include "QuadroGrafico.h"
#include "Textos.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace {

// Nearest whole number, halves to the even one (the rounding the layout numbers assume).
double arred(double x)
{
    return std::nearbyint(x);
}

// A value-to-position step that cannot be computed (a flat scale) is skipped: the
// position keeps what it had.
bool arredOk(double x, double& saida)
{
    if (!std::isfinite(x) || std::fabs(x) > 2.0e9)
        return false;
    saida = std::nearbyint(x);
    return true;
}

QColor cor(qint32 bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

Qt::PenStyle estiloPena(qint32 estilo)
{
    switch (estilo) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// The picture works in twips: a font of n points is n × 20 twips high.
QFont fonte(const QString& familia, double pontos, bool negrito = false)
{
    QFont f(familia);
    f.setPixelSize(std::max(1, int(std::lround(pontos * 20))));
    f.setBold(negrito);
    return f;
}
QFont fonteSans(double pt, bool negrito = false) { return fonte(QStringLiteral("Liberation Sans"), pt, negrito); }
QFont fonteSerif(double pt) { return fonte(QStringLiteral("Liberation Serif"), pt); }
QFont fonteMono(double pt) { return fonte(QStringLiteral("Liberation Mono"), pt); }

double largura(const QFont& f, const QString& s)
{
    return QFontMetricsF(f).horizontalAdvance(s);
}
double altura(const QFont& f)
{
    return QFontMetricsF(f).height();
}

// The picture's drawing state as the chart sets it step by step: foreground colour, line
// width (in screen pixels of 15 twips), line style and the current font.
class Pincel {
public:
    explicit Pincel(QPainter& p) : p_(p) {}
    QColor frente = Qt::black;
    int espessura = 1;
    Qt::PenStyle estilo = Qt::SolidLine;
    QFont letra = fonteSans(8);

    void aplica(const QColor& c) const
    {
        QPen pen(c, espessura * 15.0, estilo, Qt::FlatCap, Qt::MiterJoin);
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
    }
    void linha(double x1, double y1, double x2, double y2, const QColor& c) const
    {
        aplica(c);
        p_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void linha(double x1, double y1, double x2, double y2) const { linha(x1, y1, x2, y2, frente); }
    void pontosH(double y, double de, double ate, double passo, const QColor& c) const
    {
        aplica(c);
        for (double x = de; x <= ate; x += passo)
            p_.drawPoint(QPointF(x, y));
    }
    void pontosV(double x, double de, double ate, double passo, const QColor& c) const
    {
        aplica(c);
        for (double y = de; y <= ate; y += passo)
            p_.drawPoint(QPointF(x, y));
    }
    void caixaCheia(double x1, double y1, double x2, double y2, const QColor& c) const
    {
        p_.setPen(QPen(c, 0));
        p_.setBrush(c);
        p_.drawRect(QRectF(QPointF(std::min(x1, x2), std::min(y1, y2)), QPointF(std::max(x1, x2), std::max(y1, y2))));
        p_.setBrush(Qt::NoBrush);
    }
    // A text with its top left corner at (x, y), as the picture prints it.
    void texto(double x, double y, const QString& s, const QColor& c) const
    {
        p_.setFont(letra);
        p_.setPen(c);
        p_.drawText(QPointF(x, y + QFontMetricsF(letra).ascent()), s);
    }
    void texto(double x, double y, const QString& s) const { texto(x, y, s, frente); }
    double larguraTexto(const QString& s) const { return largura(letra, s); }
    double alturaTexto() const { return altura(letra); }
    QPainter& pintor() const { return p_; }

private:
    QPainter& p_;
};

void desenhaMarcador(const Pincel& pc, int tipo, double x1, double y1, double x2, double y2, const QColor& preenche)
{
    QPainter& p = pc.pintor();
    const float cx = float(x1 + (x2 - x1 + 1) / 2);
    const float cy = float(y1 + (y2 - y1 + 1) / 2);
    const float raio = float((y2 - y1) / 2);
    const QPen pen(pc.frente, 15.0, Qt::SolidLine);
    const QRectF caixa(QPointF(x1, y1), QPointF(x2, y2));
    switch (tipo) {
    case 1:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(caixa);
        break;
    case 2:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(cx, cy), raio, raio);
        break;
    case 3:
        p.setPen(pen);
        p.setBrush(pc.frente);
        p.drawRect(caixa);
        break;
    case 4:
        p.setPen(pen);
        p.setBrush(preenche);
        p.drawEllipse(QPointF(cx, cy), raio, raio);
        break;
    default:
        break;
    }
    p.setBrush(Qt::NoBrush);
}

QString formataEixo(float v, int decimais)
{
    return QLocale().toString(double(v), 'f', std::max(0, decimais));
}

}  // namespace

SysGraf::SysGraf()
    : pontos_(size_t(kMaxPontos) * kMaxSeries * kMaxGrupos),
      etiquetas_(kMaxPontos),
      series_(kMaxSeries)
{
}

int SysGraf::indice(int ponto, int serie, int grupo) const
{
    if (ponto < 1 || ponto > kMaxPontos || serie < 1 || serie > kMaxSeries || grupo < 1 || grupo > kMaxGrupos)
        throw ErroIndiceGrafico("SysGraf: subscript out of range");
    return ((grupo - 1) * kMaxSeries + (serie - 1)) * kMaxPontos + (ponto - 1);
}

const SysGraf::Celula& SysGraf::celula() const { return pontos_[size_t(indice(Ponto, Serie, Group))]; }
SysGraf::Celula& SysGraf::celula() { return pontos_[size_t(indice(Ponto, Serie, Group))]; }

const SysGraf::AtribSerie& SysGraf::atribSerie() const
{
    if (Serie < 1 || Serie > kMaxSeries)
        throw ErroIndiceGrafico("SysGraf: series out of range");
    return series_[size_t(Serie - 1)];
}
SysGraf::AtribSerie& SysGraf::atribSerie()
{
    return const_cast<AtribSerie&>(static_cast<const SysGraf*>(this)->atribSerie());
}

void SysGraf::limitaContagens()
{
    qPontos_ = std::clamp(qPontos_, 1, kMaxPontos);
    qSeries_ = std::clamp(qSeries_, 1, kMaxSeries);
}

void SysGraf::setQSeries(int n)
{
    qSeries_ = n;
    temDados_ = true;
    limitaContagens();
}

void SysGraf::setqPontos(int n)
{
    qPontos_ = n;
    temDados_ = true;
    qPontos_ = std::clamp(qPontos_, 1, kMaxPontos);
    if (qSeries_ < 1)
        qSeries_ = 1;
}

void SysGraf::setQGroups(int n)
{
    // No lower bound: 0 leaves the chart without groups.
    qGroups_ = std::min(n, kMaxGrupos);
    temDados_ = true;
    limitaContagens();
}

double SysGraf::Valor() const { return celula().valor; }
void SysGraf::setValor(double v)
{
    celula().valor = v;
    temDados_ = true;
}
bool SysGraf::Grafia() const { return celula().grafia; }
void SysGraf::setGrafia(bool v)
{
    celula().grafia = v;
    temDados_ = true;
}
void SysGraf::setXDestaque(bool v) { celula().xDestaque = v; }
void SysGraf::setXDestaqueStyle(int v) { celula().xDestaqueStyle = qint16(v); }

void SysGraf::setEtiqueta(const QString& v)
{
    indice(Ponto, 1, 1);
    etiquetas_[size_t(Ponto - 1)] = v;
    temDados_ = true;
}
void SysGraf::setLegenda(const QString& v)
{
    atribSerie().legenda = v;
    temDados_ = true;
}
void SysGraf::setCorSerie(qint32 v)
{
    atribSerie().cor = v;
    temDados_ = true;
}
void SysGraf::setDrawType(qint32 v) { atribSerie().drawType = v; }
QString SysGraf::GroupLabel() const
{
    if (Group < 1 || Group > kMaxGrupos)
        throw ErroIndiceGrafico("SysGraf: group out of range");
    return rotulosGrupo_[size_t(Group - 1)];
}
void SysGraf::setGroupLabel(const QString& v)
{
    if (Group < 1 || Group > kMaxGrupos)
        throw ErroIndiceGrafico("SysGraf: group out of range");
    rotulosGrupo_[size_t(Group - 1)] = v;
}
void SysGraf::setSerieFatorPotencia(bool v) { atribSerie().fatorPotencia = v; }

void SysGraf::AdicDestaque(qint32 valor) { destaques_.append(valor); }
void SysGraf::AdicLegDestaque(qint32 vData, const QString& vLeg)
{
    legDestaqueValor_.append(vData);
    legDestaqueTexto_.append(vLeg);
}

void SysGraf::Limpar()
{
    std::fill(pontos_.begin(), pontos_.end(), Celula{});
    std::fill(etiquetas_.begin(), etiquetas_.end(), QString());
    std::fill(series_.begin(), series_.end(), AtribSerie{});
    rotulosGrupo_.fill(QString());
    destaques_.clear();
    temDados_ = false;
    qSeries_ = qPontos_ = qGroups_ = 1;
    Group = 1;
    pontos_[0].xDestaqueStyle = 2;
    etiquetas_[0] = QStringLiteral("P1");
    Rodape.clear();
    series_[0].cor = 0xFF0000;
    GradeX = GradeY = false;
    GXIntervalo = 0;
    Largura = 2;
    TipoGrafico = 1;
    YMin = YMax = YIntervalo = 0;
    YDestaque = -1;
    YEstilo = 0;
    YDestacar = false;
    MostraEtiq = true;
    preparaFigura();
}

void SysGraf::preparaFigura()
{
    if (ElementoFigura)
        ElementoFigura->limpa(FormaOnda ? Qt::black : Qt::white);
}

double SysGraf::convFatorPotencia(double v, bool forca) const
{
    if (!FatorPotencia && !forca)
        return v;
    if (v == 0)
        return 1;
    return v < 0 ? -(1 + v) : 1 - v;
}

float SysGraf::convFatorPotenciaEixo(double v, bool forca) const
{
    if (!FatorPotencia && !forca)
        return float(v);
    const float r = float(convFatorPotencia(v, true));
    return r == -1.0f ? 1.0f : r;
}

void SysGraf::Pintar(bool bLimpar)
{
    if (!ElementoFigura)
        return;
    if (!temDados_) {
        Limpar();
        return;
    }
    if (bLimpar)
        preparaFigura();
    QPainter p;
    if (!ElementoFigura->iniciaPintura(p))
        return;
    PintarEm(p, ElementoFigura->tamanhoTwips(), bLimpar);
    p.end();
    ElementoFigura->update();
}

// One drawing of a chart on a painter in twips. The layout comes first: the places of the
// legend, the frame and the points worked out from the picture's size, the header band's
// height, the labels' widths and the scale; then the drawing, layer by layer: the frame,
// the axes and their grid, then the series as lines (ordinary charts) or as on/off bars.
class PinturaGrafico {
public:
    PinturaGrafico(SysGraf& g, QPainter& p, const QSizeF& tamanho, bool bLimpar)
        : g_(g), p_(p), tamanho_(tamanho), bLimpar_(bLimpar)
    {
    }
    void pinta();

private:
    using Celula = SysGraf::Celula;
    using AtribSerie = SysGraf::AtribSerie;

    // Layout.
    double larguraLegenda() const;
    double tamLetraSeries() const;
    static double ladoQuadrado(const QFont& letra);
    static double vaoQuadrado(double lado);
    double larguraBlocoLegenda(const QFont& letra) const;
    void dispoe(double Lw, double Hd);
    double larguraRotulosX(const QFont& letra) const;
    void escalaAutomatica(double hX);
    void intervaloX(double Lx);
    double passoRotulos(double hX) const;
    double xDe(int ponto) const { return arred(passo_ * (ponto - 1) + X0_); }
    double yc(int s) const { return arred(T_ + 1 + (s - 1) * Rb_ + std::floor(Rb_ / 2)); }
    bool yDe(double v, double& y) const { return arredOk(T_ + h_ - (v - g_.YMin) * h_ / faixa_, y); }
    void yDaSerie(double valor, int s, bool eixo2, double& y) const;

    // Drawing.
    double cabecalho(Pincel& pc);
    void moldura(const Pincel& pc);
    void eixoY(Pincel& pc, double st);
    void faixasBarras(const Pincel& pc);
    void eixoX(const Pincel& pc);
    void legendaGrupos(Pincel& pc, double sz);
    void linhasSeries(Pincel& pc);
    // The series' legend: where its squares start, their side, the gap before the names.
    struct Legenda {
        double x = 0, lado = 0, vao = 0;
    };
    Legenda dispoeLegenda(const Pincel& pc) const;
    void legendaSerie(Pincel& pc, int s, const Legenda& l);
    void linhaGrupo(Pincel& pc, int s, int g, double sz);
    void barras(Pincel& pc);

    SysGraf& g_;
    QPainter& p_;
    const QSizeF tamanho_;
    const bool bLimpar_;
    QColor frenteBase_;

    double W_ = 0, H_ = 0, Hd_ = 0;                     // picture, header band
    double xl_ = 0, xc_ = 0;                            // legend: left edge, centre
    double T_ = 0, B_ = 0, X0_ = 0, XR_ = 0;            // frame
    QColor grade_;
    double w_ = 0, h_ = 0, passo_ = 0;                  // plot area, point step
    double passoInteiro_ = 0;                           // the step in whole twips
    bool linhas_ = false;
    double Rb_ = 0, b_ = 0, P_ = 0;                     // bar row, half bar, legend row
    double faixa_ = 0;                                  // YMax - YMin
};

void PinturaGrafico::pinta()
{
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing, false);
    if (g_.GCallBack) {
        p_.save();
        g_.GCallBack(p_, tamanho_);
        p_.restore();
    }
    // The pen's colour, width, style and font pass from one step to the next.
    Pincel pc(p_);
    frenteBase_ = g_.FormaOnda ? Qt::white : Qt::black;
    pc.frente = frenteBase_;

    const double Lw = larguraLegenda();
    const double Hd = cabecalho(pc);
    if (g_.FormaOnda)
        pc.frente = Qt::white;
    dispoe(Lw, Hd);

    const QFont letraX = fonteSerif(7);
    const double Lx = larguraRotulosX(letraX);
    const double hX = altura(letraX);

    escalaAutomatica(hX);

    SysGraf::Geometria& geo = g_.geo_;
    geo.x0 = X0_;
    geo.passo = passo_;
    geo.limite = X0_ + (g_.qPontos_ - 1) * passo_;
    geo.base = B_;
    geo.topo = T_ + 1;
    geo.altura = h_;

    intervaloX(Lx);
    const double st = passoRotulos(hX);
    faixa_ = g_.YMax - g_.YMin;

    moldura(pc);
    // The axes' labels.
    pc.frente = frenteBase_;
    pc.letra = fonteMono(7);
    if (linhas_)
        eixoY(pc, st);
    else
        faixasBarras(pc);
    eixoX(pc);
    if (linhas_)
        linhasSeries(pc);
    else
        barras(pc);
    p_.restore();
}

// The legend's width: the widest series name, at least the connection label's; a line
// chart's legend holds each name after its square.
double PinturaGrafico::larguraLegenda() const
{
    double Lw = largura(fonteSans(8), TextoRes(9665));
    const QFont f10 = fonteSans(10);
    for (int s = 1; s <= g_.qSeries_; ++s)
        Lw = std::max(Lw, largura(f10, g_.series_[size_t(s - 1)].legenda));
    if (g_.TipoGrafico == 1 && !g_.FormaOnda)
        Lw = std::max(Lw, larguraBlocoLegenda(fonteSans(tamLetraSeries())));
    return arred(Lw);
}

// A line chart's series names: 0.0035 × the picture's height in points, from 6 to 9.
double PinturaGrafico::tamLetraSeries() const { return std::clamp(0.0035 * arred(tamanho_.height()), 6.0, 9.0); }

// A legend square is as tall as the capitals of the names' font; the gap after it, three
// fifths of that.
double PinturaGrafico::ladoQuadrado(const QFont& letra) { return std::max(30.0, arred(QFontMetricsF(letra).capHeight())); }
double PinturaGrafico::vaoQuadrado(double lado) { return arred(0.6 * lado); }

// The squares, the gap and the widest name.
double PinturaGrafico::larguraBlocoLegenda(const QFont& letra) const
{
    double nomes = 0;
    for (int s = 1; s <= g_.qSeries_; ++s)
        nomes = std::max(nomes, largura(letra, g_.series_[size_t(s - 1)].legenda));
    const double lado = ladoQuadrado(letra);
    return lado + vaoQuadrado(lado) + nomes;
}

// The header band with the footer text between two rules (ordinary layout only); its
// height, 0 without it.
double PinturaGrafico::cabecalho(Pincel& pc)
{
    if (g_.FormaOnda || g_.GrafQuali)
        return 0;
    const double S = arred(tamanho_.width());
    pc.letra = fonteSans(8);
    if (g_.Rodape.trimmed().isEmpty())
        g_.Rodape = QStringLiteral(" ");
    pc.frente = Qt::black;
    pc.linha(150, 550, S - 150, 550);
    pc.texto(160, 590, g_.Rodape, cor(0x80));
    const double Hd = arred(560 + pc.alturaTexto() + 50);
    pc.linha(150, Hd, S - 150, Hd);
    return Hd;
}

// The room an X label takes (one and a half times the widest); 0 without labels.
double PinturaGrafico::larguraRotulosX(const QFont& letra) const
{
    if (!g_.MostraEtiq)
        return 0;
    double Lx = 0;
    for (int p0 = 1; p0 <= g_.qPontos_; ++p0)
        Lx = std::max(Lx, 1.5 * largura(letra, g_.etiquetas_[size_t(p0 - 1)]));
    return arred(Lx);
}

// The places of the legend, the frame and the points for the picture's size.
void PinturaGrafico::dispoe(double Lw, double Hd)
{
    // Reserve on the right (second axis or quality legend), widths.
    const double R = g_.GrafQuali ? 470 : (g_.AdicFatorPotencia ? 443 : 0);
    const double S = arred(tamanho_.width());
    W_ = S - R;
    H_ = arred(tamanho_.height());
    Hd_ = Hd;
    grade_ = cor(0x808080);
    if (g_.GrafQuali) {
        xl_ = W_ + 80 - Lw;
        xc_ = arred(W_ + 80 - Lw / 2);
        T_ = 70;
        B_ = H_ - 211;
        X0_ = 1000;
        XR_ = xl_ - 55;
    } else if (g_.FormaOnda) {
        xl_ = xc_ = W_;
        T_ = 0;
        B_ = H_ - 2;
        X0_ = 1;
        XR_ = W_ + 100;
        grade_ = cor(0xC0C0C0);
    } else {
        xl_ = W_ - Lw - 100;
        xc_ = arred(W_ - Lw / 2 - 100);
        T_ = Hd + 150;
        B_ = H_ - 401 - (g_.MostraEtiq ? 230 : 50);
        X0_ = 1000;
        XR_ = xl_ - 155;
    }
    w_ = XR_ - X0_ + 1;
    h_ = B_ - T_;
    passoInteiro_ = arred(w_ / g_.qPontos_);
    passo_ = passoInteiro_;
    // A step of whole twips is kept while it puts the last point in the plot's last step.
    // Otherwise its rounding, added up over hundreds of points, carries the lines past the
    // frame into the legend, or stops them well short of the right edge; the points then
    // share the plot exactly, the last one at or before the frame's edge. A wave's frame
    // runs past the picture, with no legend beside it: its samples keep the whole step.
    const double ultimo = passo_ * (g_.qPontos_ - 1);
    if (!g_.FormaOnda && g_.qPontos_ > 1 && w_ > 0 && (ultimo > XR_ - X0_ || ultimo < XR_ - X0_ - passo_))
        passo_ = std::min(w_ / g_.qPontos_, (XR_ - X0_) / (g_.qPontos_ - 1));
    linhas_ = g_.TipoGrafico == 1;
    Rb_ = linhas_ ? 0 : arred(h_ / g_.qSeries_);
    b_ = arred(arred(0.035 * H_) * g_.Largura / 2);
    P_ = arred(arred(h_ / (g_.qSeries_ + 2)) * 1.182);
}

// Automatic scale: the values' range widened by a tenth each way, a label step from the
// axis height.
void PinturaGrafico::escalaAutomatica(double hX)
{
    if (g_.YEstilo != 0 || !linhas_)
        return;
    g_.YIntervalo = 0;
    for (int g = 1; g <= g_.qGroups_; ++g)
        for (int pt = 1; pt <= g_.qPontos_; ++pt)
            for (int s = 1; s <= g_.qSeries_; ++s) {
                const double v = g_.pontos_[size_t(g_.indice(pt, s, g))].valor;
                if (v < g_.YMin)
                    g_.YMin = v;
                if (v > g_.YMax)
                    g_.YMax = v;
            }
    g_.YMin = g_.YMin - std::fabs(g_.YMin * 0.1);
    g_.YMax = g_.YMax + std::fabs(g_.YMax * 0.1);
    const double n = arred(h_ / hX / 1.5);
    if (n != 0)
        g_.YIntervalo = (g_.YMax - g_.YMin) / n;
}

// The interval between X labels, when the caller left it to the chart: as many labels as
// fit, or a tick every point. Without labels it comes from the step in whole twips, so it
// does not change with the points' exact share of the plot.
void PinturaGrafico::intervaloX(double Lx)
{
    if (g_.GXIntervalo == 0) {
        double g = 0;
        if (g_.MostraEtiq) {
            const double pts = w_ / Lx;  // no label width: no interval from it
            if (std::isfinite(pts) && pts != 0)
                g = arred(g_.qPontos_ / pts);
        } else if (passoInteiro_ != 0) {
            g = arred(g_.qPontos_ / passoInteiro_);
        }
        g_.GXIntervalo = int(g);
    }
    g_.GXIntervalo = std::max(g_.GXIntervalo, 1);
}

// The step between Y labels: the chart's own, unless it would crowd the axis.
double PinturaGrafico::passoRotulos(double hX) const
{
    double st = g_.YIntervalo;
    const double m = arred(h_ / hX / 1.4);
    double smin = 0;
    if (m != 0)
        smin = (g_.YMax - g_.YMin) / m;
    if (g_.YIntervalo == 0 || g_.YIntervalo < smin)
        st = smin;
    return st;
}

void PinturaGrafico::moldura(const Pincel& pc)
{
    pc.linha(X0_, T_ + 1, X0_, B_, grade_);
    pc.linha(X0_, B_, XR_, B_, grade_);
    pc.linha(X0_, T_ + 1, XR_, T_ + 1, grade_);
    pc.linha(XR_, T_ + 1, XR_, B_, grade_);
}

// The value axis of a line chart: the highlight line, the labels and their grid, the
// second power-factor axis, the reference lines and their names.
void PinturaGrafico::eixoY(Pincel& pc, double st)
{
    // Highlight line.
    if (bLimpar_ && g_.YDestacar && g_.GradeY) {
        double y;
        if (yDe(std::min(g_.YDestaque, g_.YMax), y)) {
            pc.linha(X0_ - 100, y, X0_ + 5, y, grade_);
            pc.pontosH(y, X0_ + 45, XR_ + 25, 15, grade_);
        }
    }
    // Left axis labels; a step that cannot advance draws the minimum alone.
    for (double v = g_.YMin; v <= g_.YMax + 1;) {
        if (v > g_.YMax)
            v = g_.YMax;
        double y;
        if (yDe(v, y)) {
            QString rotulo = formataEixo(g_.convFatorPotenciaEixo(v, false), g_.YDec);
            if (g_.FatorPotencia && v > 0)
                rotulo.prepend(QLatin1Char('+'));
            pc.linha(X0_ - 100, y, X0_ + 5, y, grade_);
            if (bLimpar_ && g_.GradeY)
                pc.pontosH(y, X0_ + 45, XR_ + 25, 45, grade_);
            pc.texto(X0_ - 150 - pc.larguraTexto(rotulo), y - pc.alturaTexto() / 2, rotulo);
        }
        if (v >= g_.YMax || !(st > 0))
            break;
        v += st;
    }
    // Second power-factor axis, -0.999 to 0.999 in 18 steps.
    if (g_.AdicFatorPotencia) {
        for (int k = 0; k <= 18; ++k) {
            double v = -0.999 + k * 0.111;
            if (std::fabs(v) < 1e-9)
                v = 0;
            v = std::min(v, 0.999);
            const double y = arred(T_ + h_ - (v + 0.999) * h_ / 1.998);
            QString rotulo = formataEixo(g_.convFatorPotenciaEixo(v, true), 3);
            if (v > 0)
                rotulo.prepend(QLatin1Char('+'));
            rotulo = AlinhaDireita(rotulo, 6);
            pc.linha(XR_ - 47, y, XR_ + 60, y, grade_);
            pc.texto(XR_ + 91, y - pc.alturaTexto() / 2, rotulo);
        }
    }
    for (double d : std::as_const(g_.destaques_)) {
        double y;
        if (yDe(std::min(d, g_.YMax), y))
            pc.pontosH(y, X0_ + 49, XR_ + 14, 40, grade_);
    }
    const QFont antes = pc.letra;
    pc.letra = fonteMono(5);
    for (int i = 0; i < g_.legDestaqueValor_.size(); ++i) {
        double y;
        if (yDe(std::min(g_.legDestaqueValor_.at(i), g_.YMax), y))
            pc.texto(XR_ + 40, y - pc.alturaTexto() / 2, g_.legDestaqueTexto_.at(i));
    }
    pc.letra = antes;
}

// The edges of each series' row of a bar chart.
void PinturaGrafico::faixasBarras(const Pincel& pc)
{
    for (int s = 1; s <= g_.qSeries_; ++s) {
        pc.linha(X0_ - 100, yc(s) - b_, XR_ + 100, yc(s) - b_, grade_);
        pc.linha(X0_ - 100, yc(s) + b_, XR_ + 100, yc(s) + b_, grade_);
    }
}

// X axis, anchored at the last point.
void PinturaGrafico::eixoX(const Pincel& pc)
{
    const int intervalo = g_.GXIntervalo;
    for (int p0 = g_.qPontos_ - 1; p0 >= 0; p0 -= intervalo) {
        if (!g_.FormaOnda && !g_.GrafQuali && p0 > intervalo / 2.0) {
            const double xt = arred(passo_ * (p0 - intervalo / 2.0) + X0_);
            pc.linha(xt, B_, xt, B_ + 175, grade_);
        }
        const double x = arred(passo_ * p0 + X0_);
        pc.linha(x, B_ - 50, x, B_ + 50, grade_);
        if (p0 > 0 && bLimpar_ && g_.GradeX)
            pc.pontosV(x, T_, B_ + 50, 45, grade_);
        if (g_.MostraEtiq) {
            const QString& e = g_.etiquetas_[size_t(p0)];
            pc.texto(x - pc.larguraTexto(e) / 2, B_ + 51, e);
        }
    }
}

// The groups' markers along the bottom, when there is more than one group.
void PinturaGrafico::legendaGrupos(Pincel& pc, double sz)
{
    if (g_.qGroups_ <= 1)
        return;
    double x = 6000;
    const double y = H_ - 180;
    pc.letra = fonteSans(tamLetraSeries());
    pc.linha(x - 200, H_ - 350, x - 200, H_, cor(0x808080));
    for (int g = 1; g <= g_.qGroups_; ++g) {
        desenhaMarcador(pc, g, x - sz, y - sz, x + 56, y + sz, Qt::black);
        const QString& rotulo = g_.rotulosGrupo_[size_t(g - 1)];
        pc.texto(x + 150, y - 110, rotulo);
        x += pc.larguraTexto(rotulo) + 400;
    }
    pc.linha(x - 60, H_ - 350, x - 60, H_, cor(0x808080));
}

// A line chart's series, the last first: the legend entry, then each group's line.
void PinturaGrafico::linhasSeries(Pincel& pc)
{
    const double tamLetra = tamLetraSeries();
    const double sz = std::min(arred(0.025 * H_), 54.0);
    legendaGrupos(pc, sz);
    pc.letra = fonteSans(tamLetra);
    const Legenda legenda = dispoeLegenda(pc);
    for (int s = g_.qSeries_; s >= 1; --s) {
        legendaSerie(pc, s, legenda);
        for (int g = 1; g <= g_.qGroups_; ++g)
            linhaGrupo(pc, s, g, sz);
    }
}

// The squares in one column and the names after them, the whole centred in the legend's
// column. Sized from the names' own font, so that at whatever size the chart is drawn
// (screen, picture, paper) a square sits beside its name, never on it; the block stays
// inside the picture.
PinturaGrafico::Legenda PinturaGrafico::dispoeLegenda(const Pincel& pc) const
{
    Legenda l;
    l.lado = ladoQuadrado(pc.letra);
    l.vao = vaoQuadrado(l.lado);
    const double a = g_.GrafQuali ? 510 : (g_.AdicFatorPotencia ? 443 : 0);
    const double bloco = larguraBlocoLegenda(pc.letra);
    l.x = std::min(arred(xc_ + a - bloco / 2), arred(tamanho_.width()) - 15 - bloco);
    return l;
}

// The legend entry of series s: a square of its colour (or its marker in black and white
// with a single group), then its name, the square on the name's middle. Leaves the pen in
// the series' colour.
void PinturaGrafico::legendaSerie(Pincel& pc, int s, const Legenda& l)
{
    const AtribSerie& as = g_.series_[size_t(s - 1)];
    pc.espessura = 1;
    pc.estilo = Qt::SolidLine;
    pc.frente = frenteBase_;
    const double topo = s * P_ + 0.02 * H_ + Hd_ - 75;
    if (!g_.FormaOnda)
        pc.texto(l.x + l.lado + l.vao, topo, as.legenda);
    pc.frente = g_.Colorido ? cor(as.cor) : QColor(Qt::black);
    if (!g_.FormaOnda) {
        const double y1 = arred(topo + (pc.alturaTexto() - l.lado) / 2);
        const double x2 = l.x + l.lado, y2 = y1 + l.lado;
        if (g_.qGroups_ > 1 || g_.Colorido)
            pc.caixaCheia(l.x, y1, x2, y2, pc.frente);
        else
            desenhaMarcador(pc, s, l.x, y1, x2, y2, cor(as.cor));
    }
}

// Where a value of series s stands: on the second power-factor axis for a series drawn
// on it, else on the value axis (within its range when the range is not reversed),
// a twip lower per series. A flat scale leaves y as it was.
void PinturaGrafico::yDaSerie(double valor, int s, bool eixo2, double& y) const
{
    if (eixo2) {
        const double v = std::clamp(g_.convFatorPotencia(valor, true), -0.999, 0.999);
        arredOk(T_ + h_ - (v + 0.999) * h_ / 1.998 + s, y);
    } else {
        const double v = faixa_ >= 0 ? std::clamp(g_.convFatorPotencia(valor, false), g_.YMin, g_.YMax)
                                     : g_.convFatorPotencia(valor, false);
        arredOk(T_ + h_ - (v - g_.YMin) * h_ / faixa_ + s, y);
    }
}

// The line of series s in group g over its valid points, with a marker at each label
// interval (black and white, or several groups), the vertical highlights and the ticks
// where the line breaks off or resumes.
void PinturaGrafico::linhaGrupo(Pincel& pc, int s, int g, double sz)
{
    const AtribSerie& as = g_.series_[size_t(s - 1)];
    const bool colorido = g_.Colorido;
    const bool eixo2 = as.fatorPotencia && g_.AdicFatorPotencia;
    bool anteriorValido = false;
    int proximoMarcador = g_.GXIntervalo;
    double xa = 0, ya = 0, y = 0;
    for (int pt = 1; pt <= g_.qPontos_; ++pt) {
        const Celula& c = g_.pontos_[size_t(g_.indice(pt, s, g))];
        pc.espessura = colorido ? g_.Largura : 1;
        const double x = xDe(pt);
        yDaSerie(c.valor, s, eixo2, y);
        if (!anteriorValido) {
            xa = x;
            ya = y;
        }
        pc.estilo = estiloPena(as.drawType);
        if (c.grafia) {
            if (pt - 1 == proximoMarcador && pt > 1 && anteriorValido && (g_.qGroups_ > 1 || !colorido)) {
                const QColor guarda = pc.frente;
                desenhaMarcador(pc, colorido ? g : s, x - sz, y - sz, x + 56, y + sz, cor(as.cor));
                pc.frente = guarda;
            }
            pc.frente = colorido ? cor(as.cor) : QColor(Qt::black);
            pc.linha(xa, ya, x, y);
        }
        if (c.xDestaque) {
            pc.estilo = estiloPena(c.xDestaqueStyle);
            pc.linha(x, T_ + 1, x, B_, cor(0x808080));
            pc.estilo = Qt::SolidLine;
        }
        if (pt - 1 == proximoMarcador)
            proximoMarcador += g_.GXIntervalo;
        if (g_.MostraConex && pt > 1 && c.grafia != anteriorValido) {
            const int guarda = pc.espessura;
            const Qt::PenStyle estilo = pc.estilo;
            pc.espessura = 1;
            pc.estilo = Qt::SolidLine;
            const double yM = c.grafia ? y : ya;
            pc.linha(x, yM - 59, x, yM + 59);
            pc.espessura = guarda;
            pc.estilo = estilo;
        }
        anteriorValido = c.grafia;
        xa = x;
        ya = y;
        g_.geo_.limite = x + passo_;
    }
}

// A bar chart's series: each row's name on both sides, a filled bar over every run of
// valid points with a value, the connection ticks, and the off/on key at the top.
void PinturaGrafico::barras(Pincel& pc)
{
    pc.espessura = 1;
    pc.estilo = Qt::SolidLine;
    pc.letra = fonteSans(std::clamp(0.0035 * H_, 6.0, 11.0));
    bool marcouConexao = false;
    for (int s = 1; s <= g_.qSeries_; ++s) {
        const AtribSerie& as = g_.series_[size_t(s - 1)];
        pc.frente = Qt::black;
        const double meio = T_ + 1 + (s - 1) * Rb_ + Rb_ / 2 - pc.alturaTexto() / 2;
        pc.texto(X0_ + xl_ - W_, meio, as.legenda);
        pc.texto(xl_ - 50, meio, as.legenda);
        pc.frente = g_.Colorido ? cor(as.cor) : QColor(Qt::black);
        for (int g = 1; g <= g_.qGroups_; ++g) {
            bool anteriorValido = false;
            double xa = 0;
            for (int pt = 1; pt <= g_.qPontos_; ++pt) {
                const Celula& c = g_.pontos_[size_t(g_.indice(pt, s, g))];
                const double x = xDe(pt), y = yc(s);
                if (!anteriorValido)
                    xa = x;
                if (c.valor > 0 && c.grafia)
                    pc.caixaCheia(xa, y - b_ + 1, x, y + b_, pc.frente);
                if (g_.MostraConex && pt > 1 && c.grafia != anteriorValido) {
                    const double d = arred(0.07 * H_);
                    pc.linha(x, y - b_ - d, x, y + b_ + d, Qt::black);
                    marcouConexao = true;
                }
                anteriorValido = c.grafia;
                xa = x;
            }
        }
    }
    pc.letra = fonteSans(8);
    pc.frente = Qt::black;
    const double xm = arred(W_ / 1.5);
    const QString desl = TextoRes(9675), lig = TextoRes(9680);
    pc.texto(xm - 250 - pc.larguraTexto(desl), 86 - pc.alturaTexto() / 2, desl);
    pc.texto(xm + 690, 86 - pc.alturaTexto() / 2, lig);
    p_.setPen(QPen(Qt::black, 15.0));
    p_.setBrush(Qt::white);
    p_.drawRect(QRectF(QPointF(xm - 200, 50), QPointF(xm + 200, 170)));
    pc.caixaCheia(xm + 200, 50, xm + 600, 170, Qt::black);
    if (marcouConexao && g_.MostraConex) {
        pc.texto(xl_ - 50, 120 - pc.alturaTexto() / 2, TextoRes(9665));
        pc.linha(xl_ - 150, 50, xl_ - 150, 204, Qt::black);
    }
}

void SysGraf::PintarEm(QPainter& p, const QSizeF& tamanho, bool bLimpar)
{
    PinturaGrafico(*this, p, tamanho, bLimpar).pinta();
}

void SysGraf::GeraSelecao(qint32& X1, qint32& X2, double& Y1, double& Y2) const
{
    const Geometria& g = geo_;
    if (X2 < X1)
        std::swap(X1, X2);
    if (X1 <= g.x0)
        X1 = qint32(g.x0);
    if (X2 >= g.limite)
        X2 = qint32(g.limite);
    if (g.passo != 0) {
        X1 = qint32(arred((X1 - g.x0 + 1) / g.passo - 1));
        X2 = qint32(arred((X2 - g.x0 + 1) / g.passo + 1));
    }
    if (Y1 < Y2) {
        const double t = Y1;
        Y1 = Y2;
        Y2 = arred(t);
    }
    if (Y1 >= g.base)
        Y1 = g.base;
    if (Y2 <= g.topo)
        Y2 = g.topo;
    if (g.altura != 0) {
        Y1 = (std::fabs(g.base - Y1) / g.altura * (YMax - YMin) + YMin) * 1000;
        Y2 = (std::fabs(g.base - Y2) / g.altura * (YMax - YMin) + YMin) * 1000;
    }
}

bool SysGraf::Imprimir()
{
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setDocName(QStringLiteral("Grafico"));
    if (!ImpressoraDisponivel())
        PreparaSaidaPdf(impressora, QStringLiteral("Grafico"));
    QWidget* pai = ElementoFigura ? ElementoFigura->window() : nullptr;
    if (!EscolheImpressora(impressora, pai))
        return false;
    impressora.setPageOrientation(QPageLayout::Landscape);
    QPainter p;
    bool ok = p.begin(&impressora);
    if (ok) {
        const QRectF pagina = impressora.pageLayout().paintRect(QPageLayout::Inch);
        const QSizeF tamanho(arred(pagina.width() * 1440 / 1.06), arred(pagina.height() * 1440 / 1.2));
        p.scale(impressora.resolution() / 1440.0, impressora.resolution() / 1440.0);
        PintarEm(p, tamanho, true);
        ok = p.end();
    }
    if (!ok) {
        if (p.isActive())
            p.end();
        impressora.abort();
        Dialogos::atual().pergunta(TextoRes(9650) + QStringLiteral("\n\n482 ") + TextoRes(20200), Dialogos::SoOk,
                                   Dialogos::Critico, TextoRes(330));
    }
    Pintar(true);
    return ok;
}
