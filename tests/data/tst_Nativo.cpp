#include "Banco.h"
#include "BancoTeste.h"
#include "Dialeto.h"
#include "Nativo.h"
#include "Transacoes.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <cstring>
#include <ibase.h>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace {

class NativoTeste : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral(
            "CREATE TABLE NT_TIPOS (ID INTEGER NOT NULL PRIMARY KEY, P SMALLINT, I INTEGER, G BIGINT,"
            " D DOUBLE PRECISION, F FLOAT, N2 NUMERIC(15,2), N3 NUMERIC(18,3), N9 NUMERIC(9,2), DC DECIMAL(10,4),"
            " T TIMESTAMP, DT DATE, H TIME, V VARCHAR(20), C CHAR(5), B BOOLEAN, M BLOB SUB_TYPE TEXT)")));
    }
    QSqlDatabase db() const { return banco->db(); }

    // Rows written by the Qt driver, read back both ways.
    void InsereQt(const QVariantList& valores)
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO NT_TIPOS (ID,P,I,G,D,F,N2,N3,N9,DC,T,DT,H,V,C,B,M)"
                                             " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")));
        for (const QVariant& v : valores)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
};

bool MesmoBit(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A row's value of each kind as the restore's reading thread hands it over.
nativo::ValorLinha LinhaInteiro(qint64 n)
{
    nativo::ValorLinha v{nativo::ValorLinha::Forma::Inteiro};
    v.numero = n;
    return v;
}

nativo::ValorLinha LinhaEscalada(qint64 n, int decimais)
{
    nativo::ValorLinha v{nativo::ValorLinha::Forma::Escalado};
    v.numero = n;
    v.decimais = static_cast<unsigned char>(decimais);
    return v;
}

nativo::ValorLinha LinhaInstante(qint64 n)
{
    nativo::ValorLinha v{nativo::ValorLinha::Forma::Instante};
    v.numero = n;
    return v;
}

// Every kind of column gives what the driver gives: numbers bit for bit, texts of the
// connection's character set, date-times, NULLs.
TEST_F(NativoTeste, TiposComoODriver)
{
    const QString acentos = QString::fromUtf8("Ação € ñ");
    InsereQt({1, 7, -70000, Q_INT64_C(9000000000123), 1.0 / 3, 2.5f, 1234.56, -98765.432, 0.07, 3.1416,
              QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123)), QDate(1999, 12, 31), QTime(6, 30, 15),
              acentos, QStringLiteral("ab"), true, QString::fromUtf8("memo é")});
    InsereQt({2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
              QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    InsereQt({3, -32768, 2147483647, Q_INT64_C(-9223372036854775807), -0.0, -1e30, -0.01, 0.001, -9999999.99,
              -0.0001, QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QDate(2100, 1, 1), QTime(0, 0),
              QString(), QStringLiteral("abcde"), false, QString()});

    const QString sql = QStringLiteral("SELECT ID,P,I,G,D,F,N2,N3,N9,DC,T,DT,H,V,C,B,M FROM NT_TIPOS ORDER BY ID");
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    ASSERT_TRUE(q.exec(sql));
    nativo::Leitura r(db());
    ASSERT_TRUE(r.prepara(sql)) << r.erro().text().toStdString();
    ASSERT_TRUE(r.executa()) << r.erro().text().toStdString();
    ASSERT_EQ(r.colunas(), 17);
    EXPECT_EQ(r.nome(6), QStringLiteral("N2"));
    EXPECT_EQ(r.indice(QStringLiteral("dc")), 9);
    EXPECT_EQ(r.tipo(2), nativo::Tipo::Inteiro);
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
            EXPECT_EQ(r.nulo(i), qt.isNull());
            if (qt.isNull())
                continue;
            if (qt.metaType().id() == QMetaType::Double) {
                EXPECT_TRUE(MesmoBit(r.real(i), qt.toDouble())) << r.real(i) << " " << qt.toDouble();
            } else if (qt.metaType().id() == QMetaType::QDateTime) {
                EXPECT_EQ(r.dataHora(i), qt.toDateTime());
                const QDateTime t = qt.toDateTime();
                EXPECT_EQ(r.msecs(i), QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch());
            } else {
                EXPECT_EQ(nat, qt) << nat.toString().toStdString() << " / " << qt.toString().toStdString();
            }
            EXPECT_EQ(nat.toString(), qt.toString());
        }
    }
    EXPECT_FALSE(r.erro().isValid());
    EXPECT_FALSE(q.next());
    EXPECT_EQ(linhas, 3);
}

