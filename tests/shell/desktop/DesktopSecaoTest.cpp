// The digit group a click or keyboard focus selects in a masked date or time box.
#include "SecaoDigitavel.h"

#include <gtest/gtest.h>

TEST(DesktopSecao, GrupoDaMascaraNaPosicao)
{
    struct Caso {
        const char* mascara;
        int pos;
        int inicio, tamanho;  // -1, 0: not a date or time mask
    } casos[] = {
        {"99:99:99", 0, 0, 2},
        {"99:99:99", 1, 0, 2},
        {"99:99:99", 2, 0, 2},      // just after the hour, on its separator
        {"99:99:99", 3, 3, 2},
        {"99:99:99", 7, 6, 2},
        {"99:99:99", 8, 6, 2},      // past the end: the last group
        {"99/99/9999;_", 7, 6, 4},  // the blank character is not part of the mask
        {"00.00.0000", 5, 3, 2},
        {">AAA-999", 5, -1, 0},     // letters: not a date or time
        {"HH:HH", 0, -1, 0},
        {"", 0, -1, 0},
    };
    for (const Caso& c : casos) {
        const auto [inicio, tamanho] = SecaoDigitavel::grupoDaMascara(QString::fromLatin1(c.mascara), c.pos);
        EXPECT_EQ(inicio, c.inicio) << c.mascara << " at " << c.pos;
        EXPECT_EQ(tamanho, c.tamanho) << c.mascara << " at " << c.pos;
    }
}
