// The registry windows from the real main window's "Cadastro" menu on a real embedded
// database: single instances, the record toolbar's actions, their messages and what
// reaches the tables; the record-selection dialog's results and the installations.
#include "DialogoTexto.h"
#include "JanelasCadastroTeste.h"
#include "frmCliente.h"
#include "frmFxTensao.h"
#include "frmSelReg2.h"
#include "frmTabEve.h"

#include "data/Dialeto.h"
#include "data/TabelasFixas.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "DialogosRoteiro.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QCoreApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

namespace {

TEST_F(JanelasCadastroTeste, MenuAbreUmaSoJanelaERestauraSemRecarregar)
{
    for (const char* item : {"mnuCadCli", "mnuCadEquip", "mnuTabEve", "mnuCadFxTensao"})
        EXPECT_TRUE(ligado(item)) << item;
    menu("mnuCadCli");
    frmCliente* j = janela<frmCliente>("frmCliente");
    ASSERT_TRUE(j);
    EXPECT_TRUE(j->carregada());
    QMdiSubWindow* s = principal->areaMdi()->activeSubWindow();
    s->showMinimized();
    sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Novo')"));
    menu("mnuCadCli");
    EXPECT_EQ(principal->areaMdi()->subWindowList().size(), 1);
    EXPECT_FALSE(s->isMinimized());
    EXPECT_EQ(janela<frmCliente>("frmCliente"), j);
    // Not reloaded: the row added behind its back is not listed.
    EXPECT_EQ(j->registros().RecordCount(), 0);
}

TEST_F(JanelasCadastroTeste, TabelaDeEventosNuncaOfereceEdicao)
{
    sql(QStringLiteral("UPDATE OR INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES ('01','Registro Normal') MATCHING (CODIGO)"));
    sql(QStringLiteral("UPDATE OR INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES ('02','Outro') MATCHING (CODIGO)"));
    menu("mnuTabEve");
    frmTabEve* j = janela<frmTabEve>("frmTabEve");
    ASSERT_TRUE(j);
    EXPECT_GT(j->registros().RecordCount(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(ligado("mnuIncluir"));
        EXPECT_FALSE(ligado("mnuModificar"));
        EXPECT_FALSE(ligado("mnuExcluir"));
        menu("mnuProximo");
    }
    EXPECT_EQ(j->windowTitle().left(TextoRes(6255).size()), TextoRes(6255));
}

TEST_F(JanelasCadastroTeste, ClienteCodigoPropostoValidacaoEDuplicado)
{
    sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('041','Alfa')"));
    menu("mnuCadCli");
    frmCliente* j = janela<frmCliente>("frmCliente");
    ASSERT_TRUE(j);
    menu("mnuIncluir");
    EXPECT_EQ(j->campo(0)->text(), QStringLiteral("042"));
    EXPECT_TRUE(j->campo(0)->isEnabled());
    // An invalid tax number: message and focus on it, the row stays in edit.
    j->campo(1)->setText(QStringLiteral("Beta"));
    // Typed as digits: the mask puts in the literals; Backspace just after one only steps
    // back over it.
    QLineEdit* cnpj = j->campo(8);
    cnpj->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([cnpj] { return cnpj->hasFocus(); }, 2000));
    QTest::keyClicks(cnpj, QStringLiteral("11222333000182"));
    EXPECT_EQ(cnpj->text(), QStringLiteral("11.222.333/0001-82"));
    cnpj->setCursorPosition(3);
    QTest::keyClick(cnpj, Qt::Key_Backspace);
    EXPECT_EQ(cnpj->text(), QStringLiteral("11.222.333/0001-82"));
    EXPECT_EQ(cnpj->cursorPosition(), 2);
    menu("mnuGravar");
    EXPECT_TRUE(mostrou(1245));
    EXPECT_EQ(j->Ctrl_Error, 8);
    EXPECT_EQ(j->vgSituacao, Situacao::Incluindo);
    // A code that exists: the duplicate-key message, nothing written, still editing.
    dialogos->limpa();
    j->campo(8)->setText(QString());
    j->campo(0)->setText(QStringLiteral("041"));
    menu("mnuGravar");
    EXPECT_TRUE(mostrou(162));
    EXPECT_EQ(j->vgSituacao, Situacao::Incluindo);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")), 1);
    j->campo(0)->setText(QStringLiteral("042"));
    menu("mnuGravar");
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE CODIGO='042' AND NOME='Beta'")), 1);
    menu("mnuCancelar");
    // A client whose code the recordings carry is not deleted.
    sql(QStringLiteral("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,DATA) VALUES (1,'041','2024-01-01 00:00:00')"));
    menu("mnuPrimeiro");
    ASSERT_EQ(j->registros().Valor(QStringLiteral("CODIGO")).toString(), QStringLiteral("041"));
    dialogos->limpa();
    dialogos->responde(Dialogos::Sim);
    menu("mnuExcluir");
    EXPECT_TRUE(mostrou(22300));
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE CODIGO='041'")), 1);
}

TEST_F(JanelasCadastroTeste, FaixaGuardaODecimalDigitadoEmQualquerSeparador)
{
    menu("mnuCadFxTensao");
    frmFxTensao* j = janela<frmFxTensao>("frmFxTensao");
    ASSERT_TRUE(j);
    const struct {
        const char* separador;
        int nominal;
        const char* drp;
    } casos[] = {{",", 220, "12,5"}, {".", 127, "12.5"}};
    for (const auto& c : casos) {
        modGeral::vgSepDecimal = QLatin1String(c.separador);
        menu("mnuIncluir");
        EXPECT_EQ(j->lbSistema->text(), QStringLiteral("M"));
        const QString valores[] = {QStringLiteral("%1").arg(c.nominal - 20), QStringLiteral("%1").arg(c.nominal - 10),
                                   QStringLiteral("%1").arg(c.nominal + 10), QStringLiteral("%1").arg(c.nominal + 12),
                                   QStringLiteral("0"),                      QStringLiteral("%1").arg(c.nominal - 30),
                                   QStringLiteral("%1").arg(c.nominal + 14), QStringLiteral("999")};
        for (int i = 0; i < 8; ++i)
            j->campo(i)->setText(valores[i]);
        j->campo(10)->setText(QString::number(c.nominal));
        j->campo(8)->setText(QLatin1String(c.drp));
        j->campo(9)->setText(QStringLiteral("1"));
        menu("mnuGravar");
        menu("mnuCancelar");
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT DRPM FROM TFXTENSAO WHERE NOMINAL=%1").arg(c.nominal)));
        ASSERT_TRUE(q.next()) << c.separador;
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 12.5) << c.separador;
    }
    modGeral::vgSepDecimal = QStringLiteral(",");
    // The same system and nominal voltage again: duplicate-key message, kept in edit.
    dialogos->limpa();
    menu("mnuIncluir");
    const QString v[] = {QStringLiteral("191"), QStringLiteral("201"), QStringLiteral("232"), QStringLiteral("233"),
                         QStringLiteral("0"),   QStringLiteral("190"), QStringLiteral("234"), QStringLiteral("999")};
    for (int i = 0; i < 8; ++i)
        j->campo(i)->setText(v[i]);
    j->campo(10)->setText(QStringLiteral("220"));
    menu("mnuGravar");
    EXPECT_TRUE(mostrou(162));
    EXPECT_EQ(j->vgSituacao, Situacao::Incluindo);
    // Empty nominal voltage: text 222 on the nominal box.
    dialogos->limpa();
    j->campo(10)->setText(QString());
    menu("mnuGravar");
    EXPECT_TRUE(mostrou(222));
    EXPECT_EQ(j->Ctrl_Error, 10);
}

