// The restore's attachment of its own (nativo::AnexoProprio, src/data/nativo/NativoProprio.cpp):
// its writes as the connection's, the writer's message and a row's values put straight into it,
// its transaction and its readings.
#include "NativoTeste.h"
#include "Transacoes.h"

#include <QDateTime>
#include <ibase.h>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace {

// A statement on an attachment of its own stores, converts and refuses every value as one
// on the connection: each binding below goes once through each (rows 1 and 2), and the
// outcome, the engine's codes and the stored value are the same.
TEST_F(NativoTeste, AnexoProprioGravaComoAConexao)
{
    using F = nativo::ValorLinha::Forma;
    using Liga = std::function<void(nativo::Comando&)>;
    struct Caso {
        const char* coluna;
        const char* como;
        Liga liga;
    };
    auto real = [](double v) { return [v](nativo::Comando& c) { c.ligaReal(1, v); }; };
    auto texto = [](const QString& t) { return [t](nativo::Comando& c) { c.ligaTexto(1, t); }; };
    auto variante = [](const QVariant& v) { return [v](nativo::Comando& c) { c.liga(1, v); }; };
    auto linha = [](nativo::ValorLinha v, const char* textos = "") {
        return [v, textos](nativo::Comando& c) {
            const nativo::ValorLinha l[2] = {{F::Mantem}, v};
            c.ligaLinha(l, 2, textos, nullptr);
        };
    };
    auto duplo = [](double x) {
        nativo::ValorLinha v{F::Real};
        v.real = x;
        return v;
    };
    nativo::ValorLinha utf8{F::Texto};
    utf8.numero = 0;
    utf8.tamanho = 12;  // "Ñandu ção" in UTF-8
    nativo::ValorLinha malformado{F::Texto};
    malformado.numero = 0;
    malformado.tamanho = 3;
    QString longo;
    for (int i = 0; longo.size() < 40000; ++i)
        longo += QStringLiteral("ç%1 ").arg(i);
    const qint64 porDia = qint64(86400) * 10000;
    const Caso casos[] = {
        {"N3", "real 281470681677825", real(281470681677825.0)},
        {"N3", "real 9000000000000.125", real(9000000000000.125)},
        {"N3", "real past the range", real(9223372036854776.0)},
        {"N2", "real -1.125", real(-1.125)},
        {"N9", "real past an INTEGER", real(21474836.475)},
        {"I", "real 2.5", real(2.5)},
        {"G", "real 4503599627370495.5", real(4503599627370495.5)},
        {"D", "real 0.1", real(0.1)},
        {"F", "real 1.1", real(1.1)},
        {"P", "70000", [](nativo::Comando& c) { c.ligaInteiro(1, 70000); }},
        {"N3", "scaled -9007199254740.993", linha(LinhaEscalada(Q_INT64_C(-9007199254740993), 3))},
        {"N9", "scaled 4.565 at 3", linha(LinhaEscalada(4565, 3))},
        {"N2", "whole row value", linha(LinhaInteiro(-12))},
        {"I", "whole past an INTEGER", linha(LinhaInteiro(Q_INT64_C(3000000000)))},
        {"G", "unsigned 2^63", variante(QVariant::fromValue(quint64(1) << 63))},
        {"DC", "text 12,34565", texto(QStringLiteral("12,34565"))},
        {"I", "text that is no number", texto(QStringLiteral("doze"))},
        {"V", "accented text", texto(QStringLiteral("Ñandu ção €"))},
        {"V", "UTF-8 row text", linha(utf8, "\xc3\x91" "andu \xc3\xa7\xc3\xa3o")},
        {"V", "text past the column", texto(QString(21, u'v'))},
        // a VARCHAR(20)'s place as the engine describes it takes 20 bytes of UTF-8 as they
        // are; a text it would convert goes in one of another length, refused alike
        {"V", "text of the column's 20 letters", texto(QString(20, u'w'))},
        {"V", "text of 20 letters in 40 bytes", texto(QString(20, u'\u00e7'))},
        {"V", "text of 21 letters in 42 bytes", texto(QString(21, u'\u00e7'))},
        {"V", "row text that is no UTF-8", linha(malformado, "a\xff\xfe")},
        {"V", "row text with a surrogate", linha(malformado, "\xed\xa0\x80")},
        {"V", "text past a parameter", texto(QString(32766, u'v'))},
        {"C", "short fixed text", texto(QStringLiteral("ab"))},
        {"C", "text beyond CHAR(5) with blanks", texto(QStringLiteral("abc     "))},
        {"M", "short text BLOB", texto(QStringLiteral("nota ç"))},
        {"M", "long text BLOB", texto(longo)},
        {"T", "instant", linha(LinhaInstante(Q_INT64_C(17598732001234)))},
        {"T", "a day past 32 bits", linha(LinhaInstante(((qint64(1) << 32) + 60409 - 40587) * porDia))},
        {"T", "QDateTime", variante(QDateTime(QDate(2026, 12, 15), QTime(18, 30, 1, 250)))},
        {"T", "milliseconds", [](nativo::Comando& c) { c.ligaMsecs(1, Q_INT64_C(1765823401250)); }},
        {"DT", "date", variante(QDate(1899, 12, 30))},
        {"H", "time", variante(QTime(23, 59, 59, 999))},
        {"B", "boolean", variante(true)},
        {"V", "NULL", [](nativo::Comando& c) { c.ligaNulo(1); }},
        {"N3", "row NULL", linha(nativo::ValorLinha{F::Nulo})},
        // a row's values of the parameter's own type, at the edges of that type
        {"P", "row whole, the largest SMALLINT", linha(LinhaInteiro(32767))},
        {"P", "row whole, the least SMALLINT", linha(LinhaInteiro(-32768))},
        {"P", "row whole past a SMALLINT", linha(LinhaInteiro(32768))},
        {"I", "row whole, the least INTEGER", linha(LinhaInteiro(std::numeric_limits<qint32>::min()))},
        {"G", "row whole, the least BIGINT", linha(LinhaInteiro(std::numeric_limits<qint64>::min()))},
        {"N9", "row scaled at its scale, the largest", linha(LinhaEscalada(std::numeric_limits<qint32>::max(), 2))},
        {"N9", "row scaled at its scale, past it", linha(LinhaEscalada(Q_INT64_C(2147483648), 2))},
        {"N2", "row scaled at its scale", linha(LinhaEscalada(-12345, 2))},
        {"D", "row double", linha(duplo(0.1))},
        {"D", "row double -0", linha(duplo(-0.0))},
        {"D", "row double NaN", linha(duplo(std::numeric_limits<double>::quiet_NaN()))},
        {"N3", "row double", linha(duplo(-1.0005))},
        {"T", "row instant before 1970", linha(LinhaInstante(-Q_INT64_C(2208988800) * 10000 + 1))},
        {"T", "row instant before the year 1", linha(LinhaInstante(-Q_INT64_C(70000000000) * 10000))},
        {"DT", "row instant into a date", linha(LinhaInstante(Q_INT64_C(17598732001234)))},
    };
    nativo::AnexoProprio proprio(db());
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.coluna), QLatin1String(c.como)).toStdString());
        ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("DELETE FROM NT_TIPOS")));
        const QString sql = QStringLiteral("INSERT INTO NT_TIPOS (ID, %1) VALUES (?, ?)").arg(QLatin1String(c.coluna));
        nativo::Escrita conexao(db()), aqui(proprio);
        ASSERT_TRUE(conexao.prepara(sql)) << conexao.erro().text().toStdString();
        ASSERT_TRUE(aqui.prepara(sql)) << aqui.erro().text().toStdString();
        conexao.ligaInteiro(0, 1);
        aqui.ligaInteiro(0, 2);
        c.liga(conexao);
        c.liga(aqui);
        ASSERT_TRUE(db().transaction());
        const bool gravou = conexao.executa();
        ASSERT_TRUE(db().commit());
        // three times on the attachment of its own: the second time the statement has run,
        // and a value of its parameter's own type goes straight into the engine's message;
        // the third time the value is kept and the ID alone bound anew
        for (const int linhaAqui : {2, 3, 4}) {
            SCOPED_TRACE(linhaAqui);
            if (linhaAqui > 2)
                aqui.ligaInteiro(0, linhaAqui);
            if (linhaAqui == 3)
                c.liga(aqui);
            ASSERT_TRUE(proprio.inicia()) << proprio.erro().text().toStdString();
            EXPECT_EQ(aqui.executa(), gravou) << aqui.erro().text().toStdString();
            ASSERT_TRUE(proprio.confirma()) << proprio.erro().text().toStdString();
            EXPECT_EQ(aqui.erro().nativeErrorCode(), conexao.erro().nativeErrorCode())
                << conexao.erro().text().toStdString();
            EXPECT_EQ(aqui.erro().type(), conexao.erro().type());
            EXPECT_EQ(aqui.diagnostico().codigos, conexao.diagnostico().codigos);
            EXPECT_EQ(aqui.diagnostico().nomes, conexao.diagnostico().nomes);
        }
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID, %1 FROM NT_TIPOS ORDER BY ID").arg(QLatin1String(c.coluna))));
        QVariantList lidos;
        while (q.next()) {
            EXPECT_EQ(q.value(0).toInt(), lidos.size() + 1);
            lidos << q.value(1);
        }
        ASSERT_EQ(lidos.size(), gravou ? 4 : 0);
        for (qsizetype k = 1; k < lidos.size(); ++k) {
            EXPECT_EQ(lidos[k].isNull(), lidos[0].isNull()) << k + 1;
            EXPECT_EQ(lidos[k].toString().toStdString(), lidos[0].toString().toStdString()) << k + 1;
        }
        if (gravou && QByteArrayView(c.coluna) != "M") {
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(DISTINCT CAST(%1 AS VARCHAR(60))) FROM NT_TIPOS")
                                   .arg(QLatin1String(c.coluna)))
                        && q.next());
            EXPECT_LE(q.value(0).toInt(), 1);
        }
    }
    // a row the table's key has already: the same refusal, naming the same constraint
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (7)")));
    nativo::Escrita conexao(db()), aqui(proprio);
    for (nativo::Escrita* w : {&conexao, &aqui}) {
        ASSERT_TRUE(w->prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (?)")));
        w->ligaInteiro(0, 7);
    }
    EXPECT_FALSE(conexao.executa());
    ASSERT_TRUE(proprio.inicia());
    EXPECT_FALSE(aqui.executa());
    proprio.desfaz();
    EXPECT_TRUE(aqui.diagnostico().tem(isc_unique_key_violation));
    EXPECT_EQ(aqui.diagnostico().codigos, conexao.diagnostico().codigos);
    EXPECT_EQ(aqui.diagnostico().nomes, conexao.diagnostico().nomes);
    EXPECT_EQ(aqui.erro().text(), conexao.erro().text());
}

