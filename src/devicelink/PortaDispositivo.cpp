#include "PortaDispositivo.h"

JanelaLink::~JanelaLink() = default;

QString NomePainel(PainelLink painel)
{
    switch (painel) {
    case PainelLink::Prot: return QStringLiteral("prot");
    case PainelLink::Dhc: return QStringLiteral("dhc");
    case PainelLink::Stat: break;
    }
    return QStringLiteral("stat");
}

TrocaDispositivo::~TrocaDispositivo() = default;
IdentidadeDispositivo::~IdentidadeDispositivo() = default;
ConexaoDispositivo::~ConexaoDispositivo() = default;
AvisosDispositivo::~AvisosDispositivo() = default;
SelecaoDoLink::~SelecaoDoLink() = default;
ModoDoLink::~ModoDoLink() = default;
ServidorDoLink::~ServidorDoLink() = default;
PonteDoLink::~PonteDoLink() = default;

RespostaModBus TrocaDispositivo::pedido(const PedidoModBus& p, const PoliticaTentativas& politica, bool sensivel,
                                        FimTentativas* fim)
{
    RespostaModBus r;
    const FimTentativas f = Tenta(politica, [this] { return parar(); }, [&](int) {
        r = troca(p, sensivel);
        return Julga(politica, r);
    });
    if (fim)
        *fim = f;
    return r;
}

RespostaModBus TrocaDispositivo::pedido(int funcao, long inicio, long quantidade, const QList<long>& valores,
                                        const PoliticaTentativas& politica, FimTentativas* fim)
{
    return pedido(PedidoModBus{enderecoDispositivo(), funcao, inicio, quantidade, valores}, politica, false, fim);
}

