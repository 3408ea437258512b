#include "ColunasBanco.h"

#include "Nativo.h"
#include "Textos.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace modArquivo {

namespace {

// Firebird's codes in RDB$FIELDS.RDB$FIELD_TYPE
enum : int {
    FbSmallint = 7,
    FbInteger = 8,
    FbFloat = 10,
    FbDate = 12,
    FbTime = 13,
    FbChar = 14,
    FbBigint = 16,
    FbBoolean = 23,
    FbDouble = 27,
    FbTimestamp = 35,
    FbVarchar = 37,
    FbBlob = 261,
};

void AnotaErroColunas(QString* erro, const QString& t)
{
    if (erro)
        *erro = t;
}

int PrecisaoPadrao(int tipo)
{
    return tipo == FbSmallint ? 4 : tipo == FbInteger ? 9 : 18;
}

// The columns of the tables bound as %1, each table's in their order; the first field
// names the table.
const char* const SelectColunas =
    "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SUB_TYPE,0),"
    " COALESCE(F.RDB$FIELD_PRECISION,0), COALESCE(F.RDB$FIELD_SCALE,0),"
    " COALESCE(F.RDB$CHARACTER_LENGTH,F.RDB$FIELD_LENGTH), F.RDB$DIMENSIONS,"
    " CASE WHEN F.RDB$COMPUTED_BLR IS NULL THEN 0 ELSE 1 END,"
    " COALESCE(RF.RDB$NULL_FLAG,F.RDB$NULL_FLAG,0)"
    " FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME=RF.RDB$FIELD_SOURCE"
    " WHERE RF.RDB$RELATION_NAME IN (%1) ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION";

enum class LinhaColuna { Tomada, Calculada, SemRegra };

// The column of one row of SelectColunas; SemRegra with *erro set when it has no archive rule.
LinhaColuna ColunaDaLinha(const QSqlQuery& q, const QString& tabela, ColunaBanco* c, QString* erro)
{
    c->nome = q.value(1).toString();
    const int tipo = q.value(2).toInt();
    const int subtipo = q.value(3).toInt();
    c->precisao = q.value(4).toInt();
    c->escala = -q.value(5).toInt();
    c->tamanho = q.value(6).toInt();
    c->obrigatoria = q.value(9).toInt() != 0;
    if (!q.value(7).isNull()) {
        *erro = TextoRes(22074).arg(tabela, c->nome);
        return LinhaColuna::SemRegra;
    }
    if (q.value(8).toInt() != 0)
        return LinhaColuna::Calculada;  // not stored, nothing to copy
    switch (tipo) {
    case FbSmallint:
    case FbInteger:
    case FbBigint:
        if (c->escala > 0 || subtipo == 1 || subtipo == 2) {
            c->genero = GeneroColuna::Decimal;
            c->largo = tipo == FbBigint;
            if (c->precisao <= 0)
                c->precisao = PrecisaoPadrao(tipo);
        } else {
            c->genero = GeneroColuna::Inteiro;
            c->curto = tipo == FbSmallint;
        }
        break;
    case FbFloat:
        c->genero = GeneroColuna::Real;
        c->dupla = false;
        break;
    case FbDouble: c->genero = GeneroColuna::Real; break;
    case FbDate: c->genero = GeneroColuna::Data; break;
    case FbTime: c->genero = GeneroColuna::Hora; break;
    case FbTimestamp: c->genero = GeneroColuna::DataHora; break;
    case FbChar: c->genero = GeneroColuna::Char; break;
    case FbVarchar: c->genero = GeneroColuna::Texto; break;
    case FbBoolean: c->genero = GeneroColuna::Logico; break;
    case FbBlob: c->genero = subtipo == 1 ? GeneroColuna::TextoLongo : GeneroColuna::Binario; break;
    default:
        *erro = TextoRes(22075).arg(tabela, c->nome).arg(tipo);
        return LinhaColuna::SemRegra;
    }
    return LinhaColuna::Tomada;
}

// false, with the database's own text or, when it gave none (closed), a text of ours
bool FalhaLeitura(const QSqlQuery& q, QString* erro)
{
    const QString t = q.lastError().text().trimmed();
    AnotaErroColunas(erro, t.isEmpty() ? TextoRes(22076) : t);
    return false;
}

QString Marcas(qsizetype n)
{
    QString m;
    for (qsizetype i = 0; i < n; ++i)
        m += i ? QStringLiteral(",?") : QStringLiteral("?");
    return m;
}

// Runs sql over the tables `nomes`, bound where it says %1.
bool ExecutaPorTabelas(QSqlQuery& q, const QString& sql, const QStringList& nomes, QString* erro)
{
    q.setForwardOnly(true);
    const bool preparada = q.prepare(sql.arg(Marcas(nomes.size())));
    for (const QString& t : nomes)
        q.addBindValue(t);
    return (preparada && q.exec()) || FalhaLeitura(q, erro);
}

// The columns of each of `nomes` (upper case) into lidas; false with *erro when the
// database could not be read.
bool LeColunas(QSqlDatabase db, const QStringList& nomes, QHash<QString, TabelaBanco>* lidas, QString* erro)
{
    QSqlQuery q(db);
    if (!ExecutaPorTabelas(q, QString::fromLatin1(SelectColunas), nomes, erro))
        return false;
    while (q.next()) {
        TabelaBanco& t = (*lidas)[q.value(0).toString()];
        if (!t.erro.isEmpty())
            continue;
        ColunaBanco c;
        switch (ColunaDaLinha(q, q.value(0).toString(), &c, &t.erro)) {
        case LinhaColuna::Tomada: t.colunas.append(c); break;
        case LinhaColuna::Calculada: break;
        case LinhaColuna::SemRegra: t.colunas.clear(); break;
        }
    }
    return !q.lastError().isValid() || FalhaLeitura(q, erro);
}

// The primary key of each of `nomes` (upper case) into lidas.
bool LeChaves(QSqlDatabase db, const QStringList& nomes, QHash<QString, TabelaBanco>* lidas, QString* erro)
{
    QSqlQuery q(db);
    if (!ExecutaPorTabelas(q,
                           QStringLiteral("SELECT TRIM(RC.RDB$RELATION_NAME), TRIM(RC.RDB$CONSTRAINT_NAME),"
                                          " TRIM(RC.RDB$INDEX_NAME), TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC"
                                          " LEFT JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME=RC.RDB$INDEX_NAME"
                                          " WHERE RC.RDB$CONSTRAINT_TYPE='PRIMARY KEY' AND RC.RDB$RELATION_NAME IN (%1)"
                                          " ORDER BY RC.RDB$RELATION_NAME, S.RDB$FIELD_POSITION"),
                           nomes, erro))
        return false;
    while (q.next()) {
        TabelaBanco& t = (*lidas)[q.value(0).toString()];
        if (t.restricaoChave.isEmpty()) {
            t.restricaoChave = q.value(1).toString();
            t.indiceChave = q.value(2).toString();
        }
        if (!q.value(3).isNull())
            t.chave << q.value(3).toString();
    }
    return !q.lastError().isValid() || FalhaLeitura(q, erro);
}

}  // namespace

