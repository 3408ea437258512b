#pragma once
// Per-user settings held in memory, so that a test touches nothing of the user's real
// settings (install it with RegistroLocal::instala).
#include "shell/desktop/RegistroLocal.h"

#include <QHash>
#include <QString>

class RegistroMemoria : public RegistroLocal
{
public:
    QString le(const QString& secao, const QString& chave, const QString& padrao) override
    {
        return valores.value(secao + u'/' + chave, padrao);
    }
    void grava(const QString& secao, const QString& chave, const QString& valor) override
    {
        valores.insert(secao + u'/' + chave, valor);
    }
    QHash<QString, QString> valores;
};
