#include "NativoInterno.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace nativo {

namespace {

const double kPotencias[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double Potencia10(int n) { return n >= 0 && n <= 22 ? kPotencias[n] : std::pow(10.0, n); }

}  // namespace

XSQLVAR* Comando::Dados::var(int i)
{
    if (i < 0 || i >= int(params.size()))
        return nullptr;
    Parametro& p = params[size_t(i)];
    p.nulo = 0;
    if (!p.recusa.isNull())
        p.recusa = QString();
    p.motivoRecusa = 0;
    p.blob = false;
    p.direto = false;
    mudou(p);
    return &entrada->sqlvar[i];
}

XSQLVAR* Comando::Dados::fixa(int i, short tipo, short tamanho, short escala)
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
    p.direto = tipo == p.tipo && escala == p.escala;
    return v;
}

bool Comando::Dados::GuardaInteiro(Parametro& p, qint64 x)
{
    if (!GuardaInteiro(p.tipo, x, p.fixo))
        return false;
    p.nulo = 0;
    mudou(p);
    return true;
}

void Comando::Dados::poeDouble(int i, double x)
{
    if (i >= 0 && i < int(params.size()) && params[size_t(i)].direto && params[size_t(i)].tipo == SQL_DOUBLE) {
        Parametro& p = params[size_t(i)];
        std::memcpy(p.fixo, &x, sizeof x);
        p.nulo = 0;
        mudou(p);
        return;
    }
    if (fixa(i, SQL_DOUBLE, sizeof(double)))
        std::memcpy(params[size_t(i)].fixo, &x, sizeof x);
}

bool Comando::Dados::Reescala(qint64 x, int de, int para, qint64* w)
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

void Comando::Dados::foraDaFaixa(int i, const QString& valor, long motivo)
{
    var(i);
    Parametro& p = params[size_t(i)];
    p.nulo = -1;
    if (foraNulo)
        return;
    p.recusa = QStringLiteral("Parameter %1: %2 is past the range of its column").arg(i + 1).arg(valor);
    comRecusa = true;
    p.motivoRecusa = motivo;
}

void Comando::Dados::poeSemSinal(int i, quint64 x)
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