bool ColunasTabela(QSqlDatabase db, const QString& tabela, QList<ColunaBanco>* colunas, QString* erro)
{
    colunas->clear();
    const QString nome = tabela.toUpper();
    QHash<QString, TabelaBanco> lidas;
    if (!LeColunas(db, {nome}, &lidas, erro))
        return false;
    const TabelaBanco& t = lidas[nome];
    if (!t.erro.isEmpty() || t.colunas.isEmpty()) {
        AnotaErroColunas(erro, t.erro.isEmpty() ? TextoRes(22077).arg(tabela) : t.erro);
        return false;
    }
    *colunas = t.colunas;
    return true;
}

bool LeTabelasBanco(QSqlDatabase db, const QStringList& tabelas, QHash<QString, TabelaBanco>* lidas, QString* erro)
{
    AnotaErroColunas(erro, {});
    QStringList nomes;
    for (const QString& t : tabelas)
        if (!nomes.contains(t.toUpper()))
            nomes << t.toUpper();
    QHash<QString, TabelaBanco> novas;
    if (nomes.isEmpty())
        return true;
    if (!LeColunas(db, nomes, &novas, erro) || !LeChaves(db, nomes, &novas, erro))
        return false;
    for (const QString& nome : nomes) {
        TabelaBanco t = novas.value(nome);
        if (t.colunas.isEmpty() && t.erro.isEmpty())
            t.erro = TextoRes(22077).arg(nome);
        lidas->insert(nome, t);
    }
    return true;
}

