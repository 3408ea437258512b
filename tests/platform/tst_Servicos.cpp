#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Bip.h"
#include "Caminhos.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "ExecucaoPropria.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "Tela.h"

namespace {
// Environment variables set for one test and put back (or removed) afterwards.
class Ambiente {
public:
    void define(const char* nome, const QByteArray& valor)
    {
        antigos_.append({nome, qEnvironmentVariableIsSet(nome), qgetenv(nome)});
        qputenv(nome, valor);
    }
    ~Ambiente()
    {
        for (auto it = antigos_.crbegin(); it != antigos_.crend(); ++it) {
            if (it->tinha)
                qputenv(it->nome, it->valor);
            else
                qunsetenv(it->nome);
        }
    }

private:
    struct Antigo {
        const char* nome;
        bool tinha;
        QByteArray valor;
    };
    QList<Antigo> antigos_;
};
}  // namespace

TEST(Caminhos, FoldersFollowTheXdgVariablesAndTheWorkFolderIsPrivate)
{
    QTemporaryDir dir;
    Ambiente ambiente;
    ambiente.define("XDG_DATA_HOME", dir.filePath(QStringLiteral("d")).toLocal8Bit());
    ambiente.define("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("c")).toLocal8Bit());
    ambiente.define("XDG_CACHE_HOME", dir.filePath(QStringLiteral("k")).toLocal8Bit());

    EXPECT_EQ(Caminhos::dados(), dir.filePath(QStringLiteral("d/Quelmar")));
    EXPECT_EQ(Caminhos::logs(), dir.filePath(QStringLiteral("d/Quelmar/logs")));
    EXPECT_EQ(Caminhos::config(), dir.filePath(QStringLiteral("c/Quelmar")));
    const QString trabalho = Caminhos::trabalho();
    EXPECT_TRUE(trabalho.startsWith(dir.filePath(QStringLiteral("k"))));
    for (const QString& p : {Caminhos::dados(), Caminhos::config(), trabalho})
        EXPECT_TRUE(QFileInfo(p).isDir()) << p.toStdString();
    // The communication log's folder is the user's to create: naming it makes none.
    EXPECT_FALSE(QFileInfo::exists(Caminhos::logs()));
    EXPECT_EQ(QFileInfo(trabalho).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                                   QFileDevice::WriteGroup | QFileDevice::WriteOther |
                                                   QFileDevice::ExeGroup | QFileDevice::ExeOther),
              QFileDevice::Permissions());

    // A relative value is not an XDG location: the home default applies (a home of the
    // test's own, so that nothing is made in the real one).
    ambiente.define("HOME", dir.filePath(QStringLiteral("h")).toLocal8Bit());
    ambiente.define("XDG_DATA_HOME", "relativo");
    EXPECT_EQ(Caminhos::dados(), dir.filePath(QStringLiteral("h/.local/share/Quelmar")));
}

TEST(Dialogos, ScriptAnswersInOrderThenTheDefaultButton)
{
    DialogosRoteiro roteiro(true);
    roteiro.responde({Dialogos::Repetir, Dialogos::Nao});
    EXPECT_EQ(Dialogos::atual().abortarRepetirIgnorar(QStringLiteral("x")), Dialogos::Repetir);
    EXPECT_EQ(Dialogos::atual().perguntaSimNao(QStringLiteral("y"), QStringLiteral("T")), Dialogos::Nao);
    // Queue empty: the default button of each box.
    EXPECT_EQ(Dialogos::atual().perguntaSimNao(QStringLiteral("z"), {}, Dialogos::Nao), Dialogos::Nao);
    EXPECT_EQ(Dialogos::atual().abortarRepetirIgnorar(QStringLiteral("w")), Dialogos::Abortar);
    roteiro.defineSemRoteiro(Dialogos::Ignorar);
    EXPECT_EQ(Dialogos::atual().abortarRepetirIgnorar(QStringLiteral("v")), Dialogos::Ignorar);

    ASSERT_EQ(roteiro.mostradas().size(), 5);
    EXPECT_EQ(roteiro.mostradas()[1].texto, QStringLiteral("y"));
    EXPECT_EQ(roteiro.mostradas()[1].titulo, QStringLiteral("T"));
    EXPECT_EQ(roteiro.mostradas()[1].botoes, Dialogos::SimNao);
    EXPECT_EQ(roteiro.mostradas()[1].icone, Dialogos::Pergunta);
    EXPECT_EQ(roteiro.mostradas()[0].titulo, QStringLiteral("Quelmar"));  // empty title: the application's name
}

