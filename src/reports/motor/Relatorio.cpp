/*
 * Opens a report layout, takes the caller's formulas, selection, pictures and data sources, and
 * turns them into a paginated document that can be drawn or saved as PDF. The opening functions
 * funnel into AbreTexto, the setters then change state held beside the parsed layout, and leDados
 * reads each data set into a snapshot table. Sources, snapshot tables and lists of used columns
 * share one index, the position of the data set in the layout, so their order must stay the same.
 * Setters count for a document only when called before leDados, which works on its own copy of the
 * layout.
 */
#include "Relatorio.h"

#include "LayoutRelatorio.h"
#include "Nativo.h"
#include "Paginador.h"

#include <QFile>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstring>

// Stands outside the namespace because Q_INIT_RESOURCE declares an external function and cannot be
// used inside one.
static void IniciaRecursoLayouts() { Q_INIT_RESOURCE(layouts); }

namespace motor {

namespace {

// Registers the compiled-in layouts before a path is handed out, so that the existence test in
// Abre can find them. The code is upper-cased because resource paths are case-sensitive: "med1"
// gives ":/relatorios/MED1.json".
QString CaminhoLayout(const QString& codigo)
{
    IniciaRecursoLayouts();
    return QStringLiteral(":/relatorios/") + codigo.toUpper() + QStringLiteral(".json");
}

// The table whose rows could not go to the rows' temporary file or come back from it
// (ArmazemLinhas.h), or none: its values are not to be reported.
const TabelaInstantaneo* TabelaFalha(const Instantaneo& dados)
{
    for (const TabelaInstantaneo& t : dados.tabelas)
        for (const ColunaPtr& c : t.colunas)
            if (c->falhou())
                return &t;
    return nullptr;
}

// Where the rows of one data set come from. The member that matches tipo is the one in use and the
// others stay empty; DoLayout uses none of them and falls back on the layout's own SQL.
struct Fonte {
    enum Tipo { DoLayout, Consulta, Linhas, Tabela } tipo = DoLayout;
    motor::Consulta consulta;
    motor::Linhas linhas;
    std::shared_ptr<const TabelaInstantaneo> tabela;
};

}  // namespace

struct Relatorio::Dados {
    std::shared_ptr<const Layout> layout;
    // The report's own copy of the layout's formula fields. The setters change this list, while
    // the shared layout keeps the texts it was read with.
    QList<CampoFormula> formulas;
    QString titulo;
    Orientacao orientacao = Orientacao::Retrato;
    SelecaoRegistros selecao;
    // One entry per data set of the layout, at the same index as layout->conjuntos.
    QList<Fonte> fontes;
    QHash<QString, QImage> imagens;  // by name, upper case
};

// What a document owns after the reading. The layout and the rows are held as const, so turning
// the page builds new pages from the same data without another query.
struct Documento::Dados {
    QString codigo, titulo;
    std::shared_ptr<const Layout> layout;
    std::shared_ptr<const Instantaneo> dados;
    Orientacao orientacao = Orientacao::Retrato;
    std::unique_ptr<Paginador> paginador;
    // Drops the pages laid out so far and starts again from the first. The layout, rows and
    // orientation must be in place before the call, since the paginator receives them here.
    void repagina() { paginador = std::make_unique<Paginador>(layout, dados, int(orientacao)); }
};

Relatorio::Relatorio() : d(std::make_unique<Dados>()) {}
Relatorio::~Relatorio() = default;
Documento::Documento() : d(std::make_unique<Dados>()) {}
Documento::~Documento() = default;

// An empty code or a missing resource is reported as absent, with the expected file name as the
// message, so that the caller can tell it from a layout that exists but does not parse.
std::unique_ptr<Relatorio> Relatorio::Abre(const QString& codigo, ErroAbertura* erro)
{
    const QString caminho = CaminhoLayout(codigo);
    if (codigo.isEmpty() || !QFile::exists(caminho)) {
        if (erro) {
            erro->ausente = true;
            erro->mensagem = codigo.toUpper() + QStringLiteral(".json");
        }
        return nullptr;
    }
    return AbreArquivo(caminho, erro);
}

std::unique_ptr<Relatorio> Relatorio::AbreArquivo(const QString& caminho, ErroAbertura* erro)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        if (erro) {
            erro->ausente = true;
            erro->mensagem = QFileInfo(caminho).fileName();
        }
        return nullptr;
    }
    // The path serves as the name for messages and, when the layout states no code, as the source
    // of that code.
    return AbreTexto(f.readAll(), caminho, erro);
}

