// The virtual-key table the three controls and the forms' key handler share.
#include "TeclasVirtuais.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    int tecla;
    bool teclado;
    int vk;
};

// Numbers as the Windows virtual keys give them: what the hosts of the controls compare with.
const Caso kCasos[] = {
    {Qt::Key_Return, false, 13}, {Qt::Key_Enter, true, 13},   {Qt::Key_Backtab, false, 9},
    {Qt::Key_Escape, false, 27}, {Qt::Key_Space, false, 32},  {Qt::Key_Delete, false, 46},
    {Qt::Key_Pause, false, 19},  {Qt::Key_NumLock, false, 144}, {Qt::Key_A, false, 65},
    {Qt::Key_5, false, 53},      {Qt::Key_5, true, 101},      {Qt::Key_F1, false, 112},
    {Qt::Key_F4, false, 115},    {Qt::Key_F24, false, 135},   {Qt::Key_Plus, true, 107},
    {Qt::Key_Plus, false, 187},  {Qt::Key_Comma, false, 188}, {Qt::Key_Asterisk, false, 0},
    {Qt::Key_Semicolon, false, 0}, {Qt::Key_unknown, false, 0},
};

TEST(TeclasVirtuais, NumerosDasTeclas)
{
    for (const Caso& c : kCasos)
        EXPECT_EQ(TeclasVirtuais::Virtual(c.tecla, c.teclado), c.vk) << "Qt key 0x" << std::hex << c.tecla;
}

// A number sent as a key press comes back as the same number when the control reads it.
TEST(TeclasVirtuais, IdaEVolta)
{
    for (int vk = 1; vk < 256; ++vk) {
        const int tecla = TeclasVirtuais::DoVirtual(vk);
        if (tecla == Qt::Key_unknown)
            continue;
        EXPECT_EQ(TeclasVirtuais::Virtual(tecla), vk) << "virtual key " << vk;
    }
    EXPECT_EQ(TeclasVirtuais::DoVirtual(13), Qt::Key_Return);
    EXPECT_EQ(TeclasVirtuais::DoVirtual(9), Qt::Key_Tab);
    EXPECT_EQ(TeclasVirtuais::DoVirtual(7), Qt::Key_unknown);
}

} // namespace
