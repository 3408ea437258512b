// The settings dialog's modes, the main window's file commands and its timer that
// removes left-over archive files.
#include "Principal.h"
#include "frmConfig.h"

#include "RegistroLocal.h"
#include "RegistroMemoria.h"
#include "platform/Dialogos.h"
#include "DialogosRoteiro.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Sistema.h"
#include "shell/Textos.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

class JanelasTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            antigos_.append(qgetenv(v));
            qputenv(v, dir_.path().toUtf8());
        }
        RegistroLocal::instala(&registro);
        modGeral::vgLingua = 0;
    }
    void TearDown() override
    {
        int i = 0;
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            qputenv(v, antigos_.at(i++));
        RegistroLocal::instala(nullptr);
    }
    QTemporaryDir dir_;
    QList<QByteArray> antigos_;
    RegistroMemoria registro;
    DialogosRoteiro dialogos{true};
};

TEST_F(JanelasTeste, ConfiguracaoSoBanco)
{
    modGeral::vgSenhaBanco = QStringLiteral("segredo");
    frmConfig dlg;
    dlg.pSoBanco = true;
    dlg.show();
    EXPECT_EQ(dlg.SSTab1->currentIndex(), 1);
    dlg.SSTab1->setCurrentIndex(0);
    EXPECT_EQ(dlg.SSTab1->currentIndex(), 1);
    dlg.SSTab1->setCurrentIndex(2);
    EXPECT_EQ(dlg.SSTab1->currentIndex(), 1);
    EXPECT_FALSE(dlg.Frame2->isEnabled());
    EXPECT_FALSE(dlg.Frame3->isEnabled());
    // The stored password is never put in the field.
    EXPECT_TRUE(dlg.EdBox[1]->text().isEmpty());
    EXPECT_FALSE(dlg.dados().senhaDigitada.has_value());
    // A server with an instance name is refused first; the dialog stays.
    dlg.EdBox[4]->setText(QStringLiteral("srv\\inst"));
    dlg.botOk->click();
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas().at(0).texto, TextoRes(52));
    EXPECT_FALSE(dlg.aceito());
    EXPECT_TRUE(dlg.isVisible());
}

// OK refuses a password the settings cannot keep whole, and says so when the settings file
// cannot be written: in both cases the dialog stays open and nothing counts as accepted.
TEST_F(JanelasTeste, ConfiguracaoFicaAbertaQuandoNaoPodeGuardar)
{
    const struct {
        const char* nome;
        QString senha;
        bool arquivoEPasta;  // the settings file is a folder: it cannot be written
        int texto;
    } casos[] = {
        {"senha_longa", QString(30, QLatin1Char('a')), false, 9387},
        {"senha_com_espaco_no_fim", QStringLiteral("senha "), false, 9387},
        {"arquivo_nao_gravavel", QStringLiteral("nova"), true, 9386},
    };
    for (const auto& c : casos) {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        if (c.arquivoEPasta) {
            ASSERT_TRUE(QDir(config.path()).mkpath(QStringLiteral("Quelmar/Quelmar.conf"))) << c.nome;
        }
        dialogos.limpa();
        frmConfig dlg;
        dlg.pSoBanco = true;
        dlg.show();
        QTest::keyClicks(dlg.EdBox[1], c.senha);
        dlg.botOk->click();
        ASSERT_EQ(dialogos.mostradas().size(), 1) << c.nome;
        const QString esperado = c.texto == 9386 ? TextoRes(9386) + ArquivoConfiguracao() : TextoRes(c.texto);
        EXPECT_EQ(dialogos.mostradas().at(0).texto, esperado) << c.nome;
        EXPECT_FALSE(dlg.aceito()) << c.nome;
        EXPECT_TRUE(dlg.isVisible()) << c.nome;
    }
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
}

TEST_F(JanelasTeste, ConfiguracaoNormalAvisaNaAbaDoBanco)
{
    modGeral::vgEmpresa = QStringLiteral("ACME");
    frmConfig dlg;
    dlg.show();
    EXPECT_EQ(dlg.SSTab1->currentIndex(), 0);
    EXPECT_TRUE(dlg.Frame2->isEnabled());
    EXPECT_EQ(dlg.EdBox[3]->text(), QStringLiteral("ACME"));
    dlg.SSTab1->setCurrentIndex(1);
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas().at(0).texto, TextoRes(56));
    // Empty company name refused.
    dlg.EdBox[3]->clear();
    dlg.botOk->click();
    EXPECT_EQ(dialogos.mostradas().last().texto, TextoRes(53));
    EXPECT_FALSE(dlg.aceito());
}

