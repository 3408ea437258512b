/*
 * Fills a Layout from the JSON text of a report and answers questions about it afterwards.
 * Layout::le parses the text and hands the root object to a Leitor, which writes straight into the
 * Layout and gathers refusals instead of stopping at the first, so one run can report several. The
 * order of reading matters: data sets, formula names and sub-report names go in first, then
 * formula texts are parsed against them, then bodies are read, whose elements refer to these
 * names. The lookups by alias and name serve both this reading and the parser, which reaches them
 * through contextoAnalise.
 */
#include "LayoutRelatorio.h"

#include "Textos.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace motor {

namespace {

// Numbered causes of a refused layout.
enum Causa {
    // The number doubles as the message's number: le passes it to TextoRes as it is, so a new
    // cause needs a text under the same number.
    CausaJson = 20401,
    CausaNomeRepetido = 20402,
    CausaReferencia = 20403,
    CausaFormula = 20404,
    CausaImagem = 20405,
    CausaCircular = 20406,
    CausaTipo = 20407,
    CausaFaltaNome = 20408,
};

// elemento is the path of the refused item inside the JSON, such as
// relatorio.detalhe.elementos[3]; for text that does not parse it is the offset.
struct Recusa {
    QString elemento;
    int causa;
    QString detalhe;
};

class Leitor {
public:
    Leitor(Layout& l, const QString& arquivo) : L(l), pasta(QFileInfo(arquivo).path()) {}

