#include "modComm.h"
#include "ContextoLinkInterno.h"
#include "Configuracao.h"
#include "PortasSeriais.h"

#include <algorithm>

namespace {

constexpr int kTxtTituloAtencao = 44;
constexpr int kTxtComunicacao = 109;
constexpr int kTxtConectandoLendo = 202;
constexpr int kTxtProcurandoComm = 204;
constexpr int kTxtProcurandoUsb = 206;
constexpr int kTxtFalhaLeitura = 208;
constexpr int kTxtConectandoSerie = 1480;
constexpr int kTxtSemComunicacao = 1490;
constexpr int kTxtTituloErro = 1505;
constexpr int kTxtIdConcluida = 1510;
constexpr int kTxtReleituraDiferente = 6940;
constexpr int kTxtAtualizandoRelogio = 6970;
constexpr int kTxtRelogioAcertado = 7010;
constexpr int kTxtLendoRelogio = 7020;
constexpr int kTxtRelogioLido = 7030;
constexpr int kTxtPortaNaoAbre = 1825;
constexpr int kTxtPortaAusente = 21420;
constexpr int kTxtEscolhaPorta = 21421;
constexpr int kTxtPortasPresentes = 21422;
constexpr int kTxtNenhumaPorta = 21423;
constexpr int kTxtPortaDoColetor = 20870;
constexpr int kTxtPortaDeOutro = 22767;
constexpr int kPortaSoUsb = 20;

void mostraPainel(JanelaLink* form, PainelLink painel, const QString& texto)
{
    if (form)
        form->DefinePainel(painel, texto);
}

void mensagem(ContextoLink& l, const QString& texto, const QString& titulo, int icone)
{
    if (l.servicos.mensagem)
        l.servicos.mensagem(texto, titulo, icone);
}

// The bridges one by one; true when the device answered on one (left selected).
bool procuraPontes(ContextoLink& l, JanelaLink* form)
{
    l.defineUsaPonte(false);
    PausaLink(l, std::chrono::milliseconds(500));
    mostraPainel(form, PainelLink::Stat, l.texto(kTxtProcurandoUsb));
    QStringList pontes;
    ListaHid(l, pontes);
    PausaLink(l, std::chrono::milliseconds(500));
    for (int i = 0; i < pontes.size(); ++i) {
        PausaLink(l, std::chrono::milliseconds(200));
        Estado(l).vgHidHandle = 0;
        if (AbreHid(l, pontes[i], Estado(l).vgHidHandle)) {
            Estado(l).vgHidSerial = pontes[i];
            l.defineUsaPonte(true);
            TrocaDoLink silenciosa(l, true);
            const RespostaModBus r = PedidoIdentificacao(silenciosa, Estado(l).vgTipoEquip);
            FechaHid(l, Estado(l).vgHidHandle);
            Bombeia();
            if (l.abortado()) {
                l.defineUsaPonte(false);
                return false;
            }
            if (!r.falhou()) {
                Estado(l).vgPortaSerial = kPortaSoUsb;  // the caller sets the index
                Estado(l).vgIdPortaSerial.clear();
                return true;
            }
            l.defineUsaPonte(false);
        }
        if (l.abortado())
            return false;
    }
    return false;
}

int indicePonte(ContextoLink& l)
{
    QStringList pontes;
    ListaHid(l, pontes);
    return int(pontes.indexOf(Estado(l).vgHidSerial));
}

struct Abertura {
    bool aberta = false;
    // The serial port kept by identity is not among the machine's ports.
    bool ausente = false;
    // The look at the machine the serial port was sought in.
    QList<PortaSistema> portas;
    // The serial port left closed because the collector service holds it.
    QString servico;
    // The port that would not open and the program that holds it, when one does.
    QString caminho, outroPrograma;
};

// The serial port the link points at, found by its identity in one look at the machine:
// a port kept by identity that is gone opens nothing, whatever port took its number (a
// kept path that is a serial device the look does not list is opened as given). A
// number kept alone opens the port at its place now, as before; its identity waits to be
// kept once the device answers.
Abertura abreSerial(ContextoLink& l)
{
    Abertura r;
    l.Serial().fecha();
    Estado(l).identidadeAGuardar.clear();
    if (!l.servicos.portas)
        return r;
    r.portas = l.servicos.portas->portas();
    const PortaGuardada guardada{Estado(l).vgPortaSerial, Estado(l).vgIdPortaSerial};
    const PortaAchada achada = AchaPortaParaAbrir(r.portas, guardada);
    if (!achada.achada()) {
        r.ausente = !guardada.identidade.isEmpty() && guardada.numero >= 1;
        return r;
    }
    r.aberta = l.Serial().abre(achada.caminho);
    r.servico = l.Serial().portaDoServico();
    r.caminho = achada.caminho;
    r.outroPrograma = l.Serial().programaNaPorta();
    if (r.aberta && guardada.identidade.isEmpty())
        Estado(l).identidadeAGuardar = achada.identidade;
    return r;
}

Abertura abre(ContextoLink& l)
{
    if (l.usaPonte())
        return {AbreHid(l, Estado(l).vgHidSerial, Estado(l).vgHidHandle), false, {}, {}, {}, {}};
    return abreSerial(l);
}

// The kept port by its number and identity, and the ports there are instead.
QString textoPortaAusente(ContextoLink& l, const QList<PortaSistema>& portas)
{
    QString t = l.texto(kTxtPortaAusente).arg(NomePortaGuardada({Estado(l).vgPortaSerial, Estado(l).vgIdPortaSerial}))
        + QStringLiteral("\n\n") + l.texto(kTxtEscolhaPorta) + QStringLiteral("\n\n");
    return t + (portas.isEmpty() ? l.texto(kTxtNenhumaPorta)
                                 : l.texto(kTxtPortasPresentes) + QLatin1Char('\n') + ListaDePortas(portas));
}

// A number kept alone whose port the device answered on: from now on it is that port,
// found by its identity wherever it is listed; the settings keep the identity beside the
// number when they hold that number alone.
void guardaIdentidade(ContextoLink& l)
{
    const QString identidade = Estado(l).identidadeAGuardar;
    Estado(l).identidadeAGuardar.clear();
    if (identidade.isEmpty() || l.motor() != ContextoLink::MotorLink::Serial || !Estado(l).vgIdPortaSerial.isEmpty())
        return;
    Estado(l).vgIdPortaSerial = identidade;
    if (GuardaIdentidadePortaSerial(Estado(l).vgPortaSerial, identidade))
        GravaMLog(l, QStringLiteral("PORTA SERIAL COM%1 GUARDADA: ").arg(Estado(l).vgPortaSerial) + identidade);
}

} // namespace

