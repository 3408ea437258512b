/*
 * Turns the text of a report formula into a tree of nodes and computes the tree's value.
 * AnalisaFormula scans and parses in one pass, refusing unknown names on the way; Avalia then
 * walks the tree and asks a ContextoAvaliacao for what depends on the report: fields, other
 * formulas, aggregates, the page. The parser leaves indice, conjunto and slot at -1, so whatever
 * the context reads from them has to be filled in between the two steps, which VisitaNos allows.
 * Library functions are found by name while parsing and called by number while evaluating, through
 * one shared instance.
 */
#include "Formula.h"

#include "crUFLDorvin.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <cmath>

namespace motor {

namespace {

// Relabels the clock reading as UTC without converting it: 10:00 in any zone stays 10:00. A real
// conversion would shift the hours that cells show.
QDateTime ParaUtc(const QDateTime& d) { return QDateTime(d.date(), d.time(), Qt::UTC); }

}  // namespace

// The listed integer and floating types become a double, exact for integers up to 2^53. A date
// takes midnight, and a time alone is set on 30/12/1899, so its msecs are negative. Other kinds go
// through QVariant's text, empty when there is no conversion.
Valor Valor::deVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Bool: return deLogico(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return deNumero(v.toDouble());
    case QMetaType::QDateTime: return deDataHora(ParaUtc(v.toDateTime()).toMSecsSinceEpoch());
    case QMetaType::QDate: return deDataHora(QDateTime(v.toDate(), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
    case QMetaType::QTime:
        return deDataHora(QDateTime(QDate(1899, 12, 30), v.toTime(), Qt::UTC).toMSecsSinceEpoch());
    default: return deTexto(v.toString());
    }
}

QVariant Valor::paraVariant() const
{
    switch (tipo) {
    case Nulo: return {};
    case Numero: return numero;
    case Logico: return numero != 0;
    case DataHora: return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    case Texto: return texto;
    }
    return {};
}

// Stricter than the = of a formula: the kinds must match (the number 1 differs from True), and two
// Nulls are equal where Binario would give Null.
bool Valor::operator==(const Valor& o) const
{
    if (tipo != o.tipo)
        return false;
    switch (tipo) {
    case Nulo: return true;
    case Numero:
    case Logico: return numero == o.numero;
    case DataHora: return msecs == o.msecs;
    case Texto: return texto == o.texto;
    }
    return false;
}

// Brazilian separators without grouping: 1234.5 with 2 decimals gives "1234,50". A negative count
// of decimals is taken as 0.
QString TextoNumero(double v, int decimais)
{
    static const QLocale local = [] {
        QLocale l(QLocale::Portuguese, QLocale::Brazil);
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    if (decimais < 0)
        decimais = 0;
    QString s = local.toString(v, 'f', decimais);
    // A negative value that rounds to zero has nothing but zeros and perhaps a comma after the
    // sign: in "-0,00", 3 zeros + 1 comma + 1 sign make up all 5 characters. "-0,01" counts only 4
    // and keeps its sign.
    if (s.startsWith(u'-') && s.count(u'0') + s.count(u',') + 1 == s.size())
        s.remove(0, 1);  // no "-0,00"
    return s;
}

// Reads the milliseconds back as UTC, as they were stored, so the machine's time zone has no
// effect.
QString TextoDataHora(qint64 msecs, const QString& formato)
{
    const QDateTime d = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    if (!formato.isEmpty())
        return d.toString(formato);
    if (d.time() == QTime(0, 0))
        return d.toString(QStringLiteral("dd/MM/yyyy"));
    return d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString TextoValor(const Valor& v, int decimais)
{
    switch (v.tipo) {
    case Valor::Nulo: return {};
    case Valor::Numero: return TextoNumero(v.numero, decimais);
    case Valor::Logico: return v.numero != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case Valor::DataHora: return TextoDataHora(v.msecs, {});
    case Valor::Texto: return v.texto;
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Parser

namespace {

// texto holds the content without braces, quotes or the @ of a formula field; pos is the 0-based
// start in the source, which falha reports counted from 1.
struct Token {
    enum Tipo { Fim, Numero, Texto, Campo, Formula, Nome, Op, AbreP, FechaP, Virgula };
    Tipo tipo = Fim;
    QString texto;
    double numero = 0;
    int pos = 0;
};

// Recursive-descent parser with one token of lookahead, atual. The methods from expressao down to
// primario go from the loosest binding to the tightest, each calling the next for its operands: in
// 1 + 2 * 3, soma takes 1, then produto returns 2 * 3 as the right operand. Each enters with atual
// on its first token and leaves it on the first token it did not use; a new method must keep that
// rule. The binary levels loop, so 8 - 3 - 2 is (8 - 3) - 2.
class Analisador {
public:
    Analisador(const QString& t, const ContextoAnalise& c) : s(t), ctx(c) {}

    // Errors are thrown as a QString from any depth and stop here, becoming *erro and a null tree.
    // A default No is the Null constant, the result for blank text. The test for Fim after the
    // expression refuses leftovers, such as the second number in "1 2".
    NoPtr analisa(QString* erro)
    {
        try {
            avanca();
            if (atual.tipo == Token::Fim)
                return std::make_shared<No>();
            NoPtr n = expressao();
            if (atual.tipo != Token::Fim)
                falha(QStringLiteral("unexpected '%1'").arg(atual.texto));
            return n;
        } catch (const QString& e) {
            if (erro)
                *erro = e;
            return nullptr;
        }
    }

private:
    // Reports the start of the current token, so a check that should point at a token has to run
    // before avanca moves past it.
    [[noreturn]] void falha(const QString& causa)
    {
        throw QStringLiteral("%1 (position %2)").arg(causa).arg(atual.pos + 1);
    }

    // Reads the next token into atual and leaves i just after it. The fresh Token is of kind Fim,
    // which stays when only spaces are left. pos is set before anything can fail, so an
    // unterminated text is reported at its opening quote.
    void avanca()
    {
        while (i < s.size() && s[i].isSpace())
            ++i;
        atual = Token();
        atual.pos = int(i);
        if (i >= s.size())
            return;
        const QChar c = s[i];
        if (c == u'{') {
            const qsizetype fim = s.indexOf(u'}', i);
            if (fim < 0)
                falha(QStringLiteral("'{' without '}'"));
            const QString dentro = s.mid(i + 1, fim - i - 1).trimmed();
            i = fim + 1;
            if (dentro.startsWith(u'@')) {
                atual.tipo = Token::Formula;
                atual.texto = dentro.mid(1).trimmed();
            } else {
                atual.tipo = Token::Campo;
                atual.texto = dentro;
            }
            return;
        }
        // Either quote opens a text and only the same one closes it, so the other can appear
        // inside as it is. 'it''s' gives it's.
        if (c == u'\'' || c == u'"') {
            QString t;
            ++i;
            for (;;) {
                if (i >= s.size())
                    falha(QStringLiteral("unterminated text"));
                if (s[i] == c) {
                    if (i + 1 < s.size() && s[i + 1] == c) {  // doubled quote inside the text
                        t += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                t += s[i++];
            }
            atual.tipo = Token::Texto;
            atual.texto = t;
            return;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < s.size() && s[i + 1].isDigit())) {
            const qsizetype ini = i;
            while (i < s.size() && (s[i].isDigit() || s[i] == u'.'))
                ++i;
            bool ok = false;
            atual.tipo = Token::Numero;
            atual.texto = s.mid(ini, i - ini);
            atual.numero = atual.texto.toDouble(&ok);
            if (!ok)
                falha(QStringLiteral("bad number '%1'").arg(atual.texto));
            return;
        }
        if (c.isLetter() || c == u'_') {
            const qsizetype ini = i;
            while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == u'_'))
                ++i;
            atual.tipo = Token::Nome;
            atual.texto = s.mid(ini, i - ini);
            return;
        }
        // i moves on before the switch, so s[i] is already the following character when < and >
        // look for a second one.
        ++i;
        atual.texto = QString(c);
        switch (c.unicode()) {
        case '(': atual.tipo = Token::AbreP; return;
        case ')': atual.tipo = Token::FechaP; return;
        case ',': atual.tipo = Token::Virgula; return;
        case '+': case '-': case '*': case '/': case '&': case '=':
            atual.tipo = Token::Op;
            return;
        case '<':
        case '>':
            atual.tipo = Token::Op;
            if (i < s.size() && (s[i] == u'=' || (c == u'<' && s[i] == u'>')))
                atual.texto += s[i++];
            return;
        default: falha(QStringLiteral("unexpected '%1'").arg(c));
        }
    }

    bool ehPalavra(const char* p) const
    {
        return atual.tipo == Token::Nome && atual.texto.compare(QLatin1String(p), Qt::CaseInsensitive) == 0;
    }
    bool ehOp(const char* p) const { return atual.tipo == Token::Op && atual.texto == QLatin1String(p); }

    NoPtr binario(const QString& op, NoPtr a, NoPtr b)
    {
        auto n = std::make_shared<No>();
        n->tipo = No::Binario;
        n->op = op;
        n->filhos = {a, b};
        return n;
    }

    // If is recognised only at this level, so as an operand of an operator it needs parentheses.
    // Without Else the third child is a Null constant, which keeps filhos at three for Avalia. In
    // nested Ifs an Else belongs to the nearest one, whose call consumes it first.
    NoPtr expressao()
    {
        if (ehPalavra("If")) {
            avanca();
            NoPtr c = expressao();
            if (!ehPalavra("Then"))
                falha(QStringLiteral("'Then' expected"));
            avanca();
            NoPtr a = expressao();
            NoPtr b = std::make_shared<No>();
            if (ehPalavra("Else")) {
                avanca();
                b = expressao();
            }
            auto n = std::make_shared<No>();
            n->tipo = No::Se;
            n->filhos = {c, a, b};
            return n;
        }
        return ou();
    }

    NoPtr ou()
    {
        NoPtr a = e();
        while (ehPalavra("Or")) {
            avanca();
            a = binario(QStringLiteral("OR"), a, e());
        }
        return a;
    }

    NoPtr e()
    {
        NoPtr a = nao();
        while (ehPalavra("And")) {
            avanca();
            a = binario(QStringLiteral("AND"), a, nao());
        }
        return a;
    }

    // Not binds looser than the comparisons, so Not a = b negates the whole comparison.
    NoPtr nao()
    {
        if (ehPalavra("Not")) {
            avanca();
            auto n = std::make_shared<No>();
            n->tipo = No::Nao;
            n->filhos = {nao()};
            return n;
        }
        return comparacao();
    }

    NoPtr comparacao()
    {
        NoPtr a = concatena();
        while (ehOp("=") || ehOp("<>") || ehOp("<") || ehOp(">") || ehOp("<=") || ehOp(">=")) {
            const QString op = atual.texto;
            avanca();
            a = binario(op, a, concatena());
        }
        return a;
    }

    NoPtr concatena()
    {
        NoPtr a = soma();
        while (ehOp("&")) {
            avanca();
            a = binario(QStringLiteral("&"), a, soma());
        }
        return a;
    }

    NoPtr soma()
    {
        NoPtr a = produto();
        while (ehOp("+") || ehOp("-")) {
            const QString op = atual.texto;
            avanca();
            a = binario(op, a, produto());
        }
        return a;
    }

    NoPtr produto()
    {
        NoPtr a = unario();
        while (ehOp("*") || ehOp("/")) {
            const QString op = atual.texto;
            avanca();
            a = binario(op, a, unario());
        }
        return a;
    }

    // A sign binds tighter than * and / and may repeat. Plus leaves no node, so its operand passes
    // unchanged whatever its kind.
    NoPtr unario()
    {
        if (ehOp("-")) {
            avanca();
            auto n = std::make_shared<No>();
            n->tipo = No::Menos;
            n->filhos = {unario()};
            return n;
        }
        if (ehOp("+")) {
            avanca();
            return unario();
        }
        return primario();
    }

    // No parentheses and empty parentheses both give an empty list, and the caller decides whether
    // that is allowed. A comma must be followed by another expression.
    QList<NoPtr> argumentos()
    {
        QList<NoPtr> args;
        if (atual.tipo != Token::AbreP)
            return args;
        avanca();
        if (atual.tipo == Token::FechaP) {
            avanca();
            return args;
        }
        for (;;) {
            args << expressao();
            if (atual.tipo == Token::Virgula) {
                avanca();
                continue;
            }
            if (atual.tipo != Token::FechaP)
                falha(QStringLiteral("')' expected"));
            avanca();
            return args;
        }
    }

    NoPtr primario()
    {
        auto n = std::make_shared<No>();
        switch (atual.tipo) {
        case Token::Numero:
            n->valor = Valor::deNumero(atual.numero);
            avanca();
            return n;
        case Token::Texto:
            n->valor = Valor::deTexto(atual.texto);
            avanca();
            return n;
        case Token::Campo: {
            // The first point splits the name: {A.B.C} is alias A, column B.C. A missing point
            // (-1) or an empty alias (0) is refused. The column goes to upper case, as novaColuna
            // stores it; the alias keeps its case.
            const qsizetype ponto = atual.texto.indexOf(u'.');
            if (ponto <= 0)
                falha(QStringLiteral("field {%1} is not {Alias.FIELD}").arg(atual.texto));
            n->tipo = No::Campo;
            n->alias = atual.texto.left(ponto).trimmed();
            n->nome = atual.texto.mid(ponto + 1).trimmed().toUpper();
            if (ctx.verificaCampo) {
                const QString e = ctx.verificaCampo(n->alias, n->nome);
                if (!e.isEmpty())
                    falha(e);
            }
            avanca();
            return n;
        }
        case Token::Formula:
            n->tipo = No::Formula;
            n->nome = atual.texto;
            if (ctx.existeFormula && !ctx.existeFormula(n->nome))
                falha(QStringLiteral("unknown formula field {@%1}").arg(n->nome));
            avanca();
            return n;
        case Token::AbreP: {
            avanca();
            NoPtr x = expressao();
            if (atual.tipo != Token::FechaP)
                falha(QStringLiteral("')' expected"));
            avanca();
            return x;
        }
        case Token::Nome: return funcao();
        default: break;
        }
        if (atual.tipo == Token::Fim)
            falha(QStringLiteral("unexpected end"));
        falha(QStringLiteral("unexpected '%1'").arg(atual.texto));
    }

    // Resolves a name in a fixed order: True and False, PageNumber, the aggregates, the built-in
    // functions, then the library, so a library function sharing an earlier name is hidden.
    // Argument counts are checked here because Avalia indexes filhos without looking.
    NoPtr funcao()
    {
        const QString nome = atual.texto;
        const QString chave = nome.toLower();
        avanca();
        auto n = std::make_shared<No>();
        if (chave == u"true" || chave == u"false") {
            n->valor = Valor::deLogico(chave == u"true");
            return n;
        }
        if (chave == u"pagenumber") {
            n->tipo = No::Pagina;
            argumentos();
            return n;
        }
        const QList<NoPtr> args = argumentos();
        auto exige = [&](int min, int max) {
            if (args.size() < min || args.size() > max)
                falha(QStringLiteral("wrong number of arguments to %1").arg(nome));
        };
        static const QHash<QString, TipoAgregado> agregados = {
            {QStringLiteral("sum"), TipoAgregado::Soma},       {QStringLiteral("average"), TipoAgregado::Media},
            {QStringLiteral("maximum"), TipoAgregado::Maximo}, {QStringLiteral("minimum"), TipoAgregado::Minimo},
            {QStringLiteral("count"), TipoAgregado::Contagem},
        };
        if (agregados.contains(chave)) {
            exige(1, 2);
            n->tipo = No::Agregado;
            n->agregado = agregados.value(chave);
            n->filhos = args;
            return n;
        }
        static const QStringList internas = {QStringLiteral("abs"), QStringLiteral("sqr"), QStringLiteral("chr"),
                                             QStringLiteral("totext")};
        if (internas.contains(chave)) {
            if (chave == u"totext")
                exige(1, 2);
            else
                exige(1, 1);
            n->tipo = No::Funcao;
            n->nome = chave;
            n->filhos = args;
            return n;
        }
        // The number is an index into the library's table, kept in the node so that evaluation
        // needs no search by name.
        const int f = FuncaoUfl(nome);
        if (f < 0)
            falha(QStringLiteral("unknown function %1").arg(nome));
        exige(ArgumentosUfl(f), ArgumentosUfl(f));
        n->tipo = No::Ufl;
        n->ufl = f;
        n->filhos = args;
        return n;
    }

    // The text and the context are held by reference and must outlive the parser, which lasts only
    // for the one call in AnalisaFormula.
    const QString& s;
    const ContextoAnalise& ctx;
    qsizetype i = 0;
    Token atual;
};

}  // namespace

NoPtr AnalisaFormula(const QString& texto, const ContextoAnalise& ctx, QString* erro)
{
    return Analisador(texto, ctx).analisa(erro);
}

// f runs on a node before its children are read, so the children f leaves there are the ones
// walked. A null tree, as a failed parse gives, is skipped.
void VisitaNos(const NoPtr& no, const std::function<void(No&)>& f)
{
    if (!no)
        return;
    f(*no);
    for (const NoPtr& c : no->filhos)
        VisitaNos(c, f);
}

// ---------------------------------------------------------------------------------------
// Evaluation

namespace {

// Truth for And, Or, Not and If. Null counts as false, so Not Null is True; any non-empty text is
// true, even 'False'.
bool Verdadeiro(const Valor& v)
{
    switch (v.tipo) {
    case Valor::Numero:
    case Valor::Logico: return v.numero != 0;
    case Valor::Texto: return !v.texto.isEmpty();
    case Valor::DataHora: return true;
    case Valor::Nulo: return false;
    }
    return false;
}

// One text operand is enough to compare both as text, case-sensitively: the number 5 becomes
// "5,00" and so differs from '5'. True and False compare as 1 and 0. Null does not get here, as
// Binario returns earlier.
int Compara(const Valor& a, const Valor& b)
{
    if (a.tipo == Valor::Texto || b.tipo == Valor::Texto) {
        const QString x = a.tipo == Valor::Texto ? a.texto : TextoValor(a);
        const QString y = b.tipo == Valor::Texto ? b.texto : TextoValor(b);
        return x.compare(y);
    }
    const double x = a.tipo == Valor::DataHora ? double(a.msecs) : a.numero;
    const double y = b.tipo == Valor::DataHora ? double(b.msecs) : b.numero;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The order of the tests carries the rules: And, Or and & come before the Null check because they
// accept Null, as false or as empty text; the comparisons come before text is refused. Both
// operands arrive already evaluated, so And and Or do not skip the right one.
Valor Binario(const QString& op, const Valor& a, const Valor& b)
{
    if (op == u"AND")
        return Valor::deLogico(Verdadeiro(a) && Verdadeiro(b));
    if (op == u"OR")
        return Valor::deLogico(Verdadeiro(a) || Verdadeiro(b));
    if (op == u"&")
        return Valor::deTexto(TextoValor(a) + TextoValor(b));
    if (a.ehNulo() || b.ehNulo())
        return {};
    if (op == u"=")
        return Valor::deLogico(Compara(a, b) == 0);
    if (op == u"<>")
        return Valor::deLogico(Compara(a, b) != 0);
    if (op == u"<")
        return Valor::deLogico(Compara(a, b) < 0);
    if (op == u">")
        return Valor::deLogico(Compara(a, b) > 0);
    if (op == u"<=")
        return Valor::deLogico(Compara(a, b) <= 0);
    if (op == u">=")
        return Valor::deLogico(Compara(a, b) >= 0);
    // A text on either side makes + join: 'n' + 2 gives "n2,00". The other arithmetic operators
    // give Null for text.
    if (op == u"+" && (a.tipo == Valor::Texto || b.tipo == Valor::Texto))
        return Valor::deTexto(TextoValor(a) + TextoValor(b));
    if (a.tipo == Valor::Texto || b.tipo == Valor::Texto)
        return {};
    // Date arithmetic counts in days of 86,400,000 ms: adding 0.5 moves 43,200,000 ms, or 12
    // hours, and two date-times 36 hours apart differ by 1.5.
    if (a.tipo == Valor::DataHora && b.tipo == Valor::Numero && (op == u"+" || op == u"-"))
        return Valor::deDataHora(a.msecs + qint64((op == u"+" ? 1 : -1) * b.numero * 86400000.0));
    if (a.tipo == Valor::DataHora && b.tipo == Valor::DataHora && op == u"-")
        return Valor::deNumero(double(a.msecs - b.msecs) / 86400000.0);
    const double x = a.numero, y = b.numero;
    if (op == u"+")
        return Valor::deNumero(x + y);
    if (op == u"-")
        return Valor::deNumero(x - y);
    if (op == u"*")
        return Valor::deNumero(x * y);
    if (op == u"/") {
        if (y == 0)
            return {};
        return Valor::deNumero(x / y);
    }
    return {};
}

// The second argument counts only when its kind suits the value: a number of decimals for a number
// (2 otherwise), a format text for a date-time. Null stays Null rather than becoming an empty
// text.
Valor ParaTexto(const Valor& v, const Valor* arg)
{
    if (v.ehNulo())
        return {};
    if (v.tipo == Valor::Numero) {
        int dec = 2;
        if (arg && arg->tipo == Valor::Numero)
            dec = int(arg->numero);
        return Valor::deTexto(TextoNumero(v.numero, dec));
    }
    if (v.tipo == Valor::DataHora)
        return Valor::deTexto(TextoDataHora(v.msecs, arg && arg->tipo == Valor::Texto ? arg->texto : QString()));
    return Valor::deTexto(TextoValor(v));
}

}  // namespace

// Keeps no state of its own, so one tree can be evaluated again for each row or page the context
// stands on. The indexes into filhos rely on the counts the parser ensures.
Valor Avalia(const No& n, const ContextoAvaliacao& ctx)
{
    switch (n.tipo) {
    case No::Constante: return n.valor;
    case No::Campo: return ctx.campo(n);
    case No::Formula: return ctx.formula(n.indice);
    case No::Agregado: return ctx.agregado(n);
    case No::Pagina: return Valor::deNumero(ctx.pagina());
    case No::Menos: {
        const Valor v = Avalia(*n.filhos[0], ctx);
        if (v.tipo != Valor::Numero)
            return {};
        return Valor::deNumero(-v.numero);
    }
    case No::Nao: return Valor::deLogico(!Verdadeiro(Avalia(*n.filhos[0], ctx)));
    case No::Binario: return Binario(n.op, Avalia(*n.filhos[0], ctx), Avalia(*n.filhos[1], ctx));
    case No::Se:
        // Only the chosen branch is evaluated; a Null condition takes the Else branch.
        return Verdadeiro(Avalia(*n.filhos[0], ctx)) ? Avalia(*n.filhos[1], ctx) : Avalia(*n.filhos[2], ctx);
    case No::Funcao: {
        const Valor v = Avalia(*n.filhos[0], ctx);
        if (n.nome == u"totext") {
            if (n.filhos.size() > 1) {
                const Valor a = Avalia(*n.filhos[1], ctx);
                return ParaTexto(v, &a);
            }
            return ParaTexto(v, nullptr);
        }
        if (v.tipo != Valor::Numero)
            return {};
        if (n.nome == u"abs")
            return Valor::deNumero(std::fabs(v.numero));
        // Null for a negative number, where sqrt would give NaN.
        if (n.nome == u"sqr")
            return v.numero < 0 ? Valor() : Valor::deNumero(std::sqrt(v.numero));
        if (n.nome == u"chr")
            return Valor::deTexto(QString(QChar(char16_t(int(v.numero)))));
        return {};
    }
    case No::Ufl: {
        QList<Valor> args;
        for (const NoPtr& f : n.filhos)
            args << Avalia(*f, ctx);
        return ChamaUfl(n.ufl, args);
    }
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// The formula library

namespace {

// Ties the library instance to this object's lifetime. tabela is initialised before the
// constructor body, which calls through it.
struct Biblioteca {
    const crUFLBiblioteca* tabela = crUFLFuncoes();
    void* instancia = nullptr;
    Biblioteca()
    {
        instancia = tabela->criaInstancia();
        tabela->defineUFPrefixFunctions(instancia, false);
    }
    ~Biblioteca() { tabela->liberaInstancia(instancia); }
};

// Created on first use, by a name lookup or a call, and released at program exit. All formulas
// share it, so any state the library keeps in the instance is common to them.
Biblioteca& Ufl()
{
    static Biblioteca b;
    return b;
}

}  // namespace

int FuncaoUfl(const QString& nome)
{
    const crUFLBiblioteca* t = Ufl().tabela;
    for (int i = 0; i < t->quantidade; ++i)
        if (nome.compare(QLatin1String(t->funcoes[i].nome), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// argumentos has one character per argument, so its length is the count. funcao must be an index
// found by FuncaoUfl; -1 is not checked.
int ArgumentosUfl(int funcao) { return int(qstrlen(Ufl().tabela->funcoes[funcao].argumentos)); }

// A Null argument gives Null without calling the library. The call passes a pointer to the
// arguments but not their number, so the list must hold ArgumentosUfl(funcao) items, which the
// parser ensures. A non-zero return also becomes Null, and the text in erro goes no further.
Valor ChamaUfl(int funcao, const QList<Valor>& argumentos)
{
    for (const Valor& a : argumentos)
        if (a.ehNulo())
            return {};
    Biblioteca& b = Ufl();
    QVarLengthArray<QVariant, 4> args;
    for (const Valor& a : argumentos)
        args.append(a.paraVariant());
    QVariant resultado;
    QString erro;
    if (b.tabela->funcoes[funcao].chama(b.instancia, args.data(), &resultado, &erro) != 0)
        return {};
    return Valor::deVariant(resultado);
}

}  // namespace motor
