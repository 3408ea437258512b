// The programming window on an embedded database: the pages and fields of each model, the
// stored programme, the programme files and the cloud file; where the send is concerned,
// communication on with the device simulated on 127.0.0.1 (ModBus TCP).
#include "JanelaProgramaTeste.h"
#include "DialogoArquivo.h"
#include "BancoPrograma.h"
#include "BancoTeste.h"
#include "Banco.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "LinkFixture.h"
#include "Programa.h"
#include "Regional.h"
#include "RegistroJanelas.h"
#include "Textos.h"
#include "frmProgram.h"
#include "ContextoLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

void RegistraJanelasProgramacao(const std::shared_ptr<ContextoLink>& link);

using namespace Programacao;

namespace {

TEST(JanelaPrograma, SemEquipamentoAvisaEFecha)
{
    DialogosRoteiro dialogos(true);
    dialogos.defineSemRoteiro(Dialogos::Ok);
    BancoTeste banco;
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    const auto link_ = std::make_shared<ContextoLink>();
    RegistraJanelasProgramacao(link_);
    ASSERT_TRUE(RegistroJanelas::existe(QStringLiteral("frmProgram")));

    QWidget* w = RegistroJanelas::cria(QStringLiteral("frmProgram"), nullptr);
    auto* janela = qobject_cast<frmProgram*>(w);
    ASSERT_NE(janela, nullptr);
    janela->show();
    EXPECT_EQ(janela->cbEquip->count(), 0);
    EXPECT_FALSE(janela->botEnviar->isEnabled());
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas().first().texto, TextoRes(21200));
    janela->botFechar->click();
    EXPECT_FALSE(janela->isVisible());
    delete janela;
}

class JanelaEquip : public LinkTeste
{
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        link().servicos.texto = [](int n) { return TextoRes(n); };
        dialogos.defineSemRoteiro(Dialogos::Ok);
        ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
        CadastraModelos(banco.db(), {"KM7300C", "KM7600C", "KM8330R", "KM4350T", "KM4800T", "KM7800C"});
        janela = std::make_unique<frmProgram>(link_, nullptr, banco.db());
    }
    void TearDown() override
    {
        janela.reset();
        tcp.reset();
        LinkTeste::TearDown();
    }

    // The simulated device on 127.0.0.1 as every registered equipment's; it answers as the
    // one modeloNoSimulador makes it.
    void ligaSimulador()
    {
        tcp = std::make_unique<SimuladorTcp>(&dev, SimuladorTcp::ModbusTcp);
        ASSERT_TRUE(tcp->escuta());
        defineTcpDireto(link(), false);
        QSqlQuery q(banco.db());
        ASSERT_TRUE(q.prepare("UPDATE EQUIP SET PORTA = ?"));
        q.addBindValue(int(tcp->porta()));
        ASSERT_TRUE(q.exec());
        dev.versao = QStringLiteral("2.10");
        dev.defineRelogio(QDateTime::currentDateTime());
        dev.holding[44] = 0;
        dev.holding[2143] = 0;
    }
    // The device becomes the registered equipment of that model (serial "00012" and its code).
    void modeloNoSimulador(const QString& ref)
    {
        for (int i = 0; i < janela->cbEquip->count(); ++i)
            if (janela->cbEquip->itemText(i).endsWith(ref)) {
                dev.modelo = ref;
                dev.serie = QStringLiteral("00012%1").arg(janela->cbEquip->itemData(i).toInt());
                return;
            }
        ADD_FAILURE() << "not listed: " << ref.toStdString();
    }
    // Communication on with the chosen equipment; true once the device identified.
    bool comunicacaoLigada()
    {
        janela->ckComm->setChecked(true);
        return QTest::qWaitFor([&] { return Identificado(*janela); }, 20000);
    }

    void escolhe(const QString& ref) { EscolheModelo(*janela, ref); }
    QList<int> abasVisiveis() const
    {
        QList<int> r;
        for (int p = 0; p < janela->SSTabCtl->count(); ++p)
            if (janela->SSTabCtl->isTabVisible(p))
                r << p;
        return r;
    }
    QLineEdit* caixa(const QString& c) const { return CaixaTexto(*janela, c); }
    void digita(const QString& c, const QString& t) { Digita(*janela, c, t); }
    void gravaPrograma(int codigo, const QString& texto)
    {
        ASSERT_TRUE(GravaProgramaGravado(banco.db(), codigo, texto));
    }

    RegionalVirgula regional;
    DialogosRoteiro dialogos{true};
    BancoTeste banco;
    DispositivoSimulado dev{0, 1};
    std::unique_ptr<SimuladorTcp> tcp;
    std::unique_ptr<frmProgram> janela;
};