// The company's boxes as the user types in them: the tax number gets its punctuation from
// its mask, and Backspace just after a mark only steps back over it; the state and the
// state registration come out in capitals; a short postal code is filled with zeros on the
// left when the box is left. OK stores them so.
TEST_F(JanelasTeste, ConfiguracaoMascarasDosDadosDaEmpresa)
{
    modGeral::vgEmpresa = QStringLiteral("ACME");
    frmConfig dlg;
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    const struct {
        int caixa;
        const char* digitado;
        const char* mostrado;  // after leaving the box
    } casos[] = {
        {6, "11222333000181", "11.222.333/0001-81"},
        {6, "11.222.333/0001-81", "11.222.333/0001-81"},
        {13, "sp", "SP"},
        {7, "isento 12", "ISENTO 12"},
        {10, "1234567", "01234567"},
        {10, "12a345-678", "12345678"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        QLineEdit* e = dlg.EdBox[c.caixa];
        e->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([e] { return e->hasFocus(); }, 2000));
        e->selectAll();
        QTest::keyClicks(e, QLatin1String(c.digitado));
        if (c.caixa == 6) {
            e->setCursorPosition(3);
            QTest::keyClick(e, Qt::Key_Backspace);
            EXPECT_EQ(e->cursorPosition(), 2);
        }
        QTest::keyClick(e, Qt::Key_Tab);
        EXPECT_FALSE(e->hasFocus());
        EXPECT_EQ(e->text(), QLatin1String(c.mostrado));
    }
    const DadosConfig d = dlg.dados();
    EXPECT_EQ(d.cnpj, QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(d.uf, QStringLiteral("SP"));
    EXPECT_EQ(d.inscEst, QStringLiteral("ISENTO 12"));
    EXPECT_EQ(d.cep, QStringLiteral("12345678"));
}

// The delay typed in its box (four digits at most), then the box left: the number is
// limited to 1..6000, never put back to the value the box had.
TEST_F(JanelasTeste, ConfiguracaoAtrasoLimitadoAoSairDaCaixa)
{
    modGeral::vgEmpresa = QStringLiteral("ACME");
    frmConfig dlg;
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.SSTab1->setCurrentIndex(2);
    const struct {
        const char* digitado;
        int valor;
    } casos[] = {{"9000", 6000}, {"0", 1}, {"250", 250}, {"6000", 6000}, {"12345", 1234}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        dlg.Upd1->setValue(300);
        dlg.Upd1->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.Upd1->hasFocus(); }, 2000));
        dlg.Upd1->selectAll();
        QTest::keyClicks(dlg.Upd1, QLatin1String(c.digitado));
        QTest::keyClick(dlg.Upd1, Qt::Key_Tab);
        EXPECT_EQ(dlg.Upd1->value(), c.valor);
        EXPECT_EQ(dlg.dados().atrasoRs485, c.valor);
    }
}

TEST_F(JanelasTeste, ManualAusenteDizOCaminhoProcurado)
{
    Principal p;
    p.acao(QStringLiteral("mnuManual"))->trigger();
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    const QString caminho = QCoreApplication::applicationDirPath() + QStringLiteral("/quelmar.chm");
    EXPECT_EQ(dialogos.mostradas().at(0).texto, TextoRes(710) + QLatin1Char('"') + caminho + QLatin1Char('"') + TextoRes(6785));
}

TEST_F(JanelasTeste, TemporizadorApagaArquivosDeArquivamento)
{
    Principal p;
    QDir pasta(PastaTemporaria());
    // Files this instance did not make stay: another instance's (in use there), one with no
    // process mark, one bearing this process's mark, and others.
    const QString alheio = QStringLiteral("WD_q%1-aB3dE9.db").arg(qint64(QCoreApplication::applicationPid()) + 1);
    const QString comMarca = QStringLiteral("W1_q%1-aB3dE9.db").arg(qint64(QCoreApplication::applicationPid()));
    for (const QString& n : {QStringLiteral("WX_b.db"), QStringLiteral("outro.db"), alheio, comMarca}) {
        QFile f(pasta.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto* tmSQLite = p.findChild<QTimer*>(QStringLiteral("tmSQLite"));
    ASSERT_NE(tmSQLite, nullptr);
    tmSQLite->setInterval(10);
    tmSQLite->start();
    // With none of its own left it stops at its next tick.
    EXPECT_TRUE(QTest::qWaitFor([tmSQLite] { return !tmSQLite->isActive(); }, 10000));
    EXPECT_TRUE(pasta.exists(QStringLiteral("WX_b.db")));
    EXPECT_TRUE(pasta.exists(alheio));
    EXPECT_TRUE(pasta.exists(comMarca));
    EXPECT_TRUE(pasta.exists(QStringLiteral("outro.db")));
}

} // namespace

namespace {

class GradeTeste : public QWidget, public ContratoFormFilho {
public:
    GradeTeste()
    {
        setObjectName(QStringLiteral("frmConTeste"));
        grade = new QTableView(this);
        auto* m = new QStandardItemModel(2, 3, this);
        m->setHorizontalHeaderLabels({QStringLiteral("DATA"), QStringLiteral("~INTERNO"), QStringLiteral("VALOR")});
        grade->setModel(m);
    }
    QWidget* formulario() override { return this; }
    QString nomeForm() const override { return objectName(); }
    QAbstractItemView* grid() override { return grade; }
    QTableView* grade;
};

TEST_F(JanelasTeste, RemontarAGradeMantemOcultasAsMarcadas)
{
    Principal p;
    auto* g = new GradeTeste;
    p.areaMdi()->addSubWindow(g)->show();
    p.areaMdi()->setActiveSubWindow(p.areaMdi()->subWindowList().first());
    for (int c = 0; c < 3; ++c)
        g->grade->setColumnHidden(c, true);
    p.acao(QStringLiteral("M_Grd_Constroi"))->trigger();
    EXPECT_FALSE(g->grade->isColumnHidden(0));
    EXPECT_TRUE(g->grade->isColumnHidden(1));
    EXPECT_FALSE(g->grade->isColumnHidden(2));
}

TEST_F(JanelasTeste, TamanhoMinimoNoEstadoNormal)
{
    Principal p;
    p.show();
    p.resize(200, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(p.width(), 10415 / 15);
    EXPECT_EQ(p.height(), 7580 / 15);
}

} // namespace
