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

ContextoLink& L() { return Link(); }
QString T(int n) { return Link().texto(n); }

void painel(JanelaLink* form, const QString& chave, const QString& texto)
{
    if (form)
        form->DefinePainel(chave, texto);
}

void aviso(int texto)
{
    if (L().servicos.mensagem)
        L().servicos.mensagem(T(texto), T(kTxtAtencao), kIconeExclamacao);
}

qint64 desdeUltimoTcp()
{
    const qint64 u = L().vgHoraUltimoTcp;
    return u < 0 ? std::numeric_limits<qint64>::max() : L().agoraMs() - u;
}

// Connects the socket to the device; false when stopped or not reached in time.
bool conectaTcp(JanelaLink* form, bool* abortado)
{
    ContextoLink& l = L();
    TransporteTcp& w = l.Wsk();
    const QString antigo = form ? form->Painel(QStringLiteral("stat")) : QString();
    painel(form, QStringLiteral("stat"), T(kTxtConectandoIp) + l.vgIP + QStringLiteral("..."));
    w.fecha();
    if (l.vgPorta < 1 || l.vgPorta > 65535) {
        painel(form, QStringLiteral("stat"), antigo);
        return false;
    }
    w.conecta(l.vgIP, quint16(l.vgPorta));
    Bombeia();
    // A refused connection ends the wait at once instead of running out the time.
    const FimEspera fim = EsperaLink(kConexaoTcp, [&] { return w.conectado() || w.fechado(); }, &w);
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
bool renovaSessao(JanelaLink* form, bool silencioso, int* endereco, int* codigoErro)
{
    ContextoLink& l = L();
    QString serie = l.vgSerieSel, extra;
    const int res = ComandoServAtivo(form, l.vgRefSel, serie, QString(), extra);
    switch (res) {
    case 1:
        *endereco = l.vgEnder;
        l.EstadoLink.RefSessao = l.vgRefSel;
        l.EstadoLink.SerieSessao = l.vgSerieSel;
        return true;
    case 0:
        if (l.abortado())
            return false;
        PausaLink(std::chrono::milliseconds(1000));
        if (!silencioso)
            aviso(kTxtRedeDesconectada);
        PausaLink(std::chrono::milliseconds(1000));
        *codigoErro = kErroServAtivo;
        return false;
    case 4:
        if (!silencioso)
            aviso(kTxtEquipOcupado);
        PausaLink(std::chrono::milliseconds(1000));
        painel(form, QStringLiteral("stat"), T(kTxtConexaoIndisponivel));
        PausaLink(std::chrono::milliseconds(1000));
        *codigoErro = kErroServAtivo;
        return false;
    case 2:
        if (!silencioso)
            aviso(kTxtNaoLocalizado);
        PausaLink(std::chrono::milliseconds(1000));
        painel(form, QStringLiteral("stat"), T(kTxtFalhaConexao));
        PausaLink(std::chrono::milliseconds(1000));
        *codigoErro = kErroServAtivo;
        return false;
    default:
        painel(form, QStringLiteral("stat"), T(kTxtConexaoPerdida));
        PausaLink(std::chrono::milliseconds(300));
        return false;
    }
}

// The serial port or the bridge: the line engine of the one in use.
RespostaModBus ramoSerial(const PedidoModBus& p, bool sensivel)
{
    ContextoLink& l = L();
    ContextoLink::MotorLink qual = ContextoLink::MotorLink::Ponte;
    if (l.vgUsaHid) {
        PreparaHid();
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
        FechaHid(l.vgHidHandle);
        l.vgHidHandle = 0;
    }
    return r;
}

// The socket: ModBus TCP, RTU over TCP or the active server's relay, each its engine.
RespostaModBus ramoTcp(JanelaLink* form, PedidoModBus p, const ComoTroca& como)
{
    ContextoLink& l = L();
    const bool ativo = l.vgMeio == QLatin1String("A");
    const bool rtu = ativo || (!como.mbap && l.vgTcpDireto);
    TransporteTcp& w = l.Wsk();
    MotorModBus& m = l.Motor(ativo ? ContextoLink::MotorLink::ServAtivo
                             : rtu ? ContextoLink::MotorLink::RtuTcp
                                   : ContextoLink::MotorLink::ModBusTcp);
    m.reservaTransacao();

    if (ativo) {
        PausaLink(std::chrono::milliseconds(100));
        if (l.EstadoLink.RefSessao != l.vgRefSel || l.EstadoLink.SerieSessao != l.vgSerieSel || !w.conectado()
            || desdeUltimoTcp() > kOciosoSessaoMs) {
            RespostaModBus falha;
            if (!renovaSessao(form, como.silencioso, &p.endereco, &falha.codigoErro))
                return falha;
        } else {
            p.endereco = l.vgEnder;
        }
    } else {
        if (desdeUltimoTcp() > kOciosoTcpMs) {
            w.fecha();
            Bombeia();
        }
        if (!(w.conectado() && w.hostRemoto() == l.vgIP && w.portaRemota() == l.vgPorta)) {
            bool parado = false;
            if (!conectaTcp(form, &parado)) {
                if (parado)
                    return RespostaModBus{};
                if (!como.silencioso && l.servicos.bip)
                    l.servicos.bip();
                painel(form, QStringLiteral("stat"), T(kTxtNaoAlcancaIp) + l.vgIP);
                Bombeia();
                PausaLink(std::chrono::milliseconds(2000));
                return RespostaModBus{};
            }
        }
        l.vgHoraUltimoTcp = l.agoraMs();
    }

    return m.pedido(p, como.sensivel, [&](int) {
        w.fecha();
        if (ativo) {
            QString serie = l.vgSerieSel, extra;
            ComandoServAtivo(form, l.vgRefSel, serie, QString(), extra);
        } else {
            conectaTcp(form, nullptr);
        }
        return !l.abortado();
    });
}

} // namespace

