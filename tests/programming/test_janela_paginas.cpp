// The pages of the programming window as the operator sees them: every field under a
// caption in the window's language, the controller's inverter slots eight at a time, and the
// loads grid's choice of control.
#include "JanelaProgramaTeste.h"
#include "BancoPrograma.h"
#include "BancoTeste.h"
#include "Dialogos.h"
#include "Globais.h"
#include "KM7800C.h"
#include "KM7800CSimulado.h"
#include "Programa.h"
#include "Regional.h"
#include "SimuladorPrograma.h"
#include "Textos.h"
#include "frmProgram.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace Programacao;

namespace {

class Lingua
{
public:
    explicit Lingua(int base) { modGeral::vgLingua = base; }
    ~Lingua() { modGeral::vgLingua = 0; }
};

const char* NomeLingua(int base) { return base ? "Espanhol" : "Portugues"; }

QString Junta(int a, int b) { return TextoRes(a).trimmed() + QStringLiteral(" - ") + TextoRes(b).trimmed(); }

// A window over an embedded database with the given models registered (codes from 1).
class JanelaPaginas : public ::testing::TestWithParam<int>
{
protected:
    void abre(std::initializer_list<const char*> refs)
    {
        dialogos.defineSemRoteiro(Dialogos::Ok);
        ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
        CadastraModelos(banco.db(), refs);
        janela = std::make_unique<frmProgram>(nullptr, banco.db());
    }
    void TearDown() override { janela.reset(); }

    QLineEdit* caixa(const QString& c) const { return qobject_cast<QLineEdit*>(janela->controle(c)); }
    void digita(const QString& c, const QString& t)
    {
        QLineEdit* x = caixa(c);
        ASSERT_NE(x, nullptr) << c.toStdString();
        x->setText(t);
        emit x->editingFinished();
    }

    Lingua lingua{GetParam()};
    RegionalVirgula regional;
    DialogosRoteiro dialogos{true};
    BancoTeste banco;
    std::unique_ptr<frmProgram> janela;
};

// No field is captioned with a control name, in either language; the captions that the
// numbered texts make follow the language.
TEST_P(JanelaPaginas, TodoCampoTemLegenda)
{
    static const QRegularExpression nomeDeControle(QStringLiteral("^[A-Za-z0-9_]+\\(\\d+\\)$"));
    QHash<QString, QString> legendas;
    for (const CampoJanela& c : CamposJanela()) {
        SCOPED_TRACE(c.controle.toStdString());
        EXPECT_NE(c.legenda.trimmed(), c.controle);
        EXPECT_FALSE(nomeDeControle.match(c.legenda.trimmed()).hasMatch()) << c.legenda.toStdString();
        legendas.insert(c.controle, c.legenda);
    }

    struct {
        const char* controle;
        QString legenda;
    } const casos[] = {
        {"EdBox(7)", TextoRes(426)},           // number of loads, page 2
        {"EdBox(3)", Junta(402, 400)},         // contracted demand, dry season, peak
        {"EdBox(40)", Junta(263, 419)},        // December, off peak
        {"DtPick(0)", Junta(4921, 4926)},      // peak start
        {"DtPick(2)", TextoRes(398)},          // dry season
        {"DtPickFer(4)", TextoRes(21401) + QStringLiteral(" 05 :")},
        {"ckFer(14)", TextoRes(21400) + QStringLiteral(" 15")},
        {"cbBaudRate", TextoRes(21405)},
        {"TxBox(92)", TextoRes(21402) + QStringLiteral(" 2 - Constante de Multiplicação :")},
        {"TxBox(61)", QStringLiteral("Potência máxima kW:")},
        {"TxBox(72)", QStringLiteral("Potência Inferior (kW) :")},
        {"TxBox(223)", QStringLiteral("Sábado 23h :")},
        {"TxBox(300)", QStringLiteral("Domingo 00h :")},
        {"TxBox(73)", QStringLiteral("Tempo de varredura gerador (ms) :")},
        {"TxBox(84)", QStringLiteral("Constante do Medidor(ke) :")},
        {"cbModelo(16)", QStringLiteral("17 - ") + TextoRes(21406)},
        {"TxBox(1016)", QStringLiteral("17 - ") + TextoRes(21408)},
        {"cbTipoCh(10)", QStringLiteral("Baud Rate :")},
        {"ckControle", QStringLiteral("Habilita corte de Energia Negativa")},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.controle);
        EXPECT_EQ(legendas.value(QLatin1String(k.controle)), k.legenda);
    }

