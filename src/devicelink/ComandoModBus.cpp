#include "modComm.h"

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

void painel(JanelaLink* form, const QString& chave, const QString& texto)
{
    if (form)
        form->DefinePainel(chave, texto);
}

void aviso(ContextoLink& l, int texto)
{
    if (l.servicos.mensagem)
        l.servicos.mensagem(l.texto(texto), l.texto(kTxtAtencao), kIconeExclamacao);
}

qint64 desdeUltimoTcp(ContextoLink& l)
{
    const qint64 u = l.vgHoraUltimoTcp;
    return u < 0 ? std::numeric_limits<qint64>::max() : l.agoraMs() - u;
}

// Connects the socket to the device; false when stopped or not reached in time.
bool conectaTcp(ContextoLink& l, JanelaLink* form, bool* abortado)
{
    TransporteTcp& w = l.Wsk();
    const QString antigo = form ? form->Painel(QStringLiteral("stat")) : QString();
    painel(form, QStringLiteral("stat"), l.texto(kTxtConectandoIp) + l.vgIP + QStringLiteral("..."));
    w.fecha();
    if (l.vgPorta < 1 || l.vgPorta > 65535) {
        painel(form, QStringLiteral("stat"), antigo);
        return false;
    }
    w.conecta(l.vgIP, quint16(l.vgPorta));
    Bombeia();
    // A refused connection ends the wait at once instead of running out the time.
    const FimEspera fim = EsperaLink(l, kConexaoTcp, [&] { return w.conectado() || w.fechado(); }, &w);
    painel(form, QStringLiteral("stat"), antigo);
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
    QString serie = l.vgSerieSel, extra;
    const int res = ComandoServAtivo(l, form, l.vgRefSel, serie, QString(), extra);
    switch (res) {
    case 1:
        *endereco = l.vgEnder;
        l.EstadoLink.RefSessao = l.vgRefSel;
        l.EstadoLink.SerieSessao = l.vgSerieSel;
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
        painel(form, QStringLiteral("stat"), l.texto(kTxtConexaoIndisponivel));
        PausaLink(l, std::chrono::milliseconds(1000));
        *codigoErro = kErroServAtivo;
        return false;
    case 2:
        if (!silencioso)
            aviso(l, kTxtNaoLocalizado);
        PausaLink(l, std::chrono::milliseconds(1000));
        painel(form, QStringLiteral("stat"), l.texto(kTxtFalhaConexao));
        PausaLink(l, std::chrono::milliseconds(1000));
        *codigoErro = kErroServAtivo;
        return false;
    default:
        painel(form, QStringLiteral("stat"), l.texto(kTxtConexaoPerdida));
        PausaLink(l, std::chrono::milliseconds(300));
        return false;
    }
}

// The serial port or the bridge: the line engine of the one in use.
RespostaModBus ramoSerial(ContextoLink& l, const PedidoModBus& p, bool sensivel)
{
    ContextoLink::MotorLink qual = ContextoLink::MotorLink::Ponte;
    if (l.vgUsaHid) {
        PreparaHid(l);
    } else {
        const int parada = (l.vgTipoEquip == 1 || l.vgTipoEquip == 2) ? 2 : 1;
        l.Serial().configura(BaudDaVelocidade(l.vgVelocidade), parada);
        qual = ContextoLink::MotorLink::Serial;
    }
    MotorModBus& m = l.Motor(qual);
    m.ajustes.fabricante16 = l.vgTipoEquip == 0;
    const RespostaModBus r = m.pedido(p, sensivel);
    // A bridge that brought nothing may have been unplugged: the next request opens it
    // afresh, by its serial string.
    if (l.vgUsaHid && r.codigoErro == kErroSemResposta && l.vgHidHandle > 0) {
        FechaHid(l, l.vgHidHandle);
        l.vgHidHandle = 0;
    }
    return r;
}

