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
      series_(kMaxSeries),
      rotulosGrupo_(kMaxGrupos)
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
bool SysGraf::XDestaque() const { return celula().xDestaque; }
void SysGraf::setXDestaque(bool v) { celula().xDestaque = v; }
int SysGraf::XDestaqueStyle() const { return celula().xDestaqueStyle; }
void SysGraf::setXDestaqueStyle(int v) { celula().xDestaqueStyle = qint16(v); }

QString SysGraf::Etiqueta() const
{
    indice(Ponto, 1, 1);
    return etiquetas_[size_t(Ponto - 1)];
}
void SysGraf::setEtiqueta(const QString& v)
{
    indice(Ponto, 1, 1);
    etiquetas_[size_t(Ponto - 1)] = v;
    temDados_ = true;
}
QString SysGraf::Legenda() const { return atribSerie().legenda; }
void SysGraf::setLegenda(const QString& v)
{
    atribSerie().legenda = v;
    temDados_ = true;
}
qint32 SysGraf::CorSerie() const { return atribSerie().cor; }
void SysGraf::setCorSerie(qint32 v)
{
    atribSerie().cor = v;
    temDados_ = true;
}
qint32 SysGraf::DrawType() const { return atribSerie().drawType; }
void SysGraf::setDrawType(qint32 v) { atribSerie().drawType = v; }
bool SysGraf::SerieFatorPotencia() const { return atribSerie().fatorPotencia; }
void SysGraf::setSerieFatorPotencia(bool v) { atribSerie().fatorPotencia = v; }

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
    std::fill(rotulosGrupo_.begin(), rotulosGrupo_.end(), QString());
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

