#pragma once
// A window's status bar kept in memory, with every text each panel showed: what a test
// reads of a link's notices when no window is open.
#include "ContextoLink.h"

#include <QMap>
#include <QStringList>

class JanelaLinkMemoria : public JanelaLink {
public:
    void DefinePainel(PainelLink painel, const QString& texto) override
    {
        paineis_[painel] = texto;
        historico_[painel].append(texto);
    }
    QString Painel(PainelLink painel) const override { return paineis_.value(painel); }
    QStringList historico(PainelLink painel) const { return historico_.value(painel); }

private:
    QMap<PainelLink, QString> paineis_;
    QMap<PainelLink, QStringList> historico_;
};
