/*
 * Turns the bands of a bound layout and the rows of a snapshot into positioned pages. CopiaLayout
 * must run before LigaColunas, which writes column numbers into the copied trees, and both before
 * a Paginador is built on them. There, gera walks the main rows, using passo for groups, sums and
 * details, and leaves filled bands in a Cursor's queue; monta takes bands from that queue until a
 * page is full. avanca moves forward and leaves marks, while refaz repeats a page from a mark. All
 * evaluation goes through one shared Contexto, which each step points at its own row and sums
 * first.
 */
#include "Paginador.h"

#include <QHash>
#include <deque>
#include <map>

namespace motor {

namespace {

// Copies the tree node by node. Copying a Layout copies only the shared pointers, so without this,
// renumbering the nodes of the copy would also change the trees of the base layout.
NoPtr Copia(const NoPtr& n)
{
    if (!n)
        return n;
    auto c = std::make_shared<No>(*n);
    for (NoPtr& f : c->filhos)
        f = Copia(f);
    return c;
}

void CopiaBanda(Banda& b)
{
    for (Elemento& e : b.elementos)
        e.no = Copia(e.no);
}

void CopiaCorpo(Corpo& c)
{
    for (Banda* b : {&c.cabecalhoRelatorio, &c.cabecalhoPagina, &c.detalhe, &c.rodapeRelatorio, &c.rodapePagina})
        CopiaBanda(*b);
    for (Grupo& g : c.grupos) {
        g.no = Copia(g.no);
        CopiaBanda(g.cabecalho);
        CopiaBanda(g.rodape);
    }
}

// Running state of one aggregate. `maximo` and `minimo` mean nothing while `n` is 0; the first
// number taken in replaces them.
struct Acumulador {
    double soma = 0;
    double maximo = 0;
    double minimo = 0;
    // For a count, the values that were not null; for the other aggregates, the numeric values,
    // which makes it the divisor of the mean.
    qint64 n = 0;
    bool temChave = false;
    Valor chave;
};

// One band filled for one row: items relative to the band's top left corner.
struct BandaPronta {
    double altura = 0;
    // Page bands take their row from here: the header from the first band waiting for the page,
    // the footer from the last one placed. It stays −1 when the main report has no rows.
    qint64 linha = -1;  // main-report row it belongs to
    QList<ItemTexto> textos;
    QList<ItemLinha> linhas;
    QList<ItemCaixa> caixas;
    QList<ItemImagem> imagens;
};
using Lote = std::vector<BandaPronta>;

// Where the walk over the main report stands: what a page starts from.
struct Cursor {
    int fase = 0;  // 0 before the report header, 1 rows, 3 every band produced
    qint64 linha = -1;
    // Group key values of row `linha`, one per group, compared with those of the next row to find
    // which groups change.
    std::vector<Valor> chaves;
    std::vector<Acumulador> acc;
    // Copies of a cursor share the batch and differ in `pos`. That works because gera builds a new
    // batch each time instead of changing this one, so a mark can stand in the middle of a batch.
    std::shared_ptr<const Lote> fila;
    size_t pos = 0;
    bool temPendente() const { return fila && pos < fila->size(); }
    bool fim() const { return fase == 3 && !temPendente(); }
};

// The aggregates a body's bands reach, through formula fields too, each with its slot.
struct Agregados {
    std::vector<const No*> nos;
    // Keyed by node address, so the layout's trees must stay alive and unchanged while this is in
    // use.
    QHash<const No*, int> posicoes;
};

// Answers the evaluator from whatever row, sums and page number are set at that moment; the
// pointers are borrowed.
class Contexto : public ContextoAvaliacao {
public:
    const Layout* L = nullptr;
    const Instantaneo* dados_ = nullptr;
    // Current row of each data set, by data set number. A data set that no body is walking stays
    // at row 0, so its fields read the first row.
    std::vector<qint64> linhas;
    const std::vector<Acumulador>* acc = nullptr;
    const Agregados* ags = nullptr;
    int numPagina = 0;