// Rows kept as their blocks while the reading goes on, read afterwards on another thread:
// the same nulls, stored whole numbers, texts and instants (to the engine's 1/10000 s,
// before 1970 too) as the live row gave.
TEST_F(NativoTeste, LinhasCopiadasLidasDepoisEmOutroFio)
{
    for (const char* sql :
         {"INSERT INTO NT_TIPOS (ID,P,G,N2,N3,T,DT,H,V,C) VALUES (1,-7,-9000000000123,-0.05,123456789012345.678,"
          "'2024-02-29 23:59:58.1234','2024-03-01','06:30:15.0001','Ação','ab')",
          "INSERT INTO NT_TIPOS (ID) VALUES (2)",
          "INSERT INTO NT_TIPOS (ID,P,N2,T,DT,H,V,C) VALUES (3,32767,12.30,'1969-12-31 23:59:59.9999','1858-11-17',"
          "'23:59:59.9999','','abcde')"})
        ASSERT_TRUE(ExecutaSQL(db(), QString::fromUtf8(sql)));
    // the instants in 1/10000 s from 1970, the wall clock taken as UTC
    auto dez = [](const QDateTime& t, int resto) {
        return QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch() * 10 + resto;
    };
    const qint64 t1 = dez(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123)), 4);
    const qint64 t3 = dez(QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999)), 9);
    struct Valores {
        QList<bool> nulos;
        qint64 p, g, n2, n3, t, dt, h;
        QByteArray v, c;
    };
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
        EXPECT_EQ((d - (d % 10 + 10) % 10) / 10, r.msecs(4));
        textos << QList<QByteArray>{r.textoBruto(7).toByteArray(), r.textoBruto(8).toByteArray()};
        blocos.insert(blocos.end(), r.linha(), r.linha() + tam);
        ++linhas;
    }
    ASSERT_EQ(linhas, 3);
    // through the reader's accessors, and through each column's place in the block
    QList<Valores> lidos, lidosNoLugar;
    std::thread outro([&] {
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
    EXPECT_TRUE(lidos[0].c.startsWith("ab ")) << lidos[0].c.toStdString();
}

// Scaled numbers: bit for bit the driver's value and the number of its text, over many
// values of every scale the tables use.
TEST_F(NativoTeste, EscaladosIguaisAoDriver)
{
    ASSERT_TRUE(db().transaction());
    QSqlQuery ins(db());
    ASSERT_TRUE(ins.prepare(QStringLiteral("INSERT INTO NT_TIPOS (ID,N2,N3,N9,DC) VALUES (?,?,?,?,?)")));
    QRandomGenerator g(1234);
    for (int id = 1; id <= 3000; ++id) {
        ins.addBindValue(id);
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

// Parameters: positional and named (a name used twice), of each kind, NULL among them;
// the values the driver would write are written, but for numbers in NUMERIC/DECIMAL
// columns: those are rounded in decimal (RealEmColunaEscalada), where the driver rounds
// the double times a power of ten.
TEST_F(NativoTeste, ParametrosComoODriver)
{
    struct Caso {
        QVariantList valores;
    };
    const QList<QVariantList> casos{
        {10, 1, 2, 3, 0.1, 1.5, -1.125, 2.6745, 1.005, -0.00005, QDateTime(QDate(2023, 3, 26), QTime(2, 30, 1, 7)),
         QDate(2020, 1, 2), QTime(13, 14, 15, 16), QString::fromUtf8("ção€"), QStringLiteral("x"), true},
        {11, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(), QVariant(), QVariant(), QVariant(QMetaType(QMetaType::QString)), QVariant(), QVariant()},
        {12, -5, 123456, Q_INT64_C(-4000000000), -2.5e-7, 3, 7, -2.0005, 99.995, 12.34565,
         QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QDate(2001, 1, 1), QTime(23, 59, 59, 999), QString(),
         QStringLiteral("abcde"), false},
        {13, 1.6, 2.5, QStringLiteral("77"), 5, 6, QStringLiteral("8.25"), 9, 10, 11,
         QDateTime(QDate(2024, 12, 31), QTime(12, 0)), QDateTime(QDate(2024, 12, 31), QTime(12, 0)), QTime(1, 2),
         42, QStringLiteral(""), 1},
    };
    const QString ins = QStringLiteral("INSERT INTO NT_TIPOS (ID,P,I,G,D,F,N2,N3,N9,DC,T,DT,H,V,C,B)"
                                       " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    nativo::Escrita w(db());
    ASSERT_TRUE(w.prepara(ins)) << w.erro().text().toStdString();
    EXPECT_EQ(w.parametros(), 16);
    QSqlQuery q(db());
    ASSERT_TRUE(q.prepare(ins));
    for (const QVariantList& c : casos) {
        for (int i = 0; i < c.size(); ++i) {
            w.liga(i, c[i]);
            q.bindValue(i, i == 0 ? QVariant(c[i].toInt() + 100) : c[i]);
        }
        ASSERT_TRUE(w.executa()) << w.erro().text().toStdString();
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // N2, N3, N9 and DC of each row, as the engine's text
    const QMap<int, QStringList> escalados{{10, {"-1.13", "2.675", "1.01", "-0.0001"}},
                                           {12, {"7.00", "-2.001", "100.00", "12.3457"}},
                                           {13, {"8.25", "9.000", "10.00", "11.0000"}}};
    // each native row equals the row the driver wrote from the same values
    QSqlQuery a(db()), b(db());
    const QString sel = QStringLiteral("SELECT P,I,G,D,F,N2,N3,N9,DC,T,DT,H,V,C,B FROM NT_TIPOS WHERE ID=?");
    for (const QVariantList& c : casos) {
        const int id = c[0].toInt();
        SCOPED_TRACE(id);
        if (escalados.contains(id)) {
            QSqlQuery e(db());
            ASSERT_TRUE(e.exec(QStringLiteral("SELECT CAST(N2 AS VARCHAR(40)), CAST(N3 AS VARCHAR(40)), CAST(N9 AS VARCHAR(40)),"
                                              " CAST(DC AS VARCHAR(40)) FROM NT_TIPOS WHERE ID=%1")
                                   .arg(id))
                        && e.next());
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(e.value(i).toString(), escalados[id][i]) << i;
        }
        ASSERT_TRUE(a.prepare(sel));
        a.addBindValue(id);
        ASSERT_TRUE(a.exec() && a.next());
        ASSERT_TRUE(b.prepare(sel));
        b.addBindValue(id + 100);
        ASSERT_TRUE(b.exec() && b.next());
        for (int i = 0; i < a.record().count(); ++i)
            if (!escalados.contains(id) || i < 5 || i > 8) {
                EXPECT_EQ(a.value(i), b.value(i)) << a.record().fieldName(i).toStdString() << ": "
                                              << a.value(i).toString().toStdString() << " / "
                                              << b.value(i).toString().toStdString();
            }
    }

    // a null QString is an empty text, an empty QVariant is NULL, both ways
    QSqlQuery nulos(db());
    ASSERT_TRUE(nulos.exec(QStringLiteral("SELECT ID FROM NT_TIPOS WHERE V IS NULL ORDER BY ID")));
    QList<int> semTexto;
    while (nulos.next())
        semTexto << nulos.value(0).toInt();
    EXPECT_EQ(semTexto, (QList<int>{11, 12, 111, 112}));
    // where the column takes no NULL, a number's zero and an empty text, as the driver writes
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("CREATE TABLE NT_NN (A INTEGER NOT NULL, T VARCHAR(3) NOT NULL)")));
    nativo::Escrita nn(db());
    ASSERT_TRUE(nn.prepara(QStringLiteral("INSERT INTO NT_NN (A, T) VALUES (?, ?)")));
    nn.liga(0, QVariant());
    nn.liga(1, QString());
    ASSERT_TRUE(nn.executa()) << nn.erro().text().toStdString();
    QSqlQuery qnn(db());
    ASSERT_TRUE(qnn.prepare(QStringLiteral("INSERT INTO NT_NN (A, T) VALUES (?, ?)")));
    qnn.addBindValue(QVariant());
    qnn.addBindValue(QString());
    ASSERT_TRUE(qnn.exec());
    ASSERT_TRUE(qnn.exec(QStringLiteral("SELECT COUNT(*) FROM NT_NN WHERE A=0 AND T=''")) && qnn.next());
    EXPECT_EQ(qnn.value(0).toInt(), 2);

    // named: one name in two places, bound once
    nativo::Leitura r(db());
    ASSERT_TRUE(r.prepara(QStringLiteral("SELECT ID, V FROM NT_TIPOS WHERE (ID=:id OR ID=:id+2) AND V<>':naoeparam'"
                                         " AND T >= :desde ORDER BY ID")));
    EXPECT_EQ(r.parametros(), 3);
    r.liga(QStringLiteral(":id"), 10);
    r.liga(QStringLiteral("desde"), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    ASSERT_TRUE(r.executa()) << r.erro().text().toStdString();
    QList<int> ids;
    QStringList textos;
    while (r.proxima()) {
        ids << int(r.inteiro(0));
        textos << r.texto(1);
    }
    EXPECT_EQ(ids, (QList<int>{10}));  // 12 has a NULL V
    EXPECT_EQ(textos, QStringList{QString::fromUtf8("ção€")});
    // the same statement again with other values
    r.liga(QStringLiteral("id"), 13);
    r.ligaMsecs(2, 0);
    ASSERT_TRUE(r.executa());
    ASSERT_TRUE(r.proxima());
    EXPECT_EQ(r.inteiro(0), 13);
    EXPECT_EQ(r.texto(1), QStringLiteral("42"));
    EXPECT_FALSE(r.proxima());
}

// A parameter takes a value of any kind after a value of any other kind: each pair of
// kinds in both orders, on one prepared writer (on the connection and on an attachment of
// its own), stores what a writer on the connection given only the second value stores.
TEST_F(NativoTeste, LigacoesEmQualquerOrdem)
{
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral(
        "CREATE TABLE NT_ORDEM (ID INTEGER NOT NULL PRIMARY KEY, P SMALLINT, G BIGINT, D DOUBLE PRECISION,"
        " N3 NUMERIC(18,3), N9 NUMERIC(9,2), T TIMESTAMP, DT DATE, H TIME, V VARCHAR(40), B BOOLEAN,"
        " M BLOB SUB_TYPE TEXT)")));
    using Liga = std::function<void(nativo::Comando&, int)>;
    const QDateTime quando(QDate(2024, 2, 29), QTime(23, 59, 58, 125));
    const QMap<QString, Liga> modos{
        {QStringLiteral("nulo"), [](nativo::Comando& c, int i) { c.ligaNulo(i); }},
        {QStringLiteral("inteiro"), [](nativo::Comando& c, int i) { c.ligaInteiro(i, 42); }},
        {QStringLiteral("real"), [](nativo::Comando& c, int i) { c.ligaReal(i, 8.25); }},
        {QStringLiteral("escalado"), [](nativo::Comando& c, int i) { c.ligaEscalado(i, 4567, 3); }},
        {QStringLiteral("dataHora"), [quando](nativo::Comando& c, int i) { c.ligaDataHora(i, quando); }},
        {QStringLiteral("msecs"), [](nativo::Comando& c, int i) { c.ligaMsecs(i, Q_INT64_C(1700000000250)); }},
        {QStringLiteral("bytes"), [](nativo::Comando& c, int i) { c.liga(i, QByteArray("bytes")); }},
        // more bytes than the VARCHAR(40) has letters: the engine converts it into its place
        {QStringLiteral("textoLongo"), [](nativo::Comando& c, int i) { c.ligaTexto(i, QString(30, u'\u00e7')); }},
    };
    const QByteArray longoUtf8 = QString(30, u'\u00e7').toUtf8();
    // The same values bound a row at once (ligaLinha), the ID bound before and kept or
    // (idNaLinha) bound with them; each must store what its single binding (the mode after
    // "linha:") stores. On an attachment of its own, a row bound once the statement ran
    // goes straight into the engine's message wherever a value is of its parameter's own
    // type (the ID too).
    using F = nativo::ValorLinha::Forma;
    auto naLinha = [](nativo::Comando& c, int id, bool idNaLinha, nativo::ValorLinha v, const char* textos,
                      const QVariant* variantes) {
        nativo::ValorLinha linha[2];
        if (idNaLinha) {
            linha[0].forma = F::Inteiro;
            linha[0].numero = id;
        } else {
            c.ligaInteiro(0, id);
            linha[0].forma = F::Mantem;
        }
        linha[1] = v;
        c.ligaLinha(linha, 2, textos, variantes);
    };
    auto valor = [](F forma, qint64 numero = 0, double real = 0, int decimais = 0, qint32 tamanho = 0) {
        nativo::ValorLinha v;
        v.forma = forma;
        v.numero = numero;
        v.real = real;
        v.decimais = static_cast<unsigned char>(decimais);
        v.tamanho = tamanho;
        return v;
    };
    const QMap<QString, nativo::ValorLinha> linhas{
        {QStringLiteral("linha:nulo"), valor(F::Nulo)},
        {QStringLiteral("linha:inteiro"), valor(F::Inteiro, 42)},
        {QStringLiteral("linha:real"), valor(F::Real, 0, 8.25)},
        {QStringLiteral("linha:escalado"), valor(F::Escalado, 4567, 0, 3)},
        {QStringLiteral("linha:msecs"), valor(F::Instante, Q_INT64_C(17000000002500))},
    };
    struct Coluna {
        const char* nome;
        QString texto;  // a text the column takes
        QStringList modos;
    };
    const QStringList numeros{QStringLiteral("nulo"), QStringLiteral("inteiro"), QStringLiteral("real"),
                              QStringLiteral("escalado"), QStringLiteral("texto")};
    const QStringList datas{QStringLiteral("nulo"), QStringLiteral("dataHora"), QStringLiteral("msecs"),
                            QStringLiteral("texto")};
    const QStringList numerosLinha{QStringLiteral("linha:nulo"), QStringLiteral("linha:inteiro"),
                                   QStringLiteral("linha:real"), QStringLiteral("linha:escalado"),
                                   QStringLiteral("linha:texto")};
    const QStringList datasLinha{QStringLiteral("linha:nulo"), QStringLiteral("linha:msecs"),
                                 QStringLiteral("linha:texto")};
    const QList<Coluna> colunas{
        {"P", QStringLiteral("12"), numeros + numerosLinha},
        {"G", QStringLiteral("-77"), numeros + numerosLinha},
        {"D", QStringLiteral("4.5"), numeros + numerosLinha},
        {"N3", QStringLiteral("-4.5"), numeros + numerosLinha},
        {"N9", QStringLiteral("1234.56"), numeros + numerosLinha},
        {"T", QStringLiteral("2023-03-26 02:30:01"), datas + datasLinha},
        {"DT", QStringLiteral("2020-01-02"), datas + datasLinha},
        {"H", QStringLiteral("13:14:15"), datas + datasLinha},
        {"V", QString::fromUtf8("ção€"),
         numeros + datas.mid(1, 2)
             + QStringList{QStringLiteral("bytes"), QStringLiteral("textoLongo"), QStringLiteral("linha:variante"),
                           QStringLiteral("linha:textoLongo")}
             + numerosLinha},
        {"B", QStringLiteral("TRUE"),
         {QStringLiteral("nulo"), QStringLiteral("inteiro"), QStringLiteral("texto"), QStringLiteral("linha:inteiro"),
          QStringLiteral("linha:nulo")}},
        {"M", QString::fromUtf8("memo é"),
         {QStringLiteral("nulo"), QStringLiteral("texto"), QStringLiteral("bytes"), QStringLiteral("inteiro"),
          QStringLiteral("linha:texto"), QStringLiteral("linha:variante")}},
    };
    nativo::AnexoProprio proprio(db());
    int id = 0;
    for (const Coluna& c : colunas) {
        SCOPED_TRACE(c.nome);
        const QString ins = QStringLiteral("INSERT INTO NT_ORDEM (ID, %1) VALUES (?, ?)").arg(QLatin1String(c.nome));
        const QByteArray utf8 = c.texto.toUtf8();
        const QVariant variante(c.texto);
        // the row `linha` with the value of a mode
        auto liga = [&](nativo::Comando& w, const QString& modo, int linha, bool idNaLinha = false) {
            if (modo == QLatin1String("linha:texto"))
                return naLinha(w, linha, idNaLinha, valor(F::Texto, 0, 0, 0, qint32(utf8.size())), utf8.constData(),
                               nullptr);
            if (modo == QLatin1String("linha:textoLongo"))
                return naLinha(w, linha, idNaLinha, valor(F::Texto, 0, 0, 0, qint32(longoUtf8.size())),
                               longoUtf8.constData(), nullptr);
            if (modo == QLatin1String("linha:variante"))
                return naLinha(w, linha, idNaLinha, valor(F::Variante, 0), nullptr, &variante);
            if (modo.startsWith(QLatin1String("linha:")))
                return naLinha(w, linha, idNaLinha, linhas.value(modo), nullptr, nullptr);
            w.ligaInteiro(0, linha);
            if (modo == QLatin1String("texto"))
                w.ligaTexto(1, c.texto);
            else
                modos.value(modo)(w, 1);
        };
        // the row each kind of value gives on a writer of its own
        QMap<QString, int> referencia;
        for (const QString& modo : c.modos) {
            nativo::Escrita w(db());
            ASSERT_TRUE(w.prepara(ins)) << w.erro().text().toStdString();
            liga(w, modo, ++id);
            ASSERT_TRUE(w.executa()) << modo.toStdString() << ": " << w.erro().text().toStdString();
            referencia[modo] = id;
        }
        // every kind after every other kind, on the connection and on an attachment of its
        // own: a kind twice (the second time once the statement ran, the ID in the row), then
        // the other
        struct Par {
            QString antes, depois;
            int linhaAntes, deNovo, linhaDepois;
        };
        QList<Par> pares;
        for (const bool noProprio : {false, true})
            for (const QString& antes : c.modos)
                for (const QString& depois : c.modos) {
                    if (antes == depois)
                        continue;
                    SCOPED_TRACE(noProprio ? "attachment of its own" : "connection");
                    auto w = noProprio ? std::make_unique<nativo::Escrita>(proprio)
                                       : std::make_unique<nativo::Escrita>(db());
                    ASSERT_TRUE(w->prepara(ins)) << w->erro().text().toStdString();
                    ASSERT_TRUE(!noProprio || proprio.inicia()) << proprio.erro().text().toStdString();
                    Par p{antes, depois, ++id, ++id, ++id};
                    liga(*w, antes, p.linhaAntes);
                    EXPECT_TRUE(w->executa()) << antes.toStdString() << ": " << w->erro().text().toStdString();
                    liga(*w, antes, p.deNovo, true);
                    EXPECT_TRUE(w->executa()) << antes.toStdString() << " twice: " << w->erro().text().toStdString();
                    liga(*w, depois, p.linhaDepois);
                    EXPECT_TRUE(w->executa()) << antes.toStdString() << " then " << depois.toStdString() << ": "
                                              << w->erro().text().toStdString();
                    ASSERT_TRUE(!noProprio || proprio.confirma()) << proprio.erro().text().toStdString();
                    pares << p;
                }
        QMap<int, QVariant> lido;
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID, %1 FROM NT_ORDEM").arg(QLatin1String(c.nome))));
        while (q.next())
            lido[q.value(0).toInt()] = q.value(1);
        // a row's binding stores what the single one of the same value stores
        for (const QString& modo : c.modos) {
            if (!modo.startsWith(QLatin1String("linha:")))
                continue;
            QString simples = modo.mid(6);
            if (simples == QLatin1String("variante"))
                simples = QStringLiteral("texto");
            EXPECT_EQ(lido.value(referencia[modo]), lido.value(referencia[simples])) << modo.toStdString();
        }
        for (const Par& p : pares) {
            const QVariant esperado = lido.value(referencia[p.depois]);
            const QVariant valor = lido.value(p.linhaDepois, QStringLiteral("(no row)"));
            EXPECT_EQ(valor, esperado) << p.antes.toStdString() << " then " << p.depois.toStdString() << ": "
                                       << valor.toString().toStdString() << " instead of "
                                       << esperado.toString().toStdString();
            EXPECT_EQ(lido.value(p.linhaAntes, QStringLiteral("(no row)")), lido.value(referencia[p.antes]))
                << p.antes.toStdString();
            EXPECT_EQ(lido.value(p.deNovo, QStringLiteral("(no row)")), lido.value(referencia[p.antes]))
                << p.antes.toStdString() << " twice";
        }
    }
}

// Decimal texts read exactly into a whole number of given decimals.
TEST(NativoDecimal, LeDecimal)
{
    struct Caso {
        const char* texto;
        int decimais;
        bool ok;
        qint64 inteiro;
    };
    const Caso casos[] = {
        {"12.345", 3, true, 12345},
        {"-1234.5678", 3, true, -1234568},
        {"0,5", 2, true, 50},
        {" +7 ", 0, true, 7},
        {".5", 1, true, 5},
        {"5.", 1, true, 50},
        {"0.0005", 3, true, 1},
        {"-0.0005", 3, true, -1},
        {"0.00049", 3, true, 0},
        {"9876543210987.654", 3, true, Q_INT64_C(9876543210987654)},
        {"9223372036854775.807", 3, true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775.808", 3, true, std::numeric_limits<qint64>::min()},
        {"9223372036854775.808", 3, false, 0},
        {"9223372036854775.8075", 3, false, 0},
        {"99999999999999999999", 0, false, 0},
        {"1", 19, false, 0},
        {"1.2.3", 2, false, 0},
        {"1 000", 0, false, 0},
        {"1e5", 0, false, 0},
        {"", 0, false, 0},
        {"-", 0, false, 0},
        {"abc", 0, false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        qint64 v = -999;
        EXPECT_EQ(nativo::LeDecimal(QString::fromLatin1(c.texto), c.decimais, &v), c.ok);
        EXPECT_EQ(v, c.ok ? c.inteiro : -999);
    }
}

// Doubles to a whole number of given decimals, rounded in decimal from their shortest text.
TEST(NativoDecimal, EscalaReal)
{
    struct Caso {
        double valor;
        int decimais;
        bool ok;
        qint64 inteiro;
    };
    const Caso casos[] = {
        {281470681677825.0, 3, true, Q_INT64_C(281470681677825000)},
        {1.0005, 3, true, 1001},
        {-1.0005, 3, true, -1001},
        {0.0005, 3, true, 1},
        {0.00005, 3, true, 0},
        {0.1 + 0.2, 3, true, 300},
        {1e-300, 18, true, 0},
        {5e-19, 18, true, 1},
        {-0.0, 2, true, 0},
        {123.0, 0, true, 123},
        {-2.5, 0, true, -3},
        {9.5e18, 0, false, 0},
        {std::numeric_limits<double>::quiet_NaN(), 2, false, 0},
        {std::numeric_limits<double>::infinity(), 2, false, 0},
        {1.0, 19, false, 0},
        {1.0, -1, false, 0},
        // halves of the shortest text whose double lies below or above the half
        {0.125, 2, true, 13},
        {-0.125, 2, true, -13},
        {2.675, 2, true, 268},
        {1.005, 2, true, 101},
        {-1.005, 2, true, -101},
        {0.5, 0, true, 1},
        {-0.5, 0, true, -1},
        {1.5, 0, true, 2},
        {4503599627370495.5, 0, true, Q_INT64_C(4503599627370496)},
        {0.000000000000000005, 17, true, 1},
        {12345.6789012345, 9, true, Q_INT64_C(12345678901235)},
        {1.5e-7, 7, true, 2},
        {2.5e-8, 8, true, 3},
        {-3.5e-15, 15, true, -4},
        {8.345, 2, true, 835},
        {1.0000000000000002, 16, true, Q_INT64_C(10000000000000002)},
        // 15 to 17 significant digits
        {123456789012345.0, 2, true, Q_INT64_C(12345678901234500)},
        {0.1234567890123456, 15, true, Q_INT64_C(123456789012346)},
        {0.12345678901234566, 16, true, Q_INT64_C(1234567890123457)},
        {9.999999999999998, 15, true, Q_INT64_C(9999999999999998)},
        {9.999999999999998, 14, true, Q_INT64_C(1000000000000000)},
        {-0.30000000000000004, 16, true, Q_INT64_C(-3000000000000000)},
        {0.30000000000000004, 17, true, Q_INT64_C(30000000000000004)},
        // near 2^40 after scaling, and past it
        {1099511627.7765, 3, true, Q_INT64_C(1099511627777)},
        {1099511627.7755, 3, true, Q_INT64_C(1099511627776)},
        {10995116277.765, 2, true, Q_INT64_C(1099511627777)},
        {-10995116277.755, 2, true, Q_INT64_C(-1099511627776)},
        // at the edge of the 64-bit range at the scale
        {9223372036854.775, 6, true, Q_INT64_C(9223372036854775000)},
        {-9223372036854.775, 6, true, Q_INT64_C(-9223372036854775000)},
        {9223372036854.777, 6, false, 0},
        {9.223372036854775e18, 0, true, Q_INT64_C(9223372036854775000)},
        {1e-5, 5, true, 1},
        {-0.0, 18, true, 0},
        {5e-324, 18, true, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        qint64 v = -999;
        EXPECT_EQ(nativo::EscalaReal(c.valor, c.decimais, &v), c.ok);
        EXPECT_EQ(v, c.ok ? c.inteiro : -999);
    }
}

// A double gives the whole number its shortest text gives when read as a decimal text
// (LeDecimal), at every scale: numbers as a copy keeps them (up to 17 significant digits
// at any decimal exponent), halves and near halves, and any bit pattern.
TEST(NativoDecimal, EscalaRealComoOTextoMaisCurto)
{
    QRandomGenerator gerador(20261216);
    auto aleatorio = [&gerador](int k) -> double {
        switch (k % 4) {
        case 0: {  // d digits over 10^e, read as the double nearest the text
            const int digitos = 1 + int(gerador.bounded(17));
            QString t = QString::number(gerador.generate64() % quint64(std::pow(10.0, digitos)));
            const int e = int(gerador.bounded(22)) - 3;
            return (gerador.bounded(2) ? -1 : 1) * QStringLiteral("%1e-%2").arg(t).arg(e).toDouble();
        }
        case 1: {  // a half at some scale
            const int s = int(gerador.bounded(19));
            const double inteiro = double(gerador.bounded(2000000)) - 1000000;
            return (inteiro + 0.5) / std::pow(10.0, s);
        }
        case 2: {  // a neighbour of a half
            const int s = int(gerador.bounded(12));
            const double meio = (double(gerador.bounded(100000)) + 0.5) / std::pow(10.0, s);
            return gerador.bounded(2) ? std::nextafter(meio, 0.0) : std::nextafter(meio, 1e300);
        }
        default: {  // any finite bit pattern
            double v = 0;
            do {
                const quint64 bits = gerador.generate64();
                std::memcpy(&v, &bits, sizeof v);
            } while (!std::isfinite(v));
            return v;
        }
        }
    };
    for (int k = 0; k < 200000; ++k) {
        const double v = aleatorio(k);
        const QString texto = QString::number(v, 'f', QLocale::FloatingPointShortest);
        for (int decimais = 0; decimais <= 18; ++decimais) {
            qint64 esperado = -999, obtido = -999;
            const bool ok = nativo::LeDecimal(texto, decimais, &esperado);
            ASSERT_EQ(nativo::EscalaReal(v, decimais, &obtido), ok) << texto.toStdString() << " at " << decimais;
            ASSERT_EQ(obtido, ok ? esperado : -999) << texto.toStdString() << " at " << decimais;
        }
    }
}

// Decimals past a double's precision reach a NUMERIC(18,3) exactly; a column of fewer
// decimals rounds them as the engine does, and one too small refuses them.
TEST_F(NativoTeste, DecimaisExatos)
{
    struct Caso {
        const char* texto;
        const char* coluna;
        bool aceito;
        qint64 guardado;  // the column's stored whole number
    };
    const Caso casos[] = {
        {"9876543210987.654", "N3", true, Q_INT64_C(9876543210987654)},
        {"-9007199254740.993", "N3", true, Q_INT64_C(-9007199254740993)},
        {"9223372036854775.807", "N3", true, std::numeric_limits<qint64>::max()},
        {"4.565", "N9", true, 457},
        {"-4.565", "N9", true, -457},
        {"21474836.48", "N9", false, 0},
    };
    nativo::Escrita w(db());
    ASSERT_TRUE(w.prepara(QStringLiteral("UPDATE OR INSERT INTO NT_TIPOS (ID, N3, N9) VALUES (?, ?, ?) MATCHING (ID)")));
    nativo::Leitura r(db());
    ASSERT_TRUE(r.prepara(QStringLiteral("SELECT N3, N9 FROM NT_TIPOS WHERE ID=1")));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        qint64 v = 0;
        ASSERT_TRUE(nativo::LeDecimal(QString::fromLatin1(c.texto), 3, &v));
        const int i = QByteArrayView(c.coluna) == "N3" ? 1 : 2;
        w.ligaInteiro(0, 1);
        w.ligaNulo(1);
        w.ligaNulo(2);
        w.ligaEscalado(i, v, 3);
        ASSERT_EQ(w.executa(), c.aceito) << w.erro().text().toStdString();
        if (!c.aceito) {
            EXPECT_EQ(w.erro().type(), QSqlError::StatementError);
            continue;
        }
        ASSERT_TRUE(r.executa() && r.proxima()) << r.erro().text().toStdString();
        EXPECT_EQ(r.escalado(i - 1), c.guardado);
        r.fecha();
    }
}

// A double reaches a NUMERIC or whole-number column rounded in decimal at the column's
// scale: the shortest text that reads back as the double, rounded half away from zero,
// never the double times a power of ten (which loses the thousandths of a NUMERIC(18,3)
// above about 9·10^12). A number past the 64-bit range at that scale is refused.
TEST_F(NativoTeste, RealEmColunaEscalada)
{
    struct Caso {
        const char* coluna;
        double valor;
        const char* guardado;  // nullptr: refused
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Caso casos[] = {
        {"N3", 281470681677825.0, "281470681677825.000"},
        {"N3", -281470681677825.0, "-281470681677825.000"},
        {"N3", 9007199254740.993, "9007199254740.992"},  // the double nearest it
        {"N3", 0.0005, "0.001"},
        {"N3", -0.0005, "-0.001"},
        {"N3", 1.0005, "1.001"},
        {"N3", 2.6745, "2.675"},
        {"N3", 0.00049, "0.000"},
        {"N3", 0.0, "0.000"},
        {"N3", -0.0, "0.000"},
        {"N3", 9223372036854774.0, "9223372036854774.000"},
        {"N3", 9223372036854776.0, nullptr},
        {"N3", -9223372036854776.0, nullptr},
        {"N3", 1e300, nullptr},
        {"N3", -inf, nullptr},
        {"N2", -1.125, "-1.13"},
        {"N2", 99.995, "100.00"},
        {"N2", 92233720368547758.0, nullptr},
        {"N9", 21474836.47, "21474836.47"},
        {"N9", 21474836.475, nullptr},  // 2147483648 hundredths: past an INTEGER
        {"DC", 12.34565, "12.3457"},
        {"DC", -0.00005, "-0.0001"},
        {"I", 2.5, "3"},
        {"I", -2.5, "-3"},
        {"I", 3e9, nullptr},
        {"G", 9007199254740993.0, "9007199254740992"},
        {"G", -9223372036854775808.0, nullptr},  // its shortest text, -9.223372036854776e18, is past the range
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.coluna)).arg(c.valor, 0, 'g', 17).toStdString());
        ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("DELETE FROM NT_TIPOS")));
        nativo::Escrita w(db());
        ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, %1) VALUES (1, ?)").arg(QString::fromLatin1(c.coluna))));
        w.ligaReal(0, c.valor);
        ASSERT_EQ(w.executa(), c.guardado != nullptr) << w.erro().text().toStdString();
        if (!c.guardado)
            continue;
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM NT_TIPOS").arg(QString::fromLatin1(c.coluna)))
                    && q.next());
        EXPECT_EQ(q.value(0).toString().toStdString(), c.guardado);
    }
}