// A row's value that went straight into the engine's message and is kept there while
// another parameter takes a value of another type (the message described anew) is the
// value stored: it comes back from the message first. The earlier value differs, so
// one read from the parameter's older buffers shows.
TEST_F(NativoTeste, ValorSoNaMensagemVoltaQuandoAMensagemMuda)
{
    using F = nativo::ValorLinha::Forma;
    struct Caso {
        const char* coluna;
        const char* como;
        nativo::ValorLinha antes, depois;
        const char* textos;  // the texts both rows' values point into
        const char* esperado;  // as CAST(... AS VARCHAR(40)) reads it; nullptr: NULL
    };
    auto texto = [](qint64 de, qint32 bytes) {
        nativo::ValorLinha v{F::Texto};
        v.numero = de;
        v.tamanho = bytes;
        return v;
    };
    const nativo::ValorLinha nulo{F::Nulo};
    // "abcdef", then "Ñandu ção" in UTF-8
    const char* textos = "abcdef" "\xc3\x91" "andu \xc3\xa7\xc3\xa3o";
    const Caso casos[] = {
        {"V", "a longer text", texto(0, 2), texto(0, 6), textos, "abcdef"},
        {"V", "a shorter text", texto(0, 6), texto(6, 5), textos, "\xc3\x91" "and"},
        {"V", "UTF-8", texto(0, 6), texto(6, 12), textos, "\xc3\x91" "andu \xc3\xa7\xc3\xa3o"},
        {"V", "an empty text", texto(0, 6), texto(0, 0), textos, ""},
        {"V", "NULL after a text", texto(0, 6), nulo, textos, nullptr},
        {"C", "a text into a CHAR", texto(0, 2), texto(2, 3), textos, "cde  "},
        {"C", "NULL into a CHAR", texto(0, 2), nulo, textos, nullptr},
        {"I", "a whole number", LinhaInteiro(5), LinhaInteiro(-7), "", "-7"},
        {"I", "NULL after a whole number", LinhaInteiro(5), nulo, "", nullptr},
        {"N3", "a scaled number", LinhaEscalada(1, 3), LinhaEscalada(-123456789, 3), "", "-123456.789"},
        {"T", "an instant", LinhaInstante(0), LinhaInstante(Q_INT64_C(17598732001234)), "", "2025-10-07 21:40:00.1234"},
    };
    nativo::AnexoProprio proprio(db());
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.coluna), QLatin1String(c.como)).toStdString());
        ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("DELETE FROM NT_TIPOS")));
        nativo::Escrita w(proprio);
        ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, %1) VALUES (?, ?)").arg(QLatin1String(c.coluna))))
            << w.erro().text().toStdString();
        ASSERT_TRUE(proprio.inicia()) << proprio.erro().text().toStdString();
        // the first row described the message; the second goes straight into it
        for (const int id : {1, 2}) {
            const nativo::ValorLinha linha[2] = {LinhaInteiro(id), id == 1 ? c.antes : c.depois};
            w.ligaLinha(linha, 2, c.textos, nullptr);
            ASSERT_TRUE(w.executa()) << id << ": " << w.erro().text().toStdString();
        }
        // the ID as a text: the message is described anew, the value kept
        w.liga(0, QVariant(QStringLiteral("3")));
        ASSERT_TRUE(w.executa()) << w.erro().text().toStdString();
        ASSERT_TRUE(proprio.confirma()) << proprio.erro().text().toStdString();
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID, CAST(%1 AS VARCHAR(40)) FROM NT_TIPOS WHERE ID > 1 ORDER BY ID")
                               .arg(QLatin1String(c.coluna))));
        for (const int id : {2, 3}) {
            ASSERT_TRUE(q.next()) << id;
            EXPECT_EQ(q.value(0).toInt(), id);
            EXPECT_EQ(q.value(1).isNull(), c.esperado == nullptr) << id;
            if (c.esperado) {
                EXPECT_EQ(q.value(1).toString(), QString::fromUtf8(c.esperado)) << id;
            }
        }
    }
}