TEST_F(JanelasCadastroTeste, FaixaMostraOSistemaDaLinhaNoCombo)
{
    menu("mnuCadFxTensao");
    frmFxTensao* j = janela<frmFxTensao>("frmFxTensao");
    ASSERT_TRUE(j);
    // Only "M" is single-phase; any other system, a blank one too, shows three-phase.
    const struct {
        const char* sistema;
        int indice;
    } casos[] = {{"M", 0}, {"T", 1}, {"", 1}, {"M", 0}, {"X", 1}};
    for (const auto& c : casos) {
        j->lbSistema->setText(QLatin1String(c.sistema));
        EXPECT_EQ(j->cbSist->currentIndex(), c.indice) << c.sistema;
    }
    // The system combo takes Enter and Escape as the boxes do: Enter moves on to the next
    // field, Escape cancels the new row.
    menu("mnuIncluir");
    const struct {
        Qt::Key tecla;
        int depois;
    } teclas[] = {{Qt::Key_Return, Situacao::Incluindo}, {Qt::Key_Escape, Situacao::Navegando}};
    for (const auto& t : teclas) {
        SCOPED_TRACE(int(t.tecla));
        j->cbSist->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([j] { return j->cbSist->hasFocus(); }, 2000));
        QTest::keyClick(j->cbSist, t.tecla);
        if (t.tecla == Qt::Key_Return) {
            EXPECT_FALSE(j->cbSist->hasFocus());
        }
        EXPECT_EQ(j->vgSituacao, t.depois);
    }
}

