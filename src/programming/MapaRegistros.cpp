/*
 * Reads a device's programme over Modbus into the form's values and sends the form's values back
 * to it. Each transfer builds one Passos, which carries the port, the try counts and the result;
 * the page helpers share it, and when one returns false the caller hands back p.res as it stands.
 * Reading takes the Tag fields first and then the pages. Sending does the pages first and the Tag
 * fields last, because the device address is one of those fields and changing it redirects the
 * port. The result counts as concluded only when the last step has been reached.
 */
#include "MapaRegistros.h"

#include "Escala.h"
#include "Internos.h"
#include "PortaDispositivo.h"
#include "TextoRegistros.h"
#include "Textos.h"

namespace Programacao {

namespace {

// One transfer: its port, the reading and writing steps and how it ended.
class Passos
{
public:
    Passos(PortaDispositivo& porta, const Tentativas& tentativas) : t(tentativas), porta_(porta) {}
    // A copy of the caller's try counts, while the port is held by reference and must outlive this
    // object.
    const Tentativas t;

    // terminou() takes a registroFalho of 0 or more as a failure, since 0 is a valid register
    // number; it must therefore start negative.
    ResultadoTransferencia res;

    // A read of n registers, tried up to `tentativas` times while nothing valid comes;
    // nullopt when it failed (shown) or was stopped.
    std::optional<QList<quint16>> le(long inicio, int n, int tentativas = 0, bool sensivel = false)
    {
        // A default argument cannot name the member t, so 0 stands for "the usual count" and is
        // replaced here.
        if (tentativas <= 0)
            tentativas = t.leitura;
        RespostaModBus r;
        // The lambda leaves the latest answer in r for the checks below. After a stop r is not
        // looked at, even if it holds good data.
        if (tenta(tentativas, [&] { return r = TrocaPrograma(porta_, 3, inicio, n, {}, sensivel); }))
            return std::nullopt;
        // Each register travels as two bytes, so 4 registers must come back as exactly 8 bytes.
        if (r.estado == RespostaModBus::Dados && r.dados.size() == 2 * n)
            return PalavrasDe(r.dados);
        // Data of the wrong length is recorded as Falha, because leaving Dados there would make
        // the failure look like an answer. Other states keep their own name.
        falhou(inicio, r.estado == RespostaModBus::Dados ? RespostaModBus::Falha : r.estado);
        return std::nullopt;
    }

    // A read whose failure is shown and passed over: nullopt, and the reading goes on
    // without its values. Nothing answered (or a refusal) passes; an answer of the wrong
    // length passes only when curtaPassa, else it ends the reading as le does. terminou()
    // tells the two apart.
    std::optional<QList<quint16>> leOuPassa(long inicio, int n, bool curtaPassa, int tentativas = 0)
    {
        if (tentativas <= 0)
            tentativas = t.leitura;
        RespostaModBus r;
        if (tenta(tentativas, [&] { return r = TrocaPrograma(porta_, 3, inicio, n, {}, false); }))
            return std::nullopt;
        if (r.estado == RespostaModBus::Dados && r.dados.size() == 2 * n)
            return PalavrasDe(r.dados);
        // falhou() sets registroFalho, which makes terminou() true; mostraFalha() alone leaves res
        // untouched, so the caller sees nullopt with terminou() false and goes on.
        if (r.estado == RespostaModBus::Dados && !curtaPassa)
            falhou(inicio, RespostaModBus::Falha);
        else
            porta_.mostraFalha();
        return std::nullopt;
    }

    // A stop, or a failure that ends the reading, came.
    bool terminou() const { return res.parada || res.registroFalho >= 0; }

    // Writes one register; true on its OK. With passaRecusa a refusal (an exception
    // answer) is shown and noted in recusados, and the transfer goes on: true as well.
    bool escreve(long reg, long valor, int tentativas, bool sensivel = false, bool passaRecusa = false)
    {
        RespostaModBus r;
        // Only the low 16 bits go out: -1 is sent as 65535 and 70000 as 4464. Callers must keep
        // values in the register's range or split them.
        if (tenta(tentativas, [&] { return r = TrocaPrograma(porta_, 6, reg, 1, {long(quint16(valor))}, sensivel); }))
            return false;
        if (r.estado == RespostaModBus::Ok)
            return true;
        if (passaRecusa && r.estado == RespostaModBus::Excecao) {
            // The same register can be written more than once in a send: 37 belongs to the
            // peak-hour run and also to Tag fields 56 and 58. The test keeps it from being listed
            // twice.
            if (!recusados.contains(int(reg)))
                recusados << int(reg);
            porta_.mostraFalha();
            return true;
        }
        falhou(reg, r.estado == RespostaModBus::Dados ? RespostaModBus::Falha : r.estado);
        return false;
    }

