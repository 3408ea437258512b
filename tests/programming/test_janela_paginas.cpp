// The pages of the programming window as the operator sees them: every field under a
// caption in the window's language, the controller's inverter slots eight at a time, and the
// loads grid's choice of control from the main menu to the device.
#include "JanelaProgramaTeste.h"
#include "Banco.h"
#include "BancoPrograma.h"
#include "BancoTeste.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Escala.h"
#include "Globais.h"
#include "KM7800C.h"
#include "KM7800CSimulado.h"
#include "LinkFixture.h"
#include "Principal.h"
#include "Programa.h"
#include "Regional.h"
#include "RegistroLocal.h"
#include "SimuladorPrograma.h"
#include "Textos.h"
#include "frmProgram.h"
#include "ContextoLink.h"
#include "ProgramaPeloMenu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>


using namespace Programacao;

namespace {

const char* NomeLingua(int base) { return base ? "Espanhol" : "Portugues"; }

QString Junta(int a, int b) { return TextoRes(a).trimmed() + QStringLiteral(" - ") + TextoRes(b).trimmed(); }

// The group of eight inverter slots page 10 shows (by their model lists); -1 when the
// slots shown are not exactly one group.
int GrupoMostrado(const frmProgram& f)
{
    int grupo = -1;
    for (int s = 0; s < kSlotsGerador; ++s) {
        const QWidget* w = Controle(f, QStringLiteral("cbModelo(%1)").arg(s));
        if (!w || !w->isVisibleTo(&f))
            continue;
        if (grupo >= 0 && s / kSlotsPorGrupo != grupo)
            return -1;
        grupo = s / kSlotsPorGrupo;
    }
    for (int s = 0; grupo >= 0 && s < kSlotsPorGrupo; ++s) {
        const QWidget* w = Controle(f, QStringLiteral("cbModelo(%1)").arg(grupo * kSlotsPorGrupo + s));
        if (!w || !w->isVisibleTo(&f))
            return -1;
    }
    return grupo;
}

// A window over an embedded database with the given models registered (codes from 1).
class JanelaPaginas : public ::testing::TestWithParam<int>
{
protected:
    // The device link the window gets.
    std::shared_ptr<ContextoLink> link_ = std::make_shared<ContextoLink>();
    void abre(std::initializer_list<const char*> refs)
    {
        dialogos.defineSemRoteiro(Dialogos::Ok);
        ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
        CadastraModelos(banco.db(), refs);
        janela = std::make_unique<frmProgram>(link_, nullptr, banco.db());
    }
    void TearDown() override { janela.reset(); }

    QLineEdit* caixa(const QString& c) const { return CaixaTexto(*janela, c); }
    void digita(const QString& c, const QString& t) { Digita(*janela, c, t); }

    Lingua lingua{GetParam()};
    RegionalVirgula regional;
    DialogosRoteiro dialogos{true};
    BancoTeste banco;
    std::unique_ptr<frmProgram> janela;
};

// No field is captioned with a control name, in either language; the captions that the
// numbered texts make follow the language.
TEST_P(JanelaPaginas, TodoCampoTemLegenda)
{
    static const QRegularExpression nomeDeControle(QStringLiteral("^[A-Za-z0-9_]+\\(\\d+\\)$"));
    QHash<QString, QString> legendas;
    for (const CampoJanela& c : CamposJanela()) {
        SCOPED_TRACE(c.controle.toStdString());
        EXPECT_NE(c.legenda.trimmed(), c.controle);
        EXPECT_FALSE(nomeDeControle.match(c.legenda.trimmed()).hasMatch()) << c.legenda.toStdString();
        legendas.insert(c.controle, c.legenda);
    }

    // The caption in the test's language: Portuguese, Spanish.
    const auto l = [](const char* pt, const char* es) { return QString::fromUtf8(GetParam() ? es : pt); };
    struct {
        const char* controle;
        QString legenda;
    } const casos[] = {
        {"EdBox(7)", TextoRes(426)},           // number of loads, page 2
        {"EdBox(3)", Junta(402, 400)},         // contracted demand, dry season, peak
        {"EdBox(40)", Junta(263, 419)},        // December, off peak
        {"DtPick(0)", Junta(4921, 4926)},      // peak start
        {"DtPick(2)", TextoRes(398)},          // dry season
        {"DtPickFer(4)", TextoRes(21401) + QStringLiteral(" 05 :")},
        {"ckFer(14)", TextoRes(21400) + QStringLiteral(" 15")},
        {"cbBaudRate", TextoRes(21405)},
        {"TxBox(92)", TextoRes(21402) + l(" 2 - Constante de Multiplicação :", " 2 - Constante de Multiplicación :")},
        {"TxBox(61)", l("Potência máxima kW:", "Potencia máxima kW:")},
        {"TxBox(72)", l("Potência Inferior (kW) :", "Potencia Inferior (kW) :")},
        {"TxBox(223)", l("Sábado 23h :", "Sábado 23h :")},
        {"TxBox(100)", l("Dia útil 00h :", "Día hábil 00h :")},
        {"TxBox(300)", l("Domingo 00h :", "Domingo 00h :")},
        {"TxBox(73)", l("Tempo de varredura gerador (ms) :", "Tiempo de barrido generador (ms) :")},
        {"TxBox(84)", l("Constante do Medidor(ke) :", "Constante del Medidor(ke) :")},
        {"TxBox(56)", l("Relação do TC do Neutro :", "Relación del TC del Neutro :")},
        {"TxBox(88)", l("Senha :", "Contraseña :")},
        {"TxBox(98)", l("QoS :", "QoS :")},
        {"cbModelo(16)", QStringLiteral("17 - ") + TextoRes(21406)},
        {"TxBox(1016)", QStringLiteral("17 - ") + TextoRes(21408)},
        {"cbTipoCh(10)", QStringLiteral("Baud Rate :")},
        {"cbTipoCh(9)", l("Saída de Usuário :", "Salida de Usuario :")},
        {"ckControle", l("Habilita corte de Energia Negativa", "Habilita corte de Energía Negativa")},
        {"ckTFase(1)", l("Polaridade TC *positiva quando habilitado : Fase 2",
                         "Polaridad TC *positiva cuando habilitado : Fase 2")},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.controle);
        EXPECT_EQ(legendas.value(QLatin1String(k.controle)), k.legenda);
    }

