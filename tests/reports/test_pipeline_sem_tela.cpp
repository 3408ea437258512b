// A report's run in a process without a graphical application (a QCoreApplication only)
// on a real database: the range checked, the demand rows prepared from the registers over
// the integration interval the run is handed, the formulas and rows given to the report
// engine, which reads them and lays out the pages; the progress told to whoever started
// the run, and its cancel request honoured. The program-wide range, integration interval
// and stop flag play no part: they hold other values throughout.
#include "BancoTeste.h"
#include "Pipeline.h"
#include "motor/InstantaneoRelatorio.h"
#include "motor/Relatorio.h"
#include "motor/TextosPagina.h"

#include "data/Banco.h"
#include "data/Dialeto.h"
#include "data/Equipamento.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSqlQuery>
#include <chrono>
#include <gtest/gtest.h>

using namespace modRelat;

namespace {

// What the engine was given and what it made of it.
struct Leitura {
    QString aberto;
    bool disparou = false;
    qint64 registros = -1;  // rows the report read
    int paginas = 0;
    QStringList primeiraPagina;
};

// The report engine as far as it goes without a display: the layout, its formulas, the
// data handed over, the reading and the pages. There is no window to show them in, so it
// shows none (the run then ends as one with nothing shown).
class MotorSemTela : public MotorRelatorio {
public:
    MotorSemTela(Leitura& l, QStringList& ordem) : l_(l), ordem_(ordem) {}
    bool abre(const QString& codigo, QString* erro) override
    {
        l_.aberto = codigo;
        motor::ErroAbertura e;
        rel_ = motor::Relatorio::Abre(codigo, &e);
        if (!rel_ && erro)
            *erro = e.ausente ? QString() : e.mensagem;
        return rel_ != nullptr;
    }
    QStringList formulas() const override { return rel_->nomesFormulas(); }
    bool defineFormula(const Formula& f, QString* erro) override
    {
        const bool ok = f.literal ? rel_->defineLiteral(f.nome, f.texto) : rel_->defineFormula(f.nome, f.texto, erro);
        if (!ok && erro && erro->isEmpty())
            *erro = f.nome;
        return ok;
    }
    void defineTitulo(const QString& titulo) override { rel_->defineTitulo(titulo); }
    void defineSelecao(const std::optional<SelecaoRelatorio>& s) override
    {
        if (s)
            rel_->defineSelecao({s->codEquip, s->inicio, s->fim, s->cliente});
    }
    void defineDados(const QList<ConsultaRelatorio>& consultas, int) override
    {
        const QStringList conjuntos = rel_->conjuntos();
        for (int i = 0; i < consultas.size() && i < conjuntos.size(); ++i)
            rel_->defineConsulta(conjuntos[i], motor::Consulta{consultas[i].sql, {}, consultas[i].valores});
    }
    bool defineTabela(std::shared_ptr<const motor::TabelaInstantaneo> tabela) override
    {
        return rel_->defineTabela(rel_->conjuntos().value(0), std::move(tabela));
    }
    std::optional<QSet<QString>> colunasUsadas() const override { return rel_->colunasUsadas(rel_->conjuntos().value(0)); }
    QWidget* dispara(QWidget*) override
    {
        ordem_ << QStringLiteral("dispara");
        l_.disparou = true;
        motor::ErroDados erro;
        std::unique_ptr<motor::Documento> doc = rel_->leDados(modData::vgConexao(), &erro);
        if (!doc) {
            ADD_FAILURE() << erro.conjunto.toStdString() << ": " << erro.descricao.toStdString();
            return nullptr;
        }
        l_.registros = doc->registrosLidos();
        l_.paginas = doc->totalPaginas();
        l_.primeiraPagina = TextosEmOrdem(doc->pagina(0));
        return nullptr;
    }

private:
    Leitura& l_;
    QStringList& ordem_;
    std::unique_ptr<motor::Relatorio> rel_;
};

const QDateTime kInicio(QDate(2024, 6, 3), QTime(0, 0));

class PipelineSemTela : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_FALSE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
        ASSERT_TRUE(ExecutaSQL(banco->db(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA,INTEGRA,LIGACAO,"
                                              "VSEL) VALUES (7,'KM4100T','00101','S',1,4,0,60,'Y',?)"),
                               {QStringLiteral("0001").leftJustified(32, u'0')}));  // the active demand
        DefineFabricaMotor([this] { return std::make_unique<MotorSemTela>(leitura, ordem); });
        // what the program holds elsewhere: none of it is the run's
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
        DefineFabricaMotor({});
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
    // and cancel request given by the test.
    FimRelatorio Demandas(std::chrono::minutes integra, const ProgressoRelatorio& progresso)
    {
        r = {};
        r.vgNomeRel = QStringLiteral("DEMANDA");
        r.vgTitulo = QStringLiteral("Demandas");
        r.vgPedeData = r.vgPedeHora = r.vgPedeEquip = true;
        r.vgLigacao = QStringLiteral("Y");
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
        x.confirmada = [this](const QString& titulo) { ordem << QStringLiteral("confirmada ") + titulo; };
        x.preparada = [this] { ordem << QStringLiteral("preparada"); };
        return ExecutaRelatorio(x, *dialogos);
    }
    Leitura leitura;
    QStringList ordem;  // what the run told, in order
    EstadoRelatorio r;
    QStringList faixaAntes_;
};

