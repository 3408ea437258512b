// The formula functions, called through the library's entry point as the report layer does.
#include "Amostra.h"

#include "crUFLDorvin.h"

#include <QDateTime>

namespace {

// One call by function name, with its arguments in the order the function takes them.
struct Chamada
{
    const char* funcao;
    QVariantList argumentos;
};

// Exact, case-sensitive search of the library's function table; nullptr when the name is not
// there.
const crUFLFuncao* procura(const crUFLBiblioteca* b, const char* nome)
{
    for (int i = 0; i < b->quantidade; ++i)
        if (qstrcmp(b->funcoes[i].nome, nome) == 0)
            return &b->funcoes[i];
    return nullptr;
}

// Formula functions have no widget to place, but callers run this pointer without checking it, so
// it must exist.
void montacrUFLDorvin(QWidget*) {}

// Never touches the form, so it may be called with nullptr.
QStringList descrevecrUFLDorvin(QWidget*)
{
    // Some inputs sit on edges: a Null argument, which LPad answers with error 94; a span of 25 h
    // 30 min across midnight; and 90061 seconds, which is one day, one hour, one minute and one
    // second.
    const Chamada chamadas[] = {
        {"LPad", {2.5, 12, QStringLiteral("0")}},
        {"LPad", {QVariant(), 12, QStringLiteral("0")}},
        {"LPad", {QDate(2024, 3, 5), 12, QStringLiteral(" ")}},
        {"LPad", {QDateTime(QDate(2024, 3, 5), QTime(8, 30)), 20, QStringLiteral("*")}},
        {"LPad", {true, 6, QStringLiteral("_")}},
        {"InvBits", {QVariant()}},
        {"HextoNumber", {QStringLiteral("FF")}},
        {"DiffDate", {QStringLiteral("05/03/2024 08:00:00"), QStringLiteral("05/03/2024 08:01:30")}},
        {"DifSecToTime", {QDate(2024, 3, 5), QStringLiteral("08:00"), QDate(2024, 3, 6), QStringLiteral("09:30")}},
        {"ConvertDecToBaseN", {255.0, 16}},
        {"SecToTime", {90061}},
    };
    const crUFLBiblioteca* b = crUFLFuncoes();
    QStringList linhas;
    // One instance serves all the calls and goes back to the same library after the loop.
    void* instancia = b->criaInstancia();
    for (const Chamada& c : chamadas) {
        // The function receives a writable pointer, so it works on a copy and the line below
        // prints the arguments as they were given.
        QVariantList argumentos = c.argumentos;
        QVariant resultado;
        QString erro;
        const crUFLFuncao* f = procura(b, c.funcao);
        // Zero means success. A name missing from the table gives -1 and appears as "erro -1" in
        // the text instead of stopping the sample.
        const int numero = f ? f->chama(instancia, argumentos.data(), &resultado, &erro) : -1;
        QStringList textos;
        for (const QVariant& a : c.argumentos)
            textos << (a.isNull() ? QStringLiteral("Null") : a.toString());
        linhas << QStringLiteral("%1(%2) -> %3 [%4]")
                      .arg(QString::fromUtf8(c.funcao), textos.join(u';'),
                           numero == 0 ? resultado.toString() : QStringLiteral("erro %1").arg(numero), erro);
    }
    b->liberaInstancia(instancia);
    return linhas;
}

} // namespace

Amostra amostra_crUFLDorvin() { return {montacrUFLDorvin, descrevecrUFLDorvin}; }
