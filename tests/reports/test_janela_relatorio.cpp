// The sixteen report items of the real main window over a fresh database: each opens
// "Prepara impressão do relatório" with its title, fields and panel; a report chosen
// while one is open is refused; OCORRE runs from the menu to a preview, "(2)" the
// second time, and an empty range brings the dialog back without a preview.
#include "MenuRelatorioTeste.h"
#include "modRelat.h"
#include "CaixasRelatorio.h"
#include "OutraEstacao.h"
#include "Transacoes.h"

#include "data/Dialeto.h"
#include "data/ModelosEquipamento.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "shell/desktop/RegistroLocal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {

class JanelaRelatorioTeste : public MenuRelatorioTeste {
protected:
    void SetUp() override
    {
        MenuRelatorioTeste::SetUp();
        sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA) "
                           "VALUES (7,'KM4300T','00123','S',1,4,0)"));
        sql(QStringLiteral("INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES ('05','Falta')"));
        modGeral::vgRefSel = QStringLiteral("KM4300T");
        modGeral::vgSerieSel = QStringLiteral("00123");
        AbrePrincipal();
    }
    // Runs `dentro` once the dialog of the item is up; no report is left running after it.
    void Abre(const char* item, const std::function<void(frmRelatorio*)>& dentro)
    {
        EXPECT_TRUE(ExecutaItem(item, dentro)) << item;
        EXPECT_FALSE(modRelat::vgRelEmAndamento) << item;
    }
};

TEST_F(JanelaRelatorioTeste, CadaItemAbreSeuDialogo)
{
    struct Caso {
        const char* item;
        int titulo;          // 0: fixed text
        const char* fixo;
        bool custo, inst, hora;
    } casos[] = {
        {"mnuRelCH", 6480, nullptr, false, false, true},
        {"mnuRelConsumos", 6798, nullptr, false, false, true},
        {"mnuRelDemanda", 4380, nullptr, false, false, true},
        {"mnuRelED", 291, nullptr, false, false, true},
        {"mnuRelMed", 296, nullptr, false, false, true},
        {"mnuRelFalta", 6735, nullptr, false, false, false},
        {"mnuRelOcorre", 6505, nullptr, false, false, true},
        {"mnuRelCusto", 6802, nullptr, true, false, true},
        {"menuRelCusto3", 271, nullptr, true, true, true},
        {"menuRelCusto_P", 0, "Custos de Energia da Instalação Estendida", true, true, true},
        {"mnuRelCustoRat", 287, nullptr, true, true, true},
        {"mnuCustoDigital", 6819, nullptr, true, false, false},
        {"mnuCustoInstDigital", 0, "Custo da Instalação de Entradas Digitais", true, true, true},
        {"mnuRelEstat", 6805, nullptr, false, false, true},
        {"mnuRelInstCon", 6806, nullptr, false, true, false},
        {"mnuRelQuali", 6807, nullptr, false, false, true},
    };
    EXPECT_FALSE(principal->acao(QStringLiteral("menuRelCusto_P"))->isEnabled());
    for (const auto& c : casos) {
        EXPECT_TRUE(c.item == QLatin1String("menuRelCusto_P") || principal->acao(QString::fromLatin1(c.item))->isEnabled())
            << c.item;
        dialogos->limpa();
        Abre(c.item, [&](frmRelatorio* f) {
            ASSERT_NE(f, nullptr) << c.item;
            // the busy pointer of its opening is gone once it shows
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.item;
            const QString titulo = c.titulo ? TextoRes(c.titulo) : QString::fromUtf8(c.fixo);
            EXPECT_EQ(f->windowTitle(), titulo) << c.item;
            EXPECT_EQ(f->Painel3->isVisible(), c.custo) << c.item;
            EXPECT_EQ(f->Painel2->isVisible(), !c.custo) << c.item;
            EXPECT_EQ(f->frameSel1->isVisible(), c.inst) << c.item;
            EXPECT_EQ(f->EdBox2->isVisible(), c.hora) << c.item;
            // a second report while this one is open is refused
            principal->executa(*Comando(QStringLiteral("mnuRelOcorre")));
            ASSERT_EQ(dialogos->mostradas().size(), 1) << c.item;
            EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(8180));
            f->botCancelar->click();
        });
        EXPECT_EQ(Dialogo(), nullptr) << c.item;
    }
}

