/*
 * Serves the grid's rows by keeping two jobs apart: finding rows and reading them. descobreAte
 * walks the source with Pula, which builds no cells, raising m_conhecidas and leaving bookmarks in
 * m_ancoras; carregaPagina later starts from the nearest of those bookmarks and reads cells with
 * Le. Pending edits of one row lie over the cached cells and are looked up first. Releitura must
 * run after the source, its conditions or ligado change, since counts, bookmarks and m_fim all
 * describe the previous walk.
 */
#include "ModeloGrade.h"

#include <QTimer>

#include <limits>

namespace Tarrow {

ModeloGrade::ModeloGrade(QObject* parent) : QAbstractTableModel(parent) {}

int ModeloGrade::rowCount(const QModelIndex& p) const
{
    if (p.isValid())
        return 0;
    return int(m_conhecidas) + (linhaNova && m_fim ? 1 : 0);
}

bool ModeloGrade::canFetchMore(const QModelIndex& p) const
{
    return !p.isValid() && ligado && leitor.fonte && !m_fim;
}

void ModeloGrade::fetchMore(const QModelIndex& p)
{
    if (!canFetchMore(p))
        return;
    // With 64 rows known the target is row 127, so one call finds up to 64 more.
    descobreAte(m_conhecidas + LinhasPagina - 1);
}

// Keeps the table's rule that entry k is the bookmark of row k * m_passo. Rows off the step are
// ignored, and so is an entry that would leave a gap or is already there.
void ModeloGrade::guardaAncora(qint64 linha, FonteLinhas::Marca marca)
{
    if (linha % m_passo != 0)
        return;
    const qint64 k = linha / m_passo;
    if (k == m_ancoras.size())
        m_ancoras << marca;
    // At a step of 64, row 65536 brings entry 1025; the 513 even entries stay and the step becomes
    // 128, so entry k still stands for row k * m_passo.
    if (m_ancoras.size() > MaxAncoras) {
        // keep every other bookmark: the table stays the same size for any row count
        QList<FonteLinhas::Marca> metade;
        for (int i = 0; i < m_ancoras.size(); i += 2)
            metade << m_ancoras[i];
        m_ancoras = metade;
        m_passo *= 2;
    }
}

// Does nothing when the row is already known or the end was reached. A negative linha lifts the
// limit, so the walk runs until the source has no more rows.
void ModeloGrade::descobreAte(qint64 linha)
{
    if (!ligado || !leitor.fonte || m_fim)
        return;
    if (linha >= 0 && linha < m_conhecidas)
        return;
    const int eram = rowCount();
    if (m_conhecidas == 0) {
        const auto primeira = leitor.Pula(std::nullopt, 0);
        if (!primeira) {
            m_fim = true;
        } else {
            m_conhecidas = 1;
            m_ultima = *primeira;
            guardaAncora(0, *primeira);
        }
    }
    // walk without host events, stopping on every anchor row to keep its bookmark
    while (!m_fim && (linha < 0 || m_conhecidas <= linha)) {
        const qint64 atual = m_conhecidas - 1;
        // Next multiple of the step at or after the first unknown row. With 64 rows known, atual
        // is 63 and proxAncora 64, so n is 1 and row 64 gets its anchor; with 65 known, proxAncora
        // is 128. A longer stride would pass an anchor row without its bookmark.
        const qint64 proxAncora = ((m_conhecidas + m_passo - 1) / m_passo) * m_passo;
        qint64 n = proxAncora - atual;
        if (linha >= 0)
            n = std::min(n, linha - atual);
        n = std::max<qint64>(1, n);
        qint64 andados = 0;
        const auto m = leitor.Pula(m_ultima, n, &andados);
        if (!m) {
            // The end came in mid-stride, and Pula gives no bookmark then. Walking again by just
            // the steps that succeeded lands on the last row, which m_ultima must hold.
            if (andados > 0) {
                if (const auto ult = leitor.Pula(m_ultima, andados))
                    m_ultima = *ult;
                m_conhecidas += andados;
            }
            m_fim = true;
            break;
        }
        m_conhecidas += n;
        m_ultima = *m;
        guardaAncora(m_conhecidas - 1, *m);
    }
    const int agora = rowCount();
    if (agora > eram) {
        beginInsertRows({}, eram, agora - 1);
        endInsertRows();
    }
}

std::optional<FonteLinhas::Marca> ModeloGrade::inicioPagina(int p)
{
    const qint64 linha = qint64(p) * LinhasPagina;
    if (linha >= m_conhecidas)
        descobreAte(linha);
    if (linha >= m_conhecidas || m_ancoras.isEmpty())
        return std::nullopt;
    // After a removal the table can be shorter than the known rows call for; the last anchor then
    // serves as start and the walk is longer. With a step of 128, page 3 begins at row 192: anchor
    // 1 is row 128, and 64 steps remain.
    const qint64 k = std::min<qint64>(linha / m_passo, m_ancoras.size() - 1);
    return leitor.Pula(m_ancoras[k], linha - k * m_passo);
}

// A hit also stamps the page with a newer m_relogio, which carregaPagina uses to choose what to
// evict. The pointer goes into the hash, so use it before m_paginas changes.
ModeloGrade::Pagina* ModeloGrade::pagina(int p) const
{
    auto it = m_paginas.find(p);
    if (it == m_paginas.end())
        return nullptr;
    it->uso = ++m_relogio;
    return &*it;
}

ModeloGrade::Pagina* ModeloGrade::carregaPagina(int p)
{
    if (Pagina* pg = pagina(p))
        return pg;
    const auto inicio = inicioPagina(p);
    if (!inicio)
        return nullptr;
    Pagina pg;
    // inicio is the page's own first row, hence incluiInicio is true.
    pg.linhas = leitor.Le(inicio, LinhasPagina, false, true);
    pg.uso = ++m_relogio;
    // Room is made by dropping the page with the lowest uso, the one asked for longest ago.
    while (m_paginas.size() >= MaxPaginas) {
        auto velha = m_paginas.begin();
        for (auto it = m_paginas.begin(); it != m_paginas.end(); ++it)
            if (it->uso < velha->uso)
                velha = it;
        m_paginas.erase(velha);
    }
    return &*m_paginas.insert(p, pg);
}

void ModeloGrade::carregaPendentes()
{
    m_agendado = false;
    // The set is copied and emptied before loading, and the flag cleared, so pages that data asks
    // for meanwhile go into a new round instead of changing the set being iterated.
    const QSet<int> pend = m_pendentes;
    m_pendentes.clear();
    for (int p : pend) {
        if (carregaPagina(p)) {
            const int ini = p * LinhasPagina;
            // The last page may be partial: with 100 rows known, page 1 covers rows 64 to 99.
            const int fim = std::min<int>(ini + LinhasPagina, int(m_conhecidas)) - 1;
            if (fim >= ini)
                emit dataChanged(index(ini, 0), index(fim, std::max(0, columnCount() - 1)));
        }
    }
}

// Unlike data, this loads a missing page at once, so the caller gets the real value; it may
// therefore run montaLinha.
QVariant ModeloGrade::celula(int linha, int coluna) const
{
    if (linha == m_linhaEditada && m_edicao.contains(coluna))
        return m_edicao.value(coluna);
    if (ehLinhaNova(linha))
        return m_celulasNova.value(coluna);
    const Pagina* pg = pagina(linha / LinhasPagina);
    if (!pg) {
        const_cast<ModeloGrade*>(this)->carregaPagina(linha / LinhasPagina);
        pg = pagina(linha / LinhasPagina);
    }
    if (!pg)
        return {};
    const int k = linha % LinhasPagina;
    return k < pg->linhas.size() ? pg->linhas[k].celulas.value(coluna) : QVariant();
}

QVariant ModeloGrade::data(const QModelIndex& i, int role) const
{
    if (!i.isValid())
        return {};
    if (role == Qt::TextAlignmentRole) {
        const int a = alinhamentos.value(i.column());
        return int((a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int linha = i.row();
    if (linha == m_linhaEditada && m_edicao.contains(i.column()))
        return m_edicao.value(i.column());
    if (ehLinhaNova(linha))
        return m_celulasNova.value(i.column());
    // painting reads the cache only; a missing page comes by a deferred call
    const Pagina* pg = pagina(linha / LinhasPagina);
    if (!pg) {
        m_pendentes.insert(linha / LinhasPagina);
        // One timer serves all the pages missed until it fires; carregaPendentes then repaints
        // them through dataChanged.
        if (!m_agendado) {
            m_agendado = true;
            QTimer::singleShot(0, const_cast<ModeloGrade*>(this), &ModeloGrade::carregaPendentes);
        }
        return {};
    }
    const int k = linha % LinhasPagina;
    return k < pg->linhas.size() ? pg->linhas[k].celulas.value(i.column()) : QVariant();
}

QVariant ModeloGrade::headerData(int s, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return titulos.value(s);
    return ehLinhaNova(s) ? QStringLiteral("*") : QString();
}

void ModeloGrade::Releitura()
{
    beginResetModel();
    m_paginas.clear();
    m_pendentes.clear();
    m_ancoras.clear();
    m_passo = LinhasPagina;
    m_conhecidas = 0;
    m_ultima = -1;
    // Without a source the end counts as reached, which stops both canFetchMore and descobreAte.
    m_fim = !ligado || !leitor.fonte;
    m_linhaEditada = -1;
    m_edicao.clear();
    m_celulasNova.clear();
    endResetModel();
    // Runs after the reset has ended because it announces the rows it finds as insertions.
    if (ligado && leitor.fonte)
        descobreAte(LinhasPagina - 1);
}

void ModeloGrade::defineColunas(const QStringList& t, const QList<int>& alin)
{
    beginResetModel();
    titulos = t;
    alinhamentos = alin;
    travadas = QList<bool>(t.size(), true);
    // Cached cells follow the old column layout and must be read again; anchors and counts
    // describe rows only and stay valid.
    m_paginas.clear();
    endResetModel();
}

void ModeloGrade::defineAlinhamento(int coluna, int alinhamento)
{
    if (coluna < 0 || coluna >= alinhamentos.size() || alinhamentos[coluna] == alinhamento)
        return;
    alinhamentos[coluna] = alinhamento;
    if (rowCount() > 0)
        emit dataChanged(index(0, coluna), index(rowCount() - 1, coluna), {Qt::TextAlignmentRole});
}

// Finds the row first if it is still unknown, then takes the bookmark from its page, so a call can
// both walk the source and read up to 64 rows.
std::optional<FonteLinhas::Marca> ModeloGrade::marcaDe(int linha)
{
    if (linha < 0 || ehLinhaNova(linha))
        return std::nullopt;
    descobreAte(linha);
    if (linha >= m_conhecidas)
        return std::nullopt;
    Pagina* pg = carregaPagina(linha / LinhasPagina);
    if (!pg)
        return std::nullopt;
    const int k = linha % LinhasPagina;
    if (k >= pg->linhas.size())
        return std::nullopt;
    return pg->linhas[k].marca;
}

// Goes through the hash directly instead of through pagina, so a search does not change which page
// is evicted next.
int ModeloGrade::linhaEmCache(FonteLinhas::Marca marca) const
{
    for (auto it = m_paginas.cbegin(); it != m_paginas.cend(); ++it)
        for (int k = 0; k < it->linhas.size(); ++k)
            if (it->linhas[k].marca == marca)
                return it.key() * LinhasPagina + k;
    return -1;
}

int ModeloGrade::linhaDe(FonteLinhas::Marca marca)
{
    if (const int r = linhaEmCache(marca); r >= 0)
        return r;
    // the row's place comes from walking the source back to its start (no host event);
    // only the rows up to it are found, none of them read
    const qint64 linha = leitor.Ordem(marca);
    // Model rows are int, so a place beyond that range counts as not found.
    if (linha < 0 || linha > std::numeric_limits<int>::max())
        return -1;
    descobreAte(linha);
    return linha < m_conhecidas ? int(linha) : -1;
}

// Edits are held for one row at a time: a cell set on another row drops those of the previous one.
void ModeloGrade::defineCelula(int linha, int coluna, const QVariant& texto)
{
    if (m_linhaEditada != linha) {
        m_edicao.clear();
        m_linhaEditada = linha;
    }
    m_edicao.insert(coluna, texto);
    emit dataChanged(index(linha, coluna), index(linha, coluna));
}

void ModeloGrade::descartaEdicao()
{
    const int l = m_linhaEditada;
    // Cleared before the signal, or the repaint would still show the edits.
    m_linhaEditada = -1;
    m_edicao.clear();
    if (l >= 0 && l < rowCount()) {
        if (ehLinhaNova(l))
            m_celulasNova.clear();
        emit dataChanged(index(l, 0), index(l, std::max(0, columnCount() - 1)));
    }
}

// Only a cached page is patched; otherwise the row comes from the source when its page is next
// loaded. The edits go too, as they would cover the stored cells.
void ModeloGrade::gravaLinha(int linha, const QVector<QVariant>& celulas, std::optional<FonteLinhas::Marca> marca)
{
    if (Pagina* pg = pagina(linha / LinhasPagina)) {
        const int k = linha % LinhasPagina;
        if (k < pg->linhas.size()) {
            pg->linhas[k].celulas = celulas;
            if (marca)
                pg->linhas[k].marca = *marca;
        }
    }
    if (linha == m_linhaEditada) {
        m_linhaEditada = -1;
        m_edicao.clear();
    }
    emit dataChanged(index(linha, 0), index(linha, std::max(0, columnCount() - 1)));
}

void ModeloGrade::linhaIncluida(FonteLinhas::Marca marca, const QVector<QVariant>& celulas)
{
    // the added row takes the place of the add-new row; a new empty one follows
    const int linha = int(m_conhecidas);
    m_linhaEditada = -1;
    m_edicao.clear();
    m_celulasNova.clear();
    // Row linha is already on view as the add-new row, so the insertion announced is the one after
    // it.
    beginInsertRows({}, linha + 1, linha + 1);
    m_conhecidas += 1;
    m_ultima = marca;
    guardaAncora(linha, marca);
    endInsertRows();
    const int p = linha / LinhasPagina;
    if (Pagina* pg = pagina(p)) {
        // The cells can be appended only if the page ends just before the new row: row 70 is place
        // 6 of page 1, which must hold 6 rows. Otherwise the page is dropped and read again on
        // demand.
        if (pg->linhas.size() == linha % LinhasPagina)
            pg->linhas << LeitorLinhas::Linha{marca, celulas};
        else
            m_paginas.remove(p);
    }
    emit dataChanged(index(linha, 0), index(linha, std::max(0, columnCount() - 1)));
}

// The source must already be without the row, since the walks at the end count the rows it has
// now.
void ModeloGrade::linhaRemovida(int linha)
{
    if (linha < 0 || linha >= m_conhecidas)
        return;
    // bookmarks after the row shift by one: keep those before it, find the rest again
    beginRemoveRows({}, linha, linha);
    // Number of anchors standing before the row, at a step of 64: removing row 130 keeps 3 (rows
    // 0, 64, 128), removing row 128 keeps 2, because its own bookmark goes with it.
    const qint64 manter = linha / m_passo + (linha % m_passo ? 1 : 0);
    while (m_ancoras.size() > manter)
        m_ancoras.removeLast();
    // Drops the row's page and the later ones, whose rows have all moved up. For row 130, pages 0
    // and 1 stay.
    for (auto it = m_paginas.begin(); it != m_paginas.end();)
        it = (qint64(it.key() + 1) * LinhasPagina > linha) ? m_paginas.erase(it) : std::next(it);
    m_conhecidas -= 1;
    if (m_linhaEditada == linha) {
        m_linhaEditada = -1;
        m_edicao.clear();
    }
    endRemoveRows();
    // the last known bookmark may be gone: find the known rows again from an anchor
    const qint64 eram = m_conhecidas;
    const bool fim = m_fim;
    // Happens when row 0 was removed: the new first row becomes anchor 0.
    if (m_ancoras.isEmpty()) {
        const auto pri = leitor.Pula(std::nullopt, 0);
        if (pri)
            m_ancoras << *pri;
    }
    if (!m_ancoras.isEmpty()) {
        // Row number of the last anchor kept. With 200 rows left and 3 anchors it is 128, and 71
        // steps lead to row 199, the new m_ultima.
        qint64 base = qint64(m_ancoras.size() - 1) * m_passo;
        auto m = leitor.Pula(m_ancoras.last(), std::max<qint64>(0, eram - 1 - base));
        if (m)
            m_ultima = *m;
    }
    m_fim = fim;
}

} // namespace Tarrow