// The socket: ModBus TCP, RTU over TCP or the active server's relay, each its engine.
RespostaModBus ramoTcp(ContextoLink& l, JanelaLink* form, PedidoModBus p, const ComoTroca& como)
{
    const bool ativo = l.vgMeio.tipo() == MeioLink::Tipo::ServAtivo;
    const bool rtu = ativo || (!como.mbap && l.vgTcpDireto);
    TransporteTcp& w = l.Wsk();
    MotorModBus& m = l.Motor(ativo ? ContextoLink::MotorLink::ServAtivo
                             : rtu ? ContextoLink::MotorLink::RtuTcp
                                   : ContextoLink::MotorLink::ModBusTcp);
    m.reservaTransacao();

    if (ativo) {
        PausaLink(l, std::chrono::milliseconds(100));
        if (l.EstadoLink.RefSessao != l.vgRefSel || l.EstadoLink.SerieSessao != l.vgSerieSel || !w.conectado()
            || desdeUltimoTcp(l) > kOciosoSessaoMs) {
            RespostaModBus falha;
            if (!renovaSessao(l, form, como.silencioso, &p.endereco, &falha.codigoErro))
                return falha;
        } else {
            p.endereco = l.vgEnder;
        }
    } else {
        if (desdeUltimoTcp(l) > kOciosoTcpMs) {
            w.fecha();
            Bombeia();
        }
        if (!(w.conectado() && w.hostRemoto() == l.vgIP && w.portaRemota() == l.vgPorta)) {
            bool parado = false;
            if (!conectaTcp(l, form, &parado)) {
                if (parado)
                    return RespostaModBus{};
                if (!como.silencioso && l.servicos.bip)
                    l.servicos.bip();
                painel(form, QStringLiteral("stat"), l.texto(kTxtNaoAlcancaIp) + l.vgIP);
                Bombeia();
                PausaLink(l, std::chrono::milliseconds(2000));
                return RespostaModBus{};
            }
        }
        l.vgHoraUltimoTcp = l.agoraMs();
    }

    // Before try 2 and 3: a new connection (a new relay session). Small enough to be handed
    // over without an allocation.
    struct Renova {
        ContextoLink& l;
        JanelaLink* form;
        bool ativo;
        bool operator()(int) const
        {
            l.Wsk().fecha();
            if (ativo) {
                QString serie = l.vgSerieSel, extra;
                ComandoServAtivo(l, form, l.vgRefSel, serie, QString(), extra);
            } else {
                conectaTcp(l, form, nullptr);
            }
            return !l.abortado();
        }
    };
    return m.pedido(p, como.sensivel, Renova{l, form, ativo});
}

} // namespace

RespostaModBus ComandoModBus(ContextoLink& l, JanelaLink* form, const PedidoModBus& p, const ComoTroca& como)
{
    return l.vgMeio.tipo() == MeioLink::Tipo::Serial ? ramoSerial(l, p, como.sensivel) : ramoTcp(l, form, p, como);
}

RespostaModBus TrocaDoLink::troca(const PedidoModBus& p, bool sensivel)
{
    return ComandoModBus(link_, nullptr, p, ComoTroca{.silencioso = silencioso_, .sensivel = sensivel});
}

int TrocaDoLink::enderecoDispositivo() const { return link_.vgEnder; }
void TrocaDoLink::defineEndereco(int endereco) { link_.vgEnder = endereco; }
bool TrocaDoLink::parar() const { return link_.abortado(); }
void TrocaDoLink::defineParar(bool v) { link_.defineAbortar(v); }
qint64 TrocaDoLink::monotonicoMs() const { return link_.agoraMs(); }
void TrocaDoLink::bombeia() { Bombeia(); }
void TrocaDoLink::pausa(std::chrono::milliseconds duracao) { PausaLink(link_, duracao); }

void RenovaSocket(ContextoLink& l)
{
    if (!l.Wsk().fechado())
        l.Wsk().fecha();
}

// The link's pauses and waits: the waits of Espera.h with the link's stop request.

FimEspera EsperaLink(ContextoLink& l, std::chrono::milliseconds limite, const std::function<bool()>& pronto, Transporte* fonte,
                     std::chrono::milliseconds intervalo)
{
    return Espera(limite, pronto, [&l] { return l.abortado(); }, fonte, intervalo);
}

void PausaLink(ContextoLink& l, std::chrono::milliseconds duracao) { Pausa(duracao, [&l] { return l.abortado(); }); }