// The harmonic report offers the equipment whose model keeps harmonic contents in memory
// as the database's row says; the measurement report offers every one.
TEST_F(JanelaRelatorioTeste, HarmonicosOferecemSoModelosComMemoriaDeHarmonicos)
{
    sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA) "
                       "VALUES (8,'KM4100T','00124','S',1,4,0)"));
    sql(QStringLiteral("UPDATE DET_EQUIP SET CH_EI=0, CH_QR=0 WHERE REF='KM4100T'"));
    Modelos::Releia(banco->db());
    struct Caso {
        const char* item;
        bool semHarmonicos;  // the model without harmonic memory is offered
    } casos[] = {{"mnuRelCH", false}, {"mnuRelMed", true}};
    for (const Caso& c : casos)
        Abre(c.item, [&](frmRelatorio* f) {
            ASSERT_NE(f, nullptr) << c.item;
            QStringList itens;
            for (int i = 0; i < f->cbEquip->count(); ++i)
                itens << f->cbEquip->itemText(i).simplified();
            EXPECT_TRUE(itens.contains(QStringLiteral("00123 - KM4300T"))) << c.item << ": " << itens.join(u'|').toStdString();
            EXPECT_EQ(itens.contains(QStringLiteral("00124 - KM4100T")), c.semHarmonicos)
                << c.item << ": " << itens.join(u'|').toStdString();
            f->botCancelar->click();
        });
}

// The program's choice without registers stored (a collection that reached no device)
// gives way to the equipment whose registers end last, and its stored period is proposed.
TEST_F(JanelaRelatorioTeste, PropoeUmEquipamentoComRegistros)
{
    sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA) "
                       "VALUES (8,'KM4300T','00124','S',1,4,0)"));
    sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (8,'','2024-03-04 18:30:00','01',220)"));
    // Equipment 7, never collected, has the day of the recalculation as its stored period.
    const QDate hoje = QDate::currentDate();
    sql(QStringLiteral("UPDATE OR INSERT INTO REG_POS (COD_EQUIP,DATA_MIN,DATA_MAX) VALUES (7,'%1 00:00:00','%2 00:00:00') "
                       "MATCHING (COD_EQUIP)")
            .arg(hoje.toString(Qt::ISODate), hoje.addDays(1).toString(Qt::ISODate)));
    sql(QStringLiteral("UPDATE OR INSERT INTO REG_POS (COD_EQUIP,DATA_MIN,DATA_MAX) "
                       "VALUES (8,'2024-03-01 06:00:00','2024-03-04 18:30:00') MATCHING (COD_EQUIP)"));
    Abre("mnuRelMed", [&](frmRelatorio* f) {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->cbEquip->currentText().simplified(), QStringLiteral("00124 - KM4300T"));
        EXPECT_EQ(f->DTPick0->date(), QDate(2024, 3, 1));
        EXPECT_EQ(f->DTPick1->date(), QDate(2024, 3, 4));
        f->botCancelar->click();
    });
}

