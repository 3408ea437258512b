// The statistics and the consolidated installation reports from the main window's report
// menu to a preview and a PDF, whose text (pdftotext -layout) is compared with the goldens
// in golden/, in Portuguese and in Spanish. QUELMAR_REESCREVE_GOLDEN=1 rewrites them.
#include "Estatistica.h"
#include "MenuRelatorioTeste.h"
#include "RelatorioPdfTeste.h"
#include "modRelat.h"
#include "data/Dialeto.h"
#include "data/Equipamento.h"
#include "data/frmAdapta.h"
#include "data/ModelosEquipamento.h"
#include "platform/Relogio.h"
#include "RelogioFixo.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "shell/desktop/RegistroLocal.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QDateTime kDia(QDate(2024, 3, 4), QTime(0, 0));

class EstatMenuTeste : public MenuRelatorioTeste {
protected:
    void SetUp() override
    {
        MenuRelatorioTeste::SetUp();
        sql(QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA,DESC_INSTALA) VALUES (1,'Fábrica')"));
        for (int i = 0; i < 2; ++i)
            sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,MEIO,ENDER,TAXA,COD_INSTALA) "
                               "VALUES (?,'KM7600C',?,?,'S',1,4,1)"),
                {7 + i, QStringLiteral("0010%1").arg(i + 1), QStringLiteral("Quadro %1").arg(i + 1)});
        // the first meter records on the quarter hours, the second at :07
        const double fp[] = {0.92, -0.85, 0.99, -0.97, 0.98}, v[] = {220, 221.5, 219, 221.5, 220};
        const int d[] = {0, 10, 25, 0, 12};
        for (int i = 0; i < 5; ++i)
            registro_(7, kDia.addSecs(10 * 3600 + 900 * i), d[i], fp[i], 100 + 2 * i, 20 + i, v[i]);
        registro_(8, kDia.addSecs(10 * 3600 + 420), 5, 0.98, 50, 10, 220);
        registro_(8, kDia.addSecs(11 * 3600 + 420), 6, 0.98, 55, 12, 220);
        modGeral::vgEmpresa = QStringLiteral("Empresa");
        DefineEmpresaTeste();
        modGeral::vgPT = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QString(), QString()};
        modGeral::vgRefSel = QStringLiteral("KM7600C");
        modGeral::vgSerieSel = QStringLiteral("00101");
        AbrePrincipal();
    }
    void registro_(qint32 cod, const QDateTime& t, int dem, double fpr, double cons, double consR, double vr)
    {
        sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,DEM_ATIVA,DEM_REATIVA,"
                           "CONS_ATIVO,CONS_REATIVO,LIGACAO) VALUES (?,'000',?,'01',?,10,?,?,1,?,?,'Y')"),
            {cod, t, vr, fpr, dem, cons, consR});
    }
};

TEST_F(EstatMenuTeste, DoMenuAoPdf)
{
    RelogioFixo relogio(QDateTime(QDate(2024, 7, 1), QTime(8, 0, 0)), true);
    struct Caso {
        const char* item;
        int lingua;
        const char* golden;
        QList<int> itens;   // statistics items ticked
        const char* tabela; // the work table the preview shows
        int linhas;
    } casos[] = {
        {"mnuRelEstat", 0, "ESTAT_pt.txt", {1, 3, 15, 17, 18}, "TMP_REL_ESTAT", 5},
        {"mnuRelEstat", 30000, "ESTAT_es.txt", {1, 3, 15, 17, 18}, "TMP_REL_ESTAT", 5},
        {"mnuRelInstCon", 0, "CONS_INST_pt.txt", {}, "TMP_REL_INSTALA", 2},
        {"mnuRelInstCon", 30000, "CONS_INST_es.txt", {}, "TMP_REL_INSTALA", 2},
    };
    QTemporaryDir pasta;
    int mostrados = 0;
    for (const auto& c : casos) {
        modGeral::vgLingua = c.lingua;
        modEquipamento::MontaDescricoes();
        dialogos->limpa();
        dialogos->respondeTexto(QStringLiteral("12,5"));
        const bool estat = c.item == QLatin1String("mnuRelEstat");
        ASSERT_TRUE(RodaRelatorio(c.item, [&](frmRelatorio* f) {
            if (!estat) {
                f->cbSel1->setCurrentIndex(f->cbSel1->findData(1));
                emit f->cbSel1->activated(f->cbSel1->currentIndex());
            }
            f->DTPick0->setDate(kDia.date());
            f->DTPick1->setDate(kDia.date());
            f->EdBox2->setText(QStringLiteral("00:00:00"));
            f->EdBox3->setText(QStringLiteral("23:59:59"));
            if (estat) {
                ASSERT_EQ(f->lsEstat->count(), 18);
                for (int i = 0; i < f->lsEstat->count(); ++i)
                    f->lsEstat->item(i)->setCheckState(c.itens.contains(i + 1) ? Qt::Checked : Qt::Unchecked);
            }
        })) << c.item;
        for (const auto& m : dialogos->mostradas())
            ADD_FAILURE() << c.golden << ": " << m.texto.toStdString();
        EXPECT_EQ(dialogos->perguntasTexto().size(), estat ? 1 : 0) << c.golden;
        // the installed power answered is kept for the next reports
        if (estat) {
            EXPECT_DOUBLE_EQ(modRelat::LePotenciaInstalada(modGeral::vgFaixa.value(14)), 12.5) << c.golden;
        }
        const QList<frmCRPreview*> p = previews();
        ASSERT_EQ(p.size(), ++mostrados) << c.golden;
        {
            QSqlQuery q(banco->db());
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(c.tabela))));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toInt(), c.linhas) << c.golden;
        }
        const QString pdf = pasta.filePath(QString::fromLatin1(c.golden) + QStringLiteral(".pdf"));
        ASSERT_TRUE(p.last()->salvaPdf(pdf)) << c.golden;
        ConfereGolden(pdf, c.golden);
    }
}

