// The run after OK on a real database and our layout engine, in the form the report
// dialog calls it: the failure paths show no preview and tell the user, the run leaves the
// program's selection as the dialog made it, the demand rows are prepared over the
// interval the run is handed with its progress told and its cancel request honoured, and
// texts from data reach the layout as literals. What the user meets is read from the
// messages shown and from the preview (its page count and its text saved as PDF).
#include "BancoTeste.h"
#include "FormulasRelatorio.h"
#include "Pipeline.h"
#include "RelatorioPdfTeste.h"
#include "motor/frmCRPreview.h"

#include "data/Dialeto.h"
#include "data/Banco.h"
#include "data/Equipamento.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

using namespace modRelat;

namespace {

// The text of the preview's report as it saves it to PDF.
QString TextoDoPreview(QWidget* janela)
{
    auto* p = qobject_cast<frmCRPreview*>(janela);
    if (!p)
        return {};
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("preview.pdf"));
    if (!p->salvaPdf(pdf))
        return {};
    return TextoPdf(pdf);
}

class PipelineTeste : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA) "
                                                           "VALUES (7,'KM7600C','00123','S',1,4,0)")));
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES ('05','Falta')")));
        modGeral::vgCodEquip = 3;
        modGeral::vgRefSel = QStringLiteral("X");
        modGeral::vgSerieSel = QStringLiteral("Y");
    }
    void TearDown() override
    {
        janela.reset();
        TesteComBanco::TearDown();
    }
    // The run of the code as its row in the table says; the preview, if any, in `janela`.
    FimRelatorio Executa(const QString& codigo)
    {
        janela.reset();
        r.vgNomeRel = codigo;
        r.vgTitulo = QStringLiteral("Ocorrências");
        r.vgPedeData = r.vgPedeEquip = true;
        EntradaFaixa e;
        e.dataIni = QStringLiteral("01/03/2024");
        e.dataFim = QStringLiteral("31/03/2024");
        e.equipEscolhido = true;
        e.ref = QStringLiteral("KM7600C");
        e.serie = QStringLiteral("00123");
        QWidget* w = nullptr;
        ExecucaoRelatorio x{r};
        x.entrada = e;
        x.preview = &w;
        x.confirmada = [this](const QString& titulo) {
            confirmadas << titulo;
            GuardaFaixa(r, faixa);
        };
        const FimRelatorio fim = ExecutaRelatorio(x, *dialogos);
        janela.reset(w);
        return fim;
    }
    void Medida(const char* codigo, const char* data)
    {
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (?,?,?,?)"),
                               {7, QStringLiteral("000"), QDateTime::fromString(QString::fromLatin1(data), Qt::ISODate),
                                QString::fromLatin1(codigo)}));
    }
    EstadoRelatorio r;
    std::unique_ptr<QWidget> janela;  // the preview the last run opened
    QStringList confirmadas;          // the titles the run confirmed its range with
    QStringList faixa;                // the range remembered at the confirmation
};

TEST_F(PipelineTeste, FaixaVaziaAvisaComOTextoESemPreview)
{
    Medida("01", "2024-03-10T10:00:00");  // an ordinary measurement is no occurrence
    EXPECT_EQ(Executa(QStringLiteral("OCORRE")), FimRelatorio::Falha);
    EXPECT_EQ(janela, nullptr);
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(5565) + QStringLiteral("\n\n") + modGeral::vgTextoFaixa);
    EXPECT_TRUE(modGeral::vgTextoFaixa.contains(QStringLiteral("01/03/2024")));
    EXPECT_EQ(modGeral::vgCodEquip, 7);  // the dialog's choice stays selected
}

