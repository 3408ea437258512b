/*
 * Checks the error report from end to end: the current error set by DefineErro, the record
 * appended to the log, the question shown, and the answer returned and logged. A fixed clock and
 * temporary folders make the text predictable enough to compare character by character. The last
 * tests run lists of steps through ExecutaPassos, where an exception becomes such a report and the
 * answer decides whether the step is repeated, skipped or ends the run.
 */
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "Ambiente.h"
#include "Cp1252.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "TelaShell.h"
#include "Textos.h"
#include "TrataErro.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// An absent log reads as empty text. The file is in code page 1252, so it is decoded before being
// compared with accented text.
QString leLog()
{
    QFile f(ArquivoErro());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return DeCp1252(f.readAll());
}
}  // namespace

// Folders, clock and scripted dialogs are members, so they are in place before SetUp and outlast
// TearDown. Clearing the error at the end keeps one test's failure out of the next test's report.
class TrataErroTeste : public ::testing::Test {
protected:
    PastasTemporarias pastas;
    RelogioFixo relogio{QDateTime(QDate(2024, 1, 15), QTime(10, 0, 0)), true};
    DialogosRoteiro dialogos{true};
    // the report goes to the desktop's clipboard, as in the program
    void SetUp() override { InstalaTelaShell(); }
    void TearDown() override { LimpaErro(); }
    static QString seisLinhas(const QString& local)
    {
        return QStringLiteral("LOCAL: ") + local + kCrLf + QStringLiteral("ORIGEM: Firebird") + kCrLf +
               QStringLiteral("ERRO: -2147217900") + kCrLf + QStringLiteral("DESCRIÇÃO: Falha na tabela") + kCrLf +
               QStringLiteral("LINHA: 3") + kCrLf + QStringLiteral("ERRO DLL: 0") + kCrLf;
    }
    // The closing lines of a record: the answer's number padded to 14 characters, a fixed 5, then
    // 80 dashes. Abort is 3, Retry 4, Ignore 5, and a box that gave no answer 0.
    static QString linhaOp(int resposta)
    {
        return (QStringLiteral("Op: ") + QString::number(resposta)).leftJustified(14) + QStringLiteral(" 5 ") + kCrLf +
               QString(80, QLatin1Char('-')) + kCrLf;
    }
};

TEST_F(TrataErroTeste, WritesTheRecordShowsTheQuestionAndReturnsTheAnswer)
{
    DefineErro(-2147217900, QStringLiteral("Falha na tabela"), QStringLiteral("Firebird"), 3);
    dialogos.responde(Dialogos::Repetir);
    EXPECT_EQ(TrataErro(QStringLiteral("modRots, GeraCH")), Dialogos::Repetir);

    const QString log = leLog();
    // The version is matched by its shape so that a new release does not break the test, while the
    // date and time must be those of the fixed clock.
    static const QRegularExpression cabecalho(QStringLiteral(R"(^Quelmar v\.\d+\.\d+\.\d+  \(15/01/2024 10:00:00\)\r\n)"));
    const auto m = cabecalho.match(log);
    ASSERT_TRUE(m.hasMatch()) << log.toStdString();
    // Drops the line break captured with the header, because the same text is used again in the
    // title without it.
    const QString h = m.captured(0).chopped(2);
    const QString r = seisLinhas(QStringLiteral("modRots, GeraCH"));
    // An empty line follows the header and another follows the six lines. The 4 is the Retry given
    // above.
    EXPECT_EQ(log, h + kCrLf + kCrLf + r + kCrLf + linhaOp(4));

    ASSERT_EQ(dialogos.mostradas().size(), 1);
    const auto& msg = dialogos.mostradas()[0];
    EXPECT_EQ(msg.botoes, Dialogos::AbortarRepetirIgnorar);
    EXPECT_EQ(msg.icone, Dialogos::SemIcone);
    EXPECT_EQ(msg.titulo, QStringLiteral("ERRO - ") + h);
    // Text 157 ends with an opening quote, so the log path and the closing quote complete the
    // sentence.
    EXPECT_EQ(msg.texto, r + kCrLf + QString(100, QLatin1Char('-')) + kCrLf + TextoRes(157) + ArquivoErro() +
                             QLatin1Char('\''));
    EXPECT_TRUE(ArquivoErro().startsWith(pastas.caminho()));
    EXPECT_TRUE(ArquivoErro().endsWith(QStringLiteral("/Quelmar-Erro.txt")));

    // An empty clipboard is passed over, so the test also runs where the desktop offers none. The
    // copied report leaves out the answer, which is not part of the error.
    if (QGuiApplication::clipboard()->text().size() > 0) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(), h + kCrLf + kCrLf + r);
    }
}

