/*
 * Moves the KM7800C's programme between the form's values and the device's registers, one request
 * at a time over the port. Reading and sending are mirror images: what one unpacks from a register
 * the other packs back, so a change to a register, index or code belongs in both. Each request
 * goes through a local helper that handles tries, pauses and stop requests and records in one
 * result how the transfer ended. The control type decides which registers are exchanged at all.
 * The first failure or stop ends the transfer, keeping whatever was already read or written.
 */
#include "KM7800C.h"

#include "Cp1252.h"
#include "Escala.h"
#include "Internos.h"
#include "PortaDispositivo.h"
#include "TextoRegistros.h"
#include "Textos.h"

#include <chrono>
#include <cstring>

using namespace std::chrono_literals;

namespace Programacao {

namespace {

// The steps of one transfer over the port, and how it ended.
class Passos7800
{
public:
    explicit Passos7800(PortaDispositivo& c) : c_(c) {}
    ResultadoTransferencia res;

    // n registers, tried while nothing valid comes, each try after its pause; nullopt
    // when the read failed (shown) or a stop came.
    std::optional<QList<quint16>> le(long inicio, int n, int tentativas, std::chrono::milliseconds pausa,
                                     bool sensivel = false)
    {
        PoliticaTentativas politica = PoliticaTentativas::Vezes(tentativas);
        politica.pararDepois = true;
        politica.aceita = [n](const RespostaModBus& r) {
            // The exact length matters as much as the state: 24 registers need 48 data bytes.
            // Callers index the returned list up to n - 1 without checking its size.
            return r.estado == RespostaModBus::Dados && r.dados.size() == 2 * n;
        };
        // A refusal is an answer: asking again gets the same one.
        politica.desiste = [](const RespostaModBus& r) { return r.estado == RespostaModBus::Excecao; };
        RespostaModBus r;
        const FimTentativas fim = Tenta(politica, [this] { return c_.parar(); }, [&](int) {
            // The pause also comes before the first try, so it separates this read from the
            // request before it.
            if (pausa > 0ms)
                c_.pausa(pausa);
            r = TrocaPrograma(c_, 3, inicio, n, {}, sensivel);
            return Julga(politica, r);
        });
        // A stop is looked at before the answer, so data that arrived with it is dropped. It shows
        // no failure; res.parada is its only trace.
        if (fim.parado) {
            res.parada = true;
            return std::nullopt;
        }
        if (fim.aceita)
            return PalavrasDe(r.dados);
        // Everything but a refusal is reported as Falha, including a reply whose state is Dados
        // but whose length is wrong.
        falhou(inicio, r.estado == RespostaModBus::Excecao ? RespostaModBus::Excecao : RespostaModBus::Falha);
        return std::nullopt;
    }

    // One exchange that writes, tried while nothing comes back; true on its OK.
    bool escreve(int funcao, long inicio, const QList<long>& valores, int tentativas, bool sensivel)
    {
        const PoliticaTentativas politica = RegraPrograma(tentativas);
        RespostaModBus r;
        const FimTentativas fim = Tenta(politica, [this] { return c_.parar(); }, [&](int) {
            r = TrocaPrograma(c_, funcao, inicio, valores.size(), valores, sensivel);
            return Julga(politica, r);
        });
        if (fim.parado) {
            res.parada = true;
            return false;
        }
        if (r.estado == RespostaModBus::Ok)
            return true;
        falhou(inicio, r.estado == RespostaModBus::Excecao ? RespostaModBus::Excecao : RespostaModBus::Falha);
        return false;
    }

    // Writes one register with function 6. True means written and no stop since, so callers can
    // chain calls with || and leave at the first false.
    bool unico(long reg, long valor, std::chrono::milliseconds pausaAntes = 0ms)
    {
        // Waited once, before the first try, unlike the pause of le(), which is repeated at each
        // try.
        if (pausaAntes > 0ms)
            c_.pausa(pausaAntes);
        c_.status(TextoRes(5220) + QStringLiteral(".."));
        // The cast turns a negative value into its 16-bit two's complement: -5 goes out as 65531.
        if (!escreve(6, reg, {long(quint16(valor))}, 9, false))
            return false;
        c_.pausa(50ms);
        // A stop during the pause gives false although the device has already taken the value.
        return !fechar();
    }

