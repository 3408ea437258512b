#include "frmGrafDem.h"

#include "Banco.h"
#include "Equipamento.h"
#include "ModelosEquipamento.h"
#include "MontaGrafPotencia.h"

#include <QTabBar>

frmGrafDem::frmGrafDem(QWidget* pai)
    : TelaGrafico({.nome = QStringLiteral("frmGrafDem"),
                   .textoTitulo = 3655,
                   .textoCaption = 3655,
                   .nGraficos = 2,
                   .comAbas = true,
                   .selecionaAoAtivar = true,
                   .escolheColetaUnica = false,
                   .abaSemDados = false},
                  pai)
{
}

QString frmGrafDem::GDesc(int n) const
{
    return modEquipamento::vgDescDem[n == 2 ? 3 : 1];
}

void frmGrafDem::AtualizaDescTabs()
{
    const QString& sel = modEquipamento::vgVSelDem;
    for (int n = 1; n <= 2; ++n) {
        const int q = n == 2 ? 3 : 1;
        const bool mostra = q <= sel.size() && sel.at(q - 1) == u'1';
        TabStrip1->setTabText(n - 1, mostra ? GDesc(n) : QString());
    }
}

void frmGrafDem::configuraDialogo(OpcoesCnfRel& o) const
{
    o = OpcoesCnfRel{};
    o.bPonta = true;
    o.bSetPoint = true;
    o.bDemanda = true;
    o.bSobreposto = true;
    o.bIntegra = integrador_;
}

void frmGrafDem::equipamentoEscolhido()
{
    integrador_ = Modelos::Exato(modeloEquip()).integrador();
}

bool frmGrafDem::montaGraficos(const std::vector<int>& indices, bool bZoom)
{
    return montaCom(
        indices, bZoom,
        [&](const dadosGraf::PedidoGraf& pedido, const dadosGraf::Progresso& progresso) {
            dadosGraf::OpcoesDemanda op;
            op.integra = modEquipamento::vgIntegra;
            op.integrador = integrador_;
            op.vSelDem = modEquipamento::vgVSelDem;
            return dadosGraf::MontaGrafDem(modData::vgConexao(), pedido, op, indices, progresso);
        },
        [](const dadosGraf::GraficoMontado& g) { return g.quantidade; });
}
