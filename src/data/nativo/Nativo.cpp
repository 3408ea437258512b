#include "Nativo.h"

#include "Transacoes.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <firebird/Interface.h>
#include <ibase.h>
#include <vector>

namespace nativo {

namespace {

// Days from the engine's day 0 (17/11/1858) to 01/01/1970 and to 30/12/1899.
constexpr qint64 kDiaEpoca = 40587;
constexpr qint64 kDiaBase1899 = 15018;
constexpr qint64 kMsDia = 86400000;
// QDate's Julian day of the engine's day 0.
constexpr qint64 kJulianoDia0 = 2400001;

const double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The longest text a parameter takes (a VARCHAR's longest, in bytes).
constexpr qsizetype kTextoMaximo = 32765;

double Potencia10(int n) { return n >= 0 && n <= 22 ? kPotencias[n] : std::pow(10.0, n); }

// A scaled number's value as the Qt driver makes it: the whole number times the (inexact)
// negative power of ten, not the exact quotient, so reports and charts keep their values.
const double kFracoes[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,
                           1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18};

double Escalado(qint64 x, int escala)
{
    if (escala >= 0)
        return double(x);
    return double(x) * (-escala <= 18 ? kFracoes[-escala] : std::pow(10.0, escala));
}

XSQLDA* NovaDescricao(int n)
{
    n = std::max(n, 1);
    auto* x = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    x->version = SQLDA_VERSION1;
    x->sqln = short(n);
    return x;
}

// Texts go to and come from the engine as UTF-8 bytes, as the Qt driver hands them (the
// same bytes whatever the connection's character set), so both read and write alike.
QString Decodifica(const char* p, qsizetype n) { return QString::fromUtf8(p, n); }

QByteArray Codifica(const QString& s) { return s.toUtf8(); }

// The engine's messages of a status vector, as the Qt driver joins them.
QSqlError ErroMotor(const ISC_STATUS* situacao, const char* contexto, QSqlError::ErrorType tipo)
{
    const ISC_LONG codigo = isc_sqlcode(situacao);
    QString msg;
    const ISC_STATUS* p = situacao;
    char buf[512];
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!msg.isEmpty())
            msg += QLatin1String(" - ");
        msg += QString::fromUtf8(buf);
    }
    return QSqlError(QCoreApplication::translate("QIBaseResult", contexto), msg, tipo, QString::number(codigo));
}

// The codes and named texts of a status vector, up to its end or its warnings.
Diagnostico DiagnosticoDe(const ISC_STATUS* situacao)
{
    Diagnostico d;
    for (const ISC_STATUS* p = situacao; *p != isc_arg_end && *p != isc_arg_warning;) {
        switch (*p) {
        case isc_arg_gds:
            d.codigos.push_back(long(p[1]));
            p += 2;
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
            d.nomes << QString::fromUtf8(reinterpret_cast<const char*>(p[1]));
            p += 2;
            break;
        case isc_arg_cstring:
            d.nomes << QString::fromUtf8(reinterpret_cast<const char*>(p[2]), int(p[1]));
            p += 3;
            break;
        default:  // a number, an SQL state, an OS code: nothing named
            p += 2;
            break;
        }
    }
    return d;
}

// A named placeholder: ':' then letters, digits or '_' (outside quotes).
bool CaractereNome(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// The attachment of an open Qt Firebird connection (the driver hands it as the handle's
// plain number): 0 for any other.
isc_db_handle Anexo(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver() || db.driverName() != QLatin1String("QIBASE"))
        return 0;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || h.metaType().sizeOf() != sizeof(isc_db_handle))
        return 0;
    isc_db_handle banco = 0;
    std::memcpy(&banco, h.constData(), sizeof banco);
    return banco;
}

}  // namespace

bool LeDecimal(QStringView texto, int decimais, qint64* inteiro)
{
    if (decimais < 0 || decimais > 18 || !inteiro)
        return false;
    QStringView t = texto.trimmed();
    bool negativo = false;
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        negativo = t.front() == u'-';
        t = t.mid(1);
    }
    quint64 m = 0;     // the magnitude, in units of the last decimal kept
    int depois = -1;   // digits seen after the separator (−1 before it)
    int digitos = 0;
    bool sobe = false;  // the first digit dropped is 5 or more
    for (const QChar c : t) {
        if (c == u'.' || c == u',') {
            if (depois >= 0)
                return false;
            depois = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
        ++digitos;
        const unsigned dg = unsigned(c.unicode() - u'0');
        if (depois >= decimais) {
            if (depois == decimais)
                sobe = dg >= 5;
            ++depois;
            continue;
        }
        if (__builtin_mul_overflow(m, 10u, &m) || __builtin_add_overflow(m, dg, &m))
            return false;
        if (depois >= 0)
            ++depois;
    }
    if (digitos == 0)
        return false;
    for (int k = std::max(depois, 0); k < decimais; ++k)
        if (__builtin_mul_overflow(m, 10u, &m))
            return false;
    if (sobe && __builtin_add_overflow(m, 1u, &m))
        return false;
    const quint64 limite = negativo ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    if (m > limite)
        return false;
    *inteiro = negativo ? qint64(0 - m) : qint64(m);
    return true;
}

bool EscalaReal(double v, int decimais, qint64* inteiro)
{
    if (decimais < 0 || decimais > 18 || !inteiro || !std::isfinite(v))
        return false;
    // the shortest digits that read back as v: d.ddd…e±x
    char texto[40];
    const auto fim = std::to_chars(texto, texto + sizeof texto, v, std::chars_format::scientific);
    if (fim.ec != std::errc())
        return false;
    const char* p = texto;
    const bool negativo = *p == '-';
    if (negativo)
        ++p;
    char digitos[24];
    int n = 0;
    for (; p < fim.ptr && *p != 'e'; ++p)
        if (*p != '.' && n < int(sizeof digitos))
            digitos[n++] = *p;
    if (p >= fim.ptr)
        return false;
    // the exponent, up to the end of the text (to_chars writes no terminator)
    ++p;
    const bool expNegativo = p < fim.ptr && *p == '-';
    if (p < fim.ptr && (*p == '-' || *p == '+'))
        ++p;
    int expoente = 0;
    for (; p < fim.ptr; ++p)
        expoente = expoente * 10 + (*p - '0');
    if (expNegativo)
        expoente = -expoente;
    // digits of the scaled whole number: those of v before its point, and `decimais` more
    const int inteiros = expoente + 1 + decimais;
    if (inteiros > 20)
        return false;
    quint64 m = 0;
    for (int j = 0; j < inteiros; ++j) {
        const unsigned d = j < n ? unsigned(digitos[j] - '0') : 0u;
        if (__builtin_mul_overflow(m, 10u, &m) || __builtin_add_overflow(m, d, &m))
            return false;
    }
    // half away from zero: the first digit dropped decides
    if (inteiros >= 0 && inteiros < n && digitos[inteiros] >= '5' && __builtin_add_overflow(m, 1u, &m))
        return false;
    const quint64 limite = negativo ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    if (m > limite)
        return false;
    *inteiro = negativo ? qint64(0 - m) : qint64(m);
    return true;
}

