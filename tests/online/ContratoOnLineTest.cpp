// The contracted demands of the on-line window's monitor page as the user types them: held
// to what their columns store and kept when the window closes; a save the database refuses
// is told in the program's language. The main window's Serviço › Supervisão On-Line on an
// embedded database; no device is talked to.
#include "JanelaPrincipalTeste.h"
#include "Banco.h"
#include "BancoTeste.h"
#include "Dialeto.h"
#include "Globais.h"
#include "Principal.h"
#include "Textos.h"
#include "VistaOnLine.h"
#include "frmOnLine.h"

#include <QAction>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace OnLine;

namespace {

// A column of equipment 9 as stored.
int ColunaDoEquip(const char* coluna)
{
    QSqlQuery q(modData::vgConexao());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM EQUIP WHERE CODIGO=9").arg(QLatin1String(coluna))))
        << q.lastError().text().toStdString();
    return q.next() ? q.value(0).toInt() : -1;
}

class ContratoOnLine : public JanelaPrincipalTeste {
protected:
    void SetUp() override
    {
        JanelaPrincipalTeste::SetUp();
        if (HasFatalFailure())
            return;
        link().servicos.texto = [](int n) { return TextoRes(n); };
        RegistraJanelasOnLine(link_);
        // The one equipment: the window sets it up on its first tick.
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, IP, PORTA, INTERVALO, "
                                              "DEM_PT, DEM_FPT) VALUES (9, 'KM8200R', '123456', 'T', 1, '127.0.0.1', 1, 1, "
                                              "1000, 599)")));
    }
    void TearDown() override
    {
        modGeral::vgLingua = lingua_;
        JanelaPrincipalTeste::TearDown();
    }

    // Opens the window from the main window's menu, waits for the equipment to be set up
    // (its stored peak contract shown), shows the monitor page and runs the scenario;
    // Fechar closes the window afterwards.
    void naPaginaDoMonitor(const std::function<void(frmOnLine*)>& roteiro)
    {
        Principal p;
        p.servicos.configuracoes = [] {};
        p.HabilitaMenus();
        p.AtivaComunica(true);
        bool correu = false;
        QTimer::singleShot(0, &p, [&] {
            auto* f = p.findChild<frmOnLine*>();
            correu = true;
            if (!f) {
                ADD_FAILURE() << "frmOnLine did not open";
                return;
            }
            auto* ponta = f->findChild<QSpinBox*>(QStringLiteral("Upd1(1)"));
            if (ponta && QTest::qWaitFor([&] { return ponta->value() == 1000; }, 10000)) {
                VistaOnLine::abas(*f)->setCurrentIndex(3);
                roteiro(f);
            } else {
                ADD_FAILURE() << "the equipment was not set up";
            }
            f->findChild<QPushButton*>(QStringLiteral("botFechar"))->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 10000));
        });
        QAction* a = p.acao(QStringLiteral("mnuSupOnLine"));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        EXPECT_TRUE(correu);
    }

    static void digita(QSpinBox* s, const QString& texto)
    {
        s->setFocus();
        s->selectAll();
        QTest::keyClicks(s, texto);
    }

    int lingua_ = modGeral::vgLingua;
};

// A digit that would take a contract past what its SMALLINT column holds is refused as it
// is typed; what the spinner shows is in force: it is what the closing stores.
TEST_F(ContratoOnLine, ContratoDigitadoCabeNaColunaEFicaGuardado)
{
    struct Caso {
        size_t k;  // 1 peak, 2 off-peak
        const char* coluna;
        const char* digitado;
        int aceito;
    };
    const Caso casos[] = {
        {1, "DEM_PT", "40000", 4000},    // the fifth digit would pass 32767
        {2, "DEM_FPT", "32767", 32767},  // the column's largest
    };
    naPaginaDoMonitor([&](frmOnLine* f) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.coluna);
            auto* s = f->findChild<QSpinBox*>(QStringLiteral("Upd1(%1)").arg(c.k));
            ASSERT_NE(s, nullptr);
            digita(s, QLatin1String(c.digitado));
            EXPECT_EQ(s->value(), c.aceito);
        }
    });
    for (const Caso& c : casos)
        EXPECT_EQ(ColunaDoEquip(c.coluna), c.aceito) << c.coluna;
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

// The database refuses the equipment's settings when the window closes: the user is told,
// in Portuguese and in Spanish, and the stored contract is the one from before.
TEST_F(ContratoOnLine, GravacaoRecusadaEDitaNasDuasLinguas)
{
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("CREATE EXCEPTION E_RECUSA 'recusado'")));
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("CREATE TRIGGER T_RECUSA FOR EQUIP BEFORE UPDATE AS "
                                                                "BEGIN EXCEPTION E_RECUSA; END")));
    struct Caso {
        int lingua;
        QString aviso;
    };
    const Caso casos[] = {
        {0, QStringLiteral("Não foi possível gravar os ajustes do equipamento (intervalo, integração e demandas "
                           "contratadas).")},
        {30000, QStringLiteral("No fue posible grabar los ajustes del equipo (intervalo, integración y demandas "
                               "contratadas).")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lingua);
        modGeral::vgLingua = c.lingua;
        dialogos->limpa();
        naPaginaDoMonitor([&](frmOnLine* f) { digita(f->findChild<QSpinBox*>(QStringLiteral("Upd1(1)")), QStringLiteral("700")); });
        QStringList erros;
        for (const Dialogos::Mensagem& m : dialogos->mostradas())
            if (m.icone == Dialogos::Critico)
                erros << m.texto;
        EXPECT_EQ(erros.join(QLatin1Char('|')).toStdString(), c.aviso.toStdString());
        EXPECT_EQ(ColunaDoEquip("DEM_PT"), 1000);
    }
}

}  // namespace
