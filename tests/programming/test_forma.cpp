// The programming window's shape per model, serial, firmware and what the device reports.
#include "FormaModelo.h"
#include "PaginasPrograma.h"
#include "Vocabulario.h"

#include <gtest/gtest.h>

using namespace Programacao;

namespace {

// Checks how a model's data decide the state of the programming window: the pages shown, the
// controls visible or enabled, and the limits of the spinners. Everything works on one
// EstadoForma, which ConfiguraAbas() shapes first, HabilitaCamposModelo() refines with the field
// rules and MontaListasValores() gives its value lists; AplicaListasLidas() then applies values
// already read. Several tests call these functions again on the same state, because a later call
// must replace what an earlier one left. Neither a device nor a database is involved, and controls
// are looked up by name, such as "TxBox(59)".
struct CasoAbas {
    const char* ref;
    const char* serie;
    int saidas;
    QList<int> abas;
};

class AbasPorModelo : public ::testing::TestWithParam<CasoAbas> {};

TEST_P(AbasPorModelo, MostraAsPaginasDoModelo)
{
    const CasoAbas& c = GetParam();
    DadosModelo d;
    d.ref = QLatin1String(c.ref);
    d.serie = QLatin1String(c.serie);
    d.saidas = c.saidas;
    EstadoForma f;
    ConfiguraAbas(d, f);
    // The whole list is compared in order, so a page too many fails just as a missing one does.
    EXPECT_EQ(f.abasVisiveis(), c.abas) << c.ref << " saidas " << c.saidas;
    // This must hold even where page 0 is hidden: a KM4800A shows page 7 alone.
    EXPECT_TRUE(f.abas[f.abaAtual]) << "the current page is one that is shown";
}

// Outputs bring in page 4 only for some models: a KM8700R goes from {0, 1, 5} to {0, 1, 4, 5} with
// 8 outputs, a KM7600C stays the same with 6, and a KM7200C shows page 4 even with none. Rows that
// differ only in saidas are there to pin this down.
INSTANTIATE_TEST_SUITE_P(
    Tabela, AbasPorModelo,
    ::testing::Values(CasoAbas{"KM7800C", "1", 0, {8, 10, 11, 12}},  // MQTT is the protocol's first item
                      CasoAbas{"KM4800A", "1", 0, {7}},
                      CasoAbas{"KM4800B", "1", 4, {7}},
                      CasoAbas{"KM7600C", "1", 0, {0, 2, 3, 5}},
                      CasoAbas{"KM7600C", "1A", 6, {0, 2, 3, 5}},
                      CasoAbas{"KM7200C", "1", 0, {0, 4, 5, 6}},
                      CasoAbas{"KM7300C", "9F", 0, {0, 4, 5, 6}},
                      CasoAbas{"KM7400C", "1", 0, {0, 4, 5, 6}},
                      CasoAbas{"KM4350T", "1", 0, {0, 1, 5, 7}},
                      CasoAbas{"KM4300T", "1", 2, {0, 1, 4, 5, 7}},
                      CasoAbas{"KM8350R", "1", 0, {0, 1, 5, 7}},
                      CasoAbas{"KM8530R", "1", 0, {0, 1, 5, 7}},
                      CasoAbas{"KM8330R", "1", 0, {0, 1, 5}},
                      CasoAbas{"KM8700R", "1", 0, {0, 1, 5}},
                      CasoAbas{"KM8700R", "1", 8, {0, 1, 4, 5}},
                      CasoAbas{"KM4100T", "1", 0, {0, 1, 5}},
                      CasoAbas{"RTA840", "1", 0, {0, 5, 6}},
                      CasoAbas{"RTA840", "1", 3, {0, 4, 5, 6}}));

TEST(FormaModelo, FamiliasELigacoes)
{
    // These family numbers are not the ones the link and VersaoProgramavel() use: a KM7800C is 5
    // here and 3 there, a KM8330R 2 here and 0 there. A reference that matches nothing, such as
    // XYZ, falls into family 0 with two connection types. Similar names do not imply the same
    // family: KM4350T is 2, KM4300T is 3.
    const struct {
        const char* ref;
        int familia, tipos;
    } casos[] = {{"KM7300C", 0, 2}, {"KM7200C", 0, 2}, {"KM7400C", 0, 3}, {"KM7600C", 1, 3}, {"KM8330R", 2, 3},
                 {"KM4350T", 2, 3}, {"KM4300T", 3, 3}, {"KM4130T", 3, 3}, {"KM8700R", 4, 3}, {"KM7800C", 5, 3},
                 {"KM7300C1", 0, 2}, {"XYZ", 0, 2}};
    for (const auto& c : casos) {
        const Familia f = DefineFamilia(QLatin1String(c.ref));
        EXPECT_EQ(f.iFamilia, c.familia) << c.ref;
        EXPECT_EQ(f.iTiposLigacao, c.tipos) << c.ref;
    }
}

TEST(FormaModelo, CanaisEEtiquetasDaPaginaDeMedicao)
{
    EstadoForma f2;
    ConfiguraAbas({QStringLiteral("KM4300T")}, f2);
    // The tags of boxes 91 and 92 are not fixed: ConfiguraAbas() sets 55 and 56 for this model but
    // 57 and 58 for the KM4800X below, so they hold only for the model last configured.
    EXPECT_EQ(f2.tagTxBox91, "55");
    EXPECT_EQ(f2.tagTxBox92, "56");
    EXPECT_FALSE(f2.visivel("FrameCh(2)"));
    EXPECT_FALSE(f2.habilitado("cbTipoCh(0)"));

    EstadoForma f4;
    ConfiguraAbas({QStringLiteral("KM4800X")}, f4);
    EXPECT_EQ(f4.tagTxBox91, "57");
    EXPECT_EQ(f4.tagTxBox92, "58");
    EXPECT_TRUE(f4.visivel("FrameCh(3)"));
    EXPECT_TRUE(f4.habilitado("cbUnidadeCh(1)"));
}

TEST(FormaModelo, PaginaAtualEscondidaVaiParaAPrimeiraMostrada)
{
    EstadoForma f;
    // A KM7600C shows pages 0, 2, 3 and 5. Page 4 is not among them, so the current page moves to
    // the first one shown, 0, and not to a neighbour such as 3 or 5.
    f.abaAtual = 4;
    ConfiguraAbas({QStringLiteral("KM7600C")}, f);
    EXPECT_EQ(f.abaAtual, 0);
    f.abaAtual = 3;
    // Configuring the same state a second time must not move an operator away from a page that is
    // still shown.
    ConfiguraAbas({QStringLiteral("KM7600C")}, f);
    EXPECT_EQ(f.abaAtual, 3) << "a shown current page stays";
}

TEST(FormaModelo, BancosLimitadosPelasSaidas)
{
    DadosModelo d{QStringLiteral("KM8700R")};
    d.saidas = 6;
    EstadoForma f;
    ConfiguraAbas(d, f);
    // Stops the test here if there is no limit, since the lines below dereference it.
    ASSERT_TRUE(f.limite("Upd1(16)"));
    EXPECT_EQ(f.limite("Upd1(16)")->min, 2) << "the designed minimum stays";
    EXPECT_EQ(f.limite("Upd1(16)")->max, 6);
    EXPECT_EQ(f.limite("UpDn(9)")->min, 30);
    EXPECT_EQ(f.limite("UpDn(9)")->max, 240);

    // A KM7200C without outputs keeps the designed range, not a maximum of 0.
    EstadoForma g;
    ConfiguraAbas({QStringLiteral("KM7200C")}, g);
    // No entry means that no limit was set and the designed range applies. Taking the 0 outputs as
    // a maximum would put it below the minimum of 2, leaving no value to choose.
    EXPECT_FALSE(g.limite("Upd1(16)").has_value());
}

// One row per case of the field rules: the model and what the device reported, and the
// state a few telling controls must take.
struct CasoCampo {
    const char* ref;
    const char* serie;
    const char* versao;
    int qtdModos, qtdModosMed, saidas;
    const char* controle;
    // The two flags are independent: a hidden control can still be enabled, as FrameD(0) is on
    // firmware 8.01, so each row gives both.
    bool visivel, habilitado;
};

class CamposPorModelo : public ::testing::TestWithParam<CasoCampo> {};

TEST_P(CamposPorModelo, Estado)
{
    const CasoCampo& c = GetParam();
    DadosModelo d;
    d.ref = QLatin1String(c.ref);
    d.serie = QLatin1String(c.serie);
    d.versao = QLatin1String(c.versao);
    d.qtdModos = c.qtdModos;
    d.qtdModosMed = c.qtdModosMed;
    d.saidas = c.saidas;
    EstadoForma f;
    ConfiguraAbas(d, f);
    HabilitaCamposModelo(d, f);
    EXPECT_EQ(f.visivel(QLatin1String(c.controle)), c.visivel) << c.ref << " " << c.versao << " " << c.controle;
    EXPECT_EQ(f.habilitado(QLatin1String(c.controle)), c.habilitado) << c.ref << " " << c.versao << " " << c.controle;
}

// Rows mostly come in pairs on either side of a rule. TxBox(59) is disabled at 8.02 and enabled at
// 8.10 and 10.0; compared as text, "10.0" would sort before "8.02" and fail. An empty version
// counts as older than 8.02, so FrameFer stays hidden. With a single mode cbModo is shown but
// disabled, whereas cbMed disappears altogether. The model still has the last word: a KM8330R
// hides cbModo even when two modes are reported.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CamposPorModelo,
    ::testing::Values(
        // Peak-time frame and holidays of the KM8350R by firmware.
        CasoCampo{"KM8350R", "1", "8.01", 0, 0, 0, "FrameD(0)", false, true},
        CasoCampo{"KM8350R", "1", "8.02", 0, 0, 0, "FrameD(0)", true, true},
        CasoCampo{"KM8350R", "1", "8.01", 0, 0, 0, "FrameFer", false, true},
        CasoCampo{"KM8350R", "1", "8.02", 0, 0, 0, "FrameFer", true, true},
        CasoCampo{"KM8350R", "1", "", 0, 0, 0, "FrameFer", false, true},
        CasoCampo{"KM8350R", "1", "8.02", 0, 0, 0, "TxBox(59)", true, false},
        CasoCampo{"KM8350R", "1", "8.10", 0, 0, 0, "TxBox(59)", true, true},
        CasoCampo{"KM8350R", "1", "10.0", 0, 0, 0, "TxBox(59)", true, true},  // numeric, not text, order
        // The CT ratio and the energy constants of a KM7600C with a serial ending "A".
        CasoCampo{"KM7600C", "123A", "", 0, 0, 0, "TxBox(1)", false, true},
        CasoCampo{"KM7600C", "123A", "", 0, 0, 0, "TxBox(81)", true, true},
        CasoCampo{"KM7600C", "1234", "", 0, 0, 0, "TxBox(81)", false, true},
        CasoCampo{"KM8700R", "1", "", 0, 0, 0, "TxBox(1)", false, true},
        CasoCampo{"KM7700C", "1", "", 0, 0, 0, "TxBox(1)", true, true},
        CasoCampo{"KM7700C", "1", "", 0, 0, 0, "TxBox(56)", true, true},
        CasoCampo{"KM7300C", "1", "", 0, 0, 0, "TxBox(56)", false, true},
        // Primary and secondary voltages instead of the TP ratio on a KM7300C "F".
        CasoCampo{"KM7300C", "55F", "", 0, 0, 0, "TxBox(55)", true, true},
        CasoCampo{"KM7300C", "55F", "", 0, 0, 0, "TxBox(12)", true, false},
        CasoCampo{"KM7300C", "55", "", 0, 0, 0, "TxBox(55)", false, false},
        // Registers 44 and 2143 read at identification.
        CasoCampo{"KM8700R", "1", "", 1, 0, 0, "cbModo", true, false},
        CasoCampo{"KM8700R", "1", "", 2, 0, 0, "cbModo", true, true},
        CasoCampo{"KM8330R", "1", "", 2, 0, 0, "cbModo", false, false},
        CasoCampo{"KM7400C", "1", "", 0, 1, 0, "cbMed", false, false},
        CasoCampo{"KM7400C", "1", "", 0, 2, 0, "cbMed", true, true},
        CasoCampo{"KM7400C", "1", "", 0, 2, 0, "TxBox(82)", true, true},
        // Outputs and the page-6 fields of the KM7200C/7300C/7400C.
        CasoCampo{"KM8330R", "1", "", 0, 0, 0, "cbSeq", true, false},
        CasoCampo{"KM8330R", "1", "", 0, 0, 4, "cbSeq", true, true},
        CasoCampo{"KM7200C", "1", "", 0, 0, 0, "TxBox(41)", true, true},
        CasoCampo{"KM8330R", "1", "", 0, 0, 0, "TxBox(41)", true, false},
        CasoCampo{"KM7200C", "1", "", 0, 0, 0, "TxBox(4)", false, false},
        CasoCampo{"KM8330R", "1", "", 0, 0, 0, "TxBox(4)", true, true},
        CasoCampo{"KM8700R", "1", "", 0, 0, 0, "TxBox(57)", false, true},
        CasoCampo{"KM8330R", "1", "", 0, 0, 0, "EdBox(15)", true, true},
        CasoCampo{"KM7300C", "1", "", 0, 0, 0, "EdBox(15)", false, true},
        CasoCampo{"KM8700R", "1", "", 0, 0, 0, "ckRegHor", true, true},
        CasoCampo{"KM8330R", "1", "", 0, 0, 0, "ckRegHor", false, true}));

