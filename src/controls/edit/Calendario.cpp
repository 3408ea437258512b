#include "Calendario.h"

MesCalendario::MesCalendario(int mes, int ano) : m_mes(mes), m_ano(ano)
{
    const QDate primeiro(ano, mes, 1);
    m_coluna = primeiro.dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7
    m_ultimo = primeiro.daysInMonth();
}

int MesCalendario::diaNaCelula(int linha, int coluna) const
{
    if (linha < 2 || linha > 7 || coluna < 0 || coluna > 6)
        return 0;
    const int dia = coluna + 7 * linha - (m_coluna + 1) - 12;
    return dia >= 1 && dia <= m_ultimo ? dia : 0;
}

int MesCalendario::ultimaLinha() const { return 2 + (m_coluna + m_ultimo - 1) / 7; }

MesCalendario MesCalendario::anterior() const
{
    const QDate d = QDate(m_ano, m_mes, 1).addMonths(-1);
    return MesCalendario(d.month(), d.year());
}

MesCalendario MesCalendario::seguinte() const
{
    const QDate d = QDate(m_ano, m_mes, 1).addMonths(1);
    return MesCalendario(d.month(), d.year());
}

namespace Geometria {

QPoint PosicionaDireita(const QRect& controle, const QSize& popup, const QRect& tela)
{
    int x = std::max(tela.left(), controle.right() + 1 - popup.width() - 1);
    int y = controle.bottom() + 1 + 1;
    if (y + popup.height() > tela.bottom() + 1)
        y = controle.top() - popup.height() - 1;
    return {x, y};
}

QPoint PosicionaLista(const QRect& campo, const QSize& popup, const QRect& tela)
{
    int y = campo.bottom() + 1 + 1;
    if (tela.bottom() + 1 < y + popup.height())
        y = campo.top() - popup.height() - 1;
    return {campo.left(), y};
}

} // namespace Geometria