// A whole number reaches a SMALLINT, INTEGER, BIGINT or scaled column exactly, rounded
// half away from zero to the column's decimals; one the column's type cannot hold is
// refused as the engine refuses it (numeric overflow, SQL code -303), or stored as NULL
// when asked: never wrapped into another number or cut.
TEST_F(NativoTeste, InteirosForaDaFaixaRecusados)
{
    using F = nativo::ValorLinha::Forma;
    struct Caso {
        const char* coluna;
        const char* como;
        nativo::ValorLinha valor;
        const char* guardado;  // nullptr: refused
    };
    const qint64 max64 = std::numeric_limits<qint64>::max();
    const qint64 min64 = std::numeric_limits<qint64>::min();
    auto real = [](double v) {
        nativo::ValorLinha l;
        l.forma = F::Real;
        l.real = v;
        return l;
    };
    const Caso casos[] = {
        {"P", "32767", LinhaInteiro(32767), "32767"},
        {"P", "32768", LinhaInteiro(32768), nullptr},
        {"P", "-32768", LinhaInteiro(-32768), "-32768"},
        {"P", "-32769", LinhaInteiro(-32769), nullptr},
        {"P", "70000", LinhaInteiro(70000), nullptr},
        {"P", "65536", LinhaInteiro(65536), nullptr},  // 0 once wrapped
        {"P", "32767.4", LinhaEscalada(327674, 1), "32767"},
        {"P", "32767.5", LinhaEscalada(327675, 1), nullptr},
        {"P", "real -32768.4", real(-32768.4), "-32768"},
        {"P", "real -32768.5", real(-32768.5), nullptr},
        {"I", "2147483647", LinhaInteiro(2147483647), "2147483647"},
        {"I", "2147483648", LinhaInteiro(Q_INT64_C(2147483648)), nullptr},
        {"I", "-2147483649", LinhaInteiro(Q_INT64_C(-2147483649)), nullptr},
        {"I", "4294967296", LinhaInteiro(Q_INT64_C(4294967296)), nullptr},  // 0 once wrapped
        {"I", "max64", LinhaInteiro(max64), nullptr},
        {"I", "real 3e9", real(3e9), nullptr},
        {"N9", "21474836", LinhaInteiro(21474836), "21474836.00"},
        {"N9", "21474837", LinhaInteiro(21474837), nullptr},
        {"N9", "21474836.47", LinhaEscalada(2147483647, 2), "21474836.47"},
        {"N9", "21474836.48", LinhaEscalada(Q_INT64_C(2147483648), 2), nullptr},
        {"N9", "21474836.475", LinhaEscalada(Q_INT64_C(21474836475), 3), nullptr},
        {"N9", "-21474836.484", LinhaEscalada(Q_INT64_C(-21474836484), 3), "-21474836.48"},
        {"N9", "-21474836.485", LinhaEscalada(Q_INT64_C(-21474836485), 3), nullptr},
        {"N9", "92233720368547758", LinhaInteiro(Q_INT64_C(92233720368547758)), nullptr},
        {"N3", "9223372036854775", LinhaInteiro(Q_INT64_C(9223372036854775)), "9223372036854775.000"},
        {"N3", "9223372036854776", LinhaInteiro(Q_INT64_C(9223372036854776)), nullptr},
        {"N3", "max64 at 4 decimals", LinhaEscalada(max64, 4), "922337203685477.581"},
        {"N3", "min64 at 18 decimals", LinhaEscalada(min64, 18), "-9.223"},
        {"N3", "max64 at 3 decimals", LinhaEscalada(max64, 3), "9223372036854775.807"},
        {"G", "min64", LinhaEscalada(min64, 0), "-9223372036854775808"},
        {"G", "max64 at 1 decimal", LinhaEscalada(max64, 1), "922337203685477581"},
    };
    // a value of the column's own type and scale, bound before the case's in the same
    // statement: the case's then goes in without any conversion when it can
    const QMap<QString, nativo::ValorLinha> proprio{
        {QStringLiteral("P"), LinhaInteiro(1)},
        {QStringLiteral("I"), LinhaInteiro(1)},
        {QStringLiteral("G"), LinhaInteiro(1)},
        {QStringLiteral("N9"), LinhaEscalada(100, 2)}, {QStringLiteral("N3"), LinhaEscalada(1000, 3)}};
    enum class Modo { Simples, Linha, LinhaDepoisDoProprio };
    for (const Modo modo : {Modo::Simples, Modo::Linha, Modo::LinhaDepoisDoProprio}) {
        for (const bool comoNulo : {false, true}) {
            for (const Caso& c : casos) {
                SCOPED_TRACE(QStringLiteral("%1 %2%3, %4")
                                 .arg(c.coluna, c.como, comoNulo ? " (as NULL)" : "")
                                 .arg(modo == Modo::Simples ? "single" : modo == Modo::Linha ? "row" : "row after its own")
                                 .toStdString());
                ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("DELETE FROM NT_TIPOS")));
                nativo::Escrita w(db());
                ASSERT_TRUE(w.prepara(
                    QStringLiteral("INSERT INTO NT_TIPOS (%1, ID) VALUES (?, ?)").arg(QLatin1String(c.coluna))));
                w.foraDaFaixaComoNulo(comoNulo);
                nativo::ValorLinha linha[2];
                linha[1].forma = F::Mantem;
                if (modo == Modo::LinhaDepoisDoProprio) {
                    linha[0] = proprio.value(QLatin1String(c.coluna));
                    w.ligaLinha(linha, 2, nullptr, nullptr);
                    w.ligaInteiro(1, 2);
                    ASSERT_TRUE(w.executa()) << w.erro().text().toStdString();
                }
                w.ligaInteiro(1, 1);
                if (modo == Modo::Simples) {
                    switch (c.valor.forma) {
                    case F::Inteiro: w.ligaInteiro(0, c.valor.numero); break;
                    case F::Escalado: w.ligaEscalado(0, c.valor.numero, c.valor.decimais); break;
                    default: w.ligaReal(0, c.valor.real); break;
                    }
                } else {
                    linha[0] = c.valor;
                    w.ligaLinha(linha, 2, nullptr, nullptr);
                }
                const bool aceito = c.guardado || comoNulo;
                ASSERT_EQ(w.executa(), aceito) << w.erro().text().toStdString();
                if (!aceito) {
                    EXPECT_EQ(ClassificaErro(w.erro()), TipoErroBanco::Truncamento) << w.erro().text().toStdString();
                    EXPECT_TRUE(w.diagnostico().tem(isc_numeric_out_of_range));
                    // the statement takes a fitting value after the refused one
                    linha[0] = proprio.value(QLatin1String(c.coluna));
                    w.ligaLinha(linha, 2, nullptr, nullptr);
                    EXPECT_TRUE(w.executa()) << w.erro().text().toStdString();
                    continue;
                }
                QSqlQuery q(db());
                ASSERT_TRUE(
                    q.exec(QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM NT_TIPOS WHERE ID = 1").arg(QLatin1String(c.coluna)))
                    && q.next());
                if (c.guardado) {
                    EXPECT_EQ(q.value(0).toString().toStdString(), c.guardado);
                } else {
                    EXPECT_TRUE(q.value(0).isNull()) << q.value(0).toString().toStdString();
                }
            }
        }
    }
}

