#pragma once
// The zoom of the chart screens apart from the widgets: the stack of states for going
// back, the new period of a selection, and the copy of a built chart into SysGraf.
#include <QDateTime>
#include <QList>

class SysGraf;
namespace dadosGraf {
struct GraficoMontado;
}

// One saved state: the period shown and the chart's value range.
struct EstadoZoom {
    QDateTime inicio, fim;
    double yMin = 0, yMax = 0;
};

// At most 16 states; a full stack takes no new one (the zoom still happens).
class PilhaZoom {
public:
    static constexpr int kMaximo = 16;
    void empilha(const EstadoZoom& e)
    {
        if (itens_.size() < kMaximo)
            itens_.append(e);
    }
    bool vazia() const { return itens_.isEmpty(); }
    int tamanho() const { return int(itens_.size()); }
    EstadoZoom desempilha() { return itens_.takeLast(); }
    void limpa() { itens_.clear(); }

private:
    QList<EstadoZoom> itens_;
};

// A selection of more than 3 points and of some height zooms.
inline bool SelecaoZoomValida(qint32 p1, qint32 p2, double y1, double y2)
{
    return p2 - p1 > 3 && y1 != y2;
}

// The period of points p1..p2 of a chart of qPontos points over [inicio, fim].
void PeriodoZoom(const QDateTime& inicio, const QDateTime& fim, int qPontos, qint32 p1, qint32 p2,
                 QDateTime& novoInicio, QDateTime& novoFim);

// Copies a built chart into the chart's cells (after Limpar) and its scale and options.
void PreencheGrafico(const dadosGraf::GraficoMontado& g, SysGraf& sg);
