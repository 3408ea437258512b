#pragma once
// Per-user settings as the desktop and grid tools read and write them: one section per
// group, values as texts. By default the shell's settings store (LeConfig/GravaConfig);
// tests install one of their own so that nothing touches the user's real settings.
#include <QHash>
#include <QString>

class RegistroLocal
{
public:
    virtual ~RegistroLocal() = default;
    virtual QString le(const QString& secao, const QString& chave, const QString& padrao) = 0;
    virtual void grava(const QString& secao, const QString& chave, const QString& valor) = 0;

    static RegistroLocal& atual();
    static void instala(RegistroLocal* r); // nullptr restores the settings store
};