// A row's values put into a copy of the writer's message on another thread and run as
// they are store what the same values bound with ligaLinha store, and fail as they fail;
// a value the message's place does not take as it is is left to the bindings.
TEST_F(NativoTeste, MensagemDiretaComoLigaLinha)
{
    using F = nativo::ValorLinha::Forma;
    struct Caso {
        const char* coluna;
        const char* como;
        nativo::ValorLinha primeiro;  // the row that ran before the message was taken
        nativo::ValorLinha valor;
        bool direta;  // poeLinha takes it
    };
    auto texto = [](qint64 de, qint32 bytes) {
        nativo::ValorLinha v{F::Texto};
        v.numero = de;
        v.tamanho = bytes;
        return v;
    };
    auto duplo = [](double x) {
        nativo::ValorLinha v{F::Real};
        v.real = x;
        return v;
    };
    const nativo::ValorLinha nulo{F::Nulo}, mantem{F::Mantem};
    const qint64 porDia = qint64(86400) * 10000;
    // "abcdef", then "Ñandu ção" in UTF-8, 21 letters, 11 letters in 21 bytes, and two
    // bytes that are no UTF-8
    const char* textos = "abcdef" "\xc3\x91" "andu \xc3\xa7\xc3\xa3o" "vvvvvvvvvvvvvvvvvvvvv"
                         "\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7\xc3\xa7" "a"
                         "\xff\xfe";
    const Caso casos[] = {
        {"P", "the largest SMALLINT", LinhaInteiro(1), LinhaInteiro(32767), true},
        {"P", "past a SMALLINT", LinhaInteiro(1), LinhaInteiro(32768), false},
        {"I", "the least INTEGER", LinhaInteiro(1), LinhaInteiro(std::numeric_limits<qint32>::min()), true},
        {"I", "past an INTEGER", LinhaInteiro(1), LinhaInteiro(Q_INT64_C(3000000000)), false},
        {"G", "the least BIGINT", LinhaInteiro(1), LinhaInteiro(std::numeric_limits<qint64>::min()), true},
        {"N9", "scaled, the largest", LinhaEscalada(1, 2), LinhaEscalada(std::numeric_limits<qint32>::max(), 2), true},
        {"N9", "scaled, past it", LinhaEscalada(1, 2), LinhaEscalada(Q_INT64_C(2147483648), 2), false},
        {"N9", "scaled at another scale", LinhaEscalada(1, 2), LinhaEscalada(4565, 3), false},
        {"N3", "scaled", LinhaEscalada(1, 3), LinhaEscalada(Q_INT64_C(-9007199254740993), 3), true},
        {"N2", "a whole number into a scaled column", LinhaEscalada(1, 2), LinhaInteiro(-12), false},
        {"N3", "NULL", LinhaEscalada(1, 3), nulo, true},
        {"D", "a double", duplo(1), duplo(0.1), true},
        {"D", "-0", duplo(1), duplo(-0.0), true},
        {"D", "NaN", duplo(1), duplo(std::numeric_limits<double>::quiet_NaN()), false},
        {"F", "a double into a FLOAT", duplo(1), duplo(1.1), false},
        {"T", "an instant", LinhaInstante(0), LinhaInstante(Q_INT64_C(17598732001234)), true},
        {"T", "before 1970", LinhaInstante(0), LinhaInstante(-Q_INT64_C(2208988800) * 10000 + 1), true},
        {"T", "a day past 32 bits", LinhaInstante(0), LinhaInstante(((qint64(1) << 32) + 60409 - 40587) * porDia), false},
        {"DT", "an instant into a date", LinhaInstante(0), LinhaInstante(Q_INT64_C(17598732001234)), false},
        {"V", "UTF-8", texto(0, 12), texto(6, 12), true},
        {"V", "shorter", texto(6, 12), texto(0, 5), true},
        {"V", "empty", texto(0, 2), texto(0, 0), true},
        // a VARCHAR(20)'s place of the engine's own length takes any text of at most 20
        // bytes of UTF-8 as it is; one the engine converts (more bytes than the column has
        // letters, no UTF-8) is left to the bindings, which describe the place anew
        {"V", "longer than the writer sent", texto(0, 2), texto(6, 12), true},
        {"V", "more bytes than the column's letters", texto(0, 2), texto(39, 21), false},
        {"V", "no UTF-8", texto(0, 2), texto(60, 2), false},
        // the engine refuses it, as it refuses the same value bound
        {"V", "past the column", texto(39, 21), texto(18, 21), true},
        {"V", "NULL", texto(0, 2), nulo, true},
        {"C", "into a CHAR", texto(0, 2), texto(2, 2), true},
        {"I", "a value kept", LinhaInteiro(41), mantem, true},
    };
    nativo::AnexoProprio proprio(db());
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.coluna), QLatin1String(c.como)).toStdString());
        ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("DELETE FROM NT_TIPOS")));
        nativo::Escrita w(proprio);
        ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, %1) VALUES (?, ?)").arg(QLatin1String(c.coluna))));
        nativo::MensagemDireta m;
        EXPECT_FALSE(w.mensagemDireta(&m)) << "before a row ran";
        ASSERT_TRUE(proprio.inicia());
        const nativo::ValorLinha primeira[2] = {LinhaInteiro(1), c.primeiro};
        w.ligaLinha(primeira, 2, textos, nullptr);
        ASSERT_TRUE(w.executa()) << w.erro().text().toStdString();
        ASSERT_TRUE(w.mensagemDireta(&m));
        // row 2 straight into the message, where it goes; row 3 bound. The reader reuses
        // each row's copy, so row 2 goes into one that held row 1's value and then another
        // row's of another kind (a NULL; for a NULL, row 1's value).
        std::vector<char> msg(m.modelo(), m.modelo() + m.tamanho());
        if (c.valor.forma != F::Mantem) {
            const nativo::ValorLinha outra[2] = {LinhaInteiro(9), c.valor.forma == F::Nulo ? c.primeiro : nulo};
            ASSERT_TRUE(m.poeLinha(msg.data(), outra, 2, textos));
        }
        const nativo::ValorLinha segunda[2] = {LinhaInteiro(2), c.valor};
        ASSERT_EQ(m.poeLinha(msg.data(), segunda, 2, textos), c.direta);
        if (c.valor.forma == F::Escalado) {
            // the restore's reader puts a converted number so, without a row around it
            std::vector<char> copia(m.modelo(), m.modelo() + m.tamanho());
            ASSERT_TRUE(m.poeValor(copia.data(), 0, segunda[0], textos));
            EXPECT_EQ(m.poeEscalado(copia.data(), 1, c.valor.numero, c.valor.decimais), c.direta);
            if (c.direta) {
                EXPECT_EQ(copia, msg);
            }
        }
        const bool foi2 = c.direta ? w.executaMensagem(m, msg.data()) : (w.ligaLinha(segunda, 2, textos, nullptr), w.executa());
        const nativo::Diagnostico diag2 = w.diagnostico();
        const nativo::ValorLinha terceira[2] = {LinhaInteiro(3), c.valor};
        w.ligaLinha(terceira, 2, textos, nullptr);
        const bool foi3 = w.executa();
        EXPECT_EQ(foi2, foi3) << w.erro().text().toStdString();
        EXPECT_EQ(diag2.codigos, w.diagnostico().codigos);
        EXPECT_EQ(diag2.nomes, w.diagnostico().nomes);
        ASSERT_TRUE(proprio.confirma());
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID, CAST(%1 AS VARCHAR(60)) FROM NT_TIPOS WHERE ID > 1 ORDER BY ID")
                               .arg(QLatin1String(c.coluna))));
        QVariantList lidos;
        while (q.next())
            lidos << q.value(1);
        ASSERT_EQ(lidos.size(), foi3 ? 2 : 0);
        if (foi3) {
            EXPECT_EQ(lidos[0].isNull(), lidos[1].isNull());
            EXPECT_EQ(lidos[0].toString().toStdString(), lidos[1].toString().toStdString());
        }
    }

    // the statement's own values are neither used nor changed by a message run so
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("DELETE FROM NT_TIPOS")));
    nativo::Escrita w(proprio);
    ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, I) VALUES (?, ?)")));
    w.ligaInteiro(0, 1);
    w.ligaInteiro(1, 10);
    nativo::MensagemDireta m;
    EXPECT_FALSE(w.executaMensagem(m, nullptr)) << "a message never taken";
    ASSERT_TRUE(proprio.inicia());
    ASSERT_TRUE(w.executa());
    ASSERT_TRUE(w.mensagemDireta(&m));
    std::vector<char> msg(m.modelo(), m.modelo() + m.tamanho());
    const nativo::ValorLinha linha[2] = {LinhaInteiro(2), LinhaInteiro(20)};
    ASSERT_TRUE(m.poeLinha(msg.data(), linha, 2, ""));
    ASSERT_TRUE(w.executaMensagem(m, msg.data())) << w.erro().text().toStdString();
    w.ligaInteiro(0, 3);
    ASSERT_TRUE(w.executa());
    ASSERT_TRUE(proprio.confirma());
    EXPECT_FALSE(w.executaMensagem(m, msg.data())) << "outside the attachment's transaction";
    EXPECT_EQ(w.erro().type(), QSqlError::TransactionError);
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT LIST(ID || '=' || I, ' ') FROM (SELECT ID, I FROM NT_TIPOS ORDER BY ID)"))
                && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("1=10 2=20 3=10"));

    // a text the engine converts (more bytes than the column has letters) describes the
    // writer's message anew: the message taken before is no longer its own
    nativo::Escrita t(proprio);
    ASSERT_TRUE(t.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, V) VALUES (?, ?)")));
    t.ligaInteiro(0, 5);
    t.ligaTexto(1, QStringLiteral("ab"));
    ASSERT_TRUE(proprio.inicia());
    ASSERT_TRUE(t.executa());
    nativo::MensagemDireta mt;
    ASSERT_TRUE(t.mensagemDireta(&mt));
    EXPECT_TRUE(t.mensagemAtual(mt));
    t.ligaInteiro(0, 6);
    t.ligaTexto(1, QStringLiteral("abcdef"));
    ASSERT_TRUE(t.executa());
    EXPECT_TRUE(t.mensagemAtual(mt)) << "a longer text within the place of the engine's own length";
    t.ligaInteiro(0, 7);
    t.ligaTexto(1, QString(11, u'\u00e7'));
    ASSERT_TRUE(t.executa());
    EXPECT_FALSE(t.mensagemAtual(mt));

    // a text past a parameter goes in as a BLOB, written anew for each row: no message
    nativo::Escrita b(proprio);
    ASSERT_TRUE(b.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, M) VALUES (?, ?)")));
    b.ligaInteiro(0, 4);
    b.ligaTexto(1, QString(40000, u'n'));
    ASSERT_TRUE(b.executa());
    EXPECT_FALSE(b.mensagemDireta(&m));
    proprio.desfaz();
}