// The step that the other ways of opening end in. On failure the error is marked as not absent,
// because the text was found but could not be read.
std::unique_ptr<Relatorio> Relatorio::AbreTexto(const QByteArray& json, const QString& nome, ErroAbertura* erro)
{
    auto l = std::make_shared<Layout>();
    QString msg;
    if (!l->le(json, nome, &msg)) {
        if (erro) {
            erro->ausente = false;
            erro->mensagem = msg;
        }
        return nullptr;
    }
    std::unique_ptr<Relatorio> r(new Relatorio);
    // A layout without a code takes it from the file name up to the first dot: "dir/med1.json"
    // gives "MED1".
    if (l->codigo.isEmpty())
        l->codigo = QFileInfo(nome).baseName().toUpper();
    r->d->layout = l;
    r->d->formulas = l->formulas;
    r->d->titulo = l->titulo;
    r->d->orientacao = Orientacao(l->orientacao);
    // Each data set starts with a default source, DoLayout, so its own SQL is used until a caller
    // hands over something else.
    r->d->fontes = QList<Fonte>(l->conjuntos.size());
    return r;
}

QString Relatorio::codigo() const { return d->layout->codigo; }
QString Relatorio::titulo() const { return d->titulo; }
void Relatorio::defineTitulo(const QString& titulo) { d->titulo = titulo; }
Orientacao Relatorio::orientacao() const { return d->orientacao; }
void Relatorio::defineOrientacao(Orientacao o) { d->orientacao = o; }
const Layout& Relatorio::layout() const { return *d->layout; }

// A linear search that gives the first match. Callers in this class subtract 1 before indexing the
// list, and test for a negative result first.
int Relatorio::BuscaFormula(const QString& nome) const
{
    for (int i = 0; i < d->formulas.size(); ++i)
        if (d->formulas[i].nome.compare(nome, Qt::CaseInsensitive) == 0)
            return i + 1;
    return -1;
}

QStringList Relatorio::nomesFormulas() const
{
    QStringList r;
    for (const CampoFormula& f : d->formulas)
        r << f.nome;
    return r;
}

// The text skips the parser, so it cannot fail on its contents; a missing field is the one reason
// for false.
bool Relatorio::defineLiteral(const QString& nome, const QString& texto)
{
    const int i = BuscaFormula(nome);
    if (i < 0)
        return false;
    CampoFormula& f = d->formulas[i - 1];
    f.literal = true;
    f.texto = texto;
    // Drops the old parse tree, so that nothing of the former formula remains behind the literal.
    f.no.reset();
    return true;
}

// Gives an empty string when the text parses and the parser's message otherwise. It tests a text
// without a target field, so circular references are left to defineFormula.
QString Relatorio::verificaFormula(const QString& texto) const
{
    QString erro;
    // Checked against the fields as they stand now (names never change).
    return AnalisaFormula(texto, d->layout->contextoAnalise(), &erro) ? QString() : erro;
}

