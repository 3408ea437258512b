/*
 * Shows a pop-up calculator for an edit control and writes the result back into it. A single
 * instance is reused: the opener sets the owner control and Tag, then calls IniciaCalc. Clicks and
 * keys both end in Pressiona, which passes the button number to m_calc and lets atualiza copy the
 * new state to the screen. Confirming or pressing Escape hides the window while the owner is still
 * registered, because hideEvent reports the closing to it; the owner is cleared only afterwards.
 */
#include "frmCalc.h"

#include "ModFennick.h"
#include "Teclas.h"
#include "gMask.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

namespace {
// The shared instance; the destructor resets it, so a later instancia() builds a new window
// instead of returning a dead pointer.
frmCalc* g_calc = nullptr;
}

frmCalc* frmCalc::instancia()
{
    if (!g_calc)
        g_calc = new frmCalc();
    return g_calc;
}

// Null when no calculator has been created; unlike instancia(), it never creates one.
frmCalc* frmCalc::existente() { return g_calc; }

frmCalc::frmCalc() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmCalc"));
    auto* grade = new QGridLayout(this);
    grade->setContentsMargins(4, 4, 4, 4);
    grade->setSpacing(1);
    m_lab = new QLabel(this);
    m_lab->setObjectName(QStringLiteral("lab"));
    m_lab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lab->setAutoFillBackground(true);
    m_lab->setFrameShape(QFrame::Box);
    QPalette p = m_lab->palette();
    p.setColor(QPalette::Window, Qt::white);
    m_lab->setPalette(p);
    // A child of the display, outside the grid, so the memory mark lies over the display's top
    // left corner.
    m_labMemo = new QLabel(m_lab);
    m_labMemo->setObjectName(QStringLiteral("labMemo"));
    QFont fm(QStringLiteral("Arial"));
    fm.setPointSizeF(6.75);
    m_labMemo->setFont(fm);
    QPalette pm = m_labMemo->palette();
    pm.setColor(QPalette::WindowText, Qt::blue);
    m_labMemo->setPalette(pm);
    m_labMemo->move(2, 1);
    grade->addWidget(m_lab, 0, 0, 1, 5);

    // The index is the button number used by m_bot, Pressiona and atualiza, so all of them must
    // agree. Columns count from 1 and are reduced by one when placed; row 0 belongs to the
    // display.
    struct Lugar { int indice; const char* rotulo; int coluna, linha; };
    const Lugar lugares[] = {
        {24, "\u2714", 5, 1}, {12, "MR", 1, 1}, {13, "M-", 2, 1}, {14, "M+", 3, 1}, {15, "MC", 4, 1},
        {16, "\u00B1", 1, 2}, {17, "%", 1, 3}, {18, "\u221A", 1, 4}, {19, "C", 1, 5},
        {9, "7", 2, 2}, {10, "8", 3, 2}, {11, "9", 4, 2}, {6, "4", 2, 3}, {7, "5", 3, 3}, {8, "6", 4, 3},
        {3, "1", 2, 4}, {4, "2", 3, 4}, {5, "3", 4, 4}, {2, "0", 2, 5}, {1, ",", 3, 5}, {0, "=", 4, 5},
        {20, "\u00F7", 5, 2}, {21, "\u00D7", 5, 3}, {22, "-", 5, 4}, {23, "+", 5, 5}};
    for (const Lugar& l : lugares) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("bot%1").arg(l.indice));
        b->setText(QString::fromUtf8(l.rotulo));
        b->setMinimumSize(20, l.linha == 1 ? 13 : 16);
        b->setFocusPolicy(Qt::StrongFocus);
        // Copied to a local so that the click handler keeps its own number after the loop variable
        // is gone.
        const int indice = l.indice;
        connect(b, &QToolButton::clicked, this, [this, indice] { Pressiona(indice); });
        grade->addWidget(b, l.linha, l.coluna - 1);
        m_bot[indice] = b;
    }
    modFennick::calculadoraCarregada() = true;
    adjustSize();
}

frmCalc::~frmCalc()
{
    modFennick::calculadoraCarregada() = false;
    g_calc = nullptr;
}

