#pragma once
// The common frame of the support windows: a dialog with the link's status bar
// (panels "stat", "prot" and "dhc").
#include "ContextoLink.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QStatusBar;

class JanelaServico : public QDialog, public JanelaLink {
    Q_OBJECT
public:
    explicit JanelaServico(QWidget* principal = nullptr);
    void DefinePainel(const QString& chave, const QString& texto) override;
    QString Painel(const QString& chave) const override;

protected:
    QStatusBar* sBar() const { return m_sBar; }

private:
    QStatusBar* m_sBar;
    QHash<QString, QLabel*> m_paineis;
};
