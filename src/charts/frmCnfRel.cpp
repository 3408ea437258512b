#include "frmCnfRel.h"

#include "Banco.h"
#include "Configuracao.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Equipamento.h"
#include "Globais.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

frmCnfRel::frmCnfRel(QWidget* pai) : frmCnfRel(EquipamentoDoPrograma(), pai) {}

frmCnfRel::frmCnfRel(const EquipamentoEscolhido& equip, QWidget* pai) : QDialog(pai), equip_(equip)
{
    setObjectName(QStringLiteral("frmCnfRel"));
    setModal(true);
    setWindowTitle(TextoRes(1250));

    auto* raiz = new QVBoxLayout(this);
    auto* frSel = new QGroupBox(TextoRes(1255), this);
    auto* gs = new QGridLayout(frSel);
    lbCampos_ = new QLabel(TextoRes(1295), frSel);
    lsCampos = new QListWidget(frSel);
    lsCampos->setObjectName(QStringLiteral("lsCampos"));
    lsCampos->setSelectionMode(QAbstractItemView::MultiSelection);
    lbCS = new QLabel(QStringLiteral("0"), frSel);
    lbCS->setObjectName(QStringLiteral("lbCS"));
    gs->addWidget(lbCampos_, 0, 0);
    gs->addWidget(lbCS, 0, 1);
    gs->addWidget(lsCampos, 1, 0, 1, 2);
    lbFases_ = new QLabel(TextoRes(1280), frSel);
    gs->addWidget(lbFases_, 2, 0);
    auto* fases = new QHBoxLayout;
    const int textosFase[4] = {1270, 1275, 1260, 1265};
    for (int i = 0; i < 4; ++i) {
        ckFase[size_t(i)] = new QCheckBox(TextoRes(textosFase[i]), frSel);
        ckFase[size_t(i)]->setObjectName(QStringLiteral("ckFase%1").arg(i));
        fases->addWidget(ckFase[size_t(i)]);
    }
    gs->addLayout(fases, 3, 0, 1, 2);
    lbCH_ = new QLabel(TextoRes(1285), frSel);
    cbCH = new QComboBox(frSel);
    cbCH->setObjectName(QStringLiteral("cbCH"));
    gs->addWidget(lbCH_, 4, 0);
    gs->addWidget(cbCH, 4, 1);
    lbFonte_ = new QLabel(TextoRes(1290), frSel);
    cbTamanho = new QComboBox(frSel);
    cbTamanho->addItems({QStringLiteral(" 8"), QStringLiteral("10")});
    gs->addWidget(lbFonte_, 5, 0);
    gs->addWidget(cbTamanho, 5, 1);
    raiz->addWidget(frSel);

    auto* frDiv = new QGroupBox(TextoRes(1300), this);
    auto* gd = new QGridLayout(frDiv);
    for (int i : {0, 1, 3}) {
        EdBox[size_t(i)] = new QLineEdit(frDiv);
        EdBox[size_t(i)]->setObjectName(QStringLiteral("EdBox%1").arg(i));
        EdBox[size_t(i)]->setAlignment(Qt::AlignRight);
        Upd1[size_t(i)] = new QSpinBox(frDiv);
        Upd1[size_t(i)]->setObjectName(QStringLiteral("Upd1%1").arg(i));
        Upd1[size_t(i)]->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    }
    Upd1[0]->setRange(0, 99);
    Upd1[1]->setRange(0, 1999);
    Upd1[3]->setRange(0, 60);
    EdBox[0]->setMaxLength(2);
    EdBox[3]->setMaxLength(2);
    EdBox[0]->setValidator(new QIntValidator(0, 99, EdBox[0]));
    EdBox[3]->setValidator(new QIntValidator(0, 99, EdBox[3]));
    EdBox[1]->setEnabled(false);
    ckX = new QCheckBox(TextoRes(1305), frDiv);
    ckX->setObjectName(QStringLiteral("ckX"));
    lbSetPoint_ = new QLabel(TextoRes(1315), frDiv);
    auto* lbKVAr = new QLabel(TextoRes(1310), frDiv);
    lbKVAr->setEnabled(false);
    gd->addWidget(ckX, 0, 0);
    gd->addWidget(lbSetPoint_, 1, 0);
    gd->addWidget(EdBox[0], 1, 1);
    gd->addWidget(Upd1[0], 1, 2);
    gd->addWidget(lbKVAr, 2, 0);
    gd->addWidget(EdBox[1], 2, 1);
    gd->addWidget(Upd1[1], 2, 2);
    raiz->addWidget(frDiv);

    frDemanda_ = new QGroupBox(TextoRes(1320), this);
    auto* gdem = new QGridLayout(frDemanda_);
    gdem->addWidget(new QLabel(TextoRes(1325), frDemanda_), 0, 0);
    gdem->addWidget(EdBox[3], 0, 1);
    gdem->addWidget(Upd1[3], 0, 2);
    raiz->addWidget(frDemanda_);

    frPonta_ = new QGroupBox(TextoRes(1340), this);
    auto* gp = new QGridLayout(frPonta_);
    for (int i = 0; i < 2; ++i) {
        DTPick[size_t(i)] = new QTimeEdit(frPonta_);
        DTPick[size_t(i)]->setDisplayFormat(QStringLiteral("HH:mm"));
        DTPick[size_t(i)]->setObjectName(QStringLiteral("DTPick%1").arg(i));
    }
    gp->addWidget(new QLabel(TextoRes(1350), frPonta_), 0, 0);
    gp->addWidget(DTPick[0], 0, 1);
    gp->addWidget(new QLabel(TextoRes(1345), frPonta_), 0, 2);
    gp->addWidget(DTPick[1], 0, 3);
    raiz->addWidget(frPonta_);

    auto* botoes = new QHBoxLayout;
    botOk = new QPushButton(TextoRes(89), this);
    botOk->setObjectName(QStringLiteral("botOk"));
    botOk->setDefault(true);
    botCancelar = new QPushButton(TextoRes(41), this);
    botCancelar->setObjectName(QStringLiteral("botCancelar"));
    botoes->addStretch();
    botoes->addWidget(botOk);
    botoes->addWidget(botCancelar);
    raiz->addLayout(botoes);

    // The spins show their value in the box beside them; the kVAr spin holds kVAr × 2.
    connect(Upd1[0], &QSpinBox::valueChanged, this, [this](int v) { EdBox[0]->setText(QString::number(v)); });
    connect(Upd1[3], &QSpinBox::valueChanged, this, [this](int v) { EdBox[3]->setText(QString::number(v)); });
    connect(Upd1[1], &QSpinBox::valueChanged, this, [this](int v) {
        if (atualizandoKVAr_)
            return;
        atualizandoKVAr_ = true;
        EdBox[1]->setText(QLocale().toString(v / 2.0, 'f', 1));
        atualizandoKVAr_ = false;
    });
    for (int i : {0, 1, 3})
        connect(EdBox[size_t(i)], &QLineEdit::editingFinished, this, [this, i] { saiDaCaixa(i); });
    connect(lsCampos, &QListWidget::itemSelectionChanged, this, &frmCnfRel::contaSelecao);
    connect(botOk, &QPushButton::clicked, this, [this] {
        if (confirma())
            accept();
    });
    connect(botCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // Stored values into the controls; a value that does not fit keeps the design value.
    using namespace modGeral;
    Upd1[0]->setValue(int(std::lround(vgSetP * 100)));
    EdBox[0]->setText(QString::number(Upd1[0]->value()));
    Upd1[1]->setValue(int(std::lround(vgAdicKVAr * 2)));
    EdBox[1]->setText(QLocale().toString(Upd1[1]->value() / 2.0, 'f', 1));
    ckX->setChecked(modEquipamento::vgFatorX3 == 3);
    const QTime t0 = QTime::fromString(vgPT[1].left(5), QStringLiteral("HH:mm"));
    const QTime t1 = QTime::fromString(vgPT[4].left(5), QStringLiteral("HH:mm"));
    if (t0.isValid())
        DTPick[0]->setTime(t0);
    if (t1.isValid())
        DTPick[1]->setTime(t1);
    cbTamanho->setCurrentIndex(vgTamFonte == 2 ? 1 : 0);

    // Enter in any box, list, picker or check box moves on to the next control.
    for (QWidget* w : findChildren<QWidget*>())
        if (!qobject_cast<QPushButton*>(w) && (w->focusPolicy() & Qt::TabFocus))
            w->installEventFilter(this);
}

bool frmCnfRel::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & ~Qt::KeypadModifier)) {
            // Neither the control nor the dialog's default button gets it.
            focusNextPrevChild(true);
            return true;
        }
    } else if (e->type() == QEvent::FocusIn) {
        if (auto* c = qobject_cast<QLineEdit*>(o))
            QTimer::singleShot(0, c, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(o, e);
}

void frmCnfRel::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!ativado_) {
        ativado_ = true;
        primeiraAtivacao();
    }
}

