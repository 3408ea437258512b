#include "RestauracaoInterno.h"

#include <QSqlError>
#include <QSqlQuery>

namespace modArquivo {

namespace restauro {

const QStringList& TabelasDoEquipamento()
{
    static const QStringList t{QStringLiteral("TAB_TARIFA"), QStringLiteral("CH"),     QStringLiteral("COLETAS"),
                               QStringLiteral("MEDIDAS"),    QStringLiteral("MOV_ED"), QStringLiteral("MED_CONSUMO")};
    return t;
}

QString MarcaRestauro(const ColunaBanco&)
{
    return QStringLiteral("?");
}

namespace {

ModoRestauroArq ModoRestauroDe(const ColunaBanco& c, bool fixo, bool cliente)
{
    if (fixo)
        return ModoRestauroArq::Fixo;
    if (cliente)
        return ModoRestauroArq::Cliente;
    switch (c.genero) {
    case GeneroColuna::Inteiro:
    case GeneroColuna::Logico: return ModoRestauroArq::Inteiro;
    case GeneroColuna::Real: return ModoRestauroArq::Real;
    case GeneroColuna::Decimal: return ModoRestauroArq::Decimal;
    case GeneroColuna::DataHora: return ModoRestauroArq::Instante;
    case GeneroColuna::Texto:
    case GeneroColuna::Char: return ModoRestauroArq::Texto;
    default: return ModoRestauroArq::Geral;
    }
}

}  // namespace

PlanoRestauro PlanejaRestauro(const ComandoSQLite& origem, const QString& tabela, const QList<ColunaBanco>& colunasBanco,
                              const QMap<QString, QVariant>& fixos, bool mapeiaCliente)
{
    PlanoRestauro plano;
    QStringList nomes, marcas;
    for (const ColunaBanco& c : colunasBanco) {
        const int i = origem.indice(c.nome);
        const bool fixo = fixos.contains(c.nome);
        if (i < 0 && !fixo)
            continue;
        const ModoRestauroArq m = ModoRestauroDe(c, fixo, mapeiaCliente && c.nome == QLatin1String("CLIENTE"));
        plano.colunas.push_back({c, i, m});
        nomes << c.nome;
        marcas << MarcaRestauro(c);
    }
    plano.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(tabela, nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(',')));
    return plano;
}

}  // namespace restauro

const TabelaBanco* Restauracao::tabelaBanco(const QString& tabela)
{
    auto it = tabelasBanco_.constFind(tabela.toUpper());
    if (it == tabelasBanco_.cend()) {
        QString e;
        if (!LeTabelasBanco(banco_, {tabela}, &tabelasBanco_, &e)) {
            erro_ = QStringLiteral("%1: %2").arg(tabela, e);
            return nullptr;
        }
        it = tabelasBanco_.constFind(tabela.toUpper());
    }
    if (!it->erro.isEmpty()) {
        erro_ = it->erro;
        return nullptr;
    }
    return &*it;
}

}  // namespace modArquivo
