// The four register query windows opened from the real main window's "Consulta" menu on
// a real embedded database: one instance each, the chosen equipment's rows, refused
// periods, the deletes with their confirmations, a database failure, the digital-input
// flows and headings, and the grid tools on a query result.
#include "JanelasCadastroTeste.h"
#include "ColunasConsulta.h"
#include "ContagemMotor.h"
#include "JanelaConsulta.h"

#include "DialogoArquivo.h"
#include "DialogoImpressao.h"
#include "FerramentasGrade.h"
#include "GradeTabela.h"
#include "ListagemGrade.h"
#include "OrdemGrade.h"
#include "RelogioFixo.h"
#include "frmGauge.h"
#include "data/Vazao.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QSlider>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QStyle>
#include <QTest>
#include <QToolButton>

namespace {

// The user picks rows on the row header: a click on the first, Ctrl+click on each next one.
void ClicaCabecalhoDasLinhas(QTableView& v, const QList<int>& linhas)
{
    QHeaderView* h = v.verticalHeader();
    for (int r : linhas) {
        v.scrollTo(v.model()->index(r, 0));
        const QPoint p(h->width() / 2, h->sectionViewportPosition(r) + h->sectionSize(r) / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, r == linhas.first() ? Qt::NoModifier : Qt::ControlModifier, p);
    }
}

QDateTime DiaHora(int dia, int h, int m = 0) { return QDateTime(QDate(2024, 1, dia), QTime(h, m)); }

struct CasoConsulta {
    const char* item;
    const char* nome;
    const char* tabela;
    const char* numerica;  // a column the total tool takes
};
const CasoConsulta kConsultas[] = {
    {"mnuConMed", "frmConMed", "MEDIDAS", "VR"},
    {"mnuConCH", "frmConCH", "CH", "CHV_TR"},
    {"mnuConED", "frmConED", "MOV_ED", "VOLUME_1"},
    {"mnuConConsumo", "frmConConsumo", "MED_CONSUMO", "PORTA"},
};

// Ends the database's attachments once the tool it watches passes 10 %: the engine's read
// fails part way, as a failing disk or network makes it fail.
struct DerrubaNoMeio : Progresso {
    bool derrubou = false;
    void defineProgresso(int pct) override
    {
        if (pct < 10 || derrubou)
            return;
        derrubou = true;
        DerrubaConexoes(modData::vgConexao());
    }
    bool cancelado() const override { return false; }
};

// The same, watching the print command's progress window.
struct GaugeQueDerruba : frmGauge {
    DerrubaNoMeio derruba;
    void defineProgresso(int pct) override
    {
        frmGauge::defineProgresso(pct);
        derruba.defineProgresso(pct);
    }
};

class JanelasConsultaTeste : public JanelasCadastroTeste {
protected:
    void SetUp() override
    {
        JanelasCadastroTeste::SetUp();
        modGeral::vgSepDecimal = QStringLiteral(",");
        equip(1, QStringLiteral("KM1"), QStringLiteral("100"));
        equip(2, QStringLiteral("KM2"), QStringLiteral("200"));
        sql(QStringLiteral("UPDATE EQUIP SET DESC_ED1='Poço 1', DESC_ED2='Poço 2' WHERE CODIGO=2"));
        // Equipment 2 is the selected one; both have rows on the 5th, 2 also on the 6th.
        for (const CasoConsulta& c : kConsultas)
            for (int cod : {1, 2})
                for (int h : {8, 9, 10})
                    linha(QLatin1String(c.tabela), cod, DiaHora(5, h));
        for (const CasoConsulta& c : kConsultas)
            linha(QLatin1String(c.tabela), 2, DiaHora(6, 8));
        sql(QStringLiteral("UPDATE OR INSERT INTO REG_POS (COD_EQUIP,DATA_MIN,DATA_MAX,GRAND_L) VALUES (?,?,?,5) "
                           "MATCHING (COD_EQUIP)"),
            {2, DiaHora(5, 8), DiaHora(5, 10)});
        modGeral::vgRefSel = QStringLiteral("KM2");
        modGeral::vgSerieSel = QStringLiteral("200");
    }
    void linha(const QString& tabela, int cod, const QDateTime& d)
    {
        if (tabela == QLatin1String("MEDIDAS"))
            sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (?,'000',?,'01',220)"), {cod, d});
        else if (tabela == QLatin1String("MED_CONSUMO"))
            sql(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA) VALUES (?,'000',?,1)"), {cod, d});
        else if (tabela == QLatin1String("MOV_ED"))
            sql(QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1) VALUES (?,'000',?,?)"),
                {cod, d, 500 + 360 * (d.time().hour() - 8)});
        else
            sql(QStringLiteral("INSERT INTO %1 (COD_EQUIP,CLIENTE,DATA) VALUES (?,'000',?)").arg(tabela), {cod, d});
    }
    JanelaConsulta* abre(const CasoConsulta& c)
    {
        menu(c.item);
        return janela<JanelaConsulta>(c.nome);
    }
    int quantas(const char* nome)
    {
        int n = 0;
        for (QMdiSubWindow* s : principal->areaMdi()->subWindowList())
            if (s->widget() && s->widget()->objectName() == QLatin1String(nome))
                ++n;
        return n;
    }
    QMdiSubWindow* quadro(QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }
    qint64 linhas(const char* tabela, int cod)
    {
        return conta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EQUIP=?").arg(QLatin1String(tabela)), {cod});
    }
    // Every row of the result, as the grid walks it, belongs to the equipment.
    bool todasDo(Recordset& rs, int cod)
    {
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.Valor(QStringLiteral("COD_EQUIP")).toInt() != cod)
                return false;
        return true;
    }
    // Rows of equipment 2 whose texts are easy to get wrong: negative and tiny decimals,
    // large numbers, instants with milliseconds, texts with quotes, commas and accents,
    // empty fields.
    void valoresDificeis()
    {
        const QDateTime comMs = DiaHora(5, 11).addMSecs(500);
        sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,TP,DEM_ATIVA,GERAC_R,TN) "
                           "VALUES (2,'\"a\"',?,'24',-0.1,0.01,-0.001,-7,123456789012345.678,-3,2147483647)"),
            {comMs});
        sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR) VALUES (2,'Çã',?,'01',9999999999999.99,0)"),
            {DiaHora(5, 12)});
        sql(QStringLiteral("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA,CHV_TR,CHV_TS) VALUES (2,'x,y',?,-2.5,0.30000000000000004)"),
            {comMs});
        sql(QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1) VALUES (2,'é',?,2147483647)"), {comMs});
        sql(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA) VALUES (2,'\"',?,3)"), {comMs});
    }
    // The grid's print command into a PDF (typed in the print dialog) at a fixed instant;
    // its text as pdftotext reads it.
    QString lista(GradeTabela& g, const QString& pdf, ResultadoListagem* r = nullptr, frmGauge* gauge = nullptr)
    {
        RespondeImpressao impressao(pdf);
        RelogioFixo relogio(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), true);
        const ResultadoListagem feita = ImprimeListagem(g, QStringLiteral("Consulta"), gauge);
        EXPECT_EQ(impressao.abertos, 1);
        EXPECT_TRUE(impressao.fechou);
        if (r)
            *r = feita;
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // corpo(janela, linhas) on each query window showing equipment 2's rows of the 5th and
    // the 6th, sorted on the instant both ways, the grid on its second row.
    void emCadaJanelaEOrdem(const std::function<void(JanelaConsulta*, qint64 linhas)>& corpo)
    {
        for (const CasoConsulta& c : kConsultas) {
            SCOPED_TRACE(c.nome);
            modGeral::vgRefSel = QStringLiteral("KM2");
            modGeral::vgSerieSel = QStringLiteral("200");
            JanelaConsulta* j = abre(c);
            ASSERT_TRUE(j);
            periodo(j, QDate(2024, 1, 5), QStringLiteral("00:00:00"), QDate(2024, 1, 6), QString());
            j->AplicaFiltros();
            const qint64 linhas = j->registros().RecordCount();
            ASSERT_GE(linhas, 5);
            for (const char* ordem : {"DATA", "DATA DESC"}) {
                SCOPED_TRACE(ordem);
                ASSERT_TRUE(j->registros().Sort(QLatin1String(ordem)));
                j->grade()->Religa();
                j->registros().MoveFirst();
                j->registros().MoveNext();
                corpo(j, linhas);
            }
            quadro(j)->close();
            QCoreApplication::processEvents();
        }
    }
    // The measurement window over 3,006 rows of equipment 2: enough that a read ended part
    // way still has rows to fetch.
    JanelaConsulta* medidasDeTresMilLinhas()
    {
        sql(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 3000) DO BEGIN "
                           "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES "
                           "(2,'000',DATEADD(:i SECOND TO TIMESTAMP '2024-01-05 12:00:00'),'01',:i); i = i + 1; END END"));
        JanelaConsulta* j = abre(kConsultas[0]);
        if (!j)
            return nullptr;
        periodo(j, QDate(2024, 1, 5), QStringLiteral("00:00:00"), QDate(2024, 1, 6), QString());
        j->AplicaFiltros();
        EXPECT_GT(j->registros().RecordCount(), 3000);
        return j;
    }
    void periodo(JanelaConsulta* j, const QDate& d0, const QString& h0, const QDate& d1, const QString& h1)
    {
        j->DTPick[0]->setDate(d0);
        j->EdBox3->setText(h0);
        j->DTPick[1]->setDate(d1);
        j->EdBox4->setText(h1);
    }
};