// The attachment's own transaction: a statement runs only inside it, the connection sees
// its rows once committed, a refused row leaves it usable, and whatever is still open when
// the attachment ends (its object first or its statements first) is undone.
TEST_F(NativoTeste, AnexoProprioTransacao)
{
    auto conta = [this] {
        QSqlQuery q(db());
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM NT_TIPOS")) && q.next() ? q.value(0).toInt() : -1;
    };
    auto proprio = std::make_unique<nativo::AnexoProprio>(db());
    nativo::Escrita w(*proprio);
    ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, V) VALUES (?, ?)"))) << w.erro().text().toStdString();
    EXPECT_TRUE(w.preparado());
    EXPECT_EQ(w.parametros(), 2);
    w.ligaInteiro(0, 1);
    w.ligaTexto(1, QStringLiteral("um"));
    EXPECT_FALSE(w.executa());
    EXPECT_EQ(w.erro().type(), QSqlError::TransactionError);
    EXPECT_FALSE(proprio->confirma());
    EXPECT_EQ(conta(), 0);

    ASSERT_TRUE(proprio->inicia());
    EXPECT_TRUE(proprio->emTransacao());
    EXPECT_FALSE(proprio->inicia());
    ASSERT_TRUE(w.executa()) << w.erro().text().toStdString();
    EXPECT_EQ(w.linhasAfetadas(), 1);
    w.ligaInteiro(0, 2);
    w.ligaTexto(1, QString(21, u'x'));  // refused by the column
    EXPECT_FALSE(w.executa());
    w.ligaInteiro(0, 3);
    w.ligaTexto(1, QStringLiteral("três"));
    ASSERT_TRUE(w.executa()) << w.erro().text().toStdString();
    EXPECT_EQ(conta(), 0);
    ASSERT_TRUE(proprio->confirma()) << proprio->erro().text().toStdString();
    EXPECT_FALSE(proprio->emTransacao());
    EXPECT_EQ(conta(), 2);

    ASSERT_TRUE(proprio->inicia());
    w.ligaInteiro(0, 4);
    ASSERT_TRUE(w.executa());
    proprio->desfaz();
    EXPECT_EQ(conta(), 2);

    // the object ends with a transaction open: undone; the statement then has none to run in
    ASSERT_TRUE(proprio->inicia());
    w.ligaInteiro(0, 5);
    ASSERT_TRUE(w.executa());
    proprio.reset();
    EXPECT_EQ(conta(), 2);
    w.ligaInteiro(0, 6);
    EXPECT_FALSE(w.executa());
    EXPECT_EQ(w.erro().type(), QSqlError::TransactionError);

    // reading is the connection's, and a fault of the text is told as the engine tells it
    nativo::AnexoProprio outro(db());
    nativo::Leitura r(outro);
    EXPECT_FALSE(r.prepara(QStringLiteral("SELECT ID FROM NT_TIPOS")));
    nativo::Escrita errada(outro);
    EXPECT_FALSE(errada.prepara(QStringLiteral("INSERT INTO NAO_HA (ID) VALUES (?)")));
    EXPECT_EQ(errada.erro().type(), QSqlError::StatementError);
    EXPECT_TRUE(errada.diagnostico().tem(isc_dsql_relation_err));
    // the connection closes and opens again meanwhile: the attachment of its own goes on
    ASSERT_TRUE(outro.inicia());
    nativo::Escrita depois(outro);
    ASSERT_TRUE(depois.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (?)")));
    banco->fecha();
    ASSERT_TRUE(banco->abre());
    depois.ligaInteiro(0, 8);
    ASSERT_TRUE(depois.executa()) << depois.erro().text().toStdString();
    ASSERT_TRUE(outro.confirma());
    EXPECT_EQ(conta(), 3);
}

