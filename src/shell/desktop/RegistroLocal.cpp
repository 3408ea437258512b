#include "RegistroLocal.h"

#include "Configuracao.h"

namespace {

class RegistroConfig : public RegistroLocal
{
public:
    QString le(const QString& secao, const QString& chave, const QString& padrao) override
    {
        return LeConfig(secao, chave, padrao);
    }
    void grava(const QString& secao, const QString& chave, const QString& valor) override
    {
        GravaConfig(secao, chave, valor);
    }
};

RegistroConfig g_config;
RegistroLocal* g_instalado = nullptr;

} // namespace

RegistroLocal& RegistroLocal::atual() { return g_instalado ? *g_instalado : g_config; }
void RegistroLocal::instala(RegistroLocal* r) { g_instalado = r; }
