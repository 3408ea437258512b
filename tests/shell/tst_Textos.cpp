/*
 * Checks the numbered texts in Portuguese and Spanish: parsing one line, loading whole files with
 * their problems reported, and choosing the language on lookup. CarregaTextos replaces a table
 * shared by the whole program, so the tests that load other files finish by loading the built-in
 * ones again.
 */
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Globais.h"
#include "Textos.h"

namespace {
QStringList arquivosDoFonte()
{
    // The environment variable wins over the folder fixed at build time, so the tests can run
    // against a source tree that has moved. Sorting by name gives the order that the comparison
    // with the built-in list needs.
    const QDir d(qEnvironmentVariable("QUELMAR_SOURCE_DIR", QStringLiteral(QUELMAR_SOURCE_DIR_PADRAO)) +
                 QStringLiteral("/resources/strings"));
    QStringList r;
    for (const QString& n : d.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name)) r << d.filePath(n);
    return r;
}

// The built-in files and the source files have different folders, so they are compared by file
// name alone.
QStringList nomes(const QStringList& caminhos)
{
    QStringList r;
    for (const QString& c : caminhos) r << QFileInfo(c).fileName();
    return r;
}

void escreve(const QString& caminho, const QByteArray& dados)
{
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(dados);
}
}  // namespace

// Every area's table: each line parses and no number is used twice, in one file or across
// files; the program carries exactly the files of the source tree.
TEST(Textos, EveryTableFileParsesAndNoNumberRepeats)
{
    const QStringList fonte = arquivosDoFonte();
    ASSERT_FALSE(fonte.isEmpty());
    QStringList problemas;
    EXPECT_TRUE(CarregaTextos(fonte, &problemas));
    EXPECT_TRUE(problemas.isEmpty()) << problemas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(nomes(ArquivosDeTexto()), nomes(fonte));
    CarregaTextos(ArquivosDeTexto());
}

TEST(Textos, LineParsing)
{
    struct Caso {
        const char* linha;
        bool valida;
        int numero;
        const char* pt;
        const char* es;
    };
    // A text line has exactly three fields separated by tabs, and the Spanish one may be empty.
    // Comments and blank lines are valid but carry number 0. Backslash pairs become a line break,
    // a tab or a backslash, and a final carriage return is dropped. The numbers 30000 and -3 are
    // out of range.
    const Caso casos[] = {
        {"157\tUm\tUno", true, 157, "Um", "Uno"},
        {"12\tLinha\\nDuas\\tTab\\\\\tL\\n2\r", true, 12, "Linha\nDuas\tTab\\", "L\n2"},
        {"5\tSó português\t", true, 5, "Só português", ""},
        {"# comentário", true, 0, "", ""},
        {"   ", true, 0, "", ""},
        {"abc\tX\tY", false, 0, "", ""},
        {"7\tsem espanhol", false, 0, "", ""},
        {"8\ta\tb\tc", false, 0, "", ""},
        {"30000\ta\tb", false, 0, "", ""},
        {"-3\ta\tb", false, 0, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha);
        const auto l = AnalisaLinhaTexto(QString::fromUtf8(c.linha));
        ASSERT_EQ(l.has_value(), c.valida);
        if (!l) continue;
        EXPECT_EQ(l->numero, c.numero);
        EXPECT_EQ(l->portugues, QString::fromUtf8(c.pt));
        EXPECT_EQ(l->espanhol, QString::fromUtf8(c.es));
    }
}

TEST(Textos, RepeatedNumbersAndBadLinesAreReportedWithTheirPlace)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.tsv")), b = dir.filePath(QStringLiteral("b.tsv"));
    escreve(a, "1\tUm\tUno\n2\tDois\tDos\n");
    escreve(b, "# b\n2\tOutro\tOtro\nlixo\n");
    QStringList problemas;
    EXPECT_FALSE(CarregaTextos({a, b}, &problemas));
    ASSERT_EQ(problemas.size(), 2);
    EXPECT_TRUE(problemas[0].contains(QStringLiteral("b.tsv:2"))) << problemas[0].toStdString();
    EXPECT_TRUE(problemas[0].contains(QStringLiteral("a.tsv:2")));
    EXPECT_TRUE(problemas[1].contains(QStringLiteral("b.tsv:3")));
    // The first text of a number stays.
    EXPECT_EQ(TextoRes(2), QStringLiteral("Dois"));
    CarregaTextos(ArquivosDeTexto());
}

TEST(Textos, LanguageBaseChoosesTheText)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.tsv"));
    escreve(a, "1\tUm\tUno\n2\tDois\t\n");
    CarregaTextos({a});
    // The language is global as well: it is saved here and put back before the last check, which
    // expects it to have been Portuguese at the start.
    const int lingua = modGeral::vgLingua;
    modGeral::vgLingua = 0;
    EXPECT_EQ(TextoRes(1), QStringLiteral("Um"));
    modGeral::vgLingua = 30000;
    EXPECT_EQ(TextoRes(1), QStringLiteral("Uno"));
    EXPECT_EQ(TextoRes(2), QStringLiteral("Dois"));  // no Spanish text: the Portuguese one
    EXPECT_EQ(TextoRes(3), QString());
    modGeral::vgLingua = lingua;
    CarregaTextos(ArquivosDeTexto());
    EXPECT_EQ(TextoRes(157).left(15), QStringLiteral("Este erro foi c"));
}
