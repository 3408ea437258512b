// The native reader (nativo::Leitura, src/data/nativo/NativoLeitura.cpp) beside the Qt driver on a
// real Firebird database: every kind of column, rows read after the reading went on, scaled
// numbers, the engine's errors, and each cursor a reading opens.
#include "NativoTeste.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Every kind of column gives what the driver gives: numbers bit for bit, texts of the
// connection's character set, date-times, NULLs.
TEST_F(NativoTeste, TiposComoODriver)
{
    // The euro sign is outside Latin-1 and the accents are outside ASCII, so V gives the same text
    // on both sides only if both convert from the connection's character set.
    const QString acentos = QString::fromUtf8("Ação € ñ");
    // The 17 values stand in the column order of the SELECT below, from ID to M; a value moved
    // here lands in another column.
    InsereQt({1, 7, -70000, Q_INT64_C(9000000000123), 1.0 / 3, 2.5f, 1234.56, -98765.432, 0.07, 3.1416,
              QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123)), QDate(1999, 12, 31), QTime(6, 30, 15),
              acentos, QStringLiteral("ab"), true, QString::fromUtf8("memo é")});
    // All NULL but the ID, between two full rows, so that a value left over from row 1 would show
    // up here.
    InsereQt({2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
              QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    // Ends of the ranges: the lowest SMALLINT, the highest INTEGER, a BIGINT one above the lowest,
    // a negative zero, and midnight, whose time part is all zeros.
    InsereQt({3, -32768, 2147483647, Q_INT64_C(-9223372036854775807), -0.0, -1e30, -0.01, 0.001, -9999999.99,
              -0.0001, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QDate(2100, 1, 1), QTime(0, 0),
              QString(), QStringLiteral("abcde"), false, QString()});

    // One text for both sides: the n-th column is the same on each, and ORDER BY makes the n-th
    // row the same too, which the loop below relies on.
    const QString sql = QStringLiteral("SELECT ID,P,I,G,D,F,N2,N3,N9,DC,T,DT,H,V,C,B,M FROM NT_TIPOS ORDER BY ID");
    QSqlQuery q(db());
    q.setForwardOnly(true);
    // With this policy the driver hands NUMERIC and DECIMAL values as doubles, so they take the
    // bitwise branch in the loop below instead of arriving as text.
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    ASSERT_TRUE(q.exec(sql));
    nativo::Leitura r(db());
    ASSERT_TRUE(r.prepara(sql)) << r.erro().text().toStdString();
    ASSERT_TRUE(r.executa()) << r.erro().text().toStdString();
    ASSERT_EQ(r.colunas(), 17);
    EXPECT_EQ(r.nome(6), QStringLiteral("N2"));
    // The name is given in lower case while the SELECT has DC: the look-up does not depend on
    // case. Positions count from 0, so DC, the tenth column, is 9.
    EXPECT_EQ(r.indice(QStringLiteral("dc")), 9);
    EXPECT_EQ(r.tipo(2), nativo::Tipo::Inteiro);
    // A scaled column reports Real although it is stored as a whole number; its decimals come from
    // escala(), 3 for N3.
    EXPECT_EQ(r.tipo(6), nativo::Tipo::Real);
    EXPECT_EQ(r.escala(7), 3);
    EXPECT_EQ(r.tipo(10), nativo::Tipo::DataHora);
    EXPECT_EQ(r.tipo(13), nativo::Tipo::Texto);
    int linhas = 0;
    while (r.proxima()) {
        ASSERT_TRUE(q.next());
        ++linhas;
        for (int i = 0; i < r.colunas(); ++i) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(linhas).arg(r.nome(i)).toStdString());
            const QVariant qt = q.value(i);
            const QVariant nat = r.valor(i);
            // Nullness is compared before the values, and a NULL goes no further: the typed
            // comparisons below would have nothing to compare.
            EXPECT_EQ(r.nulo(i), qt.isNull());
            if (qt.isNull())
                continue;
            // Doubles are compared by their bits because == takes -0.0 and 0.0 as equal, and row 3
            // holds a -0.0 in D.
            if (qt.metaType().id() == QMetaType::Double) {
                EXPECT_TRUE(MesmoBit(r.real(i), qt.toDouble())) << r.real(i) << " " << qt.toDouble();
            } else if (qt.metaType().id() == QMetaType::QDateTime) {
                EXPECT_EQ(r.dataHora(i), qt.toDateTime());
                const QDateTime t = qt.toDateTime();
                // msecs() counts the wall clock as if it were UTC, so the expected value is
                // rebuilt from date and time without the local offset. Row 1: 2024-02-29
                // 23:59:58.123 gives 1709251198123 in whatever zone the test runs.
                EXPECT_EQ(r.msecs(i), QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch());
            } else {
                EXPECT_EQ(nat, qt) << nat.toString().toStdString() << " / " << qt.toString().toStdString();
            }
            EXPECT_EQ(nat.toString(), qt.toString());
        }
    }
    // proxima() returns false at the end and on a failure alike; only erro() tells them apart. The
    // driver's next() must then fail too, or the native reader stopped short.
    EXPECT_FALSE(r.erro().isValid());
    EXPECT_FALSE(q.next());
    EXPECT_EQ(linhas, 3);
}