QStringList ChavePrimaria(QSqlDatabase db, const QString& tabela, QString* erro)
{
    AnotaErroColunas(erro, {});
    const QString nome = tabela.toUpper();
    QHash<QString, TabelaBanco> lidas;
    if (!LeChaves(db, {nome}, &lidas, erro))
        return {};
    return lidas.value(nome).chave;
}

QString TipoSQLite(const ColunaBanco& c)
{
    switch (c.genero) {
    case GeneroColuna::Inteiro: return c.curto ? QStringLiteral("SMALLINT") : QStringLiteral("INTEGER");
    // "TEXT" gives the column text affinity: SQLite would turn a numeric-looking text
    // into a REAL and round anything beyond 15 digits. The first number is the digits
    // before the point: NUMERIC(15,2) is DECIMAL TEXT(13,2).
    case GeneroColuna::Decimal: return QStringLiteral("DECIMAL TEXT(%1,%2)").arg(c.precisao - c.escala).arg(c.escala);
    case GeneroColuna::Real: return c.dupla ? QString() : QStringLiteral("FLOAT");
    case GeneroColuna::Data: return QStringLiteral("DATE");
    case GeneroColuna::Hora: return QStringLiteral("TIME");
    case GeneroColuna::DataHora: return QStringLiteral("TIMESTAMP");
    case GeneroColuna::Char: return QStringLiteral("CHAR(%1)").arg(c.tamanho);
    case GeneroColuna::Texto: return QStringLiteral("VARCHAR(%1)").arg(c.tamanho);
    case GeneroColuna::TextoLongo: return QStringLiteral("TEXT");
    // no affinity: reals, bytes and 0/1 are kept as they are bound
    case GeneroColuna::Binario:
    case GeneroColuna::Logico: return {};
    }
    return {};
}

QString ExpressaoLeitura(const ColunaBanco& c)
{
    switch (c.genero) {
    case GeneroColuna::Decimal:
        return QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(c.nome);
    case GeneroColuna::Data:
    case GeneroColuna::Hora:
    case GeneroColuna::DataHora:
        return QStringLiteral("CAST(%1 AS VARCHAR(30))").arg(c.nome);
    case GeneroColuna::Logico:
        return QStringLiteral("CASE WHEN %1 IS NULL THEN NULL WHEN %1 THEN 1 ELSE 0 END").arg(c.nome);
    default:
        return c.nome;
    }
}

QVariant ValorSQLite(const ColunaBanco& c, const QVariant& valor)
{
    if (valor.isNull())
        return QVariant();
    switch (c.genero) {
    case GeneroColuna::Inteiro:
    case GeneroColuna::Logico:
        return valor.toLongLong();
    case GeneroColuna::Real:
        return valor.toDouble();
    case GeneroColuna::Binario:
        return valor.toByteArray();
    case GeneroColuna::Decimal:
    case GeneroColuna::Data:
    case GeneroColuna::Hora:
    case GeneroColuna::DataHora:
        return valor.toString().trimmed();
    default:
        return valor.toString();
    }
}

QString MarcadorBanco(const ColunaBanco& c)
{
    switch (c.genero) {
    case GeneroColuna::Decimal:
        return QStringLiteral("CAST(? AS VARCHAR(40))");
    case GeneroColuna::Data:
    case GeneroColuna::Hora:
    case GeneroColuna::DataHora:
        return QStringLiteral("CAST(? AS VARCHAR(30))");
    default:
        return QStringLiteral("?");
    }
}

