#pragma once
// Starting the program inside a test: on a prepared test database (ProgramaNoBancoTeste)
// or, as a new user does, on an empty home where the program creates its own database
// (CasaVazia); and driving it as a user does: its menu items, the modal windows its
// commands open, and waiting for a restart.
#include "Aplicacao.h"
#include "ContextoLink.h"
#include "Principal.h"
#include "frmConfig.h"

#include "BancoTeste.h"
#include "data/edicao/RegistroJanelas.h"
#include "platform/Dialogos.h"
#include "DialogosRoteiro.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Whether the case running now is still `caso`. A poll or timer a case leaves behind (its
// window never came, the case failed first) must not act on the windows of the cases the
// binary runs after it, nor on the case's variables, which are gone.
inline bool AindaNoCaso(const ::testing::TestInfo* caso)
{
    return ::testing::UnitTest::GetInstance()->current_test_info() == caso;
}

// Runs passos inside the modal loop the next command opens, once the program shows its
// modal window of that name. Polls without blocking: the window may come up only after
// other nested loops of the program (the splash, the start-up steps) have run. The poll
// ends with the case that started it.
inline void ComModal(const QString& nome, const std::function<void(QWidget*)>& passos)
{
    auto* relogio = new QTimer;
    auto* desde = new QElapsedTimer;
    desde->start();
    const ::testing::TestInfo* caso = ::testing::UnitTest::GetInstance()->current_test_info();
    QObject::connect(relogio, &QTimer::timeout, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (!AindaNoCaso(caso)) {
            relogio->stop();
            relogio->deleteLater();
            delete desde;
        } else if (w && w->objectName() == nome) {
            relogio->stop();
            relogio->deleteLater();
            delete desde;
            passos(w);
        } else if (desde->elapsed() > 120000) {
            relogio->stop();
            relogio->deleteLater();
            delete desde;
            ADD_FAILURE() << nome.toStdString() << " never shown";
        }
    });
    relogio->start(50);
}

// Chooses the main window's menu item once it is enabled.
inline void Menu(Principal* p, const char* nome)
{
    QAction* a = p->acao(QString::fromLatin1(nome));
    ASSERT_TRUE(a) << nome;
    ASSERT_TRUE(QTest::qWaitFor([a] { return a->isEnabled(); }, 10000)) << nome;
    a->trigger();
    QCoreApplication::processEvents();
}

// Runs the event loop until the program has started again (after its settings were
// accepted); false when it did not within a minute.
inline bool EsperaReinicio()
{
    QElapsedTimer t;
    t.start();
    while (!modGeral::vgIniciado && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return modGeral::vgIniciado;
}

// The program's settings name a test database (embedded, closed here for the program
// to attach) and the operator answers Yes to every question. Declare it before the
// Aplicacao, and call prepara() (it asserts) before the start.
struct ProgramaNoBancoTeste {
    void prepara()
    {
        ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
        banco.fecha();
        GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_USER"), QStringLiteral("SYSDBA"));
        GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_SERVIDOR"), QString());
        GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), banco.caminho());
        dialogos.defineSemRoteiro(Dialogos::Sim);
        modGeral::vgIniciado = false;
    }

    BancoTeste banco;
    DialogosRoteiro dialogos{true};
};

// A home of the test's own with no settings and no database (the XDG data, config and
// cache folders in a temporary folder, given back after the test), the operator's
// answers scripted (Yes to every question) and every subsystem's windows registered.
class CasaVazia : public ::testing::Test {
protected:
    void SetUp() override
    {
        BancoTeste::PreparaAmbiente();
        for (const char* v : kVariaveis) {
            antigos_.append(qgetenv(v));
            qputenv(v, (casa_.path() + QLatin1Char('/') + QLatin1String(v)).toUtf8());
        }
        dialogos.defineSemRoteiro(Dialogos::Sim);
        modGeral::vgIniciado = false;
        modGeral::vgLingua = 0;
        RegistraJanelasDosSubsistemas(link_);
    }
    void TearDown() override
    {
        int i = 0;
        for (const char* v : kVariaveis)
            qputenv(v, antigos_.at(i++));
        modGeral::vgIniciado = false;
    }

    // Starts the program. The first start (primeiraVez) brings up the database-only
    // settings dialog set for the embedded database: OK, and Yes to creating it.
    static std::unique_ptr<Aplicacao> Arranca(bool primeiraVez)
    {
        if (primeiraVez)
            ComModal(QStringLiteral("frmConfig"), [](QWidget* w) {
                auto* c = qobject_cast<frmConfig*>(w);
                ASSERT_TRUE(c);
                c->botOk->click();
            });
        auto a = std::make_unique<Aplicacao>();
        EXPECT_TRUE(a->inicia());
        return a;
    }

    QTemporaryDir casa_;
    QList<QByteArray> antigos_;
    // The device link the registered windows get.
    std::shared_ptr<ContextoLink> link_ = std::make_shared<ContextoLink>();
    DialogosRoteiro dialogos{true};

private:
    static constexpr const char* kVariaveis[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
};
