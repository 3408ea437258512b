#include "RegistroLocal.h"

#include <QSettings>

namespace {

class RegistroArquivo : public RegistroLocal
{
public:
    QString le(const QString& secao, const QString& chave, const QString& padrao) override
    {
        return ajustes().value(secao + u'/' + chave, padrao).toString();
    }
    void grava(const QString& secao, const QString& chave, const QString& valor) override
    {
        ajustes().setValue(secao + u'/' + chave, valor);
    }

private:
    static QSettings& ajustes()
    {
        static QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quelmar"),
                           QStringLiteral("Quelmar"));
        return s;
    }
};

RegistroArquivo g_arquivo;
RegistroLocal* g_instalado = nullptr;

} // namespace

RegistroLocal& RegistroLocal::atual() { return g_instalado ? *g_instalado : g_arquivo; }
void RegistroLocal::instala(RegistroLocal* r) { g_instalado = r; }