// The silent form behaves as if Ignore had been chosen: 5 is both returned and logged, with no box
// shown.
TEST_F(TrataErroTeste, SilentFormLogsIgnoreAndAsksNothing)
{
    DefineErro(-2147217900, QStringLiteral("Falha na tabela"), QStringLiteral("Firebird"), 3);
    EXPECT_EQ(TrataErro(QStringLiteral("frmColeta, Consumo"), {}, true), Dialogos::Ignorar);
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
    EXPECT_TRUE(leLog().endsWith(seisLinhas(QStringLiteral("frmColeta, Consumo")) + kCrLf + linhaOp(5)));
}

TEST_F(TrataErroTeste, ExtraTextFollowsAnEmptyLineInLogAndMessage)
{
    DefineErro(-2147217900, QStringLiteral("Falha na tabela"), QStringLiteral("Firebird"), 3);
    dialogos.responde(Dialogos::Abortar);
    EXPECT_EQ(TrataErro(QStringLiteral("frmResWiz, Restaura"), QStringLiteral("Arquivo X")), Dialogos::Abortar);
    const QString r = seisLinhas(QStringLiteral("frmResWiz, Restaura")) + kCrLf + QStringLiteral("Arquivo X");
    EXPECT_TRUE(leLog().endsWith(r + kCrLf + linhaOp(3))) << leLog().toStdString();
    EXPECT_TRUE(dialogos.mostradas()[0].texto.startsWith(r + kCrLf + QString(100, QLatin1Char('-'))));
}

// Two reports of the same place must both be in the log, the first with answer 0 and the second
// with 5, so the file is added to and never started again.
TEST_F(TrataErroTeste, EachReportIsAppendedAndABoxThatCannotShowGivesZero)
{
    DefineErro(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("Quelmar"));
    dialogos.defineSemRoteiro(Dialogos::Nenhuma);
    dialogos.responde(Dialogos::Nenhuma);
    EXPECT_EQ(TrataErro(QStringLiteral("a, b")), 0);
    dialogos.responde(Dialogos::Ignorar);
    EXPECT_EQ(TrataErro(QStringLiteral("a, b")), 5);
    const QString log = leLog();
    EXPECT_EQ(log.count(QStringLiteral("LOCAL: a, b")), 2);
    EXPECT_TRUE(log.contains(linhaOp(0)));
    EXPECT_TRUE(log.endsWith(linhaOp(5)));
}

TEST_F(TrataErroTeste, SpanishMessageText)
{
    const int lingua = modGeral::vgLingua;
    modGeral::vgLingua = 30000;
    DefineErro(1, QStringLiteral("x"), QStringLiteral("y"));
    TrataErro(QStringLiteral("a, b"));
    // Put back before the check, so that a failure cannot leave later tests in Spanish.
    modGeral::vgLingua = lingua;
    EXPECT_TRUE(dialogos.mostradas()[0].texto.contains(
        QStringLiteral("Este error fue copiado para el área de transferencia del Windows y añadido al archivo '")));
}

