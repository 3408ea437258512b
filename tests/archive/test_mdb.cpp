// The Jet 4 files the import tests run on, read back by the mdbtools programs (an
// independent reader) and by our libmdb reader: every column type, Null in each,
// accents and quotes, midnight and the last second of a day, a definition longer than
// a page, many data pages, and a file with a database password.
#include "AvariaJet4.h"
#include "EscritorJet4.h"
#include "LeitorMDB.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace jet4;

namespace {

QString Roda(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << programa.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << QString::fromUtf8(p.readAllStandardError()).toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QDateTime Em(int a, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(a, m, d), QTime(h, mi, s));
}

Tabela Tipos()
{
    Tabela t{QStringLiteral("Tipos"),
             {{QStringLiteral("Nome"), Tipo::Texto, 20},
              {QStringLiteral("B"), Tipo::Byte},
              {QStringLiteral("I"), Tipo::Inteiro},
              {QStringLiteral("L"), Tipo::Longo},
              {QStringLiteral("M"), Tipo::Moeda},
              {QStringLiteral("S"), Tipo::Simples},
              {QStringLiteral("D"), Tipo::Duplo},
              {QStringLiteral("Quando"), Tipo::Data}},
             {}};
    t.linhas << QVariantList{QString("Ana D'Ávila"), 7, -2, 100000, 1234.5678, 0.5, 12.3456, Em(2003, 1, 2)}
             << QVariantList{QString("São \"x\""), 255, 32767, -1, -0.01, -1.25, 0.001, Em(2003, 12, 31, 23, 59, 59)}
             << QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    return t;
}

class ArquivoJet4 : public ::testing::TestWithParam<bool> {
protected:
    QTemporaryDir dir;
};

TEST_P(ArquivoJet4, MdbToolsReadEveryValueBack)
{
    const QString f = dir.filePath(QStringLiteral("tipos.mdb"));
    Tabela ch = TabelaCH();
    for (int i = 0; i < 40; ++i) {  // three rows a page: many data pages
        QVariantList v{QStringLiteral("%1").arg(i % 7, 3, 10, QLatin1Char('0')), Em(2003, 1, 1).addSecs(i * 900)};
        for (int k = 2; k < ch.colunas.size(); ++k)
            v << double(i) + k / 4.0;
        ch.linhas << v;
    }
    QString erro;
    ASSERT_TRUE(Escreve(f, {Tipos(), ch}, GetParam() ? QStringLiteral("R482K") : QString(), &erro)) << erro.toStdString();

    EXPECT_EQ(Roda(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), f}), QStringLiteral("Tipos\nCH\n"));
    const QString schema = Roda(QStringLiteral("mdb-schema"), {f});
    for (const char* c : {"[Nome]\t\t\tText (20)", "[B]\t\t\tByte", "[I]\t\t\tInteger", "[L]\t\t\tLong Integer",
                          "[M]\t\t\tCurrency", "[S]\t\t\tSingle", "[D]\t\t\tDouble", "[Quando]\t\t\tDateTime",
                          "[CHC_49T]\t\t\tSingle"})
        EXPECT_TRUE(schema.contains(QString::fromUtf8(c))) << c << "\n" << schema.toStdString();

    const QStringList data{QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S")};
    EXPECT_EQ(Roda(QStringLiteral("mdb-export"), data + QStringList{f, QStringLiteral("Tipos")}),
              QString::fromUtf8("Nome,B,I,L,M,S,D,Quando\n"
                                "\"Ana D'Ávila\",7,-2,100000,1234.5678,0.5,12.3456,\"2003-01-02 00:00:00\"\n"
                                "\"São \"\"x\"\"\",255,32767,-1,-0.0100,-1.25,0.001,\"2003-12-31 23:59:59\"\n"
                                ",,,,,,,\n"));
    const QStringList linhas = Roda(QStringLiteral("mdb-export"), data + QStringList{f, QStringLiteral("CH")})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 41);
    EXPECT_EQ(linhas[0].count(QLatin1Char(',')) + 1, 158);
    EXPECT_TRUE(linhas[0].endsWith(QLatin1String("CHC_49S,CHC_49T")));
    EXPECT_TRUE(linhas[40].startsWith(QLatin1String("\"004\",\"2003-01-01 09:45:00\",39.5,39.75,"))) << linhas[40].toStdString();
    EXPECT_TRUE(linhas[40].endsWith(QLatin1String(",78,78.25"))) << linhas[40].toStdString();
}