TEST_F(JanelasCadastroTeste, EquipamentoExclusaoApagaSoOsSeusRegistros)
{
    // Codes as every writer takes them.
    ASSERT_EQ(ProximoCodigoEquip(), 1);
    equip(1, QStringLiteral("KM1"), QStringLiteral("A"));
    ASSERT_EQ(ProximoCodigoEquip(), 2);
    equip(2, QStringLiteral("KM1"), QStringLiteral("B"));
    const QString d = QStringLiteral("2024-01-02 03:04:05");
    auto registros = [&](int c) {
        sql(QStringLiteral("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA) VALUES (?,'001',?)"), {c, d});
        sql(QStringLiteral("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,DATA) VALUES (?,'001',?)"), {c, d});
        sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (?,'001',?,'01')"), {c, d});
        sql(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (?)"), {c});
        sql(QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA) VALUES (?,'001',?)"), {c, d});
        sql(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA) VALUES (?,'001',?,1)"), {c, d});
        sql(QStringLiteral("INSERT INTO TAB_TARIFA (COD_EQUIP) VALUES (?)"), {c});
        sql(QStringLiteral("INSERT INTO COMUNICACAO (COD_EQUIP) VALUES (?)"), {c});
    };
    registros(1);
    registros(2);
    auto linhas = [&](int c) {
        qint64 n = 0;
        for (const Cadastro::TabelaEquip& t : Cadastro::TabelasDoEquip())
            n += conta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EQUIP=?").arg(QLatin1String(t.nome)), {c});
        return n + conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE CODIGO=?"), {c});
    };
    menu("mnuCadEquip");
    frmEquip* j = janela<frmEquip>("frmEquip");
    ASSERT_TRUE(j);
    menu("mnuUltimo");
    ASSERT_EQ(j->registros().Valor(QStringLiteral("CODIGO")).toInt(), 2);
    // No at the window's own question: nothing changes.
    dialogos->responde({Dialogos::Sim, Dialogos::Nao});
    menu("mnuExcluir");
    EXPECT_TRUE(mostrou(3137));
    EXPECT_EQ(linhas(2), 9);
    // A failing statement: everything rolled back, the failure shown.
    // The failure is switched on and off through a row of a table of the test's own.
    sql(QStringLiteral("CREATE TABLE FALHA_TESTE (X INTEGER)"));
    sql(QStringLiteral("CREATE EXCEPTION EX_TESTE 'recusado'"));
    sql(QStringLiteral("CREATE TRIGGER TR_TESTE FOR TAB_TARIFA BEFORE DELETE AS BEGIN "
                       "IF (EXISTS (SELECT 1 FROM FALHA_TESTE)) THEN EXCEPTION EX_TESTE; END"));
    sql(QStringLiteral("INSERT INTO FALHA_TESTE (X) VALUES (1)"));
    dialogos->limpa();
    dialogos->responde({Dialogos::Sim, Dialogos::Sim});
    menu("mnuExcluir");
    EXPECT_TRUE(mostrou(3167));
    EXPECT_EQ(linhas(2), 9);
    sql(QStringLiteral("DELETE FROM FALHA_TESTE"));
    // Yes: exactly this equipment's rows go.
    menu("mnuUltimo");
    ASSERT_EQ(j->registros().Valor(QStringLiteral("CODIGO")).toInt(), 2);
    dialogos->responde({Dialogos::Sim, Dialogos::Sim});
    menu("mnuExcluir");
    EXPECT_EQ(linhas(2), 0);
    EXPECT_EQ(linhas(1), 9);
    // The next equipment does not take the deleted code.
    menu("mnuIncluir");
    EXPECT_GT(j->lbCodigo->text().toInt(), 2);
    menu("mnuCancelar");
}

TEST_F(JanelasCadastroTeste, EquipamentoVelocidadeRegrasEVinculos)
{
    equip(1, QStringLiteral("KM1"), QStringLiteral("A"), 8);
    equip(2, QStringLiteral("KM1"), QStringLiteral("B"), 3);
    menu("mnuCadEquip");
    frmEquip* j = janela<frmEquip>("frmEquip");
    ASSERT_TRUE(j);
    menu("mnuPrimeiro");
    EXPECT_EQ(j->cbList->currentText(), QStringLiteral("    1.200 bps"));
    menu("mnuModificar");
    menu("mnuGravar");
    EXPECT_EQ(conta(QStringLiteral("SELECT TAXA FROM EQUIP WHERE CODIGO=1")), 8);
    // New after a 9600 row: the speed list back to 19200.
    menu("mnuUltimo");
    EXPECT_EQ(j->cbList->currentText(), QStringLiteral("    9.600 bps"));
    menu("mnuIncluir");
    EXPECT_EQ(j->cbList->currentText(), QStringLiteral("  19.200 bps"));
    // The medium buttons take Enter and Escape as the boxes do: Enter moves on (they come
    // before the last field), Escape cancels the new row.
    j->opMeio[0]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([j] { return j->opMeio[0]->hasFocus(); }, 2000));
    QTest::keyClick(j->opMeio[0], Qt::Key_Return);
    EXPECT_FALSE(j->opMeio[0]->hasFocus());
    EXPECT_EQ(j->vgSituacao, Situacao::Incluindo);
    j->opMeio[1]->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([j] { return j->opMeio[1]->hasFocus(); }, 2000));
    QTest::keyClick(j->opMeio[1], Qt::Key_Escape);
    EXPECT_EQ(j->vgSituacao, Situacao::Navegando);
    menu("mnuIncluir");
    EXPECT_EQ(j->cbList->currentText(), QStringLiteral("  19.200 bps"));
    // One place under one label: the speed list for a serial equipment, the IP box for
    // TCP/IP, nothing for the active server.
    const struct {
        int opcao;
        int rotulo;
        bool lista, ip;
    } meios[] = {{1, 3098, false, true}, {2, 3098, false, false}, {0, 3147, true, false}};
    auto* rotuloIp = j->findChild<QLabel*>(QStringLiteral("Label1_7"));
    ASSERT_TRUE(rotuloIp);
    for (const auto& m : meios) {
        SCOPED_TRACE(m.opcao);
        j->opMeio[m.opcao]->click();
        EXPECT_EQ(rotuloIp->text(), TextoRes(m.rotulo));
        EXPECT_EQ(rotuloIp->isVisible(), m.lista || m.ip);
        EXPECT_EQ(j->cbList->isVisible(), m.lista);
        EXPECT_EQ(j->campo(7)->isVisible(), m.ip);
    }
    // The same model and serial as another equipment is refused.
    dialogos->limpa();
    j->campo(1)->setText(QStringLiteral("KM1"));
    j->campo(0)->setText(QStringLiteral("A"));
    j->campo(4)->setText(QStringLiteral("7"));
    menu("mnuGravar");
    EXPECT_TRUE(mostrou(3160));
    EXPECT_EQ(j->vgSituacao, Situacao::Incluindo);
    // Address 0 on a serial medium: the address message.
    dialogos->limpa();
    j->campo(0)->setText(QStringLiteral("C"));
    j->campo(4)->setText(QStringLiteral("0"));
    menu("mnuGravar");
    EXPECT_EQ(j->Ctrl_Error, 4);
    j->campo(4)->setText(QStringLiteral("9"));
    // A link chosen through the picker: 3 -> 2, saved with the plan copied.
    sql(QStringLiteral("UPDATE EQUIP SET COLETA_AUTO=1, COLETA_INTER=30 WHERE CODIGO=2"));
    ASSERT_TRUE(escolheVinculo(j->botSelEquipRel, 1));
    EXPECT_EQ(j->lbRelac->text(), QStringLiteral("A - KM1"));
    menu("mnuGravar");
    menu("mnuCancelar");
    // The new row is added; the rows the grid shows stay as they were.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP")), 3);
    const int novo = int(conta(QStringLiteral("SELECT CODIGO FROM EQUIP WHERE SERIE='C'")));
    ASSERT_GT(novo, 2);
    EXPECT_EQ(conta(QStringLiteral("SELECT EQUIP_REL_CONSUMO FROM EQUIP WHERE CODIGO=?"), {novo}), 1);
    // 1 -> 2 -> new -> 1 would close a cycle: refused.
    sql(QStringLiteral("UPDATE EQUIP SET EQUIP_REL_CONSUMO=? WHERE CODIGO=2"), {novo});
    menu("mnuPrimeiro");
    ASSERT_EQ(j->registros().Valor(QStringLiteral("CODIGO")).toInt(), 1);
    menu("mnuModificar");
    ASSERT_TRUE(escolheVinculo(j->botSelEquipRel, 2));
    dialogos->limpa();
    menu("mnuGravar");
    EXPECT_TRUE(mostrou(3161));
    menu("mnuCancelar");
    EXPECT_EQ(conta(QStringLiteral("SELECT COALESCE(EQUIP_REL_CONSUMO,0) FROM EQUIP WHERE CODIGO=1")), 0);
}

