#pragma once
// A window's status bar kept in memory, with every text each panel showed: what a test
// reads of a link's notices when no window is open.
#include "ContextoLink.h"

#include <QHash>
#include <QStringList>

class JanelaLinkMemoria : public JanelaLink {
public:
    void DefinePainel(const QString& chave, const QString& texto) override
    {
        paineis_[chave] = texto;
        historico_[chave].append(texto);
    }
    QString Painel(const QString& chave) const override { return paineis_.value(chave); }
    QStringList historico(const QString& chave) const { return historico_.value(chave); }

private:
    QHash<QString, QString> paineis_;
    QHash<QString, QStringList> historico_;
};
