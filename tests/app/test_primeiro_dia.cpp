// A new user's first day, through the real program: start on an empty home (the program
// creates its own database), type the first client and the first equipment, collect from
// a simulated meter on 127.0.0.1 whose clock is three days off, collect again, leave with
// Sair and start again. Nothing here seeds a table or replaces a seam of the runs: the
// only stand-ins are the operator's answers to the questions and the meter itself.
#include "ArranqueTeste.h"
#include "MemoriaSimulada.h"
#include "Simuladores.h"

#include "data/Banco.h"
#include "archive/frmArqWiz.h"
#include "archive/frmResWiz.h"
#include "charts/desenho/SysGraf.h"
#include "charts/frmGrafMed.h"
#include "devicelink/ui/frmColeta.h"
#include "reports/frmRelatorio.h"
#include "reports/motor/frmCRPreview.h"
#include "platform/Caminhos.h"
#include "platform/Dialogos.h"
#include "registries/frmCliente.h"
#include "registries/frmEquip.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QStyle>
#include <QAbstractItemModel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWizard>
#include <functional>
#include <gtest/gtest.h>

namespace {

qint64 Conta(const QString& sql)
{
    QSqlQuery q(modData::vgConexao());
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

template <typename T>
T* JanelaMdi(Principal* p, const char* nome)
{
    for (QMdiSubWindow* s : p->areaMdi()->subWindowList())
        if (s->widget() && s->widget()->objectName() == QLatin1String(nome))
            return dynamic_cast<T*>(s->widget());
    return nullptr;
}

void Digita(QLineEdit* campo, const QString& texto)
{
    campo->setFocus();
    campo->selectAll();
    QTest::keyClick(campo, Qt::Key_Delete);
    QTest::keyClicks(campo, texto);
}

// A collection has ended as the user sees it: the start button back, the status line ready
// for the next run and the status panel saying that the collection ended.
bool ColetaTerminada(frmColeta* f)
{
    return f->botColetar()->isVisible() && !f->estado().coletando() && f->lbStatus()->text() == TextoRes(20109)
           && f->Painel(PainelLink::Stat).startsWith(TextoRes(20110));
}

class PrimeiroDia : public CasaVazia {
protected:
    bool perguntou(int texto) const
    {
        for (const auto& m : dialogos.mostradas())
            if (m.texto.contains(TextoRes(texto)))
                return true;
        return false;
    }
};

TEST_F(PrimeiroDia, DoBancoVazioAColetaEDeVolta)
{
    // The meter: a KM8530R on ModBus TCP with its catalogue's memory, 40 records of the
    // last days, and its clock three days behind.
    DispositivoSimulado dev(0, 1);
    dev.modelo = QStringLiteral("KM8530R");
    dev.versao = QStringLiteral("2.30");
    dev.defineRelogio(QDateTime::currentDateTime().addDays(-3));
    MemoriaSimulada mem(dev);
    mem.defineMedidas(1000, 5399);
    mem.defineOcorrencias(6400, 100);
    mem.defineHarmonicos(6600, 1999, 64);
    mem.defineFatos(220, 100, 1);
    GeradorMedidas g(7, QDateTime::currentDateTime().addDays(-2), 900);
    g.tensaoNominal = 127;
    g.correnteMaxima = 40;
    g.escalaCorrente = 0.2;
    mem.gravaMedidas(g, 40);
    SimuladorTcp tcp(&dev, SimuladorTcp::ModbusTcp);
    ASSERT_TRUE(tcp.escuta());

    auto app = Arranca(true);
    Principal* p = app->principal();
    ASSERT_TRUE(p);
    ASSERT_TRUE(modGeral::vgBancoAberto);
    EXPECT_TRUE(QFile::exists(modGeral::vgCaminhoBanco)) << modGeral::vgCaminhoBanco.toStdString();
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")), 0);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP")), 0);

    // The first client, typed.
    Menu(p, "mnuCadCli");
    auto* cli = JanelaMdi<frmCliente>(p, "frmCliente");
    ASSERT_TRUE(cli);
    Menu(p, "mnuIncluir");
    ASSERT_TRUE(cli->campo(1)->isEnabled());
    Digita(cli->campo(1), QStringLiteral("Fabrica Primeira"));
    Menu(p, "mnuGravar");
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE NOME='Fabrica Primeira'")), 1);

    // The first equipment, typed: the meter on TCP.
    QTest::keyClick(p->areaMdi()->activeSubWindow(), Qt::Key_F4, Qt::ControlModifier);
    QTest::qWait(50);
    EXPECT_TRUE(p->areaMdi()->subWindowList().isEmpty());
    Menu(p, "mnuCadEquip");
    auto* eq = JanelaMdi<frmEquip>(p, "frmEquip");
    ASSERT_TRUE(eq);
    Menu(p, "mnuIncluir");
    ASSERT_TRUE(eq->campo(1)->isEnabled());
    Digita(eq->campo(1), QStringLiteral("KM8530R"));
    Digita(eq->campo(0), dev.serie);
    Digita(eq->campo(2), QStringLiteral("Subestacao 1"));
    // A click on the option's circle (the button is wider than its circle and caption).
    QTest::mouseClick(eq->opMeio[1], Qt::LeftButton, {}, QPoint(8, eq->opMeio[1]->height() / 2));
    ASSERT_TRUE(eq->campo(7)->isEnabled());
    Digita(eq->campo(7), QStringLiteral("127.0.0.1"));
    Digita(eq->campo(6), QString::number(tcp.porta()));
    Digita(eq->campo(4), QStringLiteral("1"));
    dialogos.limpa();
    Menu(p, "mnuGravar");
    for (const auto& m : dialogos.mostradas())
        ADD_FAILURE() << "shown: " << m.texto.toStdString();
    ASSERT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE REF='KM8530R' AND MEIO='T'")), 1)
        << [] {
               QSqlQuery q(modData::vgConexao());
               q.exec(QStringLiteral("SELECT REF, SERIE, MEIO, IP, PORTA, ENDER FROM EQUIP"));
               QStringList l;
               while (q.next())
                   for (int i = 0; i < 6; ++i)
                       l << q.value(i).toString();
               return l.join(QLatin1Char('|')).toStdString();
           }();
    const qint64 codigo = Conta(QStringLiteral("SELECT CODIGO FROM EQUIP"));

    // Close both windows: the Arquivo items come back.
    for (QMdiSubWindow* s : p->areaMdi()->subWindowList())
        s->close();
    QTest::qWait(50);
    EXPECT_TRUE(p->acao(QStringLiteral("mnuOpcoes"))->isEnabled());

    // Collect: the clock three days off is asked about, Yes sets it and the log holds it.
    // The communication log is off until the user creates its folder: the program made none.
    const QString pastaLogs = Caminhos::logs();
    const QString arquivoLog = pastaLogs + QStringLiteral("/MLOG_")
                               + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".TXT");
    EXPECT_FALSE(QFileInfo::exists(pastaLogs));
    ASSERT_TRUE(QDir().mkpath(pastaLogs));
    QByteArray registrado;
    dialogos.limpa();
    ComModal(QStringLiteral("frmColeta"), [&](QWidget* w) {
        auto* f = qobject_cast<frmColeta*>(w);
        ASSERT_TRUE(f);
        ASSERT_EQ(f->cbEquip()->count(), 1);
        f->cbEquip()->setCurrentIndex(0);
        emit f->cbEquip()->activated(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->botColetar()->isEnabled(); }, 20000));
        EXPECT_EQ(f->lbLocal()->text(), QStringLiteral("Subestacao 1"));
        f->botColetar()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ColetaTerminada(f); }, 60000))
            << f->lbStatus()->text().toStdString();
        QFile primeiro(arquivoLog);
        ASSERT_TRUE(primeiro.open(QIODevice::ReadOnly)) << arquivoLog.toStdString();
        registrado = primeiro.readAll();
        primeiro.close();
        // Again, after the user removed the log's folder: nothing new, a handful of
        // requests, and neither a log nor its folder.
        ASSERT_TRUE(QDir(pastaLogs).removeRecursively());
        mem.leituras.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->botColetar()->isEnabled(); }, 10000));
        f->botColetar()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ColetaTerminada(f); }, 60000))
            << f->lbStatus()->text().toStdString();
        EXPECT_LE(mem.leituras.size(), 12);
        EXPECT_FALSE(QFileInfo::exists(pastaLogs));
        f->botFechar()->click();
    });
    Menu(p, "mnuColeta");
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=%1").arg(codigo)), 40);
    EXPECT_LE(qAbs(dev.relogio().secsTo(QDateTime::currentDateTime())), 120);
    // The device's clock written (function 6 to its clock registers) after Yes.
    bool escreveuRelogio = false;
    QByteArray enviados;
    for (const QByteArray& l : registrado.split('\n')) {
        if (l.contains("Snd"))
            enviados += l.left(80) + '\n';
        escreveuRelogio = escreveuRelogio || (l.contains("Snd: ") && l.contains(" 01 06 00 1"));
    }
    EXPECT_TRUE(escreveuRelogio) << enviados.left(3000).toStdString();
    EXPECT_TRUE(perguntou(20113));

    // The measurement chart, with the client window open beside it: it comes up in front
    // with the collected points, and stays in front after its build.
    Menu(p, "mnuCadCli");
    Menu(p, "mnuGrafMed");
    auto* graf = JanelaMdi<frmGrafMed>(p, "frmGrafMed");
    ASSERT_TRUE(graf);
    ASSERT_EQ(graf->cbEquip->count(), 1);
    graf->cbPer->setCurrentIndex(0);
    graf->DTPick[0]->setDate(QDate::currentDate().addDays(-3));
    graf->EdBox3->setText(QStringLiteral("00:00:00"));
    graf->DTPick[1]->setDate(QDate::currentDate());
    graf->EdBox4->setText(QStringLiteral("23:59:59"));
    QTest::mouseClick(graf->botExecutar, Qt::LeftButton);
    QTest::qWait(50);
    ASSERT_TRUE(p->areaMdi()->activeSubWindow());
    EXPECT_EQ(p->areaMdi()->activeSubWindow()->widget(), graf);
    EXPECT_GT(graf->grafico(1).qPontos(), 0);
    for (QMdiSubWindow* s : p->areaMdi()->subWindowList())
        s->close();
    QTest::qWait(50);

    // The measurement report of those days, to a PDF that holds the collected voltages.
    bool relatorio = false;
    QTimer::singleShot(0, [&] {
        frmRelatorio* f = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<frmRelatorio*>(w); r && r->isVisible())
                f = r;
        ASSERT_TRUE(f);
        relatorio = true;
        f->DTPick0->setDate(QDate::currentDate().addDays(-3));
        f->DTPick1->setDate(QDate::currentDate());
        f->EdBox2->setText(QStringLiteral("00:00:00"));
        f->EdBox3->setText(QStringLiteral("23:59:59"));
        for (int i = 0; i < f->lsCampos->count(); ++i)
            f->lsCampos->item(i)->setCheckState(i < 4 ? Qt::Checked : Qt::Unchecked);
        f->botOK->click();
    });
    Menu(p, "mnuRelMed");
    ASSERT_TRUE(relatorio);
    frmCRPreview* preview = nullptr;
    for (QMdiSubWindow* s : p->areaMdi()->subWindowList())
        if (auto* pv = qobject_cast<frmCRPreview*>(s->widget()))
            preview = pv;
    ASSERT_TRUE(preview);
    const QString pdf = casa_.filePath(QStringLiteral("medicoes.pdf"));
    ASSERT_TRUE(preview->salvaPdf(pdf));
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(texto.readAllStandardOutput()).contains(dev.serie));
    for (QMdiSubWindow* s : p->areaMdi()->subWindowList())
        s->close();
    QTest::qWait(50);

    // Transport archive of the equipment, and its restore: the rows are there once.
    QTemporaryDir destino;
    auto assistente = [&](const char* menu, const QString& nome, const std::function<void(QWizard*)>& passos) {
        ComModal(nome, [&](QWidget* w) {
            auto* wz = qobject_cast<QWizard*>(w);
            ASSERT_TRUE(wz);
            passos(wz);
            QCoreApplication::processEvents();
            if (wz->isVisible())
                static_cast<QDialog*>(wz)->done(QDialog::Rejected);
        });
        Menu(p, menu);
    };
    assistente("mnuArqTransp", QStringLiteral("frmArqWiz"), [&](QWizard* w) {
        w->findChild<QRadioButton*>(QStringLiteral("opTipo%1").arg(int(modArquivo::TipoArquivo::Transporte)))->click();
        w->findChild<QCheckBox*>(QStringLiteral("ckConfig"))->setChecked(false);
        w->next();
        w->findChild<QCheckBox*>(QStringLiteral("ckTdEquip"))->setChecked(true);
        w->next();
        EXPECT_EQ(w->findChild<QDateEdit*>(QStringLiteral("dtFim"))->date(), QDate::currentDate());
        w->findChild<QDateEdit*>(QStringLiteral("dtInicio"))->setDate(QDate::currentDate().addDays(-5));
        w->next();
        w->findChild<QLineEdit*>(QStringLiteral("edPasta"))->setText(destino.path());
        w->next();
        w->button(QWizard::FinishButton)->click();
    });
    const QStringList copias = QDir(destino.path()).entryList(QDir::Files);
    ASSERT_EQ(copias.size(), 1);
    assistente("mnuRestaura", QStringLiteral("frmResWiz"), [&](QWizard* w) {
        w->findChild<QRadioButton*>(QStringLiteral("opTipo%1").arg(int(modArquivo::TipoArquivo::Transporte)))->click();
        w->next();
        w->findChild<QLineEdit*>(QStringLiteral("edArquivo"))->setText(QDir(destino.path()).filePath(copias.first()));
        w->next();
        w->next();
        w->button(QWizard::FinishButton)->click();
    });
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS")), 40);

    // Sair, and start again: the data and the main window's place are kept.
    const QRect geometria = p->geometry();
    Menu(p, "mnuSair");
    QTest::qWait(100);
    app.reset();
    modGeral::vgIniciado = false;
    app = Arranca(false);
    p = app->principal();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->geometry(), geometria);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS")), 40);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM CLIENTES")), 1);
    p->fechaPorCodigo();
}