    // A refused entry is still appended to its list, so positions in the lists stay equal to
    // positions in the JSON arrays. The second pass over the sub-reports depends on this.
    void le(const QJsonObject& o)
    {
        L.codigo = o.value(u"codigo").toString();
        L.titulo = o.value(u"titulo").toString();
        const QString ori = o.value(u"orientacao").toString().toLower();
        // The value is compared in lower case, and a missing one counts as retrato. Another word
        // is refused and leaves the orientation as it was.
        if (ori == u"paisagem")
            L.orientacao = 2;
        else if (ori.isEmpty() || ori == u"retrato")
            L.orientacao = 1;
        else
            recusa(QStringLiteral("orientacao"), CausaTipo, ori);
        const QJsonArray m = o.value(u"margens").toArray();
        // Other than exactly four numbers leaves the margins at their previous value, without a
        // refusal. QMarginsF takes them as left, top, right, bottom.
        if (m.size() == 4)
            L.margens = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
        L.fonte = leFonte(o.value(u"fonte").toObject(), FonteTexto());

        // One set serves aliases and apelidos together, because conjuntoPorAlias searches both: a
        // name used twice, even as alias here and apelido there, would make a reference ambiguous.
        QSet<QString> nomes;
        const QJsonArray cs = o.value(u"conjuntos").toArray();
        for (int i = 0; i < cs.size(); ++i) {
            const QJsonObject c = cs[i].toObject();
            Conjunto x;
            x.alias = c.value(u"alias").toString();
            const QString el = QStringLiteral("conjuntos[%1]").arg(x.alias.isEmpty() ? QString::number(i) : x.alias);
            if (x.alias.isEmpty())
                recusa(el, CausaFaltaNome, QStringLiteral("alias"));
            if (!unico(nomes, x.alias))
                recusa(el, CausaNomeRepetido, x.alias);
            for (const QJsonValue& v : c.value(u"apelidos").toArray()) {
                x.apelidos << v.toString();
                if (!unico(nomes, x.apelidos.last()))
                    recusa(el, CausaNomeRepetido, x.apelidos.last());
            }
            x.sql = c.value(u"sql").toString();
            // Kept in upper case because the field checks compare column names with case. An empty
            // list means the columns are not declared, and those checks then accept whatever name
            // is given.
            for (const QJsonValue& v : c.value(u"colunas").toArray())
                x.colunas << v.toString().toUpper();
            L.conjuntos << x;
        }

        nomes.clear();
        const QJsonArray fs = o.value(u"formulas").toArray();
        for (int i = 0; i < fs.size(); ++i) {
            const QJsonObject f = fs[i].toObject();
            CampoFormula x;
            x.nome = f.value(u"nome").toString();
            const QString el = QStringLiteral("formulas[%1]").arg(x.nome.isEmpty() ? QString::number(i) : x.nome);
            if (x.nome.isEmpty())
                recusa(el, CausaFaltaNome, QStringLiteral("nome"));
            if (!unico(nomes, x.nome))
                recusa(el, CausaNomeRepetido, x.nome);
            // The presence of the key decides, not its content: an empty formula is still parsed,
            // while a literal never gets a tree.
            if (f.contains(u"formula")) {
                x.texto = f.value(u"formula").toString();
            } else {
                x.literal = true;
                x.texto = f.value(u"literal").toString();
            }
            L.formulas << x;
        }

        // Sub-report names first: the main report's bands refer to them.
        nomes.clear();
        const QJsonArray ss = o.value(u"subrelatorios").toArray();
        for (int i = 0; i < ss.size(); ++i) {
            Subrelatorio s;
            s.nome = ss[i].toObject().value(u"nome").toString();
            const QString el = QStringLiteral("subrelatorios[%1]").arg(s.nome.isEmpty() ? QString::number(i) : s.nome);
            if (s.nome.isEmpty())
                recusa(el, CausaFaltaNome, QStringLiteral("nome"));
            if (!unico(nomes, s.nome))
                recusa(el, CausaNomeRepetido, s.nome);
            L.subrelatorios << s;
        }

        // Formula texts, now that every name is known.
        for (CampoFormula& f : L.formulas) {
            if (f.literal)
                continue;
            f.no = analisa(QStringLiteral("formulas[%1]").arg(f.nome), f.texto);
        }
        // Needs the trees just parsed, since it finds the references in them and not in the texts.
        verificaCircular();

        leCorpo(o.value(u"relatorio").toObject(), QStringLiteral("relatorio"), L.principal, true);
        // Second pass over the same array: entry i completes the sub-report that the first pass
        // appended at i with its name alone.
        for (int i = 0; i < ss.size(); ++i) {
            const QJsonObject s = ss[i].toObject();
            Subrelatorio& x = L.subrelatorios[i];
            const QString el = QStringLiteral("subrelatorios[%1]").arg(x.nome);
            leCorpo(s, el, x.corpo, false);
            const QJsonObject v = s.value(u"vinculo").toObject();
            // A missing or empty vinculo leaves the sub-report without a link.
            if (!v.isEmpty()) {
                x.campoVinculo = v.value(u"campo").toString().toUpper();
                x.vinculo = v.value(u"valor").toString();
                x.noVinculo = analisa(el + QStringLiteral(".vinculo"), x.vinculo);
                // Without a data set there are no columns to check against, and leCorpo has
                // already refused the body for it.
                if (x.corpo.conjunto >= 0) {
                    const Conjunto& c = L.conjuntos[x.corpo.conjunto];
                    if (x.campoVinculo.isEmpty() || (!c.colunas.isEmpty() && !c.colunas.contains(x.campoVinculo)))
                        recusa(el + QStringLiteral(".vinculo"), CausaReferencia, x.campoVinculo);
                }
            }
        }
    }

    QList<Recusa> recusas;

private:
    // Compares in upper case to agree with the lookups, which ignore case: "Total" and "TOTAL" are
    // the same name. Returns false for a repeat, and otherwise records the name for the next
    // calls.
    static bool unico(QSet<QString>& nomes, const QString& nome)
    {
        const QString k = nome.toUpper();
        if (nomes.contains(k))
            return false;
        nomes.insert(k);
        return true;
    }

    void recusa(const QString& el, int causa, const QString& detalhe) { recusas << Recusa{el, causa, detalhe}; }

    // Parses against the names read so far, so it must not run before the lists are filled. On
    // failure it records the refusal under el and returns null; callers store that and read on.
    NoPtr analisa(const QString& el, const QString& texto)
    {
        QString erro;
        NoPtr n = AnalisaFormula(texto, L.contextoAnalise(), &erro);
        if (!n)
            recusa(el, CausaFormula, erro);
        return n;
    }

