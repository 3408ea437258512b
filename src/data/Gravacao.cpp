#include "Gravacao.h"

#include "Nativo.h"

#include <QSqlQuery>
#include <limits>

namespace modData {

struct Gravacao::Dados {
    std::unique_ptr<nativo::Escrita> nativa;  // Firebird
    std::unique_ptr<QSqlQuery> qt;             // any other driver
    int proxima = 0;                           // where addBindValue puts its value
    bool foraNulo = false;
    bool falhouPreparo = false;  // exec then keeps the prepare's error
};

Gravacao::Gravacao(const QSqlDatabase& db) : d(std::make_unique<Dados>())
{
    if (db.driverName() == QLatin1String("QIBASE"))
        d->nativa = std::make_unique<nativo::Escrita>(db);
    else
        d->qt = std::make_unique<QSqlQuery>(db);
}

Gravacao::~Gravacao() = default;
Gravacao::Gravacao(Gravacao&&) noexcept = default;
Gravacao& Gravacao::operator=(Gravacao&&) noexcept = default;

bool Gravacao::nativa() const { return d->nativa != nullptr; }

bool Gravacao::prepare(const QString& sql)
{
    d->proxima = 0;
    if (d->nativa) {
        d->nativa->foraDaFaixaComoNulo(d->foraNulo);
        d->falhouPreparo = !d->nativa->prepara(sql);
        return !d->falhouPreparo;
    }
    return d->qt->prepare(sql);
}

void Gravacao::bindValue(int posicao, const QVariant& valor)
{
    if (d->nativa)
        d->nativa->liga(posicao, valor);
    else
        d->qt->bindValue(posicao, valor);
}

void Gravacao::bindValue(const QString& nome, const QVariant& valor)
{
    if (d->nativa)
        d->nativa->liga(nome, valor);
    else
        d->qt->bindValue(nome, valor);
}

void Gravacao::addBindValue(const QVariant& valor)
{
    if (d->nativa)
        d->nativa->liga(d->proxima++, valor);
    else
        d->qt->addBindValue(valor);
}

bool Gravacao::exec()
{
    d->proxima = 0;
    if (d->nativa)
        return !d->falhouPreparo && d->nativa->executa();
    return d->qt->exec();
}

bool Gravacao::exec(const QString& sql)
{
    if (!d->nativa)
        return d->qt->exec(sql);
    return prepare(sql) && exec();
}

void Gravacao::foraDaFaixaComoNulo(bool nulo) { d->foraNulo = nulo; }

QSqlError Gravacao::lastError() const { return d->nativa ? d->nativa->erro() : d->qt->lastError(); }

int Gravacao::numRowsAffected()
{
    if (!d->nativa)
        return d->qt->numRowsAffected();
    const qint64 n = d->nativa->linhasAfetadas();
    return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(n);
}

}  // namespace modData
