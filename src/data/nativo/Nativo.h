#pragma once
// Bulk reads and writes straight through the Firebird client library, on the same
// attachment as the program's Qt connection.
//
// A statement is prepared once with its buffers bound; values are read from and written
// into those buffers as numbers, timestamps and texts, with no QVariant per value. A
// statement runs inside the transaction the Qt connection has open (so it sees that
// transaction's uncommitted rows and its writes commit or roll back with it); with none
// open it runs in a transaction of its own, committed as the driver does for a single
// statement: a write at once, a read when its rows are done.
//
//   nativo::Leitura r(db);
//   if (!r.prepara("SELECT DATA, VR FROM MEDIDAS WHERE COD_EQUIP=:equip") ) ...
//   r.liga(":equip", 7);
//   if (!r.executa()) ... r.erro()
//   while (r.proxima()) { qint64 t = r.msecs(0); double v = r.nulo(1) ? 0 : r.real(1); }
//
//   nativo::Escrita w(db);
//   w.prepara("INSERT INTO T (A, B) VALUES (?, ?)");
//   for (...) { w.ligaInteiro(0, a); w.ligaReal(1, b); if (!w.executa()) ... }
//
// Errors are QSqlErrors built as the Qt driver builds them (the engine's messages, its
// SQL code as the native error code), so ClassificaErro and the messages work unchanged.
#include <QByteArrayView>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringView>
#include <QStringList>
#include <QVariant>
#include <cstring>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace nativo {

// The kinds of columns as the accessors see them.
enum class Tipo : unsigned char {
    Nulo,      // a parameter-only marker or a column of no known type
    Inteiro,   // SMALLINT, INTEGER, BIGINT with no decimals
    Real,      // DOUBLE PRECISION, FLOAT, NUMERIC/DECIMAL with decimals
    Texto,     // CHAR, VARCHAR, text BLOB
    DataHora,  // TIMESTAMP
    Data,      // DATE
    Hora,      // TIME
    Logico,    // BOOLEAN
    Binario    // other BLOBs, OCTETS texts
};

// Reads a decimal text into the whole number of `decimais` decimals (0 to 18) that
// Comando::ligaEscalado binds, exactly: "-1234.5678" with 3 decimals gives −1234568.
// An optional sign, digits, at most one '.' or ',' (no thousands separators, no
// exponent), spaces around; digits past `decimais` rounded half away from zero, as the
// engine rounds. False (and *inteiro untouched) for any other text or a number past
// the 64-bit range.
bool LeDecimal(QStringView texto, int decimais, qint64* inteiro);

// The double v as the whole number of `decimais` decimals (0 to 18) that
// Comando::ligaEscalado binds, rounded in decimal: the shortest text that reads back as v,
// rounded half away from zero at that many decimals. 281470681677825.0 with 3 gives
// 281470681677825000 and 1.0005 gives 1001, where v × 1000 in double would give
// 281470681677824992 and 1000. False (and *inteiro untouched) for NaN, an infinity or a
// number past the 64-bit range at that scale.
bool EscalaReal(double v, int decimais, qint64* inteiro);
// The decimal text of inteiro × 10^−decimais (0 to 18), every decimal written:
// TextoEscalado(-1005, 3) gives "-1.005", TextoEscalado(7, 2) gives "0.07".
QString TextoEscalado(qint64 inteiro, int decimais);

// What the engine said of a failure, as codes rather than its (English) texts: the error
// codes of its status vector in order (isc_… values, the main one first) and the texts
// it named (a constraint, an index, a table, a value), in order. A value refused on the
// client (a number or a text past what its parameter takes) carries the codes the engine
// gives the same refusal; other failures found on the client carry none.
struct Diagnostico {
    std::vector<long> codigos;
    QStringList nomes;
    bool tem(long codigo) const { return std::find(codigos.begin(), codigos.end(), codigo) != codigos.end(); }
};