    // In the window: no label or check box reads as a control name.
    abre({"KM7600C", "KM7800C"});
    for (const QLabel* l : janela->findChildren<QLabel*>())
        EXPECT_FALSE(nomeDeControle.match(l->text()).hasMatch()) << l->text().toStdString();
    for (const QCheckBox* c : janela->findChildren<QCheckBox*>())
        EXPECT_NE(c->text(), c->objectName());
    QStringList textos;
    for (const QLabel* l : janela->findChildren<QLabel*>())
        textos << l->text();
    for (const char* c : {"EdBox(7)", "EdBox(3)", "DtPick(2)", "TxBox(61)"})
        EXPECT_TRUE(textos.contains(legendas.value(QLatin1String(c)))) << c;

    // The controller's pages, its cloud file button and the items of its choice lists.
    QStringList abas;
    for (int i = 0; i < janela->SSTabCtl->count(); ++i)
        abas << janela->SSTabCtl->tabText(i);
    for (const QString& a : {l("Medição", "Medición"), l("Potência/Hora", "Potencia/Hora"), l("Gerador", "Generador"),
                             l("Parâmetros", "Parámetros"), l("Conexão MQTT", "Conexión MQTT")})
        EXPECT_TRUE(abas.contains(a)) << a.toStdString() << " in " << abas.join('|').toStdString();
    auto* nuvem = janela->findChild<QPushButton*>(QStringLiteral("botLerServFile"));
    ASSERT_NE(nuvem, nullptr);
    EXPECT_EQ(nuvem->text(), l("Ler Arquivo Cloud", "Leer Archivo Cloud"));
    struct {
        const char* lista;
        int item;
        QString texto;
    } const itens[] = {
        {"cbIdioma", 1, l("Espanhol", "Español")},
        {"cbTipoCh(6)", 0, l("Todos Os Blocos", "Todos Los Bloques")},
        {"cbTipoCh(7)", 2, l("Potência Limitada", "Potencia Limitada")},
        {"cbTipoCh(9)", 1, l("SSU Estendida", "SSU Extendida")},
        {"Cmb(0)", 0, l("Fila Sequencial", "Fila Secuencial")},
        {"cbTipoCh(0)", 0, l("Vazão", "Caudal")},
        {"cbUnidadeCh(3)", 0, l("Metros Cúbicos", "Metros Cúbicos")},
    };
    for (const auto& k : itens) {
        SCOPED_TRACE(k.lista);
        auto* lista = qobject_cast<QComboBox*>(Controle(*janela, QLatin1String(k.lista)));
        ASSERT_NE(lista, nullptr);
        EXPECT_EQ(lista->itemText(k.item), k.texto);
    }
}

