#pragma once
// The programming window as the operator opens it: the main window's Serviço › Programação
// on an embedded database, with the simulated device registered as equipment 1 on
// 127.0.0.1 (ModBus TCP) or on a pty pair. Shared by the window's end-to-end tests.
#include "Ambiente.h"
#include "Banco.h"
#include "BancoPrograma.h"
#include "BancoTeste.h"
#include "JanelaProgramaTeste.h"
#include "LinkFixture.h"
#include "PortasSeriais.h"
#include "Principal.h"
#include "RegistroLocal.h"
#include "RegistroMemoria.h"
#include "Relogio.h"
#include "SimuladorPrograma.h"
#include "Textos.h"
#include "frmProgram.h"
#include "DialogosRoteiro.h"

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

void RegistraJanelasProgramacao(const std::shared_ptr<ContextoLink>& link);

enum class Meio { Tcp, Pty };

// Port 1 is the program's side of the pty pair.
struct PortaPty : CatalogoPortas {
    QString caminho;
    // COM1, a USB adapter: the port a search tries.
    QList<PortaSistema> portas() const override { return {{QStringLiteral("ttyUSB0"), caminho, {}, {}}}; }
};

// The computer's clock a fixed number of seconds away from the simulated device's, so
// that the difference the window sees does not depend on when the test runs.
class RelogioDesviado : public Relogio
{
public:
    RelogioDesviado(const DispositivoSimulado& d, int segundos) : d_(d), segundos_(segundos) { Relogio::instala(this); }
    ~RelogioDesviado() override { Relogio::instala(nullptr); }
    QDateTime agora() const override { return d_.relogio().addSecs(segundos_); }

private:
    const DispositivoSimulado& d_;
    int segundos_;
};

class ProgramaPeloMenuTeste : public LinkTeste
{
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        pastas = std::make_unique<PastasTemporarias>();
        RegistroLocal::instala(&registro);
        dialogos = std::make_unique<DialogosRoteiro>(true);
        dialogos->defineSemRoteiro(Dialogos::Nao);
        banco = std::make_unique<BancoTeste>();
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
        link().servicos.texto = [](int n) { return TextoRes(n); };
        dev.defineRelogio(QDateTime::currentDateTime());
        RegistraJanelasProgramacao(link_);
    }
    void TearDown() override
    {
        simSerial.reset();
        par.reset();
        simTcp.reset();
        banco.reset();
        dialogos.reset();
        RegistroLocal::instala(nullptr);
        pastas.reset();
        LinkTeste::TearDown();
    }

    // The simulated device behind the medium, registered as equipment 1 at address 1.
    void poeNoMeio(Meio meio, const QString& ref, const QString& serie)
    {
        QSqlQuery q(modData::vgConexao());
        if (meio == Meio::Pty) {
            auto portas = std::make_shared<PortaPty>();
            link().servicos.portas = portas;
            par = std::make_unique<ParPty>();
            ASSERT_TRUE(par->pronto());
            portas->caminho = par->lado(0);
            simSerial = std::make_unique<SimuladorSerial>(&dev);
            ASSERT_TRUE(simSerial->abre(par->lado(1)));
            definePortaSerial(link(), 1);
            ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, PROTOCOLO) "
                                                 "VALUES (1, ?, ?, 'S', 1, 'M')")));
            q.addBindValue(ref);
            q.addBindValue(serie);
        } else {
            simTcp = std::make_unique<SimuladorTcp>(&dev, SimuladorTcp::ModbusTcp);
            ASSERT_TRUE(simTcp->escuta());
            defineTcpDireto(link(), false);
            ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, PROTOCOLO, IP, PORTA) "
                                                 "VALUES (1, ?, ?, 'T', 1, 'M', '127.0.0.1', ?)")));
            q.addBindValue(ref);
            q.addBindValue(serie);
            q.addBindValue(int(simTcp->porta()));
        }
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // Opens the window from the menu and runs the scenario inside its modal loop; a window
    // still open afterwards is closed with its button.
    void pelaJanela(const std::function<void(frmProgram*)>& roteiro)
    {
        Principal p;
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        QAction* menu = p.acao(QStringLiteral("mnuProgram"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isEnabled());
        bool correu = false;
        QTimer::singleShot(0, &p, [&] {
            QPointer<frmProgram> f = p.findChild<frmProgram*>();
            correu = true;
            if (!f) {
                ADD_FAILURE() << "frmProgram did not open";
                return;
            }
            f->tmComm->setInterval(20);
            roteiro(f);
            if (f && f->isVisible()) {
                f->botFechar->click();
                EXPECT_TRUE(QTest::qWaitFor([&] { return !f || !f->isVisible(); }, 10000));
            }
        });
        menu->trigger();
        EXPECT_TRUE(correu);
    }

    static bool le(frmProgram* f) { return PedeEEspera(*f, f->botReceber, TextoRes(5210)); }
    static bool envia(frmProgram* f) { return PedeEEspera(*f, f->botEnviar, TextoRes(5225)); }

    static void digita(frmProgram* f, const QString& controle, const QString& texto) { Digita(*f, controle, texto); }

    // The device value a field's spinner holds ("Upd1(n)"); -1 when the window has none.
    static int spinner(frmProgram* f, int n)
    {
        auto* s = qobject_cast<QSpinBox*>(Controle(*f, QStringLiteral("Upd1(%1)").arg(n)));
        return s ? s->value() : -1;
    }

    static QString gravado() { return Programacao::LeProgramaGravado(modData::vgConexao(), 1).value_or(QString()); }

    std::unique_ptr<PastasTemporarias> pastas;  // the program's settings and data folders
    RegistroMemoria registro;
    std::unique_ptr<DialogosRoteiro> dialogos;
    std::unique_ptr<BancoTeste> banco;
    std::unique_ptr<ParPty> par;
    std::unique_ptr<SimuladorSerial> simSerial;
    std::unique_ptr<SimuladorTcp> simTcp;
    DispositivoSimulado dev{0, 1};
    ProgramaSimulado prog{dev};
};