TEST_F(TrataErroTeste, AnUnwritableLogFolderDoesNotStopTheReport)
{
    // The data folder's parent is a plain file: nothing can be created below it.
    QFile bloqueio(pastas.caminho(QStringLiteral("bloqueio")));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    qputenv("XDG_DATA_HOME", pastas.caminho(QStringLiteral("bloqueio/sub")).toLocal8Bit());
    DefineErro(1, QStringLiteral("x"), QStringLiteral("y"));
    dialogos.responde(Dialogos::Ignorar);
    EXPECT_NO_THROW(EXPECT_EQ(TrataErro(QStringLiteral("a, b")), Dialogos::Ignorar));
    EXPECT_EQ(dialogos.mostradas().size(), 1);
}

TEST_F(TrataErroTeste, StepsRunUnderAbortRetryIgnore)
{
    struct Caso {
        QList<Dialogos::Resposta> respostas;
        bool resultado;
        QString executados;
        int relatos;
    };
    // The digits record the steps in the order they ran. With Retry twice, step 2 runs three times
    // before step 3, giving 12223. Ignore goes on to the next step and still ends in true. Abort
    // stops with false, and a box without an answer does the same.
    const Caso casos[] = {
        {{Dialogos::Repetir, Dialogos::Repetir}, true, QStringLiteral("12223"), 2},  // fails twice, then works
        {{Dialogos::Ignorar}, true, QStringLiteral("123"), 1},
        {{Dialogos::Abortar}, false, QStringLiteral("12"), 1},
        {{Dialogos::Nenhuma}, false, QStringLiteral("12"), 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.executados.toStdString());
        // Log and dialogs start empty in each case, or the checks below could be met by the
        // previous case's report.
        QFile::remove(ArquivoErro());
        dialogos.limpa();
        for (auto r : c.respostas) dialogos.responde(r);
        QString feito;
        int falhas = 0;
        const bool ok = ExecutaPassos(QStringLiteral("modTeste, Passos"),
                                      {[&] { feito += QLatin1Char('1'); },
                                       [&] {
                                           feito += QLatin1Char('2');
                                           // Fails on the first two runs and works on the third,
                                           // when the counter has reached 2.
                                           if (falhas++ < 2) throw ErroQuelmar(-902, QStringLiteral("I/O error"), QStringLiteral("Firebird"));
                                       },
                                       [&] { feito += QLatin1Char('3'); }});
        EXPECT_EQ(ok, c.resultado);
        EXPECT_EQ(feito, c.executados);
        EXPECT_EQ(dialogos.mostradas().size(), c.relatos);
        const QString log = leLog();
        // The line in the report is the number of the failed step, counted from 1.
        EXPECT_TRUE(log.contains(QStringLiteral("LINHA: 2\r\n")));
        EXPECT_TRUE(log.contains(QStringLiteral("ERRO: -902\r\n")));
        EXPECT_TRUE(log.contains(QStringLiteral("ORIGEM: Firebird\r\n")));
        // Once reported the failure is no longer the current error: a report made now has
        // none to tell.
        QFile::remove(ArquivoErro());
        TrataErro(QStringLiteral("modTeste, Depois"), {}, true);
        const QString depois = leLog();
        EXPECT_TRUE(depois.contains(QStringLiteral("ERRO: 0\r\n"))) << depois.toStdString();
        EXPECT_TRUE(depois.contains(QStringLiteral("LINHA: 0\r\n"))) << depois.toStdString();
    }
}

// An exception of the standard library is reported with its message as the description and the
// program as the origin. In silent mode the failure counts as ignored, so the second step runs and
// the result is true.
TEST_F(TrataErroTeste, StandardExceptionsAndSilentSteps)
{
    bool terceiro = false;
    EXPECT_TRUE(ExecutaPassos(QStringLiteral("m, p"),
                              {[] { throw std::runtime_error("boom"); }, [&] { terceiro = true; }}, true));
    EXPECT_TRUE(terceiro);
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
    EXPECT_TRUE(leLog().contains(QStringLiteral("DESCRIÇÃO: boom\r\nLINHA: 1\r\n")));
    EXPECT_TRUE(leLog().contains(QStringLiteral("ORIGEM: Quelmar\r\n")));
}
