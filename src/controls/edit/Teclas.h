#pragma once
// Key events in the numbering the control's events use (Windows virtual keys).
class QKeyEvent;

int CodigoTecla(const QKeyEvent* e);     // key code (Enter 13, Delete 46, F4 115, keypad 96..111)
int EstadoShift(const QKeyEvent* e);     // 1 Shift, 2 Ctrl, 4 Alt
int CodigoCaractere(const QKeyEvent* e); // typed character code, Ctrl+letter as 1..26; 0 for none
