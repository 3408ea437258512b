// The measurement-family reports from the main window's report menu to a preview and a
// PDF: MED (nine quantities give the landscape MED1, eight the portrait MED2), DEMANDA,
// CH and RELCONSCOL over generated registers, the PDF text through pdftotext -layout
// against the goldens in golden/ (QUELMAR_REESCREVE_GOLDEN=1 rewrites them).
#include "MenuRelatorioTeste.h"
#include "RelatorioPdfTeste.h"
#include "modRelat.h"
#include "data/Dialeto.h"
#include "data/Equipamento.h"
#include "platform/Relogio.h"
#include "RelogioFixo.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "shell/desktop/RegistroLocal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Seeds a database with generated readings for three meters, then drives the report form from the
// menu and checks what comes out of it. A fixture fills the register tables, sets the globals the
// reports depend on and opens the main window last. The first test runs a table of cases, each of
// which selects a meter through globals, fills the form in a callback, and compares the preview's
// report code and PDF text with expected values. The second goes through the preview's PDF button
// and its save dialog. Both rely on the readings falling on this day and the next.
const QDate kDiaMedidas(2024, 6, 3);  // a Monday

// Shared fixture: the goldens depend on the exact rows inserted here, so changing a value, a time
// or a meter changes the expected PDF text.
class MedidasMenuTeste : public MenuRelatorioTeste {
protected:
    // The base set-up comes first because the inserts need its database. The two report globals
    // are saved before they are overwritten, and the main window opens once rows and globals are
    // in place.
    void SetUp() override
    {
        MenuRelatorioTeste::SetUp();
        // 7: three-phase in star, every 15 min with a gap and an outage; 8: a KM7600C
        // every minute; 9: three-phase in delta every 10 min
        const struct {
            int cod;
            const char* ref;
            const char* serie;
            const char* ligacao;
        } equips[] = {{7, "KM4100T", "00101", "Y"}, {8, "KM7600C", "00102", "Y"}, {9, "KM4100T", "00103", "D"}};
        for (const auto& e : equips)
            sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,MEIO,ENDER,TAXA,COD_INSTALA,INTEGRA,LIGACAO) "
                               "VALUES (?,?,?,'Quadro','S',1,4,0,15,?)"),
                {e.cod, QString::fromLatin1(e.ref), QString::fromLatin1(e.serie), QString::fromLatin1(e.ligacao)});
        // a voltage transformer on 7 offers the secondary voltage; one row has TP 0
        sql(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP,RELTP) VALUES (7,2)"));
        const QString ins = QStringLiteral(
            "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,FREQ,TP,LIGACAO,CONS_ATIVO,"
            "CONS_REATIVO,CARGAS1,CARGAS2,DEM_ATIVA,DEM_REATIVA) VALUES (?,'000',?,?,?,?,?,?,?,?,?,?,?,60,?,?,?,?,?,?,?,?)");
        const QVariant nulo;
        // Eleven readings from 17:00 to 19:45, with 18:15 left out. They cross the 18:00:00 limit
        // set below. Current on R climbs from 10 to 21 while S carries half of it and T a quarter,
        // so a swapped phase column shows up in the text; S also has a negative power factor.
        for (int i = 0; i < 12; ++i) {
            if (i == 5)
                continue;  // a gap of 30 minutes
            const QDateTime t = QDateTime(kDiaMedidas, QTime(17, 0)).addSecs(i * 900);
            const double c = 10 + i;
            // The readings at 18:45 and 19:00 get codes 05 and 06, every other one 01.
            const QString cod = i == 7 ? QStringLiteral("05") : i == 8 ? QStringLiteral("06") : QStringLiteral("01");
            sql(ins, {7, t, cod, 220 + i % 3, c, 0.92, 221, c / 2, -0.85, 219, c / 4, 1, i == 3 ? QVariant(0) : QVariant(2),
                      QStringLiteral("Y"), nulo, nulo, nulo, nulo, nulo, nulo});
        }
        // Only the R columns are filled; S and T stay null. The consumption counters rise with
        // each minute, from 1000 to 1009.5 active and from 200 to 201.9 reactive, and this is the
        // only meter whose MEDIDAS rows carry consumption, load and demand values.
        for (int i = 0; i < 20; ++i) {
            const QDateTime t = QDateTime(kDiaMedidas, QTime(8, 0)).addSecs(i * 60);
            sql(ins, {8, t, QStringLiteral("01"), 127, 5 + i % 4, 0.9, nulo, nulo, nulo, nulo, nulo, nulo, 1,
                      QStringLiteral("Y"), 1000 + i * 0.5, 200 + i * 0.1, QStringLiteral("11000000"),
                      QStringLiteral("00001111"), 5 + i % 4, 2});
        }
        // These six rows lie on the second day, 09:00 to 09:50, so a report limited to the first
        // day would miss this meter entirely.
        for (int i = 0; i < 6; ++i) {
            const QDateTime t = QDateTime(kDiaMedidas.addDays(1), QTime(9, 0)).addSecs(i * 600);
            sql(ins, {9, t, QStringLiteral("01"), 380, 20, 0.95, 380, 20, 0.95, 380, 20, 0.95, 1, QStringLiteral("D"), nulo,
                      nulo, nulo, nulo, nulo, nulo});
        }
        // Two readings a day, at 10:00 and 11:00. Column names, placeholders and bound values grow
        // together in the inner loops; a column added to one of the three must be added to the
        // others in the same position.
        for (int d = 0; d < 2; ++d)
            for (int h = 0; h < 2; ++h) {
                QString cols = QStringLiteral("COD_EQUIP,CLIENTE,DATA,CHV_TR,CHV_TS,CHV_TT"), vals = QStringLiteral("7,'000',?,?,?,?");
                QVariantList v{QDateTime(kDiaMedidas.addDays(d), QTime(10 + h, 0)), 3.0 + d + h, 2.5, 2.0};
                for (int o = 3; o <= 19; o += 2)
                    for (const char* f : {"R", "S", "T"}) {
                        cols += QStringLiteral(",CHV_%1%2").arg(o).arg(QLatin1String(f));
                        vals += QStringLiteral(",?");
                        // The value encodes its column: order 5 on phase S gives 0.5 + 0.01 =
                        // 0.51. Order 3 follows the day instead, so on the second day phase T
                        // gives 2.5 + 0.02 = 2.52.
                        v << (o == 3 ? 1.5 + d : 0.1 * o) + (f[0] == 'R' ? 0 : f[0] == 'S' ? 0.01 : 0.02);
                    }
                sql(QStringLiteral("INSERT INTO CH (%1) VALUES (%2)").arg(cols, vals), v);
            }
        // two channels over two days; channel 1 supplies energy
        for (int porta = 0; porta < 2; ++porta)
            for (int d = 0; d < 2; ++d)
                for (int h = 0; h < 2; ++h)
                    sql(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CONS_ATIVO,CONS_REATIVO,"
                                       "CONS_ATIVO_FORNECIDO,CONS_REATIVO_FORNECIDO) VALUES (7,'000',?,?,?,?,?,?)"),
                        {QDateTime(kDiaMedidas.addDays(d), QTime(6 + h * 6, 0)), porta, 100 * (porta + 1) + d * 10 + h,
                         50 * (porta + 1) + d + h, porta ? -(20.0 + d + h) : 0.0, porta ? -(5.0 + d) : 0.0});
        modGeral::vgEmpresa = QStringLiteral("Empresa Teste");
        DefineEmpresaTeste();
        // Must stay ahead of the assignments below, or Restaura would put the test's own values
        // back.
        setPAntes = modGeral::vgSetP;
        ptAntes = modGeral::vgPT;
        modGeral::vgSetP = 0.92;
        modGeral::vgPT[1] = QStringLiteral("18:00:00");
        modGeral::vgPT[4] = QStringLiteral("21:00:00");
        AbrePrincipal();
    }
    // Undoes the changes to vgSetP and vgPT, which are global and would otherwise carry over into
    // later tests in the same process.
    void Restaura() override
    {
        modGeral::vgSetP = setPAntes;
        modGeral::vgPT = ptAntes;
        modEquipamento::MontaDescricoes();
    }
    double setPAntes = 0;
    decltype(modGeral::vgPT) ptAntes;
};

