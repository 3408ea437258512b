#pragma once
// The chart engine: one instance is one chart of up to 16 series of up to 640 points in
// up to 4 groups. Callers fill it through the cursors (Ponto, Serie, Group) and the
// per-cell members, then call Pintar, which draws into the picture (QuadroGrafico) with
// QPainter in twips, so the layout numbers hold on screen, on an image and on paper.
#include <QList>
#include <QSizeF>
#include <QString>
#include <functional>
#include <stdexcept>
#include <array>
#include <vector>

class QPainter;
class QuadroGrafico;

// An index outside 1..640, 1..16 or 1..4 behind a cell access (the subscript error).
class ErroIndiceGrafico : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

class SysGraf {
public:
    static constexpr int kMaxPontos = 640;
    static constexpr int kMaxSeries = 16;
    static constexpr int kMaxGrupos = 4;

    // Called by Pintar after the clearing and before the chart: the host draws its own
    // texts on the same picture. The painter is in twips; tamanho is the picture's.
    using Desenho = std::function<void(QPainter& p, const QSizeF& tamanho)>;

    SysGraf();

    void Limpar();
    void Pintar(bool bLimpar);
    // Prints the chart on a landscape page; false when nothing was printed (no printer
    // chosen, or a failure, which is reported).
    bool Imprimir();
    void GeraSelecao(qint32& X1, qint32& X2, double& Y1, double& Y2) const;

    // Draws the chart on any painter already in twips, on a surface of the given size.
    void PintarEm(QPainter& p, const QSizeF& tamanho, bool bLimpar);

    QuadroGrafico* ElementoFigura = nullptr;
    bool GrafQuali = false;
    bool MostraConex = false;
    bool Colorido = false;
    bool MostraEtiq = false;
    QString Rodape;
    int YDec = 0;
    double YMin = 0;
    double YMax = 0;
    double YIntervalo = 0;
    int YEstilo = 0;
    double YDestaque = 0;
    bool YDestacar = false;
    bool FatorPotencia = false;
    bool FormaOnda = false;
    QString Tag;
    int TipoGrafico = 0;
    int Serie = 0;
    int Group = 0;
    int Ponto = 0;
    int Largura = 0;
    int GXIntervalo = 0;
    bool GradeY = false;
    bool GradeX = false;
    bool AdicFatorPotencia = false;
    // The host's drawing call-back ("GDesenha"); empty: none.
    Desenho GCallBack;

    void setQSeries(int n);
    int qPontos() const { return qPontos_; }
    void setqPontos(int n);
    void setQGroups(int n);

    // Cells selected by the cursors; an index out of range throws ErroIndiceGrafico.
    double Valor() const;
    void setValor(double v);
    bool Grafia() const;
    void setGrafia(bool v);
    void setXDestaque(bool v);
    void setXDestaqueStyle(int v);
    void setEtiqueta(const QString& v);
    void setLegenda(const QString& v);
    void setCorSerie(qint32 v);
    void setDrawType(qint32 v);
    void setSerieFatorPotencia(bool v);
    // The label of group Group, printed in the groups' legend.
    QString GroupLabel() const;
    void setGroupLabel(const QString& v);

    void AdicDestaque(qint32 valor);
    void AdicLegDestaque(qint32 vData, const QString& vLeg);

private:
    friend class PinturaGrafico;

    // Geometry of the last drawing, in twips (what GeraSelecao works on).
    struct Geometria {
        double x0 = 0, passo = 0, limite = 0, base = 0, topo = 0, altura = 0;
    };

    struct Celula {
        double valor = 0;
        bool grafia = false;
        bool xDestaque = false;
        qint16 xDestaqueStyle = 0;
    };
    struct AtribSerie {
        qint32 cor = 0;
        QString legenda;
        qint32 drawType = 0;
        bool fatorPotencia = false;
    };
    int indice(int ponto, int serie, int grupo) const;
    const Celula& celula() const;
    Celula& celula();
    const AtribSerie& atribSerie() const;
    AtribSerie& atribSerie();
    void limitaContagens();
    void preparaFigura();
    double convFatorPotencia(double v, bool forca) const;
    float convFatorPotenciaEixo(double v, bool forca) const;

    std::vector<Celula> pontos_;            // 640 × 16 × 4
    std::vector<QString> etiquetas_;        // per point (series 1, group 1)
    std::vector<AtribSerie> series_;        // 16
    std::array<QString, kMaxGrupos> rotulosGrupo_;
    QList<double> destaques_;
    QList<double> legDestaqueValor_;
    QList<QString> legDestaqueTexto_;
    int qSeries_ = 0;
    int qPontos_ = 0;
    int qGroups_ = 0;
    bool temDados_ = false;
    Geometria geo_;
};