// A value the native writer refuses before it reaches the engine fails as the engine's
// own refusal of the same kind of value in that parameter fails: the same SQL code, the
// same class for the program's messages, the same codes; and nothing is written. The
// engine's side gets a value the writer passes on for the engine to convert (a number's
// text, a text, an instant in the engine's form).
TEST_F(NativoTeste, RecusasComoAsDoMotor)
{
    using Liga = std::function<void(nativo::Comando&)>;
    struct Caso {
        const char* coluna;
        const char* como;
        Liga recusadoAqui, recusadoPeloMotor;
    };
    auto texto = [](const QString& t) { return [t](nativo::Comando& c) { c.ligaTexto(0, t); }; };
    auto variante = [](const QVariant& v) { return [v](nativo::Comando& c) { c.liga(0, v); }; };
    // a day the engine's 32-bit day count would wrap into 2024-04-09
    const qint64 diaAlem = (qint64(1) << 32) + 60409;
    const qint64 porDia = qint64(86400) * 10000;
    const Caso casos[] = {
        {"P", "70000", [](nativo::Comando& c) { c.ligaInteiro(0, 70000); }, texto(QStringLiteral("70000"))},
        {"N9", "real 1.4e13", [](nativo::Comando& c) { c.ligaReal(0, 1.4e13); }, texto(QStringLiteral("14000000000000"))},
        {"G", "unsigned 2^64 - 1", variante(QVariant::fromValue(std::numeric_limits<quint64>::max())),
         texto(QStringLiteral("18446744073709551615"))},
        {"G", "unsigned 2^63", variante(QVariant::fromValue(quint64(1) << 63)), texto(QStringLiteral("9223372036854775808"))},
        {"V", "a text too long", texto(QString(32766, u'v')), texto(QString(21, u'v'))},
        {"T", "a day past 32 bits", [&](nativo::Comando& c) { c.ligaDezMilesimos(0, (diaAlem - 40587) * porDia); },
         variante(QDateTime(QDate(10000, 1, 1), QTime(0, 0)))},
        {"T", "milliseconds past 64 bits in 1/10000 s",
         [](nativo::Comando& c) { c.ligaMsecs(0, std::numeric_limits<qint64>::max() / 2); },
         variante(QDateTime(QDate(10000, 1, 1), QTime(0, 0)))},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.coluna), QLatin1String(c.como)).toStdString());
        const QString sql = QStringLiteral("INSERT INTO NT_TIPOS (ID, %1) VALUES (1, ?)").arg(QLatin1String(c.coluna));
        nativo::Escrita aqui(db()), motor(db());
        ASSERT_TRUE(aqui.prepara(sql));
        ASSERT_TRUE(motor.prepara(sql));
        c.recusadoAqui(aqui);
        c.recusadoPeloMotor(motor);
        ASSERT_FALSE(motor.executa());
        ASSERT_FALSE(aqui.executa());
        const QSqlError& e = aqui.erro();
        EXPECT_EQ(e.nativeErrorCode(), motor.erro().nativeErrorCode()) << motor.erro().text().toStdString();
        EXPECT_EQ(e.type(), motor.erro().type());
        EXPECT_EQ(ClassificaErro(e), ClassificaErro(motor.erro()));
        EXPECT_EQ(aqui.diagnostico().codigos, motor.diagnostico().codigos);
        EXPECT_FALSE(e.text().isEmpty());
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM NT_TIPOS")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
    }
    // the numbers' refusals are those of the program's truncation class
    nativo::Escrita w(db());
    ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, P) VALUES (1, ?)")));
    w.ligaInteiro(0, 70000);
    ASSERT_FALSE(w.executa());
    EXPECT_EQ(ClassificaErro(w.erro()), TipoErroBanco::Truncamento);
}