TEST_F(JanelasCadastroTeste, FalhaAposGravarNaoDeixaLinhaNova)
{
    sql(QStringLiteral("CREATE EXCEPTION EX_TESTE 'recusado'"));
    sql(QStringLiteral("CREATE TRIGGER TR_TESTE FOR EQUIP BEFORE UPDATE AS BEGIN EXCEPTION EX_TESTE; END"));
    menu("mnuCadEquip");
    frmEquip* j = janela<frmEquip>("frmEquip");
    ASSERT_TRUE(j);
    menu("mnuIncluir");
    // A model with named inputs: the save runs its name statement, which fails.
    j->campo(1)->setText(QStringLiteral("KM4300T"));
    j->campo(0)->setText(QStringLiteral("X1"));
    j->campo(4)->setText(QStringLiteral("3"));
    menu("mnuGravar");
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP")), 0);
}

TEST_F(JanelasCadastroTeste, SelecaoDeRegistrosResultados)
{
    sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Alfa')"));
    sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('002','Beta')"));
    enum Acao { Selecionar, Nenhum, Todos, Novo, NovoVazio, Cancelar };
    const struct {
        Acao acao;
        bool selecionou;
        const char* registro;
        bool fechado;
    } casos[] = {{Selecionar, true, "002", true}, {Nenhum, true, "***", true}, {Todos, true, "", true},
                 {Novo, true, "003)", true},      {NovoVazio, false, "", false}, {Cancelar, false, "antes", true}};
    for (const auto& c : casos) {
        frmSelReg2 d(principal.get());
        d.RegistroSelecionado = QStringLiteral("antes");
        d.TituloPesq = TextoRes(152);
        d.botNovoReg->setVisible(true);
        d.ProcRec = [&] { return c.acao == Novo ? QStringLiteral("003)") : QString(); };
        ASSERT_TRUE(d.PrepSelecao(db(), QStringLiteral("Clientes"), QStringLiteral("Nome"), {}, QStringLiteral("002"),
                                  true, false, {TextoRes(1180), TextoRes(1185)},
                                  {QStringLiteral("CODIGO"), QStringLiteral("NOME")}));
        EXPECT_EQ(d.windowTitle(), TextoRes(152) + QStringLiteral(" (Seleção)"));
        EXPECT_TRUE(d.Grid()->model()->headerData(1, Qt::Horizontal).toString().endsWith(QStringLiteral("  \\/")));
        d.open();
        switch (c.acao) {
        case Selecionar: d.botSelecionar->click(); break;
        case Nenhum: d.botNenhum->click(); break;
        case Todos: d.todos(); break;
        case Novo:
        case NovoVazio: d.botNovoReg->click(); break;
        case Cancelar: d.botCancelar->click(); break;
        }
        EXPECT_EQ(d.Selecionou, c.selecionou) << int(c.acao);
        EXPECT_EQ(d.RegistroSelecionado, QLatin1String(c.registro)) << int(c.acao);
        EXPECT_EQ(!d.isVisible(), c.fechado) << int(c.acao);
        if (c.acao == Selecionar) {
            EXPECT_EQ(d.clCampos, (QVariantList{QStringLiteral("002"), QStringLiteral("Beta")}));
        }
    }
    EXPECT_EQ(registro.le(QStringLiteral("SelReg"), QStringLiteral("Clientes"), {}), QStringLiteral("ANOME"));
}

