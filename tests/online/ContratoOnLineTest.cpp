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
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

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
    // (its stored peak contract shown), shows the monitor page with the demand monitor on
    // (the contracts are typed only then) and runs the scenario; Fechar closes the window
    // afterwards.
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
                auto* monitor = f->findChild<QCheckBox*>(QStringLiteral("ckMonitor"));
                EXPECT_FALSE(ponta->isEnabled()) << "the contracts count only with the monitor on";
                monitor->setChecked(true);
                EXPECT_TRUE(ponta->isEnabled());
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

// The month's totals and costs at the stored tariff, and the goals with their costs, worked
// out by hand; typing a tariff or a goal and leaving the box prices them again at once, and
// the closing stores what was typed. The captions come from the program's text tables.
TEST_F(ContratoOnLine, TotaisCustosEMetasDoMes)
{
    // Peak 1000 to 1030 kWh, off-peak 2000 to 2050 kWh, R$ 0.50 a kWh, goals 100 and 200 kWh.
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("UPDATE EQUIP SET TARIFA_C=0.5, OKWH2_META=100, OKWH1_META=200, "
                                          "OKWH2_PRIMEIRA=1000, OKWH2_ULTIMA=1030, OKWH1_PRIMEIRA=2000, "
                                          "OKWH1_ULTIMA=2050 WHERE CODIGO=9")));
    struct Passo {
        const char* caixa;  // the box typed into and left; none: as loaded
        const char* digitado;
        std::map<QString, QString> mostrado;
        Qt::Key sai = Qt::Key_Tab;  // the key that leaves the box
    };
    const Passo passos[] = {
        {nullptr, nullptr,
         {{"EdBox(10)", "0.500000"}, {"EdBox(11)", "100"}, {"EdBox(12)", "200"},
          {"cpLeitura(40)", "30"}, {"cpLeitura(50)", "50"}, {"cpLeitura(60)", "80"},
          {"cpLeitura(41)", "15.00"}, {"cpLeitura(51)", "25.00"}, {"cpLeitura(61)", "40.00"},
          {"cpValor(0)", "50.00"}, {"cpValor(1)", "100.00"}, {"cpValor(2)", "300"}, {"cpValor(3)", "150.00"}}},
        {"EdBox(10)", "1,25",
         {{"cpLeitura(41)", "37.50"}, {"cpLeitura(51)", "62.50"}, {"cpLeitura(61)", "100.00"},
          {"cpValor(0)", "125.00"}, {"cpValor(1)", "250.00"}, {"cpValor(2)", "300"}, {"cpValor(3)", "375.00"}}},
        {"EdBox(11)", "40",
         {{"cpLeitura(61)", "100.00"}, {"cpValor(0)", "50.00"}, {"cpValor(1)", "250.00"}, {"cpValor(2)", "240"},
          {"cpValor(3)", "300.00"}}},
        // Enter leaves the box as Tab does; the window stays open.
        {"EdBox(12)", "300",
         {{"cpValor(0)", "50.00"}, {"cpValor(1)", "375.00"}, {"cpValor(2)", "340"}, {"cpValor(3)", "425.00"}},
         Qt::Key_Return},
    };
    naPaginaDoMonitor([&](frmOnLine* f) {
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        const QChar sep = f->locale().decimalPoint().at(0);
        for (const Passo& p : passos) {
            SCOPED_TRACE(p.caixa ? p.caixa : "loaded");
            if (p.caixa) {
                auto* e = f->findChild<QLineEdit*>(QLatin1String(p.caixa));
                ASSERT_NE(e, nullptr);
                e->setFocus();
                e->selectAll();
                QTest::keyClicks(e, QLatin1String(p.digitado));
                QTest::keyClick(e, p.sai);
                EXPECT_FALSE(e->hasFocus());
                EXPECT_TRUE(f->isVisible());
            }
            for (const auto& [nome, texto] : p.mostrado) {
                const QWidget* w = f->findChild<QWidget*>(nome);
                ASSERT_NE(w, nullptr) << nome.toStdString();
                const auto* l = qobject_cast<const QLabel*>(w);
                const auto* e = qobject_cast<const QLineEdit*>(w);
                const QString visto = l ? l->text() : e ? e->text() : QString();
                EXPECT_EQ(visto, QString(texto).replace(QLatin1Char('.'), sep)) << nome.toStdString();
            }
        }
        QStringList legendas;
        for (const QLabel* l : f->findChildren<QLabel*>())
            legendas << l->text();
        for (const QGroupBox* g : f->findChildren<QGroupBox*>())
            legendas << g->title();
        for (int n : {451, 458, 457, 21701, 21702, 21703, 21704, 21705, 21706})
            EXPECT_TRUE(legendas.contains(TextoRes(n))) << TextoRes(n).toStdString();
    });
    const auto coluna = [](const char* c) {
        QSqlQuery q(modData::vgConexao());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM EQUIP WHERE CODIGO=9").arg(QLatin1String(c))));
        return q.next() ? q.value(0).toDouble() : -1;
    };
    EXPECT_DOUBLE_EQ(coluna("TARIFA_C"), 1.25);
    EXPECT_EQ(coluna("OKWH2_META"), 40);
    EXPECT_EQ(coluna("OKWH1_META"), 300);
}