// Rows kept as their blocks while the reading goes on, read afterwards on another thread:
// the same nulls, stored whole numbers, texts and instants (to the engine's 1/10000 s,
// before 1970 too) as the live row gave.
TEST_F(NativoTeste, LinhasCopiadasLidasDepoisEmOutroFio)
{
    // Written as SQL literals because a QTime holds milliseconds and could not carry the fourth
    // decimal of a second. Row 3 has an empty V, which must stay apart from the NULL V of row 2.
    for (const char* sql :
         {"INSERT INTO NT_TIPOS (ID,P,G,N2,N3,T,DT,H,V,C) VALUES (1,-7,-9000000000123,-0.05,123456789012345.678,"
          "'2024-02-29 23:59:58.1234','2024-03-01','06:30:15.0001','Ação','ab')",
          "INSERT INTO NT_TIPOS (ID) VALUES (2)",
          "INSERT INTO NT_TIPOS (ID,P,N2,T,DT,H,V,C) VALUES (3,32767,12.30,'1969-12-31 23:59:59.9999','1858-11-17',"
          "'23:59:59.9999','','abcde')"})
        ASSERT_TRUE(ExecutaSQL(db(), QString::fromUtf8(sql)));
    // the instants in 1/10000 s from 1970, the wall clock taken as UTC
    auto dez = [](const QDateTime& t, int resto) {
        // Milliseconds times ten plus the digit that QDateTime cannot hold. The digit is added
        // before 1970 as well, since it moves the instant forward in time there too.
        return QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch() * 10 + resto;
    };
    const qint64 t1 = dez(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123)), 4);
    // One tick before 1970: 23:59:59.999 is -1 ms, so -1 * 10 + 9 = -1.
    const qint64 t3 = dez(QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999)), 9);
    // Numbers are the stored whole numbers, without their decimals: -0.05 in N2 is -5. The flags
    // in nulos follow the column order of the SELECT below: P, G, N2, N3, T, DT, H, V, C.
    struct Valores {
        QList<bool> nulos;
        qint64 p, g, n2, n3, t, dt, h;
        QByteArray v, c;
    };
    // A NULL is expected as 0 or an empty text, with nulos alone telling it from a real one. A
    // TIME is dated 1899-12-30, so H is a large negative count. The field c stays empty here
    // because it is compared with the live row's text instead.
    const QList<Valores> esperados{
        {{false, false, false, false, false, false, false, false, false}, -7, Q_INT64_C(-9000000000123), -5,
         Q_INT64_C(123456789012345678), t1, dez(QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 0),
         dez(QDateTime(QDate(1899, 12, 30), QTime(6, 30, 15)), 1), QString::fromUtf8("Ação").toUtf8(), {}},
        {{true, true, true, true, true, true, true, true, true}, 0, 0, 0, 0, 0, 0, 0, {}, {}},
        {{false, true, false, true, false, false, false, false, false}, 32767, 0, 1230, 0, t3,
         dez(QDateTime(QDate(1858, 11, 17), QTime(0, 0)), 0), dez(QDateTime(QDate(1899, 12, 30), QTime(23, 59, 59, 999)), 9),
         "", {}}};

    nativo::Leitura r(db());
    ASSERT_TRUE(r.prepara(QStringLiteral("SELECT P,G,N2,N3,T,DT,H,V,C FROM NT_TIPOS ORDER BY ID")));
    ASSERT_TRUE(r.executa()) << r.erro().text().toStdString();
    // Every row takes the same number of bytes, which is what lets the copies be laid end to end
    // and found again at k * tam.
    const qsizetype tam = r.tamanhoLinha();
    ASSERT_GT(tam, 0);
    std::vector<char> blocos;
    QList<QList<QByteArray>> textos;  // as the live row gave them
    int linhas = 0;
    while (r.proxima()) {
        // the live row reads the same as its block
        for (int i = 0; i < r.colunas(); ++i) {
            EXPECT_EQ(r.nulo(i, r.linha()), r.nulo(i));
            EXPECT_EQ(r.escalado(i, r.linha()), r.escalado(i));
        }
        // one digit past msecs
        const qint64 d = r.dezMilesimos(4);
        // Drops the last digit rounding down, not towards zero. For d = -1 the remainder is (-1 +
        // 10) % 10 = 9, and (-1 - 9) / 10 = -1, the expected millisecond; a plain -1 / 10 would
        // give 0.
        EXPECT_EQ((d - (d % 10 + 10) % 10) / 10, r.msecs(4));
        // toByteArray() makes copies, so these texts outlive the row they were read from.
        textos << QList<QByteArray>{r.textoBruto(7).toByteArray(), r.textoBruto(8).toByteArray()};
        // The vector may move its storage as it grows, so pointers into it are taken only after
        // the last row is in.
        blocos.insert(blocos.end(), r.linha(), r.linha() + tam);
        ++linhas;
    }
    ASSERT_EQ(linhas, 3);
    // through the reader's accessors, and through each column's place in the block
    QList<Valores> lidos, lidosNoLugar;
    // The thread starts once the reading is over, and this one touches neither the reader nor the
    // lists until join(); that is why nothing is locked.
    std::thread outro([&] {
        // Each column's place is taken from the reader once; after that the blocks are read
        // through the places alone.
        QList<nativo::LugarColuna> lugares;
        for (int i = 0; i < r.colunas(); ++i)
            lugares << r.lugar(i);
        for (int k = 0; k < linhas; ++k) {
            const char* b = blocos.data() + k * tam;
            Valores v;
            for (int i = 0; i < r.colunas(); ++i)
                v.nulos << r.nulo(i, b);
            v.p = r.escalado(0, b);
            v.g = r.escalado(1, b);
            v.n2 = r.escalado(2, b);
            v.n3 = r.escalado(3, b);
            v.t = r.dezMilesimos(4, b);
            v.dt = r.dezMilesimos(5, b);
            v.h = r.dezMilesimos(6, b);
            v.v = r.textoBruto(7, b).toByteArray();
            v.c = r.textoBruto(8, b).toByteArray();
            lidos << v;
            Valores w{};
            for (const nativo::LugarColuna& l : lugares)
                w.nulos << l.nulo(b);
            // The reader's accessors above are expected to give 0 or an empty text for a NULL by
            // themselves. Through a place the caller looks at the null flag first, as these three
            // helpers do.
            auto escalado = [&](int i) { return w.nulos[i] ? 0 : lugares[i].escalado(b); };
            auto dez = [&](int i) { return w.nulos[i] ? 0 : lugares[i].dezMilesimos(b); };
            auto texto = [&](int i) { return w.nulos[i] ? QByteArray() : lugares[i].texto(b).toByteArray(); };
            w.p = escalado(0);
            w.g = escalado(1);
            w.n2 = escalado(2);
            w.n3 = escalado(3);
            w.t = dez(4);
            w.dt = dez(5);
            w.h = dez(6);
            w.v = texto(7);
            w.c = texto(8);
            lidosNoLugar << w;
        }
    });
    outro.join();
    // Both ways of reading are checked in one loop: with three rows, k = 0 to 2 takes lidos and k
    // = 3 to 5 takes lidosNoLugar, so k = 4 is row index 1 of the second list.
    for (int k = 0; k < linhas * 2; ++k) {
        SCOPED_TRACE(k);
        const Valores& e = esperados[k % linhas];
        const Valores& l = k < linhas ? lidos[k] : lidosNoLugar[k - linhas];
        EXPECT_EQ(l.nulos, e.nulos);
        EXPECT_EQ(l.p, e.p);
        EXPECT_EQ(l.g, e.g);
        EXPECT_EQ(l.n2, e.n2);
        EXPECT_EQ(l.n3, e.n3);
        EXPECT_EQ(l.t, e.t);
        EXPECT_EQ(l.dt, e.dt);
        EXPECT_EQ(l.h, e.h);
        EXPECT_EQ(l.v, e.v);
        EXPECT_EQ(l.v, textos[k % linhas][0]);
        EXPECT_EQ(l.c, textos[k % linhas][1]);
    }
    // The raw text of a CHAR column keeps the blanks that pad it; trimming is left to the caller.
    EXPECT_TRUE(lidos[0].c.startsWith("ab ")) << lidos[0].c.toStdString();
}

