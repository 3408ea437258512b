#include "frmFxTensao.h"

#include "shell/Conversoes.h"
#include "shell/Textos.h"

#include <QComboBox>
#include <QGroupBox>

namespace {
// Fields and their columns, with the grid's column order and captions.
const char* const kColunas[] = {"PRECAR1", "PRECAR2", "PRECAR3", "PRECAR4", "CRIT1", "CRIT2",
                                "CRIT3",   "CRIT4",   "DRPM",    "DRCM",    "NOMINAL"};
} // namespace

frmFxTensao::frmFxTensao(QWidget* pai)
    : JanelaCadastro({QStringLiteral("frmFxTensao"),
                      QStringLiteral("SELECT * FROM TFXTENSAO ORDER BY SISTEMA, NOMINAL"), QStringLiteral("SISTEMA"),
                      {QStringLiteral("SISTEMA")}, true, true, true, 11, QSize(4815, 5390)},
                     pai)
{
    auto* lsis = new QLabel(TextoRes(168), painel());
    lsis->setObjectName(QStringLiteral("Label1_0s"));
    cbSist = new QComboBox(painel());
    cbSist->setObjectName(QStringLiteral("cbSist"));
    cbSist->addItems({TextoRes(21584), TextoRes(21585)});
    cbSist->setProperty("tabIndex", 0);
    cbSist->installEventFilter(this);
    grelha()->addWidget(lsis, 0, 0);
    grelha()->addWidget(cbSist, 0, 1);
    lbSistema = novoOculto(QStringLiteral("SISTEMA"), QStringLiteral("lbSistema"));
    connect(cbSist, qOverload<int>(&QComboBox::activated), this, [this](int i) { sistemaEscolhido(i); });
    // Whatever moves the record, the combo shows the row's system.
    connect(lbSistema, &QLineEdit::textChanged, this, [this](const QString& s) {
        const QSignalBlocker b(cbSist);
        cbSist->setCurrentIndex(s == QLatin1String("M") ? 0 : 1);
    });

    novoCampo(10, QStringLiteral("NOMINAL"), 1, 0, 5020, 3, QStringLiteral("999"), 3, 1);
    for (int f = 0; f < 2; ++f) {
        frames_[f] = new QGroupBox(TextoRes(f == 0 ? 158 : 106), painel());
        frames_[f]->setObjectName(QStringLiteral("Frame1_%1").arg(f));
        grelha()->addWidget(frames_[f], 2 + f, 0, 1, 4);
    }
    // Precarious: 0,1 lower, 2,3 upper, 8 DRPm; critical: 4,5 lower, 6,7 upper, 9 DRCm.
    struct Campo { int indice, linha, col, rotulo, tab; };
    const Campo campos[] = {{0, 4, 0, 151, 2}, {1, 4, 2, 154, 3}, {2, 5, 0, 156, 4}, {3, 5, 2, 154, 5},
                            {8, 6, 0, 159, 6}, {4, 7, 0, 151, 7}, {5, 7, 2, 154, 8}, {6, 8, 0, 156, 9},
                            {7, 8, 2, 154, 10}, {9, 9, 0, 114, 11}};
    for (const Campo& c : campos) {
        const bool drp = c.indice >= 8;
        novoCampo(c.indice, QLatin1String(kColunas[c.indice]), c.linha, c.col, c.rotulo, drp ? 5 : 3,
                  drp ? QStringLiteral("99,99") : QStringLiteral("999"), drp ? 5 : 3, c.tab)
            ->setAlignment(Qt::AlignRight);
    }
    const std::pair<const char*, int> colunas[] = {{"SISTEMA", 173}, {"NOMINAL", 174}, {"PRECAR1", 181},
                                                   {"PRECAR2", 182}, {"PRECAR3", 187}, {"PRECAR4", 189},
                                                   {"CRIT1", 199},   {"CRIT2", 209},   {"CRIT3", 211},
                                                   {"CRIT4", 213},   {"DRPM", 216},    {"DRCM", 217}};
    for (const auto& [c, t] : colunas)
        novaColuna(QLatin1String(c), t);
}

void frmFxTensao::sistemaEscolhido(int item)
{
    if (vgPriVez)
        return;
    lbSistema->setText(item == 0 ? QStringLiteral("M") : QStringLiteral("T"));
    if (vgSituacao != Situacao::Navegando)
        leCampos(true);
}

void frmFxTensao::leCampos(bool dosCampos)
{
    if (!dosCampos && !temLinha())
        return;
    auto valor = [&](int i) -> QVariant {
        return dosCampos ? QVariant(textoCampo(i)) : valorLinha(QLatin1String(kColunas[i]));
    };
    f_.sistema = dosCampos ? lbSistema->text() : valorLinha(QStringLiteral("SISTEMA")).toString();
    f_.nominal = NumInt(valor(10));
    for (int i = 0; i < 4; ++i) {
        f_.precar[i] = NumInt(valor(i));
        f_.crit[i] = NumInt(valor(4 + i));
    }
}

QString frmFxTensao::valida()
{
    AjustaMascaraAtual();
    leCampos(true);
    const Cadastro::Validacao v = Cadastro::ValidaFaixa(f_);
    Ctrl_Error = v.campo;
    return v.mensagem;
}

void frmFxTensao::AjustaMascaraAtual()
{
    JanelaCadastro::AjustaMascaraAtual();
    // The database reads the decimals with a point, whatever the user's separator.
    if (editando())
        for (int i : {8, 9})
            campo(i)->setText(Cadastro::DecimalComPonto(campo(i)->text()));
}

void frmFxTensao::padroesNovo()
{
    const bool antes = vgPriVez;
    vgPriVez = false;
    cbSist->setCurrentIndex(0);
    sistemaEscolhido(0);
    vgPriVez = antes;
}

void frmFxTensao::aoMover()
{
    cbSist->setCurrentIndex(f_.sistema == QLatin1String("M") ? 0 : 1);
}

void frmFxTensao::aoSairCampo(int indice)
{
    if ((indice == 8 || indice == 9) && editando())
        campo(indice)->setText(Cadastro::DecimalComPonto(campo(indice)->text()));
}

void frmFxTensao::carregaTextos()
{
    setWindowTitle(TextoRes(6306));
    frames_[0]->setTitle(TextoRes(158));
    frames_[1]->setTitle(TextoRes(106));
    const std::pair<int, int> rotulos[] = {{10, 5020}, {0, 151}, {1, 154}, {2, 156}, {3, 154}, {8, 159},
                                           {4, 151},   {5, 154}, {6, 156}, {7, 154}, {9, 114}};
    for (const auto& [i, t] : rotulos)
        rotulo(i)->setText(TextoRes(t));
    const int titulos[] = {173, 174, 181, 182, 187, 189, 199, 209, 211, 213, 216, 217};
    for (int i = 0; i < 12; ++i)
        grade()->DefineTitulo(i, TextoRes(titulos[i]));
}