TEST_F(PipelineTeste, OcorrenciasChegamAoPreview)
{
    Medida("05", "2024-03-10T10:00:00");
    Medida("05", "2024-04-10T10:00:00");  // out of range
    EXPECT_EQ(Executa(QStringLiteral("OCORRE")), FimRelatorio::Mostrado);
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
    const QString texto = TextoDoPreview(janela.get());
    EXPECT_TRUE(texto.contains(TextoRes(9710))) << texto.toStdString();  // the report's own label
    EXPECT_TRUE(texto.contains(QStringLiteral("10/03/2024"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("10/04/2024"))) << texto.toStdString();
    EXPECT_EQ(modGeral::vgCodEquip, 7);
}

// The menu's MED is a row whose own code has no layout (only its variants do): run as it
// stands, the user is told which layout is missing and nothing is shown.
TEST_F(PipelineTeste, LayoutAusenteNomeiaOCodigo)
{
    Medida("01", "2024-03-10T10:00:00");
    EXPECT_EQ(Executa(QStringLiteral("MED")), FimRelatorio::ErroMotor);
    EXPECT_EQ(janela, nullptr);
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(5590) + u'\n' + TextoRes(5575) + QStringLiteral("MED") + TextoRes(5595));
}

// The consolidated installation report reads every equipment of the installation with
// its own selections, on our layout engine; after it the program's selection and the
// selections loaded for it are those of the equipment the user had selected.
TEST_F(PipelineTeste, InstalacaoConsolidadaNaoMudaASelecao)
{
    auto sql = [&](const QString& s, const QVariantList& v = {}) {
        ASSERT_TRUE(ExecutaSQL(banco->db(), s, v)) << s.toStdString();
    };
    sql(QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA,DESC_INSTALA) VALUES (1,'Fábrica')"));
    sql(QStringLiteral("UPDATE EQUIP SET INTEGRA=15,VSEL=? WHERE CODIGO=7"), {QString(32, u'1')});
    for (int i = 0; i < 2; ++i) {
        sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA,INTEGRA,VSEL) "
                           "VALUES (?,'KM4100T',?,'S',1,4,1,?,?)"),
            {8 + i, QStringLiteral("0010%1").arg(i + 1), 5 * (i + 1), QString(32, u'0')});
        for (const char* hora : {"2024-03-10T10:00:00", "2024-03-10T11:00:00"})
            sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR) VALUES (?,'000',?,'01',220,10,0.9)"),
                {8 + i, QDateTime::fromString(QString::fromLatin1(hora), Qt::ISODate)});
    }
    modGeral::vgCodEquip = 7;
    modGeral::vgRefSel = QStringLiteral("KM7600C");
    modGeral::vgSerieSel = QStringLiteral("00123");
    CarregaEquipamento(EquipamentoDoPrograma());
    ASSERT_EQ(modEquipamento::vgIntegra, 15);

    r.vgNomeRel = QStringLiteral("CONS_INST");
    r.vgTitulo = QStringLiteral("Instalação Consolidada");
    r.vgPedeData = r.vgPedeInst = true;
    EntradaFaixa e;
    e.dataIni = QStringLiteral("01/03/2024");
    e.dataFim = QStringLiteral("31/03/2024");
    e.instalaEscolhida = true;
    e.codInstala = 1;
    e.descInstala = QStringLiteral("Fábrica");
    QWidget* w = nullptr;
    ExecucaoRelatorio x{r};
    x.entrada = e;
    x.integra = std::chrono::minutes(15);
    x.preview = &w;
    EXPECT_EQ(ExecutaRelatorio(x, *dialogos), FimRelatorio::Mostrado);
    janela.reset(w);
    EXPECT_EQ(modGeral::vgCodEquip, 7);
    EXPECT_EQ(modGeral::vgRefSel, QStringLiteral("KM7600C"));
    EXPECT_EQ(modGeral::vgSerieSel, QStringLiteral("00123"));
    EXPECT_EQ(modEquipamento::vgIntegra, 15);
    EXPECT_EQ(modEquipamento::vgVSel, QString(32, u'1'));
}