QString TextoEscalado(qint64 inteiro, int decimais)
{
    decimais = std::clamp(decimais, 0, 18);
    QString t = QString::number(inteiro < 0 ? quint64(0) - quint64(inteiro) : quint64(inteiro))
                    .rightJustified(decimais + 1, u'0');
    if (decimais > 0)
        t.insert(t.size() - decimais, u'.');
    return inteiro < 0 ? QLatin1Char('-') + t : t;
}

quint32 TransacaoAberta(const QSqlDatabase& db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver())
        return 0;
    const isc_db_handle banco = Anexo(db);
    return banco ? modData::TransacaoDoDriver(banco) : 0;
}

struct Parametro {
    bool anulavel = true;
    short tipo = 0;    // as described
    short escala = 0;
    short subtipo = 0;
    short nulo = -1;
    alignas(8) char fixo[16] = {};
    QByteArray texto;
    QString recusa;  // why the value set last cannot be sent (executa refuses it)
    long motivoRecusa = 0;  // the engine's code for the same refusal (0: none of its own)
    bool blob = false;  // texto holds a BLOB's whole value, written by executa
};

// A value refused on the client, told as the engine tells the same value bound to a
// parameter: a number past its column or a text too long, SQL code -303 (its conversion
// of a parameter failed: arithmetic exception, then the kind); an instant past every
// date, -833. So ClassificaErro and the diagnostic's codes take it as the engine's own.
static void RecusaComoOMotor(const Parametro& p, QSqlError* erro, Diagnostico* diag)
{
    QString codigo;
    switch (p.motivoRecusa) {
    case isc_numeric_out_of_range:
        codigo = QStringLiteral("-303");
        diag->codigos = {isc_dsql_error, isc_sqlerr, isc_arith_except, isc_numeric_out_of_range};
        break;
    case isc_string_truncation:
        codigo = QStringLiteral("-303");
        diag->codigos = {isc_dsql_error, isc_sqlerr, isc_arith_except, isc_string_truncation, isc_trunc_limits};
        break;
    case isc_datetime_range_exceeded:
        codigo = QStringLiteral("-833");
        diag->codigos = {isc_datetime_range_exceeded};
        break;
    default: break;  // no refusal of the engine's own (a scale it has no type for)
    }
    *erro = QSqlError(p.recusa, QString(), QSqlError::StatementError, codigo);
}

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
    std::vector<Saida> cols;
    std::vector<char> buf;  // the row: every value, then every null indicator
    size_t tamanhoLinha = 0;
    QHash<QString, QList<int>> nomes;  // upper case, no ':'
    QSqlError erro;
    Diagnostico diag;
    ISC_STATUS_ARRAY st{};

    Dados()
    {
        modData::AoDesanexar(&Dados::AoDesanexar);
        Registro& r = Vivos();
        std::lock_guard<std::mutex> trava(r.mutex);
        r.comandos.push_back(this);
    }

    ~Dados()
    {
        {
            Registro& r = Vivos();
            std::lock_guard<std::mutex> trava(r.mutex);
            r.comandos.erase(std::remove(r.comandos.begin(), r.comandos.end(), this), r.comandos.end());
        }
        liberaComando();
        std::free(entrada);
        std::free(saida);
    }

    // Every statement alive, so those on an attachment about to detach can let go of it.
    // It is never destroyed: a statement may end after every other static object (one a
    // static of a library or a test holds, an attachment the driver detaches at exit), and
    // still finds it whole, whatever the order the statics end in.
    struct Registro {
        std::mutex mutex;
        std::vector<Dados*> comandos;
    };
    static Registro& Vivos()
    {
        static Registro* const r = new Registro;
        return *r;
    }

    // The Qt connection is detaching `anexo`: its statements close their cursors, end
    // their own transactions and free their handles, so the engine lets it go; each is
    // prepared again on its next executa.
    static void AoDesanexar(quint32 anexo)
    {
        Registro& r = Vivos();
        std::lock_guard<std::mutex> trava(r.mutex);
        for (Dados* d : r.comandos)
            if (d->banco && quint32(d->banco) == anexo)
                d->solta();
    }

    void solta()
    {
        const bool lendo = cursor;
        liberaComando();
        banco = 0;
        driver.clear();
        desanexado = true;
        if (lendo)
            erro = QSqlError(QStringLiteral("The connection was closed while the statement was reading"), QString(),
                             QSqlError::ConnectionError);
    }

    // The statement still stands on the attachment it was prepared on: not detached, its
    // driver not deleted (Qt deletes a removed connection's driver without detaching).
    bool emPe() const { return stmt && !desanexado && driver; }

    bool falha(const char* contexto, QSqlError::ErrorType tipo)
    {
        erro = ErroMotor(st, contexto, tipo);
        diag = DiagnosticoDe(st);
        return false;
    }

    bool anexa()
    {
        banco = 0;
        const QSqlDatabase db = QSqlDatabase::database(conexao, false);
        if (!db.isValid() || !db.isOpen() || !db.driver()) {
            erro = QSqlError(QStringLiteral("Driver not loaded"), QString(), QSqlError::ConnectionError);
            return false;
        }
        banco = Anexo(db);
        driver = db.driver();
        desanexado = false;
        if (!banco) {
            erro = QSqlError(QStringLiteral("Not a Firebird connection"), QString(), QSqlError::ConnectionError);
            return false;
        }
        return true;
    }

    // The transaction to work in: the Qt connection's, or one of the statement's own.
    isc_tr_handle transacao()
    {
        const isc_tr_handle qt = modData::TransacaoDoDriver(banco);
        if (qt)
            return qt;
        if (!propria) {
            if (isc_start_transaction(st, &propria, 1, &banco, 0, nullptr)) {
                falha("Could not start transaction", QSqlError::TransactionError);
                propria = 0;
                return 0;
            }
        }
        return propria;
    }

    bool terminaPropria()
    {
        if (!propria)
            return true;
        if (isc_commit_transaction(st, &propria)) {
            falha("Unable to commit transaction", QSqlError::TransactionError);
            ISC_STATUS_ARRAY s2{};
            isc_rollback_transaction(s2, &propria);
            propria = 0;
            return false;
        }
        propria = 0;
        return true;
    }

    void fechaCursor()
    {
        if (cursor) {
            ISC_STATUS_ARRAY s2{};
            isc_dsql_free_statement(s2, &stmt, DSQL_close);
            cursor = false;
        }
        emUso = 0;
    }

    void liberaComando()
    {
        fechaCursor();
        if (stmt) {
            ISC_STATUS_ARRAY s2{};
            isc_dsql_free_statement(s2, &stmt, DSQL_drop);
            stmt = 0;
        }
        ISC_STATUS_ARRAY s2{};
        if (propria && isc_commit_transaction(s2, &propria))
            isc_rollback_transaction(s2, &propria);
        propria = 0;
    }

    // Each column's place in the engine's message (its value at its type's alignment, its
    // null indicator after it), as the client library computes it; the message's length,
    // 0 when it cannot be had.
    size_t comoMensagem()
    {
        const int n = saida->sqld;
        if (n <= 0)
            return 0;
        Firebird::IMaster* mestre = Firebird::fb_get_master_interface();
        Firebird::CheckStatusWrapper situacao(mestre->getStatus());
        Firebird::IMetadataBuilder* b = mestre->getMetadataBuilder(&situacao, unsigned(n));
        Firebird::IMessageMetadata* m = nullptr;
        bool ok = !(situacao.getState() & Firebird::IStatus::STATE_ERRORS);
        for (int i = 0; ok && i < n; ++i) {
            const XSQLVAR& v = saida->sqlvar[i];
            b->setType(&situacao, unsigned(i), unsigned(v.sqltype | 1));
            b->setLength(&situacao, unsigned(i), unsigned(v.sqllen));
            ok = !(situacao.getState() & Firebird::IStatus::STATE_ERRORS);
        }
        if (ok) {
            m = b->getMetadata(&situacao);
            ok = m && !(situacao.getState() & Firebird::IStatus::STATE_ERRORS);
        }
        size_t tamanho = 0;
        for (int i = 0; ok && i < n; ++i) {
            cols[size_t(i)].pos = m->getOffset(&situacao, unsigned(i));
            cols[size_t(i)].ind = m->getNullOffset(&situacao, unsigned(i));
            ok = !(situacao.getState() & Firebird::IStatus::STATE_ERRORS);
        }
        if (ok) {
            tamanho = m->getMessageLength(&situacao);
            ok = !(situacao.getState() & Firebird::IStatus::STATE_ERRORS);
        }
        if (m)
            m->release();
        if (b)
            b->release();
        situacao.dispose();
        return ok ? tamanho : 0;
    }

    void preparaSaida()
    {
        const int n = saida->sqld;
        cols.assign(size_t(n), {});
        size_t total = 0;
        std::vector<size_t> pos(static_cast<size_t>(n), 0);
        for (int i = 0; i < n; ++i) {
            XSQLVAR& v = saida->sqlvar[i];
            Saida& c = cols[size_t(i)];
            c.tipo = short(v.sqltype & ~1);
            c.escala = v.sqlscale;
            c.subtipo = v.sqlsubtype;
            c.tamanho = v.sqllen;
            c.nome = QString::fromUtf8(v.aliasname, v.aliasname_length);
            size_t tam = size_t(v.sqllen);
            switch (c.tipo) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64: c.kind = c.escala < 0 ? Tipo::Real : Tipo::Inteiro; break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: c.kind = Tipo::Real; break;
            case SQL_TIMESTAMP: c.kind = Tipo::DataHora; break;
            case SQL_TYPE_DATE: c.kind = Tipo::Data; break;
            case SQL_TYPE_TIME: c.kind = Tipo::Hora; break;
            case SQL_BOOLEAN: c.kind = Tipo::Logico; break;
            case SQL_VARYING:
                tam += 2;
                [[fallthrough]];
            case SQL_TEXT: c.kind = (v.sqlsubtype & 0xff) == 1 ? Tipo::Binario : Tipo::Texto; break;
            case SQL_BLOB: c.kind = v.sqlsubtype == 1 ? Tipo::Texto : Tipo::Binario; break;
            default: c.kind = Tipo::Nulo; break;
            }
            total = (total + 7) & ~size_t(7);
            pos[size_t(i)] = total;
            total += std::max<size_t>(tam, 1);
        }
        // One block holds the whole row. Laid out as the engine lays out its message, the
        // client library fetches straight into it; any other layout (when the engine's
        // cannot be had) costs a copy of every value on each fetch.
        const size_t mensagem = comoMensagem();
        if (mensagem == 0) {
            total = (total + 1) & ~size_t(1);
            for (int i = 0; i < n; ++i) {
                cols[size_t(i)].pos = pos[size_t(i)];
                cols[size_t(i)].ind = total + size_t(i) * sizeof(short);
            }
            total += size_t(n) * sizeof(short);
        } else {
            total = mensagem;
        }
        tamanhoLinha = (total + 7) & ~size_t(7);
        buf.assign(tamanhoLinha + 8, 0);
        for (int i = 0; i < n; ++i) {
            const short nulo = -1;
            std::memcpy(buf.data() + cols[size_t(i)].ind, &nulo, sizeof nulo);
            saida->sqlvar[i].sqltype |= 1;  // every column with its indicator
            saida->sqlvar[i].sqldata = buf.data() + cols[size_t(i)].pos;
            saida->sqlvar[i].sqlind = reinterpret_cast<short*>(buf.data() + cols[size_t(i)].ind);
            Saida& c = cols[size_t(i)];
            using F = LugarColuna::Forma;
            c.lugar.valor = quint32(c.pos);
            c.lugar.indicador = quint32(c.ind);
            c.lugar.tamanho = quint16(c.tamanho);
            switch (c.tipo) {
            case SQL_SHORT: c.lugar.forma = F::Curto; break;
            case SQL_LONG: c.lugar.forma = F::Longo; break;
            case SQL_INT64: c.lugar.forma = F::Longo64; break;
            case SQL_TIMESTAMP: c.lugar.forma = F::DataHora; break;
            case SQL_TYPE_DATE: c.lugar.forma = F::Data; break;
            case SQL_TYPE_TIME: c.lugar.forma = F::Hora; break;
            case SQL_TEXT: c.lugar.forma = F::Fixo; break;
            case SQL_VARYING: c.lugar.forma = F::Variavel; break;
            default: c.lugar.forma = F::Outra; break;
            }
        }
    }

    void preparaEntrada()
    {
        const int n = entrada->sqld;
        params.assign(size_t(n), {});
        for (int i = 0; i < n; ++i) {
            XSQLVAR& v = entrada->sqlvar[i];
            Parametro& p = params[size_t(i)];
            p.anulavel = (v.sqltype & 1) != 0;
            p.tipo = short(v.sqltype & ~1);
            p.escala = v.sqlscale;
            p.subtipo = v.sqlsubtype;
            p.nulo = -1;
            v.sqltype = short(p.tipo | 1);
            v.sqldata = p.fixo;
            v.sqlind = &p.nulo;
            if (v.sqllen > short(sizeof p.fixo)) {
                // a NULL until set: an empty text, so no description points past a buffer
                p.texto = QByteArray(2, '\0');
                v.sqltype = SQL_VARYING | 1;
                v.sqllen = 0;
                v.sqldata = p.texto.data();
            }
        }
    }

    // The parameter i about to take a value (nullptr when there is none).
    XSQLVAR* var(int i)
    {
        if (i < 0 || i >= int(params.size()))
            return nullptr;
        Parametro& p = params[size_t(i)];
        p.nulo = 0;
        if (!p.recusa.isNull())
            p.recusa = QString();
        p.motivoRecusa = 0;
        p.blob = false;
        return &entrada->sqlvar[i];
    }

    // Describes parameter i as a value of the engine's kind `tipo` held in its fixed
    // buffer. Every field is set, so nothing of an earlier value of another kind (a
    // text's buffer, its length, a scale) is left behind.
    XSQLVAR* fixa(int i, short tipo, short tamanho, short escala = 0)
    {
        XSQLVAR* v = var(i);
        if (!v)
            return nullptr;
        Parametro& p = params[size_t(i)];
        v->sqltype = short(tipo | 1);
        v->sqllen = tamanho;
        v->sqlscale = escala;
        v->sqlsubtype = tipo == p.tipo ? p.subtipo : 0;
        v->sqldata = p.fixo;
        return v;
    }

    void poeDouble(int i, double x)
    {
        if (fixa(i, SQL_DOUBLE, sizeof(double)))
            std::memcpy(params[size_t(i)].fixo, &x, sizeof x);
    }

    // x × 10^de as a whole number of scale `para` (both ≤ 0), rounded half away from zero
    // when it has more decimals than that, as the engine rounds; false past 64 bits.
    static bool Reescala(qint64 x, int de, int para, qint64* w)
    {
        if (de == para) {
            *w = x;
            return true;
        }
        if (de > para)
            return de - para <= 18 && !__builtin_mul_overflow(x, qint64(Potencia10(de - para)), w);
        if (para - de > 18) {
            *w = 0;
            return true;
        }
        const qint64 f = qint64(Potencia10(para - de));
        qint64 q = x / f;
        const qint64 r = x % f;
        // |r| < f ≤ 10^18, so 2|r| fits
        if ((r < 0 ? -r : r) * 2 >= f)
            q += x < 0 ? -1 : 1;
        *w = q;
        return true;
    }

    // The value set last for parameter i is past every number its column holds: NULL when
    // asked (foraDaFaixaComoNulo), else refused at executa as the engine refuses it.
    void foraDaFaixa(int i, const QString& valor, long motivo = isc_numeric_out_of_range)
    {
        var(i);
        Parametro& p = params[size_t(i)];
        p.nulo = -1;
        if (foraNulo)
            return;
        p.recusa = QStringLiteral("Parameter %1: %2 is past the range of its column").arg(i + 1).arg(valor);
        p.motivoRecusa = motivo;
    }

    // A whole number past the signed 64-bit range: past every whole-number or scaled
    // column's; a floating-point parameter takes it as a double and any other as its text,
    // as they take a signed one.
    void poeSemSinal(int i, quint64 x)
    {
        if (x <= quint64(std::numeric_limits<qint64>::max()))
            return poeInteiro(i, qint64(x));
        if (i < 0 || i >= int(params.size()))
            return;
        const Parametro& p = params[size_t(i)];
        if (p.tipo == SQL_BOOLEAN)
            return poeInteiro(i, 1);
        if (Numerico(p.tipo) || p.tipo == SQL_NULL)
            return foraDaFaixa(i, QString::number(x));
        if (Flutuante(p.tipo))
            return poeEscalado(i, double(x));
        poeTexto(i, QByteArray::number(x));
    }

    // The exact number x × 10^escala (escala ≤ 0). A whole-number parameter (SMALLINT,
    // INTEGER, BIGINT, NUMERIC and DECIMAL among them) takes it in its own type and scale,
    // rounded half away from zero to its decimals, so the engine takes it as it is; one past
    // that type's range is never wrapped (see foraDaFaixa). Any other parameter takes it as
    // a 64-bit number of that scale, which the engine converts.
    void poeInt64(int i, qint64 x, short escala)
    {
        if (i < 0 || i >= int(params.size()))
            return;
        Parametro& p = params[size_t(i)];
        // the parameter's own scale and a value of its type, as a restore binds nearly
        // every number: only the value changes when it held one of these before
        if (p.escala == escala && p.recusa.isNull() && !p.blob) {
            XSQLVAR& v = entrada->sqlvar[i];
            const bool descrito = v.sqltype == short(p.tipo | 1) && v.sqlscale == escala && v.sqldata == p.fixo;
            if (descrito && p.tipo == SQL_LONG && x >= std::numeric_limits<qint32>::min()
                && x <= std::numeric_limits<qint32>::max()) {
                const qint32 w = qint32(x);
                std::memcpy(p.fixo, &w, sizeof w);
                p.nulo = 0;
                return;
            }
            if (descrito && p.tipo == SQL_INT64) {
                std::memcpy(p.fixo, &x, sizeof x);
                p.nulo = 0;
                return;
            }
            if (descrito && p.tipo == SQL_SHORT && x >= std::numeric_limits<qint16>::min()
                && x <= std::numeric_limits<qint16>::max()) {
                const qint16 w = qint16(x);
                std::memcpy(p.fixo, &w, sizeof w);
                p.nulo = 0;
                return;
            }
        }
        if (!Numerico(p.tipo) || p.escala > 0) {
            if (fixa(i, SQL_INT64, sizeof(qint64), escala))
                std::memcpy(p.fixo, &x, sizeof x);
            return;
        }
        qint64 w = 0;
        bool cabe = Reescala(x, escala, p.escala, &w);
        if (p.tipo == SQL_SHORT)
            cabe = cabe && w >= std::numeric_limits<qint16>::min() && w <= std::numeric_limits<qint16>::max();
        else if (p.tipo == SQL_LONG)
            cabe = cabe && w >= std::numeric_limits<qint32>::min() && w <= std::numeric_limits<qint32>::max();
        if (!cabe)
            return foraDaFaixa(i, TextoEscalado(x, -escala));
        if (p.tipo == SQL_SHORT) {
            const qint16 v = qint16(w);
            if (fixa(i, SQL_SHORT, sizeof v, p.escala))
                std::memcpy(p.fixo, &v, sizeof v);
        } else if (p.tipo == SQL_LONG) {
            const qint32 v = qint32(w);
            if (fixa(i, SQL_LONG, sizeof v, p.escala))
                std::memcpy(p.fixo, &v, sizeof v);
        } else if (fixa(i, SQL_INT64, sizeof w, p.escala)) {
            std::memcpy(p.fixo, &w, sizeof w);
        }
    }

    static bool Numerico(short tipo) { return tipo == SQL_SHORT || tipo == SQL_LONG || tipo == SQL_INT64; }
    static bool Flutuante(short tipo) { return tipo == SQL_FLOAT || tipo == SQL_DOUBLE || tipo == SQL_D_FLOAT; }

    // A number with the parameter's decimals, rounded in decimal (EscalaReal): x × 10^s in
    // double would lose the last digits of a NUMERIC(18,3) above about 9·10^12.
    void poeEscalado(int i, double x)
    {
        if (i < 0 || i >= int(params.size()))
            return;
        Parametro& p = params[size_t(i)];
        if (Flutuante(p.tipo) || p.tipo == SQL_NULL)
            return poeDouble(i, x);
        if (Numerico(p.tipo)) {
            const int decimais = p.escala < 0 ? -p.escala : 0;
            qint64 w = 0;
            if (EscalaReal(x, decimais, &w))
                return poeInt64(i, w, short(-decimais));
            // past every whole number of that scale (the engine itself takes a double at the
            // very edge of the range and wraps it)
            return foraDaFaixa(i, QString::number(x, 'g', 17));
        }
        // texts, dates and the rest: the engine converts the number's text
        poeTexto(i, QByteArray::number(x, 'g', 17));
    }

    void poeInteiro(int i, qint64 x)
    {
        if (i < 0 || i >= int(params.size()))
            return;
        Parametro& p = params[size_t(i)];
        if (p.tipo == SQL_BOOLEAN) {
            if (fixa(i, SQL_BOOLEAN, 1))
                p.fixo[0] = x != 0;
            return;
        }
        if (Numerico(p.tipo) || p.tipo == SQL_NULL)
            return poeInt64(i, x, 0);
        if (Flutuante(p.tipo))
            return poeEscalado(i, double(x));
        poeTexto(i, QByteArray::number(x));
    }

    void poeTexto(int i, const QByteArray& bytes) { poeTexto(i, bytes.constData(), bytes.size()); }

    void poeTexto(int i, const char* bytes, qsizetype n)
    {
        XSQLVAR* v = var(i);
        if (!v)
            return;
        Parametro& p = params[size_t(i)];
        if (n > kTextoMaximo && p.tipo == SQL_BLOB) {
            // longer than a text parameter: the BLOB itself, written when the statement runs
            p.texto = QByteArray(bytes, n);
            p.blob = true;
            return;
        }
        if (n > kTextoMaximo) {
            // refused at executa rather than cut: a shortened text would be stored as if whole
            p.recusa = QStringLiteral("Parameter %1: a text of %2 bytes is longer than the %3 a parameter takes")
                           .arg(i + 1)
                           .arg(n)
                           .arg(kTextoMaximo);
            p.motivoRecusa = isc_string_truncation;
            p.nulo = -1;
            return;
        }
        p.texto.resize(n + 2);
        const quint16 len = quint16(n);
        std::memcpy(p.texto.data(), &len, 2);
        if (n > 0)
            std::memcpy(p.texto.data() + 2, bytes, size_t(n));
        v->sqltype = SQL_VARYING | 1;
        v->sqlscale = 0;
        v->sqllen = short(n);
        v->sqldata = p.texto.data();
        v->sqlsubtype = p.tipo == SQL_TEXT || p.tipo == SQL_VARYING ? p.subtipo : 0;
    }

    // Writes the BLOBs of long values in the transaction tr and binds their ids.
    bool escreveBlobs(isc_tr_handle tr)
    {
        for (size_t k = 0; k < params.size(); ++k) {
            Parametro& p = params[k];
            if (!p.blob || p.nulo)
                continue;
            isc_blob_handle h = 0;
            ISC_QUAD id{};
            if (isc_create_blob2(st, &banco, &tr, &h, &id, 0, nullptr))
                return falha("Unable to create BLOB", QSqlError::StatementError);
            for (qsizetype pos = 0; pos < p.texto.size(); pos += kTextoMaximo) {
                const qsizetype n = std::min<qsizetype>(kTextoMaximo, p.texto.size() - pos);
                if (isc_put_segment(st, &h, static_cast<unsigned short>(n), p.texto.constData() + pos)) {
                    falha("Unable to write BLOB", QSqlError::StatementError);
                    ISC_STATUS_ARRAY s2{};
                    isc_cancel_blob(s2, &h);
                    return false;
                }
            }
            if (isc_close_blob(st, &h))
                return falha("Unable to write BLOB", QSqlError::StatementError);
            XSQLVAR& v = entrada->sqlvar[k];
            v.sqltype = SQL_BLOB | 1;
            v.sqllen = sizeof(ISC_QUAD);
            v.sqlscale = 0;
            v.sqlsubtype = p.subtipo;
            v.sqldata = p.fixo;
            std::memcpy(p.fixo, &id, sizeof id);
        }
        return true;
    }

    // An instant in 1/10000 s from 1970 (the engine's own resolution), the wall clock
    // taken as UTC.
    void poeDezMilesimos(int i, qint64 t)
    {
        if (i < 0 || i >= int(params.size()))
            return;
        Parametro& p = params[size_t(i)];
        constexpr qint64 porDia = kMsDia * 10;
        qint64 dia = t / porDia;
        qint64 resto = t % porDia;
        if (resto < 0) {
            resto += porDia;
            --dia;
        }
        // a day the engine's 32-bit day count cannot hold would wrap into another date
        if (dia + kDiaEpoca < std::numeric_limits<ISC_DATE>::min() || dia + kDiaEpoca > std::numeric_limits<ISC_DATE>::max())
            return foraDaFaixa(i, QString::number(t), isc_datetime_range_exceeded);
        ISC_TIMESTAMP ts;
        ts.timestamp_date = ISC_DATE(dia + kDiaEpoca);
        ts.timestamp_time = ISC_TIME(resto);
        if (p.tipo == SQL_TYPE_DATE) {
            if (fixa(i, SQL_TYPE_DATE, sizeof(ISC_DATE)))
                std::memcpy(p.fixo, &ts.timestamp_date, sizeof(ISC_DATE));
        } else if (p.tipo == SQL_TYPE_TIME) {
            if (fixa(i, SQL_TYPE_TIME, sizeof(ISC_TIME)))
                std::memcpy(p.fixo, &ts.timestamp_time, sizeof(ISC_TIME));
        } else if (fixa(i, SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP))) {
            std::memcpy(p.fixo, &ts, sizeof ts);
        }
    }
};