QList<PortaSistema> PortasDoLink(const ContextoLink& l)
{
    return l.servicos.portas ? l.servicos.portas->portas() : QList<PortaSistema>{};
}

void ProcuraPorta(ContextoLink& l, JanelaLink* form)
{
    int achado = -1;
    QString identidade;
    if (procuraPontes(l, form)) {
        achado = std::max(indicePonte(l), 0);
    } else if (!l.abortado()) {
        // Only ports that are configured or USB-serial adapters: an identification frame
        // written to any other port could reach a device that is not ours. One look at
        // the machine: the port found is kept by its identity, so that the opening after
        // the search reaches it even when a port before it came or went meanwhile.
        const QList<PortaSistema> maquina = l.servicos.portas ? l.servicos.portas->portas() : QList<PortaSistema>{};
        const QList<int> numeros = l.servicos.portas ? l.servicos.portas->portasProcura(maquina) : QList<int>{};
        for (int n : numeros) {
            if (n < 1 || n > maquina.size())
                continue;
            const PortaSistema& p = maquina.at(n - 1);
            l.Serial().fecha();
            mostraPainel(form, PainelLink::Stat, l.texto(kTxtProcurandoComm) + RotuloPorta(n, p));
            if (!l.Serial().abre(p.caminho)) {
                if (!l.Serial().portaDoServico().isEmpty())
                    Estado(l).portaDoServico = l.Serial().portaDoServico();
                if (!l.Serial().programaNaPorta().isEmpty()) {
                    Estado(l).portaDeOutro = p.caminho;
                    Estado(l).programaNaPorta = l.Serial().programaNaPorta();
                }
                continue;
            }
            TrocaDoLink silenciosa(l, true);
            const RespostaModBus r = PedidoIdentificacao(silenciosa, Estado(l).vgTipoEquip);
            Bombeia();
            if (l.abortado())
                break;
            if (!r.falhou()) {
                achado = n;
                identidade = IdentidadePorta(p);
                break;
            }
        }
    }
    Estado(l).vgPortaSerial = achado;
    Estado(l).vgIdPortaSerial = identidade;
}

