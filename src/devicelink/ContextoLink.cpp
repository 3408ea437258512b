#include "ContextoLink.h"
#include "modComm.h"
#include "ContextoLinkInterno.h"

#include "Bip.h"
#include "Caminhos.h"
#include "Configuracao.h"
#include "Conversoes.h"
#include "Dialogos.h"
#include "EquipBanco.h"
#include "Globais.h"
#include "PortasSeriais.h"
#include "Relogio.h"
#include "Textos.h"

#include <QLocale>

#include <limits>

ConsultaEquip::~ConsultaEquip() = default;
CatalogoPortas::~CatalogoPortas() = default;

QList<int> CatalogoPortas::portasProcura(const QList<PortaSistema>& portas) const { return PortasDeProcura(portas, 0); }

QList<PortaSistema> CatalogoPortasSistema::portas() const { return PortasSeriaisDoSistema(); }

QList<int> CatalogoPortasSistema::portasProcura(const QList<PortaSistema>& portas) const
{
    return PortasDeProcura(portas, configurada_);
}

ContextoLink::ContextoLink()
{
    servicos.texto = [](int n) { return TextoRes(n); };
    servicos.mensagem = [](const QString& t, const QString& titulo, int icone) {
        Dialogos::atual().pergunta(t, Dialogos::SoOk, Dialogos::Icone(icone), titulo);
    };
    servicos.bip = [] { Bip(); };
    servicos.agora = [] { return Relogio::atual().agora(); };
    servicos.monotonicoMs = [] { return Relogio::atual().monotonicoMs(); };
    servicos.pastaLogs = [] { return Caminhos::logs(); };
    servicos.separadorDecimal = [] {
        return modGeral::vgSepDecimal.isEmpty() ? QLocale().decimalPoint().at(0) : modGeral::vgSepDecimal.at(0);
    };
    servicos.portas = std::make_shared<CatalogoPortasSistema>();
    servicos.hid = CriaBackendHidapi();
    servicos.equip = std::make_shared<ConsultaEquipBanco>();
    servicos.enderecosGateway = [] {
        auto porta = [](const char* chave) {
            return int(NumLng(LeConfig(kSecaoGateway, QLatin1String(chave), QStringLiteral("502"))));
        };
        return QList<EnderecoGateway>{
            {QStringLiteral("10.0.0.200"), 502},
            {LeConfig(kSecaoGateway, QStringLiteral("IP"), QStringLiteral("10.0.0.200")), porta("PORTA")},
            {LeConfig(kSecaoGateway, QStringLiteral("IP2"), QStringLiteral("192.168.0.200")), porta("PORTA2")}};
    };
}

void ContextoLink::defineComunicacao(const ComunicacaoLink& c)
{
    comunicacao_ = c;
    v_.vgPortaSerial = c.portaSerial;
    v_.vgIdPortaSerial = c.idPortaSerial;
    fixaMotor();
}

void ContextoLink::voltaPortaConfigurada()
{
    v_.vgPortaSerial = comunicacao_.portaSerial;
    v_.vgIdPortaSerial = comunicacao_.idPortaSerial;
}

void ContextoLink::defineSelecao(const SelecaoLink& s)
{
    // the medium as given: a window that reads it from the equipment row keeps an empty
    // one (its failure tells so); the on-line windows give "S" for it
    meio_ = s.meio;
    v_.vgEnder = s.ender;
    v_.vgTipoEquip = s.tipoEquip;
    v_.vgVelocidade = s.velocidade;
    v_.vgIP = s.ip;
    v_.vgPorta = s.porta;
    v_.vgRefSel = s.ref;
    v_.vgSerieSel = s.serie;
    v_.vgCodEquip = s.codigo;
    fixaMotor();
}

void ContextoLink::defineUsaPonte(bool ponte)
{
    usaPonte_ = ponte;
    fixaMotor();
}

void ContextoLink::defineEnquadramento(ModoDoLink::Enquadramento e)
{
    enquadramento_ = e;
    fixaMotor();
}

void ContextoLink::fixaMotor()
{
    switch (meio_.tipo()) {
    case MeioLink::Tipo::Serial:
        motor_ = usaPonte_ ? MotorLink::Ponte : MotorLink::Serial;
        break;
    case MeioLink::Tipo::ServAtivo:
        motor_ = MotorLink::ServAtivo;
        break;
    case MeioLink::Tipo::Tcp:
    case MeioLink::Tipo::Outro:
        switch (enquadramento_) {
        case ModoDoLink::Enquadramento::DoAjuste:
            motor_ = comunicacao_.tcpDireto ? MotorLink::RtuTcp : MotorLink::ModBusTcp;
            break;
        case ModoDoLink::Enquadramento::Rtu:
            motor_ = MotorLink::RtuTcp;
            break;
        case ModoDoLink::Enquadramento::ModBusTcp:
            motor_ = MotorLink::ModBusTcp;
            break;
        }
        break;
    }
}

SelecaoLink ContextoLink::selecao() const
{
    SelecaoLink s;
    s.ref = v_.vgRefSel;
    s.serie = v_.vgSerieSel;
    s.codigo = v_.vgCodEquip;
    s.meio = meio_;
    s.ender = v_.vgEnder;
    s.tipoEquip = v_.vgTipoEquip;
    s.velocidade = v_.vgVelocidade;
    s.ip = v_.vgIP;
    s.porta = v_.vgPorta;
    return s;
}

ContextoLink::~ContextoLink() = default;

TransporteSerial& ContextoLink::Serial()
{
    if (!serial_)
        serial_ = std::make_unique<TransporteSerial>();
    return *serial_;
}

