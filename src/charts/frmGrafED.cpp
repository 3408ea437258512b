#include "frmGrafED.h"

#include "Banco.h"
#include "MontaGrafSerie.h"
#include "Textos.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>

frmGrafED::frmGrafED(QWidget* pai)
    : TelaGrafico({.nome = QStringLiteral("frmGrafED"),
                   .textoTitulo = 231,
                   .textoCaption = 231,
                   .nGraficos = 6,
                   .comAbas = true,
                   .escolheColetaUnica = false},
                  pai)
{
    setMinimumWidth(8445 / 15);
    botConfig->setEnabled(false);  // no settings for this screen
    desc_ = {QString(), TextoRes(96), TextoRes(97), TextoRes(98), TextoRes(100), QString(), QString()};
}

void frmGrafED::showEvent(QShowEvent* e)
{
    TelaGrafico::showEvent(e);
    botConfig->setEnabled(false);
}

std::array<QString, 7> frmGrafED::Descricoes(const QString& descEd1, const QString& descEd2)
{
    const QString e1 = descEd1.trimmed().isEmpty() ? TextoRes(101) : descEd1;
    const QString e2 = descEd2.trimmed().isEmpty() ? TextoRes(102) : descEd2;
    const QString m3 = QStringLiteral(" (m3)");
    return {QString(),
            e1 + TextoRes(67),
            e1 + TextoRes(261) + m3,
            e1 + QStringLiteral("-") + TextoRes(9964),
            e2 + TextoRes(67),
            e2 + TextoRes(261) + m3,
            e2 + QStringLiteral("-") + TextoRes(9964)};
}

QString frmGrafED::tituloGrafico(int indice) const { return TextoRes(21571) + GDesc(indice); }

QString frmGrafED::GDesc(int n) const
{
    return n >= 1 && n <= 6 ? desc_[size_t(n)] : QString();
}

void frmGrafED::AtualizaDescTabs()
{
    for (int n = 1; n <= 6; ++n)
        TabStrip1->setTabText(n - 1, GDesc(n));
}

void frmGrafED::equipamentoEscolhido()
{
    QSqlQuery q(modData::vgConexao());
    q.prepare(QStringLiteral("SELECT DESC_ED1, DESC_ED2 FROM EQUIP WHERE CODIGO=?"));
    q.addBindValue(codEquip());
    QString d1, d2;
    if (q.exec() && q.next()) {
        d1 = q.value(0).toString();
        d2 = q.value(1).toString();
    }
    desc_ = Descricoes(d1, d2);
}

bool frmGrafED::montaGraficos(const std::vector<int>& indices, bool bZoom)
{
    AtualizaDescTabs();
    return montaCom(
        indices, bZoom,
        [&](const dadosGraf::PedidoGraf& pedido, const dadosGraf::Progresso& progresso) {
            return dadosGraf::MontaGrafED(modData::vgConexao(), pedido, indices, progresso);
        },
        [](const dadosGraf::GraficoMontado& g) { return g.quantidade; });
}
