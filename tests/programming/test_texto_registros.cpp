// Texts packed into registers and dates kept in one register word.
#include "TextoRegistros.h"

#include <gtest/gtest.h>

using namespace Programacao;

namespace {

// Checks the register coding both ways on fixed values: text goes two characters to a word, the
// first in the low byte, while byte blocks carry each word high byte first.
TEST(TextoRegistros, Empacota)
{
    const struct {
        QByteArray texto;
        int maxRegs;
        QList<quint16> palavras;
    } casos[] = {
        {"abc", 64, {0x6261, 0x0063}},
        {"ab", 64, {0x6261, 0x0000}},
        {"", 64, {0x0000}},
        {"abcd", 2, {0x6261, 0x6463}},  // cut at the run, without the end word
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoParaRegs(c.texto, c.maxRegs), c.palavras) << c.texto.constData();
    // 64 characters fill 32 words and one more holds the end; 128 fill all 64, leaving no room for
    // it.
    EXPECT_EQ(TextoParaRegs(QByteArray(64, 'x'), 64).size(), 33);
    EXPECT_EQ(TextoParaRegs(QByteArray(128, 'x'), 64).size(), 64);
    EXPECT_EQ(TextoParaRegs(QByteArray(63, 'x'), 64).size(), 32);
}

TEST(TextoRegistros, Desempacota)
{
    EXPECT_EQ(RegsParaTexto(QByteArray("ba\0c\xff\xff", 6)), QByteArray("abc\0", 4));
    // 0xFF in the first word's high byte drops that whole word, 'a' included. The literal is split
    // because \xff would otherwise absorb abc as hex digits.
    EXPECT_EQ(RegsParaTexto(QByteArray("\xff" "abc", 4)), QByteArray());
    const QByteArray longo(128, 'z');
    EXPECT_EQ(RegsParaTexto(longo).size(), 128);
}

TEST(TextoRegistros, IdaEVoltaComAcentos)
{
    for (const QByteArray& t : {QByteArray("Medi\xe7\xe3o"), QByteArray("x"), QByteArray("senha=|%")}) {
        const QByteArray bytes = BytesDe(TextoParaRegs(t, 64));
        QByteArray volta = RegsParaTexto(bytes);
        // Unpacking keeps zero bytes ("x" returns as 'x' and a zero), so cut at the first one
        // before comparing.
        volta.truncate(volta.indexOf('\0') < 0 ? volta.size() : volta.indexOf('\0'));
        EXPECT_EQ(volta, t);
    }
}

TEST(TextoRegistros, Feriados)
{
    // Day in the high byte, month in the low: 0x1F is 31, 0x0C is 12.
    const Feriado natal = DecodificaFeriado(0x1F0C, 2026);
    EXPECT_TRUE(natal.marcado);
    EXPECT_EQ(natal.data, QDate(2026, 12, 31));
    const Feriado invalido = DecodificaFeriado(0x1E02, 2026);  // 30 February
    EXPECT_FALSE(invalido.marcado);
    EXPECT_TRUE(invalido.mudaData);
    EXPECT_EQ(invalido.data, QDate(2026, 1, 1));
    const Feriado zero = DecodificaFeriado(0, 2026);
    EXPECT_FALSE(zero.marcado);
    EXPECT_FALSE(zero.mudaData);
    EXPECT_FALSE(DecodificaFeriado(0x000C, 2026).marcado);
    EXPECT_EQ(CodificaFeriado(true, QDate(2026, 12, 25)), 0x190C);
    EXPECT_EQ(CodificaFeriado(false, QDate(2026, 12, 25)), 0);
}

TEST(TextoRegistros, PalavrasDeUmBloco)
{
    EXPECT_EQ(PalavrasDe(QByteArray("\x03\x02\xff\xfb", 4)), (QList<quint16>{0x0302, 0xFFFB}));
    // 0xFFFB is 65531, which as a signed word is 65531 - 65536 = -5.
    EXPECT_EQ(qint16(PalavrasDe(QByteArray("\xff\xfb", 2)).at(0)), -5);
    EXPECT_EQ(BytesDe({0x0302}), QByteArray("\x03\x02", 2));
}

}  // namespace