TransporteHid& ContextoLink::Hid()
{
    if (!hid_)
        hid_ = std::make_unique<TransporteHid>(&servicos.hid, &v_.vgHidHandle, &v_.vgHidSerial);
    return *hid_;
}

int ContextoLink::socketDe(MotorLink qual)
{
    switch (qual) {
    case MotorLink::ModBusTcp:
        return 0;
    case MotorLink::RtuTcp:
        return 1;
    case MotorLink::ServAtivo:
    default:
        return 2;
    }
}

TransporteTcp& ContextoLink::Socket(MotorLink qual)
{
    std::unique_ptr<TransporteTcp>& s = sockets_[socketDe(qual)];
    if (!s)
        s = std::make_unique<TransporteTcp>();
    return *s;
}

void ContextoLink::fechaSockets()
{
    for (auto& s : sockets_)
        if (s && !s->fechado())
            s->fecha();
}

bool ContextoLink::socketsFechados() const
{
    for (const auto& s : sockets_)
        if (s && !s->fechado())
            return false;
    return true;
}

qint64 ContextoLink::desdeTrafego(MotorLink qual) const
{
    const qint64 u = trafego_[socketDe(qual)];
    return u < 0 ? std::numeric_limits<qint64>::max() : agoraMs() - u;
}

void ContextoLink::marcaTrafego(MotorLink qual) { trafego_[socketDe(qual)] = agoraMs(); }

namespace {

constexpr std::chrono::milliseconds kEsperaSerial{2000};
constexpr std::chrono::milliseconds kEsperaModbusTcp{3000};
constexpr std::chrono::milliseconds kEsperaRtuTcp{4000};
constexpr std::chrono::milliseconds kEsperaServAtivo{8000};

} // namespace

MotorModBus& ContextoLink::Motor(MotorLink qual)
{
    std::unique_ptr<MotorModBus>& motor = motores_[int(qual)];
    if (motor)
        return *motor;
    motor = std::make_unique<MotorModBus>();
    MotorModBus& m = *motor;
    m.registra = [this](const QString& s) { GravaMLog(*this, s); };
    m.registrando = [this] { return MLogAtivo(*this); };
    m.texto = [this](int n) { return texto(n); };
    m.aoTrafegoSocket = [this, qual] { marcaTrafego(qual); };
    m.ajustes.abortado = [this] { return abortado(); };
    AjustesMotor& a = m.ajustes;
    a.tentativas = 3;
    a.conferenciaCompleta = true;
    switch (qual) {
    case MotorLink::Serial:
    case MotorLink::Ponte: {
        // RTU on a direct line, every answer checked as it comes.
        const bool ponte = qual == MotorLink::Ponte;
        m.defineTransporte(ponte ? static_cast<Transporte*>(&Hid()) : &Serial());
        m.defineEnquadramento(&QuadroRtu());
        a.modo = AjustesMotor::Modo::Linha;
        a.espera = kEsperaSerial;
        a.leitura = std::chrono::milliseconds(ponte ? 10 : 0);
        a.pausaAntes = std::chrono::milliseconds(ponte ? 0 : 10);
        a.pausaVirada = std::chrono::milliseconds(ponte ? 0 : 50);  // RS-485 turn-around
        a.bombeiaNaSegunda = true;
        a.registraNoFim = ponte;
        break;
    }
    case MotorLink::ModBusTcp:
    case MotorLink::RtuTcp:
    case MotorLink::ServAtivo: {
        // The socket: only an answer that did not complete is asked again, on a new connection.
        const bool rtu = qual != MotorLink::ModBusTcp;
        m.defineTransporte(&Socket(qual));
        m.defineEnquadramento(rtu ? &QuadroRtu() : &QuadroMbap());
        a.modo = AjustesMotor::Modo::Socket;
        a.espera = qual == MotorLink::ServAtivo ? kEsperaServAtivo : rtu ? kEsperaRtuTcp : kEsperaModbusTcp;
        a.pausaEnvioSocket = std::chrono::milliseconds(rtu ? 11 : 1);
        break;
    }
    }
    return m;
}

void ContextoLink::reinicia()
{
    if (serial_)
        serial_->fecha();
    fechaSockets();
    if (servicos.hid && v_.vgHidHandle > 0)
        servicos.hid->fecha(v_.vgHidHandle);
    v_ = VariaveisLink{};
    comunicacao_ = {};
    meio_ = MeioLink{};
    usaPonte_ = false;
    enquadramento_ = ModoDoLink::Enquadramento::DoAjuste;
    for (qint64& t : trafego_)
        t = -1;
    for (auto& m : motores_)
        m.reset();
    fixaMotor();
    abortar_ = false;
}

long ContextoLink::contTx() const
{
    long n = 0;
    for (MotorLink m : {MotorLink::Serial, MotorLink::Ponte})
        if (motores_[int(m)])
            n += motores_[int(m)]->contTx();
    return n;
}

long ContextoLink::contRx() const
{
    long n = 0;
    for (MotorLink m : {MotorLink::Serial, MotorLink::Ponte})
        if (motores_[int(m)])
            n += motores_[int(m)]->contRx();
    return n;
}

QString ContextoLink::texto(int numero) const
{
    return servicos.texto ? servicos.texto(numero) : QString();
}

qint64 ContextoLink::agoraMs() const
{
    return servicos.monotonicoMs ? servicos.monotonicoMs() : 0;
}

bool ContextoLink::abortado() const
{
    return abortar_ || Dialogos::encerramentoPedido();
}
