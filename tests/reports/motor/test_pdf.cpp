// The PDF of a report, read back as text with pdftotext -layout and compared with a golden
// file. QUELMAR_REESCREVE_GOLDENS=1 rewrites the golden files instead of comparing.
#include "Apoio.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString TextoDoPdf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QString t = QString::fromUtf8(p.readAllStandardOutput());
    // Trailing blanks of a line depend on the reader's version, not on the report.
    QStringList linhas = t.split(u'\n');
    for (QString& l : linhas)
        while (l.endsWith(u' '))
            l.chop(1);
    return linhas.join(u'\n');
}

struct CasoPdf {
    const char* golden;
    int dias, porDia;
    motor::Orientacao orientacao;
};

class Pdf : public ::testing::TestWithParam<CasoPdf> {};

TEST_P(Pdf, TextoIgualAoGolden)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const CasoPdf& c = GetParam();
    auto r = AbreTeste();
    ASSERT_TRUE(r);
    r->defineLinhas(QStringLiteral("Medidas"), LinhasPorDia(c.dias, c.porDia));
    // Typed by a user: printed as it stands.
    r->defineLiteral(QStringLiteral("FAIXA"), QStringLiteral("Cliente O'Brien'+{@X} - 01/03/2026 a 02/03/2026."));
    auto doc = r->leDados(QSqlDatabase());
    ASSERT_TRUE(doc);
    doc->defineOrientacao(c.orientacao);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(doc->salvaPdf(pdf));
    const QString texto = TextoDoPdf(pdf);
    ASSERT_FALSE(texto.isEmpty());
    EXPECT_TRUE(texto.contains(QStringLiteral("O'Brien'+{@X}")));

    QFile g(PastaTestesMotor() + QStringLiteral("/golden/") + QString::fromLatin1(c.golden));
    if (qEnvironmentVariableIntValue("QUELMAR_REESCREVE_GOLDENS") == 1) {
        ASSERT_TRUE(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
        g.write(texto.toUtf8());
        GTEST_SKIP() << "golden rewritten: " << g.fileName().toStdString();
    }
    ASSERT_TRUE(g.open(QIODevice::ReadOnly)) << g.fileName().toStdString();
    EXPECT_EQ(texto.toStdString(), QString::fromUtf8(g.readAll()).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Casos, Pdf,
                         ::testing::Values(CasoPdf{"motor_teste_retrato.txt", 2, 3, motor::Orientacao::Retrato},
                                           CasoPdf{"motor_teste_paisagem.txt", 2, 30, motor::Orientacao::Paisagem}),
                         [](const auto& i) { return i.param.orientacao == motor::Orientacao::Retrato ? "Retrato" : "Paisagem"; });

}  // namespace
