#pragma once
// Pins the regional settings a test runs under, and puts the previous ones back.
#include "ModFennick.h"

#include <QLocale>

class RegionalFixo {
public:
    // diaPrimeiro: day-first short dates; sep: decimal separator ("," or ".")
    RegionalFixo(bool diaPrimeiro, const QString& sep) : m_antes(modFennick::regional()), m_local(QLocale())
    {
        QLocale::setDefault(diaPrimeiro ? QLocale(QLocale::Portuguese, QLocale::Brazil) : QLocale(QLocale::English, QLocale::UnitedStates));
        modFennick::Regional r;
        r.diaPrimeiro = diaPrimeiro;
        r.sepDecimal = sep;
        r.sepGrupo = sep == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
        modFennick::DefineRegional(r);
    }
    ~RegionalFixo()
    {
        modFennick::DefineRegional(m_antes);
        QLocale::setDefault(m_local);
    }

private:
    modFennick::Regional m_antes;
    QLocale m_local;
};
