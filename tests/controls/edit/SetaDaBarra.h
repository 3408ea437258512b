#pragma once
// Where the user clicks one of a scroll bar's arrows (SC_ScrollBarAddLine or
// SC_ScrollBarSubLine), as its style draws it: a spin bar's up arrow is its SubLine.
#include <QPoint>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

inline QPoint SetaDaBarra(QScrollBar* barra, QStyle::SubControl seta)
{
    QStyleOptionSlider opt;
    opt.initFrom(barra);
    opt.orientation = barra->orientation();
    opt.minimum = barra->minimum();
    opt.maximum = barra->maximum();
    opt.sliderPosition = opt.sliderValue = barra->value();
    opt.singleStep = barra->singleStep();
    opt.pageStep = barra->pageStep();
    opt.upsideDown = barra->invertedAppearance();
    return barra->style()->subControlRect(QStyle::CC_ScrollBar, &opt, seta, barra).center();
}