TEST_F(JanelasCadastroTeste, InstalacoesCriaRenomeiaExcluiEMove)
{
    equip(1, QStringLiteral("KM1"), QStringLiteral("A"));
    // the description typed into the program's input box: one character, then a name
    const RespondeDialogos caixas({QStringLiteral("x"), QStringLiteral("Fábrica D'Oeste")});
    frmCadInstala d(principal.get());
    d.nova();
    EXPECT_TRUE(mostrou(76));  // one character refused, asked again
    ASSERT_EQ(d.lsInstala->count(), 1);
    d.lsInstala->setCurrentRow(0);
    EXPECT_TRUE(d.botModif->isEnabled());
    EXPECT_TRUE(d.botExcluir->isEnabled());
    ASSERT_EQ(d.lsEquip[1]->count(), 1);
    d.lsEquip[1]->item(0)->setCheckState(Qt::Checked);
    d.move(0);
    EXPECT_EQ(conta(QStringLiteral("SELECT COD_INSTALA FROM EQUIP WHERE CODIGO=1")), 1);
    EXPECT_EQ(d.lsEquip[0]->count(), 1);
    dialogos->responde(Dialogos::Sim);
    d.exclui();
    EXPECT_EQ(d.lsInstala->count(), 0);
    EXPECT_FALSE(d.botModif->isEnabled());
    EXPECT_FALSE(d.botExcluir->isEnabled());
    EXPECT_EQ(conta(QStringLiteral("SELECT COD_INSTALA FROM EQUIP WHERE CODIGO=1")), 0);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM INSTALACAO")), 0);
}