    // In the window: no label or check box reads as a control name.
    abre({"KM7600C", "KM7800C"});
    for (const QLabel* l : janela->findChildren<QLabel*>())
        EXPECT_FALSE(nomeDeControle.match(l->text()).hasMatch()) << l->text().toStdString();
    for (const QCheckBox* c : janela->findChildren<QCheckBox*>())
        EXPECT_NE(c->text(), c->objectName());
    QStringList textos;
    for (const QLabel* l : janela->findChildren<QLabel*>())
        textos << l->text();
    for (const char* c : {"EdBox(7)", "EdBox(3)", "DtPick(2)", "TxBox(61)"})
        EXPECT_TRUE(textos.contains(legendas.value(QLatin1String(c)))) << c;
}

// Fields stand on a page their model shows: the dry season and peak hours of the energies
// page of a demand controller, the transformer and user-output fields of the controller.
TEST_P(JanelaPaginas, CamposNaPaginaQueOModeloMostra)
{
    abre({"KM7600C", "KM7800C"});
    struct {
        const char* ref;
        int pagina;
        QStringList controles;
    } const casos[] = {
        {"KM7600C", 3, {"EdBox(3)", "DtPick(2)", "DtPick(3)", "TmPick(0)", "TmPick(1)"}},
        {"KM7800C", 11, {"TxBox(74)", "Upd1(74)", "TxBox(79)", "TxBox(80)", "TxBox(83)", "TxBox(84)", "TxBox(85)",
                         "TxBox(86)", "cbTipoCh(9)", "cbTipoCh(10)", "cbTipoCh(11)"}},
        {"KM7800C", 8, {"cbTipoCh(4)", "cbTipoCh(7)"}},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.ref);
        EscolheModelo(*janela, QLatin1String(k.ref));
        ASSERT_TRUE(janela->SSTabCtl->isTabVisible(k.pagina));
        janela->SSTabCtl->setCurrentIndex(k.pagina);
        for (const QString& c : k.controles) {
            QWidget* w = janela->controle(c);
            ASSERT_NE(w, nullptr) << c.toStdString();
            EXPECT_TRUE(w->isVisibleTo(janela.get())) << c.toStdString();
        }
    }

    // The controller's lists reach its values; the user-output speed is no channel type.
    auto* tipo = qobject_cast<QComboBox*>(janela->controle(QStringLiteral("cbTipoCh(7)")));
    tipo->setCurrentIndex(kGridzero);
    EXPECT_TRUE(janela->controle(QStringLiteral("ckControle"))->isVisibleTo(janela.get()));
    qobject_cast<QCheckBox*>(janela->controle(QStringLiteral("ckControle")))->setChecked(true);
    EXPECT_EQ(janela->ciclo()->valores.checks.value(QStringLiteral("ckControle")), 1);
    qobject_cast<QComboBox*>(janela->controle(QStringLiteral("cbTipoCh(10)")))->setCurrentIndex(1);
    EXPECT_EQ(janela->ciclo()->valores.listas.value(QStringLiteral("cbTipoCh(10)")), 1);
    EXPECT_TRUE(janela->forma().habilitado(QStringLiteral("cbUnidadeCh(1)")));
}