// One value of a row bound at once (Comando::ligaLinha), in the form a reader of many rows
// keeps it: each goes in as the single binding of its kind puts it.
struct ValorLinha {
    enum class Forma : unsigned char {
        Mantem,    // the parameter keeps the value it has
        Nulo,      // ligaNulo
        Inteiro,   // ligaInteiro(numero)
        Escalado,  // ligaEscalado(numero, decimais)
        Real,      // ligaReal(real)
        Instante,  // ligaDezMilesimos(numero)
        Texto,     // ligaUtf8: `tamanho` bytes from byte `numero` of the row's texts
        Variante   // liga(variantes[numero])
    };
    Forma forma = Forma::Nulo;
    unsigned char decimais = 0;
    qint32 tamanho = 0;
    qint64 numero = 0;
    double real = 0;
};

// The handle of the transaction the Qt connection db has open (0 when none): the
// driver's own, begun by QSqlDatabase::transaction().
quint32 TransacaoAberta(const QSqlDatabase& db);

class Comando;
class MensagemDireta;

// What a reading on an attachment of its own sees.
enum class Visao : unsigned char {
    // Inside the transaction open on the attachment (refused when none is): its own
    // writes, and what was committed before it began. The reading ends before it does.
    Transacao,
    // Every row committed when it runs, in a read-only transaction of its own (read
    // committed, the newest committed version of each row): none of the open
    // transaction's writes, and it never waits for a row another transaction holds.
    Confirmadas
};

// An attachment of its own to the database a Qt Firebird connection is open on (the same
// file or server, user, password, role, and the driver's character set), with one transaction of its own
// at a time: for bulk writes that commit in batches apart from the connection (a restore).
// Its statements (Escrita(AnexoProprio&)) call the engine through its newer interface,
// without the conversion the connection's attachment costs on every call; they bind,
// convert, round and refuse every value exactly as a statement on the connection does.
// They run only inside the transaction begun here (inicia). The connection sees what was
// written once it is committed. Readings on it (Leitura(AnexoProprio&, Visao)) see that
// transaction or what others committed. The attachment ends when this object and every
// statement on it have ended; a transaction left open is then undone.
class AnexoProprio
{
public:
    explicit AnexoProprio(const QSqlDatabase& db);
    ~AnexoProprio();
    AnexoProprio(const AnexoProprio&) = delete;
    AnexoProprio& operator=(const AnexoProprio&) = delete;

    // Attaches (when not yet) and begins a transaction: the engine's defaults with the
    // program's bounded lock wait. False, with erro(), on a failure or when one is open.
    bool inicia();
    // Commits the open transaction; on a failure it is undone and the result is false.
    bool confirma();
    // Undoes the open transaction (nothing when none is open).
    void desfaz();
    bool emTransacao() const;
    const QSqlError& erro() const;

    struct Estado;

private:
    std::shared_ptr<Estado> e_;
    friend class Comando;
};

class Comando
{
public:
    explicit Comando(const QSqlDatabase& db);
    // A statement on an attachment of its own (see AnexoProprio): it writes and returns
    // nothing; one returning rows is refused at prepara.
    explicit Comando(AnexoProprio& anexo);
    virtual ~Comando();
    Comando(const Comando&) = delete;
    Comando& operator=(const Comando&) = delete;

    // Prepares a statement: positional (?) or named (:nome) placeholders. A name may
    // appear more than once; ligar it sets every place.
    bool prepara(const QString& sql);
    bool preparado() const;
    int parametros() const;

