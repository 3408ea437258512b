// The voltage-quality and outage reports from the main window's report menu to a preview
// and a PDF, in Portuguese and Spanish: the invoice and multiplier questions, the chart in
// the PDF (pdfimages), and the text against the goldens (pdftotext -layout).
// QUELMAR_REESCREVE_GOLDEN=1 rewrites the goldens from the current output.
#include "MenuRelatorioTeste.h"
#include "RelatorioPdfTeste.h"
#include "data/Dialeto.h"
#include "platform/Relogio.h"
#include "RelogioFixo.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "shell/desktop/RegistroLocal.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Images listed by pdfimages -list (its two header lines left out).
int ImagensPdf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!p.waitForFinished(30000))
        return -1;
    const QStringList linhas = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return int(linhas.size()) - 2;
}

class QualidadeMenuTeste : public MenuRelatorioTeste {
protected:
    void SetUp() override
    {
        MenuRelatorioTeste::SetUp();
        sep_ = modGeral::vgSepDecimal;
        modGeral::vgSepDecimal = QStringLiteral(",");
        sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,MEIO,ENDER,TAXA) "
                           "VALUES (7,'KM4100T','00101','Quadro 1','S',1,4)"));
        sql(QStringLiteral("INSERT INTO TFXTENSAO (SISTEMA,NOMINAL,PRECAR1,PRECAR2,PRECAR3,PRECAR4,CRIT1,CRIT2,CRIT3,CRIT4,"
                           "DRPM,DRCM) VALUES ('M',220,191,201,232,233,0,190,234,999,3,0.5)"));
        // the worked week of single-phase readings every 10 minutes
        QSqlDatabase db = banco->db();
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,VS,VT,TN,TP,LIGACAO) "
                                 "VALUES (7,'000',?,'01',?,0,0,220,1,'Y')"));
        const QDateTime t0(QDate(2024, 3, 1), QTime(0, 0));
        for (int i = 0; i < 1008; ++i) {
            q.addBindValue(t0.addSecs(i * 600LL));
            q.addBindValue(i < 3 ? 185 : i < 13 ? 232.5 : i < 53 ? 201.5 : 220);
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(db.commit());
        // outages (32) and returns (24): a pair of 1 day 1 min 5 s, an outage alone, a pair
        const struct {
            QDateTime t;
            const char* c;
        } eventos[] = {
            {QDateTime(QDate(2024, 3, 2), QTime(8, 0, 3)), "32"},
            {QDateTime(QDate(2024, 3, 3), QTime(8, 1, 8)), "24"},
            {QDateTime(QDate(2024, 3, 4), QTime(10, 0, 1)), "32"},
            {QDateTime(QDate(2024, 3, 5), QTime(9, 15, 1)), "32"},
            {QDateTime(QDate(2024, 3, 5), QTime(9, 45, 31)), "24"},
        };
        for (const auto& e : eventos)
            sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (7,'000',?,?)"),
                {e.t, QString::fromLatin1(e.c)});
        modGeral::vgEmpresa = QStringLiteral("Empresa");
        DefineEmpresaTeste();
        modGeral::vgRefSel = QStringLiteral("KM4100T");
        modGeral::vgSerieSel = QStringLiteral("00101");
        AbrePrincipal();
    }
    void Restaura() override { modGeral::vgSepDecimal = sep_; }
    QString sep_;
};

TEST_F(QualidadeMenuTeste, QualidadeEFaltaDoMenuAoPdf)
{
    RelogioFixo relogio(QDateTime(QDate(2024, 7, 1), QTime(8, 0, 0)), true);
    const struct {
        const char* item;
        int lingua;
        const char* golden;
        QStringList respostas;  // the input boxes: invoice (and its confirmation), multiplier
        int imagens;            // pictures in the PDF
    } casos[] = {
        {"mnuRelQuali", 0, "RELQUALI_pt.txt", {"1000.00", "1000,00", "1,00"}, 1},
        {"mnuRelQuali", 30000, "RELQUALI_es.txt", {"1000", "1,05"}, 1},
        {"mnuRelFalta", 0, "FALTA_pt.txt", {}, 0},
        {"mnuRelFalta", 30000, "FALTA_es.txt", {}, 0},
    };
    QTemporaryDir pasta;
    int mostrados = 0;
    for (const auto& c : casos) {
        modGeral::vgLingua = c.lingua;
        dialogos->limpa();
        for (const QString& t : c.respostas)
            dialogos->respondeTexto(t);
        ASSERT_TRUE(RodaRelatorio(c.item, [&](frmRelatorio* f) {
            f->DTPick0->setDate(QDate(2024, 3, 1));
            f->DTPick1->setDate(QDate(2024, 3, 7));
            f->EdBox2->setText(QStringLiteral("00:00:00"));
            f->EdBox3->setText(QStringLiteral("23:59:59"));
        })) << c.golden;
        for (const auto& m : dialogos->mostradas())
            ADD_FAILURE() << c.golden << ": " << m.texto.toStdString();
        EXPECT_EQ(dialogos->textosPendentes(), 0) << c.golden;
        EXPECT_EQ(dialogos->perguntasTexto().size(), c.respostas.size()) << c.golden;
        const QList<frmCRPreview*> p = previews();
        ASSERT_EQ(p.size(), ++mostrados) << c.golden;
        const QString pdf = pasta.filePath(QString::fromLatin1(c.golden) + QStringLiteral(".pdf"));
        ASSERT_TRUE(p.last()->salvaPdf(pdf)) << c.golden;
        EXPECT_GT(QFileInfo(pdf).size(), 0) << c.golden;
        EXPECT_EQ(ImagensPdf(pdf), c.imagens) << c.golden;
        ConfereGolden(pdf, c.golden);
    }
    // nothing was written beside the program
    EXPECT_FALSE(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/TMP_GRAF1.BMP")));
}

}  // namespace
