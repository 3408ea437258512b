#pragma once
// Shared by the report PDF golden tests: the company block every page header prints, and
// the text of a PDF as `pdftotext -layout` lays it out, and its comparison with a golden
// in tests/reports/golden/ (QUELMAR_REESCREVE_GOLDEN=1 rewrites the golden instead).
#include "BancoTeste.h"
#include "shell/Globais.h"

#include <QFile>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

inline void DefineEmpresaTeste()
{
    modGeral::vgEndereco = QStringLiteral("Rua 1");
    modGeral::vgCidade = QStringLiteral("Cidade");
    modGeral::vgUF = QStringLiteral("SP");
    modGeral::vgFone = QStringLiteral("11 5555-0000");
    modGeral::vgCnpj = QStringLiteral("00.000.000/0001-00");
    modGeral::vgCep = QStringLiteral("01000-000");
    modGeral::vgTamFonte = 1;
}

inline QString TextoPdf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline void ConfereGolden(const QString& pdf, const char* golden)
{
    const QString texto = TextoPdf(pdf);
    ASSERT_FALSE(texto.isEmpty()) << golden;
    const QString arquivo =
        BancoTeste::PastaFonte() + QStringLiteral("/tests/reports/golden/") + QString::fromLatin1(golden);
    QFile f(arquivo);
    if (qEnvironmentVariableIsSet("QUELMAR_REESCREVE_GOLDEN")) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << arquivo.toStdString();
        f.write(texto.toUtf8());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    EXPECT_EQ(texto.toStdString(), f.readAll().toStdString()) << golden;
}