// The CT ratio's spinner as the operator clicks it: from 200 one click up shows 250, one
// down 150, the text box beside it following, the end of the list stays; a portable
// model steps through its probes; a model whose ratios are multiples of 5 cuts a value to
// the multiple below. A value put in the box and left lands where the spinner would take
// it: 210 between 200 and 250 goes up from below and down from above.
TEST_P(JanelaPaginas, RelacaoDoTCAndaPelaLista)
{
    abre({"KM8330R", "KM8700R", "KM7700C"});
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    const struct {
        const char* ref;
        int de;
        Qt::Key tecla;
        int esperado;
        const char* digitado = nullptr;
    } casos[] = {{"KM8330R", 200, Qt::Key_Up, 250}, {"KM8330R", 200, Qt::Key_Down, 150},
                 {"KM8330R", 5000, Qt::Key_Up, 5000},
                 {"KM8700R", 200, Qt::Key_Up, 300},  // a portable model's probes
                 {"KM7700C", 1233, Qt::Key_unknown, 1230},
                 {"KM8330R", 200, Qt::Key_unknown, 250, "210"},
                 {"KM8330R", 300, Qt::Key_unknown, 200, "210"},
                 {"KM8700R", 200, Qt::Key_unknown, 300, "250"},
                 {"KM7700C", 5, Qt::Key_unknown, 1230, "1234"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.ref) + " from " + std::to_string(c.de) + (c.digitado ? " typed " : "") +
                     (c.digitado ? c.digitado : ""));
        EscolheModelo(*janela, QLatin1String(c.ref));
        auto* spin = qobject_cast<QSpinBox*>(Controle(*janela, QStringLiteral("Upd1(1)")));
        ASSERT_NE(spin, nullptr);
        spin->setValue(c.de);
        if (c.tecla != Qt::Key_unknown) {
            ASSERT_EQ(spin->value(), c.de);
            spin->setFocus();
            QTest::keyClick(spin, c.tecla);
        }
        if (c.digitado) {
            ASSERT_EQ(spin->value(), c.de);
            QLineEdit* x = caixa(QStringLiteral("TxBox(1)"));
            janela->SSTabCtl->setCurrentIndex(0);
            x->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([x] { return x->hasFocus(); }));
            // Put in whole, as pasted; leaving the box commits it.
            x->selectAll();
            x->insert(QLatin1String(c.digitado));
            ASSERT_EQ(x->text(), QLatin1String(c.digitado));
            QTest::keyClick(x, Qt::Key_Tab);
            ASSERT_FALSE(x->hasFocus());
        }
        EXPECT_EQ(spin->value(), c.esperado);
        EXPECT_EQ(caixa(QStringLiteral("TxBox(1)"))->text().toStdString(), TextoDoValor(1, c.esperado).toStdString());
    }
}

// The window closed while the operator is typing in a field: the box loses its focus as
// the window is destroyed, and what it tells then reaches nothing of the window (the
// sanitizer run sees a call into the destroyed window otherwise).
TEST_P(JanelaPaginas, FechaComCampoEmEdicao)
{
    abre({"KM8700R"});
    EscolheModelo(*janela, QStringLiteral("KM8700R"));
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    QLineEdit* x = caixa(QStringLiteral("TxBox(1)"));
    ASSERT_NE(x, nullptr);
    x->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([x] { return x->hasFocus(); }));
    QTest::keyClicks(x, QStringLiteral("12"));
    QPointer<QLineEdit> vigia(x);
    janela.reset();
    EXPECT_TRUE(vigia.isNull());
}

// A date typed in a picker's box is committed as the device can take it: a short year is
// completed, a text that is no date is refused with a message and the box shows its date
// again; a peak hour typed as four digits is a time.
TEST_P(JanelaPaginas, DatasDigitadasSaoDatas)
{
    abre({"KM7600C"});
    EscolheModelo(*janela, QStringLiteral("KM7600C"));
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    janela->SSTabCtl->setCurrentIndex(3);
    const struct {
        const char* controle;
        const char* digitado;
        const char* mostrado;  // nullptr: refused, the former text stays
    } casos[] = {
        {"DtPick(2)", "1/7/26", "01/07/2026"},  {"DtPick(2)", "31/02/2026", nullptr},
        {"DtPick(3)", "15.09.2026", "15/09/2026"}, {"DtPick(3)", "15/09", nullptr},
        {"TmPick(0)", "1830", "18:30"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.controle) + " typed " + c.digitado);
        QLineEdit* x = caixa(QLatin1String(c.controle));
        ASSERT_NE(x, nullptr);
        const QString antes = x->text();
        dialogos.limpa();
        x->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([x] { return x->hasFocus(); }));
        x->selectAll();
        QTest::keyClicks(x, QLatin1String(c.digitado));
        QTest::keyClick(x, Qt::Key_Tab);
        EXPECT_EQ(x->text(), c.mostrado ? QLatin1String(c.mostrado) : antes);
        ASSERT_EQ(dialogos.mostradas().size(), c.mostrado ? 0 : 1);
        if (!c.mostrado) {
            EXPECT_EQ(dialogos.mostradas().at(0).texto, TextoRes(21411));
        }
    }
}