TEST_F(JanelaRelatorioTeste, OcorrenciasDoMenuAoPreview)
{
    const QDateTime t(QDate(2024, 3, 10), QTime(10, 0, 0));
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (7,'000',?,'05')"),
                           {t}));
    auto preenche = [](frmRelatorio* f, QDate ini) {
        f->DTPick0->setDate(ini);
        f->DTPick1->setDate(QDate(2024, 3, 31));
        f->EdBox2->setText(QStringLiteral("00:00:00"));
        f->EdBox3->setText(QStringLiteral("23:59:59"));
    };
    // an empty range: message with the range text, the dialog comes back, then Cancel
    Abre("mnuRelOcorre", [&](frmRelatorio* f) {
        ASSERT_NE(f, nullptr);
        preenche(f, QDate(2024, 3, 20));
        f->botOK->click();
        ASSERT_FALSE(dialogos->mostradas().isEmpty());
        EXPECT_TRUE(dialogos->mostradas().last().texto.startsWith(TextoRes(5565)));
        EXPECT_TRUE(dialogos->mostradas().last().texto.contains(QStringLiteral("20/03/2024")));
        EXPECT_EQ(Dialogo(), f);
        f->botCancelar->click();
    });
    EXPECT_EQ(previews().size(), 0);
    // "Opções" stands for the data menus (the others' windows are not in this program).
    principal->servicos.configuracoes = [] {};
    principal->HabilitaMenus();
    ASSERT_TRUE(principal->acao(QStringLiteral("mnuOpcoes"))->isEnabled());
    for (int vez = 1; vez <= 2; ++vez) {
        Abre("mnuRelOcorre", [&](frmRelatorio* f) {
            ASSERT_NE(f, nullptr);
            preenche(f, QDate(2024, 3, 1));
            f->botOK->click();
        });
        ASSERT_EQ(previews().size(), vez);
        // the data menus wait while a report is on screen
        EXPECT_FALSE(principal->acao(QStringLiteral("mnuOpcoes"))->isEnabled()) << vez;
    }
    QStringList legendas;
    for (QMdiSubWindow* s : principal->areaMdi()->subWindowList())
        legendas << s->widget()->windowTitle();
    legendas.sort();
    EXPECT_EQ(legendas, (QStringList{TextoRes(6505), TextoRes(6505) + QStringLiteral("(2)")}));
    // Closing one keeps them off for the other; closing the last gives them back.
    const QList<QMdiSubWindow*> abertas = principal->areaMdi()->subWindowList();
    ASSERT_EQ(abertas.size(), 2);
    abertas[0]->close();
    QApplication::processEvents();
    EXPECT_FALSE(principal->acao(QStringLiteral("mnuOpcoes"))->isEnabled());
    abertas[1]->close();
    QApplication::processEvents();
    EXPECT_TRUE(principal->acao(QStringLiteral("mnuOpcoes"))->isEnabled());
}

}  // namespace