// Scaled numbers: bit for bit the driver's value and the number of its text, over many
// values of every scale the tables use.
TEST_F(NativoTeste, EscaladosIguaisAoDriver)
{
    ASSERT_TRUE(db().transaction());
    QSqlQuery ins(db());
    ASSERT_TRUE(ins.prepare(QStringLiteral("INSERT INTO NT_TIPOS (ID,N2,N3,N9,DC) VALUES (?,?,?,?,?)")));
    // A fixed seed gives the same values on every run, so a difference can be reproduced.
    QRandomGenerator g(1234);
    for (int id = 1; id <= 3000; ++id) {
        ins.addBindValue(id);
        // The fraction is padded to the column's decimals: 7 hundredths must read ".07", since
        // ".7" would be 70 of them.
        ins.addBindValue(QString::number(qint64(g.bounded(2000000000)) - 1000000000) + QStringLiteral(".")
                         + QString::number(g.bounded(100)).rightJustified(2, u'0'));
        ins.addBindValue(QString::number(qint64(g.bounded(2000000)) - 1000000) + QStringLiteral(".")
                         + QString::number(g.bounded(1000)).rightJustified(3, u'0'));
        ins.addBindValue(QString::number(g.bounded(200000) - 100000) + QStringLiteral(".")
                         + QString::number(g.bounded(100)).rightJustified(2, u'0'));
        ins.addBindValue(QString::number(g.bounded(200000) - 100000) + QStringLiteral(".")
                         + QString::number(g.bounded(10000)).rightJustified(4, u'0'));
        ASSERT_TRUE(ins.exec()) << ins.lastError().text().toStdString();
    }
    ASSERT_TRUE(db().commit());
    const QString sql = QStringLiteral("SELECT N2,N3,N9,DC FROM NT_TIPOS ORDER BY ID");
    QSqlQuery baixa(db()), alta(db());
    baixa.setForwardOnly(true);
    baixa.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    alta.setForwardOnly(true);
    ASSERT_TRUE(baixa.exec(sql));
    ASSERT_TRUE(alta.exec(sql));
    nativo::Leitura r(db());
    ASSERT_TRUE(r.prepara(sql));
    ASSERT_TRUE(r.executa());
    // Differences are counted, not reported one by one, as 3000 rows of 4 columns could fail 12000
    // times. The row count is checked too, because a reading that stopped early would also show no
    // differences.
    int diferentes = 0, linhas = 0;
    while (r.proxima()) {
        ASSERT_TRUE(baixa.next());
        ASSERT_TRUE(alta.next());
        ++linhas;
        for (int i = 0; i < 4; ++i)
            if (!MesmoBit(r.real(i), baixa.value(i).toDouble()) || !MesmoBit(r.real(i), alta.value(i).toDouble()))
                ++diferentes;
    }
    EXPECT_EQ(linhas, 3000);
    EXPECT_EQ(diferentes, 0);
}

