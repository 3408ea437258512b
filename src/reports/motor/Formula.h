#pragma once
// The report formula language: values, the parser and the evaluator.
//   {Alias.CAMPO}  {@Nome}  12.5  'text' "text"  + - * / &  = <> < > <= >=  And Or Not
//   If c Then a Else b   Abs(x) Sqr(x) chr(n) ToText(x[, fmt|decimals])
//   Sum/Average/Maximum/Minimum/Count(x[, group key])   PageNumber
//   and every function of the formula library (crUFLDorvin) by its bare name.
// Division by zero, or any Null operand, gives Null: an empty cell.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace motor {

struct Valor {
    enum Tipo : unsigned char { Nulo, Numero, Texto, DataHora, Logico };
    Tipo tipo = Nulo;
    double numero = 0;   // Numero, Logico (0/1)
    qint64 msecs = 0;    // DataHora: milliseconds of a wall-clock time taken as UTC
    QString texto;

    static Valor nulo() { return {}; }
    static Valor deNumero(double v) { Valor x; x.tipo = Numero; x.numero = v; return x; }
    static Valor deTexto(const QString& s) { Valor x; x.tipo = Texto; x.texto = s; return x; }
    static Valor deLogico(bool b) { Valor x; x.tipo = Logico; x.numero = b ? 1 : 0; return x; }
    static Valor deDataHora(qint64 ms) { Valor x; x.tipo = DataHora; x.msecs = ms; return x; }
    static Valor deVariant(const QVariant& v);
    QVariant paraVariant() const;
    bool ehNulo() const { return tipo == Nulo; }
    bool operator==(const Valor& o) const;
};

// Default text of a value as a cell shows it: numbers with `decimais` decimals and a
// decimal comma, date-times as dd/MM/yyyy HH:mm:ss (dd/MM/yyyy at midnight), Null empty.
QString TextoValor(const Valor& v, int decimais = 2);
QString TextoNumero(double v, int decimais);
QString TextoDataHora(qint64 msecs, const QString& formato);

struct No;
using NoPtr = std::shared_ptr<No>;

enum class TipoAgregado { Soma, Media, Maximo, Minimo, Contagem };

struct No {
    enum Tipo { Constante, Campo, Formula, Menos, Nao, Binario, Se, Funcao, Agregado, Ufl, Pagina };
    Tipo tipo = Constante;
    Valor valor;               // Constante
    QString alias, nome;       // Campo: data set and column (upper case); Formula: field name
    int indice = -1;           // Campo: column slot in the snapshot; Formula: field number
    int conjunto = -1;         // Campo: data set number
    QString op;                // Binario: + - * / & = <> < > <= >= AND OR
    TipoAgregado agregado{};   // Agregado
    int slot = -1;             // Agregado: accumulator number
    int ufl = -1;              // Ufl: function number in the library's table
    QList<NoPtr> filhos;
};

// What a formula may refer to while it is parsed.
struct ContextoAnalise {
    // Alias known? (and, when the data set lists its columns, column known?)
    std::function<QString(const QString& alias, const QString& coluna)> verificaCampo;
    // Formula field known?
    std::function<bool(const QString& nome)> existeFormula;
};

// Parses a formula. nullptr with *erro set when it does not parse or refers to
// something unknown. An empty text is the Null constant.
NoPtr AnalisaFormula(const QString& texto, const ContextoAnalise& ctx, QString* erro);

// Walks a tree (pre-order).
void VisitaNos(const NoPtr& no, const std::function<void(No&)>& f);

// State an evaluation reads.
class ContextoAvaliacao {
public:
    virtual ~ContextoAvaliacao() = default;
    virtual Valor campo(const No& n) const = 0;
    virtual Valor formula(int indice) const = 0;
    virtual Valor agregado(const No& n) const = 0;
    virtual int pagina() const { return 0; }
};

Valor Avalia(const No& no, const ContextoAvaliacao& ctx);

// The formula library's functions, by bare name (case-insensitive): −1 when unknown.
int FuncaoUfl(const QString& nome);
int ArgumentosUfl(int funcao);
Valor ChamaUfl(int funcao, const QList<Valor>& argumentos);

}  // namespace motor