void ProcuraUsb(ContextoLink& l, JanelaLink* form)
{
    procuraPontes(l, form);
    Estado(l).vgPortaSerial = kPortaSoUsb;
    Estado(l).vgIdPortaSerial.clear();
}

bool AbrePorta(ContextoLink& l)
{
    const Abertura a = abre(l);
    Estado(l).portaDoServico = a.servico;
    Estado(l).portaDeOutro = a.outroPrograma.isEmpty() ? QString() : a.caminho;
    Estado(l).programaNaPorta = a.outroPrograma;
    return a.aberta;
}

QString TextoPortaSegura(const ContextoLink& l)
{
    const VariaveisLink& v = Estado(l);
    if (!v.portaDoServico.isEmpty())
        return l.texto(kTxtPortaDoColetor).arg(v.portaDoServico);
    if (!v.portaDeOutro.isEmpty())
        return l.texto(kTxtPortaDeOutro).arg(v.portaDeOutro, v.programaNaPorta);
    return {};
}

void FechaPorta(ContextoLink& l)
{
    Estado(l).portaDoServico.clear();
    Estado(l).portaDeOutro.clear();
    Estado(l).programaNaPorta.clear();
    if (l.usaPonte()) {
        if (Estado(l).vgHidHandle > 0)
            FechaHid(l, Estado(l).vgHidHandle);
    } else {
        l.Serial().fecha();
    }
    if (l.motor() == ContextoLink::MotorLink::ServAtivo)
        l.fechaSockets();
}

