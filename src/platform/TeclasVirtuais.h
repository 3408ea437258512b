#pragma once
// Keys in the numbering of the Windows virtual keys, which the controls' key events and the
// forms' key handlers speak: one table, read both ways. Header only, so that every control
// library can use it without linking anything.
#include <Qt>

namespace TeclasVirtuais {

struct Par {
    int qt;
    int vk;
};

// The named keys. Where two Qt keys share a number, the first is the one a number gives back.
inline constexpr Par kNomeadas[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},  {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},  {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},     {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},   {Qt::Key_NumLock, 144},
};

// The virtual key of a Qt key: letters and digits as themselves (the keypad's digits and
// operators as 96..111 when teclado says the key came from the keypad), F1..F24 as 112..135,
// the named keys and the punctuation keys; 0 for any other key.
constexpr int Virtual(int tecla, bool teclado = false)
{
    if (tecla >= Qt::Key_0 && tecla <= Qt::Key_9)
        return teclado ? 96 + (tecla - Qt::Key_0) : tecla;
    if (tecla >= Qt::Key_A && tecla <= Qt::Key_Z)
        return tecla;
    if (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F24)
        return 112 + (tecla - Qt::Key_F1);
    for (const Par& p : kNomeadas)
        if (p.qt == tecla)
            return p.vk;
    switch (tecla) {
    case Qt::Key_Asterisk: return teclado ? 106 : 0;
    case Qt::Key_Plus: return teclado ? 107 : 187;
    case Qt::Key_Minus: return teclado ? 109 : 189;
    case Qt::Key_Period: return teclado ? 110 : 190;
    case Qt::Key_Comma: return teclado ? 110 : 188;
    case Qt::Key_Slash: return teclado ? 111 : 191;
    case Qt::Key_Equal: return 187;
    default: return 0;
    }
}

// The Qt key of a virtual key (letters, digits, F1..F24 and the named keys);
// Qt::Key_unknown for any other number.
constexpr int DoVirtual(int vk)
{
    if ((vk >= 48 && vk <= 57) || (vk >= 65 && vk <= 90))
        return vk;
    if (vk >= 112 && vk <= 135)
        return Qt::Key_F1 + (vk - 112);
    for (const Par& p : kNomeadas)
        if (p.vk == vk)
            return p.qt;
    return Qt::Key_unknown;
}

} // namespace TeclasVirtuais
