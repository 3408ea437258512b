#include "ArquivoSQLite.h"

#include <QFileInfo>
#include <sqlite3.h>

#include "Textos.h"

namespace modArquivo {

namespace {
// As the Qt driver waits for another connection's lock.
constexpr int EsperaBloqueioSQLiteMs = 5000;
}  // namespace

ArquivoSQLite::~ArquivoSQLite()
{
    fecha();
}

bool ArquivoSQLite::abre(const QString& caminho, bool somenteLeitura)
{
    fecha();
    erro_.clear();
    if (somenteLeitura && !QFileInfo(caminho).isFile()) {
        erro_ = TextoRes(22063).arg(caminho);
        return false;
    }
    int modo = somenteLeitura ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    modo |= SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(caminho.toUtf8().constData(), &db_, modo, nullptr) != SQLITE_OK) {
        anotaErro("Error opening database");
        fecha();
        return false;
    }
    sqlite3_busy_timeout(db_, EsperaBloqueioSQLiteMs);
    sqlite3_extended_result_codes(db_, 1);
    // the file opens lazily: one that is not a SQLite database shows itself here
    if (numero(QStringLiteral("SELECT COUNT(*) FROM SQLITE_MASTER")) < 0) {
        const QString e = erro_;
        fecha();
        erro_ = e;
        return false;
    }
    return true;
}