// The quality report asks for the invoice and the tap multiplier once the range holds
// data, before the range is confirmed; Cancel there keeps the dialog, confirms nothing and
// opens nothing.
TEST_F(PipelineTeste, QualidadePerguntaFaturaEMultiplicador)
{
    Medida("01", "2024-03-10T10:00:00");
    const QString sep = modGeral::vgSepDecimal;
    modGeral::vgSepDecimal = QStringLiteral(",");
    const struct {
        const char* nome;
        QList<std::optional<QString>> respostas;
        FimRelatorio fim;
        const char* fatura;
        const char* mult;
    } casos[] = {
        {"cancel", {std::nullopt}, FimRelatorio::Mantido, "antes", "antes"},
        {"answered", {QStringLiteral("1000"), QStringLiteral("1.05")}, FimRelatorio::Mostrado, "1000,00", "1,05"},
    };
    for (const auto& c : casos) {
        dialogos->limpa();
        confirmadas.clear();
        faixa = QStringList(15, QStringLiteral("antes"));
        r.vgFatura = r.vgMultTap = QStringLiteral("antes");
        for (const auto& t : c.respostas) {
            if (t)
                dialogos->respondeTexto(*t);
            else
                dialogos->cancelaTexto();
        }
        EXPECT_EQ(Executa(QStringLiteral("RELQUALI")), c.fim) << c.nome;
        EXPECT_EQ(dialogos->textosPendentes(), 0) << c.nome;
        EXPECT_EQ(r.vgFatura, QString::fromLatin1(c.fatura)) << c.nome;
        EXPECT_EQ(r.vgMultTap, QString::fromLatin1(c.mult)) << c.nome;
        EXPECT_EQ(confirmadas.isEmpty(), c.fim == FimRelatorio::Mantido) << c.nome;
        EXPECT_EQ(faixa[12], QString::fromLatin1(c.fatura)) << c.nome;
        EXPECT_EQ(faixa[13], QString::fromLatin1(c.mult)) << c.nome;
        EXPECT_EQ(janela == nullptr, c.fim == FimRelatorio::Mantido) << c.nome;
    }
    modGeral::vgSepDecimal = sep;
}

const QDateTime kInicio(QDate(2024, 6, 3), QTime(0, 0));