QVariant ConverteValor(const ColunaBanco& c, const QVariant& valor, bool* ok)
{
    bool dummy;
    bool& certo = ok ? *ok : dummy;
    certo = true;
    if (valor.isNull() || !valor.isValid())
        return QVariant();
    const int tipo = valor.typeId();
    const bool numero = tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::UInt
                        || tipo == QMetaType::ULongLong || tipo == QMetaType::Double;
    const QString texto = valor.toString().trimmed();
    switch (c.genero) {
    case GeneroColuna::Inteiro:
    case GeneroColuna::Logico: {
        // A whole number as it is. A real, or a number's text, rounded half away from zero
        // as every double reaching a whole-number column is (EscalaReal), and as the engine
        // reads a decimal's text; past the 64-bit range it stays a double, which the
        // writer refuses as past the column's range.
        // (an unsigned one past the signed range as it is: the writer refuses it too)
        if (numero && tipo != QMetaType::Double)
            return tipo == QMetaType::ULongLong ? valor : QVariant(valor.toLongLong());
        double d = 0;
        if (numero) {
            d = valor.toDouble();
        } else {
            qint64 w = 0;
            if (nativo::LeDecimal(texto, 0, &w))
                return w;
            d = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&certo);
            if (!certo || std::isnan(d)) {
                certo = false;
                return QVariant();
            }
        }
        qint64 w = 0;
        if (nativo::EscalaReal(d, 0, &w))
            return w;
        return d;
    }
    case GeneroColuna::Real: {
        if (numero)
            return valor.toDouble();
        const double d = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&certo);
        return certo ? QVariant(d) : QVariant();
    }
    case GeneroColuna::Decimal: {
        if (tipo == QMetaType::Double) {
            // SQLite keeps a decimal as a REAL only when 15 digits hold it exactly: its
            // shortest text gives those digits back, rounded at the column's scale
            qint64 w = 0;
            if (!nativo::EscalaReal(valor.toDouble(), c.escala, &w))
                return valor.toDouble();  // past the range: the writer refuses it
            return nativo::TextoEscalado(w, c.escala);
        }
        if (numero)
            return valor.toString();  // never wrapped, an unsigned one neither
        static const QRegularExpression re(QStringLiteral("^[-+]?\\d+([.,]\\d*)?$"));
        if (!re.match(texto).hasMatch()) {
            certo = false;
            return QVariant();
        }
        return QString(texto).replace(QLatin1Char(','), QLatin1Char('.'));
    }
    case GeneroColuna::Data:
    case GeneroColuna::Hora:
    case GeneroColuna::DataHora: {
        static const QRegularExpression reData(
            QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:[ T](\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d{1,4})?)?))?$"));
        static const QRegularExpression reHora(QStringLiteral("^\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d{1,4})?)?$"));
        if (c.genero == GeneroColuna::Hora) {
            if (reHora.match(texto).hasMatch())
                return texto;
            const auto m = reData.match(texto);
            if (m.hasMatch() && !m.captured(2).isEmpty())
                return m.captured(2);
            certo = false;
            return QVariant();
        }
        const auto m = reData.match(texto);
        if (!m.hasMatch() || !QDate::fromString(m.captured(1), Qt::ISODate).isValid()) {
            certo = false;
            return QVariant();
        }
        if (c.genero == GeneroColuna::Data)
            return m.captured(1);
        return m.captured(2).isEmpty() ? m.captured(1) + QStringLiteral(" 00:00:00") : m.captured(1) + QLatin1Char(' ') + m.captured(2);
    }
    case GeneroColuna::Binario:
        return valor.toByteArray();
    case GeneroColuna::Char:
    case GeneroColuna::Texto:
    case GeneroColuna::TextoLongo:
        if (tipo == QMetaType::Double)
            return QString::number(valor.toDouble(), 'g', 17);
        return valor.toString();
    }
    certo = false;
    return QVariant();
}

bool CabeNaColuna(const ColunaBanco& c, const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return !c.obrigatoria;
    if ((c.genero != GeneroColuna::Char && c.genero != GeneroColuna::Texto) || c.tamanho <= 0)
        return true;
    QString t = valor.toString();
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t.size() <= c.tamanho;
}

QString CriaTabelaSQLite(const QString& tabela, const QList<ColunaBanco>& colunas)
{
    QStringList defs;
    for (const ColunaBanco& c : colunas)
        defs << c.nome + QLatin1Char(' ') + TipoSQLite(c);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(tabela, defs.join(QLatin1Char(',')));
}

}  // namespace modArquivo
