#include "ColunasContidas.h"

#include "ColunasGrade.h"
#include "ModeloGrade.h"
#include "gGrid.h"

#include <QTableView>

namespace Tarrow {

ColunaContida::ColunaContida(gGrid* grade, int coluna) : m_grade(grade), m_coluna(coluna) {}

gGrid& ColunaContida::grade() const
{
    if (!m_grade || m_coluna < 0 || m_coluna >= m_grade->Cols())
        throw ErroIndice();
    return *m_grade;
}

int ColunaContida::Width() const { return grade().Grid()->columnWidth(m_coluna); }

void ColunaContida::setWidth(int v) { grade().setColumnWidth(m_coluna, v); }

QString ColunaContida::Caption() const { return grade().modelo()->titulos.value(m_coluna); }

void ColunaContida::setCaption(const QString& v)
{
    ModeloGrade* m = grade().modelo();
    m->titulos[m_coluna] = v;
    emit m->headerDataChanged(Qt::Horizontal, m_coluna, m_coluna);
}

bool ColunaContida::Locked() const { return grade().modelo()->travadas.value(m_coluna, true); }

void ColunaContida::setLocked(bool v) { grade().modelo()->travadas[m_coluna] = v; }

bool ColunaContida::Visible() const { return !grade().Grid()->isColumnHidden(m_coluna); }

void ColunaContida::setVisible(bool v) { grade().Grid()->setColumnHidden(m_coluna, !v); }

int ColunaContida::Alignment() const { return grade().modelo()->alinhamentos.value(m_coluna); }

void ColunaContida::setAlignment(int v)
{
    if (v < 0 || v > 2)
        throw ErroGrade(380, QStringLiteral("Invalid property value"));
    grade().modelo()->defineAlinhamento(m_coluna, v);
}

int ColunasContidas::Count() const { return m_grade ? m_grade->Cols() : 0; }

ColunaContida ColunasContidas::Item(const QVariant& Index) const
{
    if (!m_grade)
        throw ErroIndice();
    const int n = m_grade->Cols();
    if (Index.typeId() == QMetaType::QString) {
        const QString nome = Index.toString();
        if (nome.isEmpty())
            throw ErroIndice();
        for (int c = 0; c < n; ++c)
            if (m_grade->DataField(c).compare(nome, Qt::CaseInsensitive) == 0)
                return ColunaContida(m_grade, c);
        for (int c = 0; c < n; ++c)
            if (m_grade->modelo()->titulos.value(c).compare(nome, Qt::CaseInsensitive) == 0)
                return ColunaContida(m_grade, c);
        throw ErroIndice();
    }
    bool ok = false;
    const int c = Index.toInt(&ok);
    if (!ok || c < 0 || c >= n)
        throw ErroIndice();
    return ColunaContida(m_grade, c);
}

} // namespace Tarrow
