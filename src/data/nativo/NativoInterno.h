#pragma once
// The parts of the native layer its files share: the engine's day counts, a parameter's
// and a column's buffers, and the state of a prepared statement (Comando::Dados), whose
// work is spread over the layer's files:
//   NativoAnexo.cpp       the attachment, the transactions, the statements alive
//   NativoProprio.cpp     an attachment of its own and its statements
//   Nativo.cpp            preparing and running a statement, its errors
//   NativoParametros.cpp  values into a statement's parameters
//   NativoLeitura.cpp     values out of a reading's rows
//   NativoValores.cpp     decimal texts and doubles as exact scaled numbers
// Only the layer's own files include it.
#include "Nativo.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSqlDriver>
#include <cstring>
#include <limits>
#include <firebird/Interface.h>
#include <ibase.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace nativo {

// Days from the engine's day 0 (17/11/1858) to 01/01/1970 and to 30/12/1899.
constexpr qint64 kDiaEpoca = 40587;
constexpr qint64 kDiaBase1899 = 15018;
constexpr qint64 kMsDia = 86400000;
// QDate's Julian day of the engine's day 0.
constexpr qint64 kJulianoDia0 = 2400001;

// The longest text a parameter takes (a VARCHAR's longest, in bytes).
constexpr qsizetype kTextoMaximo = 32765;

// An instant in 1/10000 s from 1970 as the engine's timestamp; false past the days its
// 32-bit day count holds.
bool InstanteMotor(qint64 t, ISC_TIMESTAMP* ts);

// Texts go to and come from the engine as UTF-8 bytes, as the Qt driver hands them (the
// same bytes whatever the connection's character set), so both read and write alike.
inline QString Decodifica(const char* p, qsizetype n) { return QString::fromUtf8(p, n); }

inline QByteArray Codifica(const QString& s) { return s.toUtf8(); }

// Well-formed UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF).
inline bool Utf8Valido(const char* texto, qsizetype n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(texto);
    for (qsizetype i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int seguem = 0;
        unsigned minimo = 0, x = 0;
        if (c >= 0xc2 && c <= 0xdf) {
            seguem = 1, minimo = 0x80, x = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            seguem = 2, minimo = 0x800, x = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            seguem = 3, minimo = 0x10000, x = c & 0x07;
        } else {
            return false;
        }
        if (n - i <= seguem)
            return false;
        for (int k = 1; k <= seguem; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
            x = (x << 6) | (p[i + k] & 0x3f);
        }
        if (x < minimo || x > 0x10ffff || (x >= 0xd800 && x <= 0xdfff))
            return false;
        i += seguem + 1;
    }
    return true;
}

// Whether a text goes as it is into a place the engine describes as the parameter's own
// (see Parametro::cabem).
inline bool NoLugarDoMotor(qsizetype cabem, bool utf8, const char* texto, qsizetype n)
{
    return n <= cabem && (!utf8 || Utf8Valido(texto, n));
}

// The engine's messages of a status vector, as the Qt driver joins them.
QSqlError ErroMotor(const ISC_STATUS* situacao, const char* contexto, QSqlError::ErrorType tipo);

// A parameter or column description of n entries, zeroed.
XSQLDA* NovaDescricao(int n);

// The attachment of an open Qt Firebird connection (the driver hands it as the handle's
// plain number): 0 for any other.
isc_db_handle Anexo(const QSqlDatabase& db);

