#include "frmSelEquip.h"

#include "Ampulheta.h"
#include "Banco.h"
#include "GradeDialogo.h"
#include "gGrid.h"
#include "platform/Dialogos.h"
#include "shell/Configuracao.h"
#include "shell/Conversoes.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "shell/desktop/AutoInicio.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

frmSelEquip::frmSelEquip(QWidget* pai)
    : DialogoListaEquip(pai, QStringLiteral("frmSelEquip"), TextoRes(461), TextoRes(468)),
      m_plano(IntervaloMinimo(modGeral::vgModoTeste))
{
    ckSomenteConsumo = new QCheckBox(TextoRes(463), this);
    ckConsED = new QCheckBox(TextoRes(463) + QStringLiteral(" + ED"), this);
    ckAutoStart = new QCheckBox(TextoRes(466), this);
    botOK = new QPushButton(QStringLiteral("O K"), this);
    botCancelar = new QPushButton(TextoRes(41), this);
    botCopiar = new QToolButton(this);
    botCopiar->setText(QStringLiteral("=>"));
    botCopiar->setToolTip(TextoRes(21575));
    botMarca0 = new QToolButton(this);
    botMarca0->setText(QStringLiteral("X"));
    botMarca0->setToolTip(TextoRes(21576));
    botMarca1 = new QToolButton(this);
    botMarca1->setText(QStringLiteral("-"));
    botMarca1->setToolTip(TextoRes(21577));

    auto* caixas = new QVBoxLayout;
    caixas->addWidget(ckSomenteConsumo);
    caixas->addWidget(ckConsED);
    caixas->addWidget(ckAutoStart);
    auto* baixo = new QHBoxLayout;
    baixo->addLayout(caixas);
    baixo->addStretch();
    baixo->addWidget(botOK);
    baixo->addWidget(botCancelar);
    baixo->addStretch();
    baixo->addWidget(botCopiar);
    baixo->addWidget(botMarca0);
    baixo->addWidget(botMarca1);
    auto* l = new QVBoxLayout(this);
    l->addWidget(quadro(), 1);
    l->addLayout(baixo);
    resize(880, 420);

    // The two "only" settings exclude each other; clearing one leaves the other alone.
    connect(ckSomenteConsumo, &QCheckBox::toggled, this, [this](bool v) { if (v) ckConsED->setChecked(false); });
    connect(ckConsED, &QCheckBox::toggled, this, [this](bool v) { if (v) ckSomenteConsumo->setChecked(false); });
    connect(botOK, &QPushButton::clicked, this, [this] { confirma(); });
    connect(botCancelar, &QPushButton::clicked, this, [this] { cancela(); });
    connect(botCopiar, &QToolButton::clicked, this, [this] { copia(); });
    connect(botMarca0, &QToolButton::clicked, this, [this] { marca(0); });
    connect(botMarca1, &QToolButton::clicked, this, [this] { marca(1); });

    connect(grid, &gGrid::Change, this, [this] {
        if (grid->Col() == 3)
            grid->Update();
    });
    connect(grid, &gGrid::FillRecord, this, [](QVariantList& v, int n) {
        if (n > 9 && v.value(9).toString().isEmpty())
            v[9] = QStringLiteral("    -- --    ");
    });
    connect(grid, &gGrid::LostFocusGrid, this, [this] { grid->Update(); });
    connect(grid, &gGrid::UpdateRecord, this, [this](QVariantList& v, int, int& status) {
        const int linha = m_plano.lista().atual();
        if (linha < 0 || linha >= m_plano.lista().linhas()) {
            status = 2;
            return;
        }
        m_plano.gravaLinha(linha, v.value(3).toBool(), v.value(4), v.value(5), v.value(6));
    });
    connect(grid, &gGrid::RowColChange, this,
            [this](QVariantList& v, int, QVariant&, int) { atualizaCopiar(v); });
    // Grid errors are not the user's business here.
    connect(grid, &gGrid::Error, this, [](int, const QString&, const QString&) {});
}