// The demand report over the interval handed to the run: a demand row per interval of the
// two hours read, the steps told in order, the report read and laid out.
TEST_F(PipelineSemTela, DemandasNoIntervaloEntregue)
{
    Registros(122);  // 00:00 to 02:01: the register after an interval's last one closes it
    struct Caso {
        int minutos;
        qint64 linhas;  // demand rows: the intervals the two hours hold
    } casos[] = {{15, 8}, {5, 24}};
    for (const Caso& c : casos) {
        leitura = {};
        ordem.clear();
        dialogos->limpa();
        ProgressoRelatorio g;
        g.texto = [this](const QString& t) { ordem << t; };
        g.cancelado = [] { return false; };
        EXPECT_EQ(Demandas(std::chrono::minutes(c.minutos), g), FimRelatorio::Falha) << c.minutos << " (no window to show)";
        EXPECT_TRUE(dialogos->mostradas().isEmpty()) << c.minutos;
        EXPECT_EQ(r.vgEscolha.integra, c.minutos);
        EXPECT_EQ(leitura.aberto, QStringLiteral("DEMANDA2"));
        EXPECT_TRUE(leitura.disparou);
        EXPECT_EQ(leitura.registros, c.linhas) << c.minutos;
        EXPECT_GE(leitura.paginas, 1);
        EXPECT_TRUE(leitura.primeiraPagina.contains(QStringLiteral("Demandas"))) << leitura.primeiraPagina.join(u'|').toStdString();
        EXPECT_EQ(ordem, (QStringList{QStringLiteral("confirmada Demandas"), TextoRes(557), TextoRes(558), TextoRes(591),
                                      QStringLiteral("preparada"), QStringLiteral("dispara")}));
    }
    EXPECT_EQ(modGeral::vgFaixa, QStringList(15, QStringLiteral("9")));  // the program's range is the dialog's to keep
}

// A cancel asked while the registers are read stops the run there: told, no report read.
TEST_F(PipelineSemTela, CancelamentoPedidoDuranteAPreparacao)
{
    Registros(1200);
    bool cancelar = false;
    ProgressoRelatorio g;
    g.eventos = [&] { cancelar = true; };  // Cancel pressed at the first look at the events
    g.cancelado = [&] { return cancelar; };
    EXPECT_EQ(Demandas(std::chrono::minutes(15), g), FimRelatorio::Falha);
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(790));
    EXPECT_FALSE(leitura.disparou);
    EXPECT_EQ(ordem, QStringList{QStringLiteral("confirmada Demandas")});
}

}  // namespace