// While the statistics are prepared, the progress window the dialog opens names the report
// and shows the phase of the run in its second line, then its gauge follows the reading and
// its first line counts the records read; its Cancel stops the run: told, no
// preview, the progress window gone and the dialog back with the user's choices. In both
// languages.
TEST_F(EstatMenuTeste, ProgressoECancelamentoPelaJanelaDoDialogo)
{
    {
        // a register every minute of the day, enough for the reading to look at the
        // events on its way
        QSqlDatabase db = banco->db();
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,LIGACAO) "
                                 "VALUES (7,'000',?,'01',220,10,0.9,'Y')"));
        for (int i = 0; i < 1400; ++i) {
            q.addBindValue(kDia.addSecs(60 * i + 30));
            ASSERT_TRUE(q.exec()) << i;
        }
        ASSERT_TRUE(db.commit());
    }
    for (const int lingua : {0, 30000}) {
        modGeral::vgLingua = lingua;
        modEquipamento::MontaDescricoes();
        dialogos->limpa();
        QStringList titulos;
        QList<int> gauges;
        // the window as first seen: its second line shows the phase of the run
        struct Visto {
            QString linha2;
            bool linha2Visivel;
        };
        std::optional<Visto> primeiro;
        bool gaugeVistoComContagem = false;
        bool cancelado = false;
        QTimer vigia;
        vigia.setInterval(0);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* p = qobject_cast<frmAdapta*>(w);
                if (!p || !p->isVisible())
                    continue;
                titulos << p->Label1->text();
                gauges << p->SGauge->value();
                if (!primeiro)
                    primeiro = Visto{p->Label2->text(), p->Label2->isVisible()};
                // the records read so far in the first line, the gauge in sight
                if (p->Label1->text().endsWith(TextoRes(681)) && p->SGauge->isVisible())
                    gaugeVistoComContagem = true;
                if (!cancelado && gaugeVistoComContagem && p->SGauge->value() > 0 && p->Command1->isEnabled()) {
                    cancelado = true;
                    p->Command1->click();
                }
            }
        });
        bool voltou = false;
        ASSERT_TRUE(ExecutaItem("mnuRelEstat", [&](frmRelatorio* f) {
            ASSERT_NE(f, nullptr);
            f->DTPick0->setDate(kDia.date());
            f->DTPick1->setDate(kDia.date());
            f->EdBox2->setText(QStringLiteral("00:00:00"));
            f->EdBox3->setText(QStringLiteral("23:59:59"));
            ASSERT_EQ(f->lsEstat->count(), 18);
            for (int i = 0; i < f->lsEstat->count(); ++i)
                f->lsEstat->item(i)->setCheckState(i < 3 ? Qt::Checked : Qt::Unchecked);
            vigia.start();
            f->botOK->click();
            vigia.stop();
            voltou = Dialogo() == f;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* p = qobject_cast<frmAdapta*>(w)) {
                    EXPECT_FALSE(p->isVisible()) << lingua;
                }
            }
            if (Dialogo())
                Dialogo()->botCancelar->click();
        })) << lingua;
        EXPECT_TRUE(cancelado) << lingua;
        EXPECT_TRUE(voltou) << lingua;
        ASSERT_FALSE(titulos.isEmpty()) << lingua;
        EXPECT_EQ(titulos.first(), TextoRes(553) + TextoRes(6805) + QStringLiteral("]...")) << lingua;
        EXPECT_GT(*std::max_element(gauges.cbegin(), gauges.cend()), 0) << lingua;
        ASSERT_TRUE(primeiro.has_value()) << lingua;
        EXPECT_TRUE(primeiro->linha2Visivel) << lingua;
        EXPECT_EQ(primeiro->linha2, TextoRes(8255)) << lingua;
        EXPECT_TRUE(gaugeVistoComContagem) << lingua;
        ASSERT_EQ(dialogos->mostradas().size(), 1) << lingua;
        EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(790)) << lingua;
        EXPECT_TRUE(previews().isEmpty()) << lingua;
    }
}

