#include "modComm.h"
#include "ContextoLinkInterno.h"

// Texts of the resource table used by the transaction.
namespace {

constexpr int kTxtAtencao = 44;
constexpr int kTxtRedeDesconectada = 191;
constexpr int kTxtEquipOcupado = 192;
constexpr int kTxtConexaoIndisponivel = 193;
constexpr int kTxtNaoLocalizado = 194;
constexpr int kTxtFalhaConexao = 196;
constexpr int kTxtConexaoPerdida = 197;
constexpr int kTxtConectandoIp = 9888;
constexpr int kTxtNaoAlcancaIp = 9889;

constexpr std::chrono::milliseconds kConexaoTcp{9000};
constexpr qint64 kOciosoTcpMs = 10000;
constexpr qint64 kOciosoSessaoMs = 9000;

void painel(JanelaLink* form, PainelLink qual, const QString& texto)
{
    if (form)
        form->DefinePainel(qual, texto);
}

void aviso(ContextoLink& l, int texto)
{
    if (l.servicos.mensagem)
        l.servicos.mensagem(l.texto(texto), l.texto(kTxtAtencao), kIconeExclamacao);
}

// Connects the engine's socket to the device; false when stopped or not reached in time.
bool conectaTcp(ContextoLink& l, TransporteTcp& w, JanelaLink* form, bool* abortado)
{
    const QString antigo = form ? form->Painel(PainelLink::Stat) : QString();
    painel(form, PainelLink::Stat, l.texto(kTxtConectandoIp) + Estado(l).vgIP + QStringLiteral("..."));
    w.fecha();
    if (Estado(l).vgPorta < 1 || Estado(l).vgPorta > 65535) {
        painel(form, PainelLink::Stat, antigo);
        return false;
    }
    w.conecta(Estado(l).vgIP, quint16(Estado(l).vgPorta));
    Bombeia();
    // A refused connection ends the wait at once instead of running out the time.
    const FimEspera fim = EsperaLink(l, kConexaoTcp, [&] { return w.conectado() || w.fechado(); }, &w);
    painel(form, PainelLink::Stat, antigo);
    if (fim == FimEspera::Abortado) {
        if (abortado)
            *abortado = true;
        return false;
    }
    return w.conectado();
}

// Opens (or renews) the relay of the active server for the selected device. Returns
// false when the transaction must end, with the error code it ends with in codigoErro;
// leaves the address the server reported.
bool renovaSessao(ContextoLink& l, JanelaLink* form, bool silencioso, int* endereco, int* codigoErro)
{
    QString serie = Estado(l).vgSerieSel, extra;
    const int res = ComandoServAtivo(l, form, Estado(l).vgRefSel, serie, QString(), extra);
    switch (res) {
    case 1:
        *endereco = Estado(l).vgEnder;
        Estado(l).EstadoLink.RefSessao = Estado(l).vgRefSel;
        Estado(l).EstadoLink.SerieSessao = Estado(l).vgSerieSel;
        return true;
    case 0:
        if (l.abortado())
            return false;
        PausaLink(l, std::chrono::milliseconds(1000));
        if (!silencioso)
            aviso(l, kTxtRedeDesconectada);
        PausaLink(l, std::chrono::milliseconds(1000));
        *codigoErro = kErroServAtivo;
        return false;
    case 4:
        if (!silencioso)
            aviso(l, kTxtEquipOcupado);
        PausaLink(l, std::chrono::milliseconds(1000));
        painel(form, PainelLink::Stat, l.texto(kTxtConexaoIndisponivel));
        PausaLink(l, std::chrono::milliseconds(1000));
        *codigoErro = kErroServAtivo;
        return false;
    case 2:
        if (!silencioso)
            aviso(l, kTxtNaoLocalizado);
        PausaLink(l, std::chrono::milliseconds(1000));
        painel(form, PainelLink::Stat, l.texto(kTxtFalhaConexao));
        PausaLink(l, std::chrono::milliseconds(1000));
        *codigoErro = kErroServAtivo;
        return false;
    default:
        painel(form, PainelLink::Stat, l.texto(kTxtConexaoPerdida));
        PausaLink(l, std::chrono::milliseconds(300));
        return false;
    }
}

using Motor = ContextoLink::MotorLink;

// The line engines: RTU on the serial port or the bridge, the maker's function-16 layout
// by the device's family.
RespostaModBus pedeNaLinha(ContextoLink& l, Motor qual, const PedidoModBus& p, bool sensivel)
{
    MotorModBus& m = l.Motor(qual);
    m.ajustes.fabricante16 = Estado(l).vgTipoEquip == 0;
    return m.pedido(p, sensivel);
}

// The serial port, at the device's speed and stop bits.
RespostaModBus pedeSerial(ContextoLink& l, JanelaLink*, const PedidoModBus& p, const ComoTroca& como)
{
    const int parada = (Estado(l).vgTipoEquip == 1 || Estado(l).vgTipoEquip == 2) ? 2 : 1;
    l.Serial().configura(BaudDaVelocidade(Estado(l).vgVelocidade), parada);
    return pedeNaLinha(l, Motor::Serial, p, como.sensivel);
}

// The bridge, opened unless it is open already as the request needs it.
RespostaModBus pedePonte(ContextoLink& l, JanelaLink*, const PedidoModBus& p, const ComoTroca& como)
{
    PreparaHid(l);
    const RespostaModBus r = pedeNaLinha(l, Motor::Ponte, p, como.sensivel);
    // A bridge that brought nothing may have been unplugged: the next request opens it
    // afresh, by its serial string.
    if (r.codigoErro == kErroSemResposta)
        FechaPonte(l);
    return r;
}

// Before try 2 and 3 of a socket engine: its socket closed and opened afresh. Small enough
// to be handed over without an allocation.
struct Renova {
    ContextoLink& l;
    TransporteTcp& w;
    JanelaLink* form;
    void (*reabre)(ContextoLink&, TransporteTcp&, JanelaLink*);
    bool operator()(int) const
    {
        w.fecha();
        reabre(l, w, form);
        return !l.abortado();
    }
};

void reconectaDispositivo(ContextoLink& l, TransporteTcp& w, JanelaLink* form) { conectaTcp(l, w, form, nullptr); }

// A new relay session for the selected device (ComandoServAtivo opens the engine's socket).
void reabreSessao(ContextoLink& l, TransporteTcp&, JanelaLink* form)
{
    QString serie = Estado(l).vgSerieSel, extra;
    ComandoServAtivo(l, form, Estado(l).vgRefSel, serie, QString(), extra);
}

// The device's own socket, ModBus TCP or RTU frames over TCP: an idle socket is opened
// afresh, and every try after the first on a new connection.
RespostaModBus pedeNoSocket(ContextoLink& l, Motor qual, JanelaLink* form, const PedidoModBus& p, const ComoTroca& como)
{
    TransporteTcp& w = l.Socket(qual);
    MotorModBus& m = l.Motor(qual);
    m.reservaTransacao();
    if (l.desdeTrafego(qual) > kOciosoTcpMs) {
        w.fecha();
        Bombeia();
    }
    if (!(w.conectado() && w.hostRemoto() == Estado(l).vgIP && w.portaRemota() == Estado(l).vgPorta)) {
        bool parado = false;
        if (!conectaTcp(l, w, form, &parado)) {
            if (parado)
                return RespostaModBus{};
            if (!como.silencioso && l.servicos.bip)
                l.servicos.bip();
            painel(form, PainelLink::Stat, l.texto(kTxtNaoAlcancaIp) + Estado(l).vgIP);
            Bombeia();
            PausaLink(l, std::chrono::milliseconds(2000));
            return RespostaModBus{};
        }
    }
    l.marcaTrafego(qual);

    return m.pedido(p, como.sensivel, Renova{l, w, form, reconectaDispositivo});
}

RespostaModBus pedeModBusTcp(ContextoLink& l, JanelaLink* form, const PedidoModBus& p, const ComoTroca& como)
{
    return pedeNoSocket(l, Motor::ModBusTcp, form, p, como);
}

RespostaModBus pedeRtuTcp(ContextoLink& l, JanelaLink* form, const PedidoModBus& p, const ComoTroca& como)
{
    return pedeNoSocket(l, Motor::RtuTcp, form, p, como);
}

// The active server's relay: RTU frames in a session the server opens for the selected
// device, renewed when another device was selected, the socket closed or idle; every try
// after the first in a new session. The device's address is the one the server reported.
RespostaModBus pedeServAtivo(ContextoLink& l, JanelaLink* form, const PedidoModBus& pedido, const ComoTroca& como)
{
    TransporteTcp& w = l.Socket(Motor::ServAtivo);
    MotorModBus& m = l.Motor(Motor::ServAtivo);
    m.reservaTransacao();
    PedidoModBus p = pedido;
    PausaLink(l, std::chrono::milliseconds(100));
    const VariaveisLink& v = Estado(l);
    if (v.EstadoLink.RefSessao != v.vgRefSel || v.EstadoLink.SerieSessao != v.vgSerieSel || !w.conectado()
        || l.desdeTrafego(Motor::ServAtivo) > kOciosoSessaoMs) {
        RespostaModBus falha;
        if (!renovaSessao(l, form, como.silencioso, &p.endereco, &falha.codigoErro))
            return falha;
    } else {
        p.endereco = v.vgEnder;
    }

    return m.pedido(p, como.sensivel, Renova{l, w, form, reabreSessao});
}

// The request routine of each engine, in the order of ContextoLink::MotorLink.
using Rota = RespostaModBus (*)(ContextoLink&, JanelaLink*, const PedidoModBus&, const ComoTroca&);
constexpr Rota kRotas[] = {pedeSerial, pedePonte, pedeModBusTcp, pedeRtuTcp, pedeServAtivo};
static_assert(int(Motor::Serial) == 0 && int(Motor::Ponte) == 1 && int(Motor::ModBusTcp) == 2
              && int(Motor::RtuTcp) == 3 && int(Motor::ServAtivo) == 4);

} // namespace

