#include "JanelaServico.h"

#include "Sistema.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

JanelaServico::JanelaServico(QWidget* principal) : QDialog(principal)
{
    m_sBar = new QStatusBar(this);
    m_sBar->setSizeGripEnabled(false);
    for (const PainelLink c : {PainelLink::Stat, PainelLink::Prot, PainelLink::Dhc}) {
        auto* p = new QLabel(this);
        p->setObjectName(NomePainel(c));
        m_sBar->addWidget(p, c == PainelLink::Stat ? 3 : 1);
        m_paineis.insert(c, p);
    }
    vgMascara.Inicializa(QStringLiteral("EdBox"));
}

void JanelaServico::MascaraCaixa(QLineEdit* caixa, int indice, const QString& mascara, int tipo)
{
    caixa->setObjectName(QStringLiteral("EdBox%1").arg(indice));
    caixa->setProperty("Index", indice);
    caixa->setMaxLength(int(mascara.size()));
    vgMascara.Mascara(indice, mascara, tipo);
    caixa->installEventFilter(this);
}

bool JanelaServico::eventFilter(QObject* o, QEvent* e)
{
    auto* caixa = qobject_cast<QLineEdit*>(o);
    if (!caixa || !caixa->property("Index").isValid())
        return QDialog::eventFilter(o, e);
    // A typed key goes to the box through the mask alone.
    const clsMascara::Efeito efeito = vgMascara.TrataEvento(this, caixa, e);
    if (efeito == clsMascara::Efeito::TeclaConsumida || efeito == clsMascara::Efeito::TeclaLivre)
        return true;
    // Enter moves on to the next field; it never presses one of the window's buttons.
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (TeclaCampo(k->key(), k->modifiers(), caixa))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

void JanelaServico::showEvent(QShowEvent* e)
{
    // Before the dialog would pick a button of its own for Enter: every button is in place.
    if (!m_semBotaoPadrao) {
        m_semBotaoPadrao = true;
        DialogoSemBotaoPadrao(this);
    }
    QDialog::showEvent(e);
}

void JanelaServico::DefinePainel(PainelLink painel, const QString& texto)
{
    if (QLabel* p = m_paineis.value(painel))
        p->setText(texto);
}

QString JanelaServico::Painel(PainelLink painel) const
{
    const QLabel* p = m_paineis.value(painel);
    return p ? p->text() : QString();
}
