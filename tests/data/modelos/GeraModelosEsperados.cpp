// Prints the table of the model questions as the code answered them before the model
// catalogue (the catalogue's expectation): gera_modelos_esperados > modelos_esperados.tsv
#include "ModelosHoje.h"

#include <cstdio>

int main()
{
    const QByteArray t = modelosHoje::Tabela().toUtf8();
    std::fwrite(t.constData(), 1, size_t(t.size()), stdout);
    return 0;
}