// The demand report of an equipment the dialog chose, prepared from its registers. The
// program-wide range, integration interval, selection and stop flag play no part: they
// hold other values throughout.
class DemandasTeste : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_TRUE(ExecutaSQL(banco->db(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA,INTEGRA,LIGACAO,"
                                              "VSEL) VALUES (7,'KM4100T','00101','S',1,4,0,60,'Y',?)"),
                               {QStringLiteral("0001").leftJustified(32, u'0')}));  // the active demand
        modGeral::vgCodEquip = 3;
        modGeral::vgRefSel = QStringLiteral("X");
        modGeral::vgSerieSel = QStringLiteral("Y");
        faixaAntes_ = modGeral::vgFaixa;
        modGeral::vgFaixa = QStringList(15, QStringLiteral("9"));
        modEquipamento::vgIntegra = 45;
        modGeral::vgCancelar = true;
    }
    void TearDown() override
    {
        janela.reset();
        modGeral::vgCancelar = false;
        modGeral::vgFaixa = faixaAntes_;
        TesteComBanco::TearDown();
    }
    // One register a minute from kInicio on, a steady load of 10 kW on phase R.
    void Registros(int n)
    {
        QSqlDatabase db = banco->db();
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,FREQ,TP,"
                                 "LIGACAO) VALUES (7,'000',?,'01',220,50,0.9,220,50,0.9,220,50,0.9,60,1,'Y')"));
        for (int i = 0; i < n; ++i) {
            q.addBindValue(kInicio.addSecs(60 * i));
            ASSERT_TRUE(q.exec()) << i;
        }
        ASSERT_TRUE(db.commit());
    }
    // The demand report of equipment 7 over the day, integrated over `integra`, its progress
    // and cancel request given by the test; the preview, if any, in `janela`.
    FimRelatorio Demandas(std::chrono::minutes integra, const ProgressoRelatorio& progresso)
    {
        janela.reset();
        r = {};
        r.vgNomeRel = QStringLiteral("DEMANDA");
        r.vgTitulo = QStringLiteral("Demandas");
        r.vgPedeData = r.vgPedeHora = r.vgPedeEquip = true;
        r.vgLigacao = QStringLiteral("Y");
        QWidget* w = nullptr;
        ExecucaoRelatorio x{r};
        x.entrada.dataIni = x.entrada.dataFim = kInicio.toString(QStringLiteral("dd/MM/yyyy"));
        x.entrada.horaIni = QStringLiteral("00:00:00");
        x.entrada.horaFim = QStringLiteral("23:59:59");
        x.entrada.equipEscolhido = true;
        x.entrada.ref = QStringLiteral("KM4100T");
        x.entrada.serie = QStringLiteral("00101");
        x.integra = integra;
        x.escolheVariante = [](const QString&) { return QStringLiteral("DEMANDA2"); };
        x.progresso = progresso;
        x.preview = &w;
        x.confirmada = [this](const QString& titulo) { ordem << QStringLiteral("confirmada ") + titulo; };
        x.preparada = [this] {
            ordem << QStringLiteral("preparada");
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<frmCRPreview*>(w))
                    ordem << QStringLiteral("preview aberto");
        };
        const FimRelatorio fim = ExecutaRelatorio(x, *dialogos);
        janela.reset(w);
        return fim;
    }
    void SelecaoDoDialogo()
    {
        EXPECT_EQ(modGeral::vgCodEquip, 7);
        EXPECT_EQ(modGeral::vgRefSel, QStringLiteral("KM4100T"));
        EXPECT_EQ(modGeral::vgSerieSel, QStringLiteral("00101"));
    }
    QStringList ordem;  // what the run told, in order
    EstadoRelatorio r;
    std::unique_ptr<QWidget> janela;
    QStringList faixaAntes_;
};

// The demand report over the interval handed to the run: a demand row per interval of the
// two hours read from the equipment the dialog chose, the steps told in order, the report
// laid out in a preview opened once the data are prepared.
TEST_F(DemandasTeste, DemandasNoIntervaloEntregue)
{
    Registros(122);  // 00:00 to 02:01: the register after an interval's last one closes it
    struct Caso {
        int minutos;
        int linhas;  // demand rows: the intervals the two hours hold
    } casos[] = {{15, 8}, {5, 24}};
    for (const Caso& c : casos) {
        ordem.clear();
        dialogos->limpa();
        ProgressoRelatorio g;
        g.texto = [this](const QString& t) { ordem << t; };
        g.cancelado = [] { return false; };
        EXPECT_EQ(Demandas(std::chrono::minutes(c.minutos), g), FimRelatorio::Mostrado) << c.minutos;
        ASSERT_NE(janela, nullptr) << c.minutos;
        EXPECT_TRUE(dialogos->mostradas().isEmpty()) << c.minutos;
        EXPECT_EQ(r.vgEscolha.integra, c.minutos);
        EXPECT_EQ(r.vgNomeRel, QStringLiteral("DEMANDA2"));
        auto* total = janela->findChild<QLabel*>(QStringLiteral("lblTotalPaginas"));
        ASSERT_NE(total, nullptr);
        EXPECT_EQ(total->text(), QStringLiteral("/ 1"));
        const QString texto = TextoDoPreview(janela.get());
        // a demand row per interval: its time, then the phases' demands
        static const QRegularExpression linha(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d +\\d"),
                                              QRegularExpression::MultilineOption);
        EXPECT_EQ(int(texto.count(linha)), c.linhas) << c.minutos << "\n" << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Demandas"))) << texto.toStdString();
        // the preparation shows its phase while it reads and the report's title when done
        EXPECT_EQ(ordem, (QStringList{QStringLiteral("confirmada Demandas"), TextoRes(8255),
                                      QStringLiteral("Preparando Demandas..."), TextoRes(557), TextoRes(558),
                                      TextoRes(591), QStringLiteral("preparada")}));
        SelecaoDoDialogo();
    }
    EXPECT_EQ(modGeral::vgFaixa, QStringList(15, QStringLiteral("9")));  // the program's range is the dialog's to keep
}