// Timed recording as the operator edits it: the final day follows a start day raised past
// it (put in the box or clicked), and on one day the final time follows a start time after it.
TEST_P(JanelaPaginas, RegistroPorHorarioEmOrdem)
{
    abre({"KM4300T"});
    EscolheModelo(*janela, QStringLiteral("KM4300T"));
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    janela->SSTabCtl->setCurrentIndex(1);
    auto* marca = qobject_cast<QCheckBox*>(Controle(*janela, QStringLiteral("ckRegHor")));
    ASSERT_NE(marca, nullptr);
    marca->setChecked(true);
    auto* diaFinal = qobject_cast<QSpinBox*>(Controle(*janela, QStringLiteral("Upd1(54)")));
    ASSERT_NE(diaFinal, nullptr);
    const struct {
        const char* controle;
        const char* digitado;  // nullptr: one click down on the spinner
        const char* diaFinal;
        const char* horaFinal;
    } passos[] = {
        {"TxBox(51)", "10", "10", ""},        {"TxBox(54)", "10", "10", ""},
        {"TxBox(53)", "09:30", "10", "09:30"}, {"TxBox(52)", "14:00", "10", "14:00"},
        {"TxBox(53)", "09:30", "10", "14:00"}, {"TxBox(51)", "5", "10", "14:00"},
        {"TxBox(53)", "09:30", "10", "09:30"}, {"TxBox(51)", "12", "12", "14:00"},
        {"Upd1(54)", nullptr, "12", "14:00"},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(std::string(p.controle) + " " + (p.digitado ? p.digitado : "click down"));
        QWidget* w = Controle(*janela, QLatin1String(p.controle));
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isEnabled());
        w->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }));
        if (p.digitado) {
            // Put in whole, as pasted; leaving the box commits it.
            static_cast<QLineEdit*>(w)->selectAll();
            static_cast<QLineEdit*>(w)->insert(QLatin1String(p.digitado));
            QTest::keyClick(w, Qt::Key_Tab);
        } else {
            QTest::keyClick(w, Qt::Key_Down);
        }
        if (*p.diaFinal) {
            EXPECT_EQ(caixa(QStringLiteral("TxBox(54)"))->text(), QLatin1String(p.diaFinal));
            EXPECT_EQ(diaFinal->value(), QString::fromLatin1(p.diaFinal).toInt());
        }
        if (*p.horaFinal) {
            EXPECT_EQ(caixa(QStringLiteral("TxBox(53)"))->text(), QLatin1String(p.horaFinal));
        }
    }
}

// A holiday's date takes input only while the holiday is checked: as the stored copy left
// them when the equipment is chosen, and as the operator clicks them.
TEST_P(JanelaPaginas, FeriadoMarcadoLiberaSuaData)
{
    abre({"KM8350R"});
    ValoresForma copia = ValoresForma::Iniciais();
    copia.versao = QStringLiteral("8.10");
    copia.checks[QStringLiteral("ckFer(0)")] = 1;
    copia.datas[QStringLiteral("DtPickFer(0)")] = QStringLiteral("25/12/2026");
    ASSERT_TRUE(GravaProgramaGravado(banco.db(), 1, MontaTextoPrograma(ItensPrograma(copia, false, QDateTime::currentDateTime()))));
    EscolheModelo(*janela, QStringLiteral("KM8350R"));
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    janela->SSTabCtl->setCurrentIndex(1);
    const auto data = [&](int k) { return Controle(*janela, QStringLiteral("DtPickFer(%1)").arg(k)); };
    const auto marca = [&](int k) { return qobject_cast<QCheckBox*>(Controle(*janela, QStringLiteral("ckFer(%1)").arg(k))); };
    ASSERT_TRUE(marca(1)->isVisible());
    ASSERT_TRUE(data(1)->isVisible());
    EXPECT_TRUE(data(0)->isEnabled());
    EXPECT_FALSE(data(1)->isEnabled());
    EXPECT_FALSE(data(14)->isEnabled());
    QTest::mouseClick(marca(1), Qt::LeftButton, {}, QPoint(5, marca(1)->height() / 2));
    ASSERT_TRUE(marca(1)->isChecked());
    EXPECT_TRUE(data(1)->isEnabled());
    QTest::mouseClick(marca(0), Qt::LeftButton, {}, QPoint(5, marca(0)->height() / 2));
    ASSERT_FALSE(marca(0)->isChecked());
    EXPECT_FALSE(data(0)->isEnabled());
    EXPECT_EQ(CaixaTexto(*janela, QStringLiteral("DtPickFer(0)"))->text(), QStringLiteral("25/12/2026"));
}

