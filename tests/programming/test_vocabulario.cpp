// Captions, fixed lists, masks, spinner ranges and value lists of the programming window,
// and the list handlers that reshape the form.
#include "Globais.h"
#include "Regional.h"
#include "Textos.h"
#include "Vocabulario.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace Programacao;

namespace {

// One control and the caption expected for it in each language. The texts are UTF-8 literals and
// are decoded with fromUtf8 before comparison, since accented letters would not survive a Latin-1
// reading.
struct CasoLegenda {
    const char* controle;
    const char* portugues;
    const char* espanhol;
};

class Legendas : public ::testing::TestWithParam<CasoLegenda> {};

// The caption table is loaded again under each language, because the text is resolved at loading
// time. Each Lingua object lives in its own block, so the Portuguese one is gone before the
// Spanish one is created.
TEST_P(Legendas, NasDuasLinguas)
{
    const CasoLegenda& c = GetParam();
    {
        Lingua pt(0);
        EXPECT_EQ(CarregaLegendas().value(QLatin1String(c.controle)), QString::fromUtf8(c.portugues)) << c.controle;
    }
    {
        Lingua es(30000);
        EXPECT_EQ(CarregaLegendas().value(QLatin1String(c.controle)), QString::fromUtf8(c.espanhol)) << c.controle;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, Legendas,
    ::testing::Values(CasoLegenda{"frmProgram", "Programação", "Programación"},
                      CasoLegenda{"botFechar", "&Fechar", "&Cerrar"},
                      CasoLegenda{"SSTabCtl(0)", "Geral", "General"},
                      CasoLegenda{"SSTabCtl(6)", "Desligamentos", "Desconexiones"},
                      // Bank labels: text 5125 − 5·k for banks 1 to 12, then 13 to 16 out of order.
                      CasoLegenda{"lbCampo(21)", "Banco 01 :", "Banco 01 :"},
                      CasoLegenda{"lbCampo(44)", "Banco 12 :", "Banco 12 :"},
                      CasoLegenda{"lbCampo(74)", "Banco 14 :", "Banco 14 :"},
                      CasoLegenda{"lbCampo(83)", "Banco 16 :", "Banco 16 :"},
                      CasoLegenda{"lbCampo(50)", "Corrente Mínima (%) :", "Corriente Mínima (%) :"},
                      CasoLegenda{"lbCampo(53)", "Horário :", "Horario :"},
                      CasoLegenda{"lbAlm(15)", "Desabilitado", "Deshabilitado"},
                      CasoLegenda{"LabelD(13)", "Dez:", "Dic:"},
                      CasoLegenda{"Frame1(1)", "Demanda Contratada / Período Úmido",
                                  "Demanda Contratada / Período Húmedo"},
                      CasoLegenda{"lbLocal", "Localização", "Localización"}));

TEST(Vocabulario, TodaLegendaTemTextoNasDuasLinguas)
{
    // Captions are looked up by control name, so two rows for one control would compete for the
    // same key. The set catches that, which a lookup of the loaded table could not show.
    QSet<QString> vistos;
    for (const auto& l : TabelaLegendas()) {
        EXPECT_FALSE(vistos.contains(l.controle)) << "caption given twice: " << l.controle.toStdString();
        vistos.insert(l.controle);
        // With the Portuguese base, n + 30000 is the Spanish entry itself (empty when missing).
        EXPECT_FALSE(TextoRes(l.texto).isEmpty()) << l.texto;
        EXPECT_FALSE(TextoRes(l.texto + 30000).isEmpty()) << "no Spanish for " << l.texto;
    }
    EXPECT_FALSE(CarregaLegendas().contains(QStringLiteral("SSTabCtl(7)"))) << "pages 7 to 12 keep their caption";
}

// Each row pins the length and both ends of a list. An item added, dropped or moved at either end
// is caught here, while a swap in the middle is not, which is why some generator models are also
// checked by index.
TEST(Vocabulario, ListasFixas)
{
    const struct {
        const char* lista;
        int tamanho;
        const char* primeiro;
        const char* ultimo;
    } casos[] = {
        {"cbModo", 2, "Modo 1", "Modo 2"},
        {"cbMed", 2, "Modo TC", "Modo IU"},
        {"cbBaudRate", 6, "2400 bps", "57600 bps"},
        {"cbTipoCh(0)", 3, "Vazão", "Energia (exibe MWh)"},
        {"cbTipoCh(3)", 3, "Vazão", "Energia (exibe MWh)"},
        {"cbUnidadeCh(2)", 2, "Metros Cúbicos", "Litros"},
        {"cbTipoCh(4)", 2, "MQTT", "HTTP"},
        {"cbTipoCh(6)", 11, "Todos Os Blocos", "Gerador"},
        {"cbTipoCh(7)", 4, "Desligado", "Gridzero Dinâmico"},
        {"cbTipoCh(8)", 11, "Total", "Fase BC(-)"},
        {"cbTipoCh(10)", 3, " 110 bps", "9600 bps"},
        {"Cmb(0)", 2, "Fila Sequencial", "Fila Circular"},
        {"cbModelo(0)", 31, "OFF", "BYD | Kehua 2.02"},
        {"cbModelo(31)", 31, "OFF", "BYD | Kehua 2.02"},
        {"cbModelo(32)", 0, "", ""},
        {"cbTipoLigacao", 0, "", ""},  // filled by the model rules
    };
    for (const auto& c : casos) {
        const QStringList l = ListaFixa(QLatin1String(c.lista));
        ASSERT_EQ(l.size(), c.tamanho) << c.lista;
        // first() and last() need a non-empty list, so rows of size 0 stop at the length check.
        if (c.tamanho) {
            EXPECT_EQ(l.first(), QString::fromUtf8(c.primeiro)) << c.lista;
            EXPECT_EQ(l.last(), QString::fromUtf8(c.ultimo)) << c.lista;
        }
    }
    // The generator models are stored by position: a device value picks the item at that index.
    const QStringList modelos = ListaFixa(QStringLiteral("cbModelo(5)"));
    // Inserting an entry ahead of these would shift them and make a stored value select another
    // model. For example, a stored 2 must keep meaning Sungrow and a stored 3 Growatt.
    EXPECT_EQ(modelos.at(2), "Sungrow");
    EXPECT_EQ(modelos.at(3), "Growatt");
    EXPECT_EQ(modelos.at(15), "Growatt TL-X");
    EXPECT_EQ(modelos.at(29), "Huawei R2019");
}

// The two control families are numbered separately, so an index means nothing without edBox: 40
// gives "999,9" with type 6 for TxBox, but "99999" with type 4 for EdBox.
TEST(Vocabulario, Mascaras)
{
    const struct {
        bool edBox;
        int indice;
        const char* mascara;  // nullptr: no mask
        int tipo;
    } casos[] = {
        {false, 0, "999", 3},       {false, 28, "999", 3},     {false, 531, "999", 3},
        {false, 62, "999", 3},      {false, 61, "9999", 3},    {false, 94, "9999", 3},
        {false, 60, "99", 3},       {false, 44, "99,9", 3},    {false, 63, "99,9", 6},
        {false, 15, "999,9", 6},    {false, 40, "999,9", 6},   {false, 323, "999,99", 6},
        {false, 1031, "9999,9", 6}, {false, 84, "999,999", 6}, {false, 52, "99:99", 10},
        {false, 53, "99:99", 10},   {false, 97, "99999", 4},   {false, 80, "9999999", 4},
        {false, 83, "999", 4},      {false, 98, "9", 3},       {false, 88, "", 10},
        {false, 41, nullptr, 0},    {false, 124, nullptr, 0},  {false, 1032, nullptr, 0},
        // Contracted demands take four digits, as the installed power does.
        {true, 0, "9999", 3},       {true, 3, "9999", 3},      {true, 6, "9999", 3},
        {true, 7, "99", 3},         {true, 8, "9999", 3},      {true, 12, "999", 3},
        {true, 15, "99", 3},        {true, 40, "99999", 4},    {true, 41, nullptr, 0},
    };
    for (const auto& c : casos) {
        const auto m = c.edBox ? MascaraEdBox(c.indice) : MascaraTxBox(c.indice);
        const char* nome = c.edBox ? "EdBox " : "TxBox ";
        // Having no mask differs from having an empty one. TxBox(88) must return a value whose
        // mask is "" and whose type is 10, while TxBox(41) must return no value at all, so nullptr
        // and "" cannot be merged in the table.
        ASSERT_EQ(m.has_value(), c.mascara != nullptr) << nome << c.indice;
        if (m) {
            EXPECT_EQ(m->mascara, QLatin1String(c.mascara)) << nome << c.indice;
            EXPECT_EQ(m->tipo, c.tipo) << nome << c.indice;
        }
    }
}

// These are the ranges as designed, before model or control rules change them on a form. A range
// may be a single point, as with Upd1(83), where minimum and maximum are both 5.
TEST(Vocabulario, FaixasDesenhadas)
{
    const struct {
        const char* spin;
        int min, max, passo;
    } casos[] = {
        {"Upd1(0)", 127, 254, 1},   {"Upd1(1)", 5, 5000, 1},           {"Upd1(2)", 1, 247, 1},
        {"Upd1(16)", 2, 12, 1},     {"Upd1(28)", 5, 240, 1},           {"Upd1(78)", 5, 240, 1},
        {"Upd1(29)", 1, 251, 1},    {"Upd1(68)", 1, 251, 1},           {"Upd1(55)", 220, 69000, 1},
        {"Upd1(61)", 1, 10000, 2},  {"Upd1(69)", -30000, 30000, 2},    {"Upd1(73)", 250, 10000, 250},
        {"Upd1(74)", 1, 1000000, 1}, {"Upd1(83)", 5, 5, 1},            {"Upd1(98)", 0, 2, 1},
        {"Upd1(323)", 0, 30000, 1}, {"Upd1(531)", 1, 254, 1},          {"Upd1(1031)", 1, 10000, 1},
        {"UpDn(6)", 0, 4000, 1},    {"UpDn(7)", 1, 16, 1},             {"UpDn(10)", 30, 240, 1},
        {"UpDn(40)", 0, 65000, 1},
    };
    for (const auto& c : casos) {
        const auto l = FaixaDesenho(QLatin1String(c.spin));
        // Stops the test before the dereferences below when a spinner has no range.
        ASSERT_TRUE(l) << c.spin;
        EXPECT_EQ(l->min, c.min) << c.spin;
        EXPECT_EQ(l->max, c.max) << c.spin;
        EXPECT_EQ(l->passo, c.passo) << c.spin;
    }
    // A spinner without a designed range gives an empty result, not a default range.
    EXPECT_FALSE(FaixaDesenho(QStringLiteral("Upd1(124)")));
}

TEST(Vocabulario, ListasDeValoresPorModelo)
{
    const struct {
        const char* ref;
        bool portatil;
        // An empty list here means that the contents are not compared in the loop. The
        // non-portable KM8330R uses this, and its longer list is checked by its properties further
        // down.
        QList<int> tc;
        int tcMax, tcPasso;
    } casos[] = {
        {"KM8330R", true, {20, 200, 300, 600, 1000, 1500, 2000, 3000, 6000}, 6000, 1},
        {"KM7700C", false, {5}, 65000, 5},
        {"KM7700C1", false, {5}, 65000, 5},
        {"KM8330R", false, {}, 5000, 5},
    };
    for (const auto& c : casos) {
        DadosModelo d{QLatin1String(c.ref)};
        d.portatil = c.portatil;
        EstadoForma f;
        // The call has two results: it returns the five lists and also writes to the form, where
        // the same lists and the spinner limits are stored. Both are checked, since they must
        // agree.
        const auto v = MontaListasValores(d, f);
        // The count must hold before the fixed positions 0 to 4 are indexed below.
        ASSERT_EQ(v.size(), 5) << c.ref;
        EXPECT_EQ(v[0], (QList<int>{127, 220, 254}));
        if (!c.tc.isEmpty()) {
            EXPECT_EQ(v[1], c.tc) << c.ref;
        }
        EXPECT_TRUE(v[2].isEmpty() && v[3].isEmpty());
        EXPECT_EQ(v[4].first(), 1);
        EXPECT_EQ(v[4].last(), 3600);
        EXPECT_EQ(v[4].size(), 22);
        EXPECT_EQ(f.limite("Upd1(1)")->min, 5) << "the designed minimum stays";
        EXPECT_EQ(f.limite("Upd1(1)")->max, c.tcMax) << c.ref;
        EXPECT_EQ(f.limite("Upd1(1)")->passo, c.tcPasso) << c.ref;
        EXPECT_EQ(f.listasValores, v);
        // The Upd1(56) limit must be present exactly when km7700c() is true for the model, so the
        // other models leave it unset.
        EXPECT_EQ(f.limite("Upd1(56)").has_value(), d.km7700c()) << c.ref;
    }
    // The usual CT list: ascending, every value a multiple of 5, up to the spinner maximum.
    EstadoForma f;
    const auto v = MontaListasValores({QStringLiteral("KM8330R")}, f);
    EXPECT_EQ(v[1].size(), 35);
    EXPECT_TRUE(std::is_sorted(v[1].begin(), v[1].end()));
    for (int x : v[1])
        EXPECT_EQ(x % 5, 0) << x;
    EXPECT_EQ(v[1].last(), 5000);

    // The model rules rebuild the lists: a KM7700C after a portable model gets its own.
    DadosModelo p{QStringLiteral("KM8330R")};
    p.portatil = true;
    // The same form goes through both models on purpose. Lists left over from the portable model
    // would still end in 6000 instead of being the single value 5.
    EstadoForma g;
    ConfiguraAbas(p, g);
    EXPECT_EQ(g.listasValores[1].last(), 6000);
    ConfiguraAbas({QStringLiteral("KM7700C")}, g);
    EXPECT_EQ(g.listasValores[1], QList<int>{5});
    EXPECT_EQ(g.limite("Upd1(56)")->max, 65000);
}

// A model, its firmware and the chosen operating mode, with the two groups of controls expected to
// be enabled. The groups are separate because mode 1 turns off ponta on a KM8700R but leaves
// harmonicas on.
struct CasoModo {
    const char* ref;
    const char* versao;
    int modo;
    bool ponta, harmonicas;
};

class ModoOperacao : public ::testing::TestWithParam<CasoModo> {};

TEST_P(ModoOperacao, HorarioDePontaEHarmonicas)
{
    const CasoModo& c = GetParam();
    DadosModelo d{QLatin1String(c.ref)};
    d.versao = QLatin1String(c.versao);
    EstadoForma f;
    AplicaModoOperacao(d, f, c.modo);
    // The frame, box, spinner and label must change together, so all four are compared with the
    // same expected flag.
    for (const char* ctl : {"FrameD(0)", "TxBox(58)", "Upd1(60)", "lbCampo(58)"})
        EXPECT_EQ(f.habilitado(QLatin1String(ctl)), c.ponta) << c.ref << " " << c.versao << " " << ctl;
    for (const char* ctl : {"ckColCH(0)", "ckColCH(1)", "lbCampo(15)"})
        EXPECT_EQ(f.habilitado(QLatin1String(ctl)), c.harmonicas) << c.ref << " " << ctl;
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, ModoOperacao,
    ::testing::Values(CasoModo{"KM8700R", "", 0, true, true},
                      CasoModo{"KM8700R", "", 1, false, true},
                      CasoModo{"KM4300T", "", 0, true, true},
                      CasoModo{"KM7300C", "", 0, false, false},
                      // Other KM41??T and KM85??R models by firmware.
                      CasoModo{"KM4199T", "3.00", 0, false, false},
                      CasoModo{"KM4199T", "3.01", 0, true, false},
                      CasoModo{"KM4199T", "10.0", 0, true, false},
                      CasoModo{"KM8599R", "1.99", 0, false, false},
                      CasoModo{"KM8599R", "2.00", 0, true, false},
                      CasoModo{"KM8599R", "2.00", 1, false, false}));

// Switching the mode on one form must replace the range and caption of the minimum current: a
// maximum of 50 in mode 0, then 0 to 9999 in mode 1. The constants start hidden and appear with
// mode 1.
TEST(Vocabulario, ModoDeMedicao)
{
    DadosModelo d{QStringLiteral("KM7400C")};
    d.qtdModosMed = 2;
    EstadoForma f;
    HabilitaCamposModelo(d, f);
    AplicaModoMedicao(d, f, 0);
    EXPECT_EQ(f.limite("Upd1(46)")->max, 50);
    EXPECT_EQ(f.legendaCorrenteMinima, TextoRes(9861));
    EXPECT_FALSE(f.visivel("TxBox(81)"));
    AplicaModoMedicao(d, f, 1);
    EXPECT_EQ(f.limite("Upd1(46)")->min, 0);
    EXPECT_EQ(f.limite("Upd1(46)")->max, 9999);
    EXPECT_EQ(f.legendaCorrenteMinima, TextoRes(9912));
    EXPECT_TRUE(f.visivel("TxBox(82)"));
    EXPECT_TRUE(f.visivel("lbCampo(61)"));

    // A hidden measurement list does not show the constants; a KM7600C "A" always does.
    EstadoForma g;
    HabilitaCamposModelo({QStringLiteral("KM8330R")}, g);
    AplicaModoMedicao({QStringLiteral("KM8330R")}, g, 1);
    EXPECT_FALSE(g.visivel("TxBox(81)"));
    DadosModelo a{QStringLiteral("KM7600C"), QStringLiteral("77A")};
    // The form is reused while TxBox(81) is still hidden, and mode 0 is passed, so the box can
    // become visible here only because of the model.
    AplicaModoMedicao(a, g, 0);
    EXPECT_TRUE(g.visivel("TxBox(81)"));
}

TEST(Vocabulario, RegrasDoModeloReaplicamOModoDeMedicao)
{
    // The chosen "Modo IU" survives a new run of the model rules (after connecting, after
    // identification); without the measurement list the minimum current keeps its range.
    DadosModelo d{QStringLiteral("KM7400C")};
    d.qtdModosMed = 2;
    d.localizacao = QStringLiteral("Subestação 2");
    EstadoForma f;
    // The mode is applied before the model rules, the reverse of the previous test. The rules
    // therefore have to take the mode from the form and apply it again, or the maximum would not
    // stay at 9999.
    AplicaModoMedicao(d, f, 1);
    HabilitaCamposModelo(d, f);
    EXPECT_EQ(f.limite("Upd1(46)")->max, 9999);
    EXPECT_EQ(f.legendaCorrenteMinima, TextoRes(9912));
    EXPECT_TRUE(f.visivel("TxBox(81)")) << "two measurement modes show the constants";
    EXPECT_EQ(f.legendaCampo13, TextoRes(5176));
    EXPECT_EQ(f.legendaLocal, d.localizacao);

    // A fresh form is needed, because f already holds a limit for Upd1(46) and would hide whether
    // the rules set one.
    EstadoForma g;
    d.qtdModosMed = 1;
    HabilitaCamposModelo(d, g);
    EXPECT_FALSE(g.limite("Upd1(46)").has_value());
}

TEST(Vocabulario, TipoDoCanalHabilitaAUnidade)
{
    EstadoForma f;
    for (int canal = 0; canal < 4; ++canal) {
        const QString unidade = QStringLiteral("cbUnidadeCh(%1)").arg(canal);
        const QString rotulo = QStringLiteral("lbTit(%1)").arg(20 + canal);
        // Type 0 comes last, so each channel is disabled and then enabled again. This also leaves
        // the units of all four channels enabled, which the check after the loop relies on.
        for (int tipo : {1, 2, 0}) {
            AplicaTipoCanal(f, canal, tipo);
            EXPECT_EQ(f.habilitado(unidade), tipo == 0) << canal << " " << tipo;
            EXPECT_EQ(f.habilitado(rotulo), tipo == 0) << canal << " " << tipo;
        }
    }
    // Channel 0 was left enabled by the loop, so it would be found disabled here if changing
    // channel 1 reached beyond its own unit.
    AplicaTipoCanal(f, 1, 1);
    EXPECT_TRUE(f.habilitado("cbUnidadeCh(0)")) << "each channel keeps its own unit";
}

// The control type may replace the limits of a spinner, and the step has to be right as well.
// Upd1(61) is designed with step 2 and keeps it under type 2, while Upd1(69), also designed with
// step 2, goes to step 1 under type 1.
TEST(Vocabulario, TipoDeControleMantemOPassoDosLimites)
{
    EstadoForma f;
    AplicaTipoControle(f, 2);
    EXPECT_EQ(f.limite("Upd1(61)")->passo, 2) << "critical time keeps its designed step";
    EXPECT_EQ(f.limite("Upd1(52)")->max, 8000);
    AplicaTipoControle(f, 1);
    EXPECT_EQ(f.limite("Upd1(69)")->passo, 1);
    EXPECT_EQ(f.limite("Upd1(70)")->min, -30000);
}

}  // namespace
