#include <gtest/gtest.h>

#include "Cadeias.h"

TEST(Cadeias, FindingCharactersAndSubstrings)
{
    const QString literais = QStringLiteral("-./\\()[]{}: ");
    EXPECT_EQ(AchaCaractere(1, QStringLiteral("99/99"), literais, true), 3);
    EXPECT_EQ(AchaCaractere(1, QStringLiteral("9999"), literais, true), 0);
    EXPECT_EQ(AchaCaractere(1, QStringLiteral("abcabc"), QStringLiteral("bc")), 2);
    EXPECT_EQ(AchaCaractere(3, QStringLiteral("abcabc"), QStringLiteral("bc")), 5);
    EXPECT_EQ(AchaCaractere(1, QStringLiteral("abc"), QStringLiteral("B")), 0);  // case counts
    EXPECT_EQ(PosicaoFinal(QStringLiteral("C:\\a\\b.txt"), QStringLiteral("\\")), 5);
    EXPECT_EQ(PosicaoFinal(QStringLiteral("abc"), QStringLiteral("x")), 0);
}

TEST(Cadeias, RemovingAndReplacing)
{
    EXPECT_EQ(RemoveTexto(QStringLiteral("11.222.333/0001-81"), QStringLiteral("./-,:"), true),
              QStringLiteral("11222333000181"));
    EXPECT_EQ(RemoveTexto(QStringLiteral("aabb"), QStringLiteral("ab")), QString());  // cuts that form new ones go too
    EXPECT_EQ(RemoveTexto(QStringLiteral("xaby"), QStringLiteral("ab")), QStringLiteral("xy"));
    EXPECT_EQ(RemoveTexto(QStringLiteral("abc"), QString()), QStringLiteral("abc"));
    EXPECT_EQ(SubstituiTexto(QStringLiteral("1,5"), QStringLiteral(","), QStringLiteral("."), true), QStringLiteral("1.5"));
    EXPECT_EQ(SubstituiTexto(QStringLiteral("a,b;c"), QStringLiteral(",;"), QStringLiteral("."), true),
              QStringLiteral("a.b;c"));  // shorter replacement: kept
    EXPECT_EQ(SubstituiTexto(QStringLiteral("aba"), QStringLiteral("a"), QStringLiteral("aa")), QStringLiteral("aabaa"));
    EXPECT_EQ(SubstituiTexto(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
    EXPECT_EQ(TrocaSeparadores(QStringLiteral("12.34/56")), QStringLiteral("12_34-56"));
    EXPECT_EQ(InverteTexto(QStringLiteral("abç")), QStringLiteral("çba"));
}

TEST(Cadeias, Validation)
{
    EXPECT_TRUE(NomeValido(QString()));
    EXPECT_TRUE(NomeValido(QStringLiteral("Instalação 1_a-b.c")));
    EXPECT_FALSE(NomeValido(QStringLiteral("a/b")));
    EXPECT_FALSE(NomeValido(QStringLiteral("a\\b")));
    EXPECT_FALSE(NomeValido(QStringLiteral("a*")));
    struct Caso {
        const char* cnpj;
        bool valido;
    };
    const Caso casos[] = {
        {"", true},          {"./-", true},  {"11.222.333/0001-81", true}, {"11222333000181  ", true},
        {"11.222.333/0001-82", false}, {"1122233300018", false}, {"11.222.333/0001-8A", false},
        {"00.000.000/0000-00", true},
    };
    for (const auto& c : casos) EXPECT_EQ(ValidaCNPJ(QString::fromLatin1(c.cnpj)), c.valido) << c.cnpj;
}

TEST(Cadeias, ShorteningPaths)
{
    struct Caso {
        const char* caminho;
        int maximo;
        const char* esperado;
    };
    const Caso casos[] = {
        {"C:\\Dados\\Sistema\\Backup\\arquivo.ddd", 30, "C:\\Dados\\...\\...\\arquivo.ddd"},
        {"C:\\Dados\\Sistema\\Backup\\arquivo.ddd", 25, "C:\\...\\...\\...\\arquivo.ddd"},
        {"D:\\Arquivos Antigos\\arquivo.ddd", 20, "D:\\...\\arquivo.ddd"},
        {"C:\\curto.ddd", 30, "C:\\curto.ddd"},
        {"/home/ana/Quelmar/backup/arquivo.ddd", 30, "/home/ana/.../.../arquivo.ddd"},
        {"\\\\servidor\\x.ddd", 5, "\\...\\...\\x.ddd"},  // a network path stops at its start
    };
    for (const auto& c : casos)
        EXPECT_EQ(AbreviaCaminho(QString::fromLatin1(c.caminho), c.maximo), QString::fromLatin1(c.esperado)) << c.caminho;
}
