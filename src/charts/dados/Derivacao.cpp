#include "Derivacao.h"

namespace dadosGraf {

bool GeracaoHabilitada(const QString& modelo, const QString& versao) { return false; }

ValoresLinha DerivaLinha(const LinhaMedida& linha, const OpcoesDerivacao& opcoes) { return {}; }

AcumuladorLinhas::AcumuladorLinhas(QString eveFalta, QString eveRetorno, int segundoDoDiaNoInicio)
    : eveFalta_(std::move(eveFalta)), eveRetorno_(std::move(eveRetorno)),
      segundoDoDiaNoInicio_(segundoDoDiaNoInicio)
{
}

void AcumuladorLinhas::Avanca(const LinhaMedida& linha, ValoresLinha& v) {}

}  // namespace dadosGraf