Comando::Comando(const QSqlDatabase& db) : d(std::make_unique<Dados>()) { d->conexao = db.connectionName(); }

Comando::~Comando() = default;

const QSqlError& Comando::erro() const { return d->erro; }

const Diagnostico& Comando::diagnostico() const { return d->diag; }

bool Comando::preparado() const { return d->stmt != 0; }

int Comando::parametros() const { return int(d->params.size()); }

bool Comando::prepara(const QString& sql)
{
    d->erro = QSqlError();
    d->diag = {};
    d->sql = sql;
    d->liberaComando();
    d->nomes.clear();
    d->params.clear();
    d->cols.clear();
    if (!d->anexa())
        return false;
    // named placeholders become positional ones
    QString texto;
    texto.reserve(sql.size());
    QChar aspas;
    int posicao = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!aspas.isNull()) {
            texto += c;
            if (c == aspas)
                aspas = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            aspas = c;
            texto += c;
        } else if (c == u'?') {
            ++posicao;
            texto += c;
        } else if (c == u':' && i + 1 < sql.size() && CaractereNome(sql.at(i + 1))
                   && (i == 0 || sql.at(i - 1) != u':')) {
            qsizetype j = i + 1;
            while (j < sql.size() && CaractereNome(sql.at(j)))
                ++j;
            d->nomes[sql.mid(i + 1, j - i - 1).toUpper()].append(posicao++);
            texto += u'?';
            i = j - 1;
        } else {
            texto += c;
        }
    }
    const QByteArray bytes = Codifica(texto);
    if (isc_dsql_allocate_statement(d->st, &d->banco, &d->stmt)) {
        d->stmt = 0;
        return d->falha("Could not allocate statement", QSqlError::StatementError);
    }
    isc_tr_handle tr = d->transacao();
    if (!tr)
        return false;
    if (!d->saida)
        d->saida = NovaDescricao(1);
    if (isc_dsql_prepare(d->st, &tr, &d->stmt, 0, bytes.constData(), SQL_DIALECT_V6, d->saida)) {
        d->falha("Could not prepare statement", QSqlError::StatementError);
        d->liberaComando();
        return false;
    }
    // A description too small for the statement's columns (or parameters) is made anew at
    // their number and described again.
    auto cresce = [&](XSQLDA*& desc, bool entrada) {
        if (desc->sqld <= desc->sqln)
            return true;
        const int n = desc->sqld;
        std::free(desc);
        desc = NovaDescricao(n);
        const bool falhou = entrada ? isc_dsql_describe_bind(d->st, &d->stmt, SQL_DIALECT_V6, desc)
                                    : isc_dsql_describe(d->st, &d->stmt, SQL_DIALECT_V6, desc);
        if (falhou) {
            d->falha(entrada ? "Could not describe input statement" : "Could not describe statement",
                     QSqlError::StatementError);
            d->liberaComando();
            return false;
        }
        return true;
    };
    if (!cresce(d->saida, false))
        return false;
    if (!d->entrada)
        d->entrada = NovaDescricao(1);
    d->entrada->sqld = 0;
    if (isc_dsql_describe_bind(d->st, &d->stmt, SQL_DIALECT_V6, d->entrada)) {
        d->falha("Could not describe input statement", QSqlError::StatementError);
        d->liberaComando();
        return false;
    }
    if (!cresce(d->entrada, true))
        return false;
    // the kind of statement
    char item = isc_info_sql_stmt_type;
    char res[16] = {};
    if (isc_dsql_sql_info(d->st, &d->stmt, 1, &item, sizeof res, res) == 0 && res[0] == isc_info_sql_stmt_type) {
        const short len = short(isc_vax_integer(res + 1, 2));
        d->tipoComando = int(isc_vax_integer(res + 3, len));
    }
    d->select = d->tipoComando == isc_info_sql_stmt_select || d->tipoComando == isc_info_sql_stmt_select_for_upd;
    d->preparaSaida();
    d->preparaEntrada();
    // a transaction begun only to prepare in ends here; executa begins the one it runs in
    return d->terminaPropria();
}