// An unsigned number goes where a signed one of the same value goes; past the signed
// 64-bit range it is past every whole-number and scaled column (never wrapped into a
// negative number), while a floating-point or text column takes it.
TEST_F(NativoTeste, SemSinalComoOsDemais)
{
    struct Caso {
        const char* coluna;
        quint64 valor;
        const char* guardado;  // nullptr: refused
    };
    const quint64 max = std::numeric_limits<quint64>::max();
    const Caso casos[] = {
        {"G", 9223372036854775807u, "9223372036854775807"},
        {"G", quint64(1) << 63, nullptr},
        {"G", max, nullptr},
        {"I", 4294967295u, nullptr},
        {"P", 65535u, nullptr},
        {"N3", max, nullptr},
        {"D", max, "1.844674407370955e+19"},
        {"V", max, "18446744073709551615"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.coluna)).arg(c.valor).toStdString());
        ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("DELETE FROM NT_TIPOS")));
        for (const QVariant& v : {QVariant::fromValue(c.valor), QVariant::fromValue<unsigned long>(c.valor)}) {
            nativo::Escrita w(db());
            ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, %1) VALUES (1, ?)").arg(QLatin1String(c.coluna))));
            w.liga(0, v);
            ASSERT_EQ(w.executa(), c.guardado != nullptr) << w.erro().text().toStdString();
            QSqlQuery q(db());
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM NT_TIPOS").arg(QLatin1String(c.coluna))));
            if (!c.guardado) {
                EXPECT_EQ(ClassificaErro(w.erro()), TipoErroBanco::Truncamento);
                EXPECT_FALSE(q.next());
                continue;
            }
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString().toStdString(), c.guardado);
            q.finish();
            ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("DELETE FROM NT_TIPOS")));
        }
    }
}

