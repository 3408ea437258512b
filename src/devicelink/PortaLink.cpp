#include "PortaLink.h"

#include "modComm.h"

PortaLink::PortaLink(JanelaLink* janela, std::function<bool()> parar) : janela_(janela), parar_(std::move(parar)) {}

RespostaModBus PortaLink::troca(const PedidoModBus& p, bool sensivel)
{
    RespostaModBus r = ComandoModBus(janela_, p, ComoTroca{modo_.silencioso, modo_.mbap, sensivel});
    ultima_.codigoErro = r.codigoErro;
    ultima_.textoErro = r.textoErro;
    return r;
}

void PortaLink::bip()
{
    if (Link().servicos.bip)
        Link().servicos.bip();
}

int PortaLink::enderecoDispositivo() const { return Link().vgEnder; }
void PortaLink::defineEndereco(int endereco) { Link().vgEnder = endereco; }

PortaDispositivo::Identificacao PortaLink::identifica()
{
    ContextoLink& l = Link();
    Identificacao id;
    TrocaDoLink troca;
    const std::optional<RespostaModBus> r = TentaIdentificacao(
        troca, l.vgTipoEquip, 3,
        [&](const RespostaModBus& x) {
            if (l.vgTipoEquip == 0)
                id.versaoRespondida = QString::fromLatin1(x.dados.mid(9, 4));
        },
        RenovaSocket);
    if (!r)
        return id;
    if (r->falhou()) {
        MostraFalha(janela_, *r);
        return id;
    }
    id.respondeu = true;
    if (l.vgTipoEquip != 3)
        id.refRespondida = QString::fromLatin1(r->dados.mid(0, 7));
    id.serieRespondida = SerieDaResposta(l.vgTipoEquip, r->dados);
    if (!ConfereIdentidade(l.vgTipoEquip, *r, l.vgRefSel, l.vgSerieSel))
        return id;
    l.vgVersao = VersaoDaResposta(l.vgTipoEquip, r->dados);
    id.versao = l.vgTipoEquip == 0 ? QString::fromLatin1(r->dados.mid(9, 4)) : QString();
    if (l.vgTipoEquip == 0 || l.vgTipoEquip == 3)
        id.versao = l.vgVersao;
    id.ok = true;
    return id;
}

std::optional<QDateTime> PortaLink::leRelogio()
{
    if (!LeRelogio(janela_))
        return std::nullopt;
    MostraDataHora(janela_, Link().vgDataHoraEquip);
    return DataHoraDoEquipamento(Link().vgDataHoraEquip);
}

bool PortaLink::acertaRelogio() { return AcertaRelogio(janela_); }
bool PortaLink::conecta() { return Conectar(janela_, mensagensConexao_); }

void PortaLink::fecha()
{
    FechaPorta();
    if (!Link().Wsk().fechado())
        Link().Wsk().fecha();
}

void PortaLink::renovaConexao() { Link().Wsk().fecha(); }

bool PortaLink::rtuSobreTcp() const { return Link().vgMeio == QLatin1String("T") && Link().vgTcpDireto; }

bool PortaLink::parar() const { return Link().abortado() || (parar_ && parar_()); }
void PortaLink::defineParar(bool v) { Link().defineAbortar(v); }

void PortaLink::status(const QString& texto)
{
    if (janela_)
        janela_->DefinePainel(QStringLiteral("stat"), texto);
}

void PortaLink::mostraFalha() { MostraFalha(janela_, ultima_); }
qint64 PortaLink::monotonicoMs() const { return Link().agoraMs(); }
void PortaLink::bombeia() { Bombeia(); }
void PortaLink::pausa(std::chrono::milliseconds duracao) { PausaLink(duracao); }

SelecaoLink PortaLink::selecao() const
{
    const ContextoLink& l = Link();
    SelecaoLink s;
    s.ref = l.vgRefSel;
    s.serie = l.vgSerieSel;
    s.codigo = l.vgCodEquip;
    s.meio = l.vgMeio;
    s.ender = l.vgEnder;
    s.tipoEquip = l.vgTipoEquip;
    s.velocidade = l.vgVelocidade;
    s.ip = l.vgIP;
    s.porta = l.vgPorta;
    return s;
}

void PortaLink::defineSelecao(const SelecaoLink& s) { seleciona(s); }

int PortaLink::comandoServidor(const QString& id, QString& id2, const QString& comando, QString& extra,
                               int bytesRegistro, QString* dados)
{
    ContextoLink& l = Link();
    if (bytesRegistro > 0)
        l.vgBytesRegistroDescarga = bytesRegistro;
    ultima_ = {};  // a command of the server leaves no exchange's failure
    const int r = ComandoServAtivo(janela_, id, id2, comando, extra);
    if (dados)
        *dados = l.vgDadosServAtivo;
    return r;
}

std::shared_ptr<BackendHid> PortaLink::backendHid() const { return Link().servicos.hid; }

void PortaLink::seleciona(const SelecaoLink& s)
{
    ContextoLink& l = Link();
    // the medium as given: a window that reads it from the equipment row keeps an empty
    // one (its failure tells so); the on-line windows give "S" for it
    l.vgMeio = s.meio;
    l.vgEnder = s.ender;
    l.vgTipoEquip = s.tipoEquip;
    l.vgVelocidade = s.velocidade;
    l.vgIP = s.ip;
    l.vgPorta = s.porta;
    l.vgRefSel = s.ref;
    l.vgSerieSel = s.serie;
    l.vgCodEquip = s.codigo;
}