    // Parameter values, kept until changed (positions from 0). Each is converted to the
    // parameter's type as the Qt driver converts it. A parameter may take a value of any
    // kind after one of any other kind.
    void ligaNulo(int i);
    //
    // A number for a whole-number parameter (SMALLINT, INTEGER, BIGINT, NUMERIC, DECIMAL)
    // goes in exactly at the parameter's scale, rounded half away from zero to its
    // decimals; one past what the column's type holds is never wrapped or cut: executa
    // refuses it as the engine refuses such a parameter (numeric overflow, SQL code -303),
    // or it is NULL with foraDaFaixaComoNulo. liga takes an unsigned number past the signed
    // 64-bit range the same way: past every such column.
    void ligaInteiro(int i, qint64 v);
    // A number for a NUMERIC/DECIMAL or whole-number parameter goes in as EscalaReal rounds
    // it at the parameter's scale (a number past the 64-bit range there is past the
    // column's). NaN is NULL.
    void ligaReal(int i, double v);
    // The exact decimal number inteiro × 10^−decimais (0 ≤ decimais ≤ 18), with no double
    // on the way: ligaEscalado(i, 12345678901234567, 3) stores 12345678901234.567 in a
    // NUMERIC(18,3). With LeDecimal, a decimal text goes in as written.
    void ligaEscalado(int i, qint64 inteiro, int decimais);
    // Texts (and bytes) longer than 32,765 bytes (UTF-8) are never cut: a BLOB parameter
    // takes them whole (the BLOB written when the statement runs); for any other
    // parameter executa refuses the statement.
    void ligaTexto(int i, const QString& v);
    // A text as its UTF-8 bytes (n of them, copied), as ligaTexto sends it.
    void ligaUtf8(int i, const char* bytes, qsizetype n);
    // An instant past every date the engine's day count holds is refused as the engine
    // refuses one past its dates (SQL code -833), never wrapped into another date.
    void ligaDataHora(int i, const QDateTime& v);  // the wall-clock fields
    void ligaMsecs(int i, qint64 msecs);           // a wall-clock time taken as UTC
    // The same in 1/10000 s, the engine's own resolution (Leitura::dezMilesimos reads it).
    void ligaDezMilesimos(int i, qint64 dezMilesimos);
    void liga(int i, const QVariant& v);           // any of the above; null or invalid: NULL
    void liga(const QString& nome, const QVariant& v);  // ":nome" or "nome"
    // Parameters 0 to n−1 at once, valores[i] into parameter i, exactly as the single
    // bindings above put each (the same rounding, ranges and refusals). A parameter that
    // took a value of its own type before takes the next one without any conversion: a
    // restore binds millions of rows so. On an attachment of its own, once the statement
    // ran, such a value goes straight into the engine's message, with no copy between.
    void ligaLinha(const ValorLinha* valores, int n, const char* textos, const QVariant* variantes);

    // Runs the statement. A SELECT is then read with Leitura::proxima. A statement whose
    // connection was closed (or removed) and opened again since it was prepared is
    // prepared again on the new attachment, with the values set so far.
    bool executa();
    // With true, executa refuses to run outside a transaction the Qt connection has open
    // (rather than in one of its own): for writes that must commit with others.
    void exigeTransacaoAberta(bool exige);
    // With true, a number the parameter's column cannot hold (out of its integer's range)
    // is bound as NULL; by default executa refuses it as the engine does (numeric
    // overflow). It holds for the values bound after it is set.
    void foraDaFaixaComoNulo(bool nulo);
    // Rows changed by the last INSERT, UPDATE or DELETE (−1 when unknown).
    qint64 linhasAfetadas();

    const QSqlError& erro() const;
    // The engine's codes of the failure erro() tells (empty when none came from it).
    const Diagnostico& diagnostico() const;

    // A writer on an attachment of its own, once a row ran: its message as it stands (the
    // values it keeps among them) and where each value goes in it, for rows put into
    // copies of it (MensagemDireta::poeLinha) on another thread. False for any other
    // statement, before a row ran, or with a BLOB parameter (its value is written anew for
    // each row).
    bool mensagemDireta(MensagemDireta* m) const;
    // Whether the writer's message is still described as when m was taken (a longer text
    // or a value of another kind describes it anew; take it again to put such rows so).
    bool mensagemAtual(const MensagemDireta& m) const;
    // Runs the writer on such a copy, in the transaction open on its attachment, as
    // executa runs it (its failures told alike); the values bound to the statement are
    // neither used nor changed.
    bool executaMensagem(const MensagemDireta& m, const char* mensagem);

protected:
    struct Dados;
    std::unique_ptr<Dados> d;

private:
    bool preparaDeNovo();
};

// x as a whole number of type T at destino; false, with nothing written, past T's range.
template <typename T>
inline bool GuardaComo(qint64 x, char* destino)
{
    if (x < std::numeric_limits<T>::min() || x > std::numeric_limits<T>::max())
        return false;
    const T w = T(x);
    std::memcpy(destino, &w, sizeof w);
    return true;
}