// Inside the Qt connection's open transaction a read sees its uncommitted rows, and the
// writer's rows go back with it or commit with it; with none open each write commits.
TEST_F(NativoTeste, MesmaTransacaoDaConexao)
{
    auto conta = [this](bool* ok = nullptr) {
        nativo::Leitura r(db());
        const bool preparou = r.prepara(QStringLiteral("SELECT COUNT(*) FROM NT_TIPOS"));
        const bool leu = preparou && r.executa() && r.proxima();
        if (ok)
            *ok = leu;
        return leu ? r.inteiro(0) : -1;
    };
    EXPECT_EQ(nativo::TransacaoAberta(db()), 0u);
    ASSERT_TRUE(db().transaction());
    EXPECT_NE(nativo::TransacaoAberta(db()), 0u);
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (1)")));
    EXPECT_EQ(conta(), 1);
    nativo::Escrita w(db());
    ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, V) VALUES (?, ?)")));
    for (int i = 2; i <= 5; ++i) {
        w.ligaInteiro(0, i);
        w.ligaTexto(1, QStringLiteral("n%1").arg(i));
        ASSERT_TRUE(w.executa()) << w.erro().text().toStdString();
    }
    // the Qt connection sees the native rows in its transaction
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM NT_TIPOS")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 5);
    q.finish();
    ASSERT_TRUE(db().rollback());
    EXPECT_EQ(nativo::TransacaoAberta(db()), 0u);
    EXPECT_EQ(conta(), 0);

    // the same prepared writer in the next transaction, committed this time
    ASSERT_TRUE(db().transaction());
    w.ligaInteiro(0, 6);
    ASSERT_TRUE(w.executa()) << w.erro().text().toStdString();
    ASSERT_TRUE(db().commit());
    EXPECT_EQ(conta(), 1);
    // no Qt transaction: the write commits on its own
    w.ligaInteiro(0, 7);
    ASSERT_TRUE(w.executa());
    ASSERT_TRUE(db().transaction());
    ASSERT_TRUE(db().rollback());
    EXPECT_EQ(conta(), 2);

    // a writer that must commit with others refuses to run on its own
    nativo::Escrita so(db());
    so.exigeTransacaoAberta(true);
    ASSERT_TRUE(so.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (?)")));
    so.ligaInteiro(0, 8);
    EXPECT_FALSE(so.executa());
    EXPECT_EQ(so.erro().type(), QSqlError::TransactionError);
    EXPECT_EQ(conta(), 2);
    ASSERT_TRUE(db().transaction());
    EXPECT_TRUE(so.executa()) << so.erro().text().toStdString();
    ASSERT_TRUE(db().commit());
    EXPECT_EQ(conta(), 3);

    // rows changed, for optimistic checks
    nativo::Escrita u(db());
    ASSERT_TRUE(u.prepara(QStringLiteral("UPDATE NT_TIPOS SET I=1 WHERE ID>=?")));
    u.ligaInteiro(0, 6);
    ASSERT_TRUE(u.executa());
    EXPECT_EQ(u.linhasAfetadas(), 3);
    u.ligaInteiro(0, 100);
    ASSERT_TRUE(u.executa());
    EXPECT_EQ(u.linhasAfetadas(), 0);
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
    EXPECT_FALSE(r.executa());
    EXPECT_FALSE(r.proxima());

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
    EXPECT_EQ(w.erro().text(), dup.lastError().text());
    // a number the column cannot hold: refused, or NULL when asked
    nativo::Escrita fora(db());
    ASSERT_TRUE(fora.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, P, N9) VALUES (?, ?, ?)")));
    fora.ligaInteiro(0, 50);
    fora.ligaReal(1, 40000);
    fora.ligaReal(2, 1.4e13);
    EXPECT_FALSE(fora.executa());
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
    w.ligaTexto(1, QStringLiteral("toolongtext"));
    EXPECT_FALSE(w.executa());
    EXPECT_TRUE(w.erro().isValid());
    w.ligaTexto(1, QStringLiteral("ok"));
    EXPECT_TRUE(w.executa()) << w.erro().text().toStdString();
    ASSERT_TRUE(db().commit());
    QSqlQuery c(db());
    ASSERT_TRUE(c.exec(QStringLiteral("SELECT C FROM NT_TIPOS WHERE ID=2")) && c.next());
    EXPECT_EQ(c.value(0).toString().trimmed(), QStringLiteral("ok"));
}