TEST_F(JanelasCadastroTeste, InstalacoesModalPeloMenuCadastro)
{
    equip(1, QStringLiteral("KM1"), QStringLiteral("A"));
    equip(2, QStringLiteral("KM1"), QStringLiteral("B"));
    const RespondeDialogos caixas({QStringLiteral("Fábrica D'Oeste"), QStringLiteral("Galpão 2")});
    auto instalaDe = [&](int codigo) {
        return conta(QStringLiteral("SELECT COALESCE(COD_INSTALA,0) FROM EQUIP WHERE CODIGO=?"), {codigo});
    };
    auto marca = [](QListWidget* l, int linha) { l->item(linha)->setCheckState(Qt::Checked); };
    // Should the dialog not close by itself, it is closed so the test ends.
    QTimer guarda;
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    guarda.start(30000);
    QPointer<frmCadInstala> aberto;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmCadInstala*>(QApplication::activeModalWidget());
        if (!d) {
            ADD_FAILURE() << "the installations dialog is not the modal window";
            return;
        }
        aberto = d;
        modal = d->isModal() && d->isVisible();
        d->botIncluir->click();
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM INSTALACAO WHERE DESC_INSTALA=?"),
                        {QStringLiteral("Fábrica D'Oeste")}), 1);
        EXPECT_EQ(d->lsInstala->count(), 1);
        d->lsInstala->setCurrentRow(0);
        EXPECT_TRUE(d->botModif->isEnabled());
        const qint32 codigo = conta(QStringLiteral("SELECT COD_INSTALA FROM INSTALACAO WHERE DESC_INSTALA=?"),
                                    {QStringLiteral("Fábrica D'Oeste")});
        EXPECT_GT(codigo, 0);
        // Both equipment in, then the first one out again.
        EXPECT_EQ(d->lsEquip[1]->count(), 2);
        marca(d->lsEquip[1], 0);
        marca(d->lsEquip[1], 1);
        d->botMove[0]->click();
        EXPECT_EQ(instalaDe(1), codigo);
        EXPECT_EQ(instalaDe(2), codigo);
        EXPECT_EQ(d->lsEquip[0]->count(), 2);
        EXPECT_EQ(d->lsEquip[1]->count(), 0);
        marca(d->lsEquip[0], 0);
        d->botMove[1]->click();
        EXPECT_EQ(instalaDe(1), 0);
        EXPECT_EQ(instalaDe(2), codigo);
        EXPECT_EQ(d->lsEquip[0]->count(), 1);
        // Renamed: the same code under the new description.
        d->botModif->click();
        EXPECT_EQ(conta(QStringLiteral("SELECT COD_INSTALA FROM INSTALACAO WHERE DESC_INSTALA=?"),
                        {QStringLiteral("Galpão 2")}), codigo);
        EXPECT_EQ(d->lsInstala->currentItem() ? d->lsInstala->currentItem()->text() : QString(),
                  QStringLiteral("Galpão 2"));
        // Deleted: its member goes back to none, nothing stays chosen.
        dialogos->responde(Dialogos::Sim);
        d->botExcluir->click();
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM INSTALACAO")), 0);
        EXPECT_EQ(instalaDe(2), 0);
        EXPECT_EQ(d->lsInstala->count(), 0);
        EXPECT_FALSE(d->botModif->isEnabled());
        EXPECT_FALSE(d->botExcluir->isEnabled());
        d->botFechar->click();
    });
    menu("mnuCadInstala");
    EXPECT_TRUE(modal);
    EXPECT_TRUE(guarda.isActive()) << "closed by the guard";
    // The dialog is unloaded when it closes, and the menu opens a fresh one.
    EXPECT_TRUE(aberto.isNull());
    // two input boxes: the new description, then the rename offering the one it had
    ASSERT_EQ(caixas.caixas.size(), 2);
    EXPECT_EQ(caixas.caixas[1].oferecido, QStringLiteral("Fábrica D'Oeste"));
}