// A new user whose program speaks Spanish: the database its first start creates describes
// the occurrence codes in Spanish (the event table shows those texts).
TEST_F(PrimeiroDia, BancoCriadoEmEspanholDescreveAsOcorrenciasEmEspanhol)
{
    GravaConfig(QStringLiteral("Seleção"), QStringLiteral("Linggem"), QStringLiteral("30000"));
    auto app = Arranca(true);
    Principal* p = app->principal();
    ASSERT_TRUE(p);
    ASSERT_EQ(modGeral::vgLingua, 30000);
    const struct {
        const char* codigo;
        const char* descricao;
    } casos[] = {{"02", "Tensión Alta Fase R"}, {"20", "Secuencia de Fases Invertida"}, {"32", "Falta de Energía"},
                 {"99", "Prueba"}};
    for (const auto& c : casos) {
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("SELECT DESCRICAO FROM TABOCORRE WHERE CODIGO=?"));
        q.addBindValue(QLatin1String(c.codigo));
        ASSERT_TRUE(q.exec() && q.next()) << c.codigo;
        EXPECT_EQ(q.value(0).toString(), QString::fromUtf8(c.descricao)) << c.codigo;
    }
    p->fechaPorCodigo();
}

// A site whose database was created in Portuguese switches to Spanish: at the next start
// the occurrence descriptions still as the program seeded them are in Spanish, one the
// user edited is kept as edited; the event table shows each description on one line.
TEST_F(PrimeiroDia, OcorrenciasSeguemALinguaMasNaoOTextoDoUsuario)
{
    auto app = Arranca(true);
    Principal* p = app->principal();
    ASSERT_TRUE(p);
    ASSERT_EQ(modGeral::vgLingua, 0);
    const auto descricao = [](const char* codigo) {
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("SELECT DESCRICAO FROM TABOCORRE WHERE CODIGO=?"));
        q.addBindValue(QLatin1String(codigo));
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("(none)");
    };
    ASSERT_EQ(descricao("02"), QStringLiteral("Tensão Alta Fase R"));
    QSqlQuery editada(modData::vgConexao());
    ASSERT_TRUE(editada.exec(QStringLiteral("UPDATE TABOCORRE SET DESCRICAO='Sobretensão no painel 3' WHERE CODIGO='03'")));
    Menu(p, "mnuSair");
    QTest::qWait(100);
    app.reset();
    modGeral::vgIniciado = false;

    GravaConfig(QStringLiteral("Seleção"), QStringLiteral("Linggem"), QStringLiteral("30000"));
    app = Arranca(false);
    p = app->principal();
    ASSERT_TRUE(p);
    ASSERT_EQ(modGeral::vgLingua, 30000);
    const struct {
        const char* codigo;
        const char* descricao;
    } casos[] = {{"02", "Tensión Alta Fase R"}, {"03", "Sobretensão no painel 3"}, {"32", "Falta de Energía"},
                 {"99", "Prueba"}};
    for (const auto& c : casos)
        EXPECT_EQ(descricao(c.codigo), QString::fromUtf8(c.descricao)) << c.codigo;

    Menu(p, "mnuTabEve");
    auto* eventos = JanelaMdi<QWidget>(p, "frmTabEve");
    ASSERT_TRUE(eventos);
    auto* grade = eventos->findChild<QTableView*>();
    ASSERT_TRUE(grade);
    const QFontMetrics fm(grade->font());
    const int margem = 2 * (grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1);
    int linhas = 0;
    for (int l = 0; l < grade->model()->rowCount(); ++l) {
        const QString texto = grade->model()->index(l, 1).data().toString();
        if (texto == QStringLiteral("Sobretensão no painel 3"))
            continue;
        ++linhas;
        EXPECT_GE(grade->columnWidth(1), fm.horizontalAdvance(texto) + margem) << texto.toStdString();
    }
    EXPECT_GT(linhas, 10);
    p->fechaPorCodigo();
}

}  // namespace