    Valor campo(const No& n) const override
    {
        if (n.conjunto < 0 || n.indice < 0)
            return {};
        return dados_->tabelas[size_t(n.conjunto)].colunas[size_t(n.indice)]->valor(linhas[size_t(n.conjunto)]);
    }
    Valor formula(int i) const override
    {
        if (i < 0 || i >= L->formulas.size())
            return {};
        const CampoFormula& f = L->formulas[i];
        if (f.literal)
            return Valor::deTexto(f.texto);
        // Evaluated in this same context, so a formula sees the row and the sums of the band that
        // uses it.
        return f.no ? Avalia(*f.no, *this) : Valor();
    }
    Valor agregado(const No& n) const override
    {
        if (!ags || !acc)
            return {};
        // An aggregate without a slot in the body being filled gives an empty value.
        const auto it = ags->posicoes.constFind(&n);
        if (it == ags->posicoes.constEnd())
            return {};
        const Acumulador& a = (*acc)[size_t(*it)];
        switch (n.agregado) {
        case TipoAgregado::Soma: return Valor::deNumero(a.soma);
        case TipoAgregado::Contagem: return Valor::deNumero(double(a.n));
        // With no numbers taken in, mean, maximum and minimum are empty, while sum and count give
        // 0.
        case TipoAgregado::Media: return a.n ? Valor::deNumero(a.soma / double(a.n)) : Valor();
        case TipoAgregado::Maximo: return a.n ? Valor::deNumero(a.maximo) : Valor();
        case TipoAgregado::Minimo: return a.n ? Valor::deNumero(a.minimo) : Valor();
        }
        return {};
    }
    int pagina() const override { return numPagina; }
};

}  // namespace

// Needs the base's trees complete; column numbers are not set here but by LigaColunas, once the
// snapshot exists.
std::shared_ptr<Layout> CopiaLayout(const Layout& base, const QList<CampoFormula>& formulas)
{
    auto l = std::make_shared<Layout>(base);
    l->formulas = formulas;
    for (CampoFormula& f : l->formulas)
        f.no = Copia(f.no);
    CopiaCorpo(l->principal);
    for (Subrelatorio& s : l->subrelatorios) {
        CopiaCorpo(s.corpo);
        s.noVinculo = Copia(s.noVinculo);
    }
    // The formula list passed in may be ordered differently from the base's, so the numbers stored
    // in the nodes are looked up again by name.
    for (const NoPtr& a : l->arvores())
        VisitaNos(a, [&](No& n) {
            if (n.tipo == No::Formula)
                n.indice = l->formulaPorNome(n.nome);
            else if (n.tipo == No::Campo)
                n.conjunto = l->conjuntoPorAlias(n.alias);
        });
    return l;
}

QList<QSet<QString>> ColunasUsadas(const Layout& l)
{
    QList<QSet<QString>> r(l.conjuntos.size());
    for (const NoPtr& a : l.arvores())
        VisitaNos(a, [&](No& n) {
            if (n.tipo == No::Campo) {
                // Looked up by alias rather than read from the node, so the result does not depend
                // on numbers stored earlier.
                const int c = l.conjuntoPorAlias(n.alias);
                if (c >= 0)
                    r[c].insert(n.nome.toUpper());
            }
        });
    // A link column may appear in no formula, yet emiteSub compares its values, so it has to be in
    // the snapshot too.
    for (const Subrelatorio& s : l.subrelatorios)
        if (s.corpo.conjunto >= 0 && !s.campoVinculo.isEmpty())
            r[s.corpo.conjunto].insert(s.campoVinculo);
    return r;
}

// Goes on after the first missing column, so the remaining fields are bound all the same. Fields
// whose alias matched no data set are passed over and not reported.
QString LigaColunas(Layout& l, const Instantaneo& dados)
{
    QString falta;
    for (const NoPtr& a : l.arvores())
        VisitaNos(a, [&](No& n) {
            if (n.tipo != No::Campo || n.conjunto < 0)
                return;
            n.indice = dados.tabelas[size_t(n.conjunto)].coluna(n.nome);
            if (n.indice < 0 && falta.isEmpty())
                falta = n.alias + u'.' + n.nome;
        });
    for (Subrelatorio& s : l.subrelatorios)
        if (s.corpo.conjunto >= 0 && !s.campoVinculo.isEmpty())
            s.colunaVinculo = dados.tabelas[size_t(s.corpo.conjunto)].coluna(s.campoVinculo);
    return falta;
}

// Holds the layout and the snapshot for as long as `ctx` and the aggregate slots point into them.
struct Paginador::Dados {
    std::shared_ptr<const Layout> L;
    std::shared_ptr<const Instantaneo> dados_;
    int orientacao = 1;
    Agregados agPrincipal;
    std::vector<Agregados> agSub;
    // The single evaluation state, repointed by gera, emiteSub, passo and monta; two pages
    // therefore cannot be laid out at the same time on one Paginador.
    Contexto ctx;

