/*
 * Runs the commands of InstalaRedeAtiva on the network named in the combo box: a check, an
 * execution over a range of addresses and a listing of devices. There is no timer here: each click
 * runs its command to the end with the buttons disabled, then shows or hides the grid if the
 * command was sent. The grid reads the listing directly from m_inst, so that binding has to be
 * undone before m_inst goes away.
 */
#include "frmInstRa.h"

#include "Banco.h"
#include "Dialogos.h"
#include "Relogio.h"
#include "Textos.h"
#include "TextosServico.h"
#include "gGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
constexpr int kTxtTituloInstRa = 6811, kTxtKeep = 276, kTxtExec = 4080, kTxtListagem = 252, kTxtRede = 294,
              kTxtFaixa = 293, kTxtAte = 283, kTxtInfo = 297, kTxtEquipamentos = 281, kTxtRef = 3107,
              kTxtColunaSerie = 3108, kTxtComunicacao = 22, kTxtEnderModBus = 21649;
}

frmInstRa::frmInstRa(std::shared_ptr<ContextoLink> link, QWidget* principal)
    : JanelaServico(principal), m_porta(std::move(link), this), m_inst(m_porta, m_porta, Relogio::atual(), Dialogos::atual())
{
    setObjectName(QStringLiteral("frmInstRa"));
    setWindowTitle(TextoRes(kTxtTituloInstRa));
    m_cbRede = new QComboBox(this);
    m_cbRede->setObjectName(QStringLiteral("cbRede"));
    // A network can be typed as well as picked, which is why the handlers trim the text.
    m_cbRede->setEditable(true);
    for (int i = 0; i < 2; ++i) {
        // The range starts as 0 to 247, the highest ModBus unit address.
        m_ed[i] = new QLineEdit(i == 0 ? QStringLiteral("000") : QStringLiteral("247"), this);
        MascaraCaixa(m_ed[i], i, QStringLiteral("999"), 3);
    }
    m_botKeep = new QPushButton(TextoRes(kTxtKeep), this);
    m_botKeep->setObjectName(QStringLiteral("botKeep"));
    m_botExec = new QPushButton(TextoRes(kTxtExec), this);
    m_botExec->setObjectName(QStringLiteral("botExec"));
    m_botListagem = new QPushButton(TextoRes(kTxtListagem), this);
    m_botListagem->setObjectName(QStringLiteral("botListagem"));
    m_botCancelar = new QPushButton(TextoRes(kTxtFechar), this);
    m_grid = new gGrid(this);
    m_grid->setObjectName(QStringLiteral("gridEquips"));
    auto* info = new QLabel(TextoRes(kTxtInfo), this);
    info->setWordWrap(true);
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(TextoRes(kTxtRede), this), 0, 0);
    g->addWidget(m_cbRede, 0, 1, 1, 3);
    g->addWidget(new QLabel(TextoRes(kTxtFaixa), this), 1, 0);
    g->addWidget(m_ed[0], 1, 1);
    g->addWidget(new QLabel(TextoRes(kTxtAte), this), 1, 2);
    g->addWidget(m_ed[1], 1, 3);
    auto* b = new QHBoxLayout;
    b->addWidget(m_botKeep);
    b->addWidget(m_botExec);
    b->addWidget(m_botListagem);
    b->addStretch();
    b->addWidget(m_botCancelar);
    auto* v = new QVBoxLayout(this);
    v->addWidget(info);
    v->addLayout(g);
    v->addLayout(b);
    m_lbGrade = new QLabel(TextoRes(kTxtEquipamentos), this);
    m_lbGrade->setObjectName(QStringLiteral("lbGrade"));
    v->addWidget(m_lbGrade);
    v->addWidget(m_grid, 1);
    v->addWidget(sBar());
    // Hidden until a listing is made, so the window first opens at its smaller height.
    mostraGrade(false);
    DefinePainel(PainelLink::Stat, TextoRes(kTxtStatus));
    montaGrade();

    // A command sent hides the device list again; a listing shows it, with the list that
    // came or the one before. A command not sent (no network, a wrong range) changes nothing.
    auto roda = [this](auto f, bool comGrade) {
        // Disabled before the command starts, so that a second click cannot begin another one
        // while the first is under way.
        HabilitaControles(false);
        const bool enviado = f();
        HabilitaControles(true);
        if (enviado)
            mostraGrade(comGrade);
    };
    connect(m_botKeep, &QPushButton::clicked, this,
            [this, roda] { roda([this] { return m_inst.verifica(m_cbRede->currentText().trimmed()); }, false); });
    connect(m_botExec, &QPushButton::clicked, this, [this, roda] {
        roda(
            [this] {
                // executa() gets copies of the two texts, and whatever it leaves in them goes back
                // to the boxes, even when it reports that nothing was sent.
                QString a = m_ed[0]->text(), z = m_ed[1]->text();
                const bool enviado = m_inst.executa(m_cbRede->currentText().trimmed(), a, z);
                m_ed[0]->setText(a);
                m_ed[1]->setText(z);
                return enviado;
            },
            false);
    });
    connect(m_botListagem, &QPushButton::clicked, this, [this, roda] {
        roda(
            [this] {
                if (!m_inst.lista(m_cbRede->currentText().trimmed()))
                    return false;
                // Another result leaves the grid bound as it was but still returns true, so the
                // grid is shown. If that happens on the first listing, it appears with no source
                // set.
                if (m_inst.ultimoResultado == 1) {
                    m_lbGrade->setText(m_inst.tituloGrade());
                    m_grid->setDataSource(&m_inst.listagem());
                    m_grid->ReBind();
                    m_grid->Refresh();
                }
                return true;
            },
            true);
    });
    // Closes at once, with no closing tick as in frmGateway. The button is disabled during a
    // command, so a click cannot close the window halfway through one.
    connect(m_botCancelar, &QPushButton::clicked, this, &QDialog::accept);
}

