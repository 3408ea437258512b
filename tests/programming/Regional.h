#pragma once
// Regional settings and language of the texts for the life of an object.
#include "Globais.h"

#include <QLocale>

// The comma as decimal separator, as the operators' machines have.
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

// The language of the numbered texts: 0 Portuguese, 30000 Spanish.
class Lingua
{
public:
    explicit Lingua(int base) : antes_(modGeral::vgLingua) { modGeral::vgLingua = base; }
    ~Lingua() { modGeral::vgLingua = antes_; }

private:
    int antes_;
};