RespostaModBus ComandoModBus(ContextoLink& l, JanelaLink* form, const PedidoModBus& p, const ComoTroca& como)
{
    return kRotas[int(l.motor())](l, form, p, como);
}

RespostaModBus TrocaDoLink::troca(const PedidoModBus& p, bool sensivel)
{
    return ComandoModBus(link_, nullptr, p, ComoTroca{.silencioso = silencioso_, .sensivel = sensivel});
}

int TrocaDoLink::enderecoDispositivo() const { return Estado(link_).vgEnder; }
void TrocaDoLink::defineEndereco(int endereco) { Estado(link_).vgEnder = endereco; }
bool TrocaDoLink::parar() const { return link_.abortado(); }
void TrocaDoLink::defineParar(bool v) { link_.defineAbortar(v); }
qint64 TrocaDoLink::monotonicoMs() const { return link_.agoraMs(); }
void TrocaDoLink::bombeia() { Bombeia(); }
void TrocaDoLink::pausa(std::chrono::milliseconds duracao) { PausaLink(link_, duracao); }

void RenovaSocket(ContextoLink& l) { l.fechaSockets(); }

// The link's pauses and waits: the waits of Espera.h with the link's stop request.

FimEspera EsperaLink(ContextoLink& l, std::chrono::milliseconds limite, const std::function<bool()>& pronto,
                     Transporte* fonte, std::chrono::milliseconds intervalo)
{
    return Espera(limite, pronto, [&l] { return l.abortado(); }, fonte, intervalo);
}

void PausaLink(ContextoLink& l, std::chrono::milliseconds duracao) { Pausa(duracao, [&l] { return l.abortado(); }); }