TEST(Dialogos, AServiceDestroyedWhileInstalledUninstallsItself)
{
    {
        DialogosRoteiro roteiro(true);
        EXPECT_EQ(&Dialogos::atual(), &roteiro);
    }
    EXPECT_EQ(dynamic_cast<DialogosTela*>(&Dialogos::atual()), nullptr);  // no window layer: the silent one
    EXPECT_EQ(Dialogos::atual().perguntaSimNao(QStringLiteral("x")), Dialogos::Nenhuma);
    EXPECT_FALSE(Dialogos::atual().pedeTexto(QStringLiteral("x")).has_value());
    EXPECT_EQ(Dialogos::botoesDe(Dialogos::SimNaoCancelar),
              (QList<Dialogos::Resposta>{Dialogos::Sim, Dialogos::Nao, Dialogos::Cancelar}));
}

TEST(Dialogos, TextQuestionsTakeScriptedAnswersOrCancel)
{
    DialogosRoteiro roteiro(true);
    roteiro.respondeTexto(QStringLiteral("1000,00"));
    roteiro.cancelaTexto();
    EXPECT_EQ(Dialogos::atual().pedeTexto(QStringLiteral("Valor?"), QStringLiteral("T")), QStringLiteral("1000,00"));
    EXPECT_FALSE(Dialogos::atual().pedeTexto(QStringLiteral("Outro?")).has_value());
    // Unscripted: the starting text, as OK on the box would give it.
    EXPECT_EQ(Dialogos::atual().pedeTexto(QStringLiteral("x"), {}, QStringLiteral("12,5")), QStringLiteral("12,5"));
    ASSERT_EQ(roteiro.perguntasTexto().size(), 3);
    EXPECT_EQ(roteiro.perguntasTexto()[0].texto, QStringLiteral("Valor?"));
    EXPECT_EQ(roteiro.perguntasTexto()[1].titulo, QStringLiteral("Quelmar"));
    EXPECT_TRUE(roteiro.mostradas().isEmpty());  // message boxes and text questions are kept apart
}

TEST(Dialogos, NoBoxWaitsOnAScreenNobodySees)
{
    // The test binaries run offscreen: the on-screen service must answer at once.
    DialogosTela tela;
    EXPECT_EQ(tela.perguntaSimNao(QStringLiteral("?")), Dialogos::Nenhuma);
    EXPECT_FALSE(tela.pedeTexto(QStringLiteral("?")).has_value());
}

