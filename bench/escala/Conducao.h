#pragma once
// Driving the program inside the benchmark as a user does: its menu items, the windows
// they open (a modal one runs its own event loop, so the steps run from inside it), and
// waiting for what the screen shows. A failure ends the benchmark with the boxes the
// program showed.
#include "DialogosRoteiro.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <QWidget>
#include <functional>

class Principal;

namespace conducao {

// The operator's answers (installed by the benchmark), and what the program showed.
extern DialogosRoteiro* dialogos;

[[noreturn]] void Falha(const QString& oque);

// Runs the events until cond holds (true) or ms have passed (false); the moment cond
// turns true is seen within a millisecond.
bool Espera(const std::function<bool()>& cond, int ms);
// Runs passos once acha() finds its window, looked for at every pass of the event loop
// (inside the nested loop of the modal window the next command opens).
void Quando(const std::function<QWidget*()>& acha, const std::function<void(QWidget*)>& passos);
// The modal window of that name, once it is up.
std::function<QWidget*()> Modal(const char* nome);
// Chooses the main window's menu item once it is enabled.
void Menu(Principal* p, const char* nome);
void FechaJanelas(Principal* p);
// Draws the window now, as the screen shows it.
void Pinta(QWidget* w);

QMdiArea* AreaMdi(Principal* p);

template <typename T>
T* JanelaMdi(Principal* p, const char* nome)
{
    for (QMdiSubWindow* s : AreaMdi(p)->subWindowList())
        if (s->widget() && s->widget()->objectName() == QLatin1String(nome))
            return dynamic_cast<T*>(s->widget());
    return nullptr;
}

template <typename T>
T* Filho(QWidget* w, const char* nome)
{
    T* f = w->findChild<T*>(QString::fromLatin1(nome));
    if (!f)
        Falha(w->objectName() + QStringLiteral(" has no ") + QLatin1String(nome));
    return f;
}

}  // namespace conducao
