#include "frmGrafCH.h"

#include "Banco.h"
#include "Globais.h"
#include "MontaGrafSerie.h"
#include "Textos.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

frmGrafCH::frmGrafCH(QWidget* pai)
    : TelaGrafico({.nome = QStringLiteral("frmGrafCH"),
                   .textoTitulo = 3325,
                   .textoCaption = 3325,
                   .nGraficos = 8,
                   .comAbas = true,
                   .soHarmonicos = true,
                   .descricoesAposAjustes = false},
                  pai)
{
    setMinimumWidth(8445 / 15);
    auto* linha = new QHBoxLayout;
    opQual[0] = new QRadioButton(TextoRes(3335), botConfig->parentWidget());
    opQual[1] = new QRadioButton(TextoRes(3330), botConfig->parentWidget());
    for (int i = 0; i < 2; ++i) {
        opQual[i]->setObjectName(QStringLiteral("opQual%1").arg(i));
        // Enter moves on to the next control, Escape closes the screen, as in the period's
        // fields.
        opQual[i]->installEventFilter(this);
        linha->addWidget(opQual[i]);
        connect(opQual[i], &QRadioButton::toggled, this, [this, i](bool sim) {
            if (sim)
                opQual_Click(i);
        });
    }
    linha->addStretch(1);
    opQual[0]->setChecked(true);
    if (auto* g = qobject_cast<QGridLayout*>(botConfig->parentWidget()->layout()))
        g->addLayout(linha, g->rowCount(), 0, 1, g->columnCount());
}

void frmGrafCH::opQual_Click(int indice)
{
    if (indice == qualidade_)
        return;
    qualidade_ = indice;
    filtrosMudaram_ = true;
}

QString frmGrafCH::GDesc(int n) const
{
    return dadosGraf::DescricaoCH(qualidade_, modGeral::vgCHInit, n);
}

QString frmGrafCH::tituloGrafico(int indice) const
{
    return TextoRes(21570) + GDesc(indice);
}

void frmGrafCH::AtualizaDescTabs()
{
    for (int n = 1; n <= 8; ++n)
        TabStrip1->setTabText(n - 1, GDesc(n));
}

void frmGrafCH::configuraDialogo(OpcoesCnfRel& o) const
{
    o = OpcoesCnfRel{};
    o.bCH = true;
}

void frmGrafCH::equipamentoEscolhido()
{
    const bool tensao = dadosGraf::TensaoPermitidaCH(modeloEquip(), modGeral::vgProtocolo);
    // Current only for these models; the choice is not switched back by a later one.
    if (!tensao)
        opQual[1]->setChecked(true);
    opQual[0]->setEnabled(tensao);
}

bool frmGrafCH::montaGraficos(const std::vector<int>& indices, bool bZoom)
{
    AtualizaDescTabs();
    return montaCom(
        indices, bZoom,
        [&](const dadosGraf::PedidoGraf& pedido, const dadosGraf::Progresso& progresso) {
            return dadosGraf::MontaGrafCH(modData::vgConexao(), pedido, qualidade_, modGeral::vgCHInit, indices,
                                          progresso);
        },
        [](const dadosGraf::GraficoMontado& g) { return g.quantidade; });
}