RespostaModBus ComandoModBus(JanelaLink* form, const PedidoModBus& p, const ComoTroca& como)
{
    ContextoLink& l = L();
    return l.vgMeio == QLatin1String("S") ? ramoSerial(p, como.sensivel) : ramoTcp(form, p, como);
}

RespostaModBus ComandoModBus(JanelaLink* form, int endereco, int funcao, long inicio, long quantidade,
                             const QList<long>& valores, bool silencioso)
{
    return ComandoModBus(form, PedidoModBus{endereco, funcao, inicio, quantidade, valores},
                         ComoTroca{.silencioso = silencioso});
}

RespostaModBus TrocaDoLink::troca(const PedidoModBus& p, bool sensivel)
{
    return ComandoModBus(nullptr, p, ComoTroca{.silencioso = silencioso_, .sensivel = sensivel});
}

int TrocaDoLink::enderecoDispositivo() const { return L().vgEnder; }
void TrocaDoLink::defineEndereco(int endereco) { L().vgEnder = endereco; }
bool TrocaDoLink::parar() const { return L().abortado(); }
void TrocaDoLink::defineParar(bool v) { L().defineAbortar(v); }
qint64 TrocaDoLink::monotonicoMs() const { return L().agoraMs(); }
void TrocaDoLink::bombeia() { Bombeia(); }
void TrocaDoLink::pausa(std::chrono::milliseconds duracao) { PausaLink(duracao); }

void RenovaSocket()
{
    if (!L().Wsk().fechado())
        L().Wsk().fecha();
}

// The link's pauses and waits: the waits of Espera.h with the link's stop request.
namespace {
bool linkParado() { return Link().abortado(); }
} // namespace

FimEspera EsperaLink(std::chrono::milliseconds limite, const std::function<bool()>& pronto, Transporte* fonte,
                     std::chrono::milliseconds intervalo)
{
    return Espera(limite, pronto, linkParado, fonte, intervalo);
}

void PausaLink(std::chrono::milliseconds duracao) { Pausa(duracao, linkParado); }
