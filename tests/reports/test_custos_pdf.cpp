// The six cost reports from the run to PDF on our layout engine: the text of the PDF,
// through pdftotext -layout, against the goldens in golden/ (Portuguese, and RELCUSTO in
// Spanish). QUELMAR_REESCREVE_GOLDEN=1 rewrites the goldens from the current output.
#include "BancoTeste.h"
#include "RelatorioPdfTeste.h"
#include "Pipeline.h"
#include "frmCRPreview.h"

#include "data/Dialeto.h"
#include "data/Equipamento.h"
#include "platform/Relogio.h"
#include "RelogioFixo.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace modRelat;

namespace {

// Runs the cost reports from database rows to printed page. SetUp fills the tables and globals,
// Execucao turns a report code and a tariff group into a run request, and ExecutaRelatorio leaves
// a preview whose PDF is read back as text. The tests then look at that text as arithmetic between
// printed lines, as a whole against a golden, and as header phrases that must or must not appear.
// They share the same rows, so a change in SetUp can alter the goldens too. Tariffs go into the
// state after Execucao and before the run.
class CustosPdfTeste : public TesteComBanco {
protected:
    void SetUp() override
    {
        // The base class goes first because the inserts below work through banco.
        TesteComBanco::SetUp();
        // The ASSERT leaves only the lambda, so SetUp goes on to its next insert; the fatal
        // failure stays recorded and GoogleTest then skips the test body.
        auto sql = [&](const QString& s, const QVariantList& v = {}) {
            ASSERT_TRUE(ExecutaSQL(banco->db(), s, v)) << s.toStdString();
        };
        sql(QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA,DESC_INSTALA) VALUES (1,'Fábrica')"));
        const char* series[] = {"00101", "00102", "00103"};
        // The meters get the codes 7, 8 and 9. The second one names 9, the code of the third, in
        // EQUIP_REL_CONSUMO, while the other two hold 0; only the first has a DESC_ED1.
        for (int i = 0; i < 3; ++i)
            sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,MEIO,ENDER,TAXA,COD_INSTALA,"
                               "EQUIP_REL_CONSUMO,DEM_CONTRATO,DEM_CONT_PT,DESC_ED1) VALUES (?,'KM4100T',?,?,'S',1,4,1,?,5,8,?)"),
                {7 + i, QString::fromLatin1(series[i]), QStringLiteral("Quadro %1").arg(i + 1), i == 1 ? 9 : 0,
                 i == 0 ? QStringLiteral("Água") : QString()});
        // the worked day on the two first meters, a day of each season
        for (qint32 cod : {7, 8})
            for (const QDate& dia : {QDate(2024, 3, 4), QDate(2024, 6, 3)})
                for (int i = 0; i <= 8; ++i) {
                    // Nine rows from 17:00 to 19:00 in steps of 900 s. The row with i = 4 falls on
                    // 18:00, where the peak window opens, and already carries 20 A. Both dates are
                    // Mondays; a weekend day would have no peak hours.
                    const QDateTime t = QDateTime(dia, QTime(17, 0)).addSecs(i * 900);
                    const double a = t.time() < QTime(18, 0) ? 10 : 20;
                    sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,"
                                       "LIGACAO) VALUES (?,'000',?,'01',220,?,-0.8,220,?,-0.8,220,?,-0.8,'Y')"),
                        {cod, t, a, a, a});
                }
        // an energy return ends the first day's run; a row without code is left out
        for (qint32 cod : {7, 8}) {
            sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (?,'000',?,'24')"),
                {cod, QDateTime(QDate(2024, 3, 4), QTime(19, 30))});
            // 90 A is far above the 10 and 20 A of the worked day, so energy and maxima would
            // change visibly if this row were taken in.
            sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,LIGACAO) "
                               "VALUES (?,'000',?,'00',220,90,1,'Y')"),
                {cod, QDateTime(QDate(2024, 6, 3), QTime(17, 5))});
        }
        // Running counter values at midnight on 4, 5 and 6 March. Consumption is the difference
        // between readings: 600 + 400 = 1000 for the first meter, 300 for the second and 50 for
        // the third.
        const double contadores[3][3] = {{0, 600, 1000}, {0, 150, 300}, {0, 20, 50}};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                sql(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CONS_ATIVO) VALUES (?,'000',?,0,?)"),
                    {7 + i, QDateTime(QDate(2024, 3, 4 + k), QTime(0, 0)), contadores[i][k]});
        // The factor cod - 6 is 1 for meter 7 and 2 for meter 8, so VOLUME_1 runs 1200, 1280, 1360
        // on one and 1200, 1360, 1520 on the other, and the two can be told apart in print.
        for (qint32 cod : {7, 8})
            for (int h = 0; h < 3; ++h)
                sql(QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VOLUME_2,VOLUME_3,VOLUME_4) "
                                   "VALUES (?,'000',?,?,?,0,0)"),
                    {cod, QDateTime(QDate(2024, 3, 4), QTime(h, 0)), 1200 + 80 * h * (cod - 6), 100 + 10 * h});
        modGeral::vgEmpresa = QStringLiteral("Empresa");
        DefineEmpresaTeste();
        // the tariff panel's 18:00 to 21:00 window, as it stores it
        modGeral::vgPT = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QStringLiteral("18:00:00"),
                          QStringLiteral("21:00:00")};
    }
    void TearDown() override
    {
        // Some tests leave this global at 30000, and the next test would then start in Spanish.
        // The globals written in SetUp need no such reset, as they are set again before each test.
        modGeral::vgLingua = 0;
        TesteComBanco::TearDown();
    }
    // The report `codigo` of tariff group `grupo` on the first meter, or on the
    // installation, over March to June; its preview goes to `janela`.
    static ExecucaoRelatorio Execucao(EstadoRelatorio& r, const char* codigo, int grupo, bool instalacao,
                                      QWidget** janela)
    {
        r.vgNomeRel = QString::fromLatin1(codigo);
        r.vgTitulo = r.vgNomeRel;
        r.vgPedeData = true;
        r.vgPedeInst = instalacao;
        // RELCUSTO2 asks for an installation and an equipment together; the other codes take one
        // or the other.
        r.vgPedeEquip = !instalacao || r.vgNomeRel == QLatin1String("RELCUSTO2");
        r.vgTarifa.vgClassif = qint16(grupo);
        r.vgLigacao = QStringLiteral("Y");  // a star-wired equipment, as the dialog takes it from its row
        ExecucaoRelatorio x{r};
        // The period covers both measured days, 4 March and 3 June, and the header test expects
        // these two dates printed in this same form.
        x.entrada.dataIni = QStringLiteral("01/03/2024");
        x.entrada.dataFim = QStringLiteral("30/06/2024");
        x.entrada.equipEscolhido = r.vgPedeEquip;
        x.entrada.ref = QStringLiteral("KM4100T");
        // This series belongs to the meter with code 7.
        x.entrada.serie = QStringLiteral("00101");
        x.entrada.instalaEscolhida = instalacao;
        x.entrada.codInstala = 1;
        x.entrada.descInstala = QStringLiteral("Fábrica");
        // Only the address is stored here: the run puts the preview window there, so the caller's
        // pointer must outlive the run, and the caller deletes the window.
        x.preview = janela;
        return x;
    }
};

