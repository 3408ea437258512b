#include "PortaLink.h"

#include "modComm.h"
#include "ContextoLinkInterno.h"

PortaLink::PortaLink(std::shared_ptr<ContextoLink> link, JanelaLink* janela, std::function<bool()> parar)
    : link_(std::move(link)), janela_(janela), parar_(std::move(parar))
{
}

RespostaModBus PortaLink::troca(const PedidoModBus& p, bool sensivel)
{
    RespostaModBus r = ComandoModBus(*link_, janela_, p, ComoTroca{modo_.silencioso, sensivel});
    ultima_.codigoErro = r.codigoErro;
    ultima_.textoErro = r.textoErro;
    return r;
}

void PortaLink::bip()
{
    if (link_->servicos.bip)
        link_->servicos.bip();
}

int PortaLink::enderecoDispositivo() const { return Estado(*link_).vgEnder; }
void PortaLink::defineEndereco(int endereco) { Estado(*link_).vgEnder = endereco; }

PortaDispositivo::Identificacao PortaLink::identifica()
{
    ContextoLink& l = *link_;
    VariaveisLink& v = Estado(l);
    Identificacao id;
    TrocaDoLink troca(l);
    const std::optional<RespostaModBus> r = TentaIdentificacao(
        troca, v.vgTipoEquip, 3,
        [&](const RespostaModBus& x) {
            if (v.vgTipoEquip == 0)
                id.versaoRespondida = QString::fromLatin1(x.dados.mid(9, 4));
        },
        [&l] { RenovaSocket(l); });
    if (!r)
        return id;
    if (r->falhou()) {
        MostraFalha(l, janela_, *r);
        return id;
    }
    id.respondeu = true;
    if (v.vgTipoEquip != 3)
        id.refRespondida = QString::fromLatin1(r->dados.mid(0, 7));
    id.serieRespondida = SerieDaResposta(v.vgTipoEquip, r->dados);
    if (!ConfereIdentidade(v.vgTipoEquip, *r, v.vgRefSel, v.vgSerieSel))
        return id;
    v.vgVersao = VersaoDaResposta(v.vgTipoEquip, r->dados);
    id.versao = v.vgTipoEquip == 0 ? QString::fromLatin1(r->dados.mid(9, 4)) : QString();
    if (v.vgTipoEquip == 0 || v.vgTipoEquip == 3)
        id.versao = v.vgVersao;
    id.ok = true;
    return id;
}

std::optional<QDateTime> PortaLink::leRelogio()
{
    if (!LeRelogio(*link_, janela_))
        return std::nullopt;
    MostraDataHora(janela_, Estado(*link_).vgDataHoraEquip);
    return DataHoraDoEquipamento(Estado(*link_).vgDataHoraEquip);
}

bool PortaLink::acertaRelogio() { return AcertaRelogio(*link_, janela_); }
bool PortaLink::conecta() { return Conectar(*link_, janela_, mensagensConexao_); }
QString PortaLink::portaDoServico() const { return Estado(*link_).portaDoServico; }

QString PortaLink::textoPortaSegura() const { return TextoPortaSegura(*link_); }

void PortaLink::fecha()
{
    FechaPorta(*link_);
    link_->fechaSockets();
}

void PortaLink::renovaConexao() { link_->fechaSockets(); }

bool PortaLink::rtuSobreTcp() const { return link_->meio().tipo() == MeioLink::Tipo::Tcp && link_->tcpDireto(); }

void PortaLink::defineModo(const ModoTroca& m)
{
    modo_ = m;
    link_->defineEnquadramento(m.enquadramento);
}

bool PortaLink::parar() const { return link_->abortado() || (parar_ && parar_()); }
void PortaLink::defineParar(bool v) { link_->defineAbortar(v); }

void PortaLink::status(const QString& texto)
{
    if (janela_)
        janela_->DefinePainel(PainelLink::Stat, texto);
}

void PortaLink::mostraFalha() { MostraFalha(*link_, janela_, ultima_); }
qint64 PortaLink::monotonicoMs() const { return link_->agoraMs(); }
void PortaLink::bombeia() { Bombeia(); }
void PortaLink::pausa(std::chrono::milliseconds duracao) { PausaLink(*link_, duracao); }

SelecaoLink PortaLink::selecao() const { return link_->selecao(); }
void PortaLink::defineSelecao(const SelecaoLink& s)
{
    link_->defineSelecao(s);
    if (avisoSelecao_)
        avisoSelecao_(s);
}
void PortaLink::voltaPortaConfigurada() { link_->voltaPortaConfigurada(); }

int PortaLink::comandoServidor(const QString& id, QString& id2, const QString& comando, QString& extra,
                               int bytesRegistro, QString* dados)
{
    ContextoLink& l = *link_;
    if (bytesRegistro > 0)
        Estado(l).vgBytesRegistroDescarga = bytesRegistro;
    ultima_ = {};  // a command of the server leaves no exchange's failure
    const int r = ComandoServAtivo(l, janela_, id, id2, comando, extra);
    if (dados)
        *dados = Estado(l).vgDadosServAtivo;
    return r;
}

std::shared_ptr<BackendHid> PortaLink::backendHid() const { return link_->servicos.hid; }
QList<IdUsb> PortaLink::idsPontes() const { return IdsPontes(*link_); }

QStringList PortaLink::pontes() const
{
    QStringList lista;
    ListaHid(*link_, lista);
    return lista;
}

void PortaLink::registraLog(const QString& texto, bool calibracao) { GravaMLog(*link_, texto, calibracao); }