void ArquivoSQLite::fecha()
{
    if (db_) {
        if (!sqlite3_get_autocommit(db_))
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void ArquivoSQLite::anotaErro(const char* oque)
{
    const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
    erro_ = msg + QLatin1Char(' ') + QLatin1String(oque);
}

bool ArquivoSQLite::executa(const QString& sql)
{
    if (!db_) {
        erro_ = QStringLiteral("Driver not loaded");
        return false;
    }
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        anotaErro("Unable to execute statement");
        return false;
    }
    return true;
}

bool ArquivoSQLite::inicia()
{
    if (db_ && sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    anotaErro("Unable to begin transaction");
    return false;
}

bool ArquivoSQLite::confirma()
{
    if (db_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    anotaErro("Unable to commit transaction");
    return false;
}

void ArquivoSQLite::desfaz()
{
    if (emTransacao())
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool ArquivoSQLite::emTransacao() const
{
    return db_ && !sqlite3_get_autocommit(db_);
}

std::optional<QString> ArquivoSQLite::tipoObjeto(const QString& nome)
{
    ComandoSQLite q(*this);
    if (!q.prepara(QStringLiteral("SELECT type FROM SQLITE_MASTER WHERE name=? COLLATE NOCASE")))
        return std::nullopt;
    q.ligaTexto(0, nome);
    if (q.proxima())
        return q.texto(0).toLower();
    if (q.falhou())
        return std::nullopt;
    return QString();
}

qint64 ArquivoSQLite::numero(const QString& sql)
{
    ComandoSQLite q(*this);
    if (!q.prepara(sql))
        return -1;
    if (!q.proxima())
        return q.falhou() ? -1 : 0;
    return q.inteiro(0);
}

ComandoSQLite::~ComandoSQLite()
{
    finaliza();
}

void ComandoSQLite::finaliza()
{
    if (st_)
        sqlite3_finalize(st_);
    st_ = nullptr;
    indices_.clear();
    indexado_ = false;
}

bool ComandoSQLite::prepara(const QString& sql)
{
    finaliza();
    falhou_ = false;
    if (!arq_.handle()) {
        falhou_ = true;
        return false;
    }
    const QByteArray texto = sql.toUtf8();
    if (sqlite3_prepare_v2(arq_.handle(), texto.constData(), int(texto.size()), &st_, nullptr) != SQLITE_OK || !st_) {
        arq_.anotaErro("Unable to execute statement");
        finaliza();
        falhou_ = true;
        return false;
    }
    return true;
}

void ComandoSQLite::ligaNulo(int i)
{
    sqlite3_bind_null(st_, i + 1);
}

void ComandoSQLite::ligaInteiro(int i, qint64 v)
{
    sqlite3_bind_int64(st_, i + 1, v);
}

void ComandoSQLite::ligaReal(int i, double v)
{
    sqlite3_bind_double(st_, i + 1, v);
}

void ComandoSQLite::ligaUtf8(int i, const char* p, int n)
{
    // a text, never NULL, even when empty
    sqlite3_bind_text(st_, i + 1, p ? p : "", n, SQLITE_TRANSIENT);
}

void ComandoSQLite::ligaTexto(int i, const QString& s)
{
    sqlite3_bind_text16(st_, i + 1, s.unicode(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

void ComandoSQLite::ligaBytes(int i, const QByteArray& b)
{
    sqlite3_bind_blob(st_, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void ComandoSQLite::ligaUtf8Fixo(int i, const char* p, int n)
{
    sqlite3_bind_text(st_, i + 1, p ? p : "", n, SQLITE_STATIC);
}

void ComandoSQLite::ligaUtf16Fixo(int i, const char* p, int bytes)
{
    sqlite3_bind_text16(st_, i + 1, p ? p : "", bytes, SQLITE_STATIC);
}

void ComandoSQLite::ligaBytesFixo(int i, const char* p, int n)
{
    sqlite3_bind_blob(st_, i + 1, p ? p : "", n, SQLITE_STATIC);
}

void ComandoSQLite::liga(int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return ligaNulo(i);
    switch (v.typeId()) {
    case QMetaType::QByteArray: return ligaBytes(i, v.toByteArray());
    case QMetaType::Int:
    case QMetaType::Bool: sqlite3_bind_int(st_, i + 1, v.toInt()); return;
    case QMetaType::Double: return ligaReal(i, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong: return ligaInteiro(i, v.toLongLong());
    case QMetaType::QDateTime: return ligaTexto(i, v.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime: return ligaTexto(i, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    case QMetaType::QString: return ligaTexto(i, v.toString());
    default: return ligaTexto(i, v.toString());
    }
}

bool ComandoSQLite::proxima()
{
    if (!st_)
        return false;
    const int r = sqlite3_step(st_);
    if (r == SQLITE_ROW)
        return true;
    if (r != SQLITE_DONE) {
        arq_.anotaErro("Unable to fetch row");
        falhou_ = true;
    }
    sqlite3_reset(st_);
    return false;
}

bool ComandoSQLite::executa()
{
    falhou_ = false;
    while (proxima()) {
    }
    return !falhou_;
}

int ComandoSQLite::colunas() const
{
    return st_ ? sqlite3_column_count(st_) : 0;
}

QString ComandoSQLite::nome(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(st_, i));
}

int ComandoSQLite::indice(const QString& n) const
{
    if (!indexado_) {
        // made once a statement: planning a table of many columns asks for each of them
        for (int i = colunas() - 1; i >= 0; --i)
            indices_.insert(nome(i).toCaseFolded(), i);
        indexado_ = true;
    }
    return indices_.value(n.toCaseFolded(), -1);
}

bool ComandoSQLite::nulo(int i) const
{
    return sqlite3_column_type(st_, i) == SQLITE_NULL;
}

int ComandoSQLite::tipo(int i) const
{
    return sqlite3_column_type(st_, i);
}

qint64 ComandoSQLite::inteiro(int i) const
{
    return sqlite3_column_int64(st_, i);
}

double ComandoSQLite::real(int i) const
{
    return sqlite3_column_double(st_, i);
}

QString ComandoSQLite::texto(int i) const
{
    const void* p = sqlite3_column_text16(st_, i);
    const int n = sqlite3_column_bytes16(st_, i);
    return p ? QString(static_cast<const QChar*>(p), n / int(sizeof(QChar))) : QString();
}

const char* ComandoSQLite::utf8(int i, int* n) const
{
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    *n = sqlite3_column_bytes(st_, i);
    return p ? p : "";
}

QVariant ComandoSQLite::valor(int i) const
{
    switch (sqlite3_column_type(st_, i)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st_, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st_, i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st_, i)), sqlite3_column_bytes(st_, i)));
    case SQLITE_NULL: return QVariant(QMetaType(QMetaType::QString));
    default: return QVariant(texto(i));
    }
}

}  // namespace modArquivo