// Parses the text and looks for a cycle before it touches the field, so each refusal leaves the
// former formula in force.
bool Relatorio::defineFormula(const QString& nome, const QString& texto, QString* erro)
{
    const int i = BuscaFormula(nome);
    if (i < 0) {
        if (erro)
            *erro = QStringLiteral("{@%1}").arg(nome);
        return false;
    }
    QString e;
    NoPtr no = AnalisaFormula(texto, d->layout->contextoAnalise(), &e);
    if (!no) {
        if (erro)
            *erro = QStringLiteral("{@%1}: %2").arg(nome, e);
        return false;
    }
    // A field may not reach itself through other fields.
    const QString alvo = d->formulas[i - 1].nome;
    // Fields already followed, in upper case. Each is entered once, which ends the walk and keeps
    // fields reached by several paths from being searched again.
    QSet<QString> vistos;
    // Held in a std::function because the lambda calls itself for the formulas it finds. Example:
    // if B mentions {@A} and A is now defined as {@B}, the walk goes from the new tree to B, meets
    // A there and the text is refused.
    std::function<bool(const NoPtr&)> alcanca = [&](const NoPtr& raiz) {
        bool achou = false;
        VisitaNos(raiz, [&](No& n) {
            // The visitor has no early stop, so once the target is found the remaining nodes are
            // passed over here.
            if (achou || n.tipo != No::Formula)
                return;
            if (n.nome.compare(alvo, Qt::CaseInsensitive) == 0) {
                achou = true;
                return;
            }
            const QString k = n.nome.toUpper();
            if (vistos.contains(k))
                return;
            vistos.insert(k);
            const int j = BuscaFormula(n.nome);
            // A literal field ends the path, since its text is not parsed and can refer to
            // nothing. An unknown name gives -1 and is not followed.
            if (j > 0 && !d->formulas[j - 1].literal && alcanca(d->formulas[j - 1].no))
                achou = true;
        });
        return achou;
    };
    if (alcanca(no)) {
        if (erro)
            *erro = QStringLiteral("{@%1}: circular reference").arg(nome);
        return false;
    }
    CampoFormula& f = d->formulas[i - 1];
    f.literal = false;
    f.texto = texto;
    f.no = no;
    return true;
}

void Relatorio::defineSelecao(const SelecaoRegistros& s) { d->selecao = s; }
const SelecaoRegistros& Relatorio::selecao() const { return d->selecao; }

QStringList Relatorio::conjuntos() const
{
    QStringList r;
    for (const Conjunto& c : d->layout->conjuntos)
        r << c.alias;
    return r;
}

// Replaces the whole source, so the last call of defineConsulta, defineLinhas or defineTabela for
// a data set is the one that counts.
bool Relatorio::defineConsulta(const QString& conjunto, const Consulta& c)
{
    const int i = d->layout->conjuntoPorAlias(conjunto);
    if (i < 0)
        return false;
    d->fontes[i] = Fonte{Fonte::Consulta, c, {}, {}};
    return true;
}

bool Relatorio::defineLinhas(const QString& conjunto, const Linhas& l)
{
    const int i = d->layout->conjuntoPorAlias(conjunto);
    if (i < 0)
        return false;
    d->fontes[i] = Fonte{Fonte::Linhas, {}, l, {}};
    return true;
}

// A null table is refused like an unknown data set, so leDados can dereference the pointer without
// a test.
bool Relatorio::defineTabela(const QString& conjunto, std::shared_ptr<const TabelaInstantaneo> tabela)
{
    const int i = d->layout->conjuntoPorAlias(conjunto);
    if (i < 0 || !tabela)
        return false;
    d->fontes[i] = Fonte{Fonte::Tabela, {}, {}, std::move(tabela)};
    return true;
}

// Asks the question of a temporary copy of the layout that carries the current formulas. The
// answer can therefore change after defineFormula or defineLiteral; a run that builds a table from
// it should define its formulas first.
QSet<QString> Relatorio::colunasUsadas(const QString& conjunto) const
{
    const int i = d->layout->conjuntoPorAlias(conjunto);
    if (i < 0)
        return {};
    QSet<QString> r;
    for (const QString& nome : ColunasUsadas(*CopiaLayout(*d->layout, d->formulas)).value(i))
        r.insert(nome.toUpper());
    return r;
}