    // The walk's state at the start of every kPaginasPorMarco-th page laid out: a page is
    // laid out again from the mark before it (a long report keeps a mark for a few dozen
    // pages, not one for each), and a reading in order goes on from the page before.
    static constexpr int kPaginasPorMarco = 32;
    std::vector<Cursor> marcos;
    int paginas = 0;  // laid out so far
    Cursor atual;     // at the start of page `paginas`
    Cursor seguinte;  // at the start of page iSeguinte, after the last page asked for
    int iSeguinte = -1;
    bool acabou = false;
    std::map<int, Pagina> cache;
    std::deque<int> ordemCache;

    // A4 in millimetres; a value other than 2 gives portrait.
    QSizeF tamanho() const { return orientacao == 2 ? QSizeF(297, 210) : QSizeF(210, 297); }

    // Gives each aggregate node one slot per body. A formula used by both the main report and a
    // sub-report gets a slot in each, so each sums its own rows. Group keys and links are not
    // walked here.
    void coletaAgregados(const Corpo& c, Agregados& a) const
    {
        QSet<int> formulasVistas;
        std::function<void(const NoPtr&)> visita = [&](const NoPtr& raiz) {
            VisitaNos(raiz, [&](No& n) {
                if (n.tipo == No::Agregado && !a.posicoes.contains(&n)) {
                    a.posicoes.insert(&n, int(a.nos.size()));
                    a.nos.push_back(&n);
                } else if (n.tipo == No::Formula && n.indice >= 0 && !formulasVistas.contains(n.indice)) {
                    // Marked before its tree is visited, so formulas that refer to each other do
                    // not recurse without end.
                    formulasVistas.insert(n.indice);
                    visita(L->formulas[n.indice].no);
                }
            });
        };
        for (const Banda* b : {&c.cabecalhoRelatorio, &c.cabecalhoPagina, &c.detalhe, &c.rodapeRelatorio, &c.rodapePagina})
            for (const Elemento& e : b->elementos)
                visita(e.no);
        for (const Grupo& g : c.grupos)
            for (const Banda* b : {&g.cabecalho, &g.rodape})
                for (const Elemento& e : b->elementos)
                    visita(e.no);
    }

    qint64 linhasDe(int conjunto) const { return conjunto >= 0 ? dados_->tabelas[size_t(conjunto)].linhas : 0; }

    // Takes in the row `ctx` stands on, once per row, with `acc` holding a slot for each entry of
    // `a.nos`. Child 0 of the node is the value, child 1, if present, the key that restarts it.
    void acumula(const Agregados& a, std::vector<Acumulador>& acc)
    {
        for (size_t i = 0; i < a.nos.size(); ++i) {
            const No& n = *a.nos[i];
            Acumulador& x = acc[i];
            if (n.filhos.size() > 1) {
                // Summed over the group: a new key value starts the sum again.
                const Valor k = Avalia(*n.filhos[1], ctx);
                if (!x.temChave || !(k == x.chave)) {
                    // Keys A, A, B with values 10, 5, 7 leave the sum at 10, 15 and then 7. A key
                    // that returns later starts from zero again, since just the last one is
                    // remembered.
                    x = Acumulador();
                    x.temChave = true;
                    x.chave = k;
                }
            }
            const Valor v = Avalia(*n.filhos[0], ctx);
            if (n.agregado == TipoAgregado::Contagem) {
                if (!v.ehNulo())
                    ++x.n;
                continue;
            }
            if (v.tipo != Valor::Numero)
                continue;
            x.soma += v.numero;
            // The first number is taken as it is: for −5 and −3 the maximum is −3, where comparing
            // with the initial 0 would give 0.
            x.maximo = x.n ? qMax(x.maximo, v.numero) : v.numero;
            x.minimo = x.n ? qMin(x.minimo, v.numero) : v.numero;
            ++x.n;
        }
    }

