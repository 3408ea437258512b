// Prints the tables of the model questions as the code answered them before the model
// catalogue (the catalogue's expectation):
//   gera_modelos_esperados > modelos_esperados.tsv        one line per model
//   gera_modelos_esperados nomes > nomes_esperados.tsv    the names that are no model's code
#include "ModelosHoje.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool nomes = argc > 1 && std::strcmp(argv[1], "nomes") == 0;
    const QByteArray t =
        modelosHoje::Tabela(nomes ? modelosHoje::OutrosNomes() : modelosHoje::NomesDosModelos()).toUtf8();
    std::fwrite(t.constData(), 1, size_t(t.size()), stdout);
    return 0;
}