// Where a parameter's value and its null indicator sit in a writer's message, and which
// values go there as they are: a number of the parameter's own type and scale, an instant
// into a timestamp, a text into a text's place of the parameter's character set, a NULL
// into any place of a parameter that takes one.
struct LugarParametro {
    enum class Forma : unsigned char { Nenhuma, Curto, Longo, Longo64, Real, DataHora, Texto };
    Forma forma = Forma::Nenhuma;
    bool anulavel = false;
    short escala = 0;      // a number's, as the parameter's (0 or less)
    quint16 tamanho = 0;   // Texto: the most bytes its place takes
    // Texto: the most bytes of a text that goes in as it is, and whether it must be valid
    // UTF-8 to (a place the engine describes as its own takes only such texts: see
    // Parametro::cabem)
    quint16 cabem = 0;
    bool utf8 = false;
    quint32 valor = 0, indicador = 0;

    // x into its whole number's place in msg; false (nothing written) past the place's type
    // or in a place of another kind.
    bool guardaInteiro(qint64 x, char* msg) const
    {
        switch (forma) {
        case Forma::Longo64: return GuardaComo<qint64>(x, msg + valor);
        case Forma::Longo: return GuardaComo<qint32>(x, msg + valor);
        case Forma::Curto: return GuardaComo<qint16>(x, msg + valor);
        default: return false;
        }
    }
};

// A writer's message with the place of each value (Comando::mensagemDireta), read on any
// thread: a row's values go into a copy of modelo() and the copy runs as it is
// (Comando::executaMensagem), with no binding on the writer's thread.
class MensagemDireta
{
public:
    MensagemDireta();
    ~MensagemDireta();
    MensagemDireta(const MensagemDireta&) = delete;
    MensagemDireta& operator=(const MensagemDireta&) = delete;

    qsizetype tamanho() const { return qsizetype(modelo_.size()); }
    const char* modelo() const { return modelo_.data(); }
    // Values 0 to n−1 of a row into msg, a copy of modelo() (Mantem: as the copy holds it),
    // each as Comando::ligaLinha puts it. False when a value needs the single bindings (a
    // number of another scale or past its type, NaN, a NULL the parameter refuses, a text
    // too long, a value of another kind than its place takes): msg is then part written,
    // and the row is bound with ligaLinha and run with executa.
    bool poeLinha(char* msg, const ValorLinha* valores, int n, const char* textos) const;
    // The values a row has (poeLinha takes no more).
    int colunas() const { return int(lugares_.size()); }
    // Value i (below colunas()) of a row into msg, as poeLinha puts it; false where
    // poeLinha is.
    bool poeValor(char* msg, int i, const ValorLinha& v, const char* textos) const;
    // The same for a whole number of `decimais` decimals (ValorLinha's Escalado) without a
    // call, for a reader that converts each value straight into the message.
    bool poeEscalado(char* msg, int i, qint64 numero, int decimais) const
    {
        const LugarParametro& l = lugares_[size_t(i)];
        if (l.escala != -short(decimais) || !l.guardaInteiro(numero, msg))
            return false;
        const short nulo = 0;
        std::memcpy(msg + l.indicador, &nulo, sizeof nulo);
        return true;
    }

private:
    friend class Comando;
    std::vector<LugarParametro> lugares_;
    std::vector<char> modelo_;
    std::shared_ptr<void> formato_;  // the engine's description of the message
    unsigned geracao_ = 0;
};

// Where a column's value and its null indicator sit in a row's block (Leitura::linha) and
// how the value is stored: a reader of millions of values reads each without a call.
struct LugarColuna {
    enum class Forma : unsigned char { Outra, Curto, Longo, Longo64, DataHora, Data, Hora, Fixo, Variavel };
    Forma forma = Forma::Outra;
    quint16 tamanho = 0;  // Fixo: its bytes
    quint32 valor = 0, indicador = 0;