    // base comes by value and changes just where a key is present. A text element passes itself as
    // o and the layout's font as base, so with negrito alone it keeps the layout's family and
    // size.
    FonteTexto leFonte(const QJsonObject& o, FonteTexto base) const
    {
        if (o.contains(u"familia"))
            base.familia = o.value(u"familia").toString();
        if (o.contains(u"pontos"))
            base.pontos = o.value(u"pontos").toDouble();
        if (o.contains(u"negrito"))
            base.negrito = o.value(u"negrito").toBool();
        if (o.contains(u"italico"))
            base.italico = o.value(u"italico").toBool();
        return base;
    }

    void verificaCircular()
    {
        // Depth-first over the {@Nome} references of the formula fields.
        QHash<int, int> estado;  // 1 visiting, 2 done
        // Returns false when a formula still being visited is reached again. With A using B and B
        // using A, the visit goes A, B, then A again, still marked 1, and the false travels back
        // up to A.
        std::function<bool(int)> visita = [&](int i) -> bool {
            if (estado.value(i) == 2)
                return true;
            if (estado.value(i) == 1)
                return false;
            estado[i] = 1;
            bool ok = true;
            VisitaNos(L.formulas[i].no, [&](No& n) {
                // VisitaNos goes on to the remaining nodes after a failure; testing ok first keeps
                // them from starting further visits.
                if (ok && n.tipo == No::Formula) {
                    const int j = L.formulaPorNome(n.nome);
                    if (j >= 0 && !visita(j))
                        ok = false;
                }
            });
            estado[i] = 2;
            return ok;
        };
        for (int i = 0; i < L.formulas.size(); ++i) {
            // Each formula starts with clean marks, so one that merely leads into a circle is
            // refused too if the visit from it gets there.
            estado.clear();
            if (!visita(i)) {
                recusa(QStringLiteral("formulas[%1]").arg(L.formulas[i].nome), CausaCircular, L.formulas[i].nome);
                // Dropping the tree removes the references that closed the circle, so they are
                // gone when the formulas after it are checked.
                L.formulas[i].no.reset();
            }
        }
    }

    void leCorpo(const QJsonObject& o, const QString& el, Corpo& c, bool principal)
    {
        const QString alias = o.value(u"conjunto").toString();
        c.conjunto = L.conjuntoPorAlias(alias);
        // The main report may go without a data set when it names none and the layout has none. A
        // sub-report needs one in every case.
        if (c.conjunto < 0 && (!alias.isEmpty() || !principal || !L.conjuntos.isEmpty()))
            recusa(el + QStringLiteral(".conjunto"), CausaReferencia, alias);
        // A missing band reads as an empty object, which gives a band of height 0 with no
        // elements.
        c.cabecalhoRelatorio = leBanda(o.value(u"cabecalhoRelatorio").toObject(), el + QStringLiteral(".cabecalhoRelatorio"), principal);
        c.cabecalhoPagina = leBanda(o.value(u"cabecalhoPagina").toObject(), el + QStringLiteral(".cabecalhoPagina"), principal);
        c.detalhe = leBanda(o.value(u"detalhe").toObject(), el + QStringLiteral(".detalhe"), principal);
        c.rodapeRelatorio = leBanda(o.value(u"rodapeRelatorio").toObject(), el + QStringLiteral(".rodapeRelatorio"), principal);
        c.rodapePagina = leBanda(o.value(u"rodapePagina").toObject(), el + QStringLiteral(".rodapePagina"), principal);
        // A sub-report's own header and footer.
        if (!principal) {
            // The shorter key shares its place with cabecalhoRelatorio and wins when both are
            // present; refusals found in the replaced band still count.
            if (o.contains(u"cabecalho"))
                c.cabecalhoRelatorio = leBanda(o.value(u"cabecalho").toObject(), el + QStringLiteral(".cabecalho"), false);
            if (o.contains(u"rodape"))
                c.rodapeRelatorio = leBanda(o.value(u"rodape").toObject(), el + QStringLiteral(".rodape"), false);
        }
        QSet<QString> nomes;
        const QJsonArray gs = o.value(u"grupos").toArray();
        for (int i = 0; i < gs.size(); ++i) {
            const QJsonObject g = gs[i].toObject();
            Grupo x;
            x.nome = g.value(u"nome").toString();
            const QString eg = el + QStringLiteral(".grupos[%1]").arg(x.nome.isEmpty() ? QString::number(i) : x.nome);
            // A group's name is optional, but a given one must be unique within its body.
            // Different bodies may repeat it, as the set is local to this call.
            if (!x.nome.isEmpty() && !unico(nomes, x.nome))
                recusa(eg, CausaNomeRepetido, x.nome);
            x.chave = g.value(u"chave").toString();
            x.no = analisa(eg + QStringLiteral(".chave"), x.chave);
            x.cabecalho = leBanda(g.value(u"cabecalho").toObject(), eg + QStringLiteral(".cabecalho"), principal);
            x.rodape = leBanda(g.value(u"rodape").toObject(), eg + QStringLiteral(".rodape"), principal);
            c.grupos << x;
        }
    }

