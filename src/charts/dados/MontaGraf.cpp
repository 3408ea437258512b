#include "MontaGraf.h"

namespace dadosGraf {

std::unique_ptr<FonteLinhas> AbreMedidas(const QSqlDatabase& db, const Equipamento& equip,
                                         const QDateTime& inicio, const QDateTime& fim, QString* erro)
{
    return {};
}
bool QuantidadeSemFonte(int n) { return n == 9 || n == 11 || n == 14 || n == 23; }
ResultadoMontagem MontaGrafMed(const PedidoGraf& pedido, FonteLinhas& fonte, const Progresso& progresso) { return {}; }
ResultadoMontagem MontaGrafMed(const QSqlDatabase& db, const PedidoGraf& pedido, const Progresso& progresso) { return {}; }
ErroSobreposicao ConfereSobreposicao(const QString& vSel) { return ErroSobreposicao::Nenhum; }
ResultadoMontagem MontaGrafSPMed(const PedidoGraf& pedido, FonteLinhas& fonte, const Progresso& progresso) { return {}; }
ResultadoMontagem MontaGrafSPMed(const QSqlDatabase& db, const PedidoGraf& pedido, const Progresso& progresso) { return {}; }
const std::vector<int>& QuantidadesSobrepostas()
{
    static const std::vector<int> q{1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22};
    return q;
}

}  // namespace dadosGraf
