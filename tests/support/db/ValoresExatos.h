#pragma once
// Numbers written into exact columns, checked by the text the engine itself makes of
// what it stored (CAST(... AS VARCHAR(40))), never by a double read back, which would
// hide a last digit lost on the way.
//
// TabelaExata() makes a table with a column of each exact kind the schema has (NUMERIC
// of every precision and scale it uses, SMALLINT, INTEGER, BIGINT) and a DOUBLE; Casos()
// are the values every write path must store as written there: a double rounded in
// decimal at the column's scale (its shortest text, half away from zero), a whole number
// as it is, and one past the column's range refused, never wrapped or cut.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <limits>
#include <string>
#include <vector>

namespace ValoresExatos {

inline constexpr const char* kRecusado = nullptr;

struct Caso {
    const char* coluna;
    QVariant valor;
    const char* guardado;  // the engine's text of the stored value; "NULL"; kRecusado
};

// ID INTEGER key; the columns are named after their kind.
inline QString TabelaExata(const QString& nome = QStringLiteral("EX_COLUNAS"))
{
    return QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, N183 NUMERIC(18,3), N186 NUMERIC(18,6), "
                          "N184 NUMERIC(18,4), N152 NUMERIC(15,2), N153 NUMERIC(15,3), N92 NUMERIC(9,2), "
                          "N52 NUMERIC(5,2), S SMALLINT, I INTEGER, B BIGINT, D DOUBLE PRECISION)")
        .arg(nome);
}

inline std::vector<Caso> Casos()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {
        // a counter of 2^32 − 1 times a multiplier of 65535, in thousandths
        {"N183", 281470681677825.0, "281470681677825.000"},
        {"N183", -281470681677825.0, "-281470681677825.000"},
        {"N183", 9000000000000.125, "9000000000000.125"},
        {"N183", -9000000000000.125, "-9000000000000.125"},
        {"N183", 4503599627370495.5, "4503599627370495.500"},
        {"N183", 1.0005, "1.001"},
        {"N183", -1.0005, "-1.001"},
        {"N183", QVariant(qlonglong(9007199254740993)), "9007199254740993.000"},
        {"N183", 9223372036854774.0, "9223372036854774.000"},
        {"N183", 9223372036854776.0, kRecusado},  // just past the 64-bit thousandths
        {"N183", -9300000000000000.0, kRecusado},
        {"N183", QStringLiteral("1.0005"), "1.001"},
        {"N183", nan, "NULL"},
        {"N186", 1234567.1234565, "1234567.123457"},
        {"N186", -0.0000005, "-0.000001"},
        {"N186", 9223372036854.775, "9223372036854.775000"},
        {"N186", 9300000000000.0, kRecusado},
        {"N184", 0.00005, "0.0001"},
        {"N184", 922337203685477.5, "922337203685477.5000"},
        {"N184", 1e15, kRecusado},
        {"N152", 4503599627370495.5, "4503599627370495.50"},
        {"N152", 1.005, "1.01"},
        {"N152", -1.005, "-1.01"},
        {"N152", 0.29, "0.29"},
        {"N152", 92233720368547758.0, kRecusado},
        {"N153", -2.6745, "-2.675"},
        {"N92", 21474836.47, "21474836.47"},
        {"N92", -21474836.48, "-21474836.48"},
        {"N92", 21474836.48, kRecusado},  // 2^31 hundredths
        {"N92", -21474836.49, kRecusado},
        {"N92", 1.005, "1.01"},
        {"N52", 0.125, "0.13"},
        {"N52", -0.125, "-0.13"},
        {"S", 2.5, "3"},
        {"S", -2.5, "-3"},
        {"S", 32767.0, "32767"},
        {"S", -32768, "-32768"},
        {"S", 32767.5, kRecusado},
        {"S", 40000, kRecusado},
        {"S", -32769, kRecusado},
        {"I", 2147483647, "2147483647"},
        {"I", -2147483648.0, "-2147483648"},
        {"I", 2147483647.5, kRecusado},
        {"I", 3e9, kRecusado},
        {"I", QVariant(qlonglong(3000000000)), kRecusado},
        {"B", QVariant(qlonglong(9007199254740993)), "9007199254740993"},
        {"B", QVariant(std::numeric_limits<qlonglong>::max()), "9223372036854775807"},
        {"B", 4503599627370495.5, "4503599627370496"},
        {"B", -4503599627370495.5, "-4503599627370496"},
        {"B", 1e19, kRecusado},
    };
}

// The engine's text of a column of the row where `condicao` holds; "NULL" for a null,
// "(no row)" when none.
inline QString Guardado(const QSqlDatabase& db, const QString& tabela, const QString& coluna, const QString& condicao)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM %2 WHERE %3").arg(coluna, tabela, condicao)))
        return QStringLiteral("(failed: %1)").arg(q.lastError().text());
    if (!q.next())
        return QStringLiteral("(no row)");
    return q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString();
}

// What a case shows in a failure message.
inline std::string Descreve(const Caso& c)
{
    return QStringLiteral("%1 <- %2 %3")
        .arg(QString::fromLatin1(c.coluna), QString::fromLatin1(c.valor.typeName()),
             c.valor.typeId() == QMetaType::Double ? QString::number(c.valor.toDouble(), 'g', 17) : c.valor.toString())
        .toStdString();
}

}  // namespace ValoresExatos
