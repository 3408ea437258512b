/*
 * Builds the window's field list from index ranges and numbered texts, and turns typed texts,
 * spinner moves and check clicks into form values. CamposJanela makes the entries, with captions
 * from LegendasDesenho or the numbered labels and pages from Pagina. ConfirmaTexto and
 * ConfirmaSpin then use an entry's kind, index and spinner to decide where a value is stored.
 * AplicaListasLidas runs after values arrive in bulk, so that the enabled state of the form
 * follows them. The field list lives in static storage and is rebuilt when the window's caption
 * changes.
 */
#include "PaginasPrograma.h"

#include "BancosJanela.h"
#include "Escala.h"
#include "Internos.h"
#include "KM7800C.h"
#include "Textos.h"
#include "Vocabulario.h"

namespace Programacao {

namespace {

// The label beside TxBox(i): most labels share the box's index; the alarm and trip tables,
// the bank tables and the fields moved into other frames have their own.
QString LabelDoTexto(int i)
{
    // The offset is constant over the run: TxBox(17) has lbCampo(21) and TxBox(40) has
    // lbCampo(44).
    if (i >= 17 && i <= 40)
        return N("lbCampo", i + 4);
    // TxBox(65) to TxBox(68) take lbCampo(80) to lbCampo(83), apart from the run above.
    if (i >= 65 && i <= 68)
        return N("lbCampo", i + 15);
    // Here the label's number is lower than the box's: TxBox(75) takes lbCampo(73).
    if (i >= 75 && i <= 78)
        return N("lbCampo", i - 2);
    // Box to label, for the pairs that follow no common offset. Boxes whose label has the same
    // number belong in the test below, not here.
    static const QHash<int, int> proprios = {
        {6, 8},   {7, 9},   {8, 10},  {9, 11},  {10, 12}, {11, 13}, {12, 14}, {13, 16}, {14, 17},
        {15, 18}, {16, 19}, {41, 45}, {42, 46}, {43, 47}, {44, 48}, {45, 56}, {46, 50}, {47, 49},
        {48, 66}, {49, 67}, {50, 63}, {55, 64}, {56, 65}, {59, 72}, {81, 61}, {82, 62}};
    if (const auto it = proprios.constFind(i); it != proprios.constEnd())
        return N("lbCampo", *it);
    if ((i >= 0 && i <= 5) || (i >= 51 && i <= 54) || i == 57 || i == 58 || i == 60)
        return N("lbCampo", i);
    // An empty name means that no numbered label applies; the caption then comes from
    // LegendasDesenho or, failing that, is the control's own name.
    return {};
}

QString Junta(const QString& a, const QString& b) { return a + QStringLiteral(" - ") + b; }

// Texts of the controller's pages (8 to 12) and of the captions they share with others.
constexpr int kTxtAbasControlador = 21666, kTxtServidor = 21667, kTxtCamposControlador = 21668,
              kTxtCamposAvulsos = 21669, kTxtMarcasControlador = 21670, kTxtDias = 21671;

// Captions of the fields that no numbered label names alone: numbered texts put together
// where the design has a frame or column caption over a label, and the captions of the
// controller's pages (8 to 12) and of the channel page.
QHash<QString, QString> LegendasDesenho()
{
    QHash<QString, QString> m;
    const auto t = [](int n) { return TextoRes(n).trimmed(); };
    // Pads to two digits so that the captions line up: 7 becomes "07", 15 stays "15".
    const auto doisDigitos = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    const auto tx = [&](int i, const QString& l) { m.insert(N("TxBox", i), l); };
    // The items are taken with value(), which gives an empty text past the end of the list. A
    // caption left empty this way falls back on the label or the control's name in CamposJanela.
    const QStringList avulsos = ItensTexto(kTxtCamposAvulsos);
    // Pages 0 and 5.
    tx(56, avulsos.value(0));
    tx(59, avulsos.value(1));
    m.insert(QStringLiteral("cbBaudRate"), t(21405));
    // Page 1: peak hours, holidays.
    m.insert(N("DtPick", 0), Junta(t(4921), t(4926)));
    m.insert(N("DtPick", 1), Junta(t(4921), t(4927)));
    // The controls count from 0 and the captions from 1: ckFer(0) is shown as 01 and ckFer(14) as
    // 15.
    for (int k = 0; k <= 14; ++k) {
        m.insert(N("ckFer", k), t(21400) + QLatin1Char(' ') + doisDigitos(k + 1));
        m.insert(N("DtPickFer", k), t(21401) + QLatin1Char(' ') + doisDigitos(k + 1) + QStringLiteral(" :"));
    }
    // Page 2: the load-control frame.
    const std::pair<int, int> cargas[] = {{7, 426}, {8, 424}, {9, 422}, {10, 423}};
    for (auto [i, n] : cargas)
        m.insert(N("EdBox", i), t(n));
    m.insert(QStringLiteral("Cmb(0)"), t(427));
    // Page 3: installed power, contracted demands of the seasons and of each month, the dry
    // season and the peak hours.
    m.insert(N("EdBox", 0), t(395));
    m.insert(N("EdBox", 3), Junta(t(402), t(400)));
    m.insert(N("EdBox", 4), Junta(t(402), t(401)));
    m.insert(N("EdBox", 5), Junta(t(399), t(400)));
    m.insert(N("EdBox", 6), Junta(t(399), t(401)));
    const int meses[] = {406, 408, 409, 411, 412, 413, 414, 415, 416, 417, 418, 419};
    // Two runs of twelve boxes share the month texts: k = 2 gives EdBox(19) and EdBox(31), both
    // with text 409.
    for (int k = 0; k < 12; ++k) {
        m.insert(N("EdBox", 17 + k), Junta(t(404), t(meses[k])));
        m.insert(N("EdBox", 29 + k), Junta(t(263), t(meses[k])));
    }
    m.insert(N("DtPick", 2), t(398));
    m.insert(N("DtPick", 3), t(154));
    m.insert(N("TmPick", 0), t(397));
    m.insert(N("TmPick", 1), t(154));
    // Page 5.
    m.insert(N("EdBox", 15), t(434));
    // Page 7: the four channels.
    for (int n = 0; n < 4; ++n) {
        // Channels are also numbered from 1 on screen, so index 0 is captioned as channel 1.
        const QString canal = t(21402) + QLatin1Char(' ') + QString::number(n + 1);
        tx(91 + n, Junta(canal, avulsos.value(2)));
        m.insert(N("cbTipoCh", n), Junta(canal, t(21403)));
        m.insert(N("cbUnidadeCh", n), Junta(canal, t(21404)));
    }
    // Page 8: server and control frames, the lists in the order of their text.
    const QStringList servidor = ItensTexto(kTxtServidor);
    // The first item belongs to cbTipoCh(4) and the eighth to cbTipoCh(11); cbTipoCh(0) to
    // cbTipoCh(3) got their captions with the channels above.
    for (int k = 4; k <= 11; ++k)
        m.insert(N("cbTipoCh", k), servidor.value(k - 4));
    // The fields of pages 8 and 10 to 12, by box, in the order of their text.
    const int campos[] = {61, 62, 63, 64, 69, 70, 71, 72, 73, 74, 79, 80, 83, 84, 85, 86, 87, 88, 89, 90, 95, 96, 97, 98};
    const QStringList textos = ItensTexto(kTxtCamposControlador);
    for (int k = 0; k < int(std::size(campos)); ++k)
        tx(campos[k], textos.value(k));
    const QStringList marcas = ItensTexto(kTxtMarcasControlador);
    m.insert(QStringLiteral("ckControle"), marcas.value(0));
    m.insert(QStringLiteral("ckSSL"), QStringLiteral("SSL"));
    // The second item is a pattern whose placeholder takes the phase number, 1 to 3.
    for (int k = 0; k < 3; ++k)
        m.insert(N("ckTFase", k), marcas.value(1).arg(k + 1));
    // Page 9: the hourly limits of working days, Saturdays and Sundays.
    const QStringList dias = DiasLimiteHorario();
    // The hundreds give the day kind and the rest the hour: d = 1 and h = 7 give TxBox(207),
    // captioned with the second day kind and "07h :".
    for (int d = 0; d < 3; ++d)
        for (int h = 0; h < 24; ++h)
            tx(100 * (d + 1) + h, dias.value(d) + QLatin1Char(' ') + doisDigitos(h) + QStringLiteral("h :"));
    // Page 10: the inverter slots, by their row.
    for (int s = 0; s < kSlotsGerador; ++s) {
        const QString linha = QString::number(s + 1);
        m.insert(N("cbModelo", s), Junta(linha, t(21406)));
        tx(500 + s, Junta(linha, t(21407)));
        tx(1000 + s, Junta(linha, t(21408)));
    }
    return m;
}

// Fields that lie in frames outside the numbered panels, with the page that holds them.
int PaginaFora(const QString& controle)
{
    static const QHash<QString, int> m = [] {
        QHash<QString, int> r;
        r.insert(N("TxBox", 73), 10);
        for (int s = 0; s < kSlotsGerador; ++s)
            r.insert(N("cbModelo", s), 10);
        r.insert(QStringLiteral("ckControle"), 8);
        for (int i : {74, 79, 80, 83, 84, 85, 86})
            r.insert(N("TxBox", i), 11);
        for (int k : {9, 10, 11})
            r.insert(N("cbTipoCh", k), 11);
        for (int k = 0; k < 3; ++k)
            r.insert(N("ckTFase", k), 11);
        for (int i : {87, 88, 89, 90, 95, 96, 97, 98})
            r.insert(N("TxBox", i), 12);
        r.insert(QStringLiteral("ckSSL"), 12);
        for (int k : {4, 5, 6, 7})
            r.insert(N("cbTipoCh", k), 8);
        r.insert(N("cbTipoCh", 8), 8);
        for (int k = 0; k <= 14; ++k)
            r.insert(N("ckFer", k), 1), r.insert(N("DtPickFer", k), 1);
        // Peak hours in the frame of page 1; the dry season and the peak hours again on the
        // energies page, which the demand controllers show without page 1.
        for (int k = 0; k <= 1; ++k)
            r.insert(N("DtPick", k), 1);
        for (int k = 2; k <= 3; ++k)
            r.insert(N("DtPick", k), 3);
        for (int k = 0; k <= 1; ++k)
            r.insert(N("TmPick", k), 3);
        return r;
    }();
    return m.value(controle, -1);
}

int Pagina(const QString& controle)
{
    // The numbered panels come first; PaginaFora answers only for a control that they do not hold.
    if (const auto p = PaginaDoControle(controle))
        return *p;
    return PaginaFora(controle);
}

}  // namespace

QStringList DiasLimiteHorario() { return ItensTexto(kTxtDias); }

QStringList LegendasAbas()
{
    // Pages 0 to 6 by their numbered captions, the controller's pages 7 to 12 by theirs.
    QStringList r;
    const QHash<QString, QString> l = CarregaLegendas();
    for (int p = 0; p < 7; ++p)
        r.append(l.value(N("SSTabCtl", p)));
    const QStringList controlador = ItensTexto(kTxtAbasControlador);
    // The list starts at page 7: item 0 is page 7 and item 5 is page 12. A missing item still
    // appends an empty caption, so the positions stay equal to the page numbers.
    for (int p = 7; p <= 12; ++p)
        r.append(controlador.value(p - 7));
    return r;
}

// Appends the fields kind by kind (text boxes, EdBoxes, lists, check boxes, dates and times) and
// then sorts them by page. The returned reference is to the static list itself: a rebuild replaces
// its contents, so pointers to single entries must not be kept across a language change.
const QList<CampoJanela>& CamposJanela()
{
    // Captions follow the language: the list is built again when it changes.
    static QString lingua;
    static QList<CampoJanela> campos;
    const QHash<QString, QString> l = CarregaLegendas();
    // The window's caption stands for the language, so it has to differ between languages for the
    // rebuild to happen.
    const QString chave = l.value(QStringLiteral("frmProgram"));
    if (!campos.isEmpty() && chave == lingua)
        return campos;
    lingua = chave;
    campos.clear();
    const QHash<QString, QString> desenho = LegendasDesenho();
    // A design caption wins over the numbered label, and the control's name is the last resort, so
    // no field ends up without a caption.
    const auto legenda = [&](const QString& label, const QString& controle) {
        if (const QString d = desenho.value(controle); !d.isEmpty())
            return d;
        const QString t = label.isEmpty() ? QString() : l.value(label);
        return t.isEmpty() ? controle : t.trimmed();
    };
    // Sets row and column for fields laid out in tables and leaves -1 elsewhere. The bank tables
    // are two runs joined: TxBox(29) to TxBox(40) fill rows 0 to 11 and TxBox(65) to TxBox(68)
    // rows 12 to 15, with TxBox(17) to TxBox(28) and TxBox(75) to TxBox(78) beside them in column
    // 1.
    const auto celula = [](CampoJanela& c) {
        const int i = c.indice;
        // TxBox(207) gives row 207 % 100 = 7 and column 207 / 100 - 1 = 1. Numbers such as 150
        // would give a row past 23, but IndicesTxBox holds none of them. The last branch works on
        // the name, because lists have no index: "cbModelo(12)" gives row 12.
        if (i >= 100 && i <= 323)
            c.linha = i % 100, c.coluna = i / 100 - 1;
        else if (i >= 500 && i < 500 + kSlotsGerador)
            c.linha = i - 500, c.coluna = 1;
        else if (i >= 1000 && i < 1000 + kSlotsGerador)
            c.linha = i - 1000, c.coluna = 2;
        // Page 4: one row per bank, its value and its rest time side by side.
        else if (i >= 29 && i <= 40)
            c.linha = i - 29, c.coluna = 0;
        else if (i >= 65 && i <= 68)
            c.linha = i - 53, c.coluna = 0;
        else if (i >= 17 && i <= 28)
            c.linha = i - 17, c.coluna = 1;
        else if (i >= 75 && i <= 78)
            c.linha = i - 63, c.coluna = 1;
        else if (c.controle.startsWith(QLatin1String("cbModelo(")))
            c.linha = c.controle.mid(9).chopped(1).toInt(), c.coluna = 0;
    };
    const QList<int> upd1 = IndicesUpd1();
    for (int i : IndicesTxBox()) {
        CampoJanela c;
        c.controle = N("TxBox", i);
        c.indice = i;
        c.pagina = Pagina(c.controle);
        if (c.pagina < 0)
            continue;
        // A box and its spinner may have different numbers, so the pair is looked up. The spinner
        // is used only when its index exists on the form and it has a design range; otherwise the
        // field is free text.
        const int s = SpinDoTexto(i);
        // The timed-recording times are typed as "hh:mm" and have no spinner: Upd1(52) and
        // Upd1(53) are the spinners of TxBox(61) and TxBox(62).
        if (i == 52 || i == 53)
            c.tipo = CampoJanela::Hora;
        else if (upd1.contains(s) && FaixaDesenho(N("Upd1", s)))
            c.spin = N("Upd1", s);
        else
            c.tipo = CampoJanela::TextoSo;
        c.oculto = i == kTxBoxSenha;
        c.legenda = legenda(LabelDoTexto(i), c.controle);
        // Reads indice and controle, so both must be set before this call.
        celula(c);
        campos.append(c);
    }
    for (int i : IndicesUpDn()) {
        CampoJanela c;
        c.tipo = CampoJanela::EdTexto;
        c.controle = N("EdBox", i);
        c.indice = i;
        // Unlike the TxBox fields, an EdBox and its UpDn spinner share one number.
        c.spin = N("UpDn", i);
        c.pagina = Pagina(c.controle);
        if (c.pagina < 0)
            continue;
        c.legenda = legenda(QString(), c.controle);
        campos.append(c);
    }
    QStringList listas = {QStringLiteral("cbModo"),        QStringLiteral("cbSeq"),      QStringLiteral("cbTpPont"),
                          QStringLiteral("cbMed"),         QStringLiteral("cbIdioma"),   QStringLiteral("cbTipoLigacao"),
                          QStringLiteral("cbBaudRate"),    QStringLiteral("Cmb(0)")};
    for (int k = 0; k <= 11; ++k)
        listas << N("cbTipoCh", k);
    for (int k = 0; k <= 3; ++k)
        listas << N("cbUnidadeCh", k);
    for (int s = 0; s < kSlotsGerador; ++s)
        listas << N("cbModelo", s);
    // Only these lists have a numbered label; the others get an empty label name and rely on the
    // design captions.
    const QHash<QString, QString> labelsListas = {
        {QStringLiteral("cbModo"), N("lbCampo", 55)},   {QStringLiteral("cbMed"), N("lbCampo", 59)},
        {QStringLiteral("cbIdioma"), N("lbCampo", 68)}, {QStringLiteral("cbTipoLigacao"), N("lbCampo", 69)},
        {QStringLiteral("cbTpPont"), N("lbCampo", 71)}, {QStringLiteral("cbSeq"), N("lbCampo", 20)},
    };
    for (const QString& nome : listas) {
        CampoJanela c;
        c.tipo = CampoJanela::Lista;
        c.controle = nome;
        c.pagina = Pagina(nome);
        if (c.pagina < 0)
            continue;
        c.itens = ListaFixa(nome);
        c.legenda = legenda(labelsListas.value(nome), nome);
        // A list's indice stays -1, so this has an effect only on the cbModelo lists.
        celula(c);
        campos.append(c);
    }
    QStringList checks = {QStringLiteral("ckColCH(0)"), QStringLiteral("ckColCH(1)"), QStringLiteral("ckColCirc"),
                          QStringLiteral("ckRegHor"), QStringLiteral("ckSSL"), QStringLiteral("ckControle")};
    for (int k = 0; k <= 14; ++k)
        checks << N("ckFer", k);
    for (int k = 0; k < 3; ++k)
        checks << N("ckTFase", k);
    for (const QString& nome : checks) {
        CampoJanela c;
        c.tipo = CampoJanela::Check;
        c.controle = nome;
        c.pagina = Pagina(nome);
        if (c.pagina < 0)
            continue;
        // A check box carries its own caption, so its name serves as the label looked up too.
        c.legenda = legenda(nome, nome);
        campos.append(c);
    }
    QStringList datas;
    for (int k = 0; k <= 3; ++k)
        datas << N("DtPick", k);
    for (int k = 0; k <= 1; ++k)
        datas << N("TmPick", k);
    for (int k = 0; k <= 14; ++k)
        datas << N("DtPickFer", k);
    for (const QString& nome : datas) {
        CampoJanela c;
        // The peak hours of page 1 are times, like their twins of the energies page.
        const bool hora = nome.startsWith(QLatin1String("TmPick")) || nome == N("DtPick", 0) || nome == N("DtPick", 1);
        // The index stays -1 for the pickers. ConfirmaTexto relies on this to store their times in
        // datas and not in txbox.
        c.tipo = hora ? CampoJanela::Hora : CampoJanela::Data;
        c.controle = nome;
        // Each name in this list has an entry in PaginaFora, so there is no skip for a missing
        // page as in the loops above. A new picker needs an entry there, or its page of -1 would
        // sort before page 0.
        c.pagina = Pagina(nome);
        c.legenda = legenda(QString(), nome);
        campos.append(c);
    }
    // The sort must be stable: within a page the fields keep the order in which they were
    // appended, which a plain sort may change.
    std::stable_sort(campos.begin(), campos.end(),
                     [](const CampoJanela& a, const CampoJanela& b) { return a.pagina < b.pagina; });
    return campos;
}

QStringList ItensControleCarga()
{
    return TextoRes(524).split(QLatin1Char('|'));
}

void AplicaRegistroHorario(EstadoForma& f, bool marcado)
{
    // Only the spinners 51 and 54 are listed, because TxBox(52) and TxBox(53) are typed times
    // without one.
    QStringList c = {QStringLiteral("FrameC"), N("Upd1", 51), N("Upd1", 54)};
    for (int i = 51; i <= 54; ++i)
        c << N("lbCampo", i) << N("TxBox", i);
    f.defineHabilitado(c, marcado);
}

void AplicaFeriado(EstadoForma& f, int k, bool marcado) { f.defineHabilitado(N("DtPickFer", k), marcado); }

QString RotuloAlarme(const QString& spin)
{
    if (spin == N("UpDn", 15))
        return N("lbAlm", 15);
    // The label carries the spinner's number, not the text box's. A spinner added here also gets
    // an alarm text from TextoAlarme.
    for (int i : {6, 7, 8, 9, 10, 11, 13, 42, 43, 44, 47, 48, 57})
        if (spin == N("Upd1", i))
            return N("lbAlarme", i);
    return {};
}

// Returns 0 for a spinner without an alarm label, meaning that there is no text to show.
int TextoAlarme(const QString& spin, qint32 valor, qint32 minimo)
{
    if (RotuloAlarme(spin).isEmpty())
        return 0;
    // Upd1(6) at 100 gives 4935 and at 95 gives 5260; Upd1(42) is off at 0. UpDn(15) is off at
    // whatever minimum the caller passes, so that must be the limit in force.
    const qint32 desligado = spin == N("UpDn", 15) ? minimo : spin == N("Upd1", 6) || spin == N("Upd1", 7) ? 100 : 0;
    return valor == desligado ? 4935 : 5260;
}

bool ConfirmaTexto(const CampoJanela& c, const QString& texto, const EstadoForma& f, ValoresForma& v)
{
    switch (c.tipo) {
    case CampoJanela::TextoSo:
        // Kept exactly as typed: nothing is trimmed or checked for these fields.
        v.txbox[c.indice] = texto;
        return true;
    case CampoJanela::Hora: {
        // A text that is no time becomes "00:00" and is accepted, unlike a bad date, which is
        // refused.
        const QString hora = NormalizaHora(texto).value_or(QStringLiteral("00:00"));
        // An index means a TxBox time; the pickers have none and are stored by control name.
        if (c.indice >= 0) {
            v.txbox[c.indice] = hora;
            return true;
        }
        v.datas[c.controle] = hora;
        // The peak hours stand on page 1 and on the energies page: both show the same.
        for (int k = 0; k <= 1; ++k) {
            if (c.controle == N("TmPick", k))
                v.datas[N("DtPick", k)] = hora;
            else if (c.controle == N("DtPick", k))
                v.datas[N("TmPick", k)] = hora;
        }
        return true;
    }
    case CampoJanela::Data: {
        // An unchanged text is accepted before it is parsed, so leaving a picker that is still
        // empty is not refused.
        if (texto == v.datas.value(c.controle))
            return true;
        const auto data = NormalizaData(texto);
        if (!data)
            return false;
        v.datas[c.controle] = *data;
        return true;
    }
    case CampoJanela::EdTexto: {
        // The model's limits come first, then those of the design, then 0 to 65535 when neither is
        // known.
        const Limite lim = f.limite(c.spin).value_or(FaixaDesenho(c.spin).value_or(Limite{0, 65535}));
        // A text that is no number reads as 0 and is then clamped: with limits 10 to 500, "abc"
        // gives 10 and "900" gives 500. The clamp runs on 64 bits, before the narrowing, so a long
        // number cannot wrap round into the range.
        const qint32 bruto = qint32(std::clamp<qint64>(texto.trimmed().toLongLong(), lim.min, lim.max));
        v.updn[c.indice] = bruto;
        v.edbox[c.indice] = QString::number(bruto);
        return true;
    }
    case CampoJanela::Texto: {
        const Limite lim = f.limite(c.spin).value_or(FaixaDesenho(c.spin).value_or(Limite{0, 65535}));
        const qint32 bruto = ValorDoTexto(c.indice, texto, Faixa{lim.min, lim.max, lim.passo});
        // The text is written back from the raw value, so the box shows the value kept and not
        // what was typed.
        ConfirmaSpin(c, bruto, v);
        return true;
    }
    default:
        return true;
    }
}

qint32 PassoDoSpin(const EstadoForma& f, const DadosModelo& d, const QString& spin, qint32 valor, qint32 anterior)
{
    static const QLatin1String base("Upd1(");
    // UpDn spinners and names of another form have no steps and keep the value they moved to.
    if (!spin.startsWith(base) || !spin.endsWith(QLatin1Char(')')))
        return valor;
    bool ok = false;
    const int j = spin.mid(base.size(), spin.size() - base.size() - 1).toInt(&ok);
    if (!ok)
        return valor;
    // This test comes before the value lists, so on this model the two spinners step by 5 even if
    // a list is set for them.
    if (d.km7700c() && (j == 1 || j == 56)) {
        const Limite l = LimiteSpin(f, spin);
        return PassoMultiplo5(valor, Faixa{l.min, l.max, l.passo});
    }
    // The lists are indexed by spinner number and may end before the highest ones, hence the
    // bounds test.
    if (j >= 0 && j < f.listasValores.size() && !f.listasValores.at(j).isEmpty())
        return PassoLista(f.listasValores.at(j), valor, anterior);
    return valor;
}

void ConfirmaSpin(const CampoJanela& c, qint32 bruto, ValoresForma& v)
{
    if (c.tipo == CampoJanela::EdTexto) {
        // EdBox values are not scaled: 250 is shown as "250". Number and text are set together so
        // that they agree.
        v.updn[c.indice] = bruto;
        v.edbox[c.indice] = QString::number(bruto);
        return;
    }
    // The other kinds have no raw value, so the call changes nothing for them.
    if (c.tipo != CampoJanela::Texto)
        return;
    // The raw value is stored under the spinner's number and the text under the box's; the two can
    // differ.
    v.upd1[SpinDoTexto(c.indice)] = bruto;
    v.txbox[c.indice] = TextoDoValor(c.indice, bruto);
}

namespace {
// Phase k of the polarity boxes, or -1 for any other box.
int FasePolaridade(const QString& controle)
{
    static const QLatin1String base("ckTFase(");
    // The length test allows one digit and the bracket, so "ckTFase(1)" gives 1. The bare
    // "ckTFase", the key of the combined value, gives -1 and is handled like an ordinary box.
    if (!controle.startsWith(base) || controle.size() != base.size() + 2)
        return -1;
    const int k = controle.at(base.size()).digitValue();
    return k >= 0 && k < 3 ? k : -1;
}
}  // namespace

void AplicaListasLidas(const DadosModelo& d, const ValoresForma& v, EstadoForma& f)
{
    // The value of a list the operator could have chosen from, else none.
    const auto escolha = [&](const QString& lista) {
        const int i = v.listas.value(lista, -1);
        return f.visivel(lista) && f.habilitado(lista) ? i : -1;
    };
    // The operating mode is applied first, then the metering mode, then the channels. Each step
    // may change what the next one finds enabled, so the order matters.
    if (const int m = escolha(QStringLiteral("cbModo")); m >= 0)
        AplicaModoOperacao(d, f, m);
    if (const int m = escolha(QStringLiteral("cbMed")); m >= 0)
        AplicaModoMedicao(d, f, m);
    for (int canal = 0; canal <= 3; ++canal)
        if (const int t = escolha(N("cbTipoCh", canal)); t >= 0)
            AplicaTipoCanal(f, canal, t);
    if (d.km7800c())
        AplicaListasKM7800C(v, f);
    // The check boxes are applied without asking whether they are shown, and also when clear, so
    // that fields left enabled before are disabled again.
    AplicaRegistroHorario(f, v.checks.value(QStringLiteral("ckRegHor")) != 0);
    for (int k = 0; k <= 14; ++k)
        AplicaFeriado(f, k, v.checks.value(N("ckFer", k)) != 0);
}

bool ValorCheck(const ValoresForma& v, const QString& controle)
{
    const int k = FasePolaridade(controle);
    if (k < 0)
        return v.checks.value(controle) != 0;
    // A stored 5, binary 101, means that phases 0 and 2 are checked and phase 1 is not.
    return (v.checks.value(QStringLiteral("ckTFase")) >> k) & 1;
}

void DefineCheck(ValoresForma& v, const QString& controle, bool marcado)
{
    const int k = FasePolaridade(controle);
    if (k < 0) {
        v.checks[controle] = marcado ? 1 : 0;
        return;
    }
    // A missing entry starts at 0. Only the bit of phase k changes: checking phase 1 turns 5 into
    // 7, and clearing phase 0 turns 5 into 4.
    int& bits = v.checks[QStringLiteral("ckTFase")];
    bits = marcado ? (bits | (1 << k)) : (bits & ~(1 << k));
}

}  // namespace Programacao