// A reader started without a Qt transaction keeps its own snapshot to the end and then
// lets go of it; an early stop lets go too.
TEST_F(NativoTeste, LeituraPropriaTerminaAoFim)
{
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (%1)").arg(i)));
    nativo::Leitura r(db());
    ASSERT_TRUE(r.prepara(QStringLiteral("SELECT ID FROM NT_TIPOS ORDER BY ID")));
    ASSERT_TRUE(r.executa());
    ASSERT_TRUE(r.proxima());
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("DELETE FROM NT_TIPOS WHERE ID=3")));
    int n = 1;
    while (r.proxima())
        ++n;
    EXPECT_EQ(n, 3);  // its own snapshot
    ASSERT_TRUE(r.executa());
    n = 0;
    while (r.proxima())
        ++n;
    EXPECT_EQ(n, 2);
    ASSERT_TRUE(r.executa());
    ASSERT_TRUE(r.proxima());
    r.fecha();
    EXPECT_FALSE(r.proxima());
    // the connection can be closed and opened again with nothing of the reader left open
    banco->fecha();
    ASSERT_TRUE(banco->abre());
    nativo::Leitura s(db());
    ASSERT_TRUE(s.prepara(QStringLiteral("SELECT COUNT(*) FROM NT_TIPOS")));
    ASSERT_TRUE(s.executa() && s.proxima());
    EXPECT_EQ(s.inteiro(0), 2);
}

// A second Qt connection on the test's database, made and removed by the test.
class SegundaConexao
{
public:
    explicit SegundaConexao(const QString& caminho)
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        modData::ConfiguraConexao(d);
        d.setDatabaseName(caminho);
        ok = d.open();
    }
    ~SegundaConexao()
    {
        QSqlDatabase::database(nome, false).close();
        QSqlDatabase::removeDatabase(nome);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(nome, false); }
    const QString nome = QStringLiteral("nt_segunda");
    bool ok = false;
};

// Other attachments on the database than the asking connection's.
qint64 OutrosAnexos(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
                               " AND MON$SYSTEM_FLAG = 0"))
        || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Closing a connection while a native reader holds its own transaction on it detaches
// it (the reader lets go, and says so); the reader and a writer prepared before the
// close run again once the connection is open again, the writer with its values.
TEST_F(NativoTeste, FechaComLeituraAberta)
{
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (%1)").arg(i)));
    SegundaConexao outra(banco->caminho());
    ASSERT_TRUE(outra.ok);
    EXPECT_EQ(OutrosAnexos(db()), 1);
    nativo::Leitura r(outra.db());
    ASSERT_TRUE(r.prepara(QStringLiteral("SELECT ID FROM NT_TIPOS ORDER BY ID")));
    ASSERT_TRUE(r.executa());
    ASSERT_TRUE(r.proxima());
    nativo::Escrita w(outra.db());
    w.exigeTransacaoAberta(true);
    ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, V) VALUES (?, ?)")));
    w.ligaInteiro(0, 10);
    w.ligaTexto(1, QStringLiteral("depois"));

    outra.db().close();
    EXPECT_EQ(OutrosAnexos(db()), 0);
    EXPECT_FALSE(r.proxima());
    EXPECT_EQ(r.erro().type(), QSqlError::ConnectionError);

    QSqlDatabase de_novo = outra.db();
    ASSERT_TRUE(de_novo.open());
    ASSERT_TRUE(de_novo.transaction());
    EXPECT_TRUE(w.executa()) << w.erro().text().toStdString();
    ASSERT_TRUE(de_novo.commit());
    ASSERT_TRUE(r.executa()) << r.erro().text().toStdString();
    QList<qint64> ids;
    while (r.proxima())
        ids << r.inteiro(0);
    EXPECT_FALSE(r.erro().isValid()) << r.erro().text().toStdString();
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3, 10}));
}