// As the driver does: NULL where the column takes it; in a NOT NULL one a number's zero
// or an empty text (other kinds stay NULL and the engine refuses them).
void Comando::ligaNulo(int i)
{
    if (i < 0 || i >= int(d->params.size()))
        return;
    const Parametro& p = d->params[size_t(i)];
    if (!p.anulavel) {
        switch (p.tipo) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return d->poeInteiro(i, 0);
        case SQL_TEXT:
        case SQL_VARYING: return d->poeTexto(i, QByteArray());
        default: break;
        }
    }
    d->var(i);
    d->params[size_t(i)].nulo = -1;
}

void Comando::ligaInteiro(int i, qint64 v) { d->poeInteiro(i, v); }

void Comando::ligaEscalado(int i, qint64 inteiro, int decimais)
{
    if (i < 0 || i >= int(d->params.size()))
        return;
    if (decimais < 0 || decimais > 18) {
        d->var(i);
        d->params[size_t(i)].recusa = QStringLiteral("Parameter %1: %2 decimals").arg(i + 1).arg(decimais);
        d->params[size_t(i)].nulo = -1;
        return;
    }
    // the engine converts the exact number to the parameter's type and scale
    d->poeInt64(i, inteiro, short(-decimais));
}

void Comando::ligaReal(int i, double v)
{
    if (std::isnan(v))
        return ligaNulo(i);
    d->poeEscalado(i, v);
}