TEST_F(JanelasConsultaTeste, CadaJanelaAbreUmaVezComAsLinhasDoEquipamentoEscolhido)
{
    for (const CasoConsulta& c : kConsultas) {
        SCOPED_TRACE(c.nome);
        // The previous window left its own choice (equipment 1) as the selection.
        modGeral::vgRefSel = QStringLiteral("KM2");
        modGeral::vgSerieSel = QStringLiteral("200");
        JanelaConsulta* j = abre(c);
        ASSERT_TRUE(j);
        menu(c.item);
        EXPECT_EQ(quantas(c.nome), 1);
        EXPECT_EQ(j->codEquip(), 2);
        EXPECT_EQ(modGeral::vgCodEquip, 2);
        // The stored period of equipment 2: the 5th, 08:00 to 10:00.
        EXPECT_EQ(j->registros().RecordCount(), 3);
        EXPECT_TRUE(todasDo(j->registros(), 2));
        EXPECT_EQ(j->grade()->editTriggers(), QAbstractItemView::NoEditTriggers);
        const QModelIndex celula = j->grade()->model()->index(0, 0);
        EXPECT_FALSE(j->grade()->model()->flags(celula) & Qt::ItemIsEditable);
        EXPECT_TRUE(j->botExcluir->isEnabled());

        // Another equipment chosen in the list: its rows (no stored period: today).
        j->cbEquip->setCurrentIndex(j->cbEquip->findData(1));
        emit j->cbEquip->activated(j->cbEquip->currentIndex());
        EXPECT_EQ(j->codEquip(), 1);
        periodo(j, QDate(2024, 1, 5), QStringLiteral("00:00:00"), QDate(2024, 1, 6), QString());
        j->AplicaFiltros();
        EXPECT_EQ(j->registros().RecordCount(), 3);
        EXPECT_TRUE(todasDo(j->registros(), 1));
        quadro(j)->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(quantas(c.nome), 0);
    }
}

