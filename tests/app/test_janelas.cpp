// The settings dialog's modes, the main window's file commands and its timer that
// removes left-over archive files.
#include "Principal.h"
#include "frmConfig.h"

#include "RegistroLocal.h"
#include "platform/Dialogos.h"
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
    for (const char* n : {"W1_a.db", "WX_b.db", "outro.db"}) {
        QFile f(pasta.filePath(QString::fromLatin1(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    p.tmSQLite()->setInterval(10);
    p.tmSQLite()->start();
    QTest::qWait(60);
    EXPECT_FALSE(pasta.exists(QStringLiteral("W1_a.db")));
    EXPECT_FALSE(pasta.exists(QStringLiteral("WX_b.db")));
    EXPECT_TRUE(pasta.exists(QStringLiteral("outro.db")));
    // With none left it stops at its next tick.
    EXPECT_FALSE(p.tmSQLite()->isActive());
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
