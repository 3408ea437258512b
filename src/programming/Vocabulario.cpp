/*
 * Holds the programming window's fixed vocabulary, keyed by control name or index: caption
 * numbers, list items, input masks and spinner ranges. An unknown control gets an empty list or
 * nullopt. The remaining functions take the model data or a chosen mode and write limits,
 * visibility and enabling into the caller's EstadoForma, so limits there can differ from those
 * FaixaDesenho returns. AplicaModoMedicao also reads that state, so cbMed must be settled before
 * it runs.
 */
#include "Vocabulario.h"

#include "Internos.h"
#include "Textos.h"

namespace Programacao {

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. It holds text numbers, which CarregaLegendas turns into texts.
const QList<LegendaControle>& TabelaLegendas()
{
    static const QList<LegendaControle> tabela = [] {
        QList<LegendaControle> t;
        const auto add = [&](const QString& c, int n) { t.append({c, n}); };
        const auto lb = [&](int i, int n) { add(N("lbCampo", i), n); };
        add(QStringLiteral("frmProgram"), 4920);
        add(QStringLiteral("ckComm"), 4410);
        add(QStringLiteral("botCarregar"), 9874);
        add(QStringLiteral("botSalvar"), 9875);
        add(QStringLiteral("botEnviar"), 5140);
        add(QStringLiteral("botReceber"), 5145);
        add(QStringLiteral("botFechar"), 1380);
        const int paginas[] = {386, 4923, 7207, 391, 388, 387, 4925};
        for (int p = 0; p < 7; ++p)
            add(N("SSTabCtl", p), paginas[p]);
        add(QStringLiteral("frame_Tempob"), 5125);
        add(QStringLiteral("FrameB"), 5060);
        // Two runs of twelve labels share numbers that fall by 5: k = 1 gives 5120 to lbCampo(21)
        // and lbCampo(33), k = 12 gives 5065 to lbCampo(32) and lbCampo(44).
        for (int k = 1; k <= 12; ++k) {
            lb(20 + k, 5125 - 5 * k);
            lb(32 + k, 5125 - 5 * k);
        }
        // These four break the step of 5, so their numbers are listed: k = 0 gives 9866 to
        // lbCampo(73) and lbCampo(80).
        const int bancos13a16[] = {9866, 9863, 9864, 9865};
        for (int k = 0; k < 4; ++k) {
            lb(73 + k, bancos13a16[k]);
            lb(80 + k, bancos13a16[k]);
        }
        for (auto [i, n] : std::initializer_list<std::pair<int, int>>{
                 {56, 9860}, {50, 9861}, {18, 5010}, {17, 5015}, {67, 392}, {19, 5135}, {20, 5130},
                 {49, 4930}, {47, 4940}, {45, 4950}, {46, 4945}, {66, 394}, {58, 4926}, {60, 4927},
                 {15, 5000}, {51, 5269}, {52, 5315}, {53, 5315}, {54, 5263}, {55, 4924}, {4, 4265},
                 {62, 9857}, {61, 9858}, {59, 9859}, {0, 5020}, {1, 5025}, {2, 5030}, {3, 428},
                 {5, 5040}, {14, 5055}, {68, 429}, {69, 431}, {71, 433}, {8, 4960}, {9, 4965},
                 {10, 4970}, {11, 4975}, {12, 4980}, {13, 4985}, {16, 4990}, {48, 4955}, {57, 5264},
                 {7, 5050}, {6, 5045}, {63, 4929}, {64, 4928}})
            lb(i, n);
        for (int i : {6, 7, 8, 9, 10, 11, 13, 42, 43, 44, 47, 48, 57})
            add(N("lbAlarme", i), 4935);
        add(N("lbAlm", 15), 4935);
        for (auto [c, n] : std::initializer_list<std::pair<const char*, int>>{
                 {"lbTit(6)", 395}, {"Frame1(2)", 396}, {"Label1(0)", 154}, {"Label1(1)", 154},
                 {"lbTit(5)", 397}, {"lbTit(4)", 398}, {"Frame1(1)", 399}, {"Frame1(0)", 402},
                 {"Frame6", 403}, {"lbTit(0)", 400}, {"lbTit(3)", 400}, {"lbTit(1)", 401},
                 {"lbTit(2)", 401}, {"LabelD(0)", 404}, {"LabelD(1)", 263}, {"Frame3", 7207},
                 {"Frame2", 420}, {"lbTit(13)", 421}, {"lbTit(12)", 422}, {"lbTit(11)", 423},
                 {"lbTit(10)", 424}, {"lbTit(9)", 426}, {"lbTit(7)", 427}, {"FrameD(0)", 4921},
                 {"ckColCH(0)", 3335}, {"ckColCH(1)", 3330}, {"ckColCirc", 5266}, {"ckRegHor", 9862},
                 {"FrameC", 5267}, {"lbTit(18)", 434}, {"lbSerie", 1420}, {"lbLocal", 1415}})
            add(QLatin1String(c), n);
        const int meses[] = {406, 408, 409, 411, 412, 413, 414, 415, 416, 417, 418, 419};
        for (int m = 0; m < 12; ++m)
            add(N("LabelD", 2 + m), meses[m]);
        return t;
    }();
    return tabela;
}

// Each call asks TextoRes for the texts again, while the numbers come from the table built once.
// The hash keeps one text per control, so a second row for a control would replace the first.
QHash<QString, QString> CarregaLegendas()
{
    QHash<QString, QString> r;
    for (const auto& l : TabelaLegendas())
        r.insert(l.controle, TextoRes(l.texto));
    return r;
}

// Tries the translated lists, then the literal ones, then the families of numbered controls; a
// name found in none gives an empty list. The form keeps the chosen position and not the text, so
// the order of the items must not change.
QStringList ListaFixa(const QString& lista)
{
    // The "----" entries hold positions 14, 16, 17, 18 and 25. Removing the one at 14 would move
    // the last model from 30 to 29, and stored positions would then name other models.
    static const QStringList modelos = {
        "OFF", "Huawei R2023", "Sungrow", "Growatt", "Solis", "Intelbras | EGT", "GoodWE MT", "Hypontech",
        "HopeWind", "B&B", "BYD | Solis", "Canadian 5 | 75kW", "Fronius Primo | Symo", "Canadian CSI", "----",
        "Growatt TL-X", "----", "----", "----", "GoodWE HT", "GoodWE UT", "GoodWE XS", "GoodWE ETHS",
        "Huawei R2015", "ABB PVS", "----", "GoodWE MTG2", "GoodWE SMT", "FoxEss R Series", "Huawei R2019",
        "BYD | Kehua 2.02"};
    // Lists whose items are words of the language come from the numbered texts.
    static const QHash<QString, int> traduzidas = {{"cbIdioma", 21673}, {"cbTipoCh(6)", 21674}, {"cbTipoCh(7)", 21675},
                                                   {"cbTipoCh(9)", 21676}, {"Cmb(0)", 21677}};
    constexpr int kTxtTiposCanal = 21678, kTxtUnidadesCanal = 21679;
    if (const auto t = traduzidas.constFind(lista); t != traduzidas.constEnd())
        return ItensTexto(*t);
    static const QHash<QString, QStringList> listas = {
        {"cbModo", {"Modo 1", "Modo 2"}},
        {"cbMed", {"Modo TC", "Modo IU"}},
        {"cbBaudRate", {"2400 bps", "4800 bps", "9600 bps", "19200 bps", "38400 bps", "57600 bps"}},
        {"cbTipoCh(4)", {"MQTT", "HTTP"}},
        {"cbTipoCh(5)", {"  5 min", "10 min", "15 min", "30 min"}},
        {"cbTipoCh(8)",
         {"Total", "Fase A", "Fase B", "Fase C", "Fase AB", "Fase AC", "Fase BC", "Total(-)", "Fase AB(-)",
          "Fase AC(-)", "Fase BC(-)"}},
        {"cbTipoCh(10)", {" 110 bps", " 600 bps", "9600 bps"}},
        {"cbTipoCh(11)", {"5 min ", "10 min", "15 min", "30 min"}},
    };
    const auto it = listas.constFind(lista);
    if (it != listas.constEnd())
        return *it;
    // Channels 0 to 3 share one list of types and one of units; cbTipoCh(4) to cbTipoCh(11) have
    // lists of their own and have returned by now.
    for (int i = 0; i <= 3; ++i) {
        if (lista == N("cbTipoCh", i))
            return ItensTexto(kTxtTiposCanal);
        if (lista == N("cbUnidadeCh", i))
            return ItensTexto(kTxtUnidadesCanal);
    }
    for (int i = 0; i <= 31; ++i)
        if (lista == N("cbModelo", i))
            return modelos;
    return {};
}

// No index belongs to two groups, so the order of the tests doesn't matter; a new index must keep
// to one. An index in no group, such as 41 or 45, gives nullopt.
std::optional<Mascara> MascaraTxBox(int i)
{
    const auto em = [i](std::initializer_list<int> is) { return std::find(is.begin(), is.end(), i) != is.end(); };
    const auto entre = [i](int a, int b) { return i >= a && i <= b; };
    if (em({0, 2, 3, 8, 14, 62, 64, 70}) || entre(17, 28) || entre(500, 531))
        return Mascara{"999", 3};
    if (em({1, 4, 12, 61, 69, 81, 82}) || entre(91, 94))
        return Mascara{"9999", 3};
    if (em({5, 6, 7, 9, 10, 11, 13, 16, 42, 43, 47, 51, 54, 57, 58, 59, 60}))
        return Mascara{"99", 3};
    if (i == 44)
        return Mascara{"99,9", 3};
    if (i == 63)
        return Mascara{"99,9", 6};
    if (i == 15 || entre(29, 40))
        return Mascara{"999,9", 6};
    // In the hourly tables (from 100, 200 and 300) the spinner counts hundredths: its maximum of
    // 30000 in FaixaDesenho stands for 300,00.
    if (em({71, 72}) || entre(100, 123) || entre(200, 223) || entre(300, 323))
        return Mascara{"999,99", 6};
    if (entre(1000, 1031))
        return Mascara{"9999,9", 6};
    if (i == 84)
        return Mascara{"999,999", 6};
    if (i == 52 || i == 53)
        return Mascara{"99:99", 10};
    if (em({73, 85, 86, 97}))
        return Mascara{"99999", 4};
    if (i == 74 || i == 80)
        return Mascara{"9999999", 4};
    if (i == 79 || i == 83)
        return Mascara{"999", 4};
    if (i == 98)
        return Mascara{"9", 3};
    // A Mascara is still returned for these, kTxBoxSenha (88) among them, which tells them from an
    // index the function doesn't know.
    if (em({87, 88, 89, 90, 95, 96}))
        return Mascara{QString(), 10};
    return std::nullopt;
}

std::optional<Mascara> MascaraEdBox(int i)
{
    if ((i >= 0 && i <= 6) || i == 8)
        return Mascara{"9999", 3};
    if (i == 7 || (i >= 13 && i <= 16))
        return Mascara{"99", 3};
    if (i >= 9 && i <= 12)
        return Mascara{"999", 3};
    if (i >= 17 && i <= 40)
        return Mascara{"99999", 4};
    return std::nullopt;
}

// Gives a spinner's starting range in raw values, looked up by its full control name.
// MontaListasValores and AplicaModoMedicao change limits in EstadoForma, not in this map: Upd1(46)
// stays at 0 to 50 here even after the form allows 9999.
std::optional<Limite> FaixaDesenho(const QString& spin)
{
    static const QHash<QString, Limite> mapa = [] {
        QHash<QString, Limite> m;
        const auto up = [&](std::initializer_list<int> is, int a, int b, int passo = 1) {
            for (int i : is)
                m.insert(N("Upd1", i), Limite{a, b, passo});
        };
        const auto upf = [&](const char* base, int de, int ate, int a, int b) {
            for (int i = de; i <= ate; ++i)
                m.insert(N(base, i), Limite{a, b, 1});
        };
        up({0}, 127, 254), up({1}, 5, 5000), up({2}, 1, 247), up({3}, 90, 98), up({4}, 1, 3600);
        up({5}, 1, 60), up({6, 7}, 80, 100), up({8}, 0, 150), up({9, 10}, 0, 20), up({11, 13}, 0, 50);
        up({12}, 1, 9999), up({14, 49}, 5, 240), up({15, 45}, 0, 250), up({16}, 2, 12);
        upf("Upd1", 17, 28, 5, 240), up({75, 76, 77, 78}, 5, 240);
        upf("Upd1", 29, 40, 1, 251), up({65, 66, 67, 68}, 1, 251);
        up({41}, 80, 99), up({42, 48}, 0, 25), up({43, 47}, 0, 50), up({44, 57}, 0, 100), up({46}, 0, 50);
        up({50}, 127, 600), up({51, 54}, 1, 31), up({52, 53}, 1, 10000), up({55}, 220, 69000);
        up({56}, 5, 5000), up({58, 60}, 0, 23), up({59}, 0, 20), up({61}, 1, 10000, 2), up({62}, 1, 120);
        // Upd1(73) steps by 250 from 250, which gives 40 values up to 10000.
        up({63}, 0, 1200), up({64}, 0, 100), up({69, 70}, -30000, 30000, 2), up({73}, 250, 10000, 250);
        up({74}, 1, 1000000), up({79}, 1, 500), up({80}, 5, 100000), up({83}, 5, 5);
        up({81}, 0, 9999), up({82}, 0, 5000), up({84}, 1, 100000), up({85, 86}, 1, 10000);
        up({91, 92, 93, 94}, 1, 9999), up({97}, 0, 65535), up({98}, 0, 2);
        upf("Upd1", 100, 123, 0, 30000), upf("Upd1", 200, 223, 0, 30000), upf("Upd1", 300, 323, 0, 30000);
        upf("Upd1", 500, 531, 1, 254), upf("Upd1", 1000, 1031, 1, 10000);
        for (int i : {0, 3, 4, 5, 6})
            m.insert(N("UpDn", i), Limite{0, 4000, 1});
        m.insert(N("UpDn", 7), Limite{1, 16, 1});
        m.insert(N("UpDn", 8), Limite{1, 4000, 1});
        upf("UpDn", 9, 10, 30, 240);
        m.insert(N("UpDn", 15), Limite{0, 20, 1});
        upf("UpDn", 17, 40, 0, 65000);
        return m;
    }();
    const auto it = mapa.constFind(spin);
    if (it == mapa.constEnd())
        return std::nullopt;
    return *it;
}

// Builds the lists by position and stores the same lists in f; the list at 1 and the limits of
// Upd1(1) depend on the model. The portable test comes first, so it wins if both model tests hold.
QList<QList<int>> MontaListasValores(const DadosModelo& d, EstadoForma& f)
{
    QList<QList<int>> v;
    v.append(QList<int>{127, 220, 254});
    if (d.portatil) {
        v.append(QList<int>{20, 200, 300, 600, 1000, 1500, 2000, 3000, 6000});
        f.defineMaximo(N("Upd1", 1), 6000);
        f.definePasso(N("Upd1", 1), 1);
    } else if (d.km7700c()) {
        v.append(QList<int>{5});
        for (int i : {1, 56}) {
            f.defineMaximo(N("Upd1", i), 65000);
            f.definePasso(N("Upd1", i), 5);
        }
    } else {
        v.append(QList<int>{5,   10,  15,  20,  25,  30,  40,  50,   60,   75,   80,   100,  120,  150,  200,  250,  300, 400,
                  500, 600, 700, 800, 900, 1000, 1200, 1500, 1600, 1800, 2000, 2500, 3000, 3500, 4000, 4500, 5000});
        f.defineMaximo(N("Upd1", 1), 5000);
        f.definePasso(N("Upd1", 1), 5);
    }
    // Empty lists fill positions 2 and 3, so the next list lands at 4, where its 1 to 3600 fits
    // the range of Upd1(4).
    v.append(QList<int>{});
    v.append(QList<int>{});
    v.append(QList<int>{1, 2, 3, 4, 5, 10, 15, 20, 30, 45, 60, 120, 180, 240, 300, 600, 900, 1200, 1800, 2400, 3000, 3600});
    f.listasValores = v;
    return v;
}

void AplicaModoOperacao(const DadosModelo& d, EstadoForma& f, int modo)
{
    const int fa = DefineFamilia(d.ref).iFamilia;
    const bool ponta = modo == 0 && (Familia234(fa) || d.modeloDosSete().horarioPontaPorVersao(d.versao));
    f.defineHabilitado({N("lbCampo", 58), N("TxBox", 58), N("Upd1", 58), N("lbCampo", 60), N("TxBox", 60),
                        N("Upd1", 60), QStringLiteral("FrameD(0)")},
                       ponta);
    // These follow the family alone: with Familia234 true and modo 1 they stay enabled while the
    // fields above are disabled.
    f.defineHabilitado({N("lbCampo", 15), N("ckColCH", 0), N("ckColCH", 1)}, Familia234(fa));
}

// A modo other than 1 is treated as the first mode, though it is stored as given. Both cases are
// written out, so switching back restores the maximum of 50 and the caption.
void AplicaModoMedicao(const DadosModelo& d, EstadoForma& f, int modo)
{
    f.modoMedicao = modo;
    const bool iu = modo == 1;
    f.legendaCorrenteMinima = TextoRes(iu ? 9912 : 9861);
    f.defineMaximo(N("Upd1", 46), iu ? 9999 : 50);
    // cbMed counts only while visible and enabled; a later change to either leaves fields 81 and
    // 82 as they are until this runs again. With serieA() true they show in both modes.
    const bool med = f.visivel(QStringLiteral("cbMed")) && f.habilitado(QStringLiteral("cbMed"));
    f.defineVisivel({N("lbCampo", 61), N("TxBox", 81), N("Upd1", 81), N("lbCampo", 62), N("TxBox", 82),
                     N("Upd1", 82)},
                    (med && iu) || d.serieA());
}

// Units apply to type 0 alone: for canal 2, type 0 enables cbUnidadeCh(2) and lbTit(22), and
// another type, -1 (nothing chosen) included, disables both.
void AplicaTipoCanal(EstadoForma& f, int canal, int tipo)
{
    if (canal < 0 || canal > 3)
        return;
    f.defineHabilitado({N("cbUnidadeCh", canal), N("lbTit", 20 + canal)}, tipo == 0);
}

}  // namespace Programacao