void frmCnfRel::primeiraAtivacao()
{
    const OpcoesCnfRel& o = opcoes;
    lbSetPoint_->setEnabled(o.bSetPoint);
    EdBox[0]->setEnabled(o.bSetPoint);
    Upd1[0]->setEnabled(o.bSetPoint);
    frPonta_->setEnabled(o.bPonta);
    lbCH_->setEnabled(o.bCH);
    cbCH->setEnabled(o.bCH);
    lbFonte_->setEnabled(false);
    cbTamanho->setEnabled(false);
    lbCampos_->setEnabled(o.bMed || o.bDemanda);
    lsCampos->setEnabled(o.bMed || o.bDemanda);

    trifasico_ = CarregaEquipamento(equip_);

    QString versao;
    {
        QSqlQuery q(modData::vgConexao());
        q.prepare(QStringLiteral("SELECT VERSAO FROM EQUIP WHERE REF=? AND SERIE=?"));
        q.addBindValue(equip_.ref);
        q.addBindValue(equip_.serie);
        if (q.exec() && q.next())
            versao = q.value(0).toString().trimmed();
    }
    lsCampos->clear();
    itensListados_.clear();
    if (o.bMed) {
        itensListados_ = cnfRel::ItensMedidas(o, equip_.ref, versao, modEquipamento::vgDescGrandeza);
        QString& vsel = modEquipamento::vgVSel;
        vsel = vsel.leftJustified(32, QLatin1Char('0'), true);
        for (int i = 1; i <= 23; ++i) {
            if (!itensListados_.contains(i)) {
                vsel[i - 1] = QLatin1Char('0');
                continue;
            }
            auto* it = new QListWidgetItem(modEquipamento::vgDescGrandeza[size_t(i)], lsCampos);
            it->setData(Qt::UserRole, i);
            it->setSelected(vsel.at(i - 1) == QLatin1Char('1'));
        }
    } else if (o.bDemanda) {
        itensListados_ = cnfRel::ItensDemanda(o, modEquipamento::vgDescDem);
        const QString sel = modEquipamento::vgVSelDem.leftJustified(4, QLatin1Char('0'), true);
        for (int i : std::as_const(itensListados_)) {
            auto* it = new QListWidgetItem(modEquipamento::vgDescDem[size_t(i)], lsCampos);
            it->setData(Qt::UserRole, i);
            it->setSelected(sel.at(i - 1) == QLatin1Char('1'));
        }
    }
    contaSelecao();

    ckX->setEnabled(!trifasico_);
    const bool mostraFases = !o.bOmitFases && !o.bIntegra;
    lbFases_->setEnabled(trifasico_ && !o.bOmitFases);
    lbFases_->setVisible(mostraFases);
    const QString fases = modEquipamento::vgVFases.leftJustified(4, QLatin1Char('0'), true);
    for (int i = 0; i < 4; ++i) {
        ckFase[size_t(i)]->setEnabled(trifasico_ && mostraFases);
        ckFase[size_t(i)]->setVisible(mostraFases);
        ckFase[size_t(i)]->setChecked(fases.at(i) == QLatin1Char('1'));
    }

    frDemanda_->setEnabled(o.bDemanda);
    if (modEquipamento::vgIntegra == 0)
        modEquipamento::vgIntegra = 60;
    Upd1[3]->setValue(std::clamp<int>(modEquipamento::vgIntegra, 0, 60));
    EdBox[3]->setText(QString::number(Upd1[3]->value()));

    if (o.bCH2 && !o.bMed)
        ckFase[3]->setEnabled(false);
    if (o.bCH) {
        if (!o.bMed)
            ckFase[3]->setEnabled(false);
        cbCH->clear();
        int escolhido = 0;
        const auto& faixas = cnfRel::FaixasCH();
        for (int i = 0; i < faixas.size(); ++i) {
            cbCH->addItem(faixas.at(i).texto(), faixas.at(i).inicio);
            if (faixas.at(i).inicio == modGeral::vgCHInit)
                escolhido = i;
        }
        cbCH->setCurrentIndex(escolhido);
    }
}