    // Evaluates the texts at once, so the caller must have set the row and the sums in `ctx`;
    // later changes to them do not reach the filled band.
    BandaPronta preenche(const Banda& b, qint64 linha)
    {
        BandaPronta r;
        r.altura = b.altura;
        r.linha = linha;
        for (const Elemento& e : b.elementos) {
            switch (e.tipo) {
            case Elemento::Texto: {
                ItemTexto t;
                t.area = e.area;
                t.fonte = e.fonte;
                t.alinhamento = e.alinhamento;
                if (e.literal) {
                    t.texto = e.expressao;
                } else if (e.no) {
                    const Valor v = Avalia(*e.no, ctx);
                    t.texto = v.tipo == Valor::DataHora ? TextoDataHora(v.msecs, e.formatoData) : TextoValor(v, e.decimais);
                }
                if (!t.texto.isEmpty())
                    r.textos << t;
                break;
            }
            case Elemento::Linha: r.linhas << ItemLinha{e.area.topLeft(), e.area.bottomRight(), e.espessura}; break;
            case Elemento::Caixa: r.caixas << ItemCaixa{e.area, e.espessura, QColor()}; break;
            case Elemento::Imagem: r.imagens << ItemImagem{e.area, e.imagem}; break;
            // Has no item of its own: emite queues its bands after this one. Bands that go
            // straight through preenche, as page bands and sub-report bands do, show no
            // sub-report.
            case Elemento::Subrelatorio: break;
            }
        }
        return r;
    }

    // A main-report band, followed by the sub-reports placed in it.
    void emite(const Banda& b, qint64 linha, Lote& lote)
    {
        if (b.vazia())
            return;
        // The sub-report's bands become separate entries below the band, starting at the left
        // margin whatever the element's area, so a long one can continue on the next page.
        lote.push_back(preenche(b, linha));
        for (const Elemento& e : b.elementos)
            if (e.tipo == Elemento::Subrelatorio && e.subrelatorio >= 0)
                emiteSub(e.subrelatorio, linha, lote);
    }

    void emiteSub(int s, qint64 linhaPrincipal, Lote& lote)
    {
        const Subrelatorio& sub = L->subrelatorios[s];
        const Corpo& c = sub.corpo;
        if (c.conjunto < 0)
            return;
        const TabelaInstantaneo& t = dados_->tabelas[size_t(c.conjunto)];
        std::vector<qint64> linhas;
        if (sub.noVinculo) {
            // Evaluated before the context is switched, because the link value belongs to the main
            // report's current row.
            const Valor v = Avalia(*sub.noVinculo, ctx);
            // Scans the whole table each time the sub-report is placed. With a link but no bound
            // column, no row matches and the sub-report is left out.
            if (sub.colunaVinculo >= 0)
                for (qint64 i = 0; i < t.linhas; ++i)
                    if (t.colunas[size_t(sub.colunaVinculo)]->valor(i) == v)
                        linhas.push_back(i);
        } else {
            for (qint64 i = 0; i < t.linhas; ++i)
                linhas.push_back(i);
        }
        // A sub-report without rows is suppressed, bands and all.
        if (linhas.empty())
            return;
        const Agregados& ags = agSub[size_t(s)];
        // New sums for every placement, so totals do not carry over from one main row to the next.
        std::vector<Acumulador> acc(ags.nos.size());
        const auto* accAntes = ctx.acc;
        const auto* agsAntes = ctx.ags;
        // Kept and put back at the end: the sub-report may walk the main report's own data set,
        // and the main bands that follow need their row and sums again.
        const qint64 linhaAntes = ctx.linhas[size_t(c.conjunto)];
        ctx.acc = &acc;
        ctx.ags = &ags;
        std::vector<Valor> chaves;
        ctx.linhas[size_t(c.conjunto)] = linhas.front();
        // Filled before any row is summed, so its totals are still empty; the report footer below
        // sees them all.
        if (!c.cabecalhoRelatorio.vazia())
            lote.push_back(preenche(c.cabecalhoRelatorio, linhaPrincipal));
        for (size_t k = 0; k < linhas.size(); ++k) {
            passo(c, k ? linhas[k - 1] : -1, linhas[k], chaves, acc, ags, lote, linhaPrincipal, false);
        }
        passo(c, linhas.back(), -1, chaves, acc, ags, lote, linhaPrincipal, false);
        if (!c.rodapeRelatorio.vazia())
            lote.push_back(preenche(c.rodapeRelatorio, linhaPrincipal));
        ctx.linhas[size_t(c.conjunto)] = linhaAntes;
        ctx.acc = accAntes;
        ctx.ags = agsAntes;
    }

