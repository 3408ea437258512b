// The report table against the main window's "Relatório" menu and the shipped layouts:
// every report item opens the window of a row, every row is on the menu, its layouts
// load and declare its labels, its texts are in both languages, and each item's report
// has the title and asks for what the menu had it ask.
#include "Comandos.h"
#include "RegistroJanelas.h"
#include "TabelaRelatorios.h"
#include "motor/LayoutRelatorio.h"
#include "motor/Relatorio.h"

#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QSet>
#include <gtest/gtest.h>

void RegistraJanelasRelatorios();

using namespace modRelat;

namespace {

// The row whose window the menu item opens.
const LinhaRelatorio* LinhaDoItem(const ItemComando& i)
{
    for (const LinhaRelatorio& l : TabelaRelatorios())
        if (NomeJanelaRelatorio(l.codigo) == QString::fromLatin1(i.janela))
            return &l;
    return nullptr;
}

class TabelaRelatoriosTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        CarregaTextos(ArquivosDeTexto());
        modGeral::vgLingua = 0;
        RegistraJanelasRelatorios();
    }
    void TearDown() override
    {
        for (const LinhaRelatorio& l : TabelaRelatorios())
            RegistroJanelas::remove(NomeJanelaRelatorio(l.codigo));
    }
};

TEST_F(TabelaRelatoriosTeste, CadaItemDoMenuTemSuaLinhaECadaLinhaLayoutsQueAbrem)
{
    QSet<QString> noMenu;
    for (const ItemComando& i : ItensMenu()) {
        if (i.acao != Acao::Relatorio)
            continue;
        EXPECT_TRUE(RegistroJanelas::existe(QString::fromLatin1(i.janela))) << i.nome;
        const LinhaRelatorio* l = LinhaDoItem(i);
        ASSERT_NE(l, nullptr) << i.nome << ": " << i.janela;
        noMenu << l->codigo;
    }
    for (const LinhaRelatorio& l : TabelaRelatorios()) {
        EXPECT_TRUE(noMenu.contains(l.codigo)) << l.codigo.toStdString() << " is on no menu item";
        EXPECT_GT(l.titulo, 0) << l.codigo.toStdString();
        ASSERT_FALSE(l.layouts.isEmpty()) << l.codigo.toStdString();
        for (const QString& layout : l.layouts) {
            motor::ErroAbertura erro;
            EXPECT_TRUE(motor::Relatorio::Abre(layout, &erro))
                << l.codigo.toStdString() << ": " << layout.toStdString() << " " << erro.mensagem.toStdString();
            EXPECT_EQ(LinhaDoRelatorio(layout), &l) << layout.toStdString();
        }
    }
}

// Every text a row names is in the text table in both languages, and each of its layouts
// declares every label the run defines (a label its layout lacks refuses the run).
TEST_F(TabelaRelatoriosTeste, TextosERotulosDeCadaLinha)
{
    for (const LinhaRelatorio& l : TabelaRelatorios()) {
        const std::string codigo = l.codigo.toStdString();
        for (const int lingua : {0, 30000}) {
            modGeral::vgLingua = lingua;
            EXPECT_FALSE(TextoRes(l.titulo).isEmpty()) << codigo << " " << l.titulo << " " << lingua;
            for (const RotuloRelatorio& r : l.rotulos)
                for (const int t : {r.texto, r.outro}) {
                    if (t) {
                        EXPECT_FALSE(TextoRes(t).isEmpty())
                            << codigo << " " << r.nome.toStdString() << " " << t << " " << lingua;
                    }
                }
        }
        modGeral::vgLingua = 0;
        for (const QString& layout : l.layouts) {
            const auto rel = motor::Relatorio::Abre(layout);
            ASSERT_TRUE(rel) << layout.toStdString();
            for (const Formula& f : TraduzRelatorio(l))
                EXPECT_GE(rel->layout().formulaPorNome(f.nome), 0)
                    << codigo << ": " << layout.toStdString() << " declares no " << f.nome.toStdString();
        }
    }
}

TEST_F(TabelaRelatoriosTeste, TituloEPerguntasDeCadaItem)
{
    const struct {
        const char* item;
        const char* esperado;  // title|code|date, time, equipment, period, client, chart|installation
    } casos[] = {
        {"mnuRelCH", "Conteúdos Harmônicos|CH|TTTTTF|F"},
        {"mnuRelConsumos", "Consumos Coletados|RELCONSCOL|TTTTTF|F"},
        {"mnuRelDemanda", "Demanda|DEMANDA|TTTTTF|F"},
        {"mnuRelED", "Entradas Digitais|ENTPULSO|TTTFFF|F"},
        {"mnuRelMed", "Medições|MED|TTTTTF|F"},
        {"mnuRelFalta", "Falta de Energia|FALTA|TFTFFF|F"},
        {"mnuRelOcorre", "Ocorrências|OCORRE|TTTFTF|F"},
        {"mnuRelCusto", "Custos de Energia|RELCUSTO|TTTFTF|F"},
        {"menuRelCusto3", "Custos de Energia/Instalação|RELCUSTO3|TTFFFF|T"},
        {"menuRelCusto_P", "Custos de Energia da Instalação Estendida|RELCUSTO_P|TTFFFF|T"},
        {"mnuRelCustoRat", "Rateio/Custos de Energia|RELCUSTO2|TTTFFF|T"},
        {"mnuCustoDigital", "Custos de Entradas Digitais|CUSTODIGITAL|TFTTFF|F"},
        {"mnuCustoInstDigital", "Custo da Instalação de Entradas Digitais|CUSTODIGITAL_INST|TTFFFF|T"},
        {"mnuRelEstat", "Estatística|ESTAT|TTTFTF|F"},
        {"mnuRelInstCon", "Instalação Consolidada|CONS_INST|TFFTFF|T"},
        {"mnuRelQuali", "Qualidade da Energia|RELQUALI|TTTFTT|F"},
    };
    auto tf = [](bool b) { return b ? QLatin1Char('T') : QLatin1Char('F'); };
    for (const auto& c : casos) {
        const ItemComando* i = Comando(QString::fromLatin1(c.item));
        ASSERT_NE(i, nullptr) << c.item;
        const LinhaRelatorio* l = LinhaDoItem(*i);
        ASSERT_NE(l, nullptr) << c.item;
        QString pede;
        for (bool b : {l->pede.data, l->pede.hora, l->pede.equip, l->pede.periodo, l->pede.cliente, l->pede.grafico})
            pede += tf(b);
        const QString t = TextoRes(l->titulo) + u'|' + l->codigo + u'|' + pede + u'|' + tf(l->pedeInst);
        EXPECT_EQ(t, QString::fromUtf8(c.esperado)) << c.item;
    }
    // every report of the menu has its case here
    QSet<QString> comCaso;
    for (const auto& c : casos)
        comCaso << QString::fromLatin1(c.item);
    for (const ItemComando& i : ItensMenu()) {
        if (i.acao == Acao::Relatorio) {
            EXPECT_TRUE(comCaso.contains(QString::fromLatin1(i.nome))) << i.nome << " has no case here";
        }
    }
}

}  // namespace