// The tag beside an alarm field reads "Desabilitado" while the value switches the alarm
// off (100 for a power factor, the minimum for the demand, 0 for the others) and
// "Habilitado" otherwise, following the spinner as the operator clicks it.
TEST_P(JanelaPaginas, EtiquetaDeAlarmeSegueOValor)
{
    abre({"KM7300C", "KM7600C"});
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    const struct {
        const char* ref;
        const char* spin;
        const char* rotulo;
        int de;
        Qt::Key tecla;
        int texto;
    } casos[] = {
        {"KM7300C", "Upd1(6)", "lbAlarme(6)", 99, Qt::Key_Up, 4935},   // power factor at 100
        {"KM7300C", "Upd1(6)", "lbAlarme(6)", 100, Qt::Key_Down, 5260},
        {"KM7300C", "Upd1(8)", "lbAlarme(8)", 1, Qt::Key_Down, 4935},  // overcurrent at 0
        {"KM7300C", "Upd1(8)", "lbAlarme(8)", 0, Qt::Key_Up, 5260},
        {"KM7600C", "UpDn(15)", "lbAlm(15)", 1, Qt::Key_Down, 4935},   // demand at its minimum
        {"KM7600C", "UpDn(15)", "lbAlm(15)", 0, Qt::Key_Up, 5260},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.ref) + " " + c.spin + " from " + std::to_string(c.de));
        EscolheModelo(*janela, QLatin1String(c.ref));
        auto* spin = qobject_cast<QSpinBox*>(Controle(*janela, QLatin1String(c.spin)));
        auto* rotulo = qobject_cast<QLabel*>(Controle(*janela, QLatin1String(c.rotulo)));
        ASSERT_NE(spin, nullptr);
        ASSERT_NE(rotulo, nullptr);
        janela->SSTabCtl->setCurrentIndex(5);
        ASSERT_TRUE(spin->isVisible());
        ASSERT_TRUE(rotulo->isVisible());
        EXPECT_EQ(rotulo->parentWidget(), spin->parentWidget()) << "beside its field";
        spin->setValue(c.de);
        ASSERT_EQ(spin->value(), c.de);
        spin->setFocus();
        QTest::keyClick(spin, c.tecla);
        EXPECT_EQ(rotulo->text(), TextoRes(c.texto));
    }
}

// Captions the model rules and the measurement mode replace are the ones shown beside the
// field.
TEST_P(JanelaPaginas, LegendasQueOModeloTroca)
{
    abre({"KM7300C"});
    EscolheModelo(*janela, QStringLiteral("KM7300C"));
    const auto rotulo = [&](const char* controle) {
        QWidget* linha = Controle(*janela, QLatin1String(controle))->parentWidget();
        for (const QLabel* l : janela->findChildren<QLabel*>())
            if (l->buddy() == linha)
                return l->text();
        return QString();
    };
    EXPECT_EQ(rotulo("TxBox(11)"), TextoRes(5176).trimmed());
    EXPECT_EQ(rotulo("TxBox(46)"), TextoRes(9861).trimmed());
    qobject_cast<QComboBox*>(Controle(*janela, QStringLiteral("cbMed")))->setCurrentIndex(1);
    EXPECT_EQ(rotulo("TxBox(46)"), TextoRes(9912).trimmed());
    qobject_cast<QComboBox*>(Controle(*janela, QStringLiteral("cbMed")))->setCurrentIndex(0);
    EXPECT_EQ(rotulo("TxBox(46)"), TextoRes(9861).trimmed());
}

// Fields stand on a page their model shows: the dry season and peak hours of the energies
// page of a demand controller, the transformer and user-output fields of the controller.
TEST_P(JanelaPaginas, CamposNaPaginaQueOModeloMostra)
{
    abre({"KM7600C", "KM7800C"});
    struct {
        const char* ref;
        int pagina;
        QStringList controles;
    } const casos[] = {
        {"KM7600C", 3, {"EdBox(3)", "DtPick(2)", "DtPick(3)", "TmPick(0)", "TmPick(1)"}},
        {"KM7800C", 11, {"TxBox(74)", "Upd1(74)", "TxBox(79)", "TxBox(80)", "TxBox(83)", "TxBox(84)", "TxBox(85)",
                         "TxBox(86)", "cbTipoCh(9)", "cbTipoCh(10)", "cbTipoCh(11)", "ckTFase(0)", "ckTFase(1)",
                         "ckTFase(2)"}},
        {"KM7800C", 8, {"cbTipoCh(4)", "cbTipoCh(7)"}},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.ref);
        EscolheModelo(*janela, QLatin1String(k.ref));
        ASSERT_TRUE(janela->SSTabCtl->isTabVisible(k.pagina));
        janela->SSTabCtl->setCurrentIndex(k.pagina);
        for (const QString& c : k.controles) {
            QWidget* w = Controle(*janela, c);
            ASSERT_NE(w, nullptr) << c.toStdString();
            EXPECT_TRUE(w->isVisibleTo(janela.get())) << c.toStdString();
        }
    }

    // Under "Gridzero" the control check shows (what it and the lists send: below, from the
    // menu); the user-output speed is no channel type.
    auto* tipo = qobject_cast<QComboBox*>(Controle(*janela, QStringLiteral("cbTipoCh(7)")));
    tipo->setCurrentIndex(kGridzero);
    EXPECT_TRUE(Controle(*janela, QStringLiteral("ckControle"))->isVisibleTo(janela.get()));
    qobject_cast<QComboBox*>(Controle(*janela, QStringLiteral("cbTipoCh(10)")))->setCurrentIndex(1);
    EXPECT_TRUE(Controle(*janela, QStringLiteral("cbUnidadeCh(1)"))->isEnabledTo(janela.get()));

    // The three polarity boxes are the bits of one value.
    Programacao::ValoresForma lidos;
    lidos.checks[QStringLiteral("ckTFase")] = 3;
    EXPECT_TRUE(Programacao::ValorCheck(lidos, QStringLiteral("ckTFase(0)")));
    EXPECT_TRUE(Programacao::ValorCheck(lidos, QStringLiteral("ckTFase(1)")));
    EXPECT_FALSE(Programacao::ValorCheck(lidos, QStringLiteral("ckTFase(2)")));

    // The hourly limits: one row per hour, working day, Saturday and Sunday side by side.
    tipo->setCurrentIndex(kGridzeroDinamico);
    ASSERT_TRUE(janela->SSTabCtl->isTabVisible(9));
    janela->SSTabCtl->setCurrentIndex(9);
    const auto linhaDe = [&](int i) { return Controle(*janela, QStringLiteral("TxBox(%1)").arg(i))->parentWidget()->parentWidget(); };
    for (int h : {0, 5, 23}) {
        SCOPED_TRACE(h);
        EXPECT_TRUE(Controle(*janela, QStringLiteral("TxBox(%1)").arg(300 + h))->isVisibleTo(janela.get()));
        EXPECT_EQ(linhaDe(100 + h), linhaDe(200 + h));
        EXPECT_EQ(linhaDe(100 + h), linhaDe(300 + h));
        EXPECT_NE(linhaDe(100 + h), linhaDe(100 + (h + 1) % 24));
    }
}

