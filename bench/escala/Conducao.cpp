/*
 * Drives the application's windows from inside its own event loop: waits that keep events flowing,
 * a watch that acts on a window once it appears, and small actions on menus and subwindows.
 * Failures print to stderr and exit with code 1.
 */
#include "Conducao.h"

#include "Principal.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace conducao {

DialogosRoteiro* dialogos = nullptr;

void Falha(const QString& oque)
{
    std::fprintf(stderr, "bench_escala: %s\n", qPrintable(oque));
    if (dialogos)
        for (const auto& m : dialogos->mostradas())
            std::fprintf(stderr, "  box shown: %s\n", qPrintable(m.texto.left(300)));
    std::exit(1);
}

bool Espera(const std::function<bool()>& cond, int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer despertador;
    // Wakes the wait below every millisecond; without it an idle event loop could block past the
    // deadline.
    despertador.start(1);
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Quando(const std::function<QWidget*()>& acha, const std::function<void(QWidget*)>& passos)
{
    auto* vigia = new QTimer;
    auto* desde = new QElapsedTimer;
    desde->start();
    QObject::connect(vigia, &QTimer::timeout, [=] {
        QWidget* w = acha();
        if (!w && desde->elapsed() < 300000)
            return;
        // Stopped before the steps, which may process events themselves: another tick would use
        // the deleted desde and start the steps twice. deleteLater, because this runs inside the
        // timer's own signal.
        vigia->stop();
        vigia->deleteLater();
        delete desde;
        if (!w)
            Falha(QStringLiteral("a window never came up"));
        passos(w);
    });
    vigia->start(0);
}

std::function<QWidget*()> Modal(const char* nome)
{
    // Only the pointer is captured, so the text behind nome must outlive the watch, as a string
    // literal does.
    return [nome]() -> QWidget* {
        QWidget* w = QApplication::activeModalWidget();
        return w && w->objectName() == QLatin1String(nome) && w->isVisible() ? w : nullptr;
    };
}

void Menu(Principal* p, const char* nome)
{
    QAction* a = p->acao(QString::fromLatin1(nome));
    if (!a || !Espera([a] { return a->isEnabled(); }, 20000))
        Falha(QStringLiteral("the menu item %1 is not enabled").arg(QLatin1String(nome)));
    a->trigger();
    QCoreApplication::processEvents();
}

QMdiArea* AreaMdi(Principal* p) { return p->areaMdi(); }

void FechaJanelas(Principal* p)
{
    p->areaMdi()->closeAllSubWindows();
    QCoreApplication::processEvents();
}

void Pinta(QWidget* w)
{
    w->repaint();
    QCoreApplication::processEvents();
}

}  // namespace conducao
