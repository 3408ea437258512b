#include "PortaServico.h"

#include "modComm.h"

namespace {
// The framing argument of ComandoModBus: 0 by the link's setting, 2 ModBus TCP.
constexpr int kModoPeloLinkServico = 0, kModoMbapServico = 2;
}  // namespace

ExtrasServico::~ExtrasServico() = default;

ModoTrocaServico::ModoTrocaServico(PortaDispositivo& p, const ExtrasServico::ModoTroca& m)
    : extras_(ExtrasServico::de(p))
{
    if (extras_) {
        antes_ = extras_->modo();
        extras_->defineModo(m);
    }
}

ModoTrocaServico::~ModoTrocaServico()
{
    if (extras_)
        extras_->defineModo(antes_);
}

void SelecionaServico(PortaDispositivo& p, const SelecaoLink& s)
{
    if (ExtrasServico* x = ExtrasServico::de(p))
        x->seleciona(s);
    else
        p.defineEndereco(s.ender);
}

void ApontaTcpServico(PortaDispositivo& p, const QString& ip, int porta)
{
    p.renovaConexao();
    SelecaoLink s = p.selecao();
    s.meio = QStringLiteral("T");
    s.ip = ip;
    s.porta = porta;
    SelecionaServico(p, s);
}

void BipServico(PortaDispositivo& p)
{
    if (ExtrasServico* x = ExtrasServico::de(p))
        x->bip();
}

RespostaModBus PortaServico::troca(const PedidoModBus& p, bool sensivel)
{
    return ComandoModBus(janela_, p.endereco, p.funcao, p.inicio, p.quantidade, p.valores, modo_.silencioso, false,
                         modo_.mbap ? kModoMbapServico : kModoPeloLinkServico, sensivel);
}

void PortaServico::seleciona(const SelecaoLink& s)
{
    PortaLink::seleciona(s);
    // The medium as the equipment row has it: an empty one is no serial line here (the
    // maintenance console has always taken it so).
    Link().vgMeio = s.meio;
}

int PortaServico::comandoServAtivo(const QString& id, QString& id2, const QString& comando, QString& extra)
{
    return ComandoServAtivo(janela_, id, id2, comando, extra);
}

QString PortaServico::dadosServAtivo() const { return Link().vgDadosServAtivo; }

void PortaServico::bip()
{
    if (Link().servicos.bip)
        Link().servicos.bip();
}