// The program's choice has no registers stored (a collection that reached no device
// chose it): each window proposes the equipment whose registers end last, with its stored
// period, instead of an empty list dated today.
TEST_F(JanelasConsultaTeste, PropoeUmEquipamentoComRegistros)
{
    // Equipment 3, never collected: its stored period is the day the recalculation ran.
    equip(3, QStringLiteral("KM3"), QStringLiteral("300"));
    const QDate hoje = QDate::currentDate();
    sql(QStringLiteral("UPDATE OR INSERT INTO REG_POS (COD_EQUIP,DATA_MIN,DATA_MAX,GRAND_L) VALUES (3,?,?,5) "
                       "MATCHING (COD_EQUIP)"),
        {QDateTime(hoje, QTime(0, 0)), QDateTime(hoje.addDays(1), QTime(0, 0))});
    for (const CasoConsulta& c : kConsultas) {
        SCOPED_TRACE(c.nome);
        modGeral::vgRefSel = QStringLiteral("KM3");
        modGeral::vgSerieSel = QStringLiteral("300");
        JanelaConsulta* j = abre(c);
        ASSERT_TRUE(j);
        EXPECT_EQ(j->codEquip(), 2);
        EXPECT_EQ(j->DTPick[0]->date(), QDate(2024, 1, 5));
        EXPECT_EQ(j->EdBox3->text(), QStringLiteral("08:00:00"));
        EXPECT_EQ(j->EdBox4->text(), QStringLiteral("10:00:00"));
        EXPECT_EQ(j->registros().RecordCount(), 3);
        quadro(j)->close();
        QCoreApplication::processEvents();
    }
}

// In Spanish the harmonic window's date column reads "Fecha", and the digital-input
// headings (the inputs' names and the Spanish words) are read whole in their columns.
TEST_F(JanelasConsultaTeste, TitulosEmCadaLinguaLidosInteiros)
{
    sql(QStringLiteral("UPDATE EQUIP SET DESC_ED1='Entrada Digital 1', DESC_ED2='Entrada Digital 2' WHERE CODIGO=2"));
    struct Caso {
        int lingua;
        const char* data;
    } casos[] = {{0, "Data"}, {30000, "Fecha"}};
    for (const Caso& l : casos) {
        SCOPED_TRACE(l.lingua);
        modGeral::vgLingua = l.lingua;
        const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
        for (const CasoConsulta& c : {kConsultas[1], kConsultas[2]}) {
            SCOPED_TRACE(c.nome);
            JanelaConsulta* j = abre(c);
            ASSERT_TRUE(j);
            GradeTabela* g = j->grade();
            QHeaderView* h = g->horizontalHeader();
            const QFontMetrics fm = h->fontMetrics();
            const int margem = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            for (int i = 0; i < g->ContaColunas(); ++i) {
                const ColunaGrade col = g->Coluna(i);
                if (col.campo.compare(QStringLiteral("DATA"), Qt::CaseInsensitive) == 0) {
                    EXPECT_EQ(TiraSeta(col.titulo), QString::fromLatin1(l.data));
                }
                if (!col.visivel || h->isSectionHidden(i))
                    continue;
                const QString titulo = g->model()->headerData(i, Qt::Horizontal).toString();
                EXPECT_GE(h->sectionSize(i), fm.horizontalAdvance(titulo) + 2 * margem) << titulo.toStdString();
            }
            quadro(j)->close();
            QCoreApplication::processEvents();
        }
    }
}