    // From row `anterior` to row `proxima` (−1: the end) of a body: the group footers
    // that close, the headers that open, the row's sums and its detail band.
    void passo(const Corpo& c, qint64 anterior, qint64 proxima, std::vector<Valor>& chaves,
               std::vector<Acumulador>& acc, const Agregados& ags, Lote& lote, qint64 linhaPrincipal, bool principal)
    {
        const size_t ng = size_t(c.grupos.size());
        auto linha = [&](qint64 l) {
            if (c.conjunto >= 0)
                ctx.linhas[size_t(c.conjunto)] = l;
        };
        auto banda = [&](const Banda& b, qint64 l) {
            if (principal)
                emite(b, l, lote);
            else if (!b.vazia())
                lote.push_back(preenche(b, linhaPrincipal));
        };
        std::vector<Valor> novas;
        size_t desde = 0;
        // `desde` is the outermost group that changes; it and all groups inside it close and
        // reopen. With keys (A, 1) then (A, 2) it is 1, with (A, 2) then (B, 2) it is 0. For the
        // first row and for the end it stays 0, taking in every group.
        if (proxima >= 0) {
            linha(proxima);
            for (const Grupo& g : c.grupos)
                novas.push_back(g.no ? Avalia(*g.no, ctx) : Valor());
            if (anterior >= 0) {
                // Stays at `ng` when no key differs, so no group band is produced. `chaves` is
                // filled here, since a previous row exists.
                desde = ng;
                for (size_t k = 0; k < ng; ++k)
                    if (!(novas[k] == chaves[k])) {
                        desde = k;
                        break;
                    }
            }
        }
        if (anterior >= 0 && desde < ng) {
            // Footers are filled on the last row of the closing group, innermost first, and before
            // acumula, so their totals leave out the next row.
            linha(anterior);
            for (size_t k = ng; k-- > desde;)
                banda(c.grupos[int(k)].rodape, principal ? anterior : linhaPrincipal);
        }
        if (proxima < 0)
            return;
        linha(proxima);
        for (size_t k = desde; k < ng; ++k)
            banda(c.grupos[int(k)].cabecalho, principal ? proxima : linhaPrincipal);
        chaves = novas;
        // Must come after the footers and before the detail band: a detail band's running total
        // includes its own row, while the group headers above were filled with the sums up to the
        // row before.
        acumula(ags, acc);
        banda(c.detalhe, principal ? proxima : linhaPrincipal);
    }

    // Produces the next bands of the main report into the cursor's queue.
    void gera(Cursor& cur)
    {
        // Each call makes one step: the report header, one row with its group bands, or the
        // closing footers. The batch may be empty, so callers loop until something is pending or
        // the phase is 3.
        auto lote = std::make_shared<Lote>();
        const Corpo& P = L->principal;
        // The sums belong to the cursor, so a page repeated from a copied mark does not disturb
        // those of the forward walk.
        ctx.acc = &cur.acc;
        ctx.ags = &agPrincipal;
        const qint64 n = linhasDe(P.conjunto);
        auto linha = [&](qint64 l) {
            if (P.conjunto >= 0)
                ctx.linhas[size_t(P.conjunto)] = l;
        };
        if (cur.fase == 0) {
            linha(0);
            emite(P.cabecalhoRelatorio, 0, *lote);
            cur.fase = 1;
        } else if (cur.fase == 1) {
            const qint64 proxima = cur.linha + 1;
            // With three rows, three calls handle rows 0 to 2 and the fourth closes the groups.
            // Without rows there are no groups to close, and the report footer follows the header
            // directly.
            if (proxima >= n) {
                if (cur.linha >= 0)
                    passo(P, cur.linha, -1, cur.chaves, cur.acc, agPrincipal, *lote, cur.linha, true);
                // monta may have moved the context to another row to fill a page band, so the last
                // row is set again for the report footer.
                linha(qMax<qint64>(cur.linha, 0));
                emite(P.rodapeRelatorio, cur.linha, *lote);
                cur.fase = 3;
            } else {
                passo(P, cur.linha, proxima, cur.chaves, cur.acc, agPrincipal, *lote, proxima, true);
                cur.linha = proxima;
            }
        }
        cur.fila = lote;
        cur.pos = 0;
    }