TEST_F(JanelasCadastroTeste, TextosEmEspanhol)
{
    modGeral::vgLingua = 30000;
    // Captions as the Spanish column of the string table has them.
    const struct {
        const char* item;
        const char* nome;
        const char* titulo;
    } casos[] = {{"mnuCadEquip", "frmEquip", "Equipos"},
                 {"mnuCadCli", "frmCliente", "Clientes"},
                 {"mnuCadFxTensao", "frmFxTensao", "Franjas de Tensión"}};
    for (const auto& c : casos) {
        menu(c.item);
        QWidget* j = janela<QWidget>(c.nome);
        ASSERT_TRUE(j) << c.nome;
        EXPECT_TRUE(j->windowTitle().startsWith(QString::fromUtf8(c.titulo))) << j->windowTitle().toStdString();
    }
    frmEquip* e = janela<frmEquip>("frmEquip");
    EXPECT_EQ(e->rotulo(0)->text(), QStringLiteral("Nº Serie :"));
    // A validation message: the same model and serial as another equipment.
    equip(1, QStringLiteral("KM1"), QStringLiteral("A"));
    principal->areaMdi()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(e->parentWidget()));
    menu("mnuIncluir");
    e->campo(1)->setText(QStringLiteral("KM1"));
    e->campo(0)->setText(QStringLiteral("A"));
    e->campo(4)->setText(QStringLiteral("7"));
    dialogos->limpa();
    menu("mnuGravar");
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(dialogos->mostradas().first().texto,
              QStringLiteral("Ya existe otro equipo con esta REFERENCIA y este Nº SERIE."));
    menu("mnuCancelar");
    modGeral::vgLingua = 0;
}

// A window whose rows cannot be read reports it through the error report, and the
// answer decides: Retry reads again, Abort or Ignore unload the window.
class DialogosCarga : public DialogosRoteiro {
public:
    DialogosCarga() : DialogosRoteiro(true) {}
    std::function<void()> antesDeResponder;
    Resposta mostra(const Mensagem& m) override
    {
        if (antesDeResponder && m.botoes == AbortarRepetirIgnorar)
            antesDeResponder();
        return DialogosRoteiro::mostra(m);
    }
};

