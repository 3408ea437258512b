// The on-line window set up for the equipment the cycle connected: what its model has is
// shown, what it lacks is hidden, and nothing of the previous equipment stays on screen.
#include "frmOnLine.h"

#include "Dialogos.h"
#include "Equipamento.h"
#include "Gravacao.h"
#include "ModelosEquipamento.h"
#include "SysGraf.h"
#include "Textos.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

namespace OnLine {

namespace {
constexpr int kTxtComunicacao = 109;       // "Comunicação: "
constexpr int kTxtMedidasX3 = 1305;        // "Medidas X 3"
constexpr int kTxtTempoRegistros = 4265;   // "Tempo entre Registros (segundos):"
constexpr int kTxtTitulo = 4515;           // "Supervisão On-Line -"
constexpr int kTxtCorrenteMedia = 379;     // "Corrente Média (A) :"
constexpr int kTxtFornecido = 20773;       // "Consumo Fornecido"
constexpr int kTxtFornecidoAtivo = 20737;  // active energy (kWh)
constexpr int kTxtFornecidoReativo = 20738;
}  // namespace

// Page 1's supplied energy, for the devices that measure it.
void frmOnLine::montaFornecido(QWidget* p1, QGridLayout* g)
{
    frameReverso_ = new QGroupBox(TextoRes(kTxtFornecido), p1);
    frameReverso_->setObjectName(QStringLiteral("frameReverso"));
    auto* gf = new QGridLayout(frameReverso_);
    auto* ativo = NovoRotulo(frameReverso_, rotulos_, QStringLiteral("R25"));
    auto* reativo = NovoRotulo(frameReverso_, rotulos_, QStringLiteral("R24"));
    gf->addWidget(new QLabel(TextoRes(kTxtFornecidoAtivo), frameReverso_), 0, 0);
    gf->addWidget(ativo, 0, 1);
    lbFornecidoReativo_ = new QLabel(TextoRes(kTxtFornecidoReativo), frameReverso_);
    lbFornecidoReativo_->setObjectName(QStringLiteral("lbME(25)"));
    gf->addWidget(lbFornecidoReativo_, 1, 0);
    gf->addWidget(reativo, 1, 1);
    frameReverso_->hide();
    g->addWidget(frameReverso_, 10, 6, 3, 1);
}

// Page 1's "Medidas X 3" box and the interval between recorded readings.
void frmOnLine::montaX3(QGridLayout* g)
{
    QWidget* p1 = g->parentWidget();
    ckX_ = new QCheckBox(TextoRes(kTxtMedidasX3), p1);
    ckX_->setObjectName(QStringLiteral("ckX"));
    ckX_->setEnabled(false);
    connect(ckX_, &QCheckBox::clicked, this, &frmOnLine::ckX_Click);
    g->addWidget(ckX_, 13, 6);
    lbCampo_[0] = new QLabel(TextoRes(kTxtTempoRegistros), p1);
    lbCampo_[0]->setObjectName(QStringLiteral("lbCampo(4)"));
    g->addWidget(lbCampo_[0], 14, 6);
    QHBoxLayout* linha = nullptr;
    edBox0_ = caixaComSpin(p1, 0, 1, 3600, 60, linha);
    linha->addStretch();
    g->addLayout(linha, 15, 6);
    connect(edBox0_, &QLineEdit::textChanged, this, [this](const QString& t) {
        intervaloMostrado_ = t.toInt();
        ajusta([&t](AjustesOnLine& a) { a.Intervalo = t.toInt(); });
    });
    connect(edBox0_, &QLineEdit::editingFinished, this, [this] {
        ajusta([this](AjustesOnLine& a) { a.Intervalo = edBox0_->text().toInt(); });
    });
}

void frmOnLine::ckX_Click(bool marcado)
{
    const DadosEquip e = ciclo_->equip();
    if (!ciclo_->defineX3(marcado)) {
        const QSignalBlocker b(ckX_);
        ckX_->setChecked(ciclo_->fatorX3Possivel() && e.x3);
        return;
    }
    modEquipamento::vgFatorX3 = marcado ? 3 : 1;
    // The equipment's choice, kept in its row as the selections of its charts keep it.
    modData::Gravacao q(db_);
    q.prepare(QStringLiteral("UPDATE EQUIP SET X3 = ? WHERE CODIGO = ?"));
    q.addBindValue(marcado ? -1 : 0);
    q.addBindValue(e.codigo);
    if (!q.exec())
        Dialogos::atual().erro(TextoRes(21720));
}

// Nothing of the equipment shown before stays: values, waves, grids.
void frmOnLine::limpaLeituras()
{
    for (QLabel* l : std::as_const(rotulos_))
        l->clear();
    for (size_t n = 0; n < graficos_.size(); ++n) {
        graficos_[n]->Limpar();
        tracos_[n] = 0;
    }
    ondasDesenhadas_ = ciclo_->leiturasOnda() - 1;
}

void frmOnLine::PreparaTela()
{
    const CicloOnLine& c = *ciclo_;
    if (!c.temEquip())
        return;
    const DadosEquip& e = c.equip();
    const Modelos::Modelo modelo = Modelos::Exato(e.ref.trimmed());
    const QString meio = e.meio == QLatin1String("S")   ? QStringLiteral("SERIAL")
                         : e.meio == QLatin1String("T") ? QStringLiteral("TCP/IP")
                                                        : QStringLiteral("CENTRAL");
    DefinePainel(PainelLink::Prot, TextoRes(kTxtComunicacao) + meio);
    QString titulo = TextoRes(kTxtTitulo) + QLatin1Char(' ') + e.serie + QStringLiteral(" - ") + e.ref;
    if (!e.localizacao.isEmpty())
        titulo += QStringLiteral(" (") + e.localizacao + QLatin1Char(')');
    setWindowTitle(titulo);

    for (QCheckBox* caixa : {ckSalvar_, ckPulsosSalvar_})
        caixa->setEnabled(true);
    const bool tri = e.fase == 3;
    {
        const QSignalBlocker b(ckX_);
        ckX_->setChecked(c.fatorX3Possivel() && e.x3);
    }
    ckX_->setEnabled(!tri);
    lbME2_->setText(TextoRes(modelo.integrador() ? kTxtCorrenteMedia : 20732));
    // Phases S and T and the totals only for three-phase devices.
    for (QLabel* t : lbTit_)
        t->setVisible(tri);
    for (auto it = rotulos_.cbegin(); it != rotulos_.cend(); ++it) {
        const QString& n = it.key();
        if (n.startsWith(QLatin1Char('S')) || n.startsWith(QLatin1Char('T')))
            it.value()->setVisible(tri);
    }
    // The rows per family and per what the model measures.
    const int fam = e.tipoEquip;
    const auto linha = [this](int n, bool visivel) {
        if (QLabel* l = lbME_.value(n))
            l->setVisible(visivel);
        if (QLabel* v = rotulos_.value(QStringLiteral("R%1").arg(n)))
            v->setVisible(visivel);
    };
    linha(7, e.consumos);
    linha(8, e.consumos && fam != 1 && fam != 3);
    linha(10, fam != 2);
    linha(15, fam == 0);
    linha(16, fam == 0);
    if (QLabel* v = rotulos_.value(QStringLiteral("R16")))
        v->setEnabled(e.excKvar);
    for (int n : {12, 14, 17, 18})
        linha(n, fam == 0 && e.demanda);
    for (int n : {11, 13})
        linha(n, fam == 0);
    // The second and third wave of each kind only for three-phase devices.
    for (int n : {2, 3, 5, 6}) {
        quadros_[size_t(n - 1)]->setVisible(tri);
        rotulos_.value(QStringLiteral("onda%1").arg(n))->setVisible(tri);
    }
    if (auto* grade = qobject_cast<QTableView*>(paginas_->widget(2)))
        for (int col : {2, 3, 5, 6})
            grade->setColumnHidden(col, !tri);
    botAlarme_->setEnabled(c.alarmeComandavel());
    // The digital inputs by the names the equipment gives them.
    const QString nomes[2] = {e.descEd1.trimmed(), e.descEd2.trimmed()};
    for (int k = 0; k < 2; ++k)
        lbEd_[size_t(k)]->setText(nomes[k].isEmpty() ? TextoRes(389 + k) : nomes[k]);
    preparaAbas(modelo, e);
}

// The first four pages are there for every device; the occurrences for one with outputs (and
// the maintenance for the bank controllers), the digital inputs for one that has them. A
// controller with "RL" relays has only page 1: its other tabs carry no caption.
void frmOnLine::preparaAbas(const Modelos::Modelo& modelo, const DadosEquip& e)
{
    const int mostrada = tabStrip1_->tabData(tabStrip1_->currentIndex()).toInt();
    int alvo = 0;
    {
        const QSignalBlocker b(tabStrip1_);
        while (tabStrip1_->count() > 4)
            tabStrip1_->removeTab(4);
        const auto adiciona = [this](int pagina) {
            const int k = tabStrip1_->addTab(TextoRes(20708 + pagina));
            tabStrip1_->setTabData(k, pagina);
        };
        if (e.saidas > 0) {
            adiciona(5);
            if (modelo.controladorBancos())
                adiciona(6);
        }
        if (modelo.entradasDigitais() > 0)
            adiciona(7);
        for (int k = 1; k <= 3; ++k)
            tabStrip1_->setTabText(k, modelo.relesRL() ? QString() : TextoRes(20709 + k));
        // a page beyond the first four went with its tab: page 1 then, whatever tabs come back
        if (mostrada <= 4)
            for (int k = 0; k < tabStrip1_->count(); ++k)
                if (tabStrip1_->tabData(k).toInt() == mostrada)
                    alvo = k;
        tabStrip1_->setCurrentIndex(alvo);
    }
    TabStrip1_Click(alvo);
}

// The supplied energy: shown for the devices that measure it (the reactive one not for
// family 3, which has none).
void frmOnLine::mostraFornecido()
{
    const CicloOnLine& c = *ciclo_;
    frameReverso_->setVisible(c.temEquip() && c.bidirecional());
    const bool reativo = c.equip().tipoEquip != 3;
    lbFornecidoReativo_->setVisible(reativo);
    rotulos_.value(QStringLiteral("R24"))->setVisible(reativo);
}

}  // namespace OnLine