namespace {

// Every control of the dialog carries its numbered caption, in Portuguese and in Spanish.
TEST_F(JanelaRelatorioTeste, LegendasNumeradasNasDuasLinguas)
{
    struct Lingua {
        int deslocamento;
        int numero;
        const char* esperado;  // one caption checked word for word
    } linguas[] = {{0, 449, "Classificação"}, {30000, 449, "Clasificación"}};
    for (const Lingua& l : linguas) {
        modGeral::vgLingua = l.deslocamento;
        frmRelatorio f;
        for (const auto& [nome, numero] : modRelat::LegendasRelatorio()) {
            QString texto;
            if (nome == f.objectName())
                texto = f.windowTitle();
            else if (auto* g = f.findChild<QGroupBox*>(nome))
                texto = g->title();
            else if (auto* r = f.findChild<QLabel*>(nome))
                texto = r->text();
            else if (auto* b = f.findChild<QAbstractButton*>(nome))
                texto = b->text();
            else
                ADD_FAILURE() << "no control " << nome.toStdString();
            EXPECT_FALSE(TextoRes(numero).isEmpty()) << numero;
            EXPECT_EQ(texto, TextoRes(numero)) << nome.toStdString() << " " << l.deslocamento;
        }
        EXPECT_EQ(f.findChild<QGroupBox*>(QStringLiteral("Frame1_10"))->title(), QString::fromUtf8(l.esperado));
    }
    modGeral::vgLingua = 0;
}

// Enter in a box, list or picker moves to the next control: it never reaches the
// dialog's default button, which would run the report.
TEST_F(JanelaRelatorioTeste, EnterAvancaSemExecutar)
{
    const char* controles[] = {"EdBox2", "EdBox3", "DTPick0", "DTPick1", "cbEquip", "lsCampos", "cbTamanho",
                               "ckFase0", "DTPick2", "EdBox0", "EdBox1", "EdBox4"};
    Abre("mnuRelOcorre", [&](frmRelatorio* f) {
        ASSERT_NE(f, nullptr);
        f->activateWindow();
        QApplication::setActiveWindow(f);
        for (const char* nome : controles) {
            auto* w = f->findChild<QWidget*>(QString::fromLatin1(nome));
            ASSERT_NE(w, nullptr) << nome;
            if (!w->isEnabled() || !w->isVisible())
                continue;
            w->setFocus();
            QApplication::processEvents();
            QTest::keyClick(w, Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_TRUE(dialogos->mostradas().isEmpty()) << nome;
            EXPECT_EQ(previews().size(), 0) << nome;
            EXPECT_TRUE(f->isVisible()) << nome;
            if (QApplication::focusWidget()) {
                EXPECT_NE(QApplication::focusWidget(), w) << nome;
            }
        }
        f->botCancelar->click();
    });
}

// The boxes take what their masks allow, and the options boxes are brought to their spin
// controls when they lose the focus.
TEST_F(JanelaRelatorioTeste, MascarasEArredondamentoDasCaixas)
{
    Abre("mnuRelMed", [&](frmRelatorio* f) {
        ASSERT_NE(f, nullptr);
        f->activateWindow();
        QApplication::setActiveWindow(f);
        struct Caso {
            const char* caixa;
            const char* digitado;
            const char* esperado;
            int recua = -1;  // the caret from which Backspace is then pressed; -1: none
            const char* depois = nullptr;  // the text after it
        } casos[] = {
            {"EdBox2", "123456", "12:34:56"},
            {"EdBox3", "23a59b00", "23:59:00"},
            // just after a literal: only the caret steps back, the mask puts the literal back
            {"EdBox3", "235900", "23:59:00", 3, "23:59:00"},
            {"EdBox2", "123456", "12:34:56", 8, "12:34:5"},
        };
        for (const Caso& c : casos) {
            auto* e = f->findChild<QLineEdit*>(QString::fromLatin1(c.caixa));
            ASSERT_NE(e, nullptr) << c.caixa;
            e->setFocus();
            e->clear();
            QApplication::processEvents();
            QTest::keyClicks(e, QString::fromLatin1(c.digitado));
            EXPECT_EQ(e->text(), QString::fromLatin1(c.esperado)) << c.caixa;
            if (c.recua >= 0) {
                e->setCursorPosition(c.recua);
                QTest::keyClick(e, Qt::Key_Backspace);
                EXPECT_EQ(e->text(), QString::fromLatin1(c.depois)) << c.caixa;
                EXPECT_EQ(e->cursorPosition(), c.recua - 1) << c.caixa;
            }
        }
        auto* kvar = f->findChild<QLineEdit*>(QStringLiteral("EdBox1"));
        auto* spin = f->findChild<QSpinBox*>(QStringLiteral("Upd1_1"));
        kvar->setFocus();
        QApplication::processEvents();
        kvar->setText(QStringLiteral("12") + QLocale().decimalPoint() + QStringLiteral("3"));
        f->EdBox2->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(spin->value(), 25);
        EXPECT_EQ(kvar->text(), QStringLiteral("12") + QLocale().decimalPoint() + QStringLiteral("5"));
        auto* integra = f->findChild<QLineEdit*>(QStringLiteral("EdBox4"));
        if (integra->isEnabled()) {
            integra->setFocus();
            QApplication::processEvents();
            integra->setText(QStringLiteral("99"));
            f->EdBox2->setFocus();
            QApplication::processEvents();
            EXPECT_EQ(integra->text(), QStringLiteral("60"));
        }
        f->botCancelar->click();
    });
}

// The tariff panel of an equipment without a tariff row opens on the blue group: both
// contracted demands, the peak tariffs and the off-peak box.
TEST_F(JanelaRelatorioTeste, PainelDeTarifasAbreNoGrupoAzul)
{
    Abre("mnuRelCusto", [&](frmRelatorio* f) {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->cbGrupo->currentData().toInt(), 3);
        auto caixa = [f](int n) { return f->findChild<QLineEdit*>(QStringLiteral("EdBox%1").arg(n)); };
        ASSERT_TRUE(caixa(10) && caixa(11) && caixa(12));
        EXPECT_FALSE(caixa(12)->isHidden());
        EXPECT_EQ(caixa(12)->text(), QStringLiteral("20"));
        EXPECT_EQ(caixa(11)->text(), QStringLiteral("30"));
        EXPECT_TRUE(caixa(10)->isHidden());
        EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("Label11"))->text(), TextoRes(458));
        EXPECT_FALSE(f->findChild<QGroupBox*>(QStringLiteral("Frame1_12"))->isHidden());
        f->botCancelar->click();
    });
}

}  // namespace