TEST_P(ArquivoJet4, OurReaderTakesTheStoredValues)
{
    const QString f = dir.filePath(QStringLiteral("tipos.mdb"));
    ASSERT_TRUE(Escreve(f, {Tipos()}, GetParam() ? QStringLiteral("R482K") : QString()));
    modArquivo::LeitorMDB l;
    ASSERT_TRUE(l.abre(f)) << l.erro().toStdString();
    // columns by name in any letter case and order
    ASSERT_TRUE(l.tabela(QStringLiteral("tipos"), {QStringLiteral("quando"), QStringLiteral("D"), QStringLiteral("s"),
                                                    QStringLiteral("m"), QStringLiteral("l"), QStringLiteral("i"),
                                                    QStringLiteral("b"), QStringLiteral("NOME")}));
    EXPECT_EQ(l.linhas(), 3);
    QList<QVariantList> lidas;
    QVariantList v;
    while (l.proxima(v))
        lidas << v;
    ASSERT_EQ(lidas.size(), 3);
    const QList<QVariantList> esperadas{
        {Em(2003, 1, 2), 12.3456, 0.5, 1234.5678, qint64(100000), qint64(-2), qint64(7), QString("Ana D'Ávila")},
        {Em(2003, 12, 31, 23, 59, 59), 0.001, -1.25, -0.01, qint64(-1), qint64(32767), qint64(255), QString("São \"x\"")},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(lidas[r][c].isNull(), esperadas[r][c].isNull()) << r << "," << c;
            if (!esperadas[r][c].isNull()) {
                EXPECT_EQ(lidas[r][c], esperadas[r][c]) << r << "," << c << " " << lidas[r][c].toString().toStdString();
            }
        }
    EXPECT_FALSE(l.tabela(QStringLiteral("Tipos"), {QStringLiteral("Falta")}));
    EXPECT_FALSE(l.tabela(QStringLiteral("Outra"), {QStringLiteral("Nome")}));
}

INSTANTIATE_TEST_SUITE_P(SemESenha, ArquivoJet4, ::testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "ComSenha" : "SemSenha"); });

TEST(LeitorMDB, RefusesWhatIsNotAnAccessFile)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("texto.mdb"));
    QFile t(f);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(QByteArray(8192, 'x'));
    t.close();
    modArquivo::LeitorMDB l;
    EXPECT_FALSE(l.abre(f));
    EXPECT_FALSE(l.abre(dir.filePath(QStringLiteral("falta.mdb"))));
}

// A damaged table read by our reader: 300 measurements, 37 a page (4 on the last), their
// pages the file's last. Rows read that are not the table's own count of them are damage
// and told as such; a page whose row count was raised over the first bytes of its rows
// (the extra entries read from the free space and the rows) still gives every intact
// row, and the damage is told. Every row given is one of the table's, as written.
struct DanoLeitura {
    const char* nome;
    void (*faz)(Avaria&);
    qint64 lidas;
    const char* erro;  // what the reader says of the damage; nullptr: none
};

void PrintTo(const DanoLeitura& d, std::ostream* os) { *os << d.nome; }

class TabelaDanificada : public ::testing::TestWithParam<DanoLeitura> {};

void LinhasNaPagina(Avaria& a, int k, int n) { a.poe16(a.pagina(k) * Pagina + 12, n); }

