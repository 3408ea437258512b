// The run after OK on a real database, with a stand-in for the layout engine that reads
// the data sets it is given: the failure path never shows a report, the run leaves the
// program's selection as the dialog made it, and texts from data reach the layout as
// literals.
#include "BancoTeste.h"
#include "FormulasRelatorio.h"
#include "Pipeline.h"

#include "data/Dialeto.h"
#include "data/Banco.h"
#include "data/Equipamento.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>
#include <gtest/gtest.h>

using namespace modRelat;

namespace {

struct Registro {
    QString aberto;
    QList<Formula> formulas;
    QList<ConsultaRelatorio> dados;
    bool leu = false, mostrou = false;
    QString recusa;  // a formula name the layout refuses
};

class MotorTeste : public MotorRelatorio {
public:
    explicit MotorTeste(Registro& reg) : reg_(reg) {}
    bool abre(const QString& codigo, QString* erro) override
    {
        reg_.aberto = codigo;
        if (codigo != QLatin1String("OCORRE") && codigo != QLatin1String("ENTPULSO") && codigo != QLatin1String("TESTE")) {
            erro->clear();  // absent, not broken
            return false;
        }
        return true;
    }
    QStringList formulas() const override { return {}; }
    bool defineFormula(const Formula& f, QString* erro) override
    {
        if (f.nome == reg_.recusa) {
            *erro = f.nome;
            return false;
        }
        reg_.formulas << f;
        return true;
    }
    void defineTitulo(const QString&) override {}
    void defineSelecao(const std::optional<SelecaoRelatorio>&) override {}
    void defineDados(const QList<ConsultaRelatorio>& c, int) override { reg_.dados = c; }
    QWidget* dispara(QWidget*) override
    {
        reg_.leu = true;
        int n = 0;
        for (const auto& c : reg_.dados) {
            QSqlQuery q(modData::vgConexao());
            q.prepare(c.sql);
            for (const auto& v : c.valores)
                q.addBindValue(v);
            if (!q.exec())
                return nullptr;
            if (c.sql.contains(QLatin1String("MEDIDAS")) || c.sql.contains(QLatin1String("MOV_ED")))
                while (q.next())
                    ++n;
        }
        if (n == 0) {  // as the engine does
            Dialogos::atual().pergunta(TextoRes(5565) + QStringLiteral("\n\n") + modGeral::vgTextoFaixa, Dialogos::SoOk,
                                       Dialogos::Exclamacao);
            return nullptr;
        }
        reg_.mostrou = true;
        return &janela_;
    }

private:
    Registro& reg_;
    QWidget janela_;
};

class PipelineTeste : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA) "
                                                           "VALUES (7,'KM7600C','00123','S',1,4,0)")));
        DefineFabricaMotor([this] { return std::make_unique<MotorTeste>(reg); });
        modGeral::vgCodEquip = 3;
        modGeral::vgRefSel = QStringLiteral("X");
        modGeral::vgSerieSel = QStringLiteral("Y");
    }
    void TearDown() override
    {
        DefineFabricaMotor({});
        TesteComBanco::TearDown();
    }
    // The run of the code, as its row in the table says or as `linha` does.
    FimRelatorio Executa(const QString& codigo, const LinhaRelatorio* linha = nullptr)
    {
        r.vgNomeRel = codigo;
        r.vgTitulo = QStringLiteral("Ocorrências");
        r.vgPedeData = r.vgPedeEquip = true;
        EntradaFaixa e;
        e.dataIni = QStringLiteral("01/03/2024");
        e.dataFim = QStringLiteral("31/03/2024");
        e.equipEscolhido = true;
        e.ref = QStringLiteral("KM7600C");
        e.serie = QStringLiteral("00123");
        ExecucaoRelatorio x{r};
        x.entrada = e;
        x.confirmada = [this](const QString& titulo) {
            confirmadas << titulo;
            GuardaFaixa(r, faixa);
        };
        return linha ? ExecutaRelatorio(x, *linha, *dialogos) : ExecutaRelatorio(x, *dialogos);
    }
    void Medida(const char* codigo, const char* data)
    {
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (?,?,?,?)"),
                               {7, QStringLiteral("000"), QDateTime::fromString(QString::fromLatin1(data), Qt::ISODate),
                                QString::fromLatin1(codigo)}));
    }
    Registro reg;
    EstadoRelatorio r;
    QStringList confirmadas;  // the titles the run confirmed its range with
    QStringList faixa;        // the range remembered at the confirmation
};