    // principal tells whether the band belongs to the main report; sub-report elements are
    // accepted just there, so sub-reports cannot nest.
    Banda leBanda(const QJsonObject& o, const QString& el, bool principal)
    {
        Banda b;
        b.altura = o.value(u"altura").toDouble();
        const QJsonArray es = o.value(u"elementos").toArray();
        for (int i = 0; i < es.size(); ++i) {
            const QJsonObject e = es[i].toObject();
            const QString ee = el + QStringLiteral(".elementos[%1]").arg(i);
            Elemento x;
            const QString tipo = e.value(u"tipo").toString(QStringLiteral("texto"));
            const double px = e.value(u"x").toDouble(), py = e.value(u"y").toDouble();
            x.area = QRectF(px, py, e.value(u"largura").toDouble(), e.value(u"altura").toDouble());
            x.espessura = e.value(u"espessura").toDouble(0.2);
            if (tipo == u"texto") {
                x.tipo = Elemento::Texto;
                x.fonte = leFonte(e, L.fonte);
                const QString al = e.value(u"alinhamento").toString();
                // An unknown or missing alignment falls back to the left without a refusal.
                x.alinhamento = al == u"direita" ? Alinhamento::Direita
                                : al == u"centro" ? Alinhamento::Centro
                                                  : Alinhamento::Esquerda;
                x.decimais = e.value(u"decimais").toInt(2);
                x.formatoData = e.value(u"formatoData").toString();
                if (e.contains(u"formula")) {
                    x.expressao = e.value(u"formula").toString();
                    x.no = analisa(ee, x.expressao);
                } else {
                    x.literal = true;
                    x.expressao = e.value(u"texto").toString();
                }
            } else if (tipo == u"linha") {
                x.tipo = Elemento::Linha;
                // Built from the two end points, not normalized: from (0,10) to (50,0) the height
                // is -10. Normalizing would turn the line into the other diagonal.
                x.area = QRectF(QPointF(e.value(u"x1").toDouble(), e.value(u"y1").toDouble()),
                                QPointF(e.value(u"x2").toDouble(), e.value(u"y2").toDouble()));
            } else if (tipo == u"caixa") {
                x.tipo = Elemento::Caixa;
            } else if (tipo == u"imagem") {
                x.tipo = Elemento::Imagem;
                const QString arq = e.value(u"arquivo").toString();
                x.nomeImagem = e.value(u"nome").toString();
                // Tries the program's resources first, then the folder of the layout file. A file
                // that exists but does not load lets the next place be tried. The empty check
                // matters because the path would otherwise be the folder itself.
                for (const QString& p : {QStringLiteral(":/relatorios/") + arq, pasta + u'/' + arq}) {
                    if (!arq.isEmpty() && QFile::exists(p) && x.imagem.load(p))
                        break;
                }
                // An element with a nome and no arquivo may stay without an image. Once a file is
                // given it must load, nome or not.
                if (x.imagem.isNull() && (x.nomeImagem.isEmpty() || !arq.isEmpty()))
                    recusa(ee, CausaImagem, arq);
            } else if (tipo == u"subrelatorio" && principal) {
                x.tipo = Elemento::Subrelatorio;
                const QString nome = e.value(u"nome").toString();
                for (int s = 0; s < L.subrelatorios.size(); ++s)
                    if (L.subrelatorios[s].nome.compare(nome, Qt::CaseInsensitive) == 0)
                        x.subrelatorio = s;
                // The index is still negative when no name matched.
                if (x.subrelatorio < 0)
                    recusa(ee, CausaReferencia, nome);
            } else {
                // Also reached by a subrelatorio element outside the main report.
                recusa(ee, CausaTipo, tipo);
            }
            b.elementos << x;
        }
        return b;
    }

