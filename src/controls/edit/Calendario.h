#pragma once
// The month page of the calendar pop-up and where pop-ups go on the screen: pure logic.
#include "FennickExport.h"

#include <QDate>
#include <QRect>

class FENNICK_EXPORT MesCalendario {
public:
    MesCalendario(int mes, int ano);
    int mes() const { return m_mes; }
    int ano() const { return m_ano; }
    // Day shown in the cell (row 2..7, column 0..6); 0 for an empty cell or another row.
    int diaNaCelula(int linha, int coluna) const;
    // Last row (2..7) holding a day.
    int ultimaLinha() const;
    MesCalendario anterior() const;
    MesCalendario seguinte() const;

private:
    int m_mes, m_ano, m_coluna, m_ultimo; // m_coluna: the 1st's column, Sunday = 0
};

namespace Geometria {
// Calendar and calculator: right-aligned under the control, above it when the screen's
// bottom would cut it; never left of the screen. All in pixels, screen coordinates.
FENNICK_EXPORT QPoint PosicionaDireita(const QRect& controle, const QSize& popup, const QRect& tela);
// List: left-aligned under the field box, above it when it does not fit below.
FENNICK_EXPORT QPoint PosicionaLista(const QRect& campo, const QSize& popup, const QRect& tela);
} // namespace Geometria