    // Writes consecutive registers with function 16. The values are passed on unmasked, unlike in
    // unico(), so callers reduce them to 16 bits themselves.
    bool bloco(long inicio, const QList<long>& valores, bool sensivel = false)
    {
        c_.status(TextoRes(5220) + QStringLiteral(".."));
        if (!escreve(16, inicio, valores, 10, sensivel))
            return false;
        c_.pausa(400ms);
        return !fechar();
    }

    // Only the words the packing used: the rest of the run in the device stays.
    bool texto(long inicio, const QString& t, bool sensivel = false)
    {
        QList<long> w;
        // The reverse of TextoDaCorrida. Spaces at either end are not sent, and the 64 matches the
        // run of 64 registers that a read takes for each text.
        for (quint16 x : TextoParaRegs(ParaCp1252(t.trimmed()), 64))
            w << x;
        return bloco(inicio, w, sensivel);
    }

    // Closes nothing on the port: it notes a stop and tells whether one has come. Once set,
    // res.parada is not cleared, so later calls stay true.
    bool fechar()
    {
        if (c_.parar())
            res.parada = true;
        return res.parada;
    }

private:
    void falhou(long reg, RespostaModBus::Estado e)
    {
        // This is the register where the request began, not the exact one at fault: a failed read
        // of 14 registers from 700 reports 700.
        res.registroFalho = int(reg);
        res.estadoFalha = e;
        c_.mostraFalha();
    }
    PortaDispositivo& c_;
};

// A list takes an index its list has; any other leaves the choice as it was.
void Escolhe(ValoresForma& v, const QString& lista, int indice, int itens)
{
    // With 11 items, 0 to 10 are taken. A list that never had a choice stays absent, which Lista()
    // gives as -1 and the send refuses.
    if (indice >= 0 && indice < itens)
        v.listas[lista] = indice;
}

// Keeps a number's two forms in step: the raw value in upd1, which is what the send uses, and its
// text for the window. The two indexes can differ, as with 69 and 71.
void Numero(ValoresForma& v, int upd1, int txBox, qint32 bruto)
{
    v.upd1[upd1] = bruto;
    v.txbox[txBox] = TextoDoValor(txBox, bruto);
}

QString TextoDaCorrida(const QList<quint16>& w)
{
    QByteArray t = RegsParaTexto(BytesDe(w));
    // What follows the first NUL may be left over from a longer text, since a send writes only the
    // words it needs. A run without a NUL is taken whole.
    const int nul = t.indexOf('\0');
    if (nul >= 0)
        t.truncate(nul);
    return DeCp1252(t);
}

// The low word comes first in the registers: 0 and 0x3F80 make 0x3F800000, which is 1.0, and 0 and
// 0xBF80 make -1.0.
float Single(quint16 baixa, quint16 alta)
{
    const quint32 bits = (quint32(alta) << 16) | baixa;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// -1 tells a list that was never filled from one whose first item is chosen.
int Lista(const ValoresForma& v, const QString& nome) { return v.listas.value(nome, -1); }

// Minutes by list position, for registers 603 and 613. The read goes the other way and takes
// anything but 5, 10 or 15 as position 3.
constexpr int kPassosMinutos[] = {5, 10, 15, 30};

}  // namespace

// The position is the code stored in the device, so the order is fixed and the "----" entries hold
// their places: without the first one, the item now at 15 would move to 14. The size is also the
// bound for codes read.
const QStringList& ModelosInversor()
{
    static const QStringList l{QStringLiteral("OFF"),
                               QStringLiteral("Huawei R2023"),
                               QStringLiteral("Sungrow"),
                               QStringLiteral("Growatt"),
                               QStringLiteral("Solis"),
                               QStringLiteral("Intelbras | EGT"),
                               QStringLiteral("GoodWE MT"),
                               QStringLiteral("Hypontech"),
                               QStringLiteral("HopeWind"),
                               QStringLiteral("B&B"),
                               QStringLiteral("BYD | Solis"),
                               QStringLiteral("Canadian 5 | 75kW"),
                               QStringLiteral("Fronius Primo | Symo"),
                               QStringLiteral("Canadian CSI"),
                               QStringLiteral("----"),
                               QStringLiteral("Growatt TL-X"),
                               QStringLiteral("----"),
                               QStringLiteral("----"),
                               QStringLiteral("----"),
                               QStringLiteral("GoodWE HT"),
                               QStringLiteral("GoodWE UT"),
                               QStringLiteral("GoodWE XS"),
                               QStringLiteral("GoodWE ETHS"),
                               QStringLiteral("Huawei R2015"),
                               QStringLiteral("ABB PVS"),
                               QStringLiteral("----"),
                               QStringLiteral("GoodWE MTG2"),
                               QStringLiteral("GoodWE SMT"),
                               QStringLiteral("FoxEss R Series"),
                               QStringLiteral("Huawei R2019"),
                               QStringLiteral("BYD | Kehua 2.02")};
    return l;
}

// v is filled as the answers come, so an early return leaves it part new and part old. Only
// res.concluida tells that the whole programme was read.
ResultadoTransferencia LeProgramaKM7800C(PortaDispositivo& c, ValoresForma& v)
{
    Passos7800 p(c);
    c.status(TextoRes(1775));
    const auto um = [&](long reg, std::chrono::milliseconds pausa = 0ms) -> std::optional<int> {
        const auto w = p.le(reg, 1, 15, pausa);
        if (!w)
            return std::nullopt;
        return w->at(0);
    };

    const auto protocolo = um(621, 250ms);
    if (!protocolo)
        return p.res;
    Escolhe(v, N("cbTipoCh", 4), *protocolo, 2);
    const auto envio = um(603);
    if (!envio)
        return p.res;
    v.listas[N("cbTipoCh", 5)] = *envio == 5 ? 0 : *envio == 10 ? 1 : *envio == 15 ? 2 : 3;
    const auto bloco = um(602);
    if (!bloco)
        return p.res;
    Escolhe(v, N("cbTipoCh", 6), *bloco, 11);
    const auto controle = um(608);
    if (!controle)
        return p.res;
    // Codes 5, 6 and 7 are the active types and any other value counts as off. The choice made
    // here selects the registers asked for below.
    const int tipo = *controle == 5 ? kGridzero : *controle == 6 ? kPotenciaLimitada : *controle == 7 ? kGridzeroDinamico
                                                                                                        : kDesligado;
    v.listas[N("cbTipoCh", 7)] = tipo;

    if (tipo != kDesligado) {
        const auto fases = um(696);
        if (!fases)
            return p.res;
        // Two settings share register 696: 0x0301 gives choice 3 from the high byte and a ticked
        // box from the low byte.
        Escolhe(v, N("cbTipoCh", 8), *fases >> 8, 11);
        v.checks[QStringLiteral("ckControle")] = (*fases & 0xFF) == 1 ? 1 : 0;
    }
    if (tipo == kGridzero) {
        for (int k = 0; k < 2; ++k) {
            const auto w = um(690 + k);
            if (!w)
                return p.res;
            // Registers 690 and 691 are signed: 65531 is read as -5. The other numbers are kept as
            // unsigned.
            Numero(v, 69 + k, 71 + k, qint16(quint16(*w)));
        }
    }
    if (tipo == kPotenciaLimitada) {
        const auto w = um(693);
        if (!w)
            return p.res;
        Numero(v, 52, 61, *w);
    }
    if (tipo == kGridzeroDinamico) {
        const std::chrono::milliseconds pausas[] = {0ms, 400ms, 400ms};
        for (int d = 0; d < 3; ++d) {
            // Three runs of 24 hourly values, from 1800, 2000 and 2200, fill indexes 100 to 123,
            // 200 to 223 and 300 to 323.
            const auto w = p.le(1800 + 200 * d, 24, 15, pausas[d]);
            if (!w)
                return p.res;
            for (int h = 0; h < 24; ++h)
                Numero(v, 100 * (d + 1) + h, 100 * (d + 1) + h, w->at(h));
        }
    }
    if (tipo != kDesligado) {
        const auto w = um(692, 400ms);
        if (!w)
            return p.res;
        Numero(v, 53, 62, *w);
        // The three arrays go together by position: register 697 belongs to spin 62 and text 64.
        // Only the first value is formatted by TextoDoValor; the others are plain integers.
        const int regs[] = {695, 697, 624, 694}, spins[] = {61, 62, 63, 64}, textos[] = {63, 64, 69, 70};
        for (int k = 0; k < 4; ++k) {
            const auto x = um(regs[k]);
            if (!x)
                return p.res;
            v.upd1[spins[k]] = *x;
            v.txbox[textos[k]] = k == 0 ? TextoDoValor(63, *x) : QString::number(*x);
        }
    }

    const auto varredura = um(714);
    if (!varredura)
        return p.res;
    Numero(v, 73, 73, *varredura);

    const auto modelos = p.le(626, 16, 15, 400ms);
    if (!modelos)
        return p.res;
    for (int k = 0; k < 16; ++k) {
        // Each register holds two models, the even position in the low byte: 0x0F02 in the first
        // gives 2 to cbModelo(0) and 15 to cbModelo(1). A code beyond the list leaves that choice
        // alone.
        Escolhe(v, N("cbModelo", 2 * k), modelos->at(k) & 0xFF, int(ModelosInversor().size()));
        Escolhe(v, N("cbModelo", 2 * k + 1), modelos->at(k) >> 8, int(ModelosInversor().size()));
    }
    const auto enderecos = p.le(642, 16, 15, 300ms);
    if (!enderecos)
        return p.res;
    for (int k = 0; k < 16; ++k) {
        Numero(v, 500 + 2 * k, 500 + 2 * k, enderecos->at(k) & 0xFF);
        Numero(v, 501 + 2 * k, 501 + 2 * k, enderecos->at(k) >> 8);
    }
    const auto potencias = p.le(658, 32, 15, 300ms);
    if (!potencias)
        return p.res;
    for (int s = 0; s < 32; ++s)
        Numero(v, 1000 + s, 1000 + s, potencias->at(s));

    const auto trafos = p.le(700, 14, 15, 300ms);
    if (!trafos)
        return p.res;
    const int spinsTrafo[] = {74, 79, 80, 83};
    // The first four values sit in registers 700, 702, 704 and 706; the register after each is not
    // used.
    for (int k = 0; k < 4; ++k)
        Numero(v, spinsTrafo[k], spinsTrafo[k], trafos->at(2 * k));
    // Only the sign of the three floats from 708 is kept, one bit each: positive, negative,
    // positive gives binary 101, or 5. Zero leaves its bit clear.
    int polaridade = 0;
    for (int k = 0; k < 3; ++k)
        if (Single(trafos->at(8 + 2 * k), trafos->at(9 + 2 * k)) > 0)
            polaridade |= 1 << k;
    v.checks[QStringLiteral("ckTFase")] = polaridade;

    // One read covers 605 to 613, but only offsets 0, 1, 6 and 8 are used, that is registers 605,
    // 606, 611 and 613.
    const auto saida = p.le(605, 9, 15, 300ms);
    if (!saida)
        return p.res;
    Escolhe(v, N("cbTipoCh", 9), saida->at(0), 3);
    v.listas[N("cbTipoCh", 10)] = saida->at(1) == 110 ? 0 : saida->at(1) == 600 ? 1 : 2;
    Numero(v, 84, 84, saida->at(6));
    const int intervalo = saida->at(8);
    v.listas[N("cbTipoCh", 11)] = intervalo == 5 ? 0 : intervalo == 10 ? 1 : intervalo == 15 ? 2 : 3;

    const auto relacoes = p.le(622, 2, 15, 300ms);
    if (!relacoes)
        return p.res;
    Numero(v, 85, 85, relacoes->at(0));
    Numero(v, 86, 86, relacoes->at(1));

    const auto texto = [&](long reg, int txBox) {
        // Run 1332 alone is read as sensitive, because it fills the kTxBoxSenha box.
        const auto w = p.le(reg, 64, 10, 300ms, reg == 1332);
        if (!w)
            return false;
        v.txbox[txBox] = TextoDaCorrida(*w);
        return true;
    };
    if (!texto(1268, 87) || !texto(1332, kTxBoxSenha))
        return p.res;
    const auto mqtt = p.le(1001, 3, 9, 300ms);
    if (!mqtt)
        return p.res;
    Numero(v, 97, 97, mqtt->at(0));
    v.checks[QStringLiteral("ckSSL")] = (mqtt->at(1) & 0xFF) == 1 ? 1 : 0;
    Numero(v, 98, 98, mqtt->at(2));
    if (!texto(1076, 89) || !texto(1204, 90) || !texto(1140, 95) || !texto(1396, 96))
        return p.res;

    c.status(TextoRes(5210));
    p.res.concluida = true;
    return p.res;
}

// Brings the form's state into line with the lists in v. A list without a choice is skipped, so
// the pages and fields it governs stay as they were.
void AplicaListasKM7800C(const ValoresForma& v, EstadoForma& f)
{
    const int protocolo = Lista(v, N("cbTipoCh", 4));
    if (protocolo >= 0)
        AplicaProtocoloServidor(f, protocolo);
    const int tipo = Lista(v, N("cbTipoCh", 7));
    if (tipo >= 0)
        AplicaTipoControle(f, tipo);
}

// Writes in a fixed order and undoes nothing: after a failure or a stop, the registers already
// written keep their new values.
ResultadoTransferencia EnviaProgramaKM7800C(PortaDispositivo& c, const ValoresForma& v)
{
    Passos7800 p(c);
    const int tipo = Lista(v, N("cbTipoCh", 7));

    // Lists only a read or a copy fills: without them there is nothing sound to write,
    // and nothing is written at all.
    QStringList listas;
    for (int k : {4, 5, 6, 7, 9, 10, 11})
        listas << N("cbTipoCh", k);
    // List 8 is required only with an active control type, because the read does not ask for
    // register 696 when control is off.
    if (tipo >= 1)
        listas << N("cbTipoCh", 8);
    for (int s = 0; s < 32; ++s)
        listas << N("cbModelo", s);
    for (const QString& l : listas)
        if (Lista(v, l) < 0) {
            // No exchange took place, so the programme's first register is given as the failed
            // one.
            p.res.registroFalho = 621;
            c.mostraFalha();
            return p.res;
        }

    c.status(TextoRes(5220));
    // Gives 0 to 65535, as bloco() needs: -5 becomes 65531, and a spin with no stored value goes
    // out as 0.
    const auto u = [&](int i) { return long(quint16(v.upd1.value(i))); };
    const auto ck = [&](const char* nome) { return v.checks.value(QLatin1String(nome)) ? 1 : 0; };

    if (!p.unico(621, Lista(v, N("cbTipoCh", 4)), 50ms) ||
        !p.unico(603, kPassosMinutos[std::min(Lista(v, N("cbTipoCh", 5)), 3)], 400ms) ||
        !p.unico(602, Lista(v, N("cbTipoCh", 6)), 400ms))
        return p.res;
    // The inverse of the read's choice: type 2 is written as code 6.
    static const int kCodigosControle[] = {0, 5, 6, 7};
    if (!p.unico(608, kCodigosControle[std::min(tipo, 3)], 300ms))
        return p.res;
    if (tipo >= 1 && !p.unico(696, 256 * Lista(v, N("cbTipoCh", 8)) + ck("ckControle")))
        return p.res;
    if (tipo == kGridzero && (!p.unico(690, u(69)) || !p.unico(691, u(70))))
        return p.res;
    if (tipo == kPotenciaLimitada && !p.unico(693, u(52)))
        return p.res;
    if (tipo >= 1) {
        const std::pair<int, int> passos[] = {{692, 53}, {695, 61}, {697, 62}, {624, 63}, {694, 64}};
        for (const auto& [reg, spin] : passos)
            if (!p.unico(reg, u(spin)))
                return p.res;
    }
    if (tipo == kGridzeroDinamico) {
        for (int d = 0; d < 3; ++d) {
            QList<long> horas;
            for (int h = 0; h < 24; ++h)
                horas << u(100 * (d + 1) + h);
            if (!p.bloco(1800 + 200 * d, horas))
                return p.res;
        }
    }
    QList<long> modelos, enderecos, potencias;
    for (int k = 0; k < 16; ++k) {
        modelos << 256 * Lista(v, N("cbModelo", 2 * k + 1)) + Lista(v, N("cbModelo", 2 * k));
        // The masks keep each address within its own byte, so one above 255 cannot spill into its
        // neighbour's: 300 goes out as 44.
        enderecos << 256 * (u(501 + 2 * k) & 0xFF) + (u(500 + 2 * k) & 0xFF);
    }
    for (int s = 0; s < 32; ++s)
        potencias << u(1000 + s);
    if (!p.bloco(626, modelos) || !p.bloco(642, enderecos) || !p.bloco(658, potencias) || !p.unico(714, u(73)))
        return p.res;
    // Each value takes the first register of a pair and the second is written as 0.
    if (!p.bloco(700, {u(74), 0, u(79), 0, u(80), 0, u(83), 0}))
        return p.res;
    const int fase = v.checks.value(QStringLiteral("ckTFase"));
    // High word of 1.0 or -1.0, the low word being 0. A ckTFase of 5 sends 1, -1 and 1, whatever
    // magnitudes the device held before.
    const auto pol = [&](int k) { return long((fase >> k) & 1 ? 0x3F80 : 0xBF80); };
    if (!p.bloco(708, {0, pol(0), 0, pol(1), 0, pol(2)}))
        return p.res;
    static const int kBauds[] = {110, 600, 9600};
    // Written one by one although read as one run: a block from 605 to 613 would also cover 608,
    // the control type sent earlier.
    if (!p.unico(605, Lista(v, N("cbTipoCh", 9))) ||
        !p.unico(606, kBauds[std::min(Lista(v, N("cbTipoCh", 10)), 2)]) ||
        !p.unico(613, kPassosMinutos[std::min(Lista(v, N("cbTipoCh", 11)), 3)]) || !p.unico(611, u(84)) ||
        !p.unico(622, u(85)) || !p.unico(623, u(86)))
        return p.res;
    if (!p.texto(1268, v.txbox.value(87)) || !p.texto(1332, v.txbox.value(kTxBoxSenha), true))
        return p.res;
    if (!p.bloco(1001, {u(97), ck("ckSSL"), u(98)}))
        return p.res;
    if (!p.texto(1076, v.txbox.value(89)) || !p.texto(1204, v.txbox.value(90)) ||
        !p.texto(1140, v.txbox.value(95)) || !p.texto(1396, v.txbox.value(96)))
        return p.res;

    // Reached only when every write was acknowledged and no stop was noted.
    c.status(TextoRes(5225));
    p.res.concluida = true;
    return p.res;
}

}  // namespace Programacao
