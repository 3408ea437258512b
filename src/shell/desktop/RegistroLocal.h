#pragma once
// Per-user settings as the desktop and grid tools read and write them: one section per
// group, values as texts. By default the shell's settings store (LeConfig/GravaConfig);
// tests install a map so that nothing touches the user's real settings.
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

// In memory, for tests.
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