void Comando::ligaTexto(int i, const QString& v)
{
    if (v.isNull())
        return ligaNulo(i);
    d->poeTexto(i, Codifica(v));
}

void Comando::ligaMsecs(int i, qint64 msecs)
{
    qint64 t = 0;
    // beyond every date the engine keeps: refused as it refuses one
    if (__builtin_mul_overflow(msecs, qint64(10), &t))
        return d->foraDaFaixa(i, QString::number(msecs), isc_datetime_range_exceeded);
    d->poeDezMilesimos(i, t);
}

void Comando::ligaDezMilesimos(int i, qint64 dezMilesimos) { d->poeDezMilesimos(i, dezMilesimos); }

void Comando::ligaUtf8(int i, const char* bytes, qsizetype n) { d->poeTexto(i, bytes, n); }

void Comando::ligaDataHora(int i, const QDateTime& v)
{
    if (!v.isValid())
        return ligaNulo(i);
    ligaMsecs(i, (v.date().toJulianDay() - kJulianoDia0 - kDiaEpoca) * kMsDia + v.time().msecsSinceStartOfDay());
}

void Comando::liga(int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return ligaNulo(i);
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return ligaInteiro(i, v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: return d->poeSemSinal(i, v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return ligaReal(i, v.toDouble());
    case QMetaType::QDateTime: return ligaDataHora(i, v.toDateTime());
    case QMetaType::QDate: return ligaDataHora(i, QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        return t.isValid() ? ligaMsecs(i, (kDiaBase1899 - kDiaEpoca) * kMsDia + t.msecsSinceStartOfDay())
                           : ligaNulo(i);
    }
    case QMetaType::QByteArray: return d->poeTexto(i, v.toByteArray());
    default: return ligaTexto(i, v.toString());
    }
}

void Comando::liga(const QString& nome, const QVariant& v)
{
    QString n = nome.toUpper();
    if (n.startsWith(u':'))
        n.remove(0, 1);
    const auto it = d->nomes.constFind(n);
    if (it == d->nomes.constEnd())
        return;
    for (int i : *it)
        liga(i, v);
}

bool Comando::executa()
{
    d->erro = QSqlError();
    d->diag = {};
    if (d->sql.isEmpty() || (!d->stmt && !d->desanexado)) {
        d->erro = QSqlError(QStringLiteral("Statement not prepared"), QString(), QSqlError::StatementError);
        return false;
    }
    if (!d->emPe() && !preparaDeNovo())
        return false;
    d->fechaCursor();
    for (const Parametro& p : d->params)
        if (!p.recusa.isEmpty()) {
            RecusaComoOMotor(p, &d->erro, &d->diag);
            return false;
        }
    if (d->exigeQt && !modData::TransacaoDoDriver(d->banco)) {
        d->erro = QSqlError(QStringLiteral("No transaction open on the connection"), QString(),
                            QSqlError::TransactionError);
        return false;
    }
    isc_tr_handle tr = d->transacao();
    if (!tr)
        return false;
    // a statement of its own transaction began while no Qt transaction was open: with
    // one open now, the earlier is done
    if (tr != d->propria && !d->terminaPropria())
        return false;
    if (!d->escreveBlobs(tr)) {
        if (tr == d->propria) {
            ISC_STATUS_ARRAY s2{};
            isc_rollback_transaction(s2, &d->propria);
            d->propria = 0;
        }
        return false;
    }
    XSQLDA* entrada = d->params.empty() ? nullptr : d->entrada;
    if (d->select) {
        if (isc_dsql_execute(d->st, &tr, &d->stmt, SQL_DIALECT_V6, entrada)) {
            d->falha("Unable to execute query", QSqlError::StatementError);
            if (tr == d->propria) {
                ISC_STATUS_ARRAY s2{};
                isc_rollback_transaction(s2, &d->propria);
                d->propria = 0;
            }
            return false;
        }
        d->cursor = true;
        d->emUso = tr;
        return true;
    }
    XSQLDA* saida = d->cols.empty() ? nullptr : d->saida;
    if (isc_dsql_execute2(d->st, &tr, &d->stmt, SQL_DIALECT_V6, entrada, saida)) {
        d->falha("Unable to execute query", QSqlError::StatementError);
        if (tr == d->propria) {
            ISC_STATUS_ARRAY s2{};
            isc_rollback_transaction(s2, &d->propria);
            d->propria = 0;
        }
        return false;
    }
    if (tr == d->propria)
        return d->terminaPropria();
    return true;
}

// The connection was closed and opened again (or removed and added again) since the
// statement was prepared: the same text on the connection's attachment now, with the
// values set so far.
bool Comando::preparaDeNovo()
{
    std::vector<Parametro> antes = std::move(d->params);
    std::vector<XSQLVAR> descricao;
    if (d->entrada && !antes.empty())
        descricao.assign(d->entrada->sqlvar, d->entrada->sqlvar + antes.size());
    if (!prepara(d->sql)) {
        // the values stay for a later try (the buffers moved whole, so the description
        // still points into them)
        if (d->entrada && size_t(d->entrada->sqln) >= antes.size()) {
            std::copy(descricao.begin(), descricao.end(), d->entrada->sqlvar);
            d->entrada->sqld = short(antes.size());
            d->params = std::move(antes);
        }
        d->desanexado = true;
        return false;
    }
    bool iguais = d->params.size() == antes.size();
    for (size_t k = 0; iguais && k < antes.size(); ++k) {
        const Parametro& p = d->params[k];
        const Parametro& a = antes[k];
        iguais = p.tipo == a.tipo && p.escala == a.escala && p.subtipo == a.subtipo && p.anulavel == a.anulavel;
    }
    if (!iguais) {
        d->erro = QSqlError(QStringLiteral("The connection was opened again and the statement's parameters changed:"
                                           " set them again"),
                            QString(), QSqlError::StatementError);
        return false;
    }
    for (size_t k = 0; k < antes.size(); ++k) {
        Parametro& p = d->params[k];
        Parametro& a = antes[k];
        const bool fixo = descricao[k].sqldata == a.fixo;
        p.nulo = a.nulo;
        std::memcpy(p.fixo, a.fixo, sizeof p.fixo);
        p.texto = std::move(a.texto);
        p.recusa = std::move(a.recusa);
        p.motivoRecusa = a.motivoRecusa;
        p.blob = a.blob;
        XSQLVAR& v = d->entrada->sqlvar[k];
        v.sqltype = descricao[k].sqltype;
        v.sqllen = descricao[k].sqllen;
        v.sqlscale = descricao[k].sqlscale;
        v.sqlsubtype = descricao[k].sqlsubtype;
        v.sqldata = fixo ? p.fixo : p.texto.data();
    }
    return true;
}

void Comando::exigeTransacaoAberta(bool exige) { d->exigeQt = exige; }

void Comando::foraDaFaixaComoNulo(bool nulo) { d->foraNulo = nulo; }

qint64 Comando::linhasAfetadas()
{
    if (!d->stmt)
        return -1;
    char item = isc_info_sql_records;
    char res[64] = {};
    if (isc_dsql_sql_info(d->st, &d->stmt, 1, &item, sizeof res, res) || res[0] != isc_info_sql_records)
        return -1;
    qint64 n = 0;
    const char* p = res + 3;
    while (p < res + sizeof res - 7 && *p != isc_info_end) {
        const char tipo = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const qint64 v = isc_vax_integer(p, len);
        p += len;
        if (tipo == isc_info_req_insert_count || tipo == isc_info_req_update_count
            || tipo == isc_info_req_delete_count)
            n += v;
    }
    return n;
}

bool Leitura::proxima()
{
    if (!d->cursor)
        return false;
    const ISC_STATUS r = isc_dsql_fetch(d->st, &d->stmt, SQL_DIALECT_V6, d->saida);
    if (r == 0)
        return true;
    if (r == 100) {
        d->fechaCursor();
        d->terminaPropria();
        return false;
    }
    d->falha("Could not fetch next item", QSqlError::StatementError);
    d->fechaCursor();
    ISC_STATUS_ARRAY s2{};
    if (d->propria)
        isc_rollback_transaction(s2, &d->propria);
    d->propria = 0;
    return false;
}

void Leitura::fecha()
{
    d->fechaCursor();
    d->terminaPropria();
}

int Leitura::colunas() const { return int(d->cols.size()); }

QString Leitura::nome(int i) const { return i >= 0 && i < colunas() ? d->cols[size_t(i)].nome : QString(); }

int Leitura::indice(const QString& nome) const
{
    for (size_t i = 0; i < d->cols.size(); ++i)
        if (d->cols[i].nome.compare(nome, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Tipo Leitura::tipo(int i) const { return i >= 0 && i < colunas() ? d->cols[size_t(i)].kind : Tipo::Nulo; }

int Leitura::escala(int i) const { return i >= 0 && i < colunas() ? -d->cols[size_t(i)].escala : 0; }

namespace {

template <typename T>
T Le(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

bool Leitura::nulo(int i) const { return nulo(i, d->buf.data()); }

qsizetype Leitura::tamanhoLinha() const { return qsizetype(d->tamanhoLinha); }

const char* Leitura::linha() const { return d->buf.data(); }

bool Leitura::nulo(int i, const char* linha) const
{
    return i < 0 || i >= colunas() || d->cols[size_t(i)].lugar.nulo(linha);
}

qint64 Leitura::escalado(int i, const char* linha) const
{
    return nulo(i, linha) ? 0 : d->cols[size_t(i)].lugar.escalado(linha);
}

qint64 Leitura::dezMilesimos(int i, const char* linha) const
{
    return nulo(i, linha) ? 0 : d->cols[size_t(i)].lugar.dezMilesimos(linha);
}

QByteArrayView Leitura::textoBruto(int i, const char* linha) const
{
    return nulo(i, linha) ? QByteArrayView() : d->cols[size_t(i)].lugar.texto(linha);
}

LugarColuna Leitura::lugar(int i) const { return i >= 0 && i < colunas() ? d->cols[size_t(i)].lugar : LugarColuna{}; }

qint64 Leitura::dezMilesimos(int i) const { return dezMilesimos(i, d->buf.data()); }

namespace {

qint64 InteiroBruto(const XSQLVAR& v, short tipo)
{
    switch (tipo) {
    case SQL_SHORT: return Le<short>(v.sqldata);
    case SQL_LONG: return Le<ISC_LONG>(v.sqldata);
    case SQL_INT64: return Le<ISC_INT64>(v.sqldata);
    default: return 0;
    }
}

}  // namespace

double Leitura::real(int i) const
{
    if (nulo(i))
        return 0;
    const XSQLVAR& v = d->saida->sqlvar[i];
    const Saida& c = d->cols[size_t(i)];
    switch (c.tipo) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        const qint64 x = InteiroBruto(v, c.tipo);
        return Escalado(x, c.escala);
    }
    case SQL_FLOAT: return double(Le<float>(v.sqldata));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Le<double>(v.sqldata);
    case SQL_BOOLEAN: return *v.sqldata ? 1 : 0;
    case SQL_TEXT:
    case SQL_VARYING: return texto(i).trimmed().toDouble();
    default: return 0;
    }
}

qint64 Leitura::inteiro(int i) const
{
    if (nulo(i))
        return 0;
    const Saida& c = d->cols[size_t(i)];
    if ((c.tipo == SQL_SHORT || c.tipo == SQL_LONG || c.tipo == SQL_INT64) && c.escala >= 0)
        return InteiroBruto(d->saida->sqlvar[i], c.tipo);
    return qint64(std::llround(real(i)));
}

qint64 Leitura::escalado(int i) const { return escalado(i, d->buf.data()); }

qint64 Leitura::msecs(int i) const
{
    if (nulo(i))
        return 0;
    const XSQLVAR& v = d->saida->sqlvar[i];
    switch (d->cols[size_t(i)].tipo) {
    case SQL_TIMESTAMP: {
        const ISC_TIMESTAMP ts = Le<ISC_TIMESTAMP>(v.sqldata);
        return (qint64(ts.timestamp_date) - kDiaEpoca) * kMsDia + qint64(ts.timestamp_time / 10);
    }
    case SQL_TYPE_DATE: return (qint64(Le<ISC_DATE>(v.sqldata)) - kDiaEpoca) * kMsDia;
    case SQL_TYPE_TIME: return (kDiaBase1899 - kDiaEpoca) * kMsDia + qint64(Le<ISC_TIME>(v.sqldata) / 10);
    default: return 0;
    }
}

QDateTime Leitura::dataHora(int i) const
{
    if (nulo(i))
        return {};
    const XSQLVAR& v = d->saida->sqlvar[i];
    switch (d->cols[size_t(i)].tipo) {
    case SQL_TIMESTAMP: {
        const ISC_TIMESTAMP ts = Le<ISC_TIMESTAMP>(v.sqldata);
        return QDateTime(QDate::fromJulianDay(qint64(ts.timestamp_date) + kJulianoDia0),
                         QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)));
    }
    case SQL_TYPE_DATE:
        return QDateTime(QDate::fromJulianDay(qint64(Le<ISC_DATE>(v.sqldata)) + kJulianoDia0), QTime(0, 0));
    case SQL_TYPE_TIME:
        return QDateTime(QDate(1899, 12, 30), QTime::fromMSecsSinceStartOfDay(int(Le<ISC_TIME>(v.sqldata) / 10)));
    default: return {};
    }
}

QByteArray Leitura::bytes(int i) const
{
    if (nulo(i))
        return {};
    const XSQLVAR& v = d->saida->sqlvar[i];
    switch (d->cols[size_t(i)].tipo) {
    case SQL_TEXT: return QByteArray(v.sqldata, v.sqllen);
    case SQL_VARYING: return QByteArray(v.sqldata + 2, Le<quint16>(v.sqldata));
    case SQL_BLOB: {
        ISC_QUAD id = Le<ISC_QUAD>(v.sqldata);
        isc_blob_handle blob = 0;
        ISC_STATUS_ARRAY s{};
        if (isc_open_blob2(s, &d->banco, &d->emUso, &blob, &id, 0, nullptr)) {
            d->erro = ErroMotor(s, "Unable to open BLOB", QSqlError::StatementError);
            return {};
        }
        QByteArray r;
        char pedaco[16384];
        for (;;) {
            unsigned short lidos = 0;
            const ISC_STATUS st = isc_get_segment(s, &blob, &lidos, sizeof pedaco, pedaco);
            if (st == isc_segstr_eof)
                break;
            if (st != 0 && st != isc_segment) {
                // a part is no value: the caller sees the error, not a shortened text
                d->erro = ErroMotor(s, "Unable to read BLOB", QSqlError::StatementError);
                r = QByteArray();
                break;
            }
            r.append(pedaco, lidos);
        }
        ISC_STATUS_ARRAY s2{};
        isc_close_blob(s2, &blob);
        return r;
    }
    default: return {};
    }
}

QString Leitura::texto(int i) const
{
    if (nulo(i))
        return {};
    const XSQLVAR& v = d->saida->sqlvar[i];
    const Saida& c = d->cols[size_t(i)];
    switch (c.tipo) {
    case SQL_TEXT: return Decodifica(v.sqldata, v.sqllen);
    case SQL_VARYING: return Decodifica(v.sqldata + 2, Le<quint16>(v.sqldata));
    case SQL_BLOB: {
        const QByteArray b = bytes(i);
        return Decodifica(b.constData(), b.size());
    }
    default: return valor(i).toString();
    }
}

QByteArrayView Leitura::textoBruto(int i) const { return textoBruto(i, d->buf.data()); }

QVariant Leitura::valor(int i) const
{
    if (i < 0 || i >= colunas())
        return {};
    const Saida& c = d->cols[size_t(i)];
    if (nulo(i)) {
        switch (c.kind) {
        case Tipo::Inteiro:
            return QVariant(c.tipo == SQL_INT64 ? QMetaType(QMetaType::LongLong) : QMetaType(QMetaType::Int));
        case Tipo::Real: return QVariant(QMetaType(QMetaType::Double));
        case Tipo::Texto: return QVariant(QMetaType(QMetaType::QString));
        case Tipo::DataHora: return QVariant(QMetaType(QMetaType::QDateTime));
        case Tipo::Data: return QVariant(QMetaType(QMetaType::QDate));
        case Tipo::Hora: return QVariant(QMetaType(QMetaType::QTime));
        case Tipo::Logico: return QVariant(QMetaType(QMetaType::Bool));
        case Tipo::Binario: return QVariant(QMetaType(QMetaType::QByteArray));
        case Tipo::Nulo: return {};
        }
        return {};
    }
    if (c.tipo == SQL_BLOB)
        return bytes(i);  // the driver hands every BLOB as bytes
    switch (c.kind) {
    case Tipo::Inteiro:
        return c.tipo == SQL_INT64 ? QVariant(inteiro(i)) : QVariant(int(inteiro(i)));
    case Tipo::Real: return real(i);
    case Tipo::Texto: return texto(i);
    case Tipo::DataHora: return dataHora(i);
    case Tipo::Data: return dataHora(i).date();
    case Tipo::Hora: return dataHora(i).time();
    case Tipo::Logico: return real(i) != 0;
    case Tipo::Binario: return bytes(i);
    case Tipo::Nulo: return {};
    }
    return {};
}

}  // namespace nativo