void SysGraf::PintarEm(QPainter& p, const QSizeF& tamanho, bool bLimpar)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (GCallBack) {
        p.save();
        GCallBack(p, tamanho);
        p.restore();
    }
    Pincel pc(p);
    const QColor frenteBase = FormaOnda ? Qt::white : Qt::black;
    pc.frente = frenteBase;

    // Reserve, widths, legend width.
    const double R = GrafQuali ? 470 : (AdicFatorPotencia ? 443 : 0);
    const double S = arred(tamanho.width());
    const double W = S - R;
    const double H = arred(tamanho.height());
    double Lw = largura(fonteSans(8), TextoRes(9665));
    {
        const QFont f10 = fonteSans(10);
        for (int s = 1; s <= qSeries_; ++s)
            Lw = std::max(Lw, largura(f10, series_[size_t(s - 1)].legenda));
    }
    Lw = arred(Lw);

    // Header band (ordinary layout only).
    double Hd = 0;
    if (!FormaOnda && !GrafQuali) {
        pc.letra = fonteSans(8);
        if (Rodape.trimmed().isEmpty())
            Rodape = QStringLiteral(" ");
        pc.frente = Qt::black;
        pc.linha(150, 550, S - 150, 550);
        pc.texto(160, 590, Rodape, cor(0x80));
        Hd = arred(560 + pc.alturaTexto() + 50);
        pc.linha(150, Hd, S - 150, Hd);
    }
    if (FormaOnda)
        pc.frente = Qt::white;

    double xl, xc, xs, T, B, X0, XR;
    QColor grade(cor(0x808080));
    if (GrafQuali) {
        xl = W + 80 - Lw;
        xc = arred(W + 80 - Lw / 2);
        xs = xc - 150;
        T = 70;
        B = H - 211;
        X0 = 1000;
        XR = xl - 55;
    } else if (FormaOnda) {
        xl = xc = xs = W;
        T = 0;
        B = H - 2;
        X0 = 1;
        XR = W + 100;
        grade = cor(0xC0C0C0);
    } else {
        xl = W - Lw - 100;
        xc = arred(W - Lw / 2 - 100);
        xs = xc - 150;
        T = Hd + 150;
        B = H - 401 - (MostraEtiq ? 230 : 50);
        X0 = 1000;
        XR = xl - 155;
    }
    const double w = XR - X0 + 1;
    const double h = B - T;
    const double passo = arred(w / qPontos_);
    auto xDe = [&](int ponto) { return arred(passo * (ponto - 1) + X0); };
    const bool linhas = TipoGrafico == 1;
    const double Rb = linhas ? 0 : arred(h / qSeries_);
    const double b = arred(arred(0.035 * H) * Largura / 2);
    auto yc = [&](int s) { return arred(T + 1 + (s - 1) * Rb + std::floor(Rb / 2)); };
    const double P = arred(arred(h / (qSeries_ + 2)) * 1.182);

    // X label width.
    double Lx = 0;
    pc.letra = fonteSerif(7);
    if (MostraEtiq) {
        for (int p0 = 1; p0 <= qPontos_; ++p0)
            Lx = std::max(Lx, 1.5 * pc.larguraTexto(etiquetas_[size_t(p0 - 1)]));
        Lx = arred(Lx);
    }
    const double hX = pc.alturaTexto();

    // Automatic scale.
    if (YEstilo == 0 && linhas) {
        YIntervalo = 0;
        for (int g = 1; g <= qGroups_; ++g)
            for (int pt = 1; pt <= qPontos_; ++pt)
                for (int s = 1; s <= qSeries_; ++s) {
                    const double v = pontos_[size_t(indice(pt, s, g))].valor;
                    if (v < YMin)
                        YMin = v;
                    if (v > YMax)
                        YMax = v;
                }
        YMin = YMin - std::fabs(YMin * 0.1);
        YMax = YMax + std::fabs(YMax * 0.1);
        const double n = arred(h / hX / 1.5);
        if (n != 0)
            YIntervalo = (YMax - YMin) / n;
    }

    geo_.x0 = X0;
    geo_.passo = passo;
    geo_.limite = X0 + (qPontos_ - 1) * passo;
    geo_.base = B;
    geo_.topo = T + 1;
    geo_.altura = h;

    if (GXIntervalo == 0) {
        double g = 0;
        if (MostraEtiq) {
            const double pts = w / Lx;  // no label width: no interval from it
            if (std::isfinite(pts) && pts != 0)
                g = arred(qPontos_ / pts);
        } else if (passo != 0) {
            g = arred(qPontos_ / passo);
        }
        GXIntervalo = int(g);
    }
    GXIntervalo = std::max(GXIntervalo, 1);

    // Label step.
    double st = YIntervalo;
    {
        const double m = arred(h / hX / 1.4);
        double smin = 0;
        if (m != 0)
            smin = (YMax - YMin) / m;
        if (YIntervalo == 0 || YIntervalo < smin)
            st = smin;
    }

    // Frame.
    pc.linha(X0, T + 1, X0, B, grade);
    pc.linha(X0, B, XR, B, grade);
    pc.linha(X0, T + 1, XR, T + 1, grade);
    pc.linha(XR, T + 1, XR, B, grade);
    pc.frente = frenteBase;
    pc.letra = fonteMono(7);

    const double faixa = YMax - YMin;
    auto yDe = [&](double v, double& y) { return arredOk(T + h - (v - YMin) * h / faixa, y); };

    if (linhas) {
        // Highlight line.
        if (bLimpar && YDestacar && GradeY) {
            double y;
            if (yDe(std::min(YDestaque, YMax), y)) {
                pc.linha(X0 - 100, y, X0 + 5, y, grade);
                pc.pontosH(y, X0 + 45, XR + 25, 15, grade);
            }
        }
        // Left axis labels; a step that cannot advance draws the minimum alone.
        for (double v = YMin; v <= YMax + 1;) {
            if (v > YMax)
                v = YMax;
            double y;
            if (yDe(v, y)) {
                QString rotulo = formataEixo(convFatorPotenciaEixo(v, false), YDec);
                if (FatorPotencia && v > 0)
                    rotulo.prepend(QLatin1Char('+'));
                pc.linha(X0 - 100, y, X0 + 5, y, grade);
                if (bLimpar && GradeY)
                    pc.pontosH(y, X0 + 45, XR + 25, 45, grade);
                pc.texto(X0 - 150 - pc.larguraTexto(rotulo), y - pc.alturaTexto() / 2, rotulo);
            }
            if (v >= YMax || !(st > 0))
                break;
            v += st;
        }
        // Second power-factor axis, -0.999 to 0.999 in 18 steps.
        if (AdicFatorPotencia) {
            for (int k = 0; k <= 18; ++k) {
                double v = -0.999 + k * 0.111;
                if (std::fabs(v) < 1e-9)
                    v = 0;
                v = std::min(v, 0.999);
                const double y = arred(T + h - (v + 0.999) * h / 1.998);
                QString rotulo = formataEixo(convFatorPotenciaEixo(v, true), 3);
                if (v > 0)
                    rotulo.prepend(QLatin1Char('+'));
                rotulo = AlinhaDireita(rotulo, 6);
                pc.linha(XR - 47, y, XR + 60, y, grade);
                pc.texto(XR + 91, y - pc.alturaTexto() / 2, rotulo);
            }
        }
        for (double d : std::as_const(destaques_)) {
            double y;
            if (yDe(std::min(d, YMax), y))
                pc.pontosH(y, X0 + 49, XR + 14, 40, grade);
        }
        const QFont antes = pc.letra;
        pc.letra = fonteMono(5);
        for (int i = 0; i < legDestaqueValor_.size(); ++i) {
            double y;
            if (yDe(std::min(legDestaqueValor_.at(i), YMax), y))
                pc.texto(XR + 40, y - pc.alturaTexto() / 2, legDestaqueTexto_.at(i));
        }
        pc.letra = antes;
    } else {
        for (int s = 1; s <= qSeries_; ++s) {
            pc.linha(X0 - 100, yc(s) - b, XR + 100, yc(s) - b, grade);
            pc.linha(X0 - 100, yc(s) + b, XR + 100, yc(s) + b, grade);
        }
    }

    // X axis, anchored at the last point.
    for (int p0 = qPontos_ - 1; p0 >= 0; p0 -= GXIntervalo) {
        if (!FormaOnda && !GrafQuali && p0 > GXIntervalo / 2.0) {
            const double xt = arred(passo * (p0 - GXIntervalo / 2.0) + X0);
            pc.linha(xt, B, xt, B + 175, grade);
        }
        const double x = arred(passo * p0 + X0);
        pc.linha(x, B - 50, x, B + 50, grade);
        if (p0 > 0 && bLimpar && GradeX)
            pc.pontosV(x, T, B + 50, 45, grade);
        if (MostraEtiq) {
            const QString& e = etiquetas_[size_t(p0)];
            pc.texto(x - pc.larguraTexto(e) / 2, B + 51, e);
        }
    }

    if (linhas) {
        const double tamLetra = std::clamp(0.0035 * H, 6.0, 9.0);
        const double sz = std::min(arred(0.025 * H), 54.0);
        if (qGroups_ > 1) {
            pc.letra = fonteSans(tamLetra);
            double x = 6000;
            const double y = H - 180;
            pc.linha(x - 200, H - 350, x - 200, H, cor(0x808080));
            for (int g = 1; g <= qGroups_; ++g) {
                desenhaMarcador(pc, g, x - sz, y - sz, x + 56, y + sz, Qt::black);
                const QString& r = rotulosGrupo_[size_t(g - 1)];
                pc.texto(x + 150, y - 110, r);
                x += pc.larguraTexto(r) + 400;
            }
            pc.linha(x - 60, H - 350, x - 60, H, cor(0x808080));
        }
        pc.letra = fonteSans(tamLetra);
        const double a = GrafQuali ? 510 : (AdicFatorPotencia ? 443 : 0);
        for (int s = qSeries_; s >= 1; --s) {
            const AtribSerie& as = series_[size_t(s - 1)];
            pc.espessura = 1;
            pc.estilo = Qt::SolidLine;
            pc.frente = frenteBase;
            if (!FormaOnda)
                pc.texto(xc + a - pc.larguraTexto(as.legenda) / 2, s * P + 0.02 * H + Hd - 75, as.legenda);
            pc.frente = Colorido ? cor(as.cor) : QColor(Qt::black);
            if (!FormaOnda) {
                const double x1 = xs + a, y1 = s * P + Hd - 56;
                const double x2 = x1 + std::min(arred(0.05 * H), 300.0), y2 = s * P + Hd + 56;
                if (qGroups_ > 1 || Colorido)
                    pc.caixaCheia(x1, y1, x2, y2, pc.frente);
                else
                    desenhaMarcador(pc, s, x1, y1, x2, y2, cor(as.cor));
            }
            const bool eixo2 = as.fatorPotencia && AdicFatorPotencia;
            for (int g = 1; g <= qGroups_; ++g) {
                bool anteriorValido = false;
                int proximoMarcador = GXIntervalo;
                double xa = 0, ya = 0, y = 0;
                for (int pt = 1; pt <= qPontos_; ++pt) {
                    const Celula& c = pontos_[size_t(indice(pt, s, g))];
                    pc.espessura = Colorido ? Largura : 1;
                    const double x = xDe(pt);
                    if (eixo2) {
                        const double v = std::clamp(convFatorPotencia(c.valor, true), -0.999, 0.999);
                        arredOk(T + h - (v + 0.999) * h / 1.998 + s, y);
                    } else {
                        const double v = faixa >= 0 ? std::clamp(convFatorPotencia(c.valor, false), YMin, YMax)
                                                    : convFatorPotencia(c.valor, false);
                        arredOk(T + h - (v - YMin) * h / faixa + s, y);
                    }
                    if (!anteriorValido) {
                        xa = x;
                        ya = y;
                    }
                    pc.estilo = estiloPena(as.drawType);
                    if (c.grafia) {
                        if (pt - 1 == proximoMarcador && pt > 1 && anteriorValido && (qGroups_ > 1 || !Colorido)) {
                            const QColor guarda = pc.frente;
                            desenhaMarcador(pc, Colorido ? g : s, x - sz, y - sz, x + 56, y + sz, cor(as.cor));
                            pc.frente = guarda;
                        }
                        pc.frente = Colorido ? cor(as.cor) : QColor(Qt::black);
                        pc.linha(xa, ya, x, y);
                    }
                    if (c.xDestaque) {
                        pc.estilo = estiloPena(c.xDestaqueStyle);
                        pc.linha(x, T + 1, x, B, cor(0x808080));
                        pc.estilo = Qt::SolidLine;
                    }
                    if (pt - 1 == proximoMarcador)
                        proximoMarcador += GXIntervalo;
                    if (MostraConex && pt > 1 && c.grafia != anteriorValido) {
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
                    geo_.limite = x + passo;
                }
            }
        }
    } else {
        pc.espessura = 1;
        pc.estilo = Qt::SolidLine;
        pc.letra = fonteSans(std::clamp(0.0035 * H, 6.0, 11.0));
        bool marcouConexao = false;
        for (int s = 1; s <= qSeries_; ++s) {
            const AtribSerie& as = series_[size_t(s - 1)];
            pc.frente = Qt::black;
            const double meio = T + 1 + (s - 1) * Rb + Rb / 2 - pc.alturaTexto() / 2;
            pc.texto(X0 + xl - W, meio, as.legenda);
            pc.texto(xl - 50, meio, as.legenda);
            pc.frente = Colorido ? cor(as.cor) : QColor(Qt::black);
            for (int g = 1; g <= qGroups_; ++g) {
                bool anteriorValido = false;
                double xa = 0;
                for (int pt = 1; pt <= qPontos_; ++pt) {
                    const Celula& c = pontos_[size_t(indice(pt, s, g))];
                    const double x = xDe(pt), y = yc(s);
                    if (!anteriorValido)
                        xa = x;
                    if (c.valor > 0 && c.grafia)
                        pc.caixaCheia(xa, y - b + 1, x, y + b, pc.frente);
                    if (MostraConex && pt > 1 && c.grafia != anteriorValido) {
                        const double d = arred(0.07 * H);
                        pc.linha(x, y - b - d, x, y + b + d, Qt::black);
                        marcouConexao = true;
                    }
                    anteriorValido = c.grafia;
                    xa = x;
                }
            }
        }
        pc.letra = fonteSans(8);
        pc.frente = Qt::black;
        const double xm = arred(W / 1.5);
        const QString desl = TextoRes(9675), lig = TextoRes(9680);
        pc.texto(xm - 250 - pc.larguraTexto(desl), 86 - pc.alturaTexto() / 2, desl);
        pc.texto(xm + 690, 86 - pc.alturaTexto() / 2, lig);
        p.setPen(QPen(Qt::black, 15.0));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(QPointF(xm - 200, 50), QPointF(xm + 200, 170)));
        pc.caixaCheia(xm + 200, 50, xm + 600, 170, Qt::black);
        if (marcouConexao && MostraConex) {
            pc.texto(xl - 50, 120 - pc.alturaTexto() / 2, TextoRes(9665));
            pc.linha(xl - 150, 50, xl - 150, 204, Qt::black);
        }
    }
    p.restore();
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