TEST_P(TabelaDanificada, DamageToldIntactRowsGiven)
{
    const DanoLeitura& c = GetParam();
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("dados.mdb"));
    Tabela medidas = TabelaMedidas();
    QSet<QDateTime> escritas;
    for (int i = 0; i < 300; ++i) {
        const QDateTime quando = Em(2015, 3, 1).addSecs(i * 900);
        escritas.insert(quando);
        QVariantList v{QStringLiteral("003"), quando, 1, 5, 60.0, 1.0 + i, 1.5, 0.5};
        while (v.size() < medidas.colunas.size())
            v << 1;
        medidas.linhas << v;
    }
    QString erro;
    ASSERT_TRUE(Escreve(f, {TabelaColetas(), TabelaCH(), medidas}, {}, &erro)) << erro.toStdString();
    QFile arquivo(f);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    Avaria a(arquivo.readAll());
    arquivo.close();
    ASSERT_EQ(a.paginas.size(), 9);
    ASSERT_EQ(a.linhasDaPagina(1), 37);
    ASSERT_EQ(a.contagem(), 300);
    // the second page is full: its last row starts 12 bytes after its row table, so a
    // count raised by 6 reaches it and one raised by 7 covers its first bytes
    ASSERT_EQ(a.le16(a.entrada(1, 36)) & 0x1FFF, 14 + 2 * 43);
    c.faz(a);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(arquivo.write(a.b), a.b.size());
    arquivo.close();

    modArquivo::LeitorMDB l;
    ASSERT_TRUE(l.abre(f)) << l.erro().toStdString();
    ASSERT_TRUE(l.tabela(QStringLiteral("Medidas"), {QStringLiteral("Data"), QStringLiteral("Cliente")}));
    QSet<QDateTime> lidas;
    QVariantList v;
    while (l.proxima(v)) {
        EXPECT_TRUE(escritas.contains(v[0].toDateTime())) << v[0].toString().toStdString();
        EXPECT_EQ(v[1], QVariant(QStringLiteral("003")));
        lidas.insert(v[0].toDateTime());
    }
    EXPECT_EQ(l.lidas(), c.lidas);
    EXPECT_EQ(lidas.size(), c.lidas);  // each row once
    EXPECT_EQ(l.danificada(), c.erro != nullptr);
    if (c.erro) {
        EXPECT_TRUE(l.erro().contains(QString::fromUtf8(c.erro))) << l.erro().toStdString();
    }
}

const DanoLeitura DanosLeitura[] = {
    {"Intacta", [](Avaria&) {}, 300, nullptr},
    {"PaginaForaDoMapa", [](Avaria& a) { a.tiraDoMapa(a.pagina(4)); }, 263,
     "são lidas 263 das 300 linhas que sua definição conta"},
    {"UltimaPaginaForaDoMapa", [](Avaria& a) { a.tiraDoMapa(a.pagina(-1)); }, 296,
     "são lidas 296 das 300 linhas que sua definição conta"},
    {"ContagemAumentada", [](Avaria& a) { a.poeContagem(310); }, 300, "são lidas 300 das 310 linhas que sua definição conta"},
    {"ContagemDiminuida", [](Avaria& a) { a.poeContagem(240); }, 300, "são lidas 300 das 240 linhas que sua definição conta"},
    {"LinhasDaPaginaAteAsLinhas", [](Avaria& a) { LinhasNaPagina(a, 1, 43); }, 300, "6 de suas 43 linhas não podem ser lidas"},
    {"LinhasDaPaginaSobreAsLinhas", [](Avaria& a) { LinhasNaPagina(a, 1, 44); }, 300, "7 de suas 44 linhas não podem ser lidas"},
    // (flags read from the rows' bytes mark one of the extra entries as a deleted row)
    {"LinhasDaPaginaBemSobreAsLinhas", [](Avaria& a) { LinhasNaPagina(a, 1, 60); }, 300, "22 de suas 59 linhas não podem ser lidas"},
    {"UltimaPaginaComUmaLinhaAMais", [](Avaria& a) { LinhasNaPagina(a, -1, 5); }, 300, "linha 5 aponta para fora das linhas da página"},
    // an entry pointing into the row table while rows follow it is damage of its own:
    // no row is made of the table's bytes (libmdb cannot read the row after it either)
    {"EntradaNaTabela", [](Avaria& a) { a.poe16(a.entrada(1, 3), 14 + 2 * 30); }, 298,
     "2 de suas 37 linhas não podem ser lidas"},
    {"UltimaEntradaNaTabela", [](Avaria& a) { a.poe16(a.entrada(1, 36), 14 + 2 * 36); }, 299,
     "linha 37 aponta para fora das linhas da página"},
};

INSTANTIATE_TEST_SUITE_P(Danos, TabelaDanificada, ::testing::ValuesIn(DanosLeitura),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