namespace {

// The numbers at the end of a printed line ("1.234,50" as 1234.5).
QList<double> Numeros(const QString& linha)
{
    QList<double> v;
    // The comma and its decimals are required, so a whole number printed without them is not
    // returned; callers that count the results depend on this.
    static const QRegularExpression numero(QStringLiteral("(-?[0-9.]+,[0-9]+)"));
    for (auto it = numero.globalMatch(linha); it.hasNext();) {
        QString t = it.next().captured(1);
        // The thousands dots must go before the comma becomes a dot, or the decimal point would be
        // removed with them: "1.234,50" turns into "1234,50" and then "1234.50".
        t.remove(u'.').replace(u',', u'.');
        v << t.toDouble();
    }
    return v;
}

}  // namespace

// The consumption lines of the energy-cost reports add up to the total they bill: each
// line shows the billed quantity (whole kWh) and that quantity times its tariff.
TEST_F(CustosPdfTeste, LinhasDeConsumoSomamOTotal)
{
    struct Caso {
        const char* codigo;
        int grupo;
        bool instalacao;
    } casos[] = {{"RELCUSTO", 2, false}, {"RELCUSTO", 3, false}, {"RELCUSTO_P", 2, true}, {"RELCUSTO3", 3, true}};
    QTemporaryDir pasta;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + " " + std::to_string(c.grupo));
        EstadoRelatorio r;
        QWidget* janela = nullptr;
        ExecucaoRelatorio x = Execucao(r, c.codigo, c.grupo, c.instalacao, &janela);
        // The wet and dry variants get the same price, so both measured days, one in each season,
        // are charged at 0.52 off peak and 1.5 in the peak.
        r.vgTarifa.vgTarifaC = r.vgTarifa.vgTarifaCFP = r.vgTarifa.vgTarifaCFPUmido = 0.52;
        r.vgTarifa.vgTarifaCPT = r.vgTarifa.vgTarifaCPTUmido = 1.5;
        r.vgTarifa.vgDemandaContrato = r.vgTarifa.vgDemandaContFP = r.vgTarifa.vgDemandaContPT = 5;
        ASSERT_EQ(ExecutaRelatorio(x, *dialogos), FimRelatorio::Mostrado);
        auto* preview = qobject_cast<frmCRPreview*>(janela);
        ASSERT_NE(preview, nullptr);
        // Each case overwrites the same file, so it has to be saved and read within one pass of
        // the loop.
        const QString pdf = pasta.filePath(QStringLiteral("custo.pdf"));
        ASSERT_TRUE(preview->salvaPdf(pdf));
        delete preview;
        const QStringList linhas = TextoPdf(pdf).split(u'\n');
        int blocos = 0;
        // Charges of the current block only: its total line compares the sum and sets it back to 0
        // for the next block.
        double soma = 0;
        for (const QString& l : linhas) {
            const QString t = l.trimmed();
            // Reactive consumption starts with the same word but is not part of the total checked
            // here.
            if (!t.startsWith(QStringLiteral("Consumo ")) || t.startsWith(QStringLiteral("Consumo Reativo")))
                continue;
            const QList<double> n = Numeros(t);
            if (t.startsWith(QStringLiteral("Consumo - Total"))) {
                // A total line prints no tariff, so n[0] is the quantity and n[1] the charge.
                ASSERT_EQ(n.size(), 2) << t.toStdString();
                EXPECT_NEAR(soma, n[1], 0.001) << "the lines add up to the total charge";
                ++blocos;
                soma = 0;
                continue;
            }
            // A detail line prints quantity, tariff and charge, in this order.
            ASSERT_EQ(n.size(), 3) << t.toStdString();
            EXPECT_EQ(n[0], std::round(n[0])) << "a billed quantity: " << t.toStdString();
            // The charge is rounded to cents: 13 kWh at 1.5 give 19.50 and 4 kWh at 0.52 give
            // 2.08. The margin of 0.001 is below one cent, so it absorbs floating-point error but
            // no wrong cent.
            EXPECT_NEAR(n[2], std::round(n[0] * n[1] * 100) / 100, 0.001) << t.toStdString();
            soma += n[2];
        }
        // With no total line in the text the loop would compare no sum at all and the case would
        // pass.
        EXPECT_GT(blocos, 0);
    }
}

