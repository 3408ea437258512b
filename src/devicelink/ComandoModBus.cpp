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

constexpr std::chrono::milliseconds kEsperaSerial{2000};
constexpr std::chrono::milliseconds kEsperaModbusTcp{3000};
constexpr std::chrono::milliseconds kEsperaRtuTcp{4000};
constexpr std::chrono::milliseconds kEsperaServAtivo{8000};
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
// false when the transaction must end; leaves the address the server reported.
bool renovaSessao(JanelaLink* form, bool silencioso, int* endereco)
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
        l.vgCodErro = kErroServAtivo;
        return false;
    case 4:
        if (!silencioso)
            aviso(kTxtEquipOcupado);
        PausaLink(std::chrono::milliseconds(1000));
        painel(form, QStringLiteral("stat"), T(kTxtConexaoIndisponivel));
        PausaLink(std::chrono::milliseconds(1000));
        l.vgCodErro = kErroServAtivo;
        return false;
    case 2:
        if (!silencioso)
            aviso(kTxtNaoLocalizado);
        PausaLink(std::chrono::milliseconds(1000));
        painel(form, QStringLiteral("stat"), T(kTxtFalhaConexao));
        PausaLink(std::chrono::milliseconds(1000));
        l.vgCodErro = kErroServAtivo;
        return false;
    default:
        painel(form, QStringLiteral("stat"), T(kTxtConexaoPerdida));
        PausaLink(std::chrono::milliseconds(300));
        return false;
    }
}

// The serial port or the bridge: RTU on a direct line, every answer checked as it comes.
RespostaModBus ramoSerial(const PedidoModBus& p, bool sensivel)
{
    ContextoLink& l = L();
    MotorModBus& m = l.Motor();
    const bool hid = l.vgUsaHid;
    if (hid) {
        AbreHid(l.vgHidSerial, l.vgHidHandle);
        m.defineTransporte(&l.Hid());
    } else {
        const int parada = (l.vgTipoEquip == 1 || l.vgTipoEquip == 2) ? 2 : 1;
        l.Serial().configura(BaudDaVelocidade(l.vgVelocidade), parada);
        m.defineTransporte(&l.Serial());
    }
    m.defineEnquadramento(&QuadroRtu());
    AjustesMotor& a = m.ajustes;
    a.modo = AjustesMotor::Modo::Linha;
    a.tentativas = 3;
    a.espera = kEsperaSerial;
    a.leitura = std::chrono::milliseconds(hid ? 10 : 0);
    a.pausaAntes = std::chrono::milliseconds(hid ? 0 : 10);
    a.pausaVirada = std::chrono::milliseconds(hid ? 0 : 50);  // RS-485 turn-around
    a.bombeiaNaSegunda = true;
    a.fabricante16 = l.vgTipoEquip == 0;
    a.registraNoFim = hid;
    a.conferenciaCompleta = true;
    m.buffer = &l.Recepcao.vgBufferSerial;
    m.completo = &l.Recepcao.vgQuadroCompleto;
    m.contTx = &l.vgContTx;
    m.contRx = &l.vgContRx;
    m.renovar = {};
    return m.pedido(p, sensivel);
}

// The socket: ModBus TCP, RTU over TCP or the active server's relay. Only an answer that
// did not complete is asked again, on a new connection.
RespostaModBus ramoTcp(JanelaLink* form, PedidoModBus p, bool silencioso, int modo, bool sensivel)
{
    ContextoLink& l = L();
    const bool ativo = l.vgMeio == QLatin1String("A");
    const bool rtu = ativo || (modo == 0 ? l.vgTcpDireto : modo == 1);
    TransporteTcp& w = l.Wsk();
    MotorModBus& m = l.Motor();
    m.reservaTransacao();

    if (ativo) {
        PausaLink(std::chrono::milliseconds(100));
        if (l.EstadoLink.RefSessao != l.vgRefSel || l.EstadoLink.SerieSessao != l.vgSerieSel || !w.conectado()
            || desdeUltimoTcp() > kOciosoSessaoMs) {
            if (!renovaSessao(form, silencioso, &p.endereco))
                return RespostaModBus{};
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
                if (!silencioso && l.servicos.bip)
                    l.servicos.bip();
                painel(form, QStringLiteral("stat"), T(kTxtNaoAlcancaIp) + l.vgIP);
                Bombeia();
                PausaLink(std::chrono::milliseconds(2000));
                return RespostaModBus{};
            }
        }
        l.vgHoraUltimoTcp = l.agoraMs();
    }

    m.defineTransporte(&w);
    m.defineEnquadramento(rtu ? &QuadroRtu() : &QuadroMbap());
    AjustesMotor& a = m.ajustes;
    a.modo = AjustesMotor::Modo::Socket;
    a.tentativas = 3;
    a.espera = ativo ? kEsperaServAtivo : rtu ? kEsperaRtuTcp : kEsperaModbusTcp;
    a.pausaEnvioSocket = std::chrono::milliseconds(rtu ? 11 : 1);
    a.fabricante16 = false;
    a.conferenciaCompleta = true;
    m.buffer = &l.Recepcao.vgBufferTcp;
    m.completo = nullptr;
    m.contTx = m.contRx = nullptr;
    m.renovar = [&](int) {
        w.fecha();
        if (ativo) {
            QString serie = l.vgSerieSel, extra;
            ComandoServAtivo(form, l.vgRefSel, serie, QString(), extra);
        } else {
            conectaTcp(form, nullptr);
        }
        return !l.abortado();
    };
    const RespostaModBus r = m.pedido(p, sensivel);
    m.renovar = {};
    return r;
}

} // namespace

RespostaModBus ComandoModBus(JanelaLink* form, int endereco, int funcao, long inicio, long quantidade,
                             const QList<long>& valores, bool silencioso, bool, int modo, bool sensivel)
{
    ContextoLink& l = L();
    l.vgCodErro = 0;
    l.vgTextoErro.clear();
    PedidoModBus p{endereco, funcao, inicio, quantidade, valores};
    l.Recepcao.vgFuncaoExcecao1 = FuncaoExcecao1(p.funcao);
    l.Recepcao.vgFuncaoExcecao2 = FuncaoExcecao2(p.funcao);
    if (l.vgMeio == QLatin1String("S"))
        return ramoSerial(p, sensivel);
    return ramoTcp(form, p, silencioso, modo, sensivel);
}
