/*
 * Steps through the rows of an open cursor and decodes the current row's columns into numbers,
 * dates, bytes, texts and variants. A successful proxima must come first; the getters then read
 * that row until the next fetch replaces it. One group of getters follows the pointers in
 * d->saida, the other applies a column's LugarColuna to row bytes, either d->buf or a row the
 * caller passes. NULL and an index out of range both read as zero or empty, so only nulo tells a
 * real zero from a missing value.
 */
#include "NativoInterno.h"
#include "NativoEscala.h"

#include <QDateTime>
#include <cmath>
#include <cstring>

namespace nativo {

namespace {

// The column's scale is an exponent of ten, the opposite sign of a count of decimals: -2 goes on
// as 2.
double Escalado(qint64 x, int escala) { return RealEscalado(x, -escala); }

}  // namespace

bool Leitura::proxima()
{
    if (!d->cursor)
        return false;
    // The first fetch is given the full description; the shorter one can take its place only after
    // a row has arrived. The getters read through d->saida and d->buf whichever was passed.
    XSQLDA* descricao = d->formatoFixado && d->linhaComoMensagem ? &d->primeiraColuna : d->saida;
    const ISC_STATUS r = isc_dsql_fetch(d->st, &d->stmt, SQL_DIALECT_V6, descricao);
    if (r == 0) {
        d->formatoFixado = true;
        return true;
    }
    // 100 is the end of the rows, not an error: false is returned without calling falha, so the
    // caller must look at the error to tell the two apart.
    if (r == 100) {
        d->fechaCursor();
        d->terminaPropria();
        return false;
    }
    d->falha("Could not fetch next item", QSqlError::StatementError);
    d->fechaCursor();
    // The rollback gets a status array of its own, so its outcome does not overwrite the fetch
    // error in d->st.
    ISC_STATUS_ARRAY s2{};
    if (d->propria)
        isc_rollback_transaction(s2, &d->propria);
    // Zeroed even when the rollback fails, so the handle is not used again.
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

// Case is ignored and the first of two equal names wins. The -1 for an unknown name may go
// straight to the getters, which treat it as NULL.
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
    // Copied rather than cast, since a value inside a row's bytes need not be aligned for T.
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

bool Leitura::nulo(int i) const { return nulo(i, d->buf.data()); }

qsizetype Leitura::tamanhoLinha() const { return qsizetype(d->tamanhoLinha); }

const char* Leitura::linha() const { return d->buf.data(); }

// The index is checked before cols is touched, and the other getters lean on that order. The row
// passed must have the layout of d->buf.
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

// The view owns no bytes: it must not outlive the row it was taken from.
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
    // CHAR values come padded with blanks, hence the trim; a text that is no number gives 0.
    case SQL_VARYING: return texto(i).trimmed().toDouble();
    default: return 0;
    }
}

qint64 Leitura::inteiro(int i) const
{
    if (nulo(i))
        return 0;
    const Saida& c = d->cols[size_t(i)];
    // Whole numbers skip the double, which is exact only to 53 bits: 9007199254740993 would come
    // back as 9007199254740992.
    if ((c.tipo == SQL_SHORT || c.tipo == SQL_LONG || c.tipo == SQL_INT64) && c.escala >= 0)
        return InteiroBruto(d->saida->sqlvar[i], c.tipo);
    // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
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
        // The engine counts time in ten-thousandths of a second, so 123456 becomes 12345 ms, the
        // last digit dropped. The day is widened first because days times milliseconds outgrow 32
        // bits.
        return (qint64(ts.timestamp_date) - kDiaEpoca) * kMsDia + qint64(ts.timestamp_time / 10);
    }
    case SQL_TYPE_DATE: return (qint64(Le<ISC_DATE>(v.sqldata)) - kDiaEpoca) * kMsDia;
    // A time alone is placed on the base day of 1899, as dataHora does and as liga does when
    // binding a QTime.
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
    // The first two bytes hold the length actually used; the text starts after them.
    case SQL_VARYING: return QByteArray(v.sqldata + 2, Le<quint16>(v.sqldata));
    case SQL_BLOB: {
        ISC_QUAD id = Le<ISC_QUAD>(v.sqldata);
        isc_blob_handle blob = 0;
        ISC_STATUS_ARRAY s{};
        // The BLOB is opened under d->emUso, so that transaction must still be active when the
        // column is read. On failure the result is empty and d->erro holds the reason.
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
            // isc_segment means the segment is longer than the buffer and the next call continues
            // it: 40000 bytes arrive as 16384, 16384 and 7232.
            if (st != 0 && st != isc_segment) {
                // a part is no value: the caller sees the error, not a shortened text
                d->erro = ErroMotor(s, "Unable to read BLOB", QSqlError::StatementError);
                r = QByteArray();
                break;
            }
            r.append(pedaco, lidos);
        }
        // Reached after a failed read too, so the handle is released either way.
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
        // Decoded only once whole, since a character's bytes may be split between two segments.
        const QByteArray b = bytes(i);
        return Decodifica(b.constData(), b.size());
    }
    // No endless recursion through real: it calls texto only for the two text types, handled
    // above.
    default: return valor(i).toString();
    }
}

QByteArrayView Leitura::textoBruto(int i) const { return textoBruto(i, d->buf.data()); }

QVariant Leitura::valor(int i) const
{
    if (i < 0 || i >= colunas())
        return {};
    const Saida& c = d->cols[size_t(i)];
    // A NULL still carries its column's type, with the same Int or LongLong choice as a value
    // below.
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
    // Tested before the kind, so a text BLOB also comes as bytes; texto gives it decoded.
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
