// OCORRE and ENTPULSO from OK to PDF on our layout engine: the text of the PDF, through
// pdftotext -layout, in Portuguese and Spanish, against the goldens in golden/.
// QUELMAR_REESCREVE_GOLDEN=1 rewrites the goldens from the current output.
#include "BancoTeste.h"
#include "RelatorioPdfTeste.h"
#include "Pipeline.h"
#include "frmCRPreview.h"

#include "data/Dialeto.h"
#include "platform/Relogio.h"
#include "RelogioFixo.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace modRelat;

namespace {

// Seeds one equipment with a few occurrence and pulse rows, then runs two reports over them in two
// languages. For each case the test fills the report state and the dialog's entry, lets
// ExecutaRelatorio open a preview window, saves that window as a PDF and hands the file to
// ConfereGolden. The run also depends on modGeral globals, so the fixture sets them before the
// test body and the test switches vgLingua for each case. A change to a seeded value can therefore
// change the goldens.
class RelatoriosPdfTeste : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        // ASSERT_TRUE returns from the lambda only, so after a failed insert SetUp carries on with
        // the next statement; googletest then skips the test body because a fatal failure was
        // recorded.
        auto sql = [&](const QString& s, const QVariantList& v = {}) { ASSERT_TRUE(ExecutaSQL(banco->db(), s, v)) << s.toStdString(); };
        sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA,DESC_ED1,DESC_ED2) "
                           "VALUES (7,'KM4800T','00123','S',1,4,0,'Água fria','Gás')"));
        sql(QStringLiteral("INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES ('05','Falta de energia')"));
        sql(QStringLiteral("INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES ('06','Retorno de energia')"));
        const QDateTime t0(QDate(2024, 3, 10), QTime(10, 0, 0));
        sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (7,'000',?,'05')"), {t0});
        sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (7,'000',?,'06')"), {t0.addSecs(90)});
        sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (7,'000',?,'01')"), {t0.addSecs(900)});
        // Volumes and flows agree: 36 more per hour is 0.01 per second, and 18 is 0.005. The extra
        // 86400 seconds from i = 2 on puts the rows at 10:00 and 11:00 on 10 March, then 12:00 and
        // 13:00 on 11 March, so the data spans two days.
        for (int i = 0; i < 4; ++i)
            sql(QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VAZAO_1,VOLUME_2,VAZAO_2,VOLUME_3,VAZAO_3,"
                               "VOLUME_4,VAZAO_4) VALUES (7,'000',?,?,?,?,?,0,0,0,0)"),
                {t0.addSecs(i * 3600 + (i > 1 ? 86400 : 0)), 100 + i * 36, 0.01 * i, 50 + i * 18, 0.005 * i});
        modGeral::vgEmpresa = QStringLiteral("Empresa O'Brien {@X}");
        DefineEmpresaTeste();
        modGeral::vgSetP = 0.92;
        modGeral::vgPT[1] = QStringLiteral("18:00:00");
        modGeral::vgPT[4] = QStringLiteral("21:00:00");
    }
    void TearDown() override
    {
        // The last case leaves 30000 in this global, which outlives the fixture.
        modGeral::vgLingua = 0;
        TesteComBanco::TearDown();
    }
};

TEST_F(RelatoriosPdfTeste, PdfIgualAoGolden)
{
    RelogioFixo relogio(QDateTime(QDate(2024, 4, 1), QTime(8, 0, 0)), true);
    struct Caso {
        const char* codigo;
        int titulo;
        int lingua;
        const char* golden;
    } casos[] = {
        {"OCORRE", 6505, 0, "OCORRE_pt.txt"},
        {"OCORRE", 6505, 30000, "OCORRE_es.txt"},
        {"ENTPULSO", 291, 0, "ENTPULSO_pt.txt"},
        {"ENTPULSO", 291, 30000, "ENTPULSO_es.txt"},
    };
    QTemporaryDir pasta;
    for (const auto& c : casos) {
        // Has to come before TextoRes below, which resolves the title in the language current at
        // that moment.
        modGeral::vgLingua = c.lingua;
        EstadoRelatorio r;
        r.vgNomeRel = QString::fromLatin1(c.codigo);
        r.vgTitulo = TextoRes(c.titulo);
        r.vgPedeData = r.vgPedeEquip = r.vgPedeHora = true;
        r.vgLigacao = QStringLiteral("Y");  // a star-wired equipment, as the dialog takes it from its row
        EntradaFaixa e;
        e.dataIni = QStringLiteral("01/03/2024");
        e.dataFim = QStringLiteral("31/03/2024");
        e.horaIni = QStringLiteral("00:00:00");
        e.horaFim = QStringLiteral("23:59:59");
        e.equipEscolhido = true;
        // Reference and serial repeat the seeded EQUIP row; the serial is text, so its leading
        // zeros count.
        e.ref = QStringLiteral("KM4800T");
        e.serie = QStringLiteral("00123");
        QWidget* janela = nullptr;
        ExecucaoRelatorio x{r};
        x.entrada = e;
        x.preview = &janela;
        ASSERT_EQ(ExecutaRelatorio(x, *dialogos), FimRelatorio::Mostrado) << c.golden;
        auto* preview = qobject_cast<frmCRPreview*>(janela);
        // The cast gives null both for a window of another class and for no window at all, so one
        // check covers the two.
        ASSERT_NE(preview, nullptr);
        const QString pdf = pasta.filePath(QString::fromLatin1(c.golden) + QStringLiteral(".pdf"));
        ASSERT_TRUE(preview->salvaPdf(pdf));
        // The test disposes of the window itself; the comparison needs only the saved file.
        delete preview;
        ConfereGolden(pdf, c.golden);
    }
}

}  // namespace