namespace {

// Every element of a report body, bands and groups.
template <typename C, typename F>
void ParaCadaElemento(C& c, F f)
{
    for (auto* b : {&c.cabecalhoRelatorio, &c.cabecalhoPagina, &c.detalhe, &c.rodapeRelatorio, &c.rodapePagina})
        for (auto& e : b->elementos)
            f(e);
    for (auto& g : c.grupos)
        for (auto* b : {&g.cabecalho, &g.rodape})
            for (auto& e : b->elementos)
                f(e);
}

}  // namespace

// Looks for the name in the main report and the sub-reports, and keeps the picture only if an
// image element uses it. The elements themselves receive it in leDados, so it has to be set before
// the reading.
bool Relatorio::defineImagem(const QString& nome, const QImage& imagem)
{
    bool achou = false;
    auto procura = [&](const Elemento& e) {
        if (e.tipo == Elemento::Imagem && e.nomeImagem.compare(nome, Qt::CaseInsensitive) == 0)
            achou = true;
    };
    ParaCadaElemento(d->layout->principal, procura);
    for (const Subrelatorio& s : d->layout->subrelatorios)
        ParaCadaElemento(s.corpo, procura);
    if (achou)
        d->imagens.insert(nome.toUpper(), imagem);
    return achou;
}

