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

bool Restauracao::chaveDaTabela(const QString& tabela, QStringList* nomes, QStringList* colunas)
{
    if (!nomesChave_.contains(tabela)) {
        QSqlQuery q(banco_);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME), TRIM(RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS"
                                 " WHERE RDB$RELATION_NAME=? AND RDB$CONSTRAINT_TYPE='PRIMARY KEY'"));
        q.addBindValue(tabela);
        if (!q.exec()) {
            erro_ = QStringLiteral("%1: %2").arg(tabela, q.lastError().text());
            return false;
        }
        QStringList n;
        if (q.next())
            n << q.value(0).toString() << q.value(1).toString();
        QString e;
        const QStringList c = ChavePrimaria(banco_, tabela, &e);
        if (!e.isEmpty()) {
            erro_ = QStringLiteral("%1: %2").arg(tabela, e);
            return false;
        }
        nomesChave_.insert(tabela, n);
        colunasChave_.insert(tabela, c);
    }
    *nomes = nomesChave_.value(tabela);
    *colunas = colunasChave_.value(tabela);
    return true;
}

}  // namespace modArquivo