// Errors carry the engine's message and code as the driver's do, so the program's
// classification and messages hold.
TEST_F(NativoTeste, ErrosComoODriver)
{
    const QString ruim = QStringLiteral("SELECT NADA FROM NT_NAO_EXISTE");
    QSqlQuery q(db());
    EXPECT_FALSE(q.prepare(ruim));
    nativo::Leitura r(db());
    EXPECT_FALSE(r.prepara(ruim));
    EXPECT_EQ(r.erro().text(), q.lastError().text());
    EXPECT_EQ(r.erro().nativeErrorCode(), q.lastError().nativeErrorCode());
    EXPECT_EQ(ClassificaErro(r.erro()), TipoErroBanco::TabelaDesconhecida);
    // After a failed prepara() there is no statement to run: executa() and proxima() return false.
    EXPECT_FALSE(r.executa());
    EXPECT_FALSE(r.proxima());

    // Written before the transaction opens, so it commits by itself and key 1 is already taken
    // when the writer below tries it.
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (1)")));
    ASSERT_TRUE(db().transaction());
    nativo::Escrita w(db());
    ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, C) VALUES (?, ?)")));
    w.ligaInteiro(0, 1);
    w.ligaTexto(1, QStringLiteral("a"));
    EXPECT_FALSE(w.executa());
    EXPECT_EQ(ClassificaErro(w.erro()), TipoErroBanco::Duplicado);
    EXPECT_TRUE(w.erro().text().contains(QStringLiteral("PRIMARY")) || w.erro().text().contains(QStringLiteral("unique")))
        << w.erro().text().toStdString();
    QSqlQuery dup(db());
    ASSERT_TRUE(dup.prepare(QStringLiteral("INSERT INTO NT_TIPOS (ID, C) VALUES (?, ?)")));
    dup.addBindValue(1);
    dup.addBindValue(QStringLiteral("a"));
    EXPECT_FALSE(dup.exec());
    // The same statement with the same values through the driver must give the very same text, not
    // just the same class of error.
    EXPECT_EQ(w.erro().text(), dup.lastError().text());
    // a number the column cannot hold: refused, or NULL when asked
    nativo::Escrita fora(db());
    // 40000 is past a SMALLINT's 32767, and 1.4e13 is far past what N9 holds.
    ASSERT_TRUE(fora.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, P, N9) VALUES (?, ?, ?)")));
    fora.ligaInteiro(0, 50);
    fora.ligaReal(1, 40000);
    fora.ligaReal(2, 1.4e13);
    EXPECT_FALSE(fora.executa());
    // Only the two numbers are bound again. The ID keeps its 50 from before the refused run, and
    // the SELECT below finds the row by it.
    fora.foraDaFaixaComoNulo(true);
    fora.ligaReal(1, 40000);
    fora.ligaReal(2, 1.4e13);
    ASSERT_TRUE(fora.executa()) << fora.erro().text().toStdString();
    QSqlQuery f(db());
    ASSERT_TRUE(f.exec(QStringLiteral("SELECT P, N9 FROM NT_TIPOS WHERE ID=50")) && f.next());
    EXPECT_TRUE(f.value(0).isNull());
    EXPECT_TRUE(f.value(1).isNull());
    f.finish();

    // the transaction goes on after the failed statement
    w.ligaInteiro(0, 2);
    // Only C is wrong here. After the refusal just the text is bound again, and the ID stays 2.
    w.ligaTexto(1, QStringLiteral("toolongtext"));
    EXPECT_FALSE(w.executa());
    EXPECT_TRUE(w.erro().isValid());
    w.ligaTexto(1, QStringLiteral("ok"));
    EXPECT_TRUE(w.executa()) << w.erro().text().toStdString();
    ASSERT_TRUE(db().commit());
    QSqlQuery c(db());
    ASSERT_TRUE(c.exec(QStringLiteral("SELECT C FROM NT_TIPOS WHERE ID=2")) && c.next());
    // Trimmed because the CHAR column comes back padded with blanks.
    EXPECT_EQ(c.value(0).toString().trimmed(), QStringLiteral("ok"));
}

