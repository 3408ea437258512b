#pragma once
// The edit box a gMask shows: of its three boxes ("txt0" the line, "txt1" the number
// line, "txt2" the memo), the one not hidden; nullptr when none shows (a check box or an
// option button).
#include "gMask.h"

#include <QWidget>
#include <gtest/gtest.h>

inline QWidget* CaixaVisivel(const gMask* m)
{
    QWidget* visivel = nullptr;
    for (const char* nome : {"txt0", "txt1", "txt2"}) {
        for (QWidget* c : m->findChildren<QWidget*>(QLatin1String(nome))) {
            if (c->isHidden())
                continue;
            EXPECT_EQ(visivel, nullptr) << "a second box shows: " << nome;
            visivel = c;
        }
    }
    return visivel;
}

// Its name, or an empty text when none shows.
inline QString NomeCaixaVisivel(const gMask* m)
{
    const QWidget* c = CaixaVisivel(m);
    return c ? c->objectName() : QString();
}