    Layout& L;
    QString pasta;
};

}  // namespace

// Call it on a fresh Layout: the lists are appended to, and sub-reports are matched by index.
// After false the Layout may be partly filled and is not for use. erro may be null, and is left
// untouched on success.
bool Layout::le(const QByteArray& json, const QString& nomeArquivo, QString* erro)
{
    arquivo = nomeArquivo;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    QList<Recusa> recusas;
    // Valid JSON whose root is an array is refused here as well.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        recusas << Recusa{QStringLiteral("offset %1").arg(pe.offset), CausaJson, pe.errorString()};
    } else {
        Leitor l(*this, nomeArquivo);
        l.le(doc.object());
        recusas = l.recusas;
    }
    if (recusas.isEmpty())
        return true;
    if (erro) {
        // The first line names the file; one line per refusal follows, in the order found.
        QStringList linhas{TextoRes(20400) + u' ' + QFileInfo(nomeArquivo).fileName()};
        for (const Recusa& r : recusas)
            linhas << QStringLiteral("%1: %2 (%3)").arg(r.elemento, TextoRes(r.causa), r.detalhe);
        *erro = linhas.join(u'\n');
    }
    return false;
}

// Gives the index of the first data set whose alias or one of whose apelidos matches, ignoring
// case, or -1.
int Layout::conjuntoPorAlias(const QString& alias) const
{
    for (int i = 0; i < conjuntos.size(); ++i)
        if (conjuntos[i].alias.compare(alias, Qt::CaseInsensitive) == 0
            || conjuntos[i].apelidos.contains(alias, Qt::CaseInsensitive))
            return i;
    return -1;
}

int Layout::formulaPorNome(const QString& nome) const
{
    for (int i = 0; i < formulas.size(); ++i)
        if (formulas[i].nome.compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The functions capture this and look names up when called, so they see names added later, but the
// context must not outlive the Layout.
ContextoAnalise Layout::contextoAnalise() const
{
    ContextoAnalise c;
    // An empty result means the field exists; otherwise it is the error text. coluna has to arrive
    // in upper case, as the list is searched with case.
    c.verificaCampo = [this](const QString& alias, const QString& coluna) -> QString {
        const int i = conjuntoPorAlias(alias);
        if (i < 0)
            return QStringLiteral("unknown data set %1").arg(alias);
        if (!conjuntos[i].colunas.isEmpty() && !conjuntos[i].colunas.contains(coluna))
            return QStringLiteral("unknown field {%1.%2}").arg(alias, coluna);
        return {};
    };
    c.existeFormula = [this](const QString& nome) { return formulaPorNome(nome) >= 0; };
    return c;
}

// Gathers the trees of formulas, element expressions, group keys and links, skipping the null ones
// that literals have.
QList<NoPtr> Layout::arvores() const
{
    QList<NoPtr> r;
    for (const CampoFormula& f : formulas)
        if (f.no)
            r << f.no;
    auto corpo = [&](const Corpo& c) {
        // Bands are listed by hand here and for the groups below: a band added to Corpo or Grupo
        // must be added too, or its expressions are missing from the result.
        for (const Banda* b : {&c.cabecalhoRelatorio, &c.cabecalhoPagina, &c.detalhe, &c.rodapeRelatorio, &c.rodapePagina})
            for (const Elemento& e : b->elementos)
                if (e.no)
                    r << e.no;
        for (const Grupo& g : c.grupos) {
            if (g.no)
                r << g.no;
            for (const Banda* b : {&g.cabecalho, &g.rodape})
                for (const Elemento& e : b->elementos)
                    if (e.no)
                        r << e.no;
        }
    };
    corpo(principal);
    for (const Subrelatorio& s : subrelatorios) {
        corpo(s.corpo);
        if (s.noVinculo)
            r << s.noVinculo;
    }
    return r;
}

}  // namespace motor