bool Conectar(ContextoLink& l, JanelaLink* form, bool mostraMensagens)
{
    FechaPorta(l);
    const MeioLink::Tipo tipo = l.meio().tipo();
    const QString meio = tipo == MeioLink::Tipo::Tcp  ? QStringLiteral("TCP/IP")
        : tipo == MeioLink::Tipo::ServAtivo           ? QStringLiteral("CENTRAL")
                                                      : QStringLiteral("SERIAL");
    mostraPainel(form, PainelLink::Prot, l.texto(kTxtComunicacao) + meio);
    l.fechaSockets();
    l.defineAbortar(false);
    Estado(l).vgGprsId.clear();
    Estado(l).identidadeAGuardar.clear();

    if (tipo == MeioLink::Tipo::Serial) {
        if (Estado(l).vgPortaSerial < 0) {
            ProcuraPorta(l, form);
            if (!AbrePorta(l))
                ProcuraPorta(l, form);
        } else if (Estado(l).vgPortaSerial == kPortaSoUsb) {
            ProcuraUsb(l, form);
            if (!AbrePorta(l))
                ProcuraUsb(l, form);
        } else {
            l.defineUsaPonte(false);  // a numbered port is never reached through a bridge
        }
        if (l.abortado())
            return false;
        const Abertura a = abre(l);
        // The port the collector service holds (the one pointed at, else one the search
        // met): the service is collecting on it, where opening it would only fail.
        Estado(l).portaDoServico = a.aberta ? QString() : !a.servico.isEmpty() ? a.servico : Estado(l).portaDoServico;
        if (!Estado(l).portaDoServico.isEmpty()) {
            const QString texto = l.texto(kTxtPortaDoColetor).arg(Estado(l).portaDoServico);
            mostraPainel(form, PainelLink::Stat, texto);
            if (mostraMensagens)
                mensagem(l, texto, l.texto(kTxtTituloAtencao), kIconeExclamacao);
            return false;
        }
        // Another program's hold, alike: the port pointed at, else one the search met.
        if (a.aberta || !a.outroPrograma.isEmpty()) {
            Estado(l).portaDeOutro = a.aberta ? QString() : a.caminho;
            Estado(l).programaNaPorta = a.outroPrograma;
        }
        if (!a.aberta && !Estado(l).portaDeOutro.isEmpty()) {
            // Held, not gone: the program that holds it is named.
            const QString texto = TextoPortaSegura(l);
            mostraPainel(form, PainelLink::Stat, texto);
            if (mostraMensagens)
                mensagem(l, texto, l.texto(kTxtTituloAtencao), kIconeExclamacao);
            return false;
        }
        if (!a.aberta) {
            if (mostraMensagens)
                mensagem(l, a.ausente ? textoPortaAusente(l, a.portas) : l.texto(kTxtPortaNaoAbre),
                         l.texto(kTxtTituloAtencao), kIconeCritico);
            return false;
        }
    }

    VariaveisLink& v = Estado(l);
    mostraPainel(form, PainelLink::Stat, l.texto(kTxtConectandoSerie) + v.vgSerieSel);
    mostraPainel(form, PainelLink::Stat, l.texto(kTxtConectandoLendo));
    TrocaDoLink troca(l);
    const std::optional<RespostaModBus> resposta = TentaIdentificacao(troca, v.vgTipoEquip, 2, {}, [&l] { RenovaSocket(l); });
    if (!resposta)
        return false;
    const RespostaModBus& r = *resposta;
    if (r.falhou()) {
        MostraFalha(l, form, r);
        if (mostraMensagens)
            mensagem(l, l.texto(kTxtSemComunicacao), l.texto(kTxtTituloAtencao), kIconeExclamacao);
        return false;
    }
    if (!ConfereIdentidade(v.vgTipoEquip, r, v.vgRefSel, v.vgSerieSel)) {
        if (mostraMensagens) {
            const QString ref = v.vgTipoEquip == 3 ? v.vgRefSel : QString::fromLatin1(r.dados.mid(0, 7));
            mensagem(l, TextoOutroEquipamento([&l](int n) { return l.texto(n); }, ref,
                                              SerieDaResposta(v.vgTipoEquip, r.dados)),
                     l.texto(kTxtTituloErro), kIconeExclamacao);
        }
        return false;
    }
    if (v.vgRefSel.isEmpty()) {
        if (v.vgTipoEquip == 0) {
            v.vgRefSel = QString::fromLatin1(r.dados.mid(0, 7));
            v.vgSerieSel = QString::fromLatin1(r.dados.mid(14, 6));
        } else if (v.vgTipoEquip == 3) {
            v.vgSerieSel = SerieDaResposta(v.vgTipoEquip, r.dados);
        }
    }
    v.vgVersao = VersaoDaResposta(v.vgTipoEquip, r.dados);
    guardaIdentidade(l);
    mostraPainel(form, PainelLink::Stat, l.texto(kTxtIdConcluida));
    return true;
}

void MostraFalha(ContextoLink& l, JanelaLink* form, const RespostaModBus& falha)
{
    QString s = l.texto(kTxtFalhaLeitura);
    if (falha.codigoErro != 0)
        s += QString::number(falha.codigoErro) + QStringLiteral("-") + falha.textoErro;
    mostraPainel(form, PainelLink::Stat, s);
    Bombeia();
    PausaLink(l, std::chrono::milliseconds(1000));
}

void MostraDataHora(JanelaLink* form, QString& dataHora)
{
    const QString texto = TextoPainelRelogio(DataHoraDoEquipamento(dataHora));
    // A clock that is no date is kept as the dashes shown.
    if (texto == TextoPainelRelogio(QDateTime()))
        dataHora = texto;
    mostraPainel(form, PainelLink::Dhc, texto);
}

