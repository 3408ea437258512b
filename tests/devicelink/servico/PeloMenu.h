#pragma once
// Opening a "Serviço" window from the real main window's menu in the service tests.
#include "Principal.h"

#include <QAction>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

// Opens a menu entry of the main window and runs the scenario inside the modal window.
template <class Janela>
void PeloMenu(Principal& p, const char* menu, const std::function<void(Janela*)>& roteiro)
{
    QAction* a = p.acao(QString::fromLatin1(menu));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->isEnabled());
    bool correu = false;
    QTimer::singleShot(0, &p, [&] {
        auto* f = p.findChild<Janela*>();
        correu = true;
        if (!f) {
            ADD_FAILURE() << menu << " opened no window";
            return;
        }
        roteiro(f);
        if (f->isVisible()) {  // a failed step leaves the window open: close it
            f->botFechar()->click();
            if (!QTest::qWaitFor([&] { return !f->isVisible(); }, 10000))
                ADD_FAILURE() << menu << " did not close";
        }
    });
    a->trigger();
    EXPECT_TRUE(correu);
}
