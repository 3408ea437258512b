#include "frmSelEquip2.h"

#include "Ampulheta.h"
#include "Banco.h"
#include "GradeDialogo.h"
#include "gGrid.h"
#include "platform/Dialogos.h"
#include "shell/Textos.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

frmSelEquip2::frmSelEquip2(QWidget* pai)
    : DialogoListaEquip(pai, QStringLiteral("frmSelEquip2"), TextoRes(21588), TextoRes(21589))
{
    botOK = new QPushButton(QStringLiteral("O K"), this);
    botCancelar = new QPushButton(TextoRes(41), this);
    auto* baixo = new QHBoxLayout;
    baixo->addStretch();
    baixo->addWidget(botOK);
    baixo->addWidget(botCancelar);
    baixo->addStretch();
    auto* l = new QVBoxLayout(this);
    l->addWidget(quadro(), 1);
    l->addLayout(baixo);
    resize(560, 360);

    connect(botOK, &QPushButton::clicked, this, [this] { confirma(); });
    connect(botCancelar, &QPushButton::clicked, this, [this] { cancela(); });
    connect(grid, &gGrid::LostFocusGrid, this, [this] {
        if (grid->Col() > 3)
            grid->Update();
    });
    connect(grid, &gGrid::UpdateRecord, this, [this](QVariantList& v, int, int& status) {
        const int linha = m_demandas ? m_demandas->lista().atual() : -1;
        if (linha < 0 || linha >= m_demandas->lista().linhas()) {
            status = 2;
            return;
        }
        m_demandas->gravaLinha(linha, v.value(4), v.value(5));
    });
    connect(grid, &gGrid::Error, this, [](int, const QString&, const QString&) {});
}

frmSelEquip2::~frmSelEquip2()
{
    // The list goes before the grid.
    soltaGrade();
}

bool frmSelEquip2::leLinhas(QSqlError* erro)
{
    m_demandas = std::make_unique<DemandasContratadas>(vgPonta);
    return m_demandas->le(modData::vgConexao(), vgInstala, erro);
}

void frmSelEquip2::montaGrade()
{
    QList<ColunaDialogo> colunas{
        {QStringLiteral("CODIGO"), TextoRes(1180), 1, true, 610, 6},
        {QStringLiteral("REF"), TextoRes(3107), 0, true, 980, 12},
        {QStringLiteral("SERIE"), TextoRes(3108), 0, true, 900, 12},
        {QStringLiteral("LOCALIZACAO"), TextoRes(1415), 0, true, 1980},
        {QStringLiteral("DEM_CONTRATO"), vgPonta ? TextoRes(21590) : TextoRes(4380), 1,
         false, 1350, 3, QStringLiteral("999")},
    };
    if (vgPonta)
        colunas << ColunaDialogo{QStringLiteral("DEM_CONT_PT"), TextoRes(21591), 1, false, 1600, 3,
                                 QStringLiteral("999")};
    grid->ReadProperties(ProjetoGradeDialogo(colunas));
    grid->Grid()->verticalHeader()->hide();
    // rows 278 twips high (the grid keeps them no lower than its editors ask for)
    grid->setRowHeight(278 / 15);
    grid->setDataSource(&m_demandas->lista());
    grid->ReBind();
    grid->Refresh();
    colunasInteiras();
}

void frmSelEquip2::confirma()
{
    if (!m_demandas)
        return;
    // A demand still in the cell editor is part of what the user confirms.
    grid->Update();
    Ampulheta a;
    if (m_demandas->excede(vgDemTotal, vgDemTotalFp)) {
        QApplication::restoreOverrideCursor();
        Dialogos::atual().pergunta(TextoRes(9984), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(44));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    QSqlError erro;
    if (!m_demandas->grava(modData::vgConexao(), &erro)) {
        avisaFalhaAoGravar(erro);
        return;
    }
    pOk = true;
    accept();
}