TEST_F(PipelineTeste, FaixaVaziaAvisaComOTextoESemPreview)
{
    Medida("01", "2024-03-10T10:00:00");  // an ordinary measurement is no occurrence
    EXPECT_EQ(Executa(QStringLiteral("OCORRE")), FimRelatorio::Falha);
    EXPECT_FALSE(reg.mostrou);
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
    EXPECT_TRUE(reg.mostrou);
    ASSERT_FALSE(reg.formulas.isEmpty());
    EXPECT_EQ(reg.formulas[5], Literal(QStringLiteral("Res10"), TextoRes(9710)));
}

TEST_F(PipelineTeste, FormulaRecusadaNaoEmite)
{
    Medida("05", "2024-03-10T10:00:00");
    reg.recusa = QStringLiteral("Res11");
    EXPECT_EQ(Executa(QStringLiteral("OCORRE")), FimRelatorio::Falha);
    EXPECT_FALSE(reg.leu);
    EXPECT_FALSE(reg.mostrou);
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_TRUE(dialogos->mostradas()[0].texto.contains(QStringLiteral("Res11")));
    EXPECT_EQ(modGeral::vgCodEquip, 7);
}

TEST_F(PipelineTeste, LayoutAusenteNomeiaAVariante)
{
    const QString codigos[] = {QStringLiteral("CH"), QStringLiteral("RELCUSTO")};
    for (const auto& c : codigos) {
        dialogos->limpa();
        reg = {};
        EXPECT_EQ(Executa(c), FimRelatorio::ErroMotor) << c.toStdString();
        EXPECT_FALSE(reg.leu);
        ASSERT_EQ(dialogos->mostradas().size(), 1);
        EXPECT_TRUE(dialogos->mostradas()[0].texto.contains(TextoRes(5575) + c + TextoRes(5595))) << c.toStdString();
    }
    DefineFabricaMotor({});  // our layout engine: the menu's MED has layouts for its variants only
    dialogos->limpa();
    EXPECT_EQ(Executa(QStringLiteral("MED")), FimRelatorio::ErroMotor);
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(5590) + u'\n' + TextoRes(5575) + QStringLiteral("MED") + TextoRes(5595));
}

// A failed preparation emits nothing, a passing one is read; the preparation gets the
// equipment the dialog chose as a value, and that choice is the program's selection
// after the run.
TEST_F(PipelineTeste, PreparacaoQueFalhaNaoEmiteEVeAEscolha)
{
    Medida("05", "2024-03-10T10:00:00");
    for (bool resultado : {false, true}) {
        reg = {};
        EscolhaRelatorio vista;
        LinhaRelatorio linha;
        linha.codigo = QStringLiteral("TESTE");
        linha.layouts = {linha.codigo};
        linha.preparacao = [&vista, resultado](EstadoRelatorio& e, MotorRelatorio&, const ProgressoRelatorio&) {
            vista = e.vgEscolha;
            return resultado;
        };
        const FimRelatorio fim = Executa(QStringLiteral("TESTE"), &linha);
        EXPECT_EQ(fim, FimRelatorio::Falha);  // a failed preparation; a passing one finds no rows here
        EXPECT_EQ(reg.leu, resultado);
        EXPECT_FALSE(reg.mostrou);
        EXPECT_EQ(vista.codEquip, 7);
        EXPECT_EQ(vista.ref, QStringLiteral("KM7600C"));
        EXPECT_EQ(vista.serie, QStringLiteral("00123"));
        EXPECT_EQ(modGeral::vgCodEquip, 7);
        EXPECT_EQ(modGeral::vgRefSel, QStringLiteral("KM7600C"));
        EXPECT_EQ(modGeral::vgSerieSel, QStringLiteral("00123"));
    }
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
    CarregaEquipamento();
    ASSERT_EQ(modEquipamento::vgIntegra, 15);

    DefineFabricaMotor({});
    r.vgNomeRel = QStringLiteral("CONS_INST");
    r.vgTitulo = QStringLiteral("Instalação Consolidada");
    r.vgPedeData = r.vgPedeInst = true;
    EntradaFaixa e;
    e.dataIni = QStringLiteral("01/03/2024");
    e.dataFim = QStringLiteral("31/03/2024");
    e.instalaEscolhida = true;
    e.codInstala = 1;
    e.descInstala = QStringLiteral("Fábrica");
    QWidget* janela = nullptr;
    ExecucaoRelatorio x{r};
    x.entrada = e;
    x.integra = std::chrono::minutes(15);
    x.preview = &janela;
    EXPECT_EQ(ExecutaRelatorio(x, *dialogos), FimRelatorio::Mostrado);
    delete janela;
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
        {"answered", {QStringLiteral("1000"), QStringLiteral("1.05")}, FimRelatorio::ErroMotor, "1000,00", "1,05"},
    };
    for (const auto& c : casos) {
        reg = {};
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
        EXPECT_EQ(reg.aberto.isEmpty(), c.fim == FimRelatorio::Mantido) << c.nome;
    }
    modGeral::vgSepDecimal = sep;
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