TEST(FormaModelo, LimitesQueOModeloMuda)
{
    // The second value is the serial. Its final "A" matters, because TxBox(81), the box that goes
    // with Upd1(81), is shown on a KM7600C only for such serials.
    DadosModelo d{QStringLiteral("KM7600C"), QStringLiteral("1A")};
    EstadoForma f;
    // Called without ConfiguraAbas(), so the limits checked here come from the field rules alone.
    HabilitaCamposModelo(d, f);
    EXPECT_EQ(f.limite("Upd1(81)")->min, 1);
    EXPECT_EQ(f.limite("Upd1(81)")->max, 9999);
    EXPECT_EQ(f.limite("Upd1(82)")->max, 5000);
    EXPECT_EQ(f.limite("UpDn(0)")->max, 4000);
    EXPECT_EQ(f.limite("Upd1(11)")->min, 0);
    EXPECT_EQ(f.limite("Upd1(11)")->max, 100);
    d.versao = QStringLiteral("2.02");
    // The same state is used again with a version set: the maximum of UpDn(0) must go from 4000 to
    // 65000, so the rule has to overwrite the limit it stored before.
    HabilitaCamposModelo(d, f);
    EXPECT_EQ(f.limite("UpDn(0)")->max, 65000);
}

TEST(FormaModelo, AbaVisivelSegueOPainel)
{
    EstadoForma f;
    ConfiguraAbas({QStringLiteral("KM8700R")}, f);
    // The answer depends on the panel that holds the control. False therefore covers two
    // situations, a panel whose page is hidden and a control that sits in no panel, and a caller
    // cannot tell them apart.
    EXPECT_TRUE(f.AbaVisivel("TxBox(0)"));
    EXPECT_FALSE(f.AbaVisivel("TxBox(29)")) << "page 4 hidden without outputs";
    EXPECT_FALSE(f.AbaVisivel("TxBox(73)")) << "outside any panel";
    EXPECT_FALSE(f.AbaVisivel("TxBox(84)")) << "page 11 holds frames, not a panel";
    DadosModelo d{QStringLiteral("KM8700R")};
    d.saidas = 4;
    // Reconfiguring with 4 outputs brings page 4 back, and the answer for TxBox(29) changes with
    // it, because it follows the present state of the pages.
    ConfiguraAbas(d, f);
    EXPECT_TRUE(f.AbaVisivel("TxBox(29)"));
}