TEST_F(JanelasConsultaTeste, PeriodoRecusadoNaoConsultaNemMudaAGrade)
{
    JanelaConsulta* j = abre(kConsultas[0]);
    ASSERT_TRUE(j);
    const struct {
        const char* nome;
        QDate d1;
        const char* h1;
        int texto;
    } casos[] = {
        {"fim antes do inicio", QDate(2024, 1, 4), "10:00:00", 2755},
        {"hora que nao existe", QDate(2024, 1, 6), "25:00", 2756},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const FiltroConsulta antes = j->filtro();
        dialogos->limpa();
        periodo(j, QDate(2024, 1, 5), QStringLiteral("00:00:00"), c.d1, QString::fromLatin1(c.h1));
        j->AplicaFiltros();
        EXPECT_TRUE(mostrou(c.texto));
        EXPECT_EQ(j->filtro().valores, antes.valores);
        EXPECT_EQ(j->registros().RecordCount(), 3);
    }
    // An end left blank reaches the end of its day.
    periodo(j, QDate(2024, 1, 5), QStringLiteral("09:00:00"), QDate(2024, 1, 6), QString());
    j->AplicaFiltros();
    EXPECT_EQ(j->registros().RecordCount(), 3);  // 09:00, 10:00 on the 5th and 08:00 on the 6th
}

TEST_F(JanelasConsultaTeste, EdicaoDoPeriodo)
{
    JanelaConsulta* j = abre(kConsultas[0]);
    ASSERT_TRUE(j);
    // The shown period is 08:00 to 10:00 of the 5th: a new start date carries the end along.
    j->DTPick[0]->setDate(QDate(2024, 1, 7));
    EXPECT_EQ(j->DTPick[1]->date(), QDate(2024, 1, 7));
    EXPECT_EQ(j->EdBox4->text(), QStringLiteral("10:00:00"));
    // A time typed is not the period shown: no delete until it is queried.
    ASSERT_TRUE(j->botExcluir->isEnabled());
    j->EdBox3->setFocus();
    QTest::keyClick(j->EdBox3, Qt::Key_1);
    EXPECT_FALSE(j->botExcluir->isEnabled());
    // Backspace just after a literal only steps back over it: the mask puts it back.
    j->EdBox3->setText(QStringLiteral("12:34:00"));
    j->EdBox3->setCursorPosition(3);
    QTest::keyClick(j->EdBox3, Qt::Key_Backspace);
    EXPECT_EQ(j->EdBox3->text(), QStringLiteral("12:34:00"));
    EXPECT_EQ(j->EdBox3->cursorPosition(), 2);
    QTest::keyClick(j->EdBox3, Qt::Key_Backspace);
    EXPECT_EQ(j->EdBox3->text(), QStringLiteral("13:40:0"));
    periodo(j, QDate(2024, 1, 5), QStringLiteral("08:00:00"), QDate(2024, 1, 5), QStringLiteral("10:00:00"));
    j->AplicaFiltros();
    EXPECT_TRUE(j->botExcluir->isEnabled());
}

