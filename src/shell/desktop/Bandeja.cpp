#include "Bandeja.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWindowStateChangeEvent>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

Bandeja& Bandeja::instancia()
{
    static Bandeja b;
    return b;
}

Bandeja::Bandeja() = default;

bool Bandeja::disponivel() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QSystemTrayIcon* Bandeja::icone()
{
    if (!tray_) {
        tray_ = new QSystemTrayIcon(this);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::Context
                || r == QSystemTrayIcon::DoubleClick)
                emit ativado();
        });
    }
    return tray_;
}

// The icon set, else the program's, else a stock one: an empty tray slot would leave
// a hidden window with nothing to click.
QIcon Bandeja::iconeMostrado() const
{
    if (!iconeDefinido_.isNull())
        return iconeDefinido_;
    if (!QApplication::windowIcon().isNull())
        return QApplication::windowIcon();
    return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
}

void Bandeja::defineIcone(const QIcon& icone)
{
    iconeDefinido_ = icone;
    if (tray_)
        tray_->setIcon(iconeMostrado());
}

void Bandeja::defineDica(const QString& dica)
{
    dica_ = dica;
    if (tray_)
        tray_->setToolTip(dica);
    if (substituindo_)
        substituindo_->setWindowTitle(dica);
}

void Bandeja::AdicionaIconeBandeja(QWidget* janela)
{
    if (disponivel()) {
        QSystemTrayIcon* t = icone();
        t->setIcon(iconeMostrado());
        t->setToolTip(dica_);
        t->show();
        return;
    }
    // No tray: the window itself stands in, minimised; bringing it back counts as a click.
    if (substituindo_ && substituindo_ != janela)
        substituindo_->removeEventFilter(this);
    substituindo_ = janela;
    if (janela)
        janela->installEventFilter(this);
}

void Bandeja::RemoveIconeBandeja(QWidget* janela)
{
    if (tray_)
        tray_->hide();
    if (substituindo_) {
        substituindo_->removeEventFilter(this);
        substituindo_ = nullptr;
    }
}

void Bandeja::MostraBalao(const QString& texto)
{
    const QString balao = texto.left(TamanhoBalao);
    if (tray_ && tray_->isVisible() && !balao.isEmpty())
        tray_->showMessage(dica_.left(64), balao, QSystemTrayIcon::Information);
}

bool Bandeja::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == substituindo_ && ev->type() == QEvent::WindowStateChange) {
        auto* antes = static_cast<QWindowStateChangeEvent*>(ev);
        if ((antes->oldState() & Qt::WindowMinimized) && !substituindo_->isMinimized())
            emit ativado();
    }
    return QObject::eventFilter(obj, ev);
}

void OcultaJanela(QWidget* janela)
{
    if (!janela)
        return;
    if (Bandeja::instancia().disponivel())
        janela->hide();
    else
        janela->showMinimized();
}

void MostraJanela(QWidget* janela)
{
    if (!janela)
        return;
    janela->show();
}

void RestauraDaBandeja()
{
    QMainWindow* principal = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(w); m && !principal)
            principal = m;
    if (!principal)
        return;
    principal->showNormal();
    principal->raise();
    principal->activateWindow();
}