TEST(FormaModelo, ControleDoKM7800C)
{
    EstadoForma f;
    DadosModelo d{QStringLiteral("KM7800C")};
    ConfiguraAbas(d, f);
    // Types 0, 3 and 1 are applied in turn to one state, so each call must also undo the one
    // before. Type 3 shows page 9 and TxBox(63); type 1 then has to hide page 9 again and show
    // TxBox(71).
    AplicaTipoControle(f, 0);
    EXPECT_FALSE(f.visivel("TxBox(63)"));
    EXPECT_FALSE(f.abas[9]);
    AplicaTipoControle(f, 3);
    EXPECT_TRUE(f.abas[9]);
    EXPECT_TRUE(f.visivel("TxBox(63)"));
    EXPECT_FALSE(f.visivel("TxBox(71)"));
    AplicaTipoControle(f, 1);
    EXPECT_TRUE(f.visivel("TxBox(71)"));
    EXPECT_FALSE(f.abas[9]);
    // Page 12 is shown when a KM7800C is configured, as its row in the page table says; choosing
    // protocol 1 takes it away.
    AplicaProtocoloServidor(f, 1);
    EXPECT_FALSE(f.abas[12]);
}

TEST(FormaModelo, VersaoMinimaDaFamilia3)
{
    // The limit lies between 100211 and 100212, the single-number form of 1002.11 and 1002.12. It
    // belongs to family 3 only: family 0 accepts "1.00", a far smaller number.
    EXPECT_FALSE(VersaoProgramavel(3, "100211"));
    EXPECT_TRUE(VersaoProgramavel(3, "100212"));
    EXPECT_TRUE(VersaoProgramavel(3, "100300"));
    EXPECT_TRUE(VersaoProgramavel(0, "1.00"));
}

}  // namespace

