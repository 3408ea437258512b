#include <gtest/gtest.h>

#include <optional>

#include "Bytes.h"
#include "TrataErro.h"

namespace {
QByteArray b(std::initializer_list<int> v)
{
    QByteArray r;
    for (int x : v) r.append(char(x));
    return r;
}
}  // namespace

TEST(Bytes, BigEndianValues)
{
    struct Caso {
        QByteArray bytes;
        std::optional<qint32> longo;  // none: an overflow
        double dbl;
    };
    const Caso casos[] = {
        {b({}), 0, 0},
        {b({0x01, 0x02}), 258, 258},
        {b({0xFF}), 255, 255},
        {b({0xFF, 0xFF, 0xFF}), 16777215, 16777215.0},
        {b({0x7F, 0xFF, 0xFF, 0xFF}), 2147483647, 2147483647.0},
        {b({0x80, 0x00, 0x00, 0x00}), std::nullopt, 2147483648.0},
        {b({0xFF, 0xFF, 0xFF, 0xFE}), std::nullopt, 4294967294.0},
        {b({0x80, 0x00, 0x00, 0x00, 0x01}), std::nullopt, 2147483648.0},
        {b({0x00, 0x00, 0x00, 0x01, 0x02}), 1, 1},  // only the first four count
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        if (c.longo) {
            EXPECT_EQ(GeraValorLong(c.bytes), *c.longo);
        } else {
            try {
                GeraValorLong(c.bytes);
                ADD_FAILURE() << "no overflow";
            } catch (const ErroQuelmar& e) {
                EXPECT_EQ(e.numero, 6);
                EXPECT_EQ(e.origem, QStringLiteral("GeraValorLong"));
            }
        }
        EXPECT_EQ(GeraValorDbl(c.bytes), c.dbl);
    }
}

TEST(Bytes, SingleBytesOfIntegers)
{
    EXPECT_EQ(ByteDoInteiro(258, 1), b({0x01}));
    EXPECT_EQ(ByteDoInteiro(258, 2), b({0x02}));
    EXPECT_EQ(ByteDoInteiro(-1, 1), b({0xFF}));
    const qint32 v = 0x01020304;
    EXPECT_EQ(ByteDoLong(v, 1), b({1}));
    EXPECT_EQ(ByteDoLong(v, 2), b({2}));
    EXPECT_EQ(ByteDoLong(v, 3), b({3}));
    EXPECT_EQ(ByteDoLong(v, 4), b({4}));
    EXPECT_EQ(ByteDoLong(v, 0), b({4}));
}

TEST(Bytes, HexTextAndFloats)
{
    EXPECT_EQ(HexParaTexto(QStringLiteral("01 0A ff")), b({0x01, 0x0A, 0xFF}));
    EXPECT_EQ(HexParaTexto(QStringLiteral("0G1")), b({0x00, 0x01}));  // bad pair 0, odd last digit alone
    EXPECT_EQ(HexParaTexto2(QStringLiteral("7f")), b({0x7F}));
    EXPECT_EQ(HexParaTexto(QStringLiteral("-1+F\t1")), b({0x00, 0x00, 0x00}));  // a sign or a tab is no digit
    EXPECT_FLOAT_EQ(BytesParaSingle(b({0x00, 0x00, 0x80, 0x3F})), 1.0f);
    EXPECT_FLOAT_EQ(BytesParaSingle(b({})), 0.0f);
    EXPECT_DOUBLE_EQ(SingleInvertido(b({0x00, 0x00, 0x3F, 0x80})), 1.0);
    EXPECT_DOUBLE_EQ(SingleInvertido(b({0x00, 0x00, 0xC1, 0x20, 0x99})), -10.0);
    EXPECT_THROW(BytesParaSingle(b({1, 2, 3, 4, 5})), ErroQuelmar);
    EXPECT_THROW(SingleInvertido(b({1, 2, 3})), ErroQuelmar);
}

// Digits are exact or the routine's error: never a crash (past 2^53 the quotient rounds)
// and never wrong digits.
TEST(Bytes, LargeValuesGiveExactDigitsOrTheRoutinesError)
{
    const struct {
        double valor;
        int base;
        const char* digitos;  // nullptr: error 5 from ConvertDecToBaseN
    } casos[] = {
        {1e25, 36, nullptr},
        {-1e25, 36, nullptr},
        {1e300, 7, nullptr},
        {1e25, 16, "845951614014880000000"},
        {18446744073709551616.0, 2, "10000000000000000000000000000000000000000000000000000000000000000"},
        {9007199254740991.0, 36, "2GOSA7PA2GV"},
        {1e20, 10, "100000000000000000000"},
    };
    for (const auto& c : casos) {
        try {
            const QString r = ConvertDecToBaseN(c.valor, c.base);
            if (c.digitos)
                EXPECT_EQ(r, QString::fromLatin1(c.digitos)) << c.valor << " base " << c.base;
            else
                ADD_FAILURE() << c.valor << " base " << c.base << " gave " << r.toStdString();
        } catch (const ErroQuelmar& e) {
            EXPECT_EQ(c.digitos, nullptr) << c.valor << " base " << c.base;
            EXPECT_EQ(e.numero, 5);
            EXPECT_EQ(e.origem, QStringLiteral("ConvertDecToBaseN"));
        }
    }
}

TEST(Bytes, BitsBasesAndBcd)
{
    EXPECT_EQ(BitsByte(1), QStringLiteral("10000000"));
    EXPECT_EQ(BitsByte(6), QStringLiteral("01100000"));
    EXPECT_EQ(BitsByte(0x1FF), QStringLiteral("11111111"));
    EXPECT_EQ(BitsByte(-1), QStringLiteral("10000000"));  // the absolute value's digits
    EXPECT_EQ(BitsByte(-6), QStringLiteral("01100000"));
    EXPECT_EQ(ConvertDecToBaseN(255, 16), QStringLiteral("FF"));
    EXPECT_EQ(ConvertDecToBaseN(-5, 2), QStringLiteral("101"));
    EXPECT_EQ(ConvertDecToBaseN(0, 2), QStringLiteral("0"));
    EXPECT_EQ(ConvertDecToBaseN(35, 36), QStringLiteral("Z"));
    EXPECT_EQ(ConvertDecToBaseN(1, 1), QString());
    EXPECT_EQ(ConvertDecToBaseN(1, 37), QString());
    EXPECT_EQ(ConvertBaseNToDec(QStringLiteral("FF"), 16), QStringLiteral("255"));
    EXPECT_EQ(ConvertBaseNToDec(QStringLiteral("ff"), 16), QStringLiteral("255"));  // lower case reads as capitals
    EXPECT_EQ(ConvertBaseNToDec(QStringLiteral("1010"), 2), QStringLiteral("10"));
    EXPECT_EQ(ConvertBaseNToDec(QStringLiteral("1"), 40), QString());
    for (const char* invalido : {"", "12", "1-1"}) {
        try {
            ConvertBaseNToDec(QString::fromLatin1(invalido), 2);
            ADD_FAILURE() << invalido;
        } catch (const ErroQuelmar& e) {
            EXPECT_EQ(e.origem, QStringLiteral("ConvertBaseNToDec"));
        }
    }
    EXPECT_EQ(CodificaBCD(0), 0);
    EXPECT_EQ(CodificaBCD(45), 69);
    EXPECT_EQ(CodificaBCD(99), 153);
    EXPECT_EQ(CodificaBCD(-5), 0);
}
