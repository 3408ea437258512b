#include "SelecaoPrograma.h"

namespace Programacao {

SelecaoLink SelecaoLinkDe(const SelecaoEquip& s, int codigo)
{
    SelecaoLink sel;
    sel.ref = s.ref;
    sel.serie = s.serie;
    sel.codigo = codigo;
    sel.meio = s.meio;
    sel.ender = s.ender;
    sel.ip = s.ip;
    sel.porta = s.porta;
    sel.tipoEquip = s.tipoEquip;
    sel.velocidade = s.velocidade;
    return sel;
}

CopiaGravada LeCopiaGravada(const QSqlDatabase& db, int codigo, const DadosModelo& d)
{
    CopiaGravada c;
    c.dados = d;
    const QString texto = LeProgramaGravado(db, codigo).value_or(QString());
    const Itens itens = LeTextoPrograma(texto);
    if (!itens.isEmpty())
        c.resultado = AplicaItensPrograma(itens, c.valores);
    if (c.resultado.versaoLida)
        c.dados.versao = c.valores.versao;
    return c;
}

}  // namespace Programacao