    static void coloca(Pagina& p, const BandaPronta& b, double x, double y)
    {
        const QPointF d(x, y);
        // Items are copied before being moved, since the batch is shared with other cursors and
        // keeps positions relative to the band.
        for (ItemTexto t : b.textos) {
            t.area.translate(d);
            p.textos << t;
        }
        for (ItemLinha l : b.linhas) {
            l.de += d;
            l.ate += d;
            p.linhas << l;
        }
        for (ItemCaixa c : b.caixas) {
            c.area.translate(d);
            p.caixas << c;
        }
        for (ItemImagem i : b.imagens) {
            i.area.translate(d);
            p.imagens << i;
        }
    }

    // Lays out one page from the cursor, which moves past it.
    Pagina monta(Cursor& cur, int numero)
    {
        Pagina p;
        p.numero = numero;
        p.tamanho = tamanho();
        const Corpo& P = L->principal;
        const QMarginsF& m = L->margens;
        double y = m.top();
        // Where the page footer starts: on a 297 mm page with a 10 mm bottom margin and a 15 mm
        // footer band, 272 mm.
        const double limite = p.tamanho.height() - m.bottom() - P.rodapePagina.altura;
        bool algum = false;
        if (cur.fase == 0 && !cur.temPendente()) {
            // The report header opens the first page, above the page header; what does
            // not fit (a long sub-report in it) follows under the page header.
            gera(cur);
            // Keeps room for the page header, which goes below the report header on this page.
            const double resto = limite - P.cabecalhoPagina.altura;
            for (; cur.temPendente(); ++cur.pos) {
                const BandaPronta& b = (*cur.fila)[cur.pos];
                // The first band is placed whatever its height, so the walk moves on. The small
                // tolerance keeps rounding in the added heights from pushing out a band that fits
                // exactly.
                if (algum && y + b.altura > resto + 1e-6)
                    break;
                coloca(p, b, m.left(), y);
                y += b.altura;
                algum = true;
            }
        }
        // Runs before the page header is filled, which needs the row of the first band to come.
        while (!cur.temPendente() && cur.fase != 3)
            gera(cur);
        const qint64 primeira = cur.temPendente() ? (*cur.fila)[cur.pos].linha : cur.linha;
        ctx.numPagina = numero;
        // When bands were left over from the page before, gera has not run and the context may
        // still point at another cursor's sums.
        ctx.acc = &cur.acc;
        ctx.ags = &agPrincipal;
        if (P.conjunto >= 0)
            ctx.linhas[size_t(P.conjunto)] = qMax<qint64>(primeira, 0);
        coloca(p, preenche(P.cabecalhoPagina, primeira), m.left(), y);
        y += P.cabecalhoPagina.altura;
        qint64 ultima = primeira;
        // Ends when the next band does not fit, leaving it in the queue for the next page, or when
        // every band has been produced and placed.
        for (;;) {
            if (!cur.temPendente()) {
                if (cur.fase == 3)
                    break;
                gera(cur);
                continue;
            }
            const BandaPronta& b = (*cur.fila)[cur.pos];
            // A band taller than a page still goes on a page of its own.
            if (algum && y + b.altura > limite + 1e-6)
                break;
            coloca(p, b, m.left(), y);
            y += b.altura;
            ultima = b.linha;
            ++cur.pos;
            algum = true;
        }
        ctx.numPagina = numero;
        ctx.acc = &cur.acc;
        ctx.ags = &agPrincipal;
        // gera may already have gone on to a row that did not fit, so the footer's fields are set
        // back to the last row on this page.
        if (P.conjunto >= 0)
            ctx.linhas[size_t(P.conjunto)] = qMax<qint64>(ultima, 0);
        // Placed at `limite`, not at `y`, so the footer keeps its place on a page that is not
        // full.
        coloca(p, preenche(P.rodapePagina, ultima), m.left(), limite);
        return p;
    }