// The peak window is the program's: the pickers show the one the charts and reports mark,
// a window typed here is the program's from then on and kept when the window closes.
TEST_F(ContratoOnLine, HorarioDePontaDoPrograma)
{
    const std::array<QString, 5> antes = modGeral::vgPT;
    const std::shared_ptr<void> volta(nullptr, [antes](void*) { modGeral::vgPT = antes; });
    modGeral::vgPT = {QString(), QStringLiteral("10:00:00"), QStringLiteral("12:00:00"), QStringLiteral("10:00:00"),
                      QStringLiteral("12:00:00")};
    naPaginaDoMonitor([&](frmOnLine* f) {
        auto* inicio = f->findChild<QTimeEdit*>(QStringLiteral("DTPick(0)"));
        auto* fim = f->findChild<QTimeEdit*>(QStringLiteral("DTPick(1)"));
        ASSERT_TRUE(inicio && fim);
        EXPECT_EQ(inicio->time(), QTime(10, 0));
        EXPECT_EQ(fim->time(), QTime(12, 0));
        // A window across midnight.
        inicio->setTime(QTime(22, 0));
        emit inicio->editingFinished();
        fim->setTime(QTime(2, 0));
    });
    EXPECT_EQ(modGeral::vgPT[1], QStringLiteral("22:00:00"));
    EXPECT_EQ(modGeral::vgPT[2], QStringLiteral("24:00:00"));
    EXPECT_EQ(modGeral::vgPT[3], QStringLiteral("00:00:00"));
    EXPECT_EQ(modGeral::vgPT[4], QStringLiteral("02:00:00"));
}

// The billing day and the two intervals as the user sets them: a typed interval is pulled
// into its range when its box is left, and the closing stores all three; the equipment
// opened again shows them.
TEST_F(ContratoOnLine, DiaDoMesEIntervalosGuardados)
{
    struct Passo {
        const char* caixa;
        const char* digitado;
        const char* fica;
    };
    const Passo passos[] = {
        {"EdBox(3)", "90", "60"}, {"EdBox(3)", "0", "1"}, {"EdBox(3)", "15", "15"},
        {"EdBox(0)", "5000", "3600"}, {"EdBox(0)", "0", "1"}, {"EdBox(0)", "900", "900"},
    };
    naPaginaDoMonitor([&](frmOnLine* f) {
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        auto* dia = f->findChild<QComboBox*>(QStringLiteral("cbDiaMes"));
        ASSERT_NE(dia, nullptr);
        EXPECT_EQ(dia->count(), 31);
        EXPECT_EQ(dia->currentText(), QStringLiteral("1"));
        dia->setCurrentIndex(14);
        emit dia->activated(14);
        // The recording interval counts while recording is on.
        auto* intervalo = f->findChild<QLineEdit*>(QStringLiteral("EdBox(0)"));
        ASSERT_NE(intervalo, nullptr);
        EXPECT_FALSE(intervalo->isEnabled());
        VistaOnLine::ckSalvar(*f)->setChecked(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return intervalo->isEnabled(); }, 5000));
        for (const Passo& p : passos) {
            SCOPED_TRACE(std::string(p.caixa) + " " + p.digitado);
            auto* e = f->findChild<QLineEdit*>(QLatin1String(p.caixa));
            ASSERT_NE(e, nullptr);
            VistaOnLine::abas(*f)->setCurrentIndex(QLatin1String(p.caixa) == QLatin1String("EdBox(0)") ? 0 : 3);
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, QLatin1String(p.digitado));
            QTest::keyClick(e, Qt::Key_Tab);
            EXPECT_EQ(e->text(), QLatin1String(p.fica));
        }
    });
    EXPECT_EQ(ColunaDoEquip("DIAMES"), 15);
    EXPECT_EQ(ColunaDoEquip("INTEGRA"), 15);
    EXPECT_EQ(ColunaDoEquip("INTERVALO"), 900);
    naPaginaDoMonitor([&](frmOnLine* f) {
        EXPECT_EQ(f->findChild<QComboBox*>(QStringLiteral("cbDiaMes"))->currentText(), QStringLiteral("15"));
        EXPECT_EQ(f->findChild<QLineEdit*>(QStringLiteral("EdBox(3)"))->text(), QStringLiteral("15"));
        EXPECT_EQ(f->findChild<QLineEdit*>(QStringLiteral("EdBox(0)"))->text(), QStringLiteral("900"));
    });
}

// The save and load dialogs of a snapshot name what they save or load, in the program's
// language; leaving them with Cancel changes nothing.
TEST_F(ContratoOnLine, DialogosDaLeituraNomeiamOArquivo)
{
    struct Caso {
        int lingua;
        const char* botao;
        const char* titulo;
    };
    const Caso casos[] = {
        {0, "botSalvar", "Salvar Leitura On-Line"},
        {0, "botCarregar", "Carregar Leitura On-Line"},
        {30000, "botSalvar", "Guardar Lectura On-Line"},
        {30000, "botCarregar", "Cargar Lectura On-Line"},
    };
    for (const int lingua : {0, 30000}) {
        modGeral::vgLingua = lingua;
        dialogos->limpa();
        naPaginaDoMonitor([&](frmOnLine* f) {
            for (const Caso& c : casos) {
                if (c.lingua != lingua)
                    continue;
                SCOPED_TRACE(c.botao);
                auto* b = f->findChild<QPushButton*>(QLatin1String(c.botao));
                ASSERT_NE(b, nullptr);
                ASSERT_TRUE(QTest::qWaitFor([b] { return b->isEnabled(); }, 10000));
                QString visto;
                QTimer vigia;
                vigia.setInterval(20);
                QObject::connect(&vigia, &QTimer::timeout, [&] {
                    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                        visto = d->windowTitle();
                        d->reject();
                    }
                });
                vigia.start();
                b->click();
                vigia.stop();
                EXPECT_EQ(visto, QString::fromUtf8(c.titulo));
                EXPECT_TRUE(f->isVisible());
            }
        });
        EXPECT_TRUE(dialogos->mostradas().isEmpty()) << lingua;
    }
}

}  // namespace