namespace {

// With no stored settings the peak window the dialogs offer is a real one, 18:00 to
// 21:00, in the measurement options and in the tariff panel alike.
// Moving the start of the period moves its end with it, by the length of the range kept from
// the last report, never past the last date the picker takes.
TEST_F(JanelaRelatorioTeste, FimDaFaixaSegueOInicio)
{
    if (modGeral::vgFaixa.size() < 15)
        modGeral::vgFaixa.resize(15);
    modGeral::vgFaixa[0] = QStringLiteral("01/03/2024");
    modGeral::vgFaixa[1] = QStringLiteral("04/03/2024");
    const struct {
        QDate inicio, fim;
    } casos[] = {{QDate(2024, 3, 10), QDate(2024, 3, 13)}, {QDate(2190, 12, 30), QDate(2190, 12, 31)}};
    Abre("mnuRelMed", [&](frmRelatorio* f) {
        ASSERT_NE(f, nullptr);
        for (const auto& c : casos) {
            f->DTPick0->setDate(c.inicio);
            EXPECT_EQ(f->DTPick1->date(), c.fim) << c.inicio.toString(Qt::ISODate).toStdString();
        }
        f->botCancelar->click();
    });
}

// The entry of a list picked with the arrow keys, as the user does it.
void EscolheComSetas(QComboBox* cb, const QString& texto)
{
    int alvo = -1;
    for (int i = 0; i < cb->count(); ++i)
        if (cb->itemText(i).simplified() == texto)
            alvo = i;
    ASSERT_GE(alvo, 0) << texto.toStdString();
    cb->setFocus();
    QApplication::processEvents();
    for (int i = 0; i <= cb->count() && cb->currentIndex() != alvo; ++i)
        QTest::keyClick(cb, cb->currentIndex() < alvo ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(cb->currentIndex(), alvo) << texto.toStdString();
}

// A portable equipment comes with the client of the last report chosen and waits for one of
// its collections before its period can be set, which then lies inside the collection; a
// fixed meter picked after it gets its dates and hours back, over the whole range.
TEST_F(JanelaRelatorioTeste, PeriodoDoMedidorFixoDepoisDoPortatil)
{
    if (modGeral::vgFaixa.size() < 15)
        modGeral::vgFaixa.resize(15);
    modGeral::vgFaixa[7] = QStringLiteral("001");
    sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA) "
                       "VALUES (9,'KM8700R','00200','S',1,4,0)"));
    sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Padaria Central')"));
    sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('002','Açougue')"));
    sql(QStringLiteral("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2,LIGACAO) "
                       "VALUES (9,'002','Balcao','2024-02-01 08:00:00','2024-02-02 08:00:00','Y')"));
    sql(QStringLiteral("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2,LIGACAO) "
                       "VALUES (9,'001','Forno','2024-03-01 08:00:00','2024-03-05 17:00:00','Y')"));
    sql(QStringLiteral("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2,LIGACAO) "
                       "VALUES (9,'001','Caixa','2024-04-02 09:00:00','2024-04-09 10:30:00','Y')"));
    Abre("mnuRelMed", [&](frmRelatorio* f) {
        ASSERT_NE(f, nullptr);
        f->activateWindow();
        QApplication::setActiveWindow(f);
        const QList<QWidget*> periodo{f->DTPick0, f->DTPick1, f->EdBox2, f->EdBox3};
        EscolheComSetas(f->cbEquip, QStringLiteral("00200 - KM8700R"));
        EXPECT_EQ(f->cbCliente->count(), 2);
        EXPECT_EQ(f->cbCliente->currentText(), QStringLiteral("001 - Padaria Central"));
        if (f->cbColeta->count() != 2) {
            ADD_FAILURE() << "the collections of the client of the last report are not listed";
            f->botCancelar->click();
            return;
        }
        for (QWidget* w : periodo)
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString() << " before a collection";
        EscolheComSetas(f->cbColeta, f->cbColeta->itemText(1).simplified());
        for (QWidget* w : periodo)
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString() << " of the collection";
        for (QDateEdit* d : {f->DTPick0, f->DTPick1}) {
            EXPECT_EQ(d->minimumDate(), QDate(2024, 4, 2)) << d->objectName().toStdString();
            EXPECT_EQ(d->maximumDate(), QDate(2024, 4, 9)) << d->objectName().toStdString();
        }
        EXPECT_EQ(f->DTPick0->date(), QDate(2024, 4, 2));
        EXPECT_EQ(f->DTPick1->date(), QDate(2024, 4, 9));
        EXPECT_EQ(f->EdBox2->text(), QStringLiteral("09:00:00"));
        EXPECT_EQ(f->EdBox3->text(), QStringLiteral("10:30:00"));
        // A date typed past the collection's end is not taken.
        f->DTPick1->setFocus();
        QApplication::processEvents();
        QTest::keyClick(f->DTPick1, Qt::Key_Up);
        EXPECT_EQ(f->DTPick1->date(), QDate(2024, 4, 9));
        EscolheComSetas(f->cbEquip, QStringLiteral("00123 - KM4300T"));
        for (QWidget* w : periodo)
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString() << " of the fixed meter";
        for (QDateEdit* d : {f->DTPick0, f->DTPick1}) {
            EXPECT_EQ(d->minimumDate(), QDate(1980, 1, 1)) << d->objectName().toStdString();
            EXPECT_EQ(d->maximumDate(), QDate(2190, 12, 31)) << d->objectName().toStdString();
        }
        f->botCancelar->click();
    });
}