void frmCalc::IniciaCalc()
{
    // Tag holds the starting value and, after an optional "|", a second text: "12,5|3" starts with
    // "12,5" and "3", while "12,5" alone passes an empty second text.
    const int p = Tag.indexOf(QLatin1Char('|'));
    m_calc.Inicia(p < 0 ? Tag : Tag.left(p), p < 0 ? QString() : Tag.mid(p + 1));
    // Set at each start because the window outlives changes of the regional settings.
    m_bot[1]->setText(modFennick::regional().sepDecimal);
    // Must come before the loop, since it sets the same memory buttons from the calculator's state
    // and would undo their disabling.
    atualiza();
    // A calculation starts with the memory keys off, whatever the value it starts from.
    for (int b : {int(Calculadora::MR), int(Calculadora::MMenos), int(Calculadora::MMais), int(Calculadora::MC)})
        m_bot[b]->setEnabled(false);
}

// The enabled states set here also decide which keys count, because keyPressEvent ignores a key
// whose button is disabled.
void frmCalc::atualiza()
{
    m_lab->setText(m_calc.display());
    m_bot[1]->setEnabled(m_calc.decimalHabilitado());
    m_bot[18]->setEnabled(m_calc.raizHabilitada());
    m_bot[12]->setEnabled(m_calc.memoriaHabilitada());
    m_bot[15]->setEnabled(m_calc.memoriaHabilitada());
    m_bot[13]->setEnabled(m_calc.somaMemoriaHabilitada());
    m_bot[14]->setEnabled(m_calc.somaMemoriaHabilitada());
    m_labMemo->setText(m_calc.indicadorMemoria());
    m_labMemo->adjustSize();
    // A clicked button takes the focus, so it is handed back after each press.
    m_bot[24]->setFocus(); // Enter confirms
}

void frmCalc::Pressiona(int botao)
{
    // On an error the window stays open with its owner, and the user can correct the calculation.
    if (botao == Calculadora::Confirma) {
        // an error shown in the display is never written into the control
        if (m_calc.emErro()) {
            QApplication::beep();
            return;
        }
        gMask* dono = modFennick::controleDono();
        const QString texto = m_calc.display();
        // Hiding runs hideEvent at once, which needs the owner still registered; clearing it
        // earlier would skip the owner's popupFechou.
        Descarrega(dono);
        if (dono) {
            dono->VoltaFoco();
            dono->setText(texto);
        }
        modFennick::defineControleDono(nullptr);
        return;
    }
    m_calc.Pressiona(botao);
    atualiza();
}

// Only hides the window; the instance and its buttons stay for the next use.
void frmCalc::Descarrega(gMask* Ct)
{
    Q_UNUSED(Ct);
    if (isVisible())
        hide();
}

void frmCalc::keyPressEvent(QKeyEvent* e)
{
    const int codigo = CodigoTecla(e);
    // Escape closes like a confirmation but leaves the owner's text alone.
    if (codigo == 27) {
        gMask* dono = modFennick::controleDono();
        Descarrega(dono);
        if (dono)
            dono->VoltaFoco();
        modFennick::defineControleDono(nullptr);
        return;
    }
    if (codigo == 13) {
        Pressiona(Calculadora::Confirma);
        return;
    }
    // A negative number means that the key has no button.
    const int b = Calculadora::BotaoDaTecla(codigo);
    if (b >= 0 && m_bot[b]->isEnabled())
        Pressiona(b);
}

void frmCalc::mousePressEvent(QMouseEvent* e)
{
    if (!rect().contains(e->position().toPoint())) {
        gMask* dono = modFennick::controleDono();
        // The press outside closes the pop-up, and Qt may then replay it to the widget below. On
        // the owner's own button that replay could open the calculator again, so it is switched
        // off for this press.
        if (dono && dono->botao()->isVisible() &&
            dono->botao()->rect().contains(dono->botao()->mapFromGlobal(e->globalPosition().toPoint())))
            setAttribute(Qt::WA_NoMouseReplay);
    }
    QWidget::mousePressEvent(e);
}

void frmCalc::hideEvent(QHideEvent* e)
{
    // Restored at every hide, so that the next outside click elsewhere is replayed as usual.
    setAttribute(Qt::WA_NoMouseReplay, false);
    if (gMask* dono = modFennick::controleDono())
        dono->popupFechou(this, true);
    QWidget::hideEvent(e);
}

void frmCalc::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    // The pens are centred on the edges, so about half of their width is visible: white at the top
    // and left, black at the bottom and right, for a raised look.
    p.setPen(QPen(Qt::white, 4));
    p.drawLine(0, 0, width(), 0);
    p.drawLine(0, 0, 0, height());
    p.setPen(QPen(Qt::black, 4));
    p.drawLine(0, height(), width(), height());
    p.drawLine(width(), 0, width(), height());
}
