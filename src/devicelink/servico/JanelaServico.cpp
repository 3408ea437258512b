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
    for (const char* c : {"stat", "prot", "dhc"}) {
        auto* p = new QLabel(this);
        p->setObjectName(QLatin1String(c));
        m_sBar->addWidget(p, QLatin1String(c) == QLatin1String("stat") ? 3 : 1);
        m_paineis.insert(QLatin1String(c), p);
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
    if (e->type() == QEvent::FocusIn) {
        vgMascara.setControle(caixa);
    } else if (e->type() == QEvent::FocusOut) {
        vgMascara.AjustaMascara(caixa);
    } else if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool apaga = k->key() == Qt::Key_Backspace && !(k->modifiers() & ~Qt::KeypadModifier);
        if (apaga || (!k->text().isEmpty() && k->text().at(0).unicode() >= 32)) {
            if (vgMascara.NControle() != vgMascara.indiceDe(caixa))
                vgMascara.setControle(caixa);
            // The mask applies the key to the box itself; Backspace too, so that a literal
            // it takes away comes back.
            vgMascara.AscTecla(this, apaga ? 8 : k->text().at(0).unicode());
            return true;
        }
        // Enter moves on to the next field; it never presses one of the window's buttons.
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

void JanelaServico::DefinePainel(const QString& chave, const QString& texto)
{
    if (QLabel* p = m_paineis.value(chave))
        p->setText(texto);
}

QString JanelaServico::Painel(const QString& chave) const
{
    const QLabel* p = m_paineis.value(chave);
    return p ? p->text() : QString();
}
