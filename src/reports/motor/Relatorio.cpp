#include "Relatorio.h"
namespace motor {
struct Relatorio::Dados {};
struct Documento::Dados {};
Relatorio::Relatorio() = default;
Relatorio::~Relatorio() = default;
Documento::Documento() = default;
Documento::~Documento() = default;
}