frmSelEquip::~frmSelEquip()
{
    // The list goes before the grid.
    soltaGrade();
}

bool frmSelEquip::leLinhas(QSqlError* erro)
{
    ckAutoStart->setChecked(modGeral::vgAutoColeta);
    ckSomenteConsumo->setChecked(modGeral::vgSomenteConsumo);
    ckConsED->setChecked(modGeral::vgSomenteConsED);
    return m_plano.le(modData::vgConexao(), erro);
}

void frmSelEquip::montaGrade()
{
    grid->ReadProperties(ProjetoGradeDialogo({
        {QStringLiteral("CODIGO"), TextoRes(1180), 1, true, 590, 6},
        {QStringLiteral("REF"), TextoRes(3107), 0, true, 971, 12},
        {QStringLiteral("SERIE"), TextoRes(3108), 0, true, 790, 12},
        {QStringLiteral("COLETA_AUTO"), TextoRes(509), 5, false, 810},
        {QStringLiteral("COLETA_DIAS"), TextoRes(517), 1, false, 1204, 2, QStringLiteral("99")},
        {QStringLiteral("COLETA_HORAS"), TextoRes(528), 1, false, 599, 2, QStringLiteral("99")},
        {QStringLiteral("COLETA_MINUTOS"), TextoRes(534), 1, false, 790, 2, QStringLiteral("99")},
        {QStringLiteral("MEIO"), TextoRes(9834), 0, true, 560},
        {QStringLiteral("COLETA_RESULT"), TextoRes(549), 0, true, 2600, 0, {}, true},
        {QStringLiteral("COLETA_DATA"), TextoRes(552), 2, true, 1565, 0, QStringLiteral("dd/MM/yyyy HH:mm")},
    }));
    // After the types: setting a column's type aligns it again.
    for (int c : {3, 7, 9})
        grid->Columns(c).setAlignment(2);
    grid->Grid()->verticalHeader()->hide();
    // rows 278 twips high (the grid keeps them no lower than its editors ask for)
    grid->setRowHeight(278 / 15);
    grid->setDataSource(&m_plano.lista());
    grid->ReBind();
    grid->Refresh();
    colunasInteiras();
}

void frmSelEquip::atualizaCopiar(const QVariantList& colunas)
{
    botCopiar->setEnabled(NumLng(colunas.value(0)) > 0);
}

void frmSelEquip::marca(int indice)
{
    Ampulheta a;
    grid->Update();
    m_plano.marcaTodos(indice == 0);
    grid->Refresh();
}

void frmSelEquip::copia()
{
    if (Dialogos::atual().pergunta(TextoRes(471), Dialogos::SimNao, Dialogos::Pergunta, TextoRes(44))
        != Dialogos::Sim)
        return;
    Ampulheta a;
    grid->Update();
    int linha = -1;
    if (const QVariant marca = grid->RowBookmark(); !marca.isNull())
        linha = int(marca.toLongLong()) - 1;
    m_plano.copiaParaTodos(linha);
    grid->Refresh();
}

void frmSelEquip::confirma()
{
    // A value still in the cell editor belongs to the plan the user confirms.
    grid->Update();
    {
        Ampulheta a;
        QSqlError erro;
        if (!m_plano.grava(modData::vgConexao(), &erro)) {
            avisaFalhaAoGravar(erro);
            return;
        }
        modGeral::vgAutoColeta = ckAutoStart->isChecked();
        modGeral::vgSomenteConsumo = ckSomenteConsumo->isChecked();
        modGeral::vgSomenteConsED = ckConsED->isChecked();
        GravaConfiguracao();
    }
    QString motivo;
    if (!DefineAutoInicio(modGeral::vgAutoColeta, QStringLiteral("Quelmar"), QCoreApplication::applicationFilePath(),
                          &motivo))
        Dialogos::atual().pergunta(TextoRes(9983) + QStringLiteral("\n\n") + motivo, Dialogos::SoOk,
                                   Dialogos::Exclamacao, TextoRes(44));
    pOk = true;
    accept();
}