namespace {

// A query's failure as the data set reports it; false, for the reader to return.
bool FalhaConsulta(ErroDados* erro, const QSqlError& e, const QString& sql)
{
    if (erro) {
        erro->descricao = e.text();
        erro->numero = e.nativeErrorCode();
        erro->sql = sql;
    }
    return false;
}

// Reads one query of a Firebird connection straight from the client library's buffers:
// numbers, instants and texts into the columns, the values the driver would give.
bool LeConsultaNativa(const QSqlDatabase& db, const Consulta& c, const QSet<QString>& usadas,
                      TabelaInstantaneo& t, ErroDados* erro)
{
    nativo::Leitura r(db);
    auto falha = [&](const QSqlError& e) { return FalhaConsulta(erro, e, c.sql); };
    if (!r.prepara(c.sql))
        return falha(r.erro());
    for (int i = 0; i < c.posicionais.size(); ++i)
        r.liga(i, c.posicionais[i]);
    for (auto it = c.nomeados.constBegin(); it != c.nomeados.constEnd(); ++it)
        r.liga(it.key(), it.value());
    if (!r.executa())
        return falha(r.erro());
    std::vector<int> indices;
    std::vector<Valor::Tipo> tipos;
    std::vector<Coluna*> cols;
    // Columns the query returns beyond the wanted ones are not copied. A wanted column the query
    // lacks stops the reading, and the error names it as alias.column.
    for (const QString& nome : usadas) {
        const int i = r.indice(nome);
        if (i < 0) {
            r.fecha();
            if (erro) {
                erro->descricao = QStringLiteral("%1.%2").arg(t.alias, nome);
                erro->sql = c.sql;
            }
            return false;
        }
        Valor::Tipo tipo = Valor::Nulo;
        switch (r.tipo(i)) {
        case nativo::Tipo::Inteiro:
        case nativo::Tipo::Real: tipo = Valor::Numero; break;
        case nativo::Tipo::DataHora:
        case nativo::Tipo::Data:
        case nativo::Tipo::Hora: tipo = Valor::DataHora; break;
        // Logical values get their own kind but are stored as the numbers 0 and 1 in the loop
        // below.
        case nativo::Tipo::Logico: tipo = Valor::Logico; break;
        case nativo::Tipo::Texto:
        case nativo::Tipo::Binario: tipo = Valor::Texto; break;
        case nativo::Tipo::Nulo: tipo = Valor::Nulo; break;
        }
        // A column of a known kind takes it at once (its first value would give the same);
        // one of no known kind waits for its first value.
        cols.push_back(&t.novaColuna(nome, tipo));
        indices.push_back(i);
        tipos.push_back(tipo);
    }
    const size_t n = indices.size();
    // The stored bytes of each text column's last value: a value that repeats them (most
    // of a long period's clients, codes and wiring) shares the last text undecoded.
    struct UltimoTexto {
        QByteArray bytes;
        bool valido = false;
    };
    // One entry per column and not one for the row, since each text is compared with the previous
    // value of its own column.
    std::vector<UltimoTexto> ultimos(n);
    while (r.proxima()) {
        for (size_t k = 0; k < n; ++k) {
            const int i = indices[k];
            Coluna& col = *cols[k];
            // A null breaks the run of equal texts. For A, A, null, A the second A is repeated,
            // while the last one is decoded again because the value before it is no longer a text.
            if (r.nulo(i)) {
                col.acrescentaNulo();
                ultimos[k].valido = false;
                continue;
            }
            switch (tipos[k]) {
            case Valor::Numero: col.acrescentaNumero(r.real(i)); break;
            case Valor::Logico: col.acrescentaNumero(r.real(i) != 0 ? 1 : 0); break;
            case Valor::DataHora: col.acrescentaData(r.msecs(i)); break;
            case Valor::Texto: {
                UltimoTexto& u = ultimos[k];
                const QByteArrayView b = r.textoBruto(i);
                // Compares raw bytes before any decoding. The null-pointer test keeps a value
                // without a buffer out of the comparison, and it then goes through the normal
                // decoding.
                if (u.valido && b.data() && b == QByteArrayView(u.bytes)) {
                    col.repeteTexto();
                } else {
                    col.acrescentaTexto(r.texto(i));
                    u.valido = b.data() != nullptr;
                    if (u.valido) {
                        // Keeps a copy of the bytes, so that the comparison on the next row does
                        // not depend on the reader's buffer still holding this one.
                        u.bytes.resize(b.size());
                        std::memcpy(u.bytes.data(), b.data(), size_t(b.size()));
                    }
                }
                break;
            }
            // A column with no known kind goes through a QVariant, and the column settles its kind
            // from the values it gets.
            case Valor::Nulo: col.acrescenta(Valor::deVariant(r.valor(i))); break;
            }
        }
        ++t.linhas;
    }
    // The fetch loop ends in the same way at the last row and on an error, so the error has to be
    // asked for; otherwise a broken read would pass for a short result.
    if (r.erro().isValid())
        return falha(r.erro());
    return true;
}

// Reads one query into the snapshot table, only the columns asked for.
bool LeConsulta(const QSqlDatabase& db, const Consulta& c, const QSet<QString>& usadas, TabelaInstantaneo& t,
                ErroDados* erro)
{
    // Firebird connections take the direct path; other drivers go through QSqlQuery below. Both
    // fill the table in the same way and report failures through FalhaConsulta.
    if (db.driverName() == QLatin1String("QIBASE"))
        return LeConsultaNativa(db, c, usadas, t, erro);
    QSqlQuery q(db);
    // Set before the query runs. The rows are read once from first to last, so the driver need not
    // cache them for moving back.
    q.setForwardOnly(true);
    // NUMERIC columns as numbers (the default precision hands them over as text).
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    auto falha = [&](const QSqlError& e) { return FalhaConsulta(erro, e, c.sql); };
    if (!q.prepare(c.sql))
        return falha(q.lastError());
    for (const QVariant& v : c.posicionais)
        q.addBindValue(v);
    // Accepts names with or without the colon: "equip" and ":equip" both bind to :equip.
    for (auto it = c.nomeados.constBegin(); it != c.nomeados.constEnd(); ++it)
        q.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), it.value());
    if (!q.exec())
        return falha(q.lastError());
    // The record is taken after execution, when the result's columns are known, and each name is
    // resolved once instead of on every row.
    const QSqlRecord rec = q.record();
    std::vector<int> indices;
    for (const QString& nome : usadas) {
        const int i = rec.indexOf(nome);
        if (i < 0) {
            if (erro) {
                erro->descricao = QStringLiteral("%1.%2").arg(t.alias, nome);
                erro->sql = c.sql;
            }
            return false;
        }
        // Columns are created in the order of indices, so t.colunas[k] receives the field
        // indices[k]. This needs a table that comes in without columns, as leDados passes it.
        t.novaColuna(nome);
        indices.push_back(i);
    }
    while (q.next()) {
        for (size_t k = 0; k < indices.size(); ++k)
            t.colunas[k]->acrescenta(q.value(indices[k]));
        ++t.linhas;
    }
    // next() gives false both at the end of the rows and on a failure, so the two are told apart
    // here.
    if (q.lastError().isValid())
        return falha(q.lastError());
    return true;
}

}  // namespace

