#pragma once
// Pins the regional settings a test runs under, and puts the previous ones back. A control
// reads the locale when it is created, so the locale is chosen to agree with the settings.
#include "ModFennick.h"

#include <QLocale>
#include <gtest/gtest.h>

class RegionalFixo {
public:
    // diaPrimeiro: day-first short dates; sep: decimal separator ("," or ".")
    RegionalFixo(bool diaPrimeiro, const QString& sep) : m_antes(modFennick::regional()), m_local(QLocale())
    {
        if (diaPrimeiro)
            QLocale::setDefault(sep == QLatin1String(",") ? QLocale(QLocale::Portuguese, QLocale::Brazil)
                                                          : QLocale(QLocale::English, QLocale::UnitedKingdom));
        else if (sep == QLatin1String("."))
            QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        else
            ADD_FAILURE() << "no locale writes month first with a decimal comma";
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