void Comando::Dados::poeInt64(int i, qint64 x, short escala)
{
    if (i < 0 || i >= int(params.size()))
        return;
    Parametro& p = params[size_t(i)];
    // the parameter's own scale and a value of its type, as a restore binds nearly
    // every number: only the value changes when it held one of these before
    if (p.escala == escala && p.direto && GuardaInteiro(p, x))
        return;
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

void Comando::Dados::poeEscalado(int i, double x)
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

void Comando::Dados::poeInteiro(int i, qint64 x)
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

void Comando::Dados::poeTexto(int i, const char* bytes, qsizetype n)
{
    XSQLVAR* v = var(i);
    if (!v)
        return;
    Parametro& p = params[size_t(i)];
    if (n > kTextoMaximo && p.tipo == SQL_BLOB) {
        // longer than a text parameter: the BLOB itself, written when the statement runs
        p.texto = QByteArray(bytes, n);
        p.blob = true;
        comBlob = true;
        return;
    }
    if (n > kTextoMaximo) {
        // refused at executa rather than cut: a shortened text would be stored as if whole
        p.recusa = QStringLiteral("Parameter %1: a text of %2 bytes is longer than the %3 a parameter takes")
                       .arg(i + 1)
                       .arg(n)
                       .arg(kTextoMaximo);
        comRecusa = true;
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

bool Comando::Dados::escreveBlobs(isc_tr_handle tr)
{
    if (!comBlob)
        return true;
    bool algum = false;
    for (size_t k = 0; k < params.size(); ++k) {
        Parametro& p = params[k];
        algum = algum || p.blob;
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
        // a new BLOB each run: its id goes into the message again
        mudou(p);
        XSQLVAR& v = entrada->sqlvar[k];
        v.sqltype = SQL_BLOB | 1;
        v.sqllen = sizeof(ISC_QUAD);
        v.sqlscale = 0;
        v.sqlsubtype = p.subtipo;
        v.sqldata = p.fixo;
        std::memcpy(p.fixo, &id, sizeof id);
    }
    comBlob = algum;
    return true;
}

bool Comando::Dados::Instante(qint64 t, ISC_TIMESTAMP* ts)
{
    return InstanteMotor(t, ts);
}

bool InstanteMotor(qint64 t, ISC_TIMESTAMP* ts)
{
    constexpr qint64 porDia = kMsDia * 10;
    qint64 dia = t / porDia;
    qint64 resto = t % porDia;
    if (resto < 0) {
        resto += porDia;
        --dia;
    }
    // a day the engine's 32-bit day count cannot hold would wrap into another date
    if (dia + kDiaEpoca < std::numeric_limits<ISC_DATE>::min() || dia + kDiaEpoca > std::numeric_limits<ISC_DATE>::max())
        return false;
    ts->timestamp_date = ISC_DATE(dia + kDiaEpoca);
    ts->timestamp_time = ISC_TIME(resto);
    return true;
}

void Comando::Dados::poeDezMilesimos(int i, qint64 t)
{
    if (i < 0 || i >= int(params.size()))
        return;
    Parametro& p = params[size_t(i)];
    ISC_TIMESTAMP ts;
    if (!Instante(t, &ts))
        return foraDaFaixa(i, QString::number(t), isc_datetime_range_exceeded);
    if (p.direto && p.tipo == SQL_TIMESTAMP) {
        std::memcpy(p.fixo, &ts, sizeof ts);
        p.nulo = 0;
        mudou(p);
    } else if (p.tipo == SQL_TYPE_DATE) {
        if (fixa(i, SQL_TYPE_DATE, sizeof(ISC_DATE)))
            std::memcpy(p.fixo, &ts.timestamp_date, sizeof(ISC_DATE));
    } else if (p.tipo == SQL_TYPE_TIME) {
        if (fixa(i, SQL_TYPE_TIME, sizeof(ISC_TIME)))
            std::memcpy(p.fixo, &ts.timestamp_time, sizeof(ISC_TIME));
    } else if (fixa(i, SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP))) {
        std::memcpy(p.fixo, &ts, sizeof ts);
    }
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
        d->comRecusa = true;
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
    // A number's text for a whole-number or NUMERIC parameter (a value typed into a box)
    // is read exactly, with either decimal separator, and bound at the parameter's scale:
    // rounded half away from zero, refused past its range, as the restore reads it. The
    // engine's own reading counts every digit typed into the column's type first (it
    // refused 2147483647.4 for an INTEGER) and takes no comma. Other texts go to the
    // engine as they are.
    if (i >= 0 && i < int(d->params.size()) && Dados::Numerico(d->params[size_t(i)].tipo)) {
        const int decimais = std::max(0, -int(d->params[size_t(i)].escala));
        qint64 inteiro = 0;
        if (LeDecimal(v, decimais, &inteiro))
            return d->poeInt64(i, inteiro, short(-decimais));
    }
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

inline bool Comando::Dados::PoeNaMensagem(Parametro& p, const FormaParametro& f, char* msg, const ValorLinha& v,
                                          const char* textos)
{
    using F = ValorLinha::Forma;
    short nulo = 0;
    if (p.direto && f.propria) {
        // the parameter and its place in the message both of its own type
        switch (v.forma) {
        case F::Nulo:
            if (!p.anulavel)
                return false;
            nulo = -1;
            break;
        case F::Inteiro:
            if (p.escala != 0 || !GuardaInteiro(p.tipo, v.numero, msg + f.valor))
                return false;
            break;
        case F::Escalado:
            if (p.escala != -short(v.decimais) || !GuardaInteiro(p.tipo, v.numero, msg + f.valor))
                return false;
            break;
        case F::Real:
            // NaN is NULL, which the single binding describes anew
            if (p.tipo != SQL_DOUBLE || std::isnan(v.real))
                return false;
            std::memcpy(msg + f.valor, &v.real, sizeof v.real);
            break;
        case F::Instante: {
            ISC_TIMESTAMP ts;
            if (p.tipo != SQL_TIMESTAMP || !Instante(v.numero, &ts))
                return false;
            std::memcpy(msg + f.valor, &ts, sizeof ts);
            break;
        }
        default: return false;
        }
    } else if (p.blob || !p.recusa.isEmpty()) {
        // what was set before must go (the single binding clears it)
        return false;
    } else if (v.forma == F::Nulo) {
        // only the indicator, whatever the place's type, as the single binding leaves it
        if (!p.anulavel)
            return false;
        nulo = -1;
    } else if (v.forma == F::Texto) {
        // a text into a text parameter's place as the single binding describes it (its
        // character set, no longer than the place)
        if ((p.tipo != SQL_TEXT && p.tipo != SQL_VARYING) || f.tipo != SQL_VARYING || f.escala != 0
            || f.subtipo != p.subtipo || v.tamanho < 0 || v.tamanho > f.tamanho || v.tamanho > kTextoMaximo)
            return false;
        // a place of the engine's own length takes as it is only what the engine takes so
        if (f.doMotor(p) && !NoLugarDoMotor(p.cabem, p.utf8, textos + v.numero, v.tamanho))
            return false;
        const quint16 len = quint16(v.tamanho);
        std::memcpy(msg + f.valor, &len, sizeof len);
        if (len > 0)
            std::memcpy(msg + f.valor + sizeof len, textos + v.numero, len);
    } else {
        return false;
    }
    std::memcpy(msg + f.nulo, &nulo, sizeof nulo);
    p.naMensagem = true;
    p.soNaMensagem = true;
    return true;
}

void Comando::Dados::devolveDaMensagem()
{
    const size_t n = std::min(params.size(), formas.size());
    for (size_t k = 0; k < n; ++k) {
        Parametro& p = params[k];
        if (p.soNaMensagem) {
            const FormaParametro& f = formas[k];
            const char* lugar = mensagem.data() + f.valor;
            std::memcpy(&p.nulo, mensagem.data() + f.nulo, sizeof p.nulo);
            if (p.nulo) {
                // the description stays, as for a NULL bound alone
            } else if (f.tipo == SQL_VARYING) {
                // a text, described as poeTexto describes it
                quint16 len = 0;
                std::memcpy(&len, lugar, sizeof len);
                p.texto = QByteArray(lugar, qsizetype(sizeof len) + len);
                XSQLVAR& v = entrada->sqlvar[k];
                v.sqltype = SQL_VARYING | 1;
                v.sqlscale = 0;
                v.sqllen = short(len);
                v.sqldata = p.texto.data();
                v.sqlsubtype = p.subtipo;
            } else {
                std::memcpy(p.fixo, lugar, size_t(f.tamanho));
            }
        }
        mudou(p);
    }
}

void Comando::ligaLinha(const ValorLinha* valores, int n, const char* textos, const QVariant* variantes)
{
    using F = ValorLinha::Forma;
    Dados& dd = *d;
    n = std::min(n, int(dd.params.size()));
    // a writer on an attachment of its own whose message is described: each value of a
    // parameter's own type goes straight into its place there, no other copy on the way
    const bool mensagem = dd.escritaPropria() && dd.formato && dd.formas.size() == dd.params.size();
    // held here: a store into the message's bytes may alias anything, and the vectors would
    // be read again for each value (no binding below reallocates them)
    Parametro* const params = dd.params.data();
    const Dados::FormaParametro* const formas = dd.formas.data();
    char* const msg = dd.mensagem.data();
    for (int i = 0; i < n; ++i) {
        const ValorLinha& v = valores[i];
        if (v.forma == F::Mantem || (mensagem && Dados::PoeNaMensagem(params[i], formas[i], msg, v, textos)))
            continue;
        Parametro& p = params[i];
        switch (v.forma) {
        case F::Mantem: break;
        case F::Nulo:
            // only the indicator changes: the description stays for the next value
            if (p.direto && p.anulavel) {
                p.nulo = -1;
                dd.mudou(p);
            } else {
                ligaNulo(i);
            }
            break;
        case F::Inteiro:
            if (!(p.direto && p.escala == 0 && dd.GuardaInteiro(p, v.numero)))
                d->poeInteiro(i, v.numero);
            break;
        case F::Escalado:
            if (!(p.direto && p.escala == -short(v.decimais) && dd.GuardaInteiro(p, v.numero)))
                ligaEscalado(i, v.numero, v.decimais);
            break;
        case F::Real: ligaReal(i, v.real); break;
        case F::Instante: d->poeDezMilesimos(i, v.numero); break;
        case F::Texto: d->poeTexto(i, textos + v.numero, v.tamanho); break;
        case F::Variante: liga(i, variantes[v.numero]); break;
        }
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

MensagemDireta::MensagemDireta() = default;
MensagemDireta::~MensagemDireta() = default;

bool MensagemDireta::poeLinha(char* msg, const ValorLinha* valores, int n, const char* textos) const
{
    if (n > colunas())
        return false;
    for (int i = 0; i < n; ++i)
        if (!poeValor(msg, i, valores[i], textos))
            return false;
    return true;
}

// The checks are those of Comando::Dados::PoeNaMensagem, on the places as they were
// described when the message was taken.
bool MensagemDireta::poeValor(char* msg, int i, const ValorLinha& v, const char* textos) const
{
    using F = ValorLinha::Forma;
    using L = LugarParametro::Forma;
    const LugarParametro& l = lugares_[size_t(i)];
    char* lugar = msg + l.valor;
    short nulo = 0;
    switch (v.forma) {
    case F::Mantem: return true;
    case F::Nulo:
        // only the indicator, whatever the place's type
        if (!l.anulavel)
            return false;
        nulo = -1;
        break;
    case F::Inteiro:
        if (l.escala != 0 || !l.guardaInteiro(v.numero, msg))
            return false;
        break;
    case F::Escalado: return poeEscalado(msg, i, v.numero, v.decimais);
    case F::Real:
        // NaN is NULL, which the single binding describes anew
        if (l.forma != L::Real || std::isnan(v.real))
            return false;
        std::memcpy(lugar, &v.real, sizeof v.real);
        break;
    case F::Instante: {
        ISC_TIMESTAMP ts;
        if (l.forma != L::DataHora || !InstanteMotor(v.numero, &ts))
            return false;
        std::memcpy(lugar, &ts, sizeof ts);
        break;
    }
    case F::Texto: {
        if (l.forma != L::Texto || v.tamanho < 0 || v.tamanho > l.tamanho
            || !NoLugarDoMotor(l.cabem, l.utf8, textos + v.numero, v.tamanho))
            return false;
        const quint16 len = quint16(v.tamanho);
        std::memcpy(lugar, &len, sizeof len);
        if (len > 0)
            std::memcpy(lugar + sizeof len, textos + v.numero, len);
        break;
    }
    case F::Variante: return false;
    }
    std::memcpy(msg + l.indicador, &nulo, sizeof nulo);
    return true;
}

}  // namespace nativo