struct Parametro {
    bool anulavel = true;
    short tipo = 0;    // as described
    short escala = 0;
    short subtipo = 0;
    // A VARCHAR's text goes into a place of the engine's own length (`tamanho` bytes) when
    // it has at most `cabem` bytes (the column's letters) and, with `utf8`, is valid
    // UTF-8: the engine then copies it as it is. Any other goes into a place of another
    // length, where the engine converts it and refuses it as it refuses the older
    // interface's (a text past its column, a malformed one). 0: never so.
    short tamanho = 0;
    short cabem = 0;
    bool utf8 = false;
    short nulo = -1;
    alignas(8) char fixo[16] = {};
    QByteArray texto;
    QString recusa;  // why the value set last cannot be sent (executa refuses it)
    long motivoRecusa = 0;  // the engine's code for the same refusal (0: none of its own)
    bool blob = false;  // texto holds a BLOB's whole value, written by executa
    // Described as a value of its own type and scale in `fixo`, nothing refused: the next
    // value of that type goes into `fixo` as it is (see Comando::Dados::fixa).
    bool direto = false;
    // A writer on an attachment of its own: the engine's message holds the value set last,
    // so it is not copied there again; soNaMensagem: only the message holds it (put there
    // by Comando::ligaLinha), `fixo`, `texto` and `nulo` hold an older one.
    bool naMensagem = false;
    bool soNaMensagem = false;
};

struct Saida {
    short tipo = 0;
    short escala = 0;
    short subtipo = 0;
    short tamanho = 0;
    Tipo kind = Tipo::Nulo;
    QString nome;
    size_t pos = 0;  // where the value and its null indicator sit in the row's block
    size_t ind = 0;
    LugarColuna lugar;
};

// An attachment of its own (AnexoProprio), shared by the object and its statements so it
// ends only after them all.
struct AnexoProprio::Estado {
    QByteArray alvo;  // "[host[/port]:]database", as the Qt driver names it
    QByteArray dpb;   // user, password, character set, role of the Qt connection
    Firebird::IAttachment* anexo = nullptr;
    Firebird::ITransaction* transacao = nullptr;
    isc_db_handle banco = 0;    // the same attachment as the older interface's handle (BLOBs)
    isc_tr_handle antiga = 0;   // the open transaction the same way
    QSqlError erro;

    ~Estado();
    bool anexa();
    void terminaTransacao(bool confirma);
};

