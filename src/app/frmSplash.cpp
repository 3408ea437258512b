#include "frmSplash.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

frmSplash::frmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(460, 260);
    setStyleSheet(QStringLiteral("frmSplash { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1f3b5a, "
                                 "stop:1 #0b1624); } QLabel { color: white; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto* l = new QVBoxLayout(this);
    auto* produto = new QLabel(QStringLiteral(" Quelmar "), this);
    QFont f = produto->font();
    f.setPointSize(28);
    f.setBold(true);
    produto->setFont(f);
    produto->setAlignment(Qt::AlignCenter);
    lbVersao = new QLabel(QStringLiteral(" v ") + QCoreApplication::applicationVersion() + QLatin1Char(' '), this);
    lbVersao->setAlignment(Qt::AlignCenter);
    lbEmpresa = new QLabel(this);
    lbEmpresa->setAlignment(Qt::AlignCenter);
    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setAlignment(Qt::AlignCenter);
    lbStatus->setFont(QFont(QStringLiteral("Lucida Sans"), 9));
    l->addStretch();
    l->addWidget(produto);
    l->addWidget(lbVersao);
    l->addWidget(lbEmpresa);
    l->addStretch();
    l->addWidget(lbStatus);
    if (QScreen* s = screen())
        move(s->geometry().center() - rect().center());
}

void frmSplash::defineStatus(const QString& texto)
{
    lbStatus->setText(texto);
    lbStatus->repaint();
}
