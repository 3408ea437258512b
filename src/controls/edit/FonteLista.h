#pragma once
// Where a gMask lookup list takes its rows from. One interface; adapters over an SQL
// query (Firebird or SQLite through QSqlQuery) and over rows the host keeps in memory.
#include "FennickExport.h"

#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <optional>

class QSqlQuery;

using LinhaLista = QVariantMap; // field name (as the source spells it) -> value

class FENNICK_EXPORT FonteLista {
public:
    virtual ~FonteLista();
    // Column names of the source; list and bound columns must be among them.
    virtual QStringList campos() const = 0;
    // Type of a column (QMetaType id), Unknown when the source has no such column.
    virtual int tipoCampo(const QString& campo) const = 0;
    // Defined size of a column (characters of a text), 0 when the source does not say.
    virtual int tamanhoCampo(const QString& campo) const { (void)campo; return 0; }
    // The source's own spelling of a column name given in any letter case; empty when unknown.
    QString campoReal(const QString& nome) const;

    // Extra conditions: the host's SQL condition on the result's columns (SelectFilter) and
    // "field = value" pairs (Filter). Values are always bound.
    virtual void defineFiltro(const QString& selectFilter, const QList<QPair<QString, QVariant>>& igualdades) = 0;

    virtual int contagem() = 0;
    // Rows in the source's order, from the 0-based position inicio.
    virtual QList<LinhaLista> linhas(int inicio, int quantas) = 0;
    // First row whose column equals the value.
    virtual std::optional<LinhaLista> linhaComValor(const QString& campo, const QVariant& valor) = 0;
    // First row, in the source's order, whose column begins with the prefix.
    virtual std::optional<LinhaLista> primeiraComPrefixo(const QString& campo, const QString& prefixo) = 0;
    // Reads the rows again (the data may have changed).
    virtual void recarrega() {}
    // Gets ready to tell row positions quickly (a grid over the rows is about to show them).
    virtual void preparaPosicoes() {}
    // Position (0-based, in the source's order) of the first row that sorts with this one;
    // -1 when the source cannot tell without reading its rows. A row whose position is
    // known (dica at posDica) lets the source count only the rows between the two.
    virtual int posicaoDe(const LinhaLista& linha, const LinhaLista* dica = nullptr, int posDica = -1)
    {
        Q_UNUSED(linha); Q_UNUSED(dica); Q_UNUSED(posDica);
        return -1;
    }
    // Compiles a "field = value AND field = value" text into pairs; fields the source does
    // not have make the whole filter unusable (empty result with ok false).
    QList<QPair<QString, QVariant>> compilaFiltro(const QString& filtro, bool* ok = nullptr) const;
};

// A query on a Firebird (QIBASE) or SQLite (QSQLITE) connection. sql is the host's SELECT
// with its own condition and parameters (no ORDER BY); ordem is the ORDER BY list over the
// result's columns. Every search keeps the host's condition and uses the dialect's row limit.
class FENNICK_EXPORT FonteListaSql : public FonteLista {
public:
    FonteListaSql(QSqlDatabase db, const QString& sql, const QVariantList& parametros = {}, const QString& ordem = {});
    QStringList campos() const override { return m_campos; }
    int tipoCampo(const QString& campo) const override;
    int tamanhoCampo(const QString& campo) const override;
    void defineFiltro(const QString& selectFilter, const QList<QPair<QString, QVariant>>& igualdades) override;
    int contagem() override;
    QList<LinhaLista> linhas(int inicio, int quantas) override;
    std::optional<LinhaLista> linhaComValor(const QString& campo, const QVariant& valor) override;
    std::optional<LinhaLista> primeiraComPrefixo(const QString& campo, const QString& prefixo) override;
    void recarrega() override
    {
        m_contagem = -1;
        m_ancoras.clear();
        m_ancorasProntas = false;
    }
    void preparaPosicoes() override;
    int posicaoDe(const LinhaLista& linha, const LinhaLista* dica = nullptr, int posDica = -1) override;
    bool valida() const { return !m_campos.isEmpty(); }
    QString ultimoErro() const { return m_erro; }
    // The statement a search runs, for checking (parameters are placeholders).
    QString sqlBusca(const QString& condicao, int quantas, int pular = 0) const;

private:
    bool firebird() const;
    QString identificador(const QString& campo) const;
    std::optional<LinhaLista> umaLinha(const QString& condicao, const QVariantList& valores);
    bool abre(QSqlQuery& q, const QString& sql, const QVariantList& valores);
    QList<LinhaLista> executa(const QString& sql, const QVariantList& valores);
    QString colunaDeOrdem() const;

    // Every few hundred rows of a list sorted on one column: the key and the number of rows
    // before it. A position is then counted from the nearest one, not from the top.
    struct Ancora {
        QVariant chave;
        int posicao;
    };
    static constexpr int PassoAncora = 512;
    QList<Ancora> m_ancoras;
    bool m_ancorasProntas = false;

    QSqlDatabase m_db;
    QString m_sql, m_ordem, m_selectFilter;
    QVariantList m_parametros;
    QList<QPair<QString, QVariant>> m_igualdades;
    QStringList m_campos;
    QList<int> m_tipos, m_tamanhos;
    int m_contagem = -1;
    QString m_erro;
};

// Rows the host keeps in memory, in its order; prefix search ignores letter case.
class FENNICK_EXPORT FonteListaMemoria : public FonteLista {
public:
    FonteListaMemoria(const QStringList& campos, const QList<QVariantList>& linhas);
    QStringList campos() const override { return m_campos; }
    int tipoCampo(const QString& campo) const override;
    void defineFiltro(const QString& selectFilter, const QList<QPair<QString, QVariant>>& igualdades) override;
    int contagem() override { return visiveis().size(); }
    QList<LinhaLista> linhas(int inicio, int quantas) override;
    std::optional<LinhaLista> linhaComValor(const QString& campo, const QVariant& valor) override;
    std::optional<LinhaLista> primeiraComPrefixo(const QString& campo, const QString& prefixo) override;
    int posicaoDe(const LinhaLista& linha, const LinhaLista* dica = nullptr, int posDica = -1) override;
    void adiciona(const QVariantList& linha) { m_linhas.append(linha); }

private:
    QList<int> visiveis() const;
    LinhaLista linha(int i) const;
    QStringList m_campos;
    QList<QVariantList> m_linhas;
    QList<QPair<QString, QVariant>> m_igualdades;
};