// The dialog hides as its base goes, after this body: the box that has the focus then
// reports leaving it, and this dialog is no longer there to hear of it.
frmCnfRel::~frmCnfRel()
{
    for (int i : {0, 1, 3})
        disconnect(EdBox[size_t(i)], &QLineEdit::editingFinished, this, nullptr);
}

void frmCnfRel::saiDaCaixa(int i)
{
    QSpinBox* s = Upd1[size_t(i)];
    const double fator = i == 1 ? 2 : 1;
    const int v = cnfRel::ValorSpin(EdBox[size_t(i)]->text(), fator, s->minimum(), s->maximum());
    s->setValue(v);
    EdBox[size_t(i)]->setText(i == 1 ? QLocale().toString(v / 2.0, 'f', 1) : QString::number(v));
}

void frmCnfRel::contaSelecao()
{
    lbCS->setText(QString::number(lsCampos->selectedItems().size()));
}

bool frmCnfRel::confirma()
{
    using namespace modGeral;
    using namespace modEquipamento;
    const OpcoesCnfRel& o = opcoes;
    // A box still being edited counts as left.
    for (int i : {0, 1, 3})
        saiDaCaixa(i);
    contaSelecao();
    if (lsCampos->selectedItems().size() > cnfRel::kMaxItens) {
        Dialogos::atual().pergunta(TextoRes(1361), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(1360));
        return false;
    }
    if (o.bCH && cbCH->currentIndex() < 0 && cbCH->count() > 0)
        cbCH->setCurrentIndex(0);

    vgSetP = Upd1[0]->value() / 100.0;
    vgAdicKVAr = Upd1[1]->value() / 2.0;
    vgPT = cnfRel::JanelaPonta(DTPick[0]->time().toString(QStringLiteral("HH:mm")),
                               DTPick[1]->time().toString(QStringLiteral("HH:mm")));
    if (o.bCH && cbCH->currentIndex() >= 0) {
        vgCHInit = cbCH->currentData().toInt();
        vgInitCH = qint16(vgCHInit);
    }
    vgTamFonte = cbTamanho->currentIndex() == 1 ? 2 : 1;

    QList<QPair<int, bool>> itens;
    for (int r = 0; r < lsCampos->count(); ++r)
        itens.append({lsCampos->item(r)->data(Qt::UserRole).toInt(), lsCampos->item(r)->isSelected()});
    if (o.bMed) {
        vgVSel = cnfRel::AplicaSelecao(vgVSel, 32, itens);
        if (!vgVSel.contains(QLatin1Char('1')))
            Dialogos::atual().pergunta(TextoRes(1355), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(1360));
        vgFatorX3 = ckX->isChecked() ? 3 : 1;
    }
    if (o.bDemanda) {
        vgVSelDem = cnfRel::AplicaSelecao(vgVSelDem, 4, itens);
        if (vgVSelDem == QLatin1String("0000"))
            Dialogos::atual().pergunta(TextoRes(1355), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(1360));
        vgIntegra = qint16(Upd1[3]->value());
    }
    QString marcadas;
    for (int i = 0; i < 4; ++i)
        marcadas += ckFase[size_t(i)]->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    vgVFases = cnfRel::FasesGravadas(trifasico_, o, marcadas);
    if (!trifasico_)
        ckFase[0]->setChecked(true);

    // Every write of the equipment row is reported; Abort leaves the dialog open.
    auto atualiza = [](const QString& sql, const QVariantList& valores) {
        QSqlQuery q(modData::vgConexao());
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        ExecutaOuLanca(q);
    };
    std::vector<Passo> passos;
    if (o.bCH)
        passos.push_back([&] {
            atualiza(QStringLiteral("UPDATE EQUIP SET INITCH=? WHERE REF=? AND SERIE=?"),
                     {vgCHInit, equip_.ref, equip_.serie});
        });
    if (o.bMed)
        passos.push_back([this] { GravaVSel(equip_); });
    passos.push_back([&] {
        atualiza(QStringLiteral("UPDATE EQUIP SET VFASES=? WHERE REF=? AND SERIE=?"),
                 {vgVFases, equip_.ref, equip_.serie});
    });
    if (o.bDemanda)
        passos.push_back([&] {
            atualiza(QStringLiteral("UPDATE EQUIP SET INTEGRA=?,VSELDEM=? WHERE REF=? AND SERIE=?"),
                     {int(vgIntegra), vgVSelDem.left(4), equip_.ref, equip_.serie});
        });
    if (!ExecutaPassos(QStringLiteral("frmCnfRel, botOk_Click"), passos))
        return false;
    GravaSelecao();
    return true;
}
