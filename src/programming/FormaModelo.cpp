/*
 * Works out which tabs, fields and ranges the programming form offers for a chosen model, and
 * records them in an EstadoForma instead of touching widgets. ConfiguraAbas settles the tabs and
 * the current one; HabilitaCamposModelo settles visibility, enabling, captions and most spinner
 * bounds. Both write to the same EstadoForma, where a later call replaces an earlier one for the
 * same name, so the order of statements decides the outcome. The control type and server protocol
 * are remembered there as well, so that their own functions and the model functions reach the same
 * tabs.
 */
#include "FormaModelo.h"

#include "Internos.h"
#include "Registros.h"
#include "Textos.h"
#include "Vocabulario.h"

namespace Programacao {

bool DadosModelo::serieA() const { return modelo().varianteA(serie); }
bool DadosModelo::serieF() const { return modeloDosSete().tpPrimarioSecundario(serie); }
bool DadosModelo::km7700c() const { return modeloDosSete().tcNeutro(); }
bool DadosModelo::km7800c() const { return modelo().programaProprio(); }
bool DadosModelo::km4800() const { return modeloDosSete().quatroCanais(); }

Familia DefineFamilia(const QString& ref)
{
    const Modelos::FormaProgramacao f = Modelos::Exato(ref).formaProgramacao();
    return {f.familia, f.tiposLigacao};
}

// A blank version counts as older than any other and two blanks are equal, so the version
// comparison below only receives texts with content.
int ComparaVersao(const QString& a, const QString& b)
{
    const bool va = a.trimmed().isEmpty(), vb = b.trimmed().isEmpty();
    if (va || vb)
        return va == vb ? 0 : (va ? -1 : 1);
    return Coleta::ComparaVersoes(a, b);
}

// Equipment type 3 alone has a minimum version. A blank version on that type compares as older and
// is refused, while other types pass even with a blank one.
bool VersaoProgramavel(int tipoEquip, const QString& versao)
{
    return tipoEquip != 3 || ComparaVersao(versao, QStringLiteral("100212")) >= 0;
}

EstadoForma::EstadoForma() { abas.fill(true); }

namespace {
// The frame around a control, where the frame's own visibility hides the control too.
QString Recipiente(const QString& c)
{
    // Built on the first call and kept. A control missing from the map gives an empty name, which
    // visivel() takes as having no frame.
    static const QHash<QString, QString> mapa = [] {
        QHash<QString, QString> m;
        for (int i : {58, 60})
            m.insert(N("TxBox", i), QStringLiteral("FrameD(0)")), m.insert(N("Upd1", i), QStringLiteral("FrameD(0)"));
        for (int i : {51, 52, 53, 54})
            m.insert(N("TxBox", i), QStringLiteral("FrameC")), m.insert(N("Upd1", i), QStringLiteral("FrameC"));
        m.insert(N("TxBox", 93), N("FrameCh", 2)), m.insert(N("Upd1", 93), N("FrameCh", 2));
        m.insert(N("TxBox", 94), N("FrameCh", 3)), m.insert(N("Upd1", 94), N("FrameCh", 3));
        for (int k = 0; k <= 14; ++k)
            m.insert(N("ckFer", k), QStringLiteral("FrameFer")), m.insert(N("DtPickFer", k), QStringLiteral("FrameFer"));
        return m;
    }();
    return mapa.value(c);
}
}  // namespace

// A control shows only when its own flag and its frame's flag are both set. The frame's state is
// never copied into the control, so showing FrameD(0) again brings TxBox(58) back just as its own
// rule left it. The recursion ends at the frame, since no frame is itself a key of the map.
// habilitado() does not look at frames.
bool EstadoForma::visivel(const QString& c) const
{
    if (!campos_.value(c).visivel)
        return false;
    const QString r = Recipiente(c);
    return r.isEmpty() || visivel(r);
}
bool EstadoForma::habilitado(const QString& c) const { return campos_.value(c).habilitado; }
void EstadoForma::defineVisivel(const QString& c, bool v) { campos_[c].visivel = v; }
void EstadoForma::defineHabilitado(const QString& c, bool v) { campos_[c].habilitado = v; }
void EstadoForma::defineVisivel(const QStringList& cs, bool v)
{
    for (const auto& c : cs)
        defineVisivel(c, v);
}
void EstadoForma::defineHabilitado(const QStringList& cs, bool v)
{
    for (const auto& c : cs)
        defineHabilitado(c, v);
}

// An empty result means that no rule has touched this spinner; the designed range is not filled in
// here.
std::optional<Limite> EstadoForma::limite(const QString& spin) const
{
    const auto it = limites_.constFind(spin);
    if (it == limites_.constEnd())
        return std::nullopt;
    return *it;
}
namespace {
// A rule that moves one bound of a spinner keeps the other one as designed.
Limite LimiteDesenho(const QString& spin) { return FaixaDesenho(spin).value_or(Limite{0, 65535}); }
}  // namespace

void EstadoForma::defineLimite(const QString& spin, int min, int max)
{
    // The step survives a change of range: it comes from the earlier entry or, for a spinner not
    // yet recorded, from the design.
    const int passo = limites_.contains(spin) ? limites_[spin].passo : LimiteDesenho(spin).passo;
    limites_[spin] = {min, max, passo};
}
void EstadoForma::definePasso(const QString& spin, int passo)
{
    // The entry is seeded with the designed range first, because operator[] alone would create a
    // default one and lose the designed bounds. defineMinimo and defineMaximo do the same for the
    // values they leave alone.
    if (!limites_.contains(spin))
        limites_[spin] = LimiteDesenho(spin);
    limites_[spin].passo = passo;
}
void EstadoForma::defineMinimo(const QString& spin, int min)
{
    if (!limites_.contains(spin))
        limites_[spin] = LimiteDesenho(spin);
    limites_[spin].min = min;
}
void EstadoForma::defineMaximo(const QString& spin, int max)
{
    if (!limites_.contains(spin))
        limites_[spin] = LimiteDesenho(spin);
    limites_[spin].max = max;
}

// The indices come out in ascending order, and ConfiguraAbas relies on that when it moves to the
// first visible tab.
QList<int> EstadoForma::abasVisiveis() const
{
    QList<int> r;
    for (int i = 0; i < kNumAbas; ++i)
        if (abas[i])
            r << i;
    return r;
}

bool EstadoForma::AbaVisivel(const QString& controle) const
{
    // A control with no known page counts as not visible.
    const auto p = PaginaDoControle(controle);
    return p && abas[*p];
}

// Pages are fixed by control name and do not depend on the model; whether the page is showing is a
// separate question, answered by AbaVisivel. A new control has to be entered here, or AbaVisivel
// will report false for it.
std::optional<int> PaginaDoControle(const QString& controle)
{
    static const QHash<QString, int> mapa = [] {
        QHash<QString, int> m;
        const auto tx = [&](std::initializer_list<int> is, int p) {
            for (int i : is)
                m.insert(N("TxBox", i), p), m.insert(N("Upd1", i), p);
        };
        const auto faixa = [&](const char* base, int de, int ate, int p) {
            for (int i = de; i <= ate; ++i)
                m.insert(N(base, i), p);
        };
        tx({0, 1, 2, 3, 5, 12, 50, 55, 56, 81, 82}, 0);
        tx({4, 51, 52, 53, 54, 58, 60}, 1);
        tx({14, 15, 16, 45, 46, 49}, 4);
        faixa("TxBox", 17, 40, 4), faixa("Upd1", 17, 40, 4);
        faixa("TxBox", 65, 68, 4), faixa("Upd1", 65, 68, 4);
        faixa("TxBox", 75, 78, 4), faixa("Upd1", 75, 78, 4);
        tx({6, 7, 8, 9, 10, 11, 13, 44, 57, 59}, 5);
        tx({41, 42, 43, 47, 48}, 6);
        tx({91, 92, 93, 94}, 7);
        tx({61, 62, 63, 64, 69, 70, 71, 72}, 8);
        // These three blocks of text boxes and the two on page 10 are entered without an Upd1
        // partner.
        faixa("TxBox", 100, 123, 9), faixa("TxBox", 200, 223, 9), faixa("TxBox", 300, 323, 9);
        faixa("TxBox", 500, 531, 10), faixa("TxBox", 1000, 1031, 10);
        faixa("EdBox", 7, 10, 2), faixa("UpDn", 7, 10, 2);
        for (int i : {0, 3, 4, 5, 6})
            m.insert(N("EdBox", i), 3), m.insert(N("UpDn", i), 3);
        faixa("EdBox", 17, 40, 3), faixa("UpDn", 17, 40, 3);
        m.insert(N("EdBox", 15), 5), m.insert(N("UpDn", 15), 5);
        faixa("cbTipoCh", 0, 3, 7), faixa("cbUnidadeCh", 0, 3, 7);
        for (const char* c : {"cbMed", "cbTipoLigacao", "cbBaudRate", "cbTpPont", "cbIdioma"})
            m.insert(QLatin1String(c), 0);
        for (const char* c : {"FrameA", "FrameD(0)", "FrameFer", "FrameC", "cbModo", "ckColCH(0)",
                              "ckColCH(1)", "ckColCirc", "ckRegHor"})
            m.insert(QLatin1String(c), 1);
        m.insert(QStringLiteral("gridBancos"), 2), m.insert(QStringLiteral("Cmb(0)"), 2);
        m.insert(QStringLiteral("cbSeq"), 4);
        return m;
    }();
    const auto it = mapa.constFind(controle);
    // Absence is reported apart from the page number, since 0 is a real page.
    if (it == mapa.constEnd())
        return std::nullopt;
    return *it;
}

// The tabs are set in layers: a common start, the branch for the kind of model, the integrator or
// non-integrator block, and last the family rules for tabs 1 and 6. A change made in an early
// layer has no effect if a later one writes the same tab.
void ConfiguraAbas(const DadosModelo& d, EstadoForma& f)
{
    const Familia fam = DefineFamilia(d.ref);
    auto mostra = [&](std::initializer_list<int> ps, bool v) {
        for (int p : ps)
            f.abas[p] = v;
    };
    mostra({0, 1, 2, 3, 4, 5, 6, 7}, true);
    const QStringList canais12 = {N("lbCampo", 77), N("cbTipoCh", 0), N("lbTit", 20), N("cbUnidadeCh", 0),
                                  N("lbCampo", 78), N("cbTipoCh", 1), N("lbTit", 21), N("cbUnidadeCh", 1)};
    // The spinners 93 and 94 are not listed because they disappear with FrameCh 2 and 3 through
    // visivel().
    const QStringList canais34 = {N("FrameCh", 2), N("TxBox", 93), N("FrameCh", 3), N("TxBox", 94)};
    if (d.km7800c()) {
        f.abas[8] = true;
        mostra({0, 1, 2, 3, 4, 5, 6, 7}, false);
        mostra({10, 11}, true);
        // Tabs 9 and 12 follow the remembered control type and protocol, by the same conditions
        // that AplicaTipoControle and AplicaProtocoloServidor use when the operator changes them.
        f.abas[9] = f.tipoControle == 3;
        f.abas[12] = f.protocoloServidor == 0;
    } else if (d.modelo().entradasDigitais() == 2) {
        f.abas[7] = true;
        // Channels 1 and 2 are disabled but keep their visibility, while channels 3 and 4 are
        // hidden as well.
        f.defineHabilitado(canais12, false);
        f.defineHabilitado(canais34, false);
        f.defineVisivel(canais34, false);
        f.tagTxBox91 = QStringLiteral("55");
        f.tagTxBox92 = QStringLiteral("56");
        mostra({8, 9, 10, 11, 12}, false);
    } else if (d.km4800()) {
        f.abas[7] = true;
        // The next block skips this model, so these tabs stay off and tab 7 is the only one left
        // on among 0 to 12.
        mostra({0, 1, 2, 3, 4, 5, 6}, false);
        f.defineHabilitado(canais12, true);
        f.defineHabilitado(canais34, true);
        f.defineVisivel(canais34, true);
        f.tagTxBox91 = QStringLiteral("57");
        f.tagTxBox92 = QStringLiteral("58");
        mostra({8, 9, 10, 11, 12}, false);
    } else {
        mostra({7, 8, 9, 10, 11, 12}, false);
    }
    if (!d.km4800()) {
        if (d.modeloDosSete().integrador()) {
            mostra({0, 2, 3}, true);
            mostra({1, 4, 7}, false);
            f.defineMinimo(N("UpDn", 9), 1);
            f.defineMinimo(N("UpDn", 10), 1);
        } else {
            // This block also runs for the KM7800C, so tab 0 needs the exclusion or it would come
            // back after its own branch turned it off.
            f.abas[0] = !d.km7800c();
            f.abas[1] = true;
            mostra({2, 3, 4}, false);
            f.defineMinimo(N("UpDn", 9), 30);
            f.defineMinimo(N("UpDn", 10), 30);
            if (d.saidas > 0 || d.modeloDosSete().controladorBancos()) {
                f.abas[4] = true;
                f.legendaAba4 = TextoRes(5180);
                // An equipment without outputs keeps the designed range: a bound of 0
                // would leave the bank count below its own minimum of 2.
                if (d.saidas > 0)
                    f.defineMaximo(N("Upd1", 16), std::min(d.saidas, 16));
            }
        }
    }
    MontaListasValores(d, f);
    const bool k48 = d.km4800();
    // This is the final word on tab 1 and replaces what the blocks above assigned to it.
    f.abas[1] = Familia234(fam.iFamilia) && !k48;
    f.abas[6] = fam.iFamilia == 0 && !k48;
    // A tab that was open for the previous model may be gone now. With tab 4 open and a
    // four-channel model chosen, the current tab becomes 7; if no tab is visible, the index is
    // left alone.
    if (!f.abas[f.abaAtual]) {
        const auto vs = f.abasVisiveis();
        if (!vs.isEmpty())
            f.abaAtual = vs.first();
    }
}

// Depends on the version and on the mode counts in DadosModelo. CicloProgramacao clears these on
// selection and fills them during identification, so the result differs before and after the
// device has answered.
void HabilitaCamposModelo(const DadosModelo& d, EstadoForma& f)
{
    const Familia fam = DefineFamilia(d.ref);
    const int fa = fam.iFamilia;
    const Modelos::Modelo sete = d.modeloDosSete();
    const bool g = sete.controladorBancos();

    f.painelProt = TextoRes(109) + (d.meio == QLatin1String("S")   ? QStringLiteral("SERIAL")
                                    : d.meio == QLatin1String("T") ? QStringLiteral("TCP/IP")
                                                                   : QStringLiteral("CENTRAL"));
    f.legendaLocal = d.localizacao;
    auto ambos = [&](const QStringList& cs, bool vis, bool hab) {
        f.defineVisivel(cs, vis);
        f.defineHabilitado(cs, hab);
    };
    // The label's index is passed separately because it often differs from the one shared by the
    // text box and its spinner: campo(72, 59) is label 72 with field 59.
    auto campo = [](int lb, int i) { return QStringList{N("lbCampo", lb), N("TxBox", i), N("Upd1", i)}; };

    f.defineVisivel({N("TxBox", 56), N("Upd1", 56), N("lbCampo", 65)}, d.km7700c());
    f.defineHabilitado(campo(2, 2), true);
    f.defineVisivel(campo(16, 13) << N("lbAlarme", 13), true);
    f.legendaCampo13 = TextoRes(5176);
    f.defineHabilitado({N("lbCampo", 6), N("lbClockA", 0), N("botClock", 0)}, d.relogio);
    f.temRelogio = d.relogio;
    // The field index runs two below the label index. Skipping 14 leaves out field 12, which is
    // enabled further down according to serieF().
    for (int i = 8; i <= 15; ++i)
        if (i != 14)
            f.defineHabilitado(campo(i, i - 2) << N("lbAlarme", i - 2), d.alarmesp);
    f.defineHabilitado(campo(72, 59) << N("lbAlarme", 59), sete.kwAlto(d.versao));
    f.defineHabilitado(campo(4, 4), !sete.semTempoEntreRegistros());
    f.defineHabilitado(campo(45, 41), g);
    f.defineHabilitado(campo(46, 42) << N("lbAlarme", 42), false);
    f.defineHabilitado(campo(47, 43) << N("lbAlarme", 43), g);
    // This label needs both outputs and a bank controller, while either one is enough for the
    // group that follows.
    f.defineHabilitado(N("lbCampo", 56), d.saidas > 0 && g);
    f.defineHabilitado(campo(19, 16) << N("lbCampo", 20) << QStringLiteral("cbSeq") << N("TxBox", 47)
                                     << N("Upd1", 47) << N("lbAlarme", 47),
                       d.saidas > 0 || g);
    f.defineHabilitado(campo(48, 44) << N("lbAlarme", 44), false);
    f.defineMaximo(N("Upd1", 11), 100);
    f.defineMaximo(N("Upd1", 13), 100);
    f.defineLimite(N("Upd1", 12), 1, 999);
    // Both branches set both spinners in full, so no bound from a previously chosen model
    // survives.
    if (d.serieA()) {
        f.defineLimite(N("Upd1", 81), 1, 9999);
        f.defineLimite(N("Upd1", 82), 1, 5000);
    } else {
        f.defineLimite(N("Upd1", 81), 5, 5000);
        f.defineLimite(N("Upd1", 82), 0, 5000);
    }
    // A maximum of 0 means the model gives none, and the bound already in force stays.
    if (const int maximo = d.modelo().potenciaInstaladaMaxima(d.versao))
        f.defineMaximo(N("UpDn", 0), maximo);

    f.botReceber = f.botSalvar = f.botCarregar = true;
    // The buttons were all enabled just above, so this has to come after. Reapplying the
    // remembered control type brings its fields, bounds and tab 9 into line for this model.
    if (d.km7800c()) {
        f.botSalvar = f.botCarregar = false;
        AplicaTipoControle(f, f.tipoControle);
    }

    f.defineVisivel(campo(1, 1), d.km7700c() || !(fa == 4 || d.serieA()));
    // With the count at 0 after a new selection, the measuring mode stays hidden until
    // identification reads a count above 1.
    const bool med = d.modelo().modosMedicao() && d.qtdModosMed > 1;
    ambos({N("lbCampo", 59), QStringLiteral("cbMed")}, med, med);
    if (med)
        AplicaModoMedicao(d, f, f.modoMedicao);
    f.defineVisivel({QStringLiteral("cbModo"), N("lbCampo", 55)}, fa == 4);
    f.defineHabilitado({QStringLiteral("cbModo"), N("lbCampo", 55)}, fa == 4 && d.qtdModos > 1);
    f.defineVisivel(campo(61, 81) + campo(62, 82), d.qtdModosMed > 1 || d.serieA());
    ambos({QStringLiteral("cbIdioma"), N("lbCampo", 68)}, fa == 4, fa == 4);
    f.ligacoes = fam.iTiposLigacao == 3
                     ? QStringList{TextoRes(439), TextoRes(441), TextoRes(442)}
                     : QStringList{QStringLiteral("FN"), QStringLiteral("FF")};
    f.defineVisivel({N("lbCampo", 71), QStringLiteral("cbTpPont")}, fa == 4);
    // Field 4 is only shown or hidden here; whether it can be edited was decided above by
    // semTempoEntreRegistros().
    f.defineVisivel(campo(5, 5) << N("lbCampo", 15) << N("ckColCH", 0) << N("ckColCH", 1) << campo(4, 4),
                    Familia234(fa));
    f.defineVisivel({QStringLiteral("ckColCirc"), QStringLiteral("ckRegHor"), QStringLiteral("FrameC")}, fa == 4);
    f.defineVisivel(QStringLiteral("FrameA"), Familia234(fa));
    // Hiding this frame also hides fields 58 and 60, whatever their own flags say. FrameC above
    // does this for 51 to 54, and FrameFer below for its checkboxes and date pickers.
    f.defineVisivel(QStringLiteral("FrameD(0)"), Familia234(fa) && !sete.pontaEscondida(d.versao));
    f.defineVisivel(QStringLiteral("FrameFer"), sete.feriados(d.versao));
    f.defineVisivel(campo(57, 57) << N("lbAlarme", 57), fa != 4);
    f.defineVisivel({N("lbTit", 18), N("EdBox", 15), N("UpDn", 15), N("lbAlm", 15)}, fa != 0 && fa != 4);
    f.defineVisivel({N("Cmb", 2), N("lbTit", 7)}, false);
    // Field 12 and the pair 50 and 55 exclude each other: the serieF() answer that disables the
    // first shows and enables the other two.
    f.defineHabilitado({N("TxBox", 12), N("Upd1", 12)}, !d.serieF());
    const QStringList tensoes = {N("TxBox", 50), N("Upd1", 50), N("lbCampo", 63),
                                 N("TxBox", 55), N("Upd1", 55), N("lbCampo", 64)};
    ambos(tensoes, d.serieF(), d.serieF());
}

// Hides the fields a type does not use but does not undo their bounds, so going back to type 0
// leaves the last ranges recorded. It sets tab 9 without moving the current tab.
void AplicaTipoControle(EstadoForma& f, int t)
{
    f.tipoControle = t;
    const QStringList fases = {N("cbTipoCh", 8), N("lbCampo", 88)};
    f.defineVisivel(fases, t > 0);
    f.defineHabilitado(fases, t > 0);
    if (t == 1)
        for (int i : {69, 70}) {
            // Spinners 69 and 70 hold the values of text boxes 71 and 72, which are scaled by 100,
            // so the raw range reads as -300 to 300. The step is set separately because
            // defineLimite keeps the old one.
            f.defineLimite(N("Upd1", i), -30000, 30000);
            f.definePasso(N("Upd1", i), 1);
        }
    if (t == 2)
        f.defineLimite(N("Upd1", 52), 1, 8000);
    f.abas[9] = t == 3;
    if (t >= 1 && t <= 3) {
        f.defineLimite(N("Upd1", 53), 1, 100);
        // Spinner 61 belongs to text box 63, which is scaled by 10: raw 2 to 200 reads as 0,2 to
        // 20.
        f.defineLimite(N("Upd1", 61), 2, 200);
        f.defineLimite(N("Upd1", 62), 1, 120);
        f.defineLimite(N("Upd1", 63), 0, 1200);
        f.defineLimite(N("Upd1", 64), 0, 100);
    }
    const bool t13 = t >= 1 && t <= 3;
    // Text boxes and spinners are paired here as in SpinDoTexto, not by equal index, so a change
    // to that mapping has to be repeated in these lists.
    f.defineVisivel({N("lbCampo", 96), N("TxBox", 63), N("Upd1", 61), N("lbCampo", 97), N("TxBox", 64),
                     N("Upd1", 62), N("lbCampo", 98), N("TxBox", 69), N("Upd1", 63), N("lbCampo", 99),
                     N("TxBox", 70), N("Upd1", 64), N("lbCampo", 95), N("TxBox", 62), N("Upd1", 53),
                     QStringLiteral("ckControle")},
                    t13);
    f.defineVisivel({N("lbCampo", 89), N("TxBox", 61), N("Upd1", 52)}, t == 2);
    f.defineVisivel({N("lbCampo", 100), N("TxBox", 71), N("Upd1", 69), N("lbCampo", 101), N("TxBox", 72),
                     N("Upd1", 70)},
                    t == 1);
}

// The protocol is stored so that a later ConfiguraAbas for the KM7800C gives tab 12 the same
// state. No model is checked here: protocol 0 shows the tab whatever was chosen before.
void AplicaProtocoloServidor(EstadoForma& f, int protocolo)
{
    f.protocoloServidor = protocolo;
    f.abas[12] = protocolo == 0;
}

}  // namespace Programacao