// Page 10 shows the slots of one group of eight; the buttons move between the four groups
// and a new selection starts again at the first.
TEST_P(JanelaPaginas, GruposDeSlotsDoGerador)
{
    abre({"KM7600C", "KM7800C"});
    EscolheModelo(*janela, QStringLiteral("KM7800C"));
    ASSERT_TRUE(janela->SSTabCtl->isTabVisible(10));
    janela->SSTabCtl->setCurrentIndex(10);
    EXPECT_TRUE(caixa(QStringLiteral("TxBox(73)"))->isVisibleTo(janela.get()));

    struct {
        const char* cliques;  // P: btnProx, A: btnAnterior
        int grupo;
    } const casos[] = {
        {"", 0}, {"P", 1}, {"PP", 2}, {"PPP", 3}, {"PPPP", 3}, {"A", 0}, {"PA", 0}, {"PPPA", 2}, {"PPPPAAAA", 0},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.cliques);
        EscolheModelo(*janela, QStringLiteral("KM7800C"));
        janela->SSTabCtl->setCurrentIndex(10);
        ASSERT_EQ(janela->grupoGerador(), 0) << "each selection starts at the first group";
        for (const char* p = k.cliques; *p; ++p) {
            QPushButton* b = *p == 'P' ? janela->btnProx : janela->btnAnterior;
            if (b->isEnabled())
                b->click();
        }
        EXPECT_EQ(janela->grupoGerador(), k.grupo);
        EXPECT_EQ(janela->btnAnterior->isEnabled(), k.grupo > 0);
        EXPECT_EQ(janela->btnProx->isEnabled(), k.grupo < kGruposGerador - 1);
        for (int s = 0; s < kSlotsGerador; ++s) {
            const bool mostra = s / kSlotsPorGrupo == k.grupo;
            for (const QString& c : {QStringLiteral("cbModelo(%1)").arg(s), QStringLiteral("TxBox(%1)").arg(500 + s),
                                     QStringLiteral("Upd1(%1)").arg(500 + s), QStringLiteral("TxBox(%1)").arg(1000 + s)}) {
                QWidget* w = janela->controle(c);
                ASSERT_NE(w, nullptr) << c.toStdString();
                EXPECT_EQ(w->isVisibleTo(janela.get()), mostra) << c.toStdString();
            }
        }
    }
}

// What is typed in the row labelled 17 is what the send writes for that slot, and nothing
// of its neighbour in the same registers changes.
TEST_P(JanelaPaginas, Slot17ChegaAoEnvio)
{
    abre({"KM7800C"});
    EscolheModelo(*janela, QStringLiteral("KM7800C"));
    ASSERT_NE(janela->ciclo(), nullptr);
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    QRandomGenerator g(5);
    km7800c::DefineRegistros(prog, 5, &g);
    prog.define(634, quint16(0x0700 | 0x01));  // slots 16 and 17: Hypontech above Huawei R2023
    prog.define(650, quint16(0x2A00 | 0x05));  // addresses 42 and 5
    CanalDireto canal(dev);
    ASSERT_TRUE(LeProgramaKM7800C(canal, janela->ciclo()->valores).concluida);

    janela->SSTabCtl->setCurrentIndex(10);
    janela->btnProx->click();
    janela->btnProx->click();
    auto* modelo = qobject_cast<QComboBox*>(janela->controle(QStringLiteral("cbModelo(16)")));
    ASSERT_NE(modelo, nullptr);
    ASSERT_TRUE(modelo->isVisibleTo(janela.get()));
    ASSERT_EQ(modelo->count(), ModelosInversor().size());
    modelo->setCurrentIndex(ModelosInversor().indexOf(QStringLiteral("Growatt")));
    digita(QStringLiteral("TxBox(516)"), QStringLiteral("17"));
    digita(QStringLiteral("TxBox(1016)"), QStringLiteral("12,5"));

    prog.diario.clear();
    ASSERT_TRUE(EnviaProgramaKM7800C(canal, janela->ciclo()->valores).concluida);
    EXPECT_EQ(prog.valor(634), 0x0700 | 3);
    EXPECT_EQ(prog.valor(650), 0x2A00 | 17);
    EXPECT_EQ(prog.valor(674), 125);
    EXPECT_EQ(caixa(QStringLiteral("TxBox(1016)"))->text(), QStringLiteral("12,5"));
}

