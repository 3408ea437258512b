#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ArquivoIni.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "IniFile.h"
#include "Textos.h"

TEST(LeIni, ValuesAreCutAndMissingOnesEmpty)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("update.ini"));
    const QString longo = QString(200, QLatin1Char('v'));
    IniFile ini(arq);
    ini.escreve(QStringLiteral("update"), QStringLiteral("versao"), longo);
    ASSERT_TRUE(ini.grava());
    EXPECT_EQ(LeIni(QStringLiteral("UPDATE"), QStringLiteral("Versao"), arq), longo.left(127));
    EXPECT_EQ(LeIni(QStringLiteral("update"), QStringLiteral("arquivo"), arq), QString());
    EXPECT_EQ(LeIni(QStringLiteral("update"), QStringLiteral("versao"), dir.filePath(QStringLiteral("falta.ini"))),
              QString());
}

TEST(LeIni, AFileThatCannotBeReadIsReportedNotFatal)
{
    QTemporaryDir dir;
    DialogosRoteiro dialogos(true);
    // A folder in place of the file: it exists but cannot be read as one.
    EXPECT_EQ(LeIni(QStringLiteral("s"), QStringLiteral("k"), dir.path()), QString());
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas()[0].texto, TextoRes(9385) + dir.path());
    EXPECT_EQ(dialogos.mostradas()[0].icone, Dialogos::Critico);
}

TEST(PegaToken, TakesTheLeadingItem)
{
    struct Caso {
        const char* texto;
        const char* separador;
        const char* item;
        const char* resto;
    };
    const Caso casos[] = {
        {"a;b;c", ";", "a", "b;c"}, {"abc", ";", "abc", ""},  {"x||y", "||", "x", "y"},
        {";b", ";", "", "b"},       {"a;", ";", "a", ""},     {"", ";", "", ""},
        {"a;b", "", "a;b", ""},
    };
    for (const auto& c : casos) {
        QString t = QString::fromLatin1(c.texto);
        EXPECT_EQ(PegaToken(t, QString::fromLatin1(c.separador)), QString::fromLatin1(c.item)) << c.texto;
        EXPECT_EQ(t, QString::fromLatin1(c.resto)) << c.texto;
    }
    QString lista = QStringLiteral("A|B|C");
    QStringList itens;
    while (!lista.isEmpty()) itens << PegaToken(lista, QStringLiteral("|"));
    EXPECT_EQ(itens, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

TEST(CompletaTexto, PadsOrCuts)
{
    EXPECT_EQ(CompletaTexto(QStringLiteral("abc"), 5), QStringLiteral("abc  "));
    EXPECT_EQ(CompletaTexto(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
    EXPECT_EQ(CompletaTexto(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    EXPECT_EQ(CompletaTexto(QStringLiteral("abc"), 0), QString());
}