TEST_F(JanelasConsultaTeste, ExclusaoDoResultadoInteiroSoDoEquipamento)
{
    for (const CasoConsulta& c : kConsultas) {
        SCOPED_TRACE(c.nome);
        // The stored period as each window opens (the previous delete recalculated it).
        sql(QStringLiteral("UPDATE REG_POS SET DATA_MIN=?, DATA_MAX=? WHERE COD_EQUIP=2"), {DiaHora(5, 8), DiaHora(5, 10)});
        JanelaConsulta* j = abre(c);
        ASSERT_TRUE(j);
        const qint64 outro = linhas(c.tabela, 1);
        dialogos->limpa();
        dialogos->responde({Dialogos::Sim, Dialogos::Sim});
        j->Exclui();
        bool contou = false;
        for (const auto& m : dialogos->mostradas())
            contou = contou || m.texto == TextoRes(2675) + QStringLiteral("3") + TextoRes(2680);
        EXPECT_TRUE(contou);
        EXPECT_EQ(linhas(c.tabela, 2), 1);  // the row of the 6th was not shown
        EXPECT_EQ(linhas(c.tabela, 1), outro);
        EXPECT_EQ(j->registros().RecordCount(), 0);
        // The stored period follows the rows left.
        EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM REG_POS WHERE COD_EQUIP=2 AND RECALC=1")), 0);
        quadro(j)->close();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM REG_POS WHERE COD_EQUIP=2 AND GRAND_L=-1")), 1);
}

TEST_F(JanelasConsultaTeste, ExclusaoDasLinhasSelecionadasENaoConfirmada)
{
    JanelaConsulta* j = abre(kConsultas[3]);
    ASSERT_TRUE(j);
    // No to the question: nothing goes.
    ClicaCabecalhoDasLinhas(*j->grade(), {0, 2});
    dialogos->responde(Dialogos::Nao);
    j->Exclui();
    EXPECT_EQ(linhas("MED_CONSUMO", 2), 4);
    dialogos->limpa();
    ClicaCabecalhoDasLinhas(*j->grade(), {0, 2});
    dialogos->responde(Dialogos::Sim);
    j->Exclui();
    EXPECT_TRUE(mostrou(2650));
    EXPECT_EQ(linhas("MED_CONSUMO", 2), 2);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM MED_CONSUMO WHERE COD_EQUIP=2 AND DATA=?"), {DiaHora(5, 9)}), 1);
    EXPECT_EQ(linhas("MED_CONSUMO", 1), 3);
    EXPECT_EQ(j->registros().RecordCount(), 1);
}

TEST_F(JanelasConsultaTeste, ColetaDeUmPortatilListadaEExcluida)
{
    // Equipment 3 is portable; client 001 has two collections, the first of them on the
    // 12th with a 20-character place.
    equip(3, QStringLiteral("KMP"), QStringLiteral("300"));
    sql(QStringLiteral("UPDATE OR INSERT INTO DET_EQUIP (REF,PORTATIL,FASE) VALUES ('KMP',1,3) MATCHING (REF)"));
    sql(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Alfa')"));
    const QString local = QStringLiteral("Subestação Norte 123");
    for (const auto& [ini, fim] : {std::pair{DiaHora(12, 8), DiaHora(12, 12)}, {DiaHora(13, 8), DiaHora(13, 12)}})
        sql(QStringLiteral("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2) VALUES (3,'001',?,?,?)"),
            {local, ini, fim});
    for (int dia : {12, 13})
        for (int h : {9, 10}) {
            linha(QStringLiteral("MEDIDAS"), 3, DiaHora(dia, h));
            linha(QStringLiteral("CH"), 3, DiaHora(dia, h));
        }
    modGeral::vgRefSel = QStringLiteral("KMP");
    modGeral::vgSerieSel = QStringLiteral("300");
    modGeral::vgFaixa = QStringList(15);
    JanelaConsulta* j = abre(kConsultas[0]);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->codEquip(), 3);
    EXPECT_TRUE(j->cbCliente->isVisibleTo(j));
    EXPECT_FALSE(j->DTPick[0]->isVisibleTo(j));
    // Nothing until a collection is chosen.
    EXPECT_EQ(j->registros().RecordCount(), 0);
    ASSERT_EQ(j->cbCliente->count(), 2);
    j->cbCliente->setCurrentIndex(1);
    emit j->cbCliente->activated(1);
    EXPECT_EQ(modGeral::vgFaixa.value(7), QStringLiteral("001"));
    ASSERT_EQ(j->cbColeta->count(), 3);
    EXPECT_TRUE(j->cbColeta->itemText(1).startsWith(local.left(14) + QLatin1Char(' ')));
    j->cbColeta->setCurrentIndex(1);
    emit j->cbColeta->activated(1);
    EXPECT_EQ(j->registros().RecordCount(), 2);

    dialogos->responde({Dialogos::Sim, Dialogos::Sim});
    j->Exclui();
    EXPECT_EQ(linhas("MEDIDAS", 3), 2);
    EXPECT_EQ(linhas("CH", 3), 2);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM COLETAS WHERE COD_EQUIP=3 AND DATA=?"), {DiaHora(12, 8)}), 0);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM COLETAS WHERE COD_EQUIP=3 AND DATA=?"), {DiaHora(13, 8)}), 1);
    // The client's list was rebuilt without the deleted collection.
    EXPECT_EQ(j->cbColeta->count(), 2);
    EXPECT_EQ(j->registros().RecordCount(), 0);
}

TEST_F(JanelasConsultaTeste, FalhaDoBancoNaExclusaoNaoMudaNadaEAJanelaContinua)
{
    JanelaConsulta* j = abre(kConsultas[0]);
    ASSERT_TRUE(j);
    sql(QStringLiteral("CREATE EXCEPTION E_FALHA_TESTE 'falha de teste'"));
    sql(QStringLiteral("CREATE TRIGGER T_FALHA FOR REG_POS BEFORE UPDATE AS BEGIN EXCEPTION E_FALHA_TESTE; END"));
    dialogos->responde({Dialogos::Sim, Dialogos::Sim});
    j->Exclui();
    EXPECT_TRUE(mostrou(2685));
    EXPECT_EQ(linhas("MEDIDAS", 2), 4);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM REG_POS WHERE COD_EQUIP=2 AND GRAND_L=5")), 1);
    sql(QStringLiteral("DROP TRIGGER T_FALHA"));
    // Still usable: the next query and delete work.
    j->AplicaFiltros();
    EXPECT_EQ(j->registros().RecordCount(), 3);
    dialogos->limpa();
    dialogos->responde({Dialogos::Sim, Dialogos::Sim});
    j->Exclui();
    EXPECT_FALSE(mostrou(2685));
    EXPECT_EQ(linhas("MEDIDAS", 2), 1);
}

