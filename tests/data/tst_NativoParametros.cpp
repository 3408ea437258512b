// The native writer's parameters (src/data/nativo/NativoParametros.cpp) beside the Qt driver on
// a real Firebird database: each kind of value in each kind of column, in any order, rounded,
// refused as the engine refuses, never cut without a word.
#include "NativoTeste.h"

#include <QDateTime>
#include <QSqlRecord>
#include <ibase.h>
#include <functional>
#include <limits>

namespace {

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

}  // namespace