// Copies the layout with the current formulas, puts in the pictures, fills one table per data set,
// binds the columns and then builds the document. Any failure gives nullptr, and the tables read
// until then are released with the snapshot.
std::unique_ptr<Documento> Relatorio::leDados(const QSqlDatabase& db, ErroDados* erro) const
{
    std::shared_ptr<Layout> copia = CopiaLayout(*d->layout, d->formulas);
    if (!d->imagens.isEmpty()) {
        auto poe = [&](Elemento& e) {
            // An element whose name was given no picture keeps the one it already has, because
            // that is the default passed to value().
            if (e.tipo == Elemento::Imagem && !e.nomeImagem.isEmpty())
                e.imagem = d->imagens.value(e.nomeImagem.toUpper(), e.imagem);
        };
        ParaCadaElemento(copia->principal, poe);
        for (Subrelatorio& s : copia->subrelatorios)
            ParaCadaElemento(s.corpo, poe);
    }
    // Worked out from the copy, so columns mentioned only in formulas set by the caller are read
    // too.
    const QList<QSet<QString>> usadas = ColunasUsadas(*copia);
    auto dados = std::make_shared<Instantaneo>();
    for (int i = 0; i < copia->conjuntos.size(); ++i) {
        const Conjunto& c = copia->conjuntos[i];
        TabelaInstantaneo t;
        t.alias = c.alias;
        const Fonte& f = d->fontes[i];
        // Set before the reading, so a failure below already carries the name of its data set.
        if (erro)
            erro->conjunto = c.alias;
        if (f.tipo == Fonte::Linhas) {
            std::vector<int> indices;
            for (const QString& nome : usadas[i]) {
                // Stays at -1 when the column is missing. That is let through only when there are
                // no rows, so the index is not used to fetch a value.
                int k = -1;
                for (int j = 0; j < f.linhas.colunas.size(); ++j)
                    if (f.linhas.colunas[j].compare(nome, Qt::CaseInsensitive) == 0)
                        k = j;
                if (k < 0 && !f.linhas.linhas.isEmpty()) {
                    if (erro)
                        erro->descricao = QStringLiteral("%1.%2").arg(c.alias, nome);
                    return nullptr;
                }
                t.novaColuna(nome);
                indices.push_back(k);
            }
            // Handed-over rows with no rows at all may come without their columns.
            for (const QVariantList& linha : f.linhas.linhas) {
                // value() gives an invalid QVariant when a row is shorter than the list of
                // columns, instead of reading past its end.
                for (size_t k = 0; k < indices.size(); ++k)
                    t.colunas[k]->acrescenta(linha.value(indices[k]));
                ++t.linhas;
            }
        } else if (f.tipo == Fonte::Tabela) {
            // The handed table's columns themselves, shared with the run that built them.
            const TabelaInstantaneo& h = *f.tabela;
            t.linhas = h.linhas;
            for (const QString& nome : usadas[i]) {
                const int k = h.coluna(nome);
                if (k >= 0) {
                    // Copies the pointer, not the values, so the snapshot and the handed table
                    // hold the same column.
                    t.colunas.push_back(h.colunas[size_t(k)]);
                } else if (h.linhas == 0) {
                    // An empty table may lack the column, but the layout still needs one to bind
                    // to, so an empty one is made.
                    t.novaColuna(nome);
                } else {
                    if (erro)
                        erro->descricao = QStringLiteral("%1.%2").arg(c.alias, nome);
                    return nullptr;
                }
            }
            // From now on the report keeps only the columns its layout uses: the others
            // (most of a year of rows, often) are freed once the run lets go of them.
            auto usada = std::make_shared<TabelaInstantaneo>(t);
            usada->alias = h.alias;
            // Replaces the source from a const method, which works because d is a pointer to the
            // state. A later leDados whose formulas need a column left out here fails with that
            // column as missing, unless the table has no rows or is handed over again.
            d->fontes[i].tabela = std::move(usada);
        } else {
            // A copy, because the layout's SQL and the selection are put into it below while the
            // stored source stays unchanged. A query handed over by the caller runs as it is.
            Consulta q = f.consulta;
            if (f.tipo == Fonte::DoLayout) {
                if (c.sql.isEmpty()) {
                    // Nothing handed over for a data set without SQL: it has no rows.
                    for (const QString& nome : usadas[i])
                        t.novaColuna(nome);
                    // The empty table is still added before moving on, which keeps the tables at
                    // the same index as the data sets.
                    dados->tabelas.push_back(std::move(t));
                    continue;
                }
                // The layout's SQL takes the selection as bound values only.
                q.sql = c.sql;
                const SelecaoRegistros& s = d->selecao;
                // A missing client becomes a null of string type, not an empty string, so the
                // statement can tell "no client given" from a blank one.
                const QVariantMap valores{
                    {QStringLiteral(":equip"), s.equipamento},
                    {QStringLiteral(":inicio"), s.inicio},
                    {QStringLiteral(":fim"), s.fim},
                    {QStringLiteral(":cliente"), s.cliente ? QVariant(*s.cliente) : QVariant(QMetaType(QMetaType::QString))},
                };
                // Binds just the values whose placeholder occurs in the text: a statement with
                // :inicio and :fim but no :cliente gets two values, or three if it also has
                // :equip.
                for (auto it = valores.constBegin(); it != valores.constEnd(); ++it)
                    if (c.sql.contains(it.key(), Qt::CaseInsensitive))
                        q.nomeados.insert(it.key(), it.value());
            }
            if (!LeConsulta(db, q, usadas[i], t, erro))
                return nullptr;
        }
        dados->tabelas.push_back(std::move(t));
    }
    // Checked before the document is built, because values that failed to go through the temporary
    // file must not reach a page.
    if (const TabelaInstantaneo* t = TabelaFalha(*dados)) {
        if (erro) {
            erro->conjunto = t->alias;
            erro->descricao = ArmazemLinhas::global().ultimaFalha();
        }
        return nullptr;
    }
    // Ties the layout copy to the tables just read. A non-empty answer says what could not be
    // found, and it goes to the caller as the description.
    const QString falta = LigaColunas(*copia, *dados);
    if (!falta.isEmpty()) {
        if (erro)
            erro->descricao = falta;
        return nullptr;
    }
    // Uses new because the constructor is private: the friend declaration covers this class but
    // not std::make_unique.
    std::unique_ptr<Documento> doc(new Documento);
    doc->d->codigo = copia->codigo;
    doc->d->titulo = d->titulo;
    doc->d->layout = copia;
    doc->d->dados = dados;
    doc->d->orientacao = d->orientacao;
    // Comes last, since the paginator takes the layout, rows and orientation assigned above.
    doc->d->repagina();
    return doc;
}