// The grid is a child widget, destroyed by the base class after the members. Without this it would
// hold a pointer into m_inst after m_inst was gone.
frmInstRa::~frmInstRa() { m_grid->setDataSource(nullptr); }

// Turns a small column table into the property map the grid loads. Each key is a property name
// followed by the column number, so column 0 gives DataField0 = Ref and ColumnCaption0 with its
// title.
void frmInstRa::montaGrade()
{
    struct C {
        const char* campo;
        QString titulo;
        int largura, max, tipo;
        QString mascara;
    };
    const C cs[4] = {{"Ref", TextoRes(kTxtRef), 1030, 12, 0, {}},
                     {"Serie", TextoRes(kTxtColunaSerie), 820, 12, 0, {}},
                     {"Ender", TextoRes(kTxtEnderModBus), 1050, 3, 1, {}},
                     {"DataComm", TextoRes(kTxtComunicacao), 1400, 3, 2, QStringLiteral("dd/MM/yy HH:mm")}};
    // Cols has to agree with the length of cs and with the loop below; adding a column means
    // changing all three.
    QVariantMap p{{QStringLiteral("Cols"), 4},
                  {QStringLiteral("AllowAddNew"), false},
                  {QStringLiteral("AllowDelete"), false},
                  {QStringLiteral("AllowUpdate"), false}};
    for (int c = 0; c < 4; ++c) {
        const QString n = QString::number(c);
        p.insert(QStringLiteral("DataField") + n, QLatin1String(cs[c].campo));
        p.insert(QStringLiteral("ColumnCaption") + n, cs[c].titulo);
        p.insert(QStringLiteral("DataType") + n, cs[c].tipo);
        p.insert(QStringLiteral("Locked") + n, true);
        // Integer division drops the remainder: 1030 / 15 gives 68 and 1400 / 15 gives 93.
        p.insert(QStringLiteral("ColumnWidth") + n, cs[c].largura / 15);
        p.insert(QStringLiteral("MaxLength") + n, cs[c].max);
        p.insert(QStringLiteral("Mask") + n, cs[c].mascara);
        p.insert(QStringLiteral("BrowseVisible") + n, 0);
    }
    m_grid->ReadProperties(p);
}

void frmInstRa::showEvent(QShowEvent* e)
{
    JanelaServico::showEvent(e);
    // addItems() appends, so filling the combo box on every showing would repeat the networks.
    if (!m_primeiraVez)
        return;
    m_primeiraVez = false;
    HabilitaControles(true);
    m_cbRede->addItems(InstalaRedeAtiva::redes(modData::vgConexao()));
}

void frmInstRa::HabilitaControles(bool b)
{
    // The range boxes are not in this set and stay editable during a command. The close button is,
    // so each disabling must be followed by an enabling, as roda does.
    for (QWidget* w : std::initializer_list<QWidget*>{m_botCancelar, m_botExec, m_cbRede, m_botKeep, m_botListagem})
        w->setEnabled(b);
}

// The window's two heights: the device list and its caption shown or not.
void frmInstRa::mostraGrade(bool mostra)
{
    m_lbGrade->setVisible(mostra);
    m_grid->setVisible(mostra);
    // Runs after both visibility changes, because the layout leaves hidden widgets out of the size
    // it asks for.
    adjustSize();
}