TEST_F(CustosPdfTeste, PdfIgualAoGolden)
{
    // The clock stands still during the test, so text taken from the current time cannot make the
    // PDF differ from its golden.
    RelogioFixo relogio(QDateTime(QDate(2024, 7, 1), QTime(8, 0, 0)), true);
    struct Caso {
        const char* codigo;
        int lingua;
        const char* golden;
        int grupo;
        bool instalacao;
    } casos[] = {
        {"RELCUSTO", 0, "RELCUSTO_pt.txt", 3, false},
        {"RELCUSTO", 30000, "RELCUSTO_es.txt", 3, false},
        {"RELCUSTO2", 0, "RELCUSTO2_pt.txt", 0, true},
        {"RELCUSTO3", 0, "RELCUSTO3_pt.txt", 1, true},
        {"RELCUSTO_P", 0, "RELCUSTO_P_pt.txt", 2, true},
        {"CUSTODIGITAL", 0, "CUSTODIGITAL_pt.txt", 0, false},
        {"CUSTODIGITAL_INST", 0, "CUSTODIGITAL_INST_pt.txt", 0, true},
    };
    QTemporaryDir pasta;
    for (const auto& c : casos) {
        // The two RELCUSTO cases differ only in this global, so whatever differs between their
        // goldens comes from the language.
        modGeral::vgLingua = c.lingua;
        const qint16 integra = modEquipamento::vgIntegra = 5;
        EstadoRelatorio r;
        QWidget* janela = nullptr;
        ExecucaoRelatorio x = Execucao(r, c.codigo, c.grupo, c.instalacao, &janela);
        // Peak and off-peak prices differ for consumption and demand, so a report that took one
        // for the other would print other amounts. The contracts 5, 6 and 8 likewise show which
        // one a group uses.
        r.vgTarifa.vgTarifaC = 0.5;
        r.vgTarifa.vgTarifaCFP = r.vgTarifa.vgTarifaCFPUmido = 0.3;
        r.vgTarifa.vgTarifaCPT = r.vgTarifa.vgTarifaCPTUmido = 1.5;
        r.vgTarifa.vgTarifaD = r.vgTarifa.vgTarifaDFP = 10;
        r.vgTarifa.vgTarifaDPT = 20;
        r.vgTarifa.vgTarifaE = r.vgTarifa.vgTarifaEFP = r.vgTarifa.vgTarifaEPT = 30;
        r.vgTarifa.vgTarifaCREFP = r.vgTarifa.vgTarifaCREPT = 0.4;
        r.vgTarifa.vgTarifaDREFP = r.vgTarifa.vgTarifaDREPT = 12;
        r.vgTarifa.vgDemandaContrato = 5;
        r.vgTarifa.vgDemandaContFP = 6;
        r.vgTarifa.vgDemandaContPT = 8;
        // Only elements 1 and 2 carry a price, and only VOLUME_1 and VOLUME_2 are above zero in
        // the stored rows.
        r.vgTarifa.vgTarifaVolume = {0, 5.5, 2, 0, 0};
        r.vgUnidade = 0;
        r.vgUnidade1 = {-1, 0, 1, 0, 0};
        r.vgEntradaED = 0;
        r.vgTextoED = QStringLiteral("Água");
        // Messages left from the previous case would otherwise be counted against this one.
        dialogos->limpa();
        // The result is asserted only after the dialogs are gone through, so a run that fails
        // still reports the unexpected messages it showed.
        const FimRelatorio fim = ExecutaRelatorio(x, *dialogos);
        // the rows without code are announced once per measured equipment
        for (const auto& m : dialogos->mostradas())
            if (m.texto != TextoRes(865))
                ADD_FAILURE() << c.golden << ": " << m.texto.toStdString();
        ASSERT_EQ(fim, FimRelatorio::Mostrado) << c.golden;
        EXPECT_EQ(modEquipamento::vgIntegra, integra) << c.golden;  // the run puts it back
        auto* preview = qobject_cast<frmCRPreview*>(janela);
        ASSERT_NE(preview, nullptr);
        const QString pdf = pasta.filePath(QString::fromLatin1(c.golden) + QStringLiteral(".pdf"));
        ASSERT_TRUE(preview->salvaPdf(pdf));
        delete preview;
        ConfereGolden(pdf, c.golden);
    }
}