TEST_F(MedidasMenuTeste, RelatoriosDoMenuAoPdf)
{
    // Holds the clock at a fixed moment, so text that depends on the current time cannot drift
    // away from the goldens.
    RelogioFixo relogio(QDateTime(QDate(2024, 7, 1), QTime(8, 0, 0)), true);
    struct Caso {
        const char* item;
        const char* serie;
        QList<int> itens;  // ticked quantities
        const char* fases;
        bool corrente;     // CH: current instead of voltage
        int lingua;
        const char* codigo;  // report file the run used
        const char* golden;
    } casos[] = {
        {"mnuRelMed", "00101", {1, 2, 3, 4, 5, 6, 8, 12, 15}, "1111", false, 0, "MED1", "MED1_pt.txt"},
        {"mnuRelMed", "00101", {1, 3, 5, 8, 9, 13, 15, 18}, "1001", false, 0, "MED2", "MED2_pt.txt"},
        {"mnuRelMed", "00101", {1, 3, 5, 8, 9, 13, 15, 18}, "1001", false, 30000, "MED2", "MED2_es.txt"},
        {"mnuRelMed", "00103", {1, 5, 15, 16, 17}, "1111", false, 0, "MED2", "MED2_triangulo_pt.txt"},
        {"mnuRelMed", "00102", {1, 3, 5, 8}, "1111", false, 0, "MED2", "MED2_km7600c_pt.txt"},
        {"mnuRelDemanda", "00101", {1, 2, 3, 4, 5, 6, 7, 8, 9, 12}, "1011", false, 0, "DEMANDA1", "DEMANDA1_pt.txt"},
        {"mnuRelDemanda", "00102", {4, 8, 10, 13}, "1000", false, 0, "DEMANDA2", "DEMANDA2_pt.txt"},
        {"mnuRelCH", "00101", {}, "1111", false, 0, "CH", "CH_pt.txt"},
        {"mnuRelConsumos", "00101", {}, "1111", false, 0, "RELCONSCOL", "RELCONSCOL_pt.txt"},
    };
    QTemporaryDir pasta;
    // Previews stay open from one case to the next, so the count must grow by exactly one per run
    // and the newest is the last in the list.
    int mostrados = 0;
    for (const auto& c : casos) {
        modGeral::vgLingua = c.lingua;
        modEquipamento::MontaDescricoes();
        // Looks up the model by serial number, so the selected pair always matches an inserted
        // meter: 00102 gives KM7600C.
        QSqlQuery q(banco->db());
        q.prepare(QStringLiteral("SELECT REF FROM EQUIP WHERE SERIE=?"));
        q.addBindValue(QString::fromLatin1(c.serie));
        ASSERT_TRUE(q.exec() && q.next());
        modGeral::vgRefSel = q.value(0).toString();
        modGeral::vgSerieSel = QString::fromLatin1(c.serie);
        dialogos->limpa();
        ASSERT_TRUE(RodaRelatorio(c.item, [&](frmRelatorio* f) {
            f->DTPick0->setDate(kDiaMedidas);
            f->DTPick1->setDate(kDiaMedidas.addDays(1));
            f->EdBox2->setText(QStringLiteral("00:00:00"));
            f->EdBox3->setText(QStringLiteral("23:59:59"));
            for (int i = 0; i < f->lsCampos->count(); ++i) {
                QListWidgetItem* it = f->lsCampos->item(i);
                // Matches on the quantity number kept in the item's user data, not on its row, and
                // clears whatever is not listed, so ticks the form sets by default do not leak
                // into the case.
                it->setCheckState(c.itens.contains(it->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
            }
            for (int i = 0; i < 4; ++i)
                if (f->ckFase[i]->isEnabled())
                    f->ckFase[i]->setChecked(c.fases[i] == '1');
            (c.corrente ? f->Option1_1 : f->Option1_0)->setChecked(true);
        })) << c.golden;
        // Reported without stopping, so the text of an unexpected message is seen even when the
        // preview check below then ends the test.
        for (const auto& m : dialogos->mostradas())
            ADD_FAILURE() << c.golden << ": " << m.texto.toStdString();
        const QList<frmCRPreview*> p = previews();
        ASSERT_EQ(p.size(), ++mostrados) << c.golden;
        EXPECT_EQ(p.last()->pNomeRel, QString::fromLatin1(c.codigo)) << c.golden;
        {
            // the measurement and demand rows reach the report in memory: no work table
            QSqlQuery t(banco->db());
            ASSERT_TRUE(t.exec(QStringLiteral("SELECT COUNT(*) FROM TMP_REL_MED")) && t.next());
            EXPECT_EQ(t.value(0).toInt(), 0) << c.golden;
        }
        // Named after the golden rather than the report code, because several cases share MED2 and
        // would overwrite each other in the folder.
        const QString pdf = pasta.filePath(QString::fromLatin1(c.golden) + QStringLiteral(".pdf"));
        ASSERT_TRUE(p.last()->salvaPdf(pdf)) << c.golden;
        ConfereGolden(pdf, c.golden);
    }
}

}  // namespace

namespace {

// "Salvar como PDF" of the first report of the session offers the report asked for, not
// its page layout, and a name typed without an ending is saved as a PDF file.
TEST_F(MedidasMenuTeste, SalvarComoPdfPropoeORelatorioEAcrescentaAExtensao)
{
    struct Caso {
        const char* item;
        QList<int> itens;
        const char* proposto;
    } casos[] = {
        {"mnuRelMed", {1, 3, 5}, "MED.pdf"},
        {"mnuRelDemanda", {4, 8}, "DEMANDA.pdf"},
    };
    QTemporaryDir pasta;
    for (const Caso& c : casos) {
        modGeral::vgRefSel = QStringLiteral("KM4100T");
        modGeral::vgSerieSel = QStringLiteral("00101");
        // Closes the window around each earlier preview, so that exactly one remains after the run
        // and the button found below belongs to it.
        for (frmCRPreview* p : previews())
            p->parentWidget()->close();
        ASSERT_TRUE(RodaRelatorio(c.item, [&](frmRelatorio* f) {
            f->DTPick0->setDate(kDiaMedidas);
            f->DTPick1->setDate(kDiaMedidas.addDays(1));
            for (int i = 0; i < f->lsCampos->count(); ++i) {
                QListWidgetItem* it = f->lsCampos->item(i);
                it->setCheckState(c.itens.contains(it->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
            }
        })) << c.item;
        const QList<frmCRPreview*> p = previews();
        ASSERT_EQ(p.size(), 1) << c.item;
        auto* botao = p.last()->findChild<QAbstractButton*>(QStringLiteral("botPdf"));
        ASSERT_NE(botao, nullptr);

        const QString nu = pasta.filePath(QStringLiteral("relatorio_%1").arg(QString::fromLatin1(c.item)));
        QString proposto;
        bool escolheu = false;
        // the save dialog: the user reads the name offered, goes to the folder and types a
        // name without an ending
        QTimer escolha;
        escolha.setInterval(20);
        QObject::connect(&escolha, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            // Stopped before typing, so a later tick cannot type into the dialog a second time.
            escolha.stop();
            auto* nome = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // Without the name field the dialog is dismissed, letting the click return; the test
            // then fails on escolheu instead of hanging.
            if (!nome) {
                dlg->reject();
                return;
            }
            // Read before the folder change and the clearing, which can alter the offered name.
            proposto = nome->text();
            dlg->setDirectory(pasta.path());
            nome->clear();
            QTest::keyClicks(nome, QFileInfo(nu).fileName());
            QTest::keyClick(nome, Qt::Key_Return);
            escolheu = true;
        });
        escolha.start();
        botao->click();
        escolha.stop();
        ASSERT_TRUE(escolheu) << c.item;
        EXPECT_EQ(proposto.toStdString(), c.proposto) << c.item;
        EXPECT_FALSE(QFileInfo::exists(nu)) << c.item;
        // The size is 0 for a missing file as well as an empty one, so this single check covers
        // both.
        EXPECT_GT(QFileInfo(nu + QStringLiteral(".pdf")).size(), 0) << c.item;
        EXPECT_TRUE(dialogos->mostradas().isEmpty()) << c.item;
    }
}

}  // namespace
