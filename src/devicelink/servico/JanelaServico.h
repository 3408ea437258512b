#pragma once
// The common frame of the support windows: a dialog with the link's status bar
// (the panels of PainelLink).
#include "ContextoLink.h"
#include "clsMascara.h"

#include <QDialog>
#include <QHash>
#include <QMap>

class QLabel;
class QLineEdit;
class QStatusBar;

class JanelaServico : public QDialog, public JanelaLink {
    Q_OBJECT
public:
    explicit JanelaServico(QWidget* principal = nullptr);
    void DefinePainel(PainelLink painel, const QString& texto) override;
    QString Painel(PainelLink painel) const override;

    bool eventFilter(QObject* o, QEvent* e) override;

protected:
    void showEvent(QShowEvent* e) override;
    QStatusBar* sBar() const { return m_sBar; }
    // A number box of the window's box array ("EdBox" and its index): the mask takes its
    // keys, and leaving it pads the number with zeros.
    void MascaraCaixa(QLineEdit* caixa, int indice, const QString& mascara, int tipo);
    clsMascara vgMascara;

private:
    QStatusBar* m_sBar;
    QMap<PainelLink, QLabel*> m_paineis;
    bool m_semBotaoPadrao = false;
};
