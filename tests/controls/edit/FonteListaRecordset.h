#pragma once
// A lookup list over a Recordset, as a host hands its recordset to the edit control's
// list. Header only, compiled with the test that hosts the control, so the edit-control
// library itself does not depend on the data library.
// The list reads its own recordset over the host's query (its own cursor, filter and
// order), so the host's current row never moves. SelectFilter is SQL text and has no meaning for rows
// already read: such a source is filtered by its field = value pairs only.
#include "FonteLista.h"
#include "Recordset.h"

class FonteListaRecordset : public FonteLista {
public:
    FonteListaRecordset(const Recordset& rs, QSqlDatabase db) : m_ordem(rs.SortAtual())
    {
        m_rs.Open(db, rs.Source());
        aplica();
    }

    QStringList campos() const override
    {
        QStringList r;
        for (int i = 0; i < m_rs.FieldCount(); ++i)
            r << m_rs.FieldName(i);
        return r;
    }
    int tipoCampo(const QString& campo) const override
    {
        const int i = m_rs.IndiceCampo(campoReal(campo));
        return i < 0 ? int(QMetaType::UnknownType) : m_rs.FieldType(i).id();
    }
    void defineFiltro(const QString&, const QList<QPair<QString, QVariant>>& igualdades) override
    {
        m_igualdades.clear();
        for (const auto& par : igualdades)
            if (!campoReal(par.first).isEmpty())
                m_igualdades.append({campoReal(par.first), par.second});
        aplica();
    }
    int contagem() override { return int(m_rs.RecordCount()); }
    QList<LinhaLista> linhas(int inicio, int quantas) override
    {
        QList<LinhaLista> r;
        m_rs.MoveFirst();
        if (inicio > 0)
            m_rs.Move(inicio);
        while (!m_rs.Eof() && r.size() < quantas) {
            r << atual();
            m_rs.MoveNext();
        }
        return r;
    }
    std::optional<LinhaLista> linhaComValor(const QString& campo, const QVariant& valor) override
    {
        return procura(Recordset::Criterio(campoReal(campo), Recordset::Operador::Igual, valor), campo);
    }
    std::optional<LinhaLista> primeiraComPrefixo(const QString& campo, const QString& prefixo) override
    {
        if (prefixo.isEmpty())
            return std::nullopt;
        return procura(Recordset::Criterio(campoReal(campo), Recordset::Operador::ComecaCom, prefixo), campo);
    }
    int posicaoDe(const LinhaLista& linha, const LinhaLista* = nullptr, int = -1) override
    {
        m_rs.MoveFirst();
        const bool achou = m_rs.Find([&linha](const Recordset::Registro& r) {
            for (auto it = linha.cbegin(); it != linha.cend(); ++it)
                if (r.valor(it.key()) != it.value())
                    return false;
            return true;
        });
        return achou && !m_rs.Eof() ? int(m_rs.AbsolutePosition()) - 1 : -1;
    }

private:
    LinhaLista atual() const
    {
        LinhaLista l;
        for (int i = 0; i < m_rs.FieldCount(); ++i)
            l.insert(m_rs.FieldName(i), m_rs.Valor(i));
        return l;
    }
    std::optional<LinhaLista> procura(const Recordset::Predicado& p, const QString& campo)
    {
        if (campoReal(campo).isEmpty())
            return std::nullopt;
        m_rs.MoveFirst();
        if (!m_rs.Find(p) || m_rs.Eof())
            return std::nullopt;
        return atual();
    }
    void aplica()
    {
        Recordset::Predicado filtro;
        if (!m_igualdades.isEmpty()) {
            QList<Recordset::Predicado> partes;
            for (const auto& par : m_igualdades)
                partes << Recordset::Criterio(par.first, Recordset::Operador::Igual, par.second);
            filtro = [partes](const Recordset::Registro& r) {
                for (const auto& p : partes)
                    if (!p(r))
                        return false;
                return true;
            };
        }
        m_rs.Filter(filtro);
        if (!m_ordem.isEmpty())
            m_rs.Sort(m_ordem);
    }

    mutable Recordset m_rs;
    QList<Recordset::Ordem> m_ordem;
    QList<QPair<QString, QVariant>> m_igualdades;
};