QString Documento::codigo() const { return d->codigo; }
QString Documento::titulo() const { return d->titulo; }

// Gives 0 also for a main report tied to no data set, so 0 does not by itself mean that a query
// came back empty.
qint64 Documento::registrosLidos() const
{
    const int c = d->layout->principal.conjunto;
    return c >= 0 ? d->dados->tabelas[size_t(c)].linhas : 0;
}

qint64 Documento::linhasDoConjunto(const QString& conjunto) const
{
    const int c = d->layout->conjuntoPorAlias(conjunto);
    return c >= 0 ? d->dados->tabelas[size_t(c)].linhas : -1;
}

Orientacao Documento::orientacao() const { return d->orientacao; }
Orientacao Documento::orientacaoDoLayout() const { return Orientacao(d->layout->orientacao); }

// Starts the pagination again even when the orientation is the same. Page numbers obtained before
// may no longer exist, so a caller that shows a page has to check its position afterwards.
void Documento::defineOrientacao(Orientacao o)
{
    d->orientacao = o;
    d->repagina();
}

QSizeF Documento::tamanhoPagina() const { return d->paginador->tamanhoPagina(); }
int Documento::paginasProntas() const { return d->paginador->paginasProntas(); }
bool Documento::paginacaoCompleta() const { return d->paginador->completo(); }
int Documento::preparaAte(int n) { return d->paginador->preparaAte(n); }