// Once the program must end, nobody is there to answer: every question gets the answer
// that stops, scripted answers and the default button notwithstanding.
TEST(Dialogos, AnEndingAnswersEveryQuestionWithItsStopAnswer)
{
    const struct {
        const char* nome;
        Dialogos::Botoes botoes;
        Dialogos::Resposta aoEncerrar;
        Dialogos::Resposta esperada;
    } casos[] = {
        {"sim_nao_sem_marca_para_no_nao", Dialogos::SimNao, Dialogos::Nenhuma, Dialogos::Nao},
        {"sim_nao_marcada_sim", Dialogos::SimNao, Dialogos::Sim, Dialogos::Sim},
        {"sim_nao_cancelar_cancela", Dialogos::SimNaoCancelar, Dialogos::Nenhuma, Dialogos::Cancelar},
        {"sim_nao_cancelar_marcada_nao", Dialogos::SimNaoCancelar, Dialogos::Nao, Dialogos::Nao},
        {"abortar_repetir_ignorar_aborta", Dialogos::AbortarRepetirIgnorar, Dialogos::Nenhuma, Dialogos::Abortar},
        {"repetir_cancelar_cancela", Dialogos::RepetirCancelar, Dialogos::Nenhuma, Dialogos::Cancelar},
        {"ok_cancelar_cancela", Dialogos::OkCancelar, Dialogos::Nenhuma, Dialogos::Cancelar},
        {"so_ok", Dialogos::SoOk, Dialogos::Nenhuma, Dialogos::Ok},
        {"marca_fora_do_conjunto_ignorada", Dialogos::SimNao, Dialogos::Cancelar, Dialogos::Nao},
    };
    DialogosRoteiro roteiro;
    DialogosTela tela;
    EmExecucaoPropria([&] {
        Dialogos::pedeEncerramento();
        for (const auto& c : casos) {
            roteiro.responde(Dialogos::Sim);
            for (Dialogos* d : {static_cast<Dialogos*>(&roteiro), static_cast<Dialogos*>(&tela)}) {
                EXPECT_EQ(d->pergunta(QStringLiteral("?"), c.botoes, Dialogos::Pergunta, {}, Dialogos::Nenhuma,
                                      c.aoEncerrar),
                          c.esperada)
                    << c.nome;
            }
            roteiro.limpa();
        }
        EXPECT_EQ(roteiro.perguntaSimNao(QStringLiteral("?"), {}, Dialogos::Sim, Dialogos::Sim), Dialogos::Sim);
        roteiro.respondeTexto(QStringLiteral("typed"));
        EXPECT_FALSE(roteiro.pedeTexto(QStringLiteral("?")).has_value());
        EXPECT_TRUE(Dialogos::encerramentoPedido());
    });

    // The ending was the child's: here nothing asked for one, and the boxes answer as scripted.
    EXPECT_FALSE(Dialogos::encerramentoPedido());
    roteiro.responde(Dialogos::Sim);
    EXPECT_EQ(roteiro.perguntaSimNao(QStringLiteral("?")), Dialogos::Sim);
    roteiro.respondeTexto(QStringLiteral("typed"));
    EXPECT_EQ(roteiro.pedeTexto(QStringLiteral("?")), QStringLiteral("typed"));
}

TEST(Relogio, FixedClockMovesOnlyWhenTold)
{
    const QDateTime inicio(QDate(2024, 12, 31), QTime(23, 59, 59));
    {
        RelogioFixo fixo(inicio, true);
        EXPECT_EQ(Relogio::atual().agora(), inicio);
        const qint64 m = Relogio::atual().monotonicoMs();
        fixo.avanca(1500);
        EXPECT_EQ(Relogio::atual().agora(), QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 500)));
        EXPECT_EQ(Relogio::atual().monotonicoMs() - m, 1500);
    }
    // The system clock is back, and its monotonic reading never goes backwards.
    const qint64 a = Relogio::atual().monotonicoMs();
    EXPECT_LE(a, Relogio::atual().monotonicoMs());
    EXPECT_LE(qAbs(Relogio::atual().agora().secsTo(QDateTime::currentDateTime())), 1);
}

// The windows' services replace the silent ones only where the window layer installs them;
// a service installed by hand still goes first, and its end gives back the on-screen one.
TEST(Dialogos, TheWindowLayerPutsItsBoxesAndBeepInPlaceOfTheSilentOnes)
{
    static int bips = 0;
    DefineBip([] { ++bips; });
    Bip();
    EXPECT_EQ(bips, 1);
    DefineBip(nullptr);
    Bip();
    EXPECT_EQ(bips, 1);

    InstalaTelaPlataforma();
    EXPECT_NE(dynamic_cast<DialogosTela*>(&Dialogos::atual()), nullptr);
    {
        DialogosRoteiro roteiro(true);
        EXPECT_EQ(&Dialogos::atual(), &roteiro);
    }
    EXPECT_NE(dynamic_cast<DialogosTela*>(&Dialogos::atual()), nullptr);
}
