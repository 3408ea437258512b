#pragma once
// Rows read once from a query and then held apart from the database: the dialogs that
// edit several rows at once change only this list, and write it back (or drop it) when
// they close. It is also the grid's row source, so the grid shows and edits the list.
#include "FonteLinhas.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class ListaMemoria : public Tarrow::FonteLinhas {
public:
    // Reads every row of the statement (values bound in order). False with the error
    // when the query fails; the list is then empty.
    bool le(QSqlDatabase db, const QString& sql, const QVariantList& valores = {}, QSqlError* erro = nullptr);

    int linhas() const { return int(m_linhas.size()); }
    int atual() const { return m_pos; } // row index; -1 at BOF, linhas() at EOF
    QVariant valor(int linha, const QString& campo) const;
    void defineValor(int linha, const QString& campo, const QVariant& v);

    // --- the grid's row source
    bool Vazio() const override { return m_linhas.isEmpty(); }
    bool Bof() const override { return m_linhas.isEmpty() || m_pos < 0; }
    bool Eof() const override { return m_linhas.isEmpty() || m_pos >= linhas(); }
    void MoveFirst() override { m_pos = 0; }
    void MoveLast() override { m_pos = linhas() - 1; }
    void MoveNext() override { if (m_pos < linhas()) ++m_pos; }
    void MovePrevious() override { if (m_pos >= 0) --m_pos; }
    // Rows are never added or removed, so a row's index is a lasting bookmark.
    Marca bookmark() const override { return NoRegistro() ? Marca(m_pos) + 1 : -1; }
    bool IrPara(Marca marca) override;
    int ContaCampos() const override { return int(m_campos.size()); }
    QString NomeCampo(int i) const override { return m_campos.value(i); }
    int IndiceCampo(const QString& nome) const override;
    QMetaType TipoCampo(int i) const override { return m_tipos.value(i); }
    int TamanhoCampo(int) const override { return 0; }
    QVariant Valor(int i) const override;
    bool Procura(const QList<Tarrow::Condicao>& condicoes, bool paraFrente, bool pulaAtual) override;
    using Tarrow::FonteLinhas::Valor;

private:
    QStringList m_campos;
    QList<QMetaType> m_tipos;
    QList<QVector<QVariant>> m_linhas;
    int m_pos = 0;
};

// Runs one statement once per list of values, all in one transaction: every row is
// written or none is. False with the engine's error when a row (or the commit) fails;
// the transaction is then rolled back.
bool GravaEmTransacao(QSqlDatabase db, const QString& sql, const QList<QVariantList>& linhas, QSqlError* erro = nullptr);