// The newer interface's status, kept for a statement's calls: reset before each.
struct Situacao {
    Firebird::IStatus* status = Firebird::fb_get_master_interface()->getStatus();
    Firebird::CheckStatusWrapper w{status};
    Situacao() = default;
    Situacao(const Situacao&) = delete;
    Situacao& operator=(const Situacao&) = delete;
    ~Situacao() { status->dispose(); }
    Firebird::CheckStatusWrapper* operator()()
    {
        w.init();
        return &w;
    }
    bool falhou() const { return (w.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
    const ISC_STATUS* erros() const { return w.getErrors(); }
};

struct Comando::Dados {
    QString conexao;  // by name: a statement does not keep the connection in use
    QString sql;      // as prepared, to prepare again on a new attachment
    QPointer<QSqlDriver> driver;  // the driver whose attachment banco is
    bool desanexado = false;      // the attachment ended under the statement
    isc_db_handle banco = 0;
    isc_stmt_handle stmt = 0;
    isc_tr_handle propria = 0;  // a transaction of the statement's own
    isc_tr_handle emUso = 0;    // where the open cursor reads
    bool cursor = false;
    bool select = false;
    bool exigeQt = false;
    bool foraNulo = false;
    int tipoComando = 0;
    XSQLDA* entrada = nullptr;
    XSQLDA* saida = nullptr;
    std::vector<Parametro> params;
    // Whether a parameter may hold a refused value or a BLOB's (set with each such value,
    // cleared when a look over every parameter finds none): a row of neither is not looked
    // over for them.
    bool comRecusa = true;
    bool comBlob = true;
    // Whether a parameter may hold a value the engine's message does not (set with each
    // such value, cleared once the message holds them all): a row whose every value went
    // straight into the message is not looked over again.
    bool foraDaMensagem = true;
    unsigned geracaoFormato = 0;  // counts the descriptions of the message
    // Parameter p took a value otherwise than into the message.
    void mudou(Parametro& p)
    {
        p.naMensagem = false;
        p.soNaMensagem = false;
        foraDaMensagem = true;
    }
    std::vector<Saida> cols;
    std::vector<char> buf;  // the row: every value, then every null indicator
    size_t tamanhoLinha = 0;
    // The client library fixes a cursor's row format at its first fetch and reads only the
    // buffer's address from the description on later ones, yet describes the whole row
    // again on each: with the row laid out as the message, those later fetches hand it a
    // description of the first column alone (same address), so a row of 150 columns costs
    // no 150 descriptions a fetch. With any other layout every fetch takes `saida`.
    XSQLDA primeiraColuna{};
    bool linhaComoMensagem = false;
    bool formatoFixado = false;  // the open cursor fetched its first row
    QHash<QString, QList<int>> nomes;  // upper case, no ':'
    QSqlError erro;
    Diagnostico diag;
    ISC_STATUS_ARRAY st{};

    // On an attachment of its own (NativoProprio.cpp): the statement as the newer
    // interface prepared it, the message its parameters go in (described by `formato`,
    // each parameter as `formas` holds: its type, a text's place (the engine's own length,
    // or the longest text so far when longer: see Parametro::cabem), its scale and
    // subtype, a text's subtype being its character set), and where each value and null
    // indicator sit.
    std::shared_ptr<AnexoProprio::Estado> proprio;
    // A reading on that attachment: prepared and read as on the connection's, through its
    // older interface's handles, in the transaction its view names.
    std::optional<Visao> visao;
    bool escritaPropria() const { return proprio && !visao; }
    Firebird::IStatement* declaracao = nullptr;
    Firebird::IMessageMetadata* formato = nullptr;
    struct FormaParametro {
        short tipo = -1;
        short tamanho = 0;
        short escala = 0;
        short subtipo = 0;
        unsigned valor = 0;
        unsigned nulo = 0;
        // described as the parameter's own number or timestamp type and scale: its place
        // takes such a value as the parameter's buffer holds it
        bool propria = false;
        // a text's place of the engine's own length (see Parametro::cabem)
        bool doMotor(const Parametro& p) const { return p.tamanho > 0 && tamanho == p.tamanho; }
    };
    std::vector<FormaParametro> formas;
    std::vector<char> mensagem;
    std::unique_ptr<Situacao> situacao;
    bool preparaProprio(const QByteArray& texto);
    bool executaProprio();
    bool montaMensagem();
    void liberaProprio();
    // A value of parameter p's own type and scale, a NULL, or a text of a text parameter,
    // into its place f in the message msg as described, with the checks its single binding
    // makes: false (nothing changed) for any other value, a value past the type, a place
    // described otherwise, or one too short.
    [[gnu::always_inline]] static inline bool PoeNaMensagem(Parametro& p, const FormaParametro& f, char* msg,
                                                            const ValorLinha& v, const char* textos);
    // The values held in the message alone back into their parameters, and none held
    // there any more: before the message is described anew or let go.
    void devolveDaMensagem();

    // the attachment, the transactions, the statements alive (NativoAnexo.cpp)
    Dados();
    ~Dados();
    // Every statement alive, so those on an attachment about to detach can let go of it.
    // It is never destroyed: a statement may end after every other static object (one a
    // static of a library or a test holds, an attachment the driver detaches at exit), and
    // still finds it whole, whatever the order the statics end in.
    struct Registro {
        std::mutex mutex;
        std::vector<Dados*> comandos;
    };
    static Registro& Vivos();
    // The Qt connection is detaching `anexo`: its statements close their cursors, end
    // their own transactions and free their handles, so the engine lets it go; each is
    // prepared again on its next executa.
    static void AoDesanexar(quint32 anexo);
    void solta();

    // The statement still stands on the attachment it was prepared on: not detached, its
    // driver not deleted (Qt deletes a removed connection's driver without detaching).
    bool emPe() const
    {
        if (proprio)
            return visao ? stmt != 0 : declaracao != nullptr;
        return stmt && !desanexado && driver;
    }

    bool anexa();
    // The transaction to work in: the Qt connection's, or one of the statement's own; on
    // an attachment of its own the one the reading's view names (paraPreparar: one of its
    // own when that view's is not open).
    isc_tr_handle transacao(bool paraPreparar = false);
    bool terminaPropria();
    void fechaCursor();
    void liberaComando();

    // preparing and running (Nativo.cpp)
    // False, with the refusal told as the engine tells it, when a value set is refused.
    bool semRecusas();
    // The failure the status vector (st when none is given) tells, into erro and diag.
    bool falha(const char* contexto, QSqlError::ErrorType tipo, const ISC_STATUS* vetor = nullptr);
    // Each column's place in the engine's message (its value at its type's alignment, its
    // null indicator after it), as the client library computes it; the message's length,
    // 0 when it cannot be had.
    size_t comoMensagem();
    void preparaSaida();
    void preparaEntrada();

    // values into parameters (NativoParametros.cpp)
    // The parameter i about to take a value (nullptr when there is none).
    XSQLVAR* var(int i);
    // Describes parameter i as a value of the engine's kind `tipo` held in its fixed
    // buffer. Every field is set, so nothing of an earlier value of another kind (a
    // text's buffer, its length, a scale) is left behind.
    XSQLVAR* fixa(int i, short tipo, short tamanho, short escala = 0);
    void poeDouble(int i, double x);
    // x × 10^de as a whole number of scale `para` (both ≤ 0), rounded half away from zero
    // when it has more decimals than that, as the engine rounds; false past 64 bits.
    static bool Reescala(qint64 x, int de, int para, qint64* w);
    // The value set last for parameter i is past every number its column holds: NULL when
    // asked (foraDaFaixaComoNulo), else refused at executa as the engine refuses it.
    void foraDaFaixa(int i, const QString& valor, long motivo = isc_numeric_out_of_range);
    // A whole number past the signed 64-bit range: past every whole-number or scaled
    // column's; a floating-point parameter takes it as a double and any other as its text,
    // as they take a signed one.
    void poeSemSinal(int i, quint64 x);
    // The exact number x × 10^escala (escala ≤ 0). A whole-number parameter (SMALLINT,
    // INTEGER, BIGINT, NUMERIC and DECIMAL among them) takes it in its own type and scale,
    // rounded half away from zero to its decimals, so the engine takes it as it is; one past
    // that type's range is never wrapped (see foraDaFaixa). Any other parameter takes it as
    // a 64-bit number of that scale, which the engine converts.
    void poeInt64(int i, qint64 x, short escala);
    // x into parameter p described as its own whole-number type (p.direto): false, with
    // nothing changed, when it is no such parameter or x is past its type.
    bool GuardaInteiro(Parametro& p, qint64 x);
    // x as the whole-number type `tipo` (SMALLINT, INTEGER or BIGINT) at destino; false,
    // with nothing written, for another type or x past it.
    static bool GuardaInteiro(short tipo, qint64 x, char* destino)
    {
        switch (tipo) {
        case SQL_INT64: return GuardaComo<qint64>(x, destino);
        case SQL_LONG: return GuardaComo<qint32>(x, destino);
        case SQL_SHORT: return GuardaComo<qint16>(x, destino);
        default: return false;
        }
    }
    // An instant in 1/10000 s from 1970 as the engine's timestamp; false past the days its
    // 32-bit day count holds.
    static bool Instante(qint64 t, ISC_TIMESTAMP* ts);

    static bool Numerico(short tipo) { return tipo == SQL_SHORT || tipo == SQL_LONG || tipo == SQL_INT64; }
    static bool Flutuante(short tipo) { return tipo == SQL_FLOAT || tipo == SQL_DOUBLE || tipo == SQL_D_FLOAT; }

    // A number with the parameter's decimals, rounded in decimal (EscalaReal): x × 10^s in
    // double would lose the last digits of a NUMERIC(18,3) above about 9·10^12.
    void poeEscalado(int i, double x);
    void poeInteiro(int i, qint64 x);

    void poeTexto(int i, const QByteArray& bytes) { poeTexto(i, bytes.constData(), bytes.size()); }

    void poeTexto(int i, const char* bytes, qsizetype n);
    // Writes the BLOBs of long values in the transaction tr and binds their ids.
    bool escreveBlobs(isc_tr_handle tr);
    // An instant in 1/10000 s from 1970 (the engine's own resolution), the wall clock
    // taken as UTC.
    void poeDezMilesimos(int i, qint64 t);
};

}  // namespace nativo
