// The Jet 4 files the import tests run on, read back by the mdbtools programs (an
// independent reader) and by our libmdb reader: every column type, Null in each,
// accents and quotes, midnight and the last second of a day, a definition longer than
// a page, many data pages, and a file with a database password.
#include "EscritorJet4.h"
#include "LeitorMDB.h"

#include <QProcess>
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

}  // namespace
