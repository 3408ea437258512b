#include "frmAdapta.h"

#include "Globais.h"
#include "Textos.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

namespace {
// twips at 96 dots per inch
int Px(int twips) { return twips / 15; }
QPointer<frmAdapta> g_atual;
}

void EstadoAdapta::carrega()
{
    modGeral::vgCancelar = false;
}

void EstadoAdapta::cancela() { modGeral::vgCancelar = true; }

frmAdapta::frmAdapta(QWidget* dono)
    : QDialog(dono, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      pForm(dono)
{
    setObjectName(QStringLiteral("frmAdapta"));
    estado_.carrega();
    setModal(false);
    setFixedWidth(Px(5730));
    Label1 = new QLabel(TextoRes(61), this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(QFont(QStringLiteral("Verdana"), 8));
    Label1->setGeometry(Px(120), Px(120), Px(5200), Px(315));
    Label2 = new QLabel(this);
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setFont(QFont(QStringLiteral("Courier New"), 8));
    Label2->setGeometry(Px(45), Px(405), Px(5200), Px(375));
    Label2->hide();
    SGauge = new QProgressBar(this);
    SGauge->setRange(0, 100);
    SGauge->setGeometry(Px(390), Px(780), Px(2475), Px(315));
    gTabela = new QProgressBar(this);
    gTabela->setRange(0, 100);
    gTabela->setGeometry(Px(3060), Px(780), Px(2295), Px(315));
    gTabela->hide();
    Command1 = new QPushButton(TextoRes(60), this);
    Command1->setDefault(true);
    Command1->setGeometry(Px(2378), Px(1260), Px(975), Px(375));
    botCancelar = new QToolButton(this);
    botCancelar->setToolTip(TextoRes(21596));
    botCancelar->setGeometry(Px(5300), Px(30), Px(315), Px(285));
    botCancelar->hide();
    connect(Command1, &QPushButton::clicked, this, [this] { estado_.cancela(); });
    connect(botCancelar, &QToolButton::clicked, this, [this] { estado_.cancela(); });
    defineAltura(1800);
    g_atual = this;
}

frmAdapta::~frmAdapta() = default;

frmAdapta* frmAdapta::atual() { return g_atual.data(); }

void frmAdapta::defineAltura(int twips) { setFixedHeight(Px(twips)); }

void frmAdapta::defineLarguraGauge(int twips) { SGauge->resize(Px(twips), SGauge->height()); }

void frmAdapta::defineMensagem(const QString& texto)
{
    Label1->setText(texto);
    Label1->repaint();
}

void frmAdapta::paintEvent(QPaintEvent* e)
{
    vgCarregado = true;
    QDialog::paintEvent(e);
}

void frmAdapta::changeEvent(QEvent* e)
{
    // keeps itself in front of its owner while its job runs
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        raise();
    QDialog::changeEvent(e);
}

frmMsgCol::frmMsgCol(QWidget* dono) : QDialog(dono, Qt::Tool)
{
    setWindowTitle(TextoRes(9855));
    setFixedSize(Px(5790), Px(4035));
    List1 = new QListWidget(this);
    List1->setGeometry(0, 0, Px(5775), Px(3180));
    botOk = new QPushButton(QStringLiteral("O K"), this);
    botOk->setGeometry((Px(5790) - 80) / 2, Px(3180) + 8, 80, 28);
    connect(botOk, &QPushButton::clicked, this, &QDialog::close);
    setAttribute(Qt::WA_DeleteOnClose);
}
