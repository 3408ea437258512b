#pragma once
// Shared by the report PDF golden tests: the company block every page header prints, and
// the text of a PDF as `pdftotext -layout` lays it out.
#include "shell/Globais.h"

#include <QProcess>
#include <QString>

inline void DefineEmpresaTeste()
{
    modGeral::vgEndereco = QStringLiteral("Rua 1");
    modGeral::vgCidade = QStringLiteral("Cidade");
    modGeral::vgUF = QStringLiteral("SP");
    modGeral::vgFone = QStringLiteral("11 5555-0000");
    modGeral::vgCnpj = QStringLiteral("00.000.000/0001-00");
    modGeral::vgCep = QStringLiteral("01000-000");
    modGeral::vgTamFonte = 1;
    while (modGeral::vgFaixa.size() < 15)
        modGeral::vgFaixa << QString();
    modGeral::vgFaixa[9] = QStringLiteral("Y");
}

inline QString TextoPdf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