    // The registers of the runs that the device refused, each once, in the order written.
    QList<int> recusados;

    // The single-register step: then a short pause.
    bool escreveUnico(long reg, long valor)
    {
        porta_.status(TextoRes(5220) + QStringLiteral(".."));
        // Without passaRecusa a refusal ends the transfer here, unlike in escreveSerie. The pause
        // below follows only a successful write.
        if (!escreve(reg, valor, t.unico))
            return false;
        porta_.pausa(std::chrono::milliseconds(50));
        return true;
    }

    // A run of registers, one by one, in ascending order. A register the device refuses
    // keeps the device's value and the run goes on with the next: only one that does not
    // answer ends the transfer.
    bool escreveSerie(long inicio, const QList<long>& valores, int tentativas = 0)
    {
        if (tentativas <= 0)
            tentativas = t.registro;
        // Value i goes to register inicio + i. An empty list writes nothing and returns true;
        // after a failure the registers before it have already been written and are not put back.
        for (int i = 0; i < valores.size(); ++i)
            if (!escreve(inicio + i, valores.at(i), tentativas, false, true))
                return false;
        return true;
    }

    bool parado() const { return res.parada; }

private:
    // The tries of one exchange under the programme's rule; true when the stop or close
    // request ended them.
    bool tenta(int tentativas, const std::function<RespostaModBus()>& troca)
    {
        // The exchange itself is handed in by le, leOuPassa and escreve, so the three share one
        // rule for tries and stops.
        const PoliticaTentativas politica = RegraPrograma(tentativas);
        const FimTentativas fim = Tenta(politica, [this] { return porta_.parar(); },
                                        [&](int) { return Julga(politica, troca()); });
        // The flag is only ever set, never cleared, so a stop seen in one step still shows in the
        // result the caller finally returns.
        if (fim.parado)
            res.parada = true;
        return fim.parado;
    }

