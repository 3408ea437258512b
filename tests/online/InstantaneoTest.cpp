/*
 * Checks that a snapshot written by SalvaInstantaneo comes back from CarregaInstantaneo unchanged,
 * under a comma and a point locale and over a longer earlier save. Exemplo builds the snapshot
 * with a chosen number of wave points, and Confere compares what was saved with what was loaded. A
 * hand-written file covers decimal commas and an excessive bank count; the last tests cover
 * failing paths and the completion of file names.
 */
#include "IniFile.h"
#include "Instantaneo.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace OnLine;

namespace {

// The wave and harmonic numbers end in .25 or .5, which binary floating point holds exactly, so
// Confere can test for equality after the trip through text. Wave index 5, point 2 holds 2048.25 +
// 2 + 5 = 2255.25.
Instantaneo Exemplo(int pontos)
{
    Instantaneo s;
    s.serie = QStringLiteral("123456");
    s.ref = QStringLiteral("KM8200R");
    s.dataCol = QStringLiteral("15/01/2024 10:00:00");
    for (const QString& k : ChavesGrand())
        s.grand.append({k, QStringLiteral("220.5")});
    s.ckX = true;
    s.botAlarme = QStringLiteral("1");
    s.botSD[3] = QStringLiteral("1");
    for (int i = 0; i < 6; ++i)
        for (int p = 0; p < pontos; ++p)
            s.ondas[size_t(i)].append(2048.25 + p + i);
    s.harmonicas[0][0] = 3.25;
    s.harmonicas[5][25] = 0.5;
    s.demNP = QStringLiteral("100");
    s.demKW = QStringLiteral("60.5");
    s.codigos = {QStringLiteral("01"), QStringLiteral("17")};
    s.numBancos = 2;
    s.aciona = {10, 20};
    s.tempo = {300, 400};
    return s;
}

void Confere(const Instantaneo& a, const Instantaneo& b)
{
    EXPECT_EQ(a.serie, b.serie);
    EXPECT_EQ(a.ref, b.ref);
    EXPECT_EQ(a.grand, b.grand);
    EXPECT_EQ(a.ckX, b.ckX);
    EXPECT_EQ(a.botAlarme, b.botAlarme);
    EXPECT_EQ(a.botSD[3], b.botSD[3]);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.ondas[size_t(i)], b.ondas[size_t(i)]) << i;
    EXPECT_EQ(a.harmonicas, b.harmonicas);
    EXPECT_EQ(a.demKW, b.demKW);
    EXPECT_EQ(a.codigos, b.codigos);
    EXPECT_EQ(a.numBancos, b.numBancos);
    EXPECT_EQ(a.aciona, b.aciona);
    EXPECT_EQ(a.tempo, b.tempo);
}

}  // namespace

TEST(Instantaneo, IdaEVoltaNasDuasLocalidades)
{
    QTemporaryDir dir;
    // 200 points need more than ten chunks of 122 characters.
    const Instantaneo s = Exemplo(200);
    for (const char* local : {"pt_BR", "C"}) {
        QLocale::setDefault(QLocale(QLatin1String(local)));
        const QString arq = dir.filePath(QStringLiteral("a%1.lon").arg(QLatin1String(local)));
        ASSERT_TRUE(SalvaInstantaneo(arq, s));
        const IniFile ini(arq);
        // Wave 1, chunk 11: this key exists only when the chunk number has reached two digits.
        EXPECT_TRUE(ini.contem(QStringLiteral("FO"), QStringLiteral("OGRAF-111"))) << local;
        // pt_BR writes a decimal comma, but the file must hold points under both locales.
        EXPECT_FALSE(ini.le(QStringLiteral("FO"), QStringLiteral("OGRAF-11")).contains(QLatin1Char(','))) << local;
        const auto lido = CarregaInstantaneo(arq);
        ASSERT_TRUE(lido) << local;
        Confere(s, *lido);
    }
    // The default locale is shared by the whole process, so later tests need it put back.
    QLocale::setDefault(QLocale::c());
}

TEST(Instantaneo, ArquivoComVirgulaDecimalEExcessos)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("velho.lon"));
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[EQUIP]\r\nSERIE=123456\r\nREF=KM8200R\r\n[FO]\r\nOGRAF-11=1,5|2,25\r\n[CH]\r\nTR=3,5|1\r\n"
            "[BANCOS]\r\nQT=40\r\nACIONA=1|2\r\n");
    // Closing flushes the buffered text before the loader opens the file.
    f.close();
    const auto s = CarregaInstantaneo(arq);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ondas[0], (QList<double>{1.5, 2.25}));
    EXPECT_DOUBLE_EQ(s->harmonicas[0][0], 3.5);
    // A count of 40 is cut to 16 and the list is sized to match: the two stored values come first
    // and zeros fill the rest.
    EXPECT_EQ(s->numBancos, 16);
    EXPECT_EQ(s->aciona.size(), 16);
    EXPECT_EQ(s->aciona.at(1), 2);
    EXPECT_EQ(s->aciona.at(2), 0);
}

TEST(Instantaneo, RegravarMaisCurtoNaoDeixaPedacosVelhos)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("x.lon"));
    // Leaves many wave chunks in the file. If the second save kept them, the loader could join
    // them to the three-point waves.
    ASSERT_TRUE(SalvaInstantaneo(arq, Exemplo(200)));
    const Instantaneo curto = Exemplo(3);
    ASSERT_TRUE(SalvaInstantaneo(arq, curto));
    const auto lido = CarregaInstantaneo(arq);
    ASSERT_TRUE(lido);
    Confere(curto, *lido);
}

TEST(Instantaneo, FalhasSaoInformadas)
{
    EXPECT_FALSE(SalvaInstantaneo(QStringLiteral("/nao/existe/pasta/x.lon"), Exemplo(1)));
    EXPECT_FALSE(CarregaInstantaneo(QStringLiteral("/nao/existe/x.lon")));
}

TEST(Instantaneo, NomesDosArquivos)
{
    // A bare name gets .LON when saving but .lon when loading; an accepted extension is kept as
    // typed.
    EXPECT_EQ(NomeParaSalvar(QStringLiteral("leitura")), QStringLiteral("leitura.LON"));
    EXPECT_EQ(NomeParaSalvar(QStringLiteral("x.lon")), QStringLiteral("x.lon"));
    const struct {
        const char* nome;
        const char* resultado;  // nullptr: refused
    } casos[] = {
        {"leitura", "leitura.lon"},
        {"leitura.LON", "leitura.LON"},
        {"leitura.txt", nullptr},
        {"/tmp/a.b/leitura", "/tmp/a.b/leitura.lon"},
    };
    // The dot in the directory a.b is not taken for an extension, so that name still gets one.
    for (const auto& c : casos) {
        const auto r = NomeParaCarregar(QLatin1String(c.nome));
        if (c.resultado) {
            ASSERT_TRUE(r) << c.nome;
            EXPECT_EQ(*r, QLatin1String(c.resultado));
        } else {
            EXPECT_FALSE(r) << c.nome;
        }
    }
}