// The measurement report offers a KM8700R's generated quantities only when its firmware
// measures them (6.01 on, or a version never read).
TEST_F(JanelaRelatorioTeste, GeracaoOferecidaSoNoFirmwareQueAMede)
{
    sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA) "
                       "VALUES (9,'KM8700R','00200','S',1,4,0)"));
    const struct {
        const char* versao;  // nullptr: Null
        bool geracao;
    } casos[] = {{"5.10", false}, {"6.01", true}, {"10.00", true}, {nullptr, true}};
    for (const auto& c : casos) {
        sql(QStringLiteral("UPDATE EQUIP SET VERSAO=? WHERE CODIGO=9"),
            {c.versao ? QVariant(QString::fromLatin1(c.versao)) : QVariant(QMetaType(QMetaType::QString))});
        Abre("mnuRelMed", [&](frmRelatorio* f) {
            ASSERT_NE(f, nullptr);
            f->activateWindow();
            QApplication::setActiveWindow(f);
            EscolheComSetas(f->cbEquip, QStringLiteral("00200 - KM8700R"));
            QList<int> itens;
            for (int i = 0; i < f->lsCampos->count(); ++i)
                itens << f->lsCampos->item(i)->data(Qt::UserRole).toInt();
            for (int i = 19; i <= 23; ++i)
                EXPECT_EQ(itens.contains(i), c.geracao) << (c.versao ? c.versao : "Null") << " item " << i;
            EXPECT_TRUE(itens.contains(1)) << (c.versao ? c.versao : "Null");
            f->botCancelar->click();
        });
    }
}

TEST_F(JanelaRelatorioTeste, HorarioDePontaPadraoNaoEVazio)
{
    LeConfiguracao();
    modGeral::vgLingua = 0;
    modGeral::vgRefSel = QStringLiteral("KM4300T");
    modGeral::vgSerieSel = QStringLiteral("00123");
    struct Caso {
        const char* item;
        QTimeEdit* frmRelatorio::*inicio;
        QTimeEdit* frmRelatorio::*fim;
    } casos[] = {
        {"mnuRelMed", &frmRelatorio::DTPick2, &frmRelatorio::DTPick3},
        {"mnuRelCusto", &frmRelatorio::DTPick4, &frmRelatorio::DTPick5},
    };
    for (const Caso& c : casos)
        Abre(c.item, [&](frmRelatorio* f) {
            ASSERT_NE(f, nullptr) << c.item;
            EXPECT_EQ((f->*c.inicio)->time(), QTime(18, 0)) << c.item;
            EXPECT_EQ((f->*c.fim)->time(), QTime(21, 0)) << c.item;
            f->botCancelar->click();
        });
}

