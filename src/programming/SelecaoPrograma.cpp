/*
 * Turns an equipment selection into link parameters and lays the stored programme text over the
 * starting form values.
 */
#include "SelecaoPrograma.h"

namespace Programacao {

SelecaoLink SelecaoLinkDe(const SelecaoEquip& s, int codigo)
{
    return {.ref = s.ref, .serie = s.serie, .codigo = codigo, .meio = s.meio, .ender = s.ender,
            .tipoEquip = s.tipoEquip, .velocidade = s.velocidade, .ip = s.ip, .porta = s.porta};
}

CopiaGravada LeCopiaGravada(const QSqlDatabase& db, int codigo, const DadosModelo& d)
{
    CopiaGravada c;
    c.dados = d;
    const QString texto = LeProgramaGravado(db, codigo).value_or(QString());
    const Itens itens = LeTextoPrograma(texto);
    // Without items the values stay at Iniciais() and resultado keeps its false flags, so d's
    // version stands.
    if (!itens.isEmpty())
        c.resultado = AplicaItensPrograma(itens, c.valores);
    if (c.resultado.versaoLida)
        c.dados.versao = c.valores.versao;
    return c;
}

}  // namespace Programacao