// A reading on an attachment of its own: in its transaction it sees that transaction's
// writes and what was committed before it began; through the committed view, what is
// committed when it runs, never the open transaction's writes nor a row another holds
// (and it does not wait for that row). With no transaction open, only the committed view
// reads.
TEST_F(NativoTeste, AnexoProprioLeitura)
{
    const int espera = modData::EsperaBloqueio();
    modData::DefineEsperaBloqueio(1);
    struct Volta {
        int s;
        ~Volta() { modData::DefineEsperaBloqueio(s); }
    } volta{espera};
    auto naConexao = [this](int id) {
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (%1)").arg(id))) << q.lastError().text().toStdString();
    };
    nativo::AnexoProprio proprio(db());
    nativo::Escrita w(proprio);
    ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (?)")));
    nativo::Leitura naTransacao(proprio, nativo::Visao::Transacao), confirmadas(proprio, nativo::Visao::Confirmadas);
    // prepared before any transaction is open on the attachment
    for (nativo::Leitura* r : {&naTransacao, &confirmadas})
        ASSERT_TRUE(r->prepara(QStringLiteral("SELECT ID FROM NT_TIPOS WHERE ID >= ? ORDER BY ID"))) << r->erro().text().toStdString();
    // the rows each view reads from ID 1 on; nullopt: the reading is refused
    auto le = [](nativo::Leitura& r) -> std::optional<std::vector<int>> {
        r.ligaInteiro(0, 1);
        if (!r.executa())
            return std::nullopt;
        std::vector<int> ids;
        while (r.proxima())
            ids.push_back(int(r.inteiro(0)));
        EXPECT_FALSE(r.erro().isValid()) << r.erro().text().toStdString();
        return ids;
    };

    naConexao(1);  // committed before the transaction
    ASSERT_TRUE(proprio.inicia());
    w.ligaInteiro(0, 2);  // the transaction's own
    ASSERT_TRUE(w.executa()) << w.erro().text().toStdString();
    naConexao(3);  // committed after it began
    ASSERT_TRUE(db().transaction());
    naConexao(4);  // held by another transaction
    struct Caso {
        const char* quando;
        nativo::Leitura* leitura;
        std::optional<std::vector<int>> ids;
    };
    const Caso abertos[] = {{"open", &naTransacao, std::vector<int>{1, 2}}, {"open", &confirmadas, std::vector<int>{1, 3}}};
    for (const Caso& c : abertos)
        EXPECT_EQ(le(*c.leitura), c.ids) << c.quando;
    ASSERT_TRUE(proprio.confirma());
    const Caso depois[] = {{"committed", &naTransacao, std::nullopt}, {"committed", &confirmadas, std::vector<int>{1, 2, 3}}};
    for (const Caso& c : depois)
        EXPECT_EQ(le(*c.leitura), c.ids) << c.quando;
    EXPECT_EQ(naTransacao.erro().type(), QSqlError::TransactionError);
    ASSERT_TRUE(db().commit());
    EXPECT_EQ(le(confirmadas), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