    bool nulo(const char* linha) const { return Le<short>(linha + indicador) < 0; }
    // The accessors below read a value that is not null, as Leitura's of the same names.
    qint64 escalado(const char* linha) const
    {
        switch (forma) {
        case Forma::Curto: return Le<short>(linha + valor);
        case Forma::Longo: return Le<qint32>(linha + valor);
        case Forma::Longo64: return Le<qint64>(linha + valor);
        default: return 0;
        }
    }
    qint64 dezMilesimos(const char* linha) const
    {
        // the engine's days count from 1858-11-17; 1970-01-01 is its day 40587, and a
        // time of day alone falls on 1899-12-30, its day 15018
        constexpr qint64 epoca = 40587, dia1899 = 15018, porDia = qint64(86400) * 10000;
        switch (forma) {
        case Forma::DataHora:
            return (qint64(Le<qint32>(linha + valor)) - epoca) * porDia + qint64(Le<quint32>(linha + valor + 4));
        case Forma::Data: return (qint64(Le<qint32>(linha + valor)) - epoca) * porDia;
        case Forma::Hora: return (dia1899 - epoca) * porDia + qint64(Le<quint32>(linha + valor));
        default: return 0;
        }
    }
    QByteArrayView texto(const char* linha) const
    {
        switch (forma) {
        case Forma::Fixo: return QByteArrayView(linha + valor, tamanho);
        case Forma::Variavel: return QByteArrayView(linha + valor + 2, Le<quint16>(linha + valor));
        default: return {};
        }
    }

private:
    template <typename T>
    static T Le(const char* p)
    {
        T v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
};

// A forward-only reader.
class Leitura : public Comando
{
public:
    using Comando::Comando;
    // A reading on an attachment of its own, in the view given.
    Leitura(AnexoProprio& anexo, Visao visao);

    // The next row; false at the end or on an error (erro() tells which). Closing the Qt
    // connection ends a reading in progress (its cursor and its own transaction, so the
    // attachment can detach): proxima is then false with a ConnectionError.
    bool proxima();
    // Ends the reading early (the destructor does it too).
    void fecha();

    int colunas() const;
    QString nome(int i) const;           // the column's name or alias, as the engine gives it
    int indice(const QString& nome) const;  // case-insensitive; −1 when none
    Tipo tipo(int i) const;
    int escala(int i) const;             // decimals of a NUMERIC/DECIMAL column

    // Values of the current row. On NULL, and for a column the row does not have (i out
    // of range), the accessors give 0, an empty text, an invalid date-time; nulo is true.
    bool nulo(int i) const;
    double real(int i) const;            // any number; scaled ones as the driver scales them
    qint64 inteiro(int i) const;         // whole numbers (scaled values rounded)
    // The stored whole number of a SMALLINT, INTEGER or BIGINT column (NUMERIC and
    // DECIMAL among them) without its scale: 12.30 in a NUMERIC(9,2) gives 1230; 0 for
    // any other kind.
    qint64 escalado(int i) const;
    qint64 msecs(int i) const;           // TIMESTAMP, DATE, TIME: wall clock taken as UTC
    QDateTime dataHora(int i) const;     // the same as a local date-time, as the driver gives it
    QString texto(int i) const;          // texts; other kinds as their usual text
    // Texts and BLOBs as stored. A BLOB the engine fails to read gives no part of it: an
    // empty value, with erro() telling why (texto too).
    QByteArray bytes(int i) const;
    // The stored bytes of a CHAR or VARCHAR value, valid until the next row, without a
    // copy; a null view for any other kind (and for Null).
    QByteArrayView textoBruto(int i) const;
    // The value as the Qt driver gives it (NUMERIC/DECIMAL as double), for the rare
    // column that needs it.
    QVariant valor(int i) const;
    // A TIMESTAMP, DATE or TIME in 1/10000 s from 1970 (the wall clock taken as UTC): the
    // engine's own resolution, one digit past msecs.
    qint64 dezMilesimos(int i) const;

    // The current row whole, its values and nulls, as one block of tamanhoLinha() bytes.
    // A copy of that block is read with the accessors that take it, on any thread, while
    // this reading goes on to further rows (the reading must outlive them). They read the
    // row's own bytes alone: no BLOB (textoBruto is null for one).
    qsizetype tamanhoLinha() const;
    const char* linha() const;
    bool nulo(int i, const char* linha) const;
    qint64 escalado(int i, const char* linha) const;
    qint64 dezMilesimos(int i, const char* linha) const;
    QByteArrayView textoBruto(int i, const char* linha) const;
    // Column i's place in the block, for those accessors without a call per value; an
    // Outra place (nothing to read) for a BLOB, another kind or i out of range.
    LugarColuna lugar(int i) const;
};

// A prepared writer: bind once, set values, executa() as often as needed.
class Escrita : public Comando
{
public:
    using Comando::Comando;
};

}  // namespace nativo