TEST_F(JanelasConsultaTeste, LinhaColetadaDepoisDaConsultaFicaEAJanelaConsultaDeNovo)
{
    JanelaConsulta* j = abre(kConsultas[1]);
    ASSERT_TRUE(j);
    ASSERT_EQ(j->registros().RecordCount(), 3);
    linha(QStringLiteral("CH"), 2, DiaHora(5, 9, 30));  // collected meanwhile
    dialogos->responde({Dialogos::Sim, Dialogos::Sim});
    j->Exclui();
    EXPECT_TRUE(mostrou(2686));
    EXPECT_EQ(linhas("CH", 2), 5);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM REG_POS WHERE COD_EQUIP=2 AND CH_L IS NULL")), 1);
    EXPECT_EQ(j->registros().RecordCount(), 4);
}

TEST_F(JanelasConsultaTeste, EntradasDigitaisComNomesEVazoesCalculadas)
{
    JanelaConsulta* j = abre(kConsultas[2]);
    ASSERT_TRUE(j);
    // The query brought the flows up to date before listing them.
    EXPECT_FALSE(PrecisaCalcVazao(2));
    GradeTabela* g = j->grade();
    int colVazao = -1;
    for (int i = 0; i < g->ContaColunas(); ++i)
        if (g->Coluna(i).campo.compare(QStringLiteral("VAZAO_1"), Qt::CaseInsensitive) == 0)
            colVazao = i;
    ASSERT_GE(colVazao, 0);
    // What the grid shows of the 09:00 row is what the flow routine stored.
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT VAZAO_1 FROM MOV_ED WHERE COD_EQUIP=2 ORDER BY DATA")));
    ASSERT_TRUE(q.next() && q.next());
    const QVariant guardada = q.value(0);
    const QVariant celula = g->model()->index(1, colVazao).data();
    const QString mostrada = celula.toString();
    if (guardada.isNull()) {
        EXPECT_TRUE(celula.isNull() || mostrada.isEmpty()) << mostrada.toStdString();
    } else {
        EXPECT_NEAR(guardada.toDouble(), 0.1, 1e-9);  // (860 - 500) / 3600
        // six decimals, with the regional decimal separator
        EXPECT_EQ(mostrada, QLocale().toString(0.1, 'f', 6));
    }
    // The headings carry the equipment's input names.
    const QList<ColunaGrade> titulos =
        ColunasED({QStringLiteral("Poço 1"), QStringLiteral("Poço 2"), QString(), QString()}, false);
    for (const ColunaGrade& t : titulos) {
        if (t.campo.compare(QStringLiteral("DATA"), Qt::CaseInsensitive) == 0)
            continue;
        for (int i = 0; i < g->ContaColunas(); ++i)
            if (g->Coluna(i).campo.compare(t.campo, Qt::CaseInsensitive) == 0) {
                EXPECT_EQ(TiraSeta(g->Coluna(i).titulo), t.titulo) << t.campo.toStdString();
            }
        if (t.campo.compare(QStringLiteral("VAZAO_1"), Qt::CaseInsensitive) == 0) {
            EXPECT_TRUE(t.titulo.startsWith(QStringLiteral("Poço 1")));
        }
    }
}

// The export of a query result writes what the grid shows, row by row, in its order:
// the same bytes as a walk over the grid's own rows (which a filter on them forces),
// whatever the values: negative and tiny decimals, large numbers, instants with
// milliseconds, texts with quotes and accents, empty fields.
TEST_F(JanelasConsultaTeste, ExportacaoIgualAosValoresDaGrade)
{
    valoresDificeis();
    const auto exporta = [](GradeTabela& g) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        const ResultadoExportacao r = GravaTxt(g, b, nullptr);
        EXPECT_FALSE(r.falhou);
        return std::pair{r.gravados, b.data()};
    };
    emCadaJanelaEOrdem([&](JanelaConsulta* j, qint64 linhas) {
        const Recordset::Bookmark marca = j->registros().bookmark();
        const auto [gravados, texto] = exporta(*j->grade());
        EXPECT_EQ(gravados, linhas);
        EXPECT_EQ(j->registros().bookmark(), marca);  // the grid keeps its row
        j->registros().Filter([](const Recordset::Registro&) { return true; });
        const auto [gravadosGrade, textoGrade] = exporta(*j->grade());
        j->registros().Filter({});
        EXPECT_EQ(gravadosGrade, linhas);
        EXPECT_EQ(texto, textoGrade);
        EXPECT_EQ(texto.count("\r\n"), linhas + 1);
    });
}

