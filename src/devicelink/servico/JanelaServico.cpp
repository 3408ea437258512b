#include "JanelaServico.h"

#include <QLabel>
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