    // Keeps at most eight pages by 0-based index and drops the one stored first; reading a page
    // again does not renew its place.
    void guarda(const Pagina& p)
    {
        const int i = p.numero - 1;
        if (cache.count(i))
            return;
        cache[i] = p;
        ordemCache.push_back(i);
        while (ordemCache.size() > 8) {
            cache.erase(ordemCache.front());
            ordemCache.pop_front();
        }
    }

    void avanca(int n)
    {
        while (!acabou && paginas < n) {
            if (paginas > 0 && atual.fim()) {
                acabou = true;
                break;
            }
            // The state is saved before the page is laid out, so marcos[0] opens page 0 and
            // marcos[1] page 32. refaz relies on this numbering.
            if (paginas % kPaginasPorMarco == 0)
                marcos.push_back(atual);
            ++paginas;
            Pagina p = monta(atual, paginas);
            // On a long run just the last pages up to the target are cached: with n = 100, numbers
            // 99 and 100.
            if (paginas >= n - 1)
                guarda(p);
            if (atual.fim())
                acabou = true;
        }
    }

    // Page i (laid out already once) again, from the nearest state before it.
    Pagina refaz(int i)
    {
        // For i = 70 this is 64, the page of marcos[2]; pages 64 to 69 are laid out again on the
        // way to 70. At most 31 extra pages are needed.
        int k = i - i % kPaginasPorMarco;
        Cursor c;
        // The state left by the last repeated page is used when it lies between the mark and i, so
        // reading on in order costs one page each time. It is moved out here and replaced below.
        if (iSeguinte >= k && iSeguinte <= i) {
            k = iSeguinte;
            c = std::move(seguinte);
        } else {
            // Copied, not moved, because the mark serves later requests too.
            c = marcos[size_t(k / kPaginasPorMarco)];
        }
        // The pages passed on the way are cached as well, which helps when reading backwards.
        for (; k < i; ++k)
            guarda(monta(c, k + 1));
        Pagina p = monta(c, i + 1);
        guarda(p);
        seguinte = std::move(c);
        iSeguinte = i + 1;
        return p;
    }
};

// The layout must already be bound to this same snapshot, since the column numbers in its nodes
// are used as they stand.
Paginador::Paginador(std::shared_ptr<const Layout> layout, std::shared_ptr<const Instantaneo> dados, int orientacao)
    : d(std::make_unique<Dados>())
{
    d->L = std::move(layout);
    d->dados_ = std::move(dados);
    d->orientacao = orientacao;
    d->ctx.L = d->L.get();
    d->ctx.dados_ = d->dados_.get();
    d->ctx.linhas.assign(size_t(d->L->conjuntos.size()), 0);
    d->coletaAgregados(d->L->principal, d->agPrincipal);
    // Adds one entry per sub-report in list order, because emiteSub finds the slots by the
    // sub-report's number.
    for (const Subrelatorio& s : d->L->subrelatorios) {
        d->agSub.emplace_back();
        d->coletaAgregados(s.corpo, d->agSub.back());
    }
    // acumula writes to these slots without checking the size, so they must exist before the first
    // page; marks copy them along with the cursor.
    d->atual.acc.resize(d->agPrincipal.nos.size());
}

Paginador::~Paginador() = default;

QSizeF Paginador::tamanhoPagina() const { return d->tamanho(); }
int Paginador::paginasProntas() const { return d->paginas; }
bool Paginador::completo() const { return d->acabou; }

// May return fewer than n when the report ends earlier, or more when further pages were laid out
// before.
int Paginador::preparaAte(int n)
{
    d->avanca(n);
    return d->paginas;
}

// `i` is 0-based while the page's `numero` is i + 1; a negative index or one past the end gives a
// page with number 0.
Pagina Paginador::pagina(int i)
{
    if (i < 0)
        return {};
    d->avanca(i + 1);
    if (i >= d->paginas)
        return {};
    const auto it = d->cache.find(i);
    if (it != d->cache.end())
        return it->second;
    // Reached when the page was laid out before but is no longer in the cache.
    return d->refaz(i);
}

}  // namespace motor