// The total of a query result's column is the sum of what the grid shows: the same as a
// walk over the grid's own rows (which a filter on them forces), to the last bit.
TEST_F(JanelasConsultaTeste, TotalIgualAoDaGrade)
{
    valoresDificeis();
    int caso = 0;
    emCadaJanelaEOrdem([&](JanelaConsulta* j, qint64) {
        const CasoConsulta& c = kConsultas[caso++ / 2];
        GradeTabela& g = *j->grade();
        int coluna = -1;
        for (int k = 0; k < g.ContaColunas(); ++k)
            if (g.Coluna(k).campo.compare(QLatin1String(c.numerica), Qt::CaseInsensitive) == 0)
                coluna = k;
        ASSERT_GE(coluna, 0) << c.numerica;
        g.DefineSelecaoColunas(coluna, coluna);
        const Recordset::Bookmark marca = j->registros().bookmark();
        const ResultadoTotal lido = SomaColuna(g, nullptr);
        EXPECT_TRUE(lido.feito);
        EXPECT_EQ(j->registros().bookmark(), marca);  // the grid keeps its row
        j->registros().Filter([](const Recordset::Registro&) { return true; });
        const ResultadoTotal daGrade = SomaColuna(g, nullptr);
        j->registros().Filter({});
        EXPECT_TRUE(daGrade.feito);
        EXPECT_EQ(lido.total, daGrade.total) << c.numerica;
        EXPECT_NE(lido.total, 0.0) << c.numerica;
    });
}

// The listing of a query result prints what the grid shows, row by row, in its order: the
// same text as a walk over the grid's own rows (which a filter on them forces).
TEST_F(JanelasConsultaTeste, ListagemIgualAosValoresDaGrade)
{
    valoresDificeis();
    QTemporaryDir pasta;
    emCadaJanelaEOrdem([&](JanelaConsulta* j, qint64 linhas) {
        ResultadoListagem r;
        const QString texto = lista(*j->grade(), pasta.filePath(QStringLiteral("lida.pdf")), &r);
        EXPECT_TRUE(r.impresso);
        EXPECT_EQ(r.registros, linhas);
        EXPECT_EQ(j->registros().AbsolutePosition(), 1);  // the print command ends on the first row
        j->registros().Filter([](const Recordset::Registro&) { return true; });
        const QString textoGrade = lista(*j->grade(), pasta.filePath(QStringLiteral("grade.pdf")));
        j->registros().Filter({});
        EXPECT_EQ(texto, textoGrade);
        EXPECT_TRUE(texto.contains(QStringLiteral("Listados %1 registros").arg(linhas))) << texto.toStdString();
    });
}

// The engine's read of the rows fails part way (the attachment ended, as a failing disk
// or network ends it): the listing says so and leaves no document, never a short one that
// looks whole; the total gives no sum of part of the rows.
TEST_F(JanelasConsultaTeste, ListagemInterrompidaPeloBancoNaoDeixaDocumento)
{
    JanelaConsulta* j = medidasDeTresMilLinhas();
    ASSERT_TRUE(j);
    GaugeQueDerruba gauge;
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("curta.pdf"));
    ResultadoListagem r;
    lista(*j->grade(), pdf, &r, &gauge);
    ASSERT_TRUE(gauge.derruba.derrubou);
    EXPECT_TRUE(r.falhou);
    EXPECT_FALSE(r.impresso);
    EXPECT_FALSE(r.erro.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pdf));
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_TRUE(dialogos->mostradas().last().texto.startsWith(QStringLiteral("Não foi possível ler todos os registros")));
}

TEST_F(JanelasConsultaTeste, TotalInterrompidoPeloBancoNaoDaSoma)
{
    JanelaConsulta* j = medidasDeTresMilLinhas();
    ASSERT_TRUE(j);
    GradeTabela& g = *j->grade();
    for (int c = 0; c < g.ContaColunas(); ++c)
        if (g.Coluna(c).campo.compare(QStringLiteral("VR"), Qt::CaseInsensitive) == 0)
            g.DefineSelecaoColunas(c, c);
    DerrubaNoMeio derruba;
    const ResultadoTotal r = SomaColuna(g, &derruba);
    ASSERT_TRUE(derruba.derrubou);
    EXPECT_TRUE(r.falhou);
    EXPECT_FALSE(r.feito);
    EXPECT_FALSE(r.erro.isEmpty());
}