// A connection removed while a copy of it is in use loses its driver without a detach;
// native statements on other attachments go on (under AddressSanitizer: nothing of the
// deleted driver is read), and one on the removed connection says it is gone.
TEST_F(NativoTeste, ConexaoRemovidaEmUso)
{
    auto conta = [](const QSqlDatabase& d) {
        nativo::Leitura r(d);
        return r.prepara(QStringLiteral("SELECT COUNT(*) FROM NT_TIPOS")) && r.executa() && r.proxima() ? r.inteiro(0)
                                                                                                       : -1;
    };
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (1)")));
    const QString nome = QStringLiteral("nt_removida");
    std::unique_ptr<nativo::Leitura> antiga;
    {
        QSqlDatabase copia = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        modData::ConfiguraConexao(copia);
        copia.setDatabaseName(banco->caminho());
        ASSERT_TRUE(copia.open());
        ASSERT_TRUE(copia.transaction());
        EXPECT_EQ(conta(copia), 1);
        antiga = std::make_unique<nativo::Leitura>(copia);
        ASSERT_TRUE(antiga->prepara(QStringLiteral("SELECT COUNT(*) FROM NT_TIPOS")));
        QSqlDatabase::removeDatabase(nome);  // the copy still in use: Qt deletes the driver as it is
    }
    // an attachment made after the removed one, so its look-up passes the removed one's
    banco->fecha();
    ASSERT_TRUE(banco->abre());
    EXPECT_EQ(conta(db()), 1);
    ASSERT_TRUE(db().transaction());
    EXPECT_NE(nativo::TransacaoAberta(db()), 0u);
    EXPECT_EQ(conta(db()), 1);
    ASSERT_TRUE(db().commit());
    EXPECT_EQ(nativo::TransacaoAberta(db()), 0u);
    EXPECT_FALSE(antiga->executa());
    EXPECT_EQ(antiga->erro().type(), QSqlError::ConnectionError);
}

// Nothing is given short or from out of bounds without a word: a column the row does not
// have, a text longer than a parameter takes.
TEST_F(NativoTeste, NadaCortadoEmSilencio)
{
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("INSERT INTO NT_TIPOS (ID, D, V, T) VALUES (1, 2.5, 'x',"
                                                " '2024-01-02 03:04:05')")));
    nativo::Leitura r(db());
    ASSERT_TRUE(r.prepara(QStringLiteral("SELECT D, V, T FROM NT_TIPOS")));
    ASSERT_TRUE(r.executa() && r.proxima());
    for (int i : {-1, 3, 1000}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(r.nulo(i));
        EXPECT_EQ(r.real(i), 0);
        EXPECT_EQ(r.inteiro(i), 0);
        EXPECT_EQ(r.escalado(i), 0);
        EXPECT_EQ(r.msecs(i), 0);
        EXPECT_FALSE(r.dataHora(i).isValid());
        EXPECT_TRUE(r.texto(i).isEmpty());
        EXPECT_TRUE(r.bytes(i).isEmpty());
        EXPECT_TRUE(r.textoBruto(i).isNull());
        EXPECT_FALSE(r.valor(i).isValid());
    }
    r.fecha();

    // the longest text a parameter takes goes in whole, one byte more is refused, not cut;
    // a BLOB takes any length, after a short value and before one
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("CREATE TABLE NT_LONGO (ID INTEGER, V VARCHAR(8191),"
                                                " M BLOB SUB_TYPE TEXT, B BLOB)")));
    nativo::Escrita w(db());
    ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_LONGO (ID, V, M, B) VALUES (?, ?, ?, ?)")));
    QString longo;
    for (int i = 0; longo.size() < 100000; ++i)
        longo += QString::number(i) + u' ';
    const QByteArray binario = QByteArray(70000, '\x01') + QByteArray(1, '\0') + QByteArray(3, '\xff');
    struct Caso {
        int coluna;
        QVariant valor;
        bool aceito;
    };
    const Caso casos[] = {
        {2, QStringLiteral("curto"), true},
        {2, QString(32765, u'a'), true},
        {2, longo, true},
        {2, QString(32766, u'b'), true},
        {2, QStringLiteral("de novo curto"), true},
        {3, binario, true},
        {1, QString(32766, u'c'), false},
        {1, QByteArray(32766, 'd'), false},
    };
    int id = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(id + 1);
        w.ligaInteiro(0, ++id);
        for (int k = 1; k <= 3; ++k)
            w.liga(k, k == c.coluna ? c.valor : QVariant());
        ASSERT_EQ(w.executa(), c.aceito) << w.erro().text().toStdString();
        if (!c.aceito) {
            EXPECT_EQ(w.erro().type(), QSqlError::StatementError);
            EXPECT_TRUE(w.erro().text().contains(QStringLiteral("32766"))) << w.erro().text().toStdString();
            continue;
        }
        nativo::Leitura r(db());
        ASSERT_TRUE(r.prepara(QStringLiteral("SELECT V, M, B FROM NT_LONGO WHERE ID=?")));
        r.ligaInteiro(0, id);
        ASSERT_TRUE(r.executa() && r.proxima());
        if (c.valor.metaType().id() == QMetaType::QByteArray)
            EXPECT_TRUE(r.bytes(c.coluna - 1) == c.valor.toByteArray());
        else
            EXPECT_TRUE(r.texto(c.coluna - 1) == c.valor.toString()) << r.texto(c.coluna - 1).size();
    }
}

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

// A reading hands every column of every row, on each cursor it opens in turn (the same
// statement run again from another row, or again after stopping early), on the
// connection and on an attachment of its own, embedded and through the server: no row
// keeps a value of the row or the cursor before it.
class NativoCursores : public NativoTeste, public ::testing::WithParamInterface<BancoTeste::Via>
{
protected:
    BancoTeste::Via via() const override { return GetParam(); }
};

TEST_P(NativoCursores, CadaCursorDaLinhasInteiras)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Linha {
        int id;
        std::optional<int> i;
        std::optional<qint64> n2;  // hundredths
        std::optional<QDateTime> t;
        std::optional<QString> v;
    };
    const QDateTime t0(QDate(2025, 3, 1), QTime(10, 20, 30, 400));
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
        q.addBindValue(l.i ? QVariant(*l.i) : QVariant(QMetaType(QMetaType::Int)));
        q.addBindValue(l.n2 ? QVariant(double(*l.n2) / 100) : QVariant(QMetaType(QMetaType::Double)));
        q.addBindValue(l.t ? QVariant(*l.t) : QVariant(QMetaType(QMetaType::QDateTime)));
        q.addBindValue(l.v ? QVariant(*l.v) : QVariant(QMetaType(QMetaType::QString)));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    nativo::AnexoProprio proprio(db());
    nativo::Leitura naConexao(db()), noAnexo(proprio, nativo::Visao::Confirmadas);
    struct Cursor {
        int desde;
        int linhas;  // read before the next cursor; -1: to the end
    };
    const Cursor cursores[] = {{1, -1}, {3, -1}, {1, 1}, {2, -1}, {5, -1}, {4, 2}, {1, -1}};
    // The row's first column of each layout: the later fetches hand the client that
    // column's description alone, which must still name the whole row's block.
    struct Ordem {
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
                r->ligaInteiro(0, c.desde);
                ASSERT_TRUE(r->executa()) << r->erro().text().toStdString();
                int lidas = 0;
                for (size_t k = size_t(c.desde - 1); k < tabela.size() && (c.linhas < 0 || lidas < c.linhas);
                     ++k, ++lidas) {
                    const Linha& l = tabela[k];
                    ASSERT_TRUE(r->proxima()) << "row " << l.id << ": " << r->erro().text().toStdString();
                    EXPECT_EQ(r->inteiro(o.id), l.id);
                    EXPECT_EQ(r->nulo(o.i) ? std::nullopt : std::optional<int>(int(r->inteiro(o.i))), l.i)
                        << "row " << l.id;
                    EXPECT_EQ(r->nulo(o.n2) ? std::nullopt : std::optional<qint64>(r->escalado(o.n2)), l.n2)
                        << "row " << l.id;
                    EXPECT_EQ(r->nulo(o.t) ? std::nullopt : std::optional<QDateTime>(r->dataHora(o.t)), l.t)
                        << "row " << l.id;
                    EXPECT_EQ(r->nulo(o.v) ? std::nullopt : std::optional<QString>(r->texto(o.v)), l.v)
                        << "row " << l.id;
                }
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
                             return std::string(i.param == BancoTeste::Via::Servidor ? "servidor" : "embutido");
                         });

}  // namespace