// A cancel asked while the registers are read stops the preparation there: told, nothing
// shown, and the selection is still the dialog's.
TEST_F(DemandasTeste, CancelamentoPedidoDuranteAPreparacao)
{
    Registros(1200);
    bool cancelar = false;
    ProgressoRelatorio g;
    g.eventos = [&] { cancelar = true; };  // Cancel pressed at the first look at the events
    g.cancelado = [&] { return cancelar; };
    EXPECT_EQ(Demandas(std::chrono::minutes(15), g), FimRelatorio::Falha);
    EXPECT_EQ(janela, nullptr);
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(790));
    EXPECT_EQ(ordem, QStringList{QStringLiteral("confirmada Demandas")});
    SelecaoDoDialogo();
}

TEST_F(PipelineTeste, TextosDosDadosSaoLiterais)
{
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001',?)"),
                           {QStringLiteral("O'Brien'+{@X}")}));
    EstadoRelatorio e;
    e.bTemCliente = true;
    e.vgCliente = QStringLiteral("001");
    e.vgLocalColeta = QStringLiteral("Galpão 'B'");
    const auto f = PreencheCabecalho(e);
    EXPECT_TRUE(f.contains(Literal(QStringLiteral("1EMPRESA"), QStringLiteral("O'Brien'+{@X}"))));
    EXPECT_TRUE(f.contains(Literal(QStringLiteral("LOCALCOL"), QStringLiteral("Galpão 'B'"))));
    e.vgCliente = QStringLiteral("002");  // unknown client: the company's data
    modGeral::vgEmpresa = QStringLiteral("Empresa");
    EXPECT_TRUE(PreencheCabecalho(e).contains(Literal(QStringLiteral("1EMPRESA"), QStringLiteral("Empresa"))));
}

}  // namespace

namespace {

// Two workstations preparing the same report never see each other's work rows.
TEST_F(PipelineTeste, TabelasDeTrabalhoPrivadasDaConexao)
{
    const char* tabelas[] = {"TMP_REL_MED", "REL_RES", "REL_RES2", "TMP_REL_INSTALA", "TMP_REL_CONSUMO",
                             "TMP_CONSUMO_EQUIPS", "TMP_REL_VOLUME", "TMP_REL_ESTAT"};
    for (const char* t : tabelas) {
        QSqlQuery q(banco->db());
        q.prepare(QStringLiteral("SELECT RDB$RELATION_TYPE FROM RDB$RELATIONS WHERE RDB$RELATION_NAME=?"));
        q.addBindValue(QString::fromLatin1(t));
        ASSERT_TRUE(q.exec() && q.next()) << t;
        EXPECT_EQ(q.value(0).toInt(), 4) << t << ": global temporary, rows kept until the connection ends";
    }
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO REL_RES2 (PERCE,FASE_A) VALUES (1,10)")));
    {
        QSqlDatabase outra = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("outra_estacao"));
        outra.setDatabaseName(banco->caminho());
        outra.setUserName(QStringLiteral("SYSDBA"));
        outra.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=WIN1252"));
        ASSERT_TRUE(outra.open()) << outra.lastError().text().toStdString();
        QSqlQuery q(outra);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM REL_RES2")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO REL_RES2 (PERCE,FASE_A) VALUES (1,20)")));
        q.finish();
        outra.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("outra_estacao"));
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT FASE_A FROM REL_RES2")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 10);
}

}  // namespace