TEST_F(JanelasConsultaTeste, FerramentasDaGradeListagemELayoutGuardado)
{
    QTemporaryDir pasta;
    JanelaConsulta* j = abre(kConsultas[0]);
    ASSERT_TRUE(j);
    GradeTabela* g = j->grade();
    int colData = -1;
    for (int i = 0; i < g->ContaColunas(); ++i)
        if (g->Coluna(i).campo.compare(QStringLiteral("DATA"), Qt::CaseInsensitive) == 0)
            colData = i;
    ASSERT_GE(colData, 0);

    // Sorting on the instant, the order it opened in: descending, latest first. The column is
    // chosen as the user chooses it, by a click on its title.
    QHeaderView* titulos = g->horizontalHeader();
    QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                      QPoint(titulos->sectionViewportPosition(colData) + titulos->sectionSize(colData) / 2,
                             titulos->height() / 2));
    EXPECT_EQ(g->SelStartCol(), colData);
    EXPECT_EQ(g->SelEndCol(), colData);
    menu("M_Grd_OrdCol");
    j->registros().MoveFirst();
    EXPECT_EQ(j->registros().Valor(QStringLiteral("DATA")).toDateTime(), DiaHora(5, 10));
    EXPECT_TRUE(todasDo(j->registros(), 2));

    // Export: a header and one line per row.
    const QString txt = pasta.filePath(QStringLiteral("med.txt"));
    g->DefineSelecaoColunas(-1, -1);
    const RespostaArquivo escolha = RespondeArquivo(pasta.path(), QStringLiteral("med.txt"), [&] { menu("M_Exp_Txt"); });
    ASSERT_TRUE(escolha.aberto);
    EXPECT_TRUE(escolha.fechou) << escolha.aviso.toStdString();
    QFile f(txt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().trimmed().split('\n').size(), 4);

    // Listing to PDF through the print command.
    const QString pdf = pasta.filePath(QStringLiteral("med.pdf"));
    {
        RespondeImpressao impressao(pdf);
        menu("mnuImprimir");
        EXPECT_EQ(impressao.abertos, 1);
    }
    EXPECT_GT(QFileInfo(pdf).size(), 0);

    // The layout is kept when the window closes and comes back when it opens.
    const int col = colData == 0 ? 1 : 0;
    g->setColumnWidth(col, 131);
    quadro(j)->close();
    QCoreApplication::processEvents();
    j = abre(kConsultas[0]);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->grade()->columnWidth(col), 131);
    j->registros().MoveFirst();
    EXPECT_EQ(j->registros().Valor(QStringLiteral("DATA")).toDateTime(), DiaHora(5, 10));
}

// A meter with a long stored period: the measurement window opened from the menu shows its
// first page at once and the toolbar's "# " without a number, as the count is taken
// between the window's events; the count then comes, the engine's own, with the slider on
// the row the user went to meanwhile, and the grid reaches the last row.
TEST_F(JanelasConsultaTeste, ContagemDeUmHistoricoLongoChegaDepoisDaPrimeiraPagina)
{
    constexpr int kMinutos = 20000;  // several slices of the count
    sql(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                       "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES "
                       "(2,'000',DATEADD(:i MINUTE TO TIMESTAMP '2024-01-07 00:00:00'),'01',:i); i = i + 1; END END")
            .arg(kMinutos));
    sql(QStringLiteral("UPDATE REG_POS SET DATA_MAX=DATEADD(%1 MINUTE TO TIMESTAMP '2024-01-07 00:00:00') WHERE COD_EQUIP=2")
            .arg(kMinutos - 1));
    const struct {
        const char* nome;
        const char* item;  // chosen at once, before the count came
        bool contaJa;      // the grid places the last row by the count: it is taken then
        int linha;         // the slider's place then: -1, the last row
    } casos[] = {
        {"so aberta", nullptr, false, 0},
        {"Proximo", "mnuProximo", false, 1},
        {"Ultimo", "mnuUltimo", true, -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        modGeral::vgRefSel = QStringLiteral("KM2");
        modGeral::vgSerieSel = QStringLiteral("200");
        const ContagemMotor antes(db());
        JanelaConsulta* j = abre(kConsultas[0]);
        ASSERT_TRUE(j);
        const qint64 lidas = antes.desde(QStringLiteral("MEDIDAS")).porIndice;
        const qint64 total = conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE ") + j->filtro().condicao,
                                   j->filtro().valores);
        ASSERT_GE(total, kMinutos);
        EXPECT_LT(lidas, total / 2);
        EXPECT_EQ(principal->lTReg()->text(), QStringLiteral("# "));
        EXPECT_EQ(j->grade()->model()->rowCount(), Recordset::kLinhasPorPagina);
        const QString esperado = QStringLiteral("# ") + QString::number(total);
        if (c.item) {
            menu(c.item);
            EXPECT_EQ(principal->lTReg()->text(), c.contaJa ? esperado : QStringLiteral("# "));
        }
        QElapsedTimer t;
        t.start();
        while (principal->lTReg()->text() != esperado && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(principal->lTReg()->text(), esperado);
        EXPECT_EQ(principal->Slider1()->maximum(), total - 1);
        EXPECT_EQ(principal->Slider1()->value(), c.linha < 0 ? total - 1 : c.linha);
        // scrolled to the bottom, the grid has every row
        for (int i = 0; i < 5 && j->grade()->model()->rowCount() < total; ++i) {
            j->grade()->scrollToBottom();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(j->grade()->model()->rowCount(), total);
        quadro(j)->close();
        QCoreApplication::processEvents();
    }
}

}  // namespace