// Page 10 shows the slots of one group of eight; the buttons move between the four groups
// and a new selection starts again at the first.
TEST_P(JanelaPaginas, GruposDeSlotsDoGerador)
{
    abre({"KM7600C", "KM7800C"});
    EscolheModelo(*janela, QStringLiteral("KM7800C"));
    ASSERT_TRUE(janela->SSTabCtl->isTabVisible(10));
    janela->SSTabCtl->setCurrentIndex(10);
    EXPECT_TRUE(caixa(QStringLiteral("TxBox(73)"))->isVisibleTo(janela.get()));

    struct {
        const char* cliques;  // P: btnProx, A: btnAnterior
        int grupo;
    } const casos[] = {
        {"", 0}, {"P", 1}, {"PP", 2}, {"PPP", 3}, {"PPPP", 3}, {"A", 0}, {"PA", 0}, {"PPPA", 2}, {"PPPPAAAA", 0},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.cliques);
        EscolheModelo(*janela, QStringLiteral("KM7800C"));
        janela->SSTabCtl->setCurrentIndex(10);
        ASSERT_EQ(GrupoMostrado(*janela), 0) << "each selection starts at the first group";
        for (const char* p = k.cliques; *p; ++p) {
            QPushButton* b = *p == 'P' ? janela->btnProx : janela->btnAnterior;
            if (b->isEnabled())
                b->click();
        }
        EXPECT_EQ(GrupoMostrado(*janela), k.grupo);
        EXPECT_EQ(janela->btnAnterior->isEnabled(), k.grupo > 0);
        EXPECT_EQ(janela->btnProx->isEnabled(), k.grupo < kGruposGerador - 1);
        for (int s = 0; s < kSlotsGerador; ++s) {
            const bool mostra = s / kSlotsPorGrupo == k.grupo;
            for (const QString& c : {QStringLiteral("cbModelo(%1)").arg(s), QStringLiteral("TxBox(%1)").arg(500 + s),
                                     QStringLiteral("Upd1(%1)").arg(500 + s), QStringLiteral("TxBox(%1)").arg(1000 + s)}) {
                QWidget* w = Controle(*janela, c);
                ASSERT_NE(w, nullptr) << c.toStdString();
                EXPECT_EQ(w->isVisibleTo(janela.get()), mostra) << c.toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Linguas, JanelaPaginas, ::testing::Values(0, 30000),
                         [](const auto& i) { return std::string(NomeLingua(i.param)); });

// From the main window's menu, against the simulated device on 127.0.0.1 (ModBus TCP):
// read, edit on a page, send; the device holds what was chosen.
class PaginasPeloMenu : public ProgramaPeloMenuTeste, public ::testing::WithParamInterface<int>
{
protected:
    // The device registered as equipment 1; its registers are those of its model.
    void registra(const QString& ref, int familia = 0)
    {
        dev.familia = familia;
        dev.modelo = ref;
        dev.serie = familia == 3 ? QStringLiteral("00070001") : QStringLiteral("000123");
        dev.versao = familia == 3 ? QStringLiteral("1002.12") : QStringLiteral("2.10");
        poeNoMeio(Meio::Tcp, ref, dev.serie);
        if (HasFatalFailure())
            return;
        const std::optional<SelecaoEquip> s = LeSelecaoEquip(modData::vgConexao(), 1);
        ASSERT_TRUE(s.has_value());
        DadosModelo d;
        d.ref = s->ref;
        d.serie = s->serie;
        d.saidas = s->saidas;
        d.versao = dev.versao;
        EstadoForma forma;
        ConfiguraAbas(d, forma);
        HabilitaCamposModelo(d, forma);
        if (d.km7800c()) {
            QRandomGenerator g(5);
            km7800c::DefineRegistros(prog, 5, &g);
        } else {
            DefineRegistrosModelo(prog, d, forma);
        }
        prog.exclusivo = false;
        prog.define(44, 0);
        prog.define(2143, 0);
    }

    // Opens the window from the menu, connects, reads, runs the edit and sends.
    void leEditaEEnvia(const std::function<void(frmProgram*)>& edicao)
    {
        pelaJanela([&](frmProgram* f) {
            f->cbEquip->setCurrentIndex(0);
            emit f->cbEquip->activated(0);
            f->ckComm->setChecked(true);
            // The read request is served once the device is connected and identified.
            ASSERT_TRUE(QTest::qWaitFor([&] { return f->botReceber->isEnabled(); }, 20000))
                << f->Painel(PainelLink::Stat).toStdString();
            ASSERT_TRUE(le(f)) << f->Painel(PainelLink::Stat).toStdString();
            edicao(f);
            prog.diario.clear();
            EXPECT_TRUE(envia(f)) << f->Painel(PainelLink::Stat).toStdString();
        });
    }

    Lingua lingua{GetParam()};
    RegionalVirgula regional;
};

// What is typed in the row labelled 17 (third group) is what the controller holds after the
// send; its neighbour in the same registers keeps its own bytes.
TEST_P(PaginasPeloMenu, Slot17ChegaAoAparelho)
{
    registra(QStringLiteral("KM7800C"), 3);
    if (HasFatalFailure())
        return;
    prog.define(634, quint16(0x0700 | 0x01));  // slots 16 and 17: Huawei R2023, Hypontech
    prog.define(650, quint16(0x2A00 | 0x05));  // addresses 5 and 42
    leEditaEEnvia([&](frmProgram* f) {
        f->SSTabCtl->setCurrentIndex(10);
        ASSERT_EQ(GrupoMostrado(*f), 0);
        f->btnProx->click();
        f->btnProx->click();
        auto* modelo = qobject_cast<QComboBox*>(Controle(*f, QStringLiteral("cbModelo(16)")));
        ASSERT_NE(modelo, nullptr);
        ASSERT_TRUE(modelo->isVisibleTo(f));
        EXPECT_EQ(modelo->currentText(), QStringLiteral("Huawei R2023")) << "as read";
        modelo->setCurrentIndex(ModelosInversor().indexOf(QStringLiteral("Growatt")));
        digita(f, QStringLiteral("TxBox(516)"), QStringLiteral("17"));
        digita(f, QStringLiteral("TxBox(1016)"), QStringLiteral("12,5"));
    });
    EXPECT_EQ(prog.valor(634), 0x0700 | 3);
    EXPECT_EQ(prog.valor(650), 0x2A00 | 17);
    EXPECT_EQ(prog.valor(674), 125);
}

// Loads of a demand controller as the device holds them: two loads by demand.
void DefineDuasCargas(ProgramaSimulado& p)
{
    p.define(2100, 2);
    for (int k = 0; k < 2; ++k) {
        p.define(2110 + k, quint16(10 * (k + 1)));
        p.define(2126 + k, 60);
        p.define(2150 + k, quint16('D'));
        p.define(2170 + k, 18), p.define(2190 + k, 0);
        p.define(2210 + k, 21), p.define(2230 + k, 0);
    }
}

// "Controle por" offers exactly its two items in the window's language; choosing the
// second puts the load under schedule control, and the send writes it so.
TEST_P(PaginasPeloMenu, ControlePorEscolhidoNaLista)
{
    registra(QStringLiteral("KM7600C"));
    if (HasFatalFailure())
        return;
    DefineDuasCargas(prog);
    const QStringList itens = TextoRes(524).split(QLatin1Char('|'));
    ASSERT_EQ(itens.size(), 2);
    leEditaEEnvia([&](frmProgram* f) {
        f->SSTabCtl->setCurrentIndex(2);
        QTableWidget* g = f->gridBancos;
        ASSERT_EQ(g->rowCount(), 2);
        EXPECT_EQ(g->item(1, 3)->text(), itens.at(0));

        g->setCurrentCell(1, 3);
        g->editItem(g->item(1, 3));
        auto* lista = qobject_cast<QComboBox*>(g->indexWidget(g->model()->index(1, 3)));
        ASSERT_NE(lista, nullptr) << "the column is edited by choosing from a list";
        EXPECT_FALSE(lista->isEditable());
        QStringList oferecidos;
        for (int i = 0; i < lista->count(); ++i)
            oferecidos << lista->itemText(i);
        EXPECT_EQ(oferecidos, itens);
        lista->setCurrentIndex(1);
        emit lista->activated(1);
        QApplication::processEvents();
        EXPECT_EQ(g->item(1, 3)->text(), itens.at(1));
        EXPECT_TRUE(g->item(1, 4)->flags().testFlag(Qt::ItemIsEditable)) << "the times count for it now";
    });
    EXPECT_EQ(prog.valor(2150), int('D'));
    EXPECT_EQ(prog.valor(2151), int('H'));
    EXPECT_EQ(prog.valor(2171), 18);
    EXPECT_EQ(prog.valor(2211), 21);
}

// The controller's control check, its user output's speed and the three polarity boxes, as
// read and as changed, reach the device: the check in the low byte of the phase register
// beside the phase list, the speed in bauds, each polarity box as the sign of its
// transformer's float (the boxes are the bits of one value, both ways).
TEST_P(PaginasPeloMenu, ControleVelocidadeEPolaridadeChegamAoAparelho)
{
    registra(QStringLiteral("KM7800C"), 3);
    if (HasFatalFailure())
        return;
    prog.define(696, quint16(256 * 2));  // phase list item 2, control check off
    prog.define(606, 110);               // the slowest speed
    // Polarity 3: transformers 1 and 2 direct, 3 reversed.
    for (const auto& [registro, valor] : {std::pair{709, 0x3F80}, std::pair{711, 0x3F80}, std::pair{713, 0xBF80}})
        prog.define(registro, quint16(valor));
    leEditaEEnvia([&](frmProgram* f) {
        const auto marca = [&](const QString& nome) { return qobject_cast<QCheckBox*>(Controle(*f, nome)); };
        const auto lista = [&](const char* nome) { return qobject_cast<QComboBox*>(Controle(*f, QLatin1String(nome))); };
        ASSERT_EQ(lista("cbTipoCh(7)")->currentIndex(), int(kGridzero));
        f->SSTabCtl->setCurrentIndex(8);
        ASSERT_TRUE(marca("ckControle")->isVisibleTo(f));
        EXPECT_FALSE(marca("ckControle")->isChecked());
        marca("ckControle")->setChecked(true);
        EXPECT_EQ(lista("cbTipoCh(10)")->currentIndex(), 0);
        lista("cbTipoCh(10)")->setCurrentIndex(1);
        const QList<bool> lidas{true, true, false};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(marca(QStringLiteral("ckTFase(%1)").arg(k))->isChecked(), lidas.at(k)) << k;
        marca(QStringLiteral("ckTFase(1)"))->setChecked(false);
        marca(QStringLiteral("ckTFase(2)"))->setChecked(true);
    });
    EXPECT_EQ(prog.valor(696), 256 * 2 + 1);
    EXPECT_EQ(prog.valor(606), 600);
    EXPECT_EQ(prog.valor(709), 0x3F80);
    EXPECT_EQ(prog.valor(711), 0xBF80);
    EXPECT_EQ(prog.valor(713), 0x3F80);
}

INSTANTIATE_TEST_SUITE_P(Linguas, PaginasPeloMenu, ::testing::Values(0, 30000),
                         [](const auto& i) { return std::string(NomeLingua(i.param)); });

// Page 4: one row per bank with its value and rest time side by side under the two frame
// captions; a row whose fields the model hides goes with its caption.
TEST_P(JanelaPaginas, BancosUmaLinhaPorBanco)
{
    abre({"KM7300C"});
    EscolheModelo(*janela, QStringLiteral("KM7300C"));
    ASSERT_TRUE(janela->SSTabCtl->isTabVisible(4));
    janela->SSTabCtl->setCurrentIndex(4);
    struct {
        int banco;
        int valor, repouso;
    } const casos[] = {{1, 29, 17}, {3, 31, 19}, {12, 40, 28}, {13, 65, 75}, {16, 68, 78}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.banco);
        QWidget* valor = Controle(*janela, QStringLiteral("TxBox(%1)").arg(k.valor));
        QWidget* repouso = Controle(*janela, QStringLiteral("TxBox(%1)").arg(k.repouso));
        ASSERT_NE(valor, nullptr);
        ASSERT_NE(repouso, nullptr);
        // The cell is the field's own row widget; both cells stand in one bank row.
        QWidget* linha = valor->parentWidget()->parentWidget();
        EXPECT_EQ(repouso->parentWidget()->parentWidget(), linha);
        auto* forma = qobject_cast<QFormLayout*>(linha->parentWidget()->layout()->itemAt(0)->layout());
        ASSERT_NE(forma, nullptr);
        auto* rotulo = qobject_cast<QLabel*>(forma->labelForField(linha));
        ASSERT_NE(rotulo, nullptr);
        EXPECT_TRUE(rotulo->text().contains(QStringLiteral("%1").arg(k.banco, 2, 10, QLatin1Char('0'))))
            << rotulo->text().toStdString();
        const bool algum = VisivelNaPagina(*janela, QStringLiteral("TxBox(%1)").arg(k.valor)) ||
                           VisivelNaPagina(*janela, QStringLiteral("TxBox(%1)").arg(k.repouso));
        EXPECT_EQ(rotulo->isVisibleTo(janela.get()), algum);
    }
    QStringList titulos;
    for (const QLabel* l : janela->findChildren<QLabel*>())
        titulos << l->text();
    EXPECT_TRUE(titulos.contains(TextoRes(5060)));
    EXPECT_TRUE(titulos.contains(TextoRes(5125)));
}

}  // namespace