// Values that a read, a stored copy or a file put into the lists run the lists' handling as
// an operator's choice does, but only for a list the model offers.
TEST(FormaModelo, ListasLidasAplicamComoEscolha)
{
    struct Caso {
        const char* ref;
        int qtdModos, qtdModosMed;
        const char* lista;
        int valor;
        const char* campo;
        bool habilitado;
        int maxCorrenteMinima;  // limit of Upd1(46) after the values; 0: not checked
    };
    // Rows vary one thing at a time. With two measurement modes cbMed = 1 raises the maximum of
    // Upd1(46) to 9999, but with only one the same value is ignored and 50 remains. The last two
    // rows show that a holiday's check box enables the date with its own index: ckFer(14) opens
    // DtPickFer(14) and leaves DtPickFer(13) disabled.
    const Caso casos[] = {
        {"KM7400C", 0, 2, "cbMed", 1, "TxBox(46)", true, 9999},    // measurement by IU
        {"KM7400C", 0, 2, "cbMed", 0, "TxBox(46)", true, 50},      // by CT
        {"KM7400C", 0, 1, "cbMed", 1, "TxBox(46)", true, 50},      // the model offers no choice
        {"KM8700R", 2, 0, "cbModo", 1, "TxBox(58)", false, 0},    // peak hours only in mode 1
        {"KM8700R", 2, 0, "cbModo", 0, "TxBox(58)", true, 0},
        {"KM8700R", 0, 0, "ckRegHor", 1, "TxBox(51)", true, 0},   // timed recording on
        {"KM8700R", 0, 0, "ckRegHor", 0, "TxBox(51)", false, 0},
        {"KM8350R", 0, 0, "ckFer(0)", 1, "DtPickFer(0)", true, 0},   // a holiday's date while it is checked
        {"KM8350R", 0, 0, "ckFer(0)", 0, "DtPickFer(0)", false, 0},
        {"KM8350R", 0, 0, "ckFer(14)", 1, "DtPickFer(14)", true, 0},
        {"KM8350R", 0, 0, "ckFer(14)", 1, "DtPickFer(13)", false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.ref) + " " + c.lista + "=" + std::to_string(c.valor) + " q" +
                     std::to_string(c.qtdModos) + "/" + std::to_string(c.qtdModosMed));
        DadosModelo d;
        d.ref = QLatin1String(c.ref);
        d.serie = QStringLiteral("1");
        d.qtdModos = c.qtdModos;
        d.qtdModosMed = c.qtdModosMed;
        EstadoForma f;
        // These three calls settle what the model offers, and must come before
        // AplicaListasLidas(), which skips a list the model does not have.
        ConfiguraAbas(d, f);
        HabilitaCamposModelo(d, f);
        MontaListasValores(d, f);
        ValoresForma v = ValoresForma::Vazia();
        // Check boxes and lists are kept in separate maps, and the "ck" prefix of the name decides
        // which one receives the row's value.
        if (QLatin1String(c.lista).startsWith(QLatin1String("ck")))
            v.checks[QLatin1String(c.lista)] = c.valor;
        else
            v.listas[QLatin1String(c.lista)] = c.valor;
        AplicaListasLidas(d, v, f);
        EXPECT_EQ(f.habilitado(QLatin1String(c.campo)), c.habilitado);
        if (c.maxCorrenteMinima) {
            // Uses the limit set in the state, then the designed range, and finally a default
            // Limite, so a control with neither fails the comparison instead of dereferencing an
            // empty optional.
            EXPECT_EQ(f.limite("Upd1(46)").value_or(FaixaDesenho("Upd1(46)").value_or(Limite{})).max,
                      c.maxCorrenteMinima);
        }
    }
}