// The options panel greys each option the report does not use together with its caption
// (and frame), and shows the phases' caption only where the phase boxes are shown.
TEST_F(JanelaRelatorioTeste, OpcoesSemUsoApagadasComSuasLegendas)
{
    struct Caso {
        const char* item;
        bool equipamento;  // an equipment is picked (the installation's report has none)
        bool setPoint, ponta, ch, tamanho, campos, integra, fases;
    } casos[] = {
        {"mnuRelMed", true, true, true, false, true, true, false, true},
        {"mnuRelDemanda", true, false, true, false, true, true, true, true},
        {"mnuRelEstat", true, true, true, true, true, false, true, true},
        {"mnuRelInstCon", false, false, false, false, false, false, false, false},
    };
    for (const Caso& c : casos) {
        Abre(c.item, [&](frmRelatorio* f) {
            ASSERT_NE(f, nullptr) << c.item;
            if (c.equipamento) {
                f->activateWindow();
                QApplication::setActiveWindow(f);
                EscolheComSetas(f->cbEquip, QStringLiteral("00123 - KM4300T"));
            }
            const std::pair<std::vector<const char*>, bool> grupos[] = {
                {{"Label0", "EdBox0", "Upd1_0"}, c.setPoint},
                {{"Frame0", "Label1", "Label2", "DTPick2", "DTPick3"}, c.ponta},
                {{"Label3", "cbCH"}, c.ch},
                {{"Label4", "cbTamanho"}, c.tamanho},
                {{"Label5", "lsCampos"}, c.campos},
                {{"frameDem", "lbMon4", "EdBox4", "Upd1_4"}, c.integra},
            };
            for (const auto& [nomes, habilitado] : grupos) {
                for (const char* nome : nomes) {
                    const QWidget* w = f->Painel2->findChild<QWidget*>(QLatin1String(nome));
                    ASSERT_NE(w, nullptr) << nome;
                    EXPECT_EQ(w->isEnabled(), habilitado) << c.item << " " << nome;
                }
            }
            const QWidget* rotuloFases = f->Painel2->findChild<QWidget*>(QStringLiteral("Label7"));
            ASSERT_NE(rotuloFases, nullptr);
            EXPECT_EQ(!rotuloFases->isHidden(), c.fases) << c.item;
            EXPECT_EQ(!f->ckFase[0]->isHidden(), c.fases) << c.item;
            if (c.fases) {
                EXPECT_EQ(rotuloFases->isEnabled(), f->ckFase[0]->isEnabled()) << c.item;
            }
            f->botCancelar->click();
        });
    }
}

}  // namespace

