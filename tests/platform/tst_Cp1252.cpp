/*
 * Checks the conversion between cp1252 bytes and QString over the whole byte range and for chosen
 * characters, including ones the code page lacks.
 */
#include <gtest/gtest.h>

#include "Cp1252.h"

TEST(Cp1252, EveryByteRoundTrips)
{
    QByteArray todos;
    for (int b = 0; b < 256; ++b) todos.append(char(b));
    const QString texto = DeCp1252(todos);
    ASSERT_EQ(texto.size(), 256);
    EXPECT_EQ(ParaCp1252(texto), todos);
}

TEST(Cp1252, KnownCharactersBothWays)
{
    struct Caso {
        unsigned char byte;
        char16_t unicode;
    };
    // cp1252 assigns no character to 0x81; here it pairs with the control U+0081, so that byte
    // survives both ways too.
    const Caso casos[] = {
        {0x80, u'€'}, {0x8A, u'Š'}, {0x93, u'“'}, {0x99, u'™'}, {0x9F, u'Ÿ'},
        {0xE7, u'ç'}, {0xC3, u'Ã'}, {0xE9, u'é'}, {0x41, u'A'}, {0x81, 0x0081},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(DeCp1252(QByteArray(1, char(c.byte))), QString(QChar(c.unicode)));
        EXPECT_EQ(ParaCp1252(QString(QChar(c.unicode))), QByteArray(1, char(c.byte)));
    }
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(ParaCp1252(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
    // A character outside the BMP is one character: one "?".
    EXPECT_EQ(ParaCp1252(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
    // The lookup of a single character reports a missing one as -1, where the string conversion
    // puts a question mark.
    EXPECT_EQ(CodigoCp1252(QChar(0x20AC)), 0x80);
    EXPECT_EQ(CodigoCp1252(QChar(0x4E2D)), -1);
}