// Asks for pages in steps of 64 until the paginator reports the end. A report of 150 pages is
// asked for 64, 128 and then 192 pages, and the count is 150.
int Documento::totalPaginas()
{
    while (!d->paginador->completo())
        d->paginador->preparaAte(d->paginador->paginasProntas() + 64);
    return d->paginador->paginasProntas();
}

Pagina Documento::pagina(int i) { return d->paginador->pagina(i); }

// Sets up the page first, then opens the painter and draws page after page. Pages are laid out as
// the loop reaches them, so a short range does not force the whole report.
bool Documento::imprime(QPagedPaintDevice& destino, int primeira, int ultima)
{
    const QSizeF tam = tamanhoPagina();
    // A printer draws from the paper's corner, as the page model measures.
    if (auto* impressora = dynamic_cast<QPrinter*>(&destino))
        impressora->setFullPage(true);
    // The paper is set before the painter starts, so the first page already has the right size and
    // direction.
    destino.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      d->orientacao == Orientacao::Paisagem ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    destino.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(&destino))
        return false;
    // Device units per mm, from the painter's own window (the full page without margins).
    const double escala = double(p.viewport().width()) / tam.width();
    // Has no end condition of its own: it stops after the last page asked for or at the empty
    // page, numbered 0, that comes past the end of the report.
    for (int i = qMax(0, primeira);; ++i) {
        if (ultima >= 0 && i > ultima)
            break;
        const Pagina pg = pagina(i);
        if (pg.numero == 0)
            break;
        // The painter begins on a fresh page, so a new one is asked for only from the second page
        // drawn; otherwise the output would start with a blank sheet.
        if (i > qMax(0, primeira))
            destino.newPage();
        DesenhaPagina(p, pg, escala);
    }
    // rows that could not be read back from the temporary file printed as zeros
    return p.end() && !TabelaFalha(*d->dados);
}

bool Documento::salvaPdf(const QString& caminho)
{
    QPdfWriter pdf(caminho);
    // Set before painting starts, since imprime derives its scale from the device's size in units.
    pdf.setResolution(300);
    pdf.setTitle(d->titulo);
    pdf.setCreator(QStringLiteral("Quelmar"));
    if (!imprime(pdf))
        return false;
    // Looks at the file itself after drawing. A missing file also has size 0 here, so it counts as
    // a failure.
    return QFileInfo(caminho).size() > 0;
}

}  // namespace motor
