#include "Dialeto.h"

#include "Gravacao.h"
#include "TrataErro.h"

#include <QRegularExpression>
#include <QSqlQuery>

ErroQuelmar ErroBanco(const QSqlError& erro)
{
    return ErroQuelmar(CodigoErroBanco(erro), erro.text(), QStringLiteral("Firebird"));
}

void ExecutaOuLanca(QSqlQuery& q)
{
    if (!q.exec())
        throw ErroBanco(q.lastError());
}

void ExecutaOuLanca(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql))
        throw ErroBanco(q.lastError());
}

bool ExecutaInsistindo(QSqlQuery& q, int vezes)
{
    for (int i = 1;; ++i) {
        if (q.exec())
            return true;
        if (i >= vezes || ClassificaErro(q.lastError()) != TipoErroBanco::Bloqueio)
            return false;
        // Prepared again: outside a transaction of the connection the driver keeps the
        // failed statement's own transaction, a snapshot that would meet the same conflict
        // again; preparing ends it, and the next run begins a fresh one.
        const QVariantList valores = q.boundValues();
        if (!q.prepare(q.lastQuery()))
            return false;
        for (const QVariant& v : valores)
            q.addBindValue(v);
    }
}

void PreparaOuLanca(QSqlQuery& q, const QString& sql)
{
    if (!q.prepare(sql))
        throw ErroBanco(q.lastError());
}

void ExecutaOuLanca(modData::Gravacao& q)
{
    if (!q.exec())
        throw ErroBanco(q.lastError());
}

void PreparaOuLanca(modData::Gravacao& q, const QString& sql)
{
    if (!q.prepare(sql))
        throw ErroBanco(q.lastError());
}

int CodigoErroBanco(const QSqlError& erro)
{
    bool ok = false;
    const int codigo = erro.nativeErrorCode().toInt(&ok);
    return ok ? codigo : 0;
}

TipoErroBanco ClassificaErro(const QSqlError& erro)
{
    if (erro.type() == QSqlError::NoError)
        return TipoErroBanco::Nenhum;
    switch (CodigoErroBanco(erro)) {
    case -803: return TipoErroBanco::Duplicado;
    case -913:
    case -901: return TipoErroBanco::Bloqueio;
    case -530: return TipoErroBanco::ChaveEstrangeira;
    case -607: return TipoErroBanco::Metadados;
    case -206: return TipoErroBanco::ColunaDesconhecida;
    case -204: return TipoErroBanco::TabelaDesconhecida;
    case -802:
    case -303: return TipoErroBanco::Truncamento;  // -303: a number past its column's range
    case -902:
    case -904:
    case -924: return TipoErroBanco::Conexao;
    default: break;
    }
    if (erro.type() == QSqlError::ConnectionError)
        return TipoErroBanco::Conexao;
    return TipoErroBanco::Outro;
}

QString DataHoraSQL(const QDateTime& dataHora)
{
    return QLatin1Char('\'') + dataHora.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"))
           + QLatin1Char('\'');
}

QString DataHoraSQL(const QDate& data)
{
    return DataHoraSQL(QDateTime(data, QTime(0, 0)));
}

QString DataSQL(const QDate& data)
{
    return QLatin1Char('\'') + data.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('\'');
}

QString DataSQL(const QDateTime& dataHora)
{
    return DataSQL(dataHora.date());
}

QString LimiteLinhas(qint32 linhas)
{
    return QStringLiteral("FIRST ") + QString::number(linhas);
}

QString SoDataSQL(const QString& expressao)
{
    return QStringLiteral("CAST(") + expressao + QStringLiteral(" AS DATE)");
}

CondicaoSQL FaixaHorariaSQL(const QString& expressao, const QString& inicio, const QString& fim)
{
    // only a plain (qualified) column name is ever written into the statement
    static const QRegularExpression coluna(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    if (!coluna.match(expressao).hasMatch())
        return {QStringLiteral("(1=0)"), {}};
    auto hora = [](const QString& texto) {
        const QString t = texto.trimmed();
        QTime h = QTime::fromString(t, QStringLiteral("H:mm:ss"));
        if (!h.isValid())
            h = QTime::fromString(t, QStringLiteral("H:mm"));
        return h.isValid() ? QVariant(h) : QVariant(QMetaType::fromType<QTime>());
    };
    const QVariant de = hora(inicio), ate = hora(fim);
    const QString h = QStringLiteral("CAST(") + expressao + QStringLiteral(" AS TIME)");
    if (!de.isNull() && !ate.isNull() && de.toTime() > ate.toTime())
        return {QStringLiteral("(%1 BETWEEN ? AND ? OR %1 BETWEEN ? AND ?)").arg(h),
                {de, QVariant(QTime(23, 59, 59)), QVariant(QTime(0, 0)), ate}};
    return {QStringLiteral("(%1 BETWEEN ? AND ?)").arg(h), {de, ate}};
}

bool ExecutaSQLTexto(QSqlDatabase db, const QString& sql, bool toleraDuplicado)
{
    return ExecutaSQL(db, sql, {}, toleraDuplicado);
}

bool ExecutaSQL(QSqlDatabase db, const QString& sql, const QVariantList& parametros,
                bool toleraDuplicado, QSqlError* erro)
{
    if (!db.isOpen()) {
        if (erro)
            *erro = QSqlError(QStringLiteral("connection not open"), {}, QSqlError::ConnectionError);
        return false;
    }
    QSqlError falha;
    bool ok = false;
    if (parametros.isEmpty()) {
        QSqlQuery q(db);
        ok = q.exec(sql);
        falha = q.lastError();
    } else {
        modData::Gravacao q(db);
        if (q.prepare(sql)) {
            for (int i = 0; i < parametros.size(); ++i)
                q.bindValue(i, parametros.at(i));
            ok = q.exec();
        }
        falha = q.lastError();
    }
    if (erro)
        *erro = falha;
    if (ok)
        return true;
    return toleraDuplicado && ClassificaErro(falha) == TipoErroBanco::Duplicado;
}