    void falhou(long reg, RespostaModBus::Estado e)
    {
        // Records and shows the failure but interrupts nothing: the calling step must still return
        // nullopt or false for the transfer to end.
        res.registroFalho = int(reg);
        res.estadoFalha = e;
        porta_.mostraFalha();
    }
    PortaDispositivo& porta_;
};

// A control that is hidden or disabled is neither read nor written, so its value in the form and
// in the device both stay as they are.
bool Mostrado(const EstadoForma& f, const QString& c) { return f.visivel(c) && f.habilitado(c); }

// A list with no entry, or with -1 for no choice, counts as its first item. The serial speed does
// not use this, since 0 would then send 2400.
int ListaOuZero(const ValoresForma& v, const QString& nome) { return std::max(0, v.listas.value(nome, -1)); }

QString HoraMinuto(int h, int m)
{
    // 7 and 5 give "07:05". The two-digit padding matters because PartesHora cuts the text at
    // fixed positions. The range is not checked.
    return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

// "07:05" gives 7 and 5; an empty or unreadable text gives 0 and 0, because toInt returns 0 when
// it fails.
std::pair<int, int> PartesHora(const QString& t) { return {t.left(2).toInt(), t.mid(3, 2).toInt()}; }

// An invalid date gives an empty text. Parsed again on sending, that is an invalid QDate whose day
// and month are both 0.
QString Data(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// A field of the Tag rule takes part when it is visible on a shown page.
bool Participa(const CampoTag& c, const EstadoForma& f)
{
    // Unlike Mostrado, this does not ask whether the field is enabled, but it does require its
    // page to be visible.
    const QString nome = N(c.edBox ? "EdBox" : "TxBox", c.indice);
    return f.visivel(nome) && f.AbaVisivel(nome);
}

// Timed-recording times: hour and minute in two registers, as the other times.
bool EhHora(const CampoTag& c) { return !c.edBox && (c.indice == 52 || c.indice == 53); }

}  // namespace

// The position here is the index in cbBaudRate, and the value is what register 18 holds, so the
// order must match the list. A speed above 65535 would not fit the single register.
const QList<int>& VelocidadesSerie()
{
    static const QList<int> v{2400, 4800, 9600, 19200, 38400, 57600};
    return v;
}

const QList<CampoTag>& CamposTag()
{
    // The order here is the order of reading and of sending. Several fields share a register (56
    // and 58 use 37, 44 and 11 use 12), and what the form shows decides which take part; if both
    // do, the later write stays. Index 15 stands for two fields: TxBox(15) at 2101 and EdBox(15)
    // at 49.
    static const QList<CampoTag> l = [] {
        QList<CampoTag> r{{41, 2106}, {48, 2107}, {47, 2108}, {43, 2109}, {94, 60}, {93, 59}, {92, 0},
                          {91, 0},    {56, 37},   {81, 2145}, {12, 17},   {0, 1},   {1, 2},   {3, 3},
                          {5, 6},     {2, 4},     {82, 2146}, {15, 2101}, {46, 2105}, {45, 2102}, {14, 2104},
                          {49, 2142}, {78, 2141}, {77, 2140}, {76, 2139}, {75, 2138}};
        // TxBox(17) to TxBox(28) lie at 2126 to 2137; the loop further down puts TxBox(29) to
        // TxBox(40) at 2110 to 2121.
        for (int i = 17; i <= 28; ++i)
            r.append({i, 2126 + i - 17});
        r.append({16, 2100});
        r.append({65, 2122});
        for (int i = 29; i <= 40; ++i)
            r.append({i, 2110 + i - 29});
        r.append({{66, 2123}, {67, 2124}, {68, 2125}, {58, 37}, {60, 39}, {4, 5}, {51, 29}, {52, 30}, {54, 32},
                  {53, 33}, {10, 10}, {59, 48}, {15, 49, true}, {8, 11}, {7, 8}, {6, 7}, {44, 12}, {11, 12},
                  {9, 9}, {13, 19}, {57, 28}});
        return r;
    }();
    return l;
}

int RegistroDoCampo(const CampoTag& c, const EstadoForma& f)
{
    // A registro of 0 marks TxBox(91) and TxBox(92), whose register number is taken from the
    // form's own tag text instead of the table.
    if (c.registro)
        return c.registro;
    return (c.indice == 91 ? f.tagTxBox91 : f.tagTxBox92).toInt();
}

PoliticaTentativas RegraPrograma(int tentativas)
{
    PoliticaTentativas politica = PoliticaTentativas::Vezes(tentativas);
    politica.pararDepois = true;
    // Only Falha is turned down here. An exception or data of an unexpected length is accepted as
    // an answer, and le, leOuPassa and escreve then judge it themselves.
    politica.aceita = [](const RespostaModBus& r) { return r.estado != RespostaModBus::Falha; };
    return politica;
}

RespostaModBus TrocaPrograma(PortaDispositivo& porta, int funcao, long inicio, long quantidade,
                             const QList<long>& valores, bool sensivel)
{
    // The address is asked of the port at each exchange, so one changed during a send applies from
    // the next exchange on. For function 6 the quantity goes as 0, whatever the caller gave, and
    // the value travels in valores.
    const RespostaModBus r = porta.troca(
        PedidoModBus{porta.enderecoDispositivo(), funcao, inicio, funcao == 6 ? 0 : quantidade, valores}, sensivel);
    porta.bombeia();
    // The connection is renewed before any further try, but only after a Falha; an exception shows
    // that the device did answer.
    if (r.estado == RespostaModBus::Falha)
        porta.renovaConexao();
    return r;
}

namespace {

// The fields of the Tag rule, each from its own register.
bool LeCamposTag(Passos& p, PortaDispositivo& c, const EstadoForma& f, ValoresForma& v)
{
    for (const CampoTag& campo : CamposTag()) {
        if (!Participa(campo, f))
            continue;
        c.status(TextoRes(1775));
        const int reg = RegistroDoCampo(campo, f);
        // Times take two neighbouring registers: TxBox(52) reads its hour from 30 and its minute
        // from 31.
        if (EhHora(campo)) {
            const auto w = p.le(reg, 2);
            if (!w)
                return false;
            v.txbox[campo.indice] = HoraMinuto(w->at(0), w->at(1));
            continue;
        }
        const auto w = p.le(reg, 1);
        if (!w)
            return false;
        // The register is taken as unsigned, so 0xFFFF becomes 65535 and not -1.
        const qint32 bruto = w->at(0);
        if (campo.edBox) {
            v.updn[campo.indice] = bruto;
            v.edbox[campo.indice] = QString::number(bruto);
        } else {
            // The spinner keeps the raw number and the text is made from it. Sending goes back to
            // the spinner through the same SpinDoTexto, so the two must be filled together.
            v.upd1[SpinDoTexto(campo.indice)] = bruto;
            v.txbox[campo.indice] = TextoDoValor(campo.indice, bruto);
        }
    }
    return true;
}

// The first tab: the measurement, wiring, rate, probe, language and the "F" ratio.
bool LeAbaGeral(Passos& p, PortaDispositivo& c, const DadosModelo& d, const EstadoForma& f, ValoresForma& v)
{
    // cbMed and the wiring type: a device without them goes on.
    const std::pair<int, const char*> semTentativas[] = {{2144, "cbMed"}, {41, "cbTipoLigacao"}};
    for (const auto& [reg, lista] : semTentativas) {
        if (!Mostrado(f, QLatin1String(lista)))
            continue;
        // One direct exchange outside Passos::tenta, so the stop has to be checked and noted by
        // hand. Any failure is shown without setting registroFalho, and the list keeps its value.
        RespostaModBus r = TrocaPrograma(c, 3, reg, 1);
        if (c.parar()) {
            p.res.parada = true;
            return false;
        }
        if (r.estado == RespostaModBus::Dados && r.dados.size() == 2)
            v.listas[QLatin1String(lista)] = PalavrasDe(r.dados).at(0);
        else
            c.mostraFalha();
    }
    if (Mostrado(f, QStringLiteral("cbBaudRate"))) {
        const auto w = p.le(18, 1);
        if (!w)
            return false;
        // 19200 selects index 3. A speed that is not in the table leaves the list as it was.
        const int i = VelocidadesSerie().indexOf(w->at(0));
        if (i >= 0)
            v.listas[QStringLiteral("cbBaudRate")] = i;
    }
    const std::pair<int, const char*> listas[] = {{2, "cbTpPont"}, {47, "cbIdioma"}};
    for (const auto& [reg, lista] : listas) {
        if (!Mostrado(f, QLatin1String(lista)))
            continue;
        const auto w = p.le(reg, 1);
        if (!w)
            return false;
        v.listas[QLatin1String(lista)] = w->at(0);
    }
    if (d.serieF() && Mostrado(f, N("Upd1", 50))) {
        const auto w = p.le(58, 1);
        if (!w)
            return false;
        v.upd1[50] = w->at(0);
        v.txbox[50] = QString::number(w->at(0));
    }
    if (d.serieF() && Mostrado(f, N("Upd1", 55))) {
        const auto w = p.le(59, 2);
        if (!w)
            return false;
        // The high half comes first: registers holding 1 and 34464 give 65536 + 34464 = 100000.
        // The cast to quint32 comes before the shift so that a high half of 0x8000 or more does
        // not overflow an int.
        v.upd1[55] = qint32((quint32(w->at(0)) << 16) | w->at(1));
        v.txbox[55] = QString::number(v.upd1[55]);
    }
    return true;
}

// The memory tab: the mode, what is recorded, the peak times and the holidays of the year.
bool LeAbaMemoria(Passos& p, PortaDispositivo& c, const DadosModelo& d, const EstadoForma& f, ValoresForma& v, int ano)
{
    if (f.abas[1] && f.visivel(QStringLiteral("FrameA"))) {
        if (d.qtdModos > 1) {
            const auto w = p.le(45, 1, 1);
            if (!w)
                return false;
            // The device counts modes from 1 and the list from 0: 3 becomes 2, and both 0 and 1
            // become 0, which avoids an index of -1. Sending adds the 1 back.
            v.listas[QStringLiteral("cbModo")] = w->at(0) <= 1 ? 0 : w->at(0) - 1;
        }
        if (f.visivel(QStringLiteral("ckColCH(0)"))) {
            const auto w = p.le(16, 1, 1);
            if (!w)
                return false;
            // Two bits, one per channel: 2 clears ckColCH(0) and sets ckColCH(1). A value above 3
            // is no such pair, so both checks stay as they were.
            if (w->at(0) <= 3) {
                v.checks[QStringLiteral("ckColCH(0)")] = w->at(0) & 1;
                v.checks[QStringLiteral("ckColCH(1)")] = (w->at(0) >> 1) & 1;
            }
        }
        if (f.visivel(QStringLiteral("ckColCirc")) || f.visivel(QStringLiteral("ckRegHor"))) {
            // One visible check is enough to read both registers: 35 for ckRegHor and 36 for
            // ckColCirc.
            const auto w = p.le(35, 2);
            if (!w)
                return false;
            v.checks[QStringLiteral("ckRegHor")] = w->at(0) != 0;
            v.checks[QStringLiteral("ckColCirc")] = w->at(1) != 0;
        }
    }
    // The peak hours and the holidays: a device that does not answer them keeps the
    // form's and the reading goes on; a short answer ends it.
    if (f.abas[1] && f.visivel(QStringLiteral("FrameD(0)"))) {
        c.status(TextoRes(1775));
        const auto w = p.leOuPassa(37, 4, false);
        // Must come before the test of w: nullopt alone does not say whether the reading was ended
        // or only this block was passed over.
        if (p.terminou())
            return false;
        if (w) {
            // Both pairs of pickers get the times because sending takes them from DtPick on the
            // memory page and from TmPick on the demand pages, for the same registers 37 to 40.
            v.datas[QStringLiteral("DtPick(0)")] = v.datas[QStringLiteral("TmPick(0)")] = HoraMinuto(w->at(0), w->at(1));
            v.datas[QStringLiteral("DtPick(1)")] = v.datas[QStringLiteral("TmPick(1)")] = HoraMinuto(w->at(2), w->at(3));
        }
    }
    if (f.abas[1] && f.visivel(QStringLiteral("FrameFer"))) {
        c.status(TextoRes(1775));
        const auto w = p.leOuPassa(69, 15, false, 1);
        if (p.terminou())
            return false;
        // When the block was passed over w is empty, so the loop does not run and the holidays
        // stay as they were.
        for (int k = 0; w && k < 15; ++k) {
            const Feriado fe = DecodificaFeriado(w->at(k), ano);
            v.checks[N("ckFer", k)] = fe.marcado;
            // The check always follows the register, but the date is replaced only when the
            // decoding says so.
            if (fe.mudaData)
                v.datas[N("DtPickFer", k)] = Data(fe.data);
        }
    }
    return true;
}

// The loads and their programme of the controllers. A block that fails is shown and the
// rest of the chain is left: false only when a stop came.
bool LeCargas(Passos& p, ValoresForma& v, int ano)
{
    // Index i of this block is register 2100 + i, up to 2165, which ties the offsets below to the
    // addresses EnviaDemandaECargas writes.
    const auto a = p.leOuPassa(2100, 66, true);
    // With curtaPassa true no failure here sets registroFalho, so terminou() can only mean a stop;
    // any other failure returns true and the blocks after it are not read.
    if (!a)
        return !p.terminou();
    // Each run has 16 places: loads at 2110 to 2125, with the rest times starting at 2126, so a
    // 17th load would read the wrong run. updn[7] still keeps the count as the device gave it.
    const int n = std::clamp<int>(a->at(0), 0, 16);
    // Comes before the loop, which indexes v.cargas up to n - 1.
    CompletaCargas(v.cargas, n);
    v.updn[7] = a->at(0);
    v.updn[8] = a->at(1);
    v.updn[9] = a->at(4);
    for (int k = 1; k <= n; ++k) {
        Carga& cg = v.cargas[k - 1];
        cg.carga = a->at(9 + k);
        cg.repouso = a->at(25 + k);
        cg.controle = QChar(a->at(49 + k) & 0xFF);
    }
    v.updn[10] = a->at(42);
    const auto b = p.leOuPassa(2170, 76, true);
    if (!b)
        return !p.terminou();
    for (int k = 1; k <= n; ++k) {
        // Four runs start 20 registers apart: for load 1 the on time is at 0 and 20 and the off
        // time at 40 and 60. Load 16 ends at index 75, the last of the 76.
        v.cargas[k - 1].hLigar = HoraMinuto(b->at(k - 1), b->at(19 + k));
        v.cargas[k - 1].hDesligar = HoraMinuto(b->at(39 + k), b->at(59 + k));
    }
    const auto e = p.leOuPassa(2250, 10, true);
    if (!e)
        return !p.terminou();
    v.listas[QStringLiteral("Cmb(0)")] = e->at(0);
    for (int i = 0; i < 4; ++i)
        v.updn[3 + i] = e->at(1 + i);
    v.updn[0] = e->at(5);
    // The registers hold the day before the month and no year, which comes from the caller. A day
    // or month of 0 gives an empty date text.
    v.datas[QStringLiteral("DtPick(2)")] = Data(QDate(ano, e->at(7), e->at(6)));
    v.datas[QStringLiteral("DtPick(3)")] = Data(QDate(ano, e->at(9), e->at(8)));
    // The peak hours are read here as well, because the memory page that also reads them may not
    // be shown.
    const auto h = p.leOuPassa(37, 4, true);
    if (!h)
        return !p.terminou();
    v.datas[QStringLiteral("TmPick(0)")] = HoraMinuto(h->at(0), h->at(1));
    v.datas[QStringLiteral("TmPick(1)")] = HoraMinuto(h->at(2), h->at(3));
    const auto m = p.leOuPassa(2260, 24, true);
    if (!m)
        return !p.terminou();
    // Registers 2260 to 2283 fill updn 17 to 40, the same range that sending walks.
    for (int i = 0; i < 24; ++i)
        v.updn[17 + i] = m->at(i);
    return true;
}

// The channels' scales (and, on the four-channel series, their types and units).
bool LeAbaCanais(Passos& p, const DadosModelo& d, ValoresForma& v)
{
    if (d.km4800()) {
        // Twelve registers in three groups of four: scales at 57 to 60, types at 61 to 64 and
        // units at 65 to 68. The other models have just two scales, at 55 and 56.
        const auto w = p.le(57, 12);
        if (!w)
            return false;
        for (int i = 0; i < 4; ++i) {
            v.upd1[91 + i] = w->at(i);
            v.txbox[91 + i] = QString::number(w->at(i));
            v.listas[N("cbTipoCh", i)] = w->at(4 + i);
            v.listas[N("cbUnidadeCh", i)] = w->at(8 + i);
        }
    } else {
        const auto w = p.le(55, 2);
        if (!w)
            return false;
        for (int i = 0; i < 2; ++i) {
            v.upd1[91 + i] = w->at(i);
            v.txbox[91 + i] = QString::number(w->at(i));
        }
    }
    return true;
}

}  // namespace

ResultadoTransferencia LeProgramaEquip(PortaDispositivo& c, const DadosModelo& d, const EstadoForma& f,
                                       ValoresForma& v, const QDate& hoje, const Tentativas& t)
{
    Passos p(c, t);
    c.status(TextoRes(1775));
    const int ano = hoje.year();
    if (!LeCamposTag(p, c, f, v))
        return p.res;
    if (f.abas[0] && !LeAbaGeral(p, c, d, f, v))
        return p.res;
    // Called without a page test because LeAbaMemoria checks abas[1] itself.
    if (!LeAbaMemoria(p, c, d, f, v, ano))
        return p.res;
    // Pages 2 and 3 share these blocks, so either one brings them all in. False means a stop here,
    // not a failed block.
    if ((f.abas[2] || f.abas[3]) && !LeCargas(p, v, ano))
        return p.res;
    if (f.abas[4]) {
        // This register also lies within LeCargas's first block, but its value is not taken there.
        const auto w = p.le(2103, 1);
        if (!w)
            return p.res;
        v.listas[QStringLiteral("cbSeq")] = w->at(0);
    }
    if (f.abas[7] && !LeAbaCanais(p, d, v))
        return p.res;
    c.status(TextoRes(5210));
    // Each earlier return leaves this unset while v may already be partly filled, so the caller
    // must check it before using the values.
    p.res.concluida = true;
    return p.res;
}

// The demand and load pages: the demand settings, each load's times, the control window
// and the monthly values. False when a write failed (what failed is in p.res).
static bool EnviaDemandaECargas(Passos& p, const ValoresForma& v)
{
    const auto data = [&](const char* nome) {
        return QDate::fromString(v.datas.value(QLatin1String(nome)), QStringLiteral("dd/MM/yyyy"));
    };
    const auto hora = [&](const char* nome) { return PartesHora(v.datas.value(QLatin1String(nome))); };
    const QDate s1 = data("DtPick(2)"), s2 = data("DtPick(3)");
    // The || chain stops at the first failed run. 2102 and 2103 are left out of the demand runs;
    // 2103 belongs to cbSeq and is written with its own page.
    if (!p.escreveSerie(2100, {v.updn.value(7), v.updn.value(8)}) || !p.escreveSerie(2104, {v.updn.value(9)}) ||
        !p.escreveSerie(2142, {v.updn.value(10)}) ||
        !p.escreveSerie(2250, {ListaOuZero(v, QStringLiteral("Cmb(0)")), v.updn.value(3), v.updn.value(4),
                               v.updn.value(5), v.updn.value(6), v.updn.value(0), s1.day(), s1.month(), s2.day(),
                               s2.month()}))
        return false;
    // The smaller of the two counts keeps cargas.at(k) in range. With 0 or less the lists stay
    // empty and no load register is written; registers beyond n keep the device's values.
    const int n = std::min<int>(v.updn.value(7), int(v.cargas.size()));
    QList<long> carga, repouso, controle, hd, md, hl, ml;
    for (int k = 0; k < n; ++k) {
        const Carga& cg = v.cargas.at(k);
        carga << cg.carga, repouso << cg.repouso, controle << cg.controle.unicode();
        const auto [a, b] = PartesHora(cg.hDesligar);
        const auto [x, y] = PartesHora(cg.hLigar);
        hd << a, md << b, hl << x, ml << y;
    }
    // The values were gathered by kind because the device keeps each kind in its own run: off
    // times at 2210 and 2230, on times at 2170 and 2190.
    if (!p.escreveSerie(2110, carga) || !p.escreveSerie(2126, repouso) || !p.escreveSerie(2150, controle) ||
        !p.escreveSerie(2210, hd) || !p.escreveSerie(2230, md) || !p.escreveSerie(2170, hl) ||
        !p.escreveSerie(2190, ml))
        return false;
    const auto [t0, u0] = hora("TmPick(0)");
    const auto [t1, u1] = hora("TmPick(1)");
    // These are the registers the memory page writes from DtPick; when both pages are shown, this
    // later write is the one that stays.
    if (!p.escreveSerie(37, {t0, u0, t1, u1}))
        return false;
    QList<long> meses;
    for (int i = 17; i <= 40; ++i)
        meses << v.updn.value(i);
    if (!p.escreveSerie(2260, meses))
        return false;
    return true;
}

ResultadoTransferencia EnviaProgramaEquip(PortaDispositivo& c, PerguntasEndereco& q, const DadosModelo& d,
                                          const EstadoForma& f, const ValoresForma& v, int enderecoAtual,
                                          const Tentativas& t)
{
    Passos p(c, t);
    c.status(TextoRes(5220));
    const auto hora = [&](const char* nome) { return PartesHora(v.datas.value(QLatin1String(nome))); };

    if (f.abas[0]) {
        if (Mostrado(f, QStringLiteral("cbMed")) && !p.escreveUnico(2144, ListaOuZero(v, QStringLiteral("cbMed"))))
            return p.res;
        if (Mostrado(f, QStringLiteral("cbTipoLigacao")) &&
            !p.escreveUnico(41, ListaOuZero(v, QStringLiteral("cbTipoLigacao"))))
            return p.res;
        // No speed chosen: the device keeps its own rather than getting a made-up one.
        const int baud = v.listas.value(QStringLiteral("cbBaudRate"), -1);
        // The range test also protects the at() call, which needs an existing index.
        if (Mostrado(f, QStringLiteral("cbBaudRate")) && baud >= 0 && baud < VelocidadesSerie().size() &&
            !p.escreveUnico(18, VelocidadesSerie().at(baud)))
            return p.res;
        if (Mostrado(f, QStringLiteral("cbTpPont")) && !p.escreveUnico(2, ListaOuZero(v, QStringLiteral("cbTpPont"))))
            return p.res;
        if (Mostrado(f, QStringLiteral("cbIdioma")) && !p.escreveUnico(47, ListaOuZero(v, QStringLiteral("cbIdioma"))))
            return p.res;
        if (d.serieF() && Mostrado(f, N("Upd1", 50)) && !p.escreveUnico(58, v.upd1.value(50)))
            return p.res;
        if (d.serieF() && Mostrado(f, N("Upd1", 55))) {
            // Split as the reading joins it, high half first: 100000 goes out as 1 and 34464.
            // Being unsigned, the shift brings in zeros even for a negative spinner value.
            const quint32 x = quint32(v.upd1.value(55));
            if (!p.escreveUnico(59, long(x >> 16)) || !p.escreveUnico(60, long(x & 0xFFFF)))
                return p.res;
        }
    }
    c.status(TextoRes(5220));

    if (f.abas[1]) {
        if (f.visivel(QStringLiteral("FrameA"))) {
            if (d.qtdModos > 1 && !p.escreveUnico(45, ListaOuZero(v, QStringLiteral("cbModo")) + 1))
                return p.res;
            if (f.visivel(QStringLiteral("ckColCH(0)")) &&
                !p.escreveUnico(16, (v.checks.value(QStringLiteral("ckColCH(0)")) ? 1 : 0) +
                                        (v.checks.value(QStringLiteral("ckColCH(1)")) ? 2 : 0)))
                return p.res;
            if (f.visivel(QStringLiteral("ckColCirc")) || f.visivel(QStringLiteral("ckRegHor"))) {
                if (!p.escreveUnico(36, v.checks.value(QStringLiteral("ckColCirc")) ? 1 : 0) ||
                    !p.escreveUnico(35, v.checks.value(QStringLiteral("ckRegHor")) ? 1 : 0))
                    return p.res;
            }
        }
        if (f.visivel(QStringLiteral("FrameD(0)"))) {
            const auto [h0, m0] = hora("DtPick(0)");
            const auto [h1, m1] = hora("DtPick(1)");
            if (!p.escreveSerie(37, {h0, m0, h1, m1}))
                return p.res;
        }
        if (f.visivel(QStringLiteral("FrameFer"))) {
            QList<long> fer;
            for (int k = 0; k < 15; ++k)
                fer << CodificaFeriado(v.checks.value(N("ckFer", k)) != 0,
                                       QDate::fromString(v.datas.value(N("DtPickFer", k)), QStringLiteral("dd/MM/yyyy")));
            if (!p.escreveSerie(69, fer))
                return p.res;
        }
    }

    if ((f.abas[2] || f.abas[3]) && !EnviaDemandaECargas(p, v))
        return p.res;

    if (f.abas[4] && !p.escreveSerie(2103, {ListaOuZero(v, QStringLiteral("cbSeq"))}))
        return p.res;

    // Only types and units go here; the four scales are sent as Tag fields, TxBox(91) to
    // TxBox(94).
    if (f.abas[7] && d.km4800()) {
        for (int ch = 0; ch < 4; ++ch)
            if (!p.escreveSerie(61 + ch, {ListaOuZero(v, N("cbTipoCh", ch))}, p.t.tag))
                return p.res;
        for (int ch = 0; ch < 4; ++ch)
            if (ListaOuZero(v, N("cbTipoCh", ch)) == 0 &&
                !p.escreveSerie(65 + ch, {ListaOuZero(v, N("cbUnidadeCh", ch))}, p.t.tag))
                return p.res;
    }

    // The Tag rule.
    for (const CampoTag& campo : CamposTag()) {
        // On the F series TxBox(12) is read but not sent.
        if (!Participa(campo, f) || (d.serieF() && !campo.edBox && campo.indice == 12))
            continue;
        c.status(TextoRes(5220));
        const int reg = RegistroDoCampo(campo, f);
        if (EhHora(campo)) {
            // This t hides the try counts of the same name, hence p.t below. A text that is no
            // valid time is sent as 00:00.
            const auto t = NormalizaHora(v.txbox.value(campo.indice));
            const auto [h, m] = PartesHora(t.value_or(QStringLiteral("00:00")));
            if (!p.escreveSerie(reg, {h, m}, p.t.tag))
                return p.res;
            continue;
        }
        const long valor = campo.edBox ? v.updn.value(campo.indice) : v.upd1.value(SpinDoTexto(campo.indice));
        // TxBox(2) holds the device's address. Unchanged, it is written below like any other
        // field; changed, it is first checked for use and confirmed, and if either step turns it
        // down only this field is skipped.
        if (!campo.edBox && campo.indice == 2 && valor != enderecoAtual) {
            if (q.enderecoEmUso(int(valor))) {
                q.avisaEnderecoEmUso(int(valor));
                continue;
            }
            if (!q.confirmaNovoEndereco(int(valor)))
                continue;
            // escreveSerie returns true for a refused register too, so only the growth of the list
            // tells whether the new address was taken.
            const qsizetype recusadosAntes = p.recusados.size();
            if (!p.escreveSerie(reg, {valor}, p.t.tag))
                return p.res;
            // refused: the device keeps answering at its address
            if (p.recusados.size() > recusadosAntes)
                continue;
            enderecoAtual = int(valor);
            // After its OK the device answers at the new address, so the port must follow before
            // the next field or the rest of the send would go unanswered.
            c.defineEndereco(enderecoAtual);
            q.enderecoMudou(enderecoAtual);
            continue;
        }
        if (!p.escreveSerie(reg, {valor}, p.t.tag))
            return p.res;
    }
    if (!p.recusados.isEmpty()) {
        // everything else went in: the status names what the device kept as it was, and
        // the send is not taken for a complete one
        QStringList l;
        for (int r : p.recusados)
            l << QString::number(r);
        c.status(TextoRes(22951).arg(l.join(QStringLiteral(", "))));
        // The result has room for one register, so it takes the first refused, in the order
        // written.
        p.res.registroFalho = p.recusados.first();
        p.res.estadoFalha = RespostaModBus::Excecao;
        return p.res;
    }
    c.status(TextoRes(5225));
    p.res.concluida = true;
    return p.res;
}

}  // namespace Programacao