// The pages each model shows, and the fields of a model that its rules hide or disable.
TEST_F(JanelaEquip, PaginasECamposPorModelo)
{
    struct {
        const char* ref;
        QList<int> abas;
        const char* oculto;      // a field hidden for this model (nullptr: none checked)
        const char* desabilitado;
    } casos[] = {
        {"KM7300C", {0, 4, 5, 6}, "TxBox(56)", nullptr},
        {"KM7600C", {0, 2, 3, 5}, nullptr, nullptr},
        {"KM8330R", {0, 1, 5}, nullptr, nullptr},
        {"KM4350T", {0, 1, 5, 7}, "TxBox(93)", "cbTipoCh(0)"},
        {"KM4800T", {7}, nullptr, nullptr},
    };
    ASSERT_EQ(janela->cbEquip->count(), 6);
    for (const auto& k : casos) {
        SCOPED_TRACE(k.ref);
        escolhe(QLatin1String(k.ref));
        EXPECT_EQ(abasVisiveis(), k.abas);
        EXPECT_TRUE(k.abas.contains(janela->SSTabCtl->currentIndex()));
        if (k.oculto) {
            ASSERT_NE(Controle(*janela, QLatin1String(k.oculto)), nullptr);
            EXPECT_FALSE(VisivelNaPagina(*janela, QLatin1String(k.oculto)));
        }
        if (k.desabilitado) {
            ASSERT_NE(Controle(*janela, QLatin1String(k.desabilitado)), nullptr);
            EXPECT_FALSE(Controle(*janela, QLatin1String(k.desabilitado))->isEnabledTo(janela.get()));
        }
        // Communication off: nothing to read or send, the copy buttons follow the model.
        EXPECT_FALSE(janela->botReceber->isEnabled());
        EXPECT_FALSE(janela->botEnviar->isEnabled());
        EXPECT_TRUE(janela->botSalvar->isEnabled());
    }

    // The page the operator is on stays while the lists reshape the form.
    escolhe(QStringLiteral("KM8330R"));
    janela->SSTabCtl->setCurrentIndex(5);
    qobject_cast<QComboBox*>(Controle(*janela, "cbTipoCh(0)"))->setCurrentIndex(1);
    EXPECT_EQ(janela->SSTabCtl->currentIndex(), 5);
}

// Each field and each spinner is one widget of its name; the timed-recording times are
// typed without a spinner, whose names belong to the maximum and minimum powers.
TEST_F(JanelaEquip, CadaControleUmWidget)
{
    for (const CampoJanela& c : CamposJanela())
        for (const QString& nome : {c.controle, c.spin})
            if (!nome.isEmpty()) {
                EXPECT_EQ(janela->findChildren<QWidget*>(nome).size(), 1) << nome.toStdString();
            }
    struct {
        const char* caixa;
        const char* spin;  // nullptr: none beside the box
    } const casos[] = {{"TxBox(52)", nullptr}, {"TxBox(53)", nullptr}, {"TxBox(61)", "Upd1(52)"}, {"TxBox(62)", "Upd1(53)"}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caixa);
        QWidget* caixa = Controle(*janela, QLatin1String(k.caixa));
        ASSERT_NE(caixa, nullptr);
        const QList<QSpinBox*> vizinhos = caixa->parentWidget()->findChildren<QSpinBox*>();
        if (!k.spin) {
            EXPECT_TRUE(vizinhos.isEmpty());
        } else {
            ASSERT_EQ(vizinhos.size(), 1);
            EXPECT_EQ(vizinhos.first()->objectName(), QLatin1String(k.spin));
        }
    }
}

// The fields as the keyboard meets them: Enter moves on to the next control and presses
// none of the window's buttons; Backspace just after the colon of a time only steps back
// over it, the mask putting the colon back.
TEST_F(JanelaEquip, EnterEBackspaceNosCampos)
{
    const auto naPagina = [this](QWidget* w) {
        QWidget* pagina = w;
        while (pagina && janela->SSTabCtl->indexOf(pagina) < 0)
            pagina = pagina->parentWidget();
        ASSERT_NE(pagina, nullptr);
        janela->SSTabCtl->setCurrentWidget(pagina);
        w->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }, 2000));
    };
    escolhe(QStringLiteral("KM7300C"));
    janela->show();
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    auto* regHor = qobject_cast<QCheckBox*>(Controle(*janela, "ckRegHor"));
    ASSERT_NE(regHor, nullptr);
    regHor->setChecked(true);
    QLineEdit* hora = caixa(QStringLiteral("TxBox(52)"));
    ASSERT_NE(hora, nullptr);
    naPagina(hora);
    hora->selectAll();
    QTest::keyClicks(hora, QStringLiteral("0730"));
    EXPECT_EQ(hora->text(), QStringLiteral("07:30"));
    hora->setCursorPosition(3);
    QTest::keyClick(hora, Qt::Key_Backspace);
    EXPECT_EQ(hora->text(), QStringLiteral("07:30"));
    EXPECT_EQ(hora->cursorPosition(), 2);

    const qsizetype mostradas = dialogos.mostradas().size();
    QTest::keyClick(hora, Qt::Key_Return);
    EXPECT_FALSE(hora->hasFocus());
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(dialogos.mostradas().size(), mostradas);
    EXPECT_EQ(hora->text(), QStringLiteral("07:30"));
}