// The header texts of the electrical cost reports on the printed page, in both languages:
// the period of the dialog's dates, the peak window outside group B and the labels of the
// meter readings.
TEST_F(CustosPdfTeste, PeriodoPontaELeiturasNaPagina)
{
    const QString pontaPt = QStringLiteral("HORÁRIO DE PONTA: 18:00 A 21:00");
    const QString pontaEs = QStringLiteral("HORARIO DE PUNTA: 18:00 A 21:00");
    // Only the word between the dates changes with the language, which is why the whole phrase is
    // compared.
    const QString periodoPt = QStringLiteral("Período: 01/03/2024 até 30/06/2024");
    const QString periodoEs = QStringLiteral("Período: 01/03/2024 hasta 30/06/2024");
    struct Caso {
        const char* codigo;
        int grupo;
        bool instalacao;
        int lingua;
        // All of presentes must occur in the text and none of ausentes. For group 0 the bare
        // "PONTA:" rules out a window with any hours; the Spanish cases list Portuguese phrases as
        // absent, since a partly translated page could hold both.
        QStringList presentes, ausentes;
    } casos[] = {
        {"RELCUSTO", 0, false, 0, {}, {pontaPt, QStringLiteral("PONTA:")}},
        {"RELCUSTO", 3, false, 0, {pontaPt}, {}},
        {"RELCUSTO", 3, false, 30000, {pontaEs}, {pontaPt}},
        {"RELCUSTO_P", 2, true, 0, {periodoPt, pontaPt}, {}},
        {"RELCUSTO_P", 3, true, 30000, {periodoEs, pontaEs}, {periodoPt}},
        {"RELCUSTO2", 0, true, 0, {periodoPt}, {}},
        {"RELCUSTO2", 0, true, 30000, {periodoEs}, {periodoPt}},
        {"RELCUSTO3", 0, true, 0, {periodoPt, QStringLiteral("Leitura Inicial:"), QStringLiteral("Leitura Final:")}, {}},
        {"RELCUSTO3", 0, true, 30000, {periodoEs, QStringLiteral("Lectura Inicial:"), QStringLiteral("Lectura Final:")},
         {QStringLiteral("Leitura")}},
    };
    QTemporaryDir pasta;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + " group " + std::to_string(c.grupo) + " language " + std::to_string(c.lingua));
        modGeral::vgLingua = c.lingua;
        EstadoRelatorio r;
        QWidget* janela = nullptr;
        ExecucaoRelatorio x = Execucao(r, c.codigo, c.grupo, c.instalacao, &janela);
        // No amounts are checked in this test, so three consumption prices are enough and the
        // other tariff fields keep their defaults.
        r.vgTarifa.vgTarifaC = r.vgTarifa.vgTarifaCFP = r.vgTarifa.vgTarifaCPT = 0.5;
        ASSERT_EQ(ExecutaRelatorio(x, *dialogos), FimRelatorio::Mostrado);
        auto* preview = qobject_cast<frmCRPreview*>(janela);
        ASSERT_NE(preview, nullptr);
        const QString pdf = pasta.filePath(QStringLiteral("custo.pdf"));
        ASSERT_TRUE(preview->salvaPdf(pdf));
        delete preview;
        // pdftotext -layout spreads a line's words with blanks: compare with single blanks
        const QString texto = TextoPdf(pdf).replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "));
        for (const QString& t : c.presentes)
            EXPECT_TRUE(texto.contains(t)) << "missing \"" << t.toStdString() << "\" in:\n" << texto.toStdString();
        // This too needs the single blanks: with the wider gaps of the raw layout an unwanted
        // phrase would not be found and the check would pass.
        for (const QString& t : c.ausentes)
            EXPECT_FALSE(texto.contains(t)) << "unexpected \"" << t.toStdString() << "\"";
    }
}

}  // namespace
