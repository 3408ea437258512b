#include "Teclas.h"

#include "TeclasVirtuais.h"

#include <QKeyEvent>

// Key code as the Windows virtual keys number them.
int CodigoTecla(const QKeyEvent* e)
{
    return TeclasVirtuais::Virtual(e->key(), e->modifiers() & Qt::KeypadModifier);
}

int EstadoShift(const QKeyEvent* e)
{
    int s = 0;
    if (e->modifiers() & Qt::ShiftModifier) s |= 1;
    if (e->modifiers() & Qt::ControlModifier) s |= 2;
    if (e->modifiers() & Qt::AltModifier) s |= 4;
    return s;
}

// Character code of a typed key, with the control codes of Ctrl+letter.
int CodigoCaractere(const QKeyEvent* e)
{
    const int k = e->key();
    if ((e->modifiers() & Qt::ControlModifier) && k >= Qt::Key_A && k <= Qt::Key_Z)
        return k - Qt::Key_A + 1;
    if (k == Qt::Key_Backspace) return 8;
    if (k == Qt::Key_Return || k == Qt::Key_Enter) return 13;
    if (k == Qt::Key_Escape) return 27;
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Delete) return 0;
    const QString t = e->text();
    if (t.isEmpty() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return 0;
    return t.at(0).unicode();
}