// Choosing an equipment shows its stored programme; a complete copy frees the send once the
// device is identified, an old-format one without the newer fields shows its values but
// does not.
TEST_F(JanelaEquip, ProgramaGravadoNaEscolha)
{
    ligaSimulador();
    if (HasFatalFailure())
        return;
    ValoresForma v = ValoresForma::Vazia();
    v.versao = QStringLiteral("2.10");
    v.upd1[3] = 94;
    v.txbox[3] = QStringLiteral("94");
    v.txbox[87] = QStringLiteral("usuário|a=b%");
    gravaPrograma(3, MontaTextoPrograma(ItensPrograma(v, false, QDateTime::currentDateTime())));
    gravaPrograma(1, QStringLiteral("VERSAO=1.00|UPD1-3=92|TxBox-3=92|MODO=1"));
    QSqlQuery q(banco.db());
    ASSERT_TRUE(q.exec("UPDATE EQUIP SET LOCALIZACAO = 'Subestação 2' WHERE CODIGO = 3"));

    escolhe(QStringLiteral("KM8330R"));
    EXPECT_EQ(janela->lbLocal->text(), "Subestação 2");
    EXPECT_EQ(caixa("TxBox(3)")->text(), "94");
    EXPECT_EQ(qobject_cast<QSpinBox*>(Controle(*janela, "Upd1(3)"))->value(), 94);
    EXPECT_EQ(caixa("TxBox(87)")->text(), "usuário|a=b%");
    EXPECT_TRUE(janela->lbStRec->text().startsWith(TextoRes(9873)));
    modeloNoSimulador(QStringLiteral("KM8330R"));
    ASSERT_TRUE(comunicacaoLigada()) << janela->Painel(PainelLink::Stat).toStdString();
    EXPECT_EQ(caixa("TxBox(3)")->text(), "94");
    EXPECT_TRUE(janela->botEnviar->isEnabled());

    modeloNoSimulador(QStringLiteral("KM7300C"));
    escolhe(QStringLiteral("KM7300C"));
    EXPECT_EQ(caixa("TxBox(3)")->text(), "92");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Identificado(*janela); }, 20000)) << janela->Painel(PainelLink::Stat).toStdString();
    EXPECT_FALSE(janela->botEnviar->isEnabled()) << "an old copy lacks fields the send writes";
}

