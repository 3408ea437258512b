#pragma once
// Regional settings with the comma as decimal separator, as the operators' machines have,
// for the life of the object.
#include "Globais.h"

#include <QLocale>

class RegionalVirgula
{
public:
    RegionalVirgula() : antes_(modGeral::vgSepDecimal)
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        modGeral::vgSepDecimal = QStringLiteral(",");
    }
    ~RegionalVirgula()
    {
        modGeral::vgSepDecimal = antes_;
        QLocale::setDefault(QLocale::c());
    }

private:
    QString antes_;
};