// A link picker whose list cannot be read goes to the error report, and the answer
// decides: Abort leaves the dialog shut, Ignore opens it empty, Retry reads the list again.
TEST_F(JanelasCadastroTeste, VinculoSemListaVaiAoRelatoDeErro)
{
    equip(1, QStringLiteral("KM1"), QStringLiteral("A"));
    equip(2, QStringLiteral("KM1"), QStringLiteral("B"));
    // The deduction link's column is gone: the picker cannot filter on it.
    sql(QStringLiteral("ALTER TABLE EQUIP DROP EQUIP_FILIADO"));
    menu("mnuCadEquip");
    frmEquip* j = janela<frmEquip>("frmEquip");
    ASSERT_TRUE(j);
    menu("mnuPrimeiro");
    menu("mnuModificar");
    const struct {
        Dialogos::Resposta resposta;
        bool colunaVolta;  // the column is back before the answer
        bool abriu;
        int linhas;
    } casos[] = {{Dialogos::Abortar, false, false, 0},
                 {Dialogos::Ignorar, false, true, 0},
                 {Dialogos::Repetir, true, true, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(int(c.resposta));
        DialogosCarga d;
        d.antesDeResponder = [&] {
            if (c.colunaVolta)
                sql(QStringLiteral("ALTER TABLE EQUIP ADD EQUIP_FILIADO INTEGER"));
        };
        d.responde(c.resposta);
        bool abriu = false;
        int linhas = -1;
        QTimer vigia;
        vigia.setInterval(20);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            auto* s = qobject_cast<frmSelReg2*>(QApplication::activeModalWidget());
            if (!s)
                return;
            vigia.stop();
            abriu = true;
            linhas = s->Grid()->model() ? s->Grid()->model()->rowCount() : 0;
            s->botCancelar->click();
        });
        vigia.start();
        j->botSelEquipFilho->click();
        vigia.stop();
        int relatos = 0;
        for (const auto& m : d.mostradas())
            if (m.botoes == Dialogos::AbortarRepetirIgnorar) {
                ++relatos;
                EXPECT_TRUE(m.texto.contains(QStringLiteral("frmEquip, botSelEquipFilho_Click"))) << m.texto.toStdString();
            }
        EXPECT_EQ(relatos, 1);
        EXPECT_EQ(abriu, c.abriu);
        if (c.abriu) {
            EXPECT_EQ(linhas, c.linhas);
        }
        EXPECT_EQ(j->vgSituacao, Situacao::Modificando);
        d.antesDeResponder = {};
        Dialogos::instala(dialogos.get());
    }
}

TEST_F(JanelasCadastroTeste, FalhaNaCargaVaiAoRelatoDeErro)
{
    const struct {
        Dialogos::Resposta resposta;
        bool recriaAntes;  // the table is back before the answer
        bool aberta;
    } casos[] = {{Dialogos::Abortar, false, false},
                 {Dialogos::Ignorar, false, false},
                 {Dialogos::Repetir, true, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(int(c.resposta));
        // The occurrence codes' table is gone: the window cannot read its rows.
        sql(QStringLiteral("DROP TABLE TABOCORRE"));
        DialogosCarga d;
        // The report is answered with the ordinary pointer, and none stays behind.
        bool ampulhetaNoRelato = false;
        d.antesDeResponder = [&] {
            ampulhetaNoRelato = QApplication::overrideCursor() != nullptr;
            if (c.recriaAntes)
                sql(QStringLiteral("CREATE TABLE TABOCORRE (CODIGO VARCHAR(2) NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(58))"));
        };
        d.responde(c.resposta);
        menu("mnuTabEve");
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        int relatos = 0;
        for (const auto& m : d.mostradas())
            if (m.botoes == Dialogos::AbortarRepetirIgnorar) {
                ++relatos;
                EXPECT_TRUE(m.texto.contains(QStringLiteral("frmTabEve, Form_Load"))) << m.texto.toStdString();
            }
        EXPECT_EQ(relatos, 1);
        EXPECT_FALSE(ampulhetaNoRelato);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        frmTabEve* j = janela<frmTabEve>("frmTabEve");
        EXPECT_EQ(j != nullptr, c.aberta);
        if (j) {
            EXPECT_TRUE(j->registros().IsOpen());
            qobject_cast<QMdiSubWindow*>(j->parentWidget())->close();
            QCoreApplication::processEvents();
        } else {
            sql(QStringLiteral("CREATE TABLE TABOCORRE (CODIGO VARCHAR(2) NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(58))"));
        }
        EXPECT_TRUE(principal->areaMdi()->subWindowList().isEmpty());
        d.antesDeResponder = {};
        Dialogos::instala(dialogos.get());
    }
}

} // namespace