// A reading hands every column of every row, on each cursor it opens in turn (the same
// statement run again from another row, or again after stopping early), on the
// connection and on an attachment of its own, embedded and through the server: no row
// keeps a value of the row or the cursor before it.
class NativoCursores : public NativoTeste, public ::testing::WithParamInterface<BancoTeste::Via>
{
protected:
    // The test's parameter picks the route to the database, so the same body runs once for each
    // route.
    BancoTeste::Via via() const override { return GetParam(); }
};

TEST_P(NativoCursores, CadaCursorDaLinhasInteiras)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // An empty optional stands for NULL, which keeps NULL apart from 0 and from an empty text; row
    // 4 has both of those.
    struct Linha {
        int id;
        std::optional<int> i;
        std::optional<qint64> n2;  // hundredths
        std::optional<QDateTime> t;
        std::optional<QString> v;
    };
    const QDateTime t0(QDate(2025, 3, 1), QTime(10, 20, 30, 400));
    // The IDs must run from 1 without gaps: the reading loop finds the row of an ID at position ID
    // - 1. Rows with NULLs follow full ones, so a value kept from the row before would be noticed.
    const std::vector<Linha> tabela = {
        {1, 11, 123456, t0, QStringLiteral("um")},
        {2, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {3, -3, -5, t0.addDays(-400), QStringLiteral("três linhas")},
        {4, 0, std::nullopt, t0.addSecs(7), QStringLiteral("")},
        {5, 2147483647, 999999999999999, t0.addDays(3000), QStringLiteral("a mais longa, 20 ch")},
    };
    for (const Linha& l : tabela) {
        QSqlQuery q(db());
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO NT_TIPOS (ID, I, N2, T, V) VALUES (?, ?, ?, ?, ?)")));
        q.addBindValue(l.id);
        // A QVariant made from a type alone is null but still typed, and is bound as NULL.
        q.addBindValue(l.i ? QVariant(*l.i) : QVariant(QMetaType(QMetaType::Int)));
        q.addBindValue(l.n2 ? QVariant(double(*l.n2) / 100) : QVariant(QMetaType(QMetaType::Double)));
        q.addBindValue(l.t ? QVariant(*l.t) : QVariant(QMetaType(QMetaType::QDateTime)));
        q.addBindValue(l.v ? QVariant(*l.v) : QVariant(QMetaType(QMetaType::QString)));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // The inserts above ran with no transaction open on the Qt connection, so they are committed
    // and a second attachment can see them.
    nativo::AnexoProprio proprio(db());
    nativo::Leitura naConexao(db()), noAnexo(proprio, nativo::Visao::Confirmadas);
    struct Cursor {
        int desde;
        int linhas;  // read before the next cursor; -1: to the end
    };
    // Each cursor follows one that ended elsewhere. {1, 1} stops after row 1, and {2, -1} then
    // begins on the row of NULLs, where row 1's values would show. {4, 2} reads both remaining
    // rows but never asks for the end, so the last cursor starts with that one not finished.
    const Cursor cursores[] = {{1, -1}, {3, -1}, {1, 1}, {2, -1}, {5, -1}, {4, 2}, {1, -1}};
    // The row's first column of each layout: the later fetches hand the client that
    // column's description alone, which must still name the whole row's block.
    struct Ordem {
        // The numbers must follow the order of names in colunas; nothing checks this. In "V, ID,
        // I, N2, T" V is at 0 and ID at 1.
        const char* colunas;
        int id, i, n2, t, v;  // where each value is in the row
    };
    const Ordem ordens[] = {
        {"ID, I, N2, T, V", 0, 1, 2, 3, 4},
        {"V, ID, I, N2, T", 1, 2, 3, 4, 0},
        {"T, V, N2, I, ID", 4, 3, 2, 0, 1},
        {"N2, T, ID, V, I", 2, 4, 0, 1, 3},
    };
    for (nativo::Leitura* r : {&naConexao, &noAnexo}) {
        SCOPED_TRACE(r == &naConexao ? "on the connection" : "on an attachment of its own");
        for (const Ordem& o : ordens) {
            SCOPED_TRACE(o.colunas);
            ASSERT_TRUE(r->prepara(QStringLiteral("SELECT %1 FROM NT_TIPOS WHERE ID >= ? ORDER BY ID")
                                       .arg(QLatin1String(o.colunas))))
                << r->erro().text().toStdString();
            for (const Cursor& c : cursores) {
                SCOPED_TRACE("from ID " + std::to_string(c.desde));
                // No fecha() comes before this: executa() itself has to end the cursor before,
                // even one left in the middle.
                r->ligaInteiro(0, c.desde);
                ASSERT_TRUE(r->executa()) << r->erro().text().toStdString();
                int lidas = 0;
                // Stops at the table's end or at the cursor's own count. For {3, -1} k goes from 2
                // to 4, the rows with IDs 3 to 5.
                for (size_t k = size_t(c.desde - 1); k < tabela.size() && (c.linhas < 0 || lidas < c.linhas);
                     ++k, ++lidas) {
                    const Linha& l = tabela[k];
                    ASSERT_TRUE(r->proxima()) << "row " << l.id << ": " << r->erro().text().toStdString();
                    EXPECT_EQ(r->inteiro(o.id), l.id);
                    EXPECT_EQ(r->nulo(o.i) ? std::nullopt : std::optional<int>(int(r->inteiro(o.i))), l.i)
                        << "row " << l.id;
                    // escalado() gives the stored hundredths, so 1234.56 is compared as 123456
                    // with no floating-point step on the reading side.
                    EXPECT_EQ(r->nulo(o.n2) ? std::nullopt : std::optional<qint64>(r->escalado(o.n2)), l.n2)
                        << "row " << l.id;
                    EXPECT_EQ(r->nulo(o.t) ? std::nullopt : std::optional<QDateTime>(r->dataHora(o.t)), l.t)
                        << "row " << l.id;
                    EXPECT_EQ(r->nulo(o.v) ? std::nullopt : std::optional<QString>(r->texto(o.v)), l.v)
                        << "row " << l.id;
                }
                // Only a cursor read to its end asks for one row more; asking on the others would
                // move the cursor that the next executa() must find open.
                if (c.linhas < 0) {
                    EXPECT_FALSE(r->proxima());
                }
                EXPECT_FALSE(r->erro().isValid()) << r->erro().text().toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Vias, NativoCursores, ::testing::Values(BancoTeste::Via::Embutido, BancoTeste::Via::Servidor),
                         [](const auto& i) {
                             // The returned text becomes part of the test's name, where GoogleTest
                             // takes only letters, digits and underscores.
                             return std::string(i.param == BancoTeste::Via::Servidor ? "servidor" : "embutido");
                         });

}  // namespace