QList<IdUsb> IdsPontes(ContextoLink& l)
{
    return l.servicos.idsPonte + l.comunicacao().idsPontes;
}

long ListaHid(ContextoLink& l, QStringList& lista)
{
    BackendHid* b = l.servicos.hid.get();
    if (!b)
        return 0;
    const QStringList achadas = ListaPontes(*b, IdsPontes(l));
    lista += achadas;
    return long(achadas.size());
}

bool AbreHid(ContextoLink& l, const QString& serial, long& handle)
{
    BackendHid* b = l.servicos.hid.get();
    const QList<IdUsb> ids = IdsPontes(l);
    const int baud = BaudDaVelocidade(Estado(l).vgVelocidade);
    if (handle > 0 && handle == Estado(l).ponteAberta.handle)
        Estado(l).ponteAberta = {};
    if (!b || !AbrePonte(*b, ids, serial, baud, handle))
        return false;
    Estado(l).ponteAberta = {handle, serial, baud, ids, b};
    return true;
}

bool PreparaHid(ContextoLink& l)
{
    const VariaveisLink::PonteAberta& a = Estado(l).ponteAberta;
    const QList<IdUsb> ids = IdsPontes(l);
    const auto mesmoId = [](const IdUsb& x, const IdUsb& y) { return x.vendor == y.vendor && x.produto == y.produto; };
    // Enumerating, reopening and configuring the bridge costs more than the request itself.
    if (Estado(l).vgHidHandle > 0 && a.handle == Estado(l).vgHidHandle && a.serial == Estado(l).vgHidSerial
        && a.baud == BaudDaVelocidade(Estado(l).vgVelocidade) && a.backend == l.servicos.hid.get()
        && std::equal(a.ids.begin(), a.ids.end(), ids.begin(), ids.end(), mesmoId))
        return true;
    return AbreHid(l, Estado(l).vgHidSerial, Estado(l).vgHidHandle);
}

bool FechaHid(ContextoLink& l, long handle)
{
    if (handle > 0 && handle == Estado(l).ponteAberta.handle)
        Estado(l).ponteAberta = {};
    BackendHid* b = l.servicos.hid.get();
    return b && b->fecha(handle);
}

void FechaPonte(ContextoLink& l)
{
    long& handle = Estado(l).vgHidHandle;
    if (handle > 0)
        FechaHid(l, handle);
    handle = 0;
}

bool LeRelogio(ContextoLink& l, JanelaLink* form)
{
    mostraPainel(form, PainelLink::Stat, l.texto(kTxtLendoRelogio));
    TrocaDoLink troca(l);
    const LeituraRelogio r = LeRelogioFamilia(troca, Estado(l).vgTipoEquip);
    if (r.parado)
        return false;
    if (!r.lido()) {
        MostraFalha(l, form, r.resposta);
        return false;
    }
    Estado(l).vgDataHoraEquip = r.texto;
    mostraPainel(form, PainelLink::Stat, l.texto(kTxtRelogioLido));
    return true;
}

bool AcertaRelogio(ContextoLink& l, JanelaLink* form)
{
    mostraPainel(form, PainelLink::Stat, l.texto(kTxtAtualizandoRelogio));
    // A second ahead: the time the writes take.
    const QDateTime t = (l.servicos.agora ? l.servicos.agora() : QDateTime::currentDateTime()).addSecs(1);
    TrocaDoLink troca(l);
    AcertoRelogio a = AcertaRelogioFamilia(troca, Estado(l).vgTipoEquip, t);
    if (!a.ok) {
        if (a.releituraDiferente)
            a.falha.textoErro = l.texto(kTxtReleituraDiferente);
        MostraFalha(l, form, a.falha);
        return false;
    }
    mostraPainel(form, PainelLink::Stat, l.texto(kTxtRelogioAcertado));
    Bombeia();
    PausaLink(l, std::chrono::milliseconds(500));
    return true;
}
