#pragma once
// The grid's table model: rows are read a page at a time through LeitorLinhas into a
// bounded cache; the row count grows as rows are found until the end is reached. Painting
// only reads the cache: a missing page is loaded by a deferred call, never while painting.
// Memory stays bounded whatever the row count: a fixed number of cached pages, and
// bookmarks kept every `passo` rows, the step doubling when the table is full.
#include "LeitorLinhas.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

namespace Tarrow {

class TARROW_EXPORT ModeloGrade : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int LinhasPagina = 64;
    static constexpr int MaxPaginas = 32;
    static constexpr int MaxAncoras = 1024;

    explicit ModeloGrade(QObject* parent = nullptr);

    LeitorLinhas leitor;
    bool ligado = false;        // a source is bound (Bound)
    bool linhaNova = true;      // show the add-new row once the end is known (AllowAddNew)
    QStringList titulos;
    QList<int> alinhamentos;   // per column: 0 left, 1 right, 2 centre
    QList<bool> travadas;      // the view's own column lock (cells are edited by the gMask only)

    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return int(titulos.size()); }
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int s, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex& = {}) const override;
    void fetchMore(const QModelIndex& = {}) override;

    // Re-reads everything from the source (ReBind, Refresh, Cls).
    void Releitura();
    void defineColunas(const QStringList& t, const QList<int>& alin);
    // Aligns the cells of a column (0 left, 1 right, 2 centre) and repaints them.
    void defineAlinhamento(int coluna, int alinhamento);
    // Finds rows up to row (or the end for -1) without reading their cells.
    void descobreAte(qint64 linha);
    qint64 linhasConhecidas() const { return m_conhecidas; }
    bool ehLinhaNova(int linha) const { return linhaNova && m_fim && linha == m_conhecidas; }

    // Bookmark of a row (loads its page when needed); nullopt for the add-new row.
    std::optional<FonteLinhas::Marca> marcaDe(int linha);
    // The row of a bookmark among the cached pages only (nothing read), -1 when not cached.
    int linhaEmCache(FonteLinhas::Marca marca) const;
    // The row of a bookmark among all admitted rows (found up to it, not read); -1 when the
    // bookmark is not one of them.
    int linhaDe(FonteLinhas::Marca marca);
    // Cells of a row as shown (edited cells included).
    QVariant celula(int linha, int coluna) const;
    void defineCelula(int linha, int coluna, const QVariant& texto); // an edit of the current row
    bool editada() const { return m_linhaEditada >= 0; }
    int linhaEditada() const { return m_linhaEditada; }
    void descartaEdicao();
    // The row was stored: its cells as read back.
    void gravaLinha(int linha, const QVector<QVariant>& celulas, std::optional<FonteLinhas::Marca> marca = {});
    // A row was added at the end / removed: counts and cache follow.
    void linhaIncluida(FonteLinhas::Marca marca, const QVector<QVariant>& celulas);
    void linhaRemovida(int linha);
    void carregaPendentes();

private:
    struct Pagina {
        QList<LeitorLinhas::Linha> linhas;
        quint64 uso = 0;
    };
    Pagina* pagina(int p) const;
    Pagina* carregaPagina(int p);
    void guardaAncora(qint64 linha, FonteLinhas::Marca marca);
    std::optional<FonteLinhas::Marca> inicioPagina(int p);

    mutable QHash<int, Pagina> m_paginas;
    mutable QSet<int> m_pendentes;
    mutable bool m_agendado = false;
    mutable quint64 m_relogio = 0;
    QList<FonteLinhas::Marca> m_ancoras; // bookmark of rows 0, passo, 2*passo, ...
    qint64 m_passo = LinhasPagina;
    qint64 m_conhecidas = 0;
    FonteLinhas::Marca m_ultima = -1;
    bool m_fim = false;
    int m_linhaEditada = -1;
    QHash<int, QVariant> m_edicao;
    QVector<QVariant> m_celulasNova;
};

} // namespace Tarrow
