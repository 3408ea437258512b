#pragma once
// The grid's rows over a Recordset, as a host binds its recordset to the grid: the
// grid's tests and benchmark host it so. Header only, compiled with the host, so Tarrow
// itself never depends on the data library. The adapter works on the host's own
// recordset (not a clone): the host reads it in its row events.
#include "FonteLinhas.h"
#include "Recordset.h"

#include <cstdlib>

class FonteLinhasRecordset : public Tarrow::FonteLinhas {
public:
    explicit FonteLinhasRecordset(Recordset& rs) : m_rs(rs) {}
    Recordset& recordset() { return m_rs; }

    bool Vazio() const override { return m_rs.Vazio(); }
    bool Bof() const override { return m_rs.Bof(); }
    bool Eof() const override { return m_rs.Eof(); }
    void MoveFirst() override { m_rs.MoveFirst(); }
    void MoveLast() override { m_rs.MoveLast(); }
    void MoveNext() override { m_rs.MoveNext(); }
    void MovePrevious() override { m_rs.MovePrevious(); }
    Marca bookmark() const override { return m_rs.bookmark(); }
    bool IrPara(Marca marca) override
    {
        if (marca < 0)
            return false;
        if (m_rs.bookmark() == marca)
            return true;
        // The recordset's own move to a bookmark reads every row of its query first. In
        // the query's order without a filter the bookmarks grow with the rows, so a target
        // near the current row is reached by stepping, which reads rows only as far as it.
        // A far one, or any move while the host edits a row, is left to the recordset.
        if (!m_tudoLido && m_rs.EstadoEdicao() == Recordset::Estado::Navegando && !m_rs.Filtrado()
            && m_rs.SortAtual().isEmpty()) {
            const Marca atual = m_rs.bookmark();
            const Marca de = atual >= 0 ? atual : 0;
            if (std::abs(marca - de) <= PassosMaximos) {
                if (atual < 0)
                    m_rs.MoveFirst();
                while (!m_rs.Eof() && m_rs.bookmark() < marca)
                    m_rs.MoveNext();
                while (!m_rs.Bof() && !m_rs.Eof() && m_rs.bookmark() > marca)
                    m_rs.MovePrevious();
                if (m_rs.bookmark() == marca)
                    return true;
                // not one of the rows: back where it stood
                if (atual >= 0 && !m_rs.IrPara(atual))
                    return false;
            }
        }
        m_tudoLido = true;
        return m_rs.IrPara(marca);
    }

    int ContaCampos() const override { return m_rs.FieldCount(); }
    QString NomeCampo(int i) const override { return m_rs.FieldName(i); }
    int IndiceCampo(const QString& nome) const override { return m_rs.IndiceCampo(nome); }
    QMetaType TipoCampo(int i) const override { return m_rs.FieldType(i); }
    int TamanhoCampo(int i) const override { return m_rs.FieldSize(i); }
    QVariant Valor(int i) const override { return m_rs.Valor(i); }

    bool Procura(const QList<Tarrow::Condicao>& condicoes, bool paraFrente, bool pulaAtual) override
    {
        QList<Recordset::Predicado> partes;
        for (const auto& c : condicoes)
            partes << Recordset::Criterio(c.campo, operador(c.op), c.valor);
        return m_rs.Find([partes](const Recordset::Registro& r) {
            for (const auto& p : partes)
                if (!p(r))
                    return false;
            return true;
        }, paraFrente, pulaAtual);
    }

private:
    static Recordset::Operador operador(Tarrow::Condicao::Operador op)
    {
        using O = Tarrow::Condicao::Operador;
        switch (op) {
        case O::Igual: return Recordset::Operador::Igual;
        case O::Diferente: return Recordset::Operador::Diferente;
        case O::Menor: return Recordset::Operador::Menor;
        case O::MenorIgual: return Recordset::Operador::MenorIgual;
        case O::Maior: return Recordset::Operador::Maior;
        case O::MaiorIgual: return Recordset::Operador::MaiorIgual;
        }
        return Recordset::Operador::Igual;
    }
    static constexpr Marca PassosMaximos = 4096;
    Recordset& m_rs;
    bool m_tudoLido = false; // the recordset's own move has read every row
};