// Loads of a demand controller as the device holds them: two loads by demand.
void DefineDuasCargas(ProgramaSimulado& p)
{
    p.define(2100, 2);
    for (int k = 0; k < 2; ++k) {
        p.define(2110 + k, quint16(10 * (k + 1)));
        p.define(2126 + k, 60);
        p.define(2150 + k, quint16('D'));
        p.define(2170 + k, 18), p.define(2190 + k, 0);
        p.define(2210 + k, 21), p.define(2230 + k, 0);
    }
}

// "Controle por" offers exactly its two items in the window's language; choosing the
// second puts the load under schedule control, and the send writes it so.
TEST_P(JanelaPaginas, ControlePorEscolhidoNaLista)
{
    abre({"KM7600C"});
    EscolheModelo(*janela, QStringLiteral("KM7600C"));
    ASSERT_NE(janela->ciclo(), nullptr);
    const DadosModelo d = janela->ciclo()->dados();
    {
        DispositivoSimulado dev(0, 1);
        ProgramaSimulado prog(dev);
        DefineRegistrosModelo(prog, d, janela->forma());
        DefineDuasCargas(prog);
        CanalDireto c(dev);
        ValoresForma v = ValoresForma::Vazia();
        ASSERT_TRUE(LeProgramaEquip(c, d, janela->forma(), v, QDate(2026, 12, 12)).concluida);
        ASSERT_TRUE(GravaProgramaGravado(banco.db(), 1, MontaTextoPrograma(ItensPrograma(v, false, QDateTime::currentDateTime()))));
    }
    EscolheModelo(*janela, QStringLiteral("KM7600C"));
    janela->SSTabCtl->setCurrentIndex(2);
    QTableWidget* g = janela->gridBancos;
    ASSERT_EQ(g->rowCount(), 2);
    const QStringList itens = TextoRes(524).split(QLatin1Char('|'));
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(g->item(1, 3)->text(), itens.at(0));

    g->setCurrentCell(1, 3);
    g->editItem(g->item(1, 3));
    auto* lista = qobject_cast<QComboBox*>(g->indexWidget(g->model()->index(1, 3)));
    ASSERT_NE(lista, nullptr) << "the column is edited by choosing from a list";
    EXPECT_FALSE(lista->isEditable());
    QStringList oferecidos;
    for (int i = 0; i < lista->count(); ++i)
        oferecidos << lista->itemText(i);
    EXPECT_EQ(oferecidos, itens);
    lista->setCurrentIndex(1);
    emit lista->activated(1);
    QApplication::processEvents();
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
    EXPECT_EQ(janela->ciclo()->valores.cargas.at(1).controle, QLatin1Char('H'));
    EXPECT_EQ(janela->ciclo()->valores.cargas.at(0).controle, QLatin1Char('D'));
    EXPECT_EQ(g->item(1, 3)->text(), itens.at(1));
    EXPECT_TRUE(g->item(1, 4)->flags().testFlag(Qt::ItemIsEditable)) << "the times count for it now";

    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    DefineRegistrosModelo(prog, d, janela->forma());
    CanalDireto c(dev);
    ASSERT_TRUE(EnviaProgramaEquip(c, d, janela->forma(), janela->ciclo()->valores, 1).concluida);
    EXPECT_EQ(prog.valor(2150), int('D'));
    EXPECT_EQ(prog.valor(2151), int('H'));
    EXPECT_EQ(prog.valor(2171), 18);
    EXPECT_EQ(prog.valor(2211), 21);
}

INSTANTIATE_TEST_SUITE_P(Linguas, JanelaPaginas, ::testing::Values(0, 30000),
                         [](const auto& i) { return std::string(NomeLingua(i.param)); });

}  // namespace