// Every preparation that reads a period can be stopped from the progress window. The window
// opens with its two message lines alone, the gauge hidden and Cancel disabled; the
// preparation shows the gauge and enables Cancel while it reads; Cancel stops it: told once,
// no preview, the progress window gone and the dialog back. In both languages.
TEST_F(EstatMenuTeste, CadaPreparacaoCanceladaPelaJanela)
{
    {
        // a register every minute of the day, and the outages and returns of the morning
        const Modelos::Modelo modelo = Modelos::Exato(QStringLiteral("KM7600C"));
        ASSERT_FALSE(modelo.eventoFalta().trimmed().isEmpty());
        QSqlDatabase db = banco->db();
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,LIGACAO) "
                                 "VALUES (7,'000',?,?,220,10,0.9,'Y')"));
        for (int i = 0; i < 1400; ++i) {
            q.addBindValue(kDia.addSecs(60 * i + 30));
            q.addBindValue(QStringLiteral("01"));
            ASSERT_TRUE(q.exec()) << i;
        }
        for (int i = 0; i < 40; ++i) {
            q.addBindValue(kDia.addSecs(60 * i + 40));
            q.addBindValue((i % 2 ? modelo.eventoRetorno() : modelo.eventoFalta()).trimmed());
            ASSERT_TRUE(q.exec()) << i;
        }
        ASSERT_TRUE(db.commit());
    }
    const struct {
        const char* item;
        int lingua;
        QStringList respostas;  // the input boxes the run asks
        int titulo;             // the report's title
        int fase;               // the second line when Cancel was pressed
        int gauge;              // the gauge's width then, in twips
        const char* equipamento = "";  // the equipment it names there
    } casos[] = {
        {"mnuRelMed", 0, {}, 296, 8255, 4960},
        {"mnuRelDemanda", 30000, {}, 4380, 8255, 4960},
        // invoice, tap multiplier, nominal voltage
        {"mnuRelQuali", 0, {"1000", "1,00", "220"}, 6807, 8255, 4960},
        {"mnuRelEstat", 30000, {}, 6805, 8255, 4960},
        {"mnuRelInstCon", 0, {}, 6806, 8255, 4960, "(Cód.:7)"},
        {"mnuRelFalta", 30000, {}, 6735, 8290, 2475},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.item);
        modGeral::vgLingua = c.lingua;
        modEquipamento::MontaDescricoes();
        dialogos->limpa();
        for (const QString& t : c.respostas)
            dialogos->respondeTexto(t);
        const CancelamentoVisto v = RodaECancela(c.item, [&](frmRelatorio* f) {
            if (c.item == QLatin1String("mnuRelInstCon")) {
                f->cbSel1->setCurrentIndex(f->cbSel1->findData(1));
                emit f->cbSel1->activated(f->cbSel1->currentIndex());
            }
            f->DTPick0->setDate(kDia.date());
            f->DTPick1->setDate(kDia.date());
            f->EdBox2->setText(QStringLiteral("00:00:00"));
            f->EdBox3->setText(QStringLiteral("23:59:59"));
            for (int i = 0; i < f->lsCampos->count(); ++i)
                f->lsCampos->item(i)->setCheckState(i < 2 ? Qt::Checked : Qt::Unchecked);
            for (int i = 0; i < f->lsEstat->count(); ++i)
                f->lsEstat->item(i)->setCheckState(i < 3 ? Qt::Checked : Qt::Unchecked);
        });
        // the window as it opened
        ASSERT_TRUE(v.aberta);
        EXPECT_EQ(v.altura, 880 / 15);
        EXPECT_FALSE(v.gauge);
        EXPECT_FALSE(v.cancelar);
        EXPECT_EQ(v.linha1, TextoRes(553) + TextoRes(c.titulo) + QStringLiteral("]..."));
        EXPECT_EQ(v.linha2, TextoRes(554));
        // Cancel offered while the period was read, and pressed
        EXPECT_TRUE(v.cancelado);
        EXPECT_EQ(v.linha2AoCancelar, TextoRes(c.fase) + QString::fromUtf8(c.equipamento));
        EXPECT_EQ(v.larguraGauge, c.gauge / 15);
        ASSERT_EQ(dialogos->mostradas().size(), 1);
        EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(790));
        EXPECT_EQ(dialogos->textosPendentes(), 0);
        EXPECT_TRUE(v.dialogoDeVolta);
        EXPECT_FALSE(v.progressoVisivel);
        EXPECT_TRUE(previews().isEmpty());
    }
}

}  // namespace
