#pragma once
// Texts, messages and settings as the desktop and grid tools see them.
// One small seam so the tools can be driven without a display and so the
// shell's own services can take over without touching the callers.
#include <QString>

namespace apoio {

// Resource text n in the current language (base 0 Portuguese, 30000 Spanish).
QString Texto(int numero);
void DefineLingua(int base);
int Lingua();

enum class Icone { Informacao, Exclamacao, Critico, Pergunta };

// Message boxes. The default shows QMessageBox; tests install a scripted one.
class Mensageiro
{
public:
    virtual ~Mensageiro() = default;
    virtual void mostra(const QString& texto, const QString& titulo, Icone icone) = 0;
    virtual bool perguntaSimNao(const QString& texto, const QString& titulo) = 0;
    virtual void bipe() = 0;

    static Mensageiro& atual();
    static void instala(Mensageiro* m); // nullptr restores the default
};

// Per-user settings, one section per group, values as texts.
class Registro
{
public:
    virtual ~Registro() = default;
    virtual QString le(const QString& secao, const QString& chave, const QString& padrao) = 0;
    virtual void grava(const QString& secao, const QString& chave, const QString& valor) = 0;

    static Registro& atual();
    static void instala(Registro* r); // nullptr restores the default
};

} // namespace apoio