namespace {

// Answers the error report as the user does, once the other workstation has let go.
class DialogosDoErro : public DialogosRoteiro {
public:
    std::function<void()> antesDeResponder;
    Resposta mostra(const Mensagem& m) override
    {
        if (m.botoes == AbortarRepetirIgnorar && antesDeResponder)
            antesDeResponder();
        return DialogosRoteiro::mostra(m);
    }
};

// A tariff the panel cannot store, its row held by another workstation, is reported once:
// Repetir stores it and the report is shown, Ignorar shows the report with the row as it
// was, Abortar brings the dialog back with nothing shown. In both languages.
TEST_F(JanelaRelatorioTeste, TarifaPresaNoutraEstacao)
{
    for (int i = 0; i <= 8; ++i) {
        const QDateTime t = QDateTime(QDate(2024, 6, 3), QTime(17, 0)).addSecs(i * 900);
        sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,LIGACAO) "
                           "VALUES (7,'000',?,'01',220,10,-0.8,220,10,-0.8,220,10,-0.8,'Y')"),
            {t});
    }
    auto tarifaPonta = [this] {
        QSqlQuery q(banco->db());
        return q.exec(QStringLiteral("SELECT TARIFA_C_PT FROM TAB_TARIFA WHERE COD_EQUIP=7")) && q.next()
                   ? q.value(0).toDouble()
                   : -1.0;
    };
    struct Caso {
        const char* nome;
        int lingua;
        Dialogos::Resposta resposta;
        const char* digitado;  // the peak consumption tariff typed
        double gravado;        // what its row holds after the run; -1: as it was
        bool mostrado;         // the preview opened, the dialog gone
    } casos[] = {
        {"Repetir", 0, Dialogos::Repetir, "1,5", 1.5, true},
        {"Ignorar", 30000, Dialogos::Ignorar, "2,5", -1, true},
        {"Abortar", 0, Dialogos::Abortar, "3,5", -1, false},
    };
    DialogosDoErro respostas;
    // the lock wait of one second and these answers for this case only
    struct Volta {
        Dialogos* dialogos;
        int espera = modGeral::vgEsperaBloqueio;
        ~Volta()
        {
            Dialogos::instala(dialogos);
            modGeral::vgLingua = 0;
            modGeral::vgEsperaBloqueio = espera;
            modData::DefineEsperaBloqueio(espera);
        }
    } volta{dialogos.get()};
    modGeral::vgEsperaBloqueio = 1;
    modData::DefineEsperaBloqueio(1);
    Dialogos::instala(&respostas);
    int mostrados = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        modGeral::vgLingua = c.lingua;
        respostas.limpa();
        respostas.responde(c.resposta);
        std::unique_ptr<OutraEstacao> outra;
        respostas.antesDeResponder = [&outra] {
            if (outra)
                outra->termina();
        };
        double antes = -2;
        Abre("mnuRelCusto", [&](frmRelatorio* f) {
            ASSERT_NE(f, nullptr);
            antes = tarifaPonta();
            outra = std::make_unique<OutraEstacao>(
                banco->caminho(), QStringList{QStringLiteral("UPDATE TAB_TARIFA SET TARIFA_C_PT=9 WHERE COD_EQUIP=7")}, false,
                -1);
            ASSERT_TRUE(outra->ok());
            f->DTPick0->setDate(QDate(2024, 6, 1));
            f->DTPick1->setDate(QDate(2024, 6, 30));
            f->EdBox2->setText(QStringLiteral("00:00:00"));
            f->EdBox3->setText(QStringLiteral("23:59:59"));
            for (const auto& [n, texto] : {std::pair{13, c.digitado}, std::pair{16, "0,3"}}) {
                auto* caixa = f->findChild<QLineEdit*>(QStringLiteral("EdBox%1").arg(n));
                ASSERT_NE(caixa, nullptr) << n;
                caixa->setFocus();
                caixa->selectAll();
                QTest::keyClick(caixa, Qt::Key_Delete);
                QTest::keyClicks(caixa, QString::fromLatin1(texto));
            }
            f->botOK->click();
            EXPECT_EQ(Dialogo() == f, !c.mostrado);
            if (Dialogo())
                Dialogo()->botCancelar->click();
        });
        outra.reset();
        int relatos = 0;
        for (const auto& m : respostas.mostradas()) {
            if (m.botoes != Dialogos::AbortarRepetirIgnorar)
                continue;
            ++relatos;
            EXPECT_TRUE(m.texto.contains(QStringLiteral("frmRelatorio, botOK_Click"))) << m.texto.toStdString();
            EXPECT_TRUE(m.titulo.startsWith(c.lingua ? QStringLiteral("ERROR - ") : QStringLiteral("ERRO - ")))
                << m.titulo.toStdString();
        }
        EXPECT_EQ(relatos, 1);
        mostrados += c.mostrado ? 1 : 0;
        EXPECT_EQ(previews().size(), mostrados);
        EXPECT_NEAR(tarifaPonta(), c.gravado < 0 ? antes : c.gravado, 1e-9);
    }
}

}  // namespace
