#pragma once
// Rows kept in memory behind the grid's row-source interface, with a row that can be made
// to fail when read: enough to show what the reads do with positions and failures.
#include "FonteLinhas.h"

#include <QStringList>
#include <stdexcept>

class FonteMemoria : public Tarrow::FonteLinhas {
public:
    FonteMemoria(QStringList campos, QList<QVariantList> linhas) : m_campos(std::move(campos)), m_linhas(std::move(linhas)) {}
    int falhaNaMarca = -1; // reading a value of this row throws
    int pos = 0;           // 0-based; -1 BOF, size EOF

    bool Vazio() const override { return m_linhas.isEmpty(); }
    bool Bof() const override { return m_linhas.isEmpty() || pos < 0; }
    bool Eof() const override { return m_linhas.isEmpty() || pos >= m_linhas.size(); }
    void MoveFirst() override { pos = m_linhas.isEmpty() ? 0 : 0; }
    void MoveLast() override { pos = int(m_linhas.size()) - 1; }
    void MoveNext() override { if (pos < m_linhas.size()) ++pos; }
    void MovePrevious() override { if (pos >= 0) --pos; }
    Marca bookmark() const override { return NoRegistro() ? Marca(pos) + 1000 : -1; }
    bool IrPara(Marca m) override
    {
        if (m < 1000 || m - 1000 >= m_linhas.size())
            return false;
        pos = int(m - 1000);
        return true;
    }
    int ContaCampos() const override { return int(m_campos.size()); }
    QString NomeCampo(int i) const override { return m_campos.value(i); }
    int IndiceCampo(const QString& n) const override
    {
        for (int i = 0; i < m_campos.size(); ++i)
            if (m_campos[i].compare(n, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QMetaType TipoCampo(int i) const override
    {
        return m_linhas.isEmpty() ? QMetaType(QMetaType::QString) : m_linhas.first().value(i).metaType();
    }
    int TamanhoCampo(int) const override { return 0; }
    QVariant Valor(int i) const override
    {
        if (!NoRegistro())
            throw std::runtime_error("no current row");
        if (bookmark() == falhaNaMarca)
            throw std::runtime_error("injected failure");
        return m_linhas[pos].value(i);
    }
    bool Procura(const QList<Tarrow::Condicao>& cs, bool frente, bool pula) override
    {
        if (pula)
            frente ? MoveNext() : MovePrevious();
        for (; NoRegistro(); frente ? MoveNext() : MovePrevious()) {
            bool ok = true;
            for (const auto& c : cs) {
                const QVariant v = m_linhas[pos].value(IndiceCampo(c.campo));
                const int cmp = QVariant::compare(v, c.valor) == QPartialOrdering::Less ? -1
                              : QVariant::compare(v, c.valor) == QPartialOrdering::Greater ? 1 : 0;
                using O = Tarrow::Condicao::Operador;
                switch (c.op) {
                case O::Igual: ok = ok && cmp == 0; break;
                case O::Diferente: ok = ok && cmp != 0; break;
                case O::Menor: ok = ok && cmp < 0; break;
                case O::MenorIgual: ok = ok && cmp <= 0; break;
                case O::Maior: ok = ok && cmp > 0; break;
                case O::MaiorIgual: ok = ok && cmp >= 0; break;
                }
            }
            if (ok)
                return true;
        }
        return false;
    }

private:
    QStringList m_campos;
    QList<QVariantList> m_linhas;
};

inline QList<QVariantList> linhasNumeradas(int n)
{
    QList<QVariantList> r;
    for (int i = 1; i <= n; ++i)
        r << QVariantList{i, QStringLiteral("nome %1").arg(i), double(i % 5)};
    return r;
}