// Save, change, load: the file restores the form exactly (the password excepted); a file
// of an unregistered equipment or without the extension is refused.
TEST_F(JanelaEquip, ArquivoProgramaIdaEVolta)
{
    // Communication on throughout, the device following the choice: a loaded file frees
    // the send at once.
    ligaSimulador();
    if (HasFatalFailure())
        return;
    QTemporaryDir pasta;
    modeloNoSimulador(QStringLiteral("KM8330R"));
    escolhe(QStringLiteral("KM8330R"));
    ASSERT_TRUE(comunicacaoLigada()) << janela->Painel(PainelLink::Stat).toStdString();
    digita("TxBox(3)", "93");
    digita("TxBox(87)", "broker|x=y%z ção");
    digita("TxBox(88)", "segredo");
    qobject_cast<QComboBox*>(Controle(*janela, "cbBaudRate"))->setCurrentIndex(2);
    qobject_cast<QCheckBox*>(Controle(*janela, "ckColCirc"))->setChecked(true);
    QMap<QString, QString> antes = Formulario(*janela);

    // The save dialog offers the equipment's name; a name typed without the ending gets it.
    const RespostaArquivo salvo = RespondeArquivo(pasta.path(), QStringLiteral("copia"), [&] { janela->botSalvar->click(); });
    ASSERT_TRUE(salvo.aberto);
    EXPECT_EQ(salvo.modo, QFileDialog::AcceptSave);
    EXPECT_EQ(salvo.oferecido, NomeArquivoPrograma("KM8330R", "000123"));
    EXPECT_TRUE(salvo.fechou) << salvo.aviso.toStdString();
    ASSERT_TRUE(QFile::exists(pasta.filePath("copia.PRS")));
    EXPECT_FALSE(QFile::exists(pasta.filePath("copia")));
    QFile f(pasta.filePath("copia.PRS"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("segredo"));

    // Another equipment chosen meanwhile: loading adopts the file's one.
    modeloNoSimulador(QStringLiteral("KM7600C"));
    escolhe(QStringLiteral("KM7600C"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Identificado(*janela); }, 20000)) << janela->Painel(PainelLink::Stat).toStdString();
    EXPECT_FALSE(janela->botEnviar->isEnabled());
    modeloNoSimulador(QStringLiteral("KM8330R"));
    const RespostaArquivo aberto =
        RespondeArquivo(pasta.path(), QStringLiteral("copia.PRS"), [&] { janela->botCarregar->click(); });
    ASSERT_TRUE(aberto.aberto);
    EXPECT_EQ(aberto.modo, QFileDialog::AcceptOpen);
    EXPECT_TRUE(aberto.fechou) << aberto.aviso.toStdString();
    EXPECT_TRUE(janela->cbEquip->currentText().endsWith("KM8330R"));
    QMap<QString, QString> depois = Formulario(*janela);
    const QString senha = QStringLiteral("TxBox(%1)").arg(kTxBoxSenha);
    antes.remove(senha);
    depois.remove(senha);
    EXPECT_EQ(Diferencas(antes, depois), "");
    EXPECT_EQ(caixa("TxBox(3)")->text(), "93");
    EXPECT_EQ(caixa("TxBox(87)")->text(), "broker|x=y%z ção");
    EXPECT_TRUE(janela->botEnviar->isEnabled());
    EXPECT_EQ(janela->Painel(PainelLink::Stat), "PRS");

    struct {
        const char* nome;
        int mensagem;
    } recusas[] = {{"copia.txt", 9764}, {"outro.PRS", 6295}};
    QFile::copy(pasta.filePath("copia.PRS"), pasta.filePath("outro.PRS"));
    QFile::copy(pasta.filePath("copia.PRS"), pasta.filePath("copia.txt"));
    {
        QFile o(pasta.filePath("outro.PRS"));
        ASSERT_TRUE(o.open(QIODevice::ReadWrite));
        QByteArray t = o.readAll().replace("000123", "999999");
        o.resize(0);
        o.write(t);
    }
    for (const auto& r : recusas) {
        SCOPED_TRACE(r.nome);
        dialogos.limpa();
        const RespostaArquivo escolhido =
            RespondeArquivo(pasta.path(), QLatin1String(r.nome), [&] { janela->botCarregar->click(); });
        ASSERT_TRUE(escolhido.aberto);
        EXPECT_TRUE(escolhido.fechou) << escolhido.aviso.toStdString();
        ASSERT_EQ(dialogos.mostradas().size(), 1);
        EXPECT_TRUE(dialogos.mostradas().first().texto.startsWith(TextoRes(r.mensagem)));
    }
}

// The cloud file fills the MQTT page of the controller; the password box shows masks.
TEST_F(JanelaEquip, ArquivoCloudPreencheAPagina12)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("cloud.txt");
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Configurações de Conexão / Serial: 000126\r\nUsuário:\r\nmedidor\r\nSenha:\r\n"
                               "pw#1\r\nHost:\r\nmqtt.exemplo\r\nID:\r\nc1\r\nPorta:\r\n8884\r\nTópico Pub:\r\np\r\n"
                               "Tópico Sub:\r\ns\r\nQos:\r\n2\r\nSSL: [X]")
                    .toUtf8());
    }
    escolhe(QStringLiteral("KM7800C"));
    EXPECT_TRUE(janela->SSTabCtl->isTabVisible(12)) << "MQTT is the first protocol";
    EXPECT_FALSE(janela->botSalvar->isEnabled());
    EXPECT_FALSE(janela->botCarregar->isEnabled());
    dialogos.responde(Dialogos::Sim);
    const RespostaArquivo escolhido =
        RespondeArquivo(pasta.path(), QStringLiteral("cloud.txt"), [&] { janela->botLerServFile->click(); });
    ASSERT_TRUE(escolhido.aberto);
    EXPECT_EQ(escolhido.modo, QFileDialog::AcceptOpen);
    EXPECT_TRUE(escolhido.fechou) << escolhido.aviso.toStdString();
    EXPECT_EQ(caixa("TxBox(87)")->text(), "medidor");
    EXPECT_EQ(caixa("TxBox(89)")->text(), "mqtt.exemplo");
    EXPECT_EQ(caixa("TxBox(97)")->text(), "8884");
    EXPECT_EQ(caixa("TxBox(88)")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(caixa("TxBox(88)")->text(), "pw#1");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(Controle(*janela, "ckSSL"))->isChecked());
    ASSERT_FALSE(dialogos.mostradas().isEmpty());
    EXPECT_FALSE(dialogos.mostradas().last().texto.contains("pw#1"));
}

}  // namespace
