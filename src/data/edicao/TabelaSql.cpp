#include "data/edicao/TabelaSql.h"

#include "Dialeto.h"
#include "Gravacao.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

namespace {

QString Citado(const QSqlDatabase& db, const QString& nome)
{
    return db.driver()->escapeIdentifier(nome, QSqlDriver::FieldName);
}

} // namespace

ErroRegistro TabelaSql::Traduz(const QSqlError& e)
{
    const int sqlcode = CodigoErroBanco(e);
    const QString texto = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    switch (ClassificaErro(e)) {
    case TipoErroBanco::Bloqueio:
        return ErroRegistro(ErrosRegistro::Bloqueado, texto);
    case TipoErroBanco::ChaveEstrangeira:
        return ErroRegistro(ErrosRegistro::Referenciado, texto);
    case TipoErroBanco::Duplicado:
        return ErroRegistro(ErrosRegistro::ChaveDuplicada, texto);
    case TipoErroBanco::AlteradoPorOutro:
        return ErroRegistro(ErrosRegistro::AlteradoPorOutro, texto);
    case TipoErroBanco::ExcluidoPorOutro:
        return ErroRegistro(ErrosRegistro::ExcluidoPorOutro, texto);
    default:
        return ErroRegistro(sqlcode != 0 ? -sqlcode : 3000, texto);
    }
}

TabelaSql::TabelaSql(QSqlDatabase db, const QString& tabela, const QStringList& chave, const QString& ordem)
    : db_(std::move(db))
{
    // Only names the database itself knows are ever put into a statement.
    const QStringList tabelas = db_.tables();
    for (const QString& t : tabelas)
        if (t.compare(tabela, Qt::CaseInsensitive) == 0)
            tabela_ = t;
    if (tabela_.isEmpty())
        throw ErroRegistro(3078, QStringLiteral("Tabela desconhecida: ") + tabela);
    const QSqlRecord rec = db_.record(tabela_);
    for (int i = 0; i < rec.count(); ++i)
        colunas_.append(rec.fieldName(i));
    for (const QString& c : chave) {
        const int i = indiceCampo(c);
        if (i < 0)
            throw ErroRegistro(3265, QStringLiteral("Coluna desconhecida: ") + c);
        chave_.append(colunas_.at(i));
    }
    if (!ordem.isEmpty()) {
        const int i = indiceCampo(ordem);
        if (i < 0)
            throw ErroRegistro(3265, QStringLiteral("Coluna desconhecida: ") + ordem);
        ordem_ = colunas_.at(i);
    }
    Requery();
}

int TabelaSql::indiceCampo(const QString& campo) const
{
    for (int i = 0; i < colunas_.size(); ++i)
        if (colunas_.at(i).compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TabelaSql::Requery()
{
    QStringList cols;
    for (const QString& c : colunas_)
        cols.append(Citado(db_, c));
    QStringList ordem;
    for (const QString& c : ordem_.isEmpty() ? chave_ : QStringList{ordem_})
        ordem.append(Citado(db_, c));
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), Citado(db_, tabela_));
    if (!ordem.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + ordem.join(QStringLiteral(", "));
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw Traduz(q.lastError());
    linhas_.clear();
    while (q.next()) {
        QVariantList l;
        for (int i = 0; i < colunas_.size(); ++i)
            l.append(q.value(i));
        linhas_.append(l);
    }
    pos_ = linhas_.isEmpty() ? 0 : 0;
    novo_ = false;
    alterado_ = false;
}

bool TabelaSql::Bof() const { return linhas_.isEmpty() || pos_ < 0; }
bool TabelaSql::Eof() const { return linhas_.isEmpty() || pos_ >= linhas_.size(); }
int TabelaSql::RecordCount() const { return linhas_.size() + (novo_ ? 1 : 0); }
int TabelaSql::AbsolutePosition() const { return (Bof() || Eof()) ? -1 : pos_ + 1; }

void TabelaSql::exigeLinha() const
{
    if (Bof() || Eof())
        throw ErroRegistro(ErrosRegistro::SemRegistroAtual, QStringLiteral("Sem registro atual."));
}

void TabelaSql::MoveFirst() { CancelBatch(); pos_ = 0; }
void TabelaSql::MoveLast() { CancelBatch(); pos_ = linhas_.isEmpty() ? 0 : linhas_.size() - 1; }

void TabelaSql::MovePrevious()
{
    if (Bof())
        throw ErroRegistro(ErrosRegistro::SemRegistroAtual, QStringLiteral("Sem registro atual."));
    CancelBatch();
    --pos_;
}

void TabelaSql::MoveNext()
{
    if (Eof())
        throw ErroRegistro(ErrosRegistro::SemRegistroAtual, QStringLiteral("Sem registro atual."));
    CancelBatch();
    ++pos_;
}

void TabelaSql::Move0()
{
    if (novo_ || alterado_)
        return;
    exigeLinha();
}

QStringList TabelaSql::campos() const { return colunas_; }

QVariant TabelaSql::valor(const QString& campo) const
{
    const int i = indiceCampo(campo);
    if (i < 0)
        throw ErroRegistro(3265, QStringLiteral("Coluna desconhecida: ") + campo);
    if (novo_ || alterado_)
        return pendente_.at(i);
    exigeLinha();
    return linhas_.at(pos_).at(i);
}

void TabelaSql::defineValor(const QString& campo, const QVariant& v)
{
    const int i = indiceCampo(campo);
    if (i < 0)
        throw ErroRegistro(3265, QStringLiteral("Coluna desconhecida: ") + campo);
    if (!novo_ && !alterado_) {
        exigeLinha();
        pendente_ = linhas_.at(pos_);
        alterado_ = true;
    }
    pendente_[i] = v;
}

void TabelaSql::AddNew()
{
    CancelBatch();
    pendente_ = QVariantList(colunas_.size());
    novo_ = true;
}

void TabelaSql::CancelBatch()
{
    novo_ = false;
    alterado_ = false;
    pendente_.clear();
}

void TabelaSql::Update()
{
    if (!novo_ && !alterado_)
        return;
    // a number goes in as its column takes it or is refused, never wrapped
    modData::Gravacao q(db_);
    QStringList cols;
    for (const QString& c : colunas_)
        cols.append(Citado(db_, c));
    if (novo_) {
        QStringList marcas(colunas_.size(), QStringLiteral("?"));
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(Citado(db_, tabela_), cols.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))));
        for (const QVariant& v : pendente_)
            q.addBindValue(v);
    } else {
        QStringList sets;
        for (const QString& c : cols)
            sets.append(c + QStringLiteral(" = ?"));
        // Every column is written, so every column must still hold what was read: a
        // change made meanwhile by another workstation is reported, never overwritten.
        QVariantList valores;
        const QString onde = condicaoOriginal(valores);
        q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                      .arg(Citado(db_, tabela_), sets.join(QStringLiteral(", ")), onde));
        for (const QVariant& v : pendente_)
            q.addBindValue(v);
        for (const QVariant& v : valores)
            q.addBindValue(v);
    }
    if (!q.exec())
        throw Traduz(q.lastError());
    if (!novo_ && q.numRowsAffected() == 0) {
        if (linhaExiste())
            throw ErroRegistro(ErrosRegistro::AlteradoPorOutro, QStringLiteral("Registro alterado por outro usuário."));
        throw ErroRegistro(ErrosRegistro::ExcluidoPorOutro, QStringLiteral("Registro excluído por outro usuário."));
    }
    if (novo_) {
        linhas_.append(pendente_);
        pos_ = linhas_.size() - 1;
    } else {
        linhas_[pos_] = pendente_;
    }
    novo_ = false;
    alterado_ = false;
    pendente_.clear();
}

// The current row as it was read: its key, and every other column but the binary
// ones, Null-aware; date and time values to the millisecond the driver reads.
QString TabelaSql::condicaoOriginal(QVariantList& valores) const
{
    QStringList onde;
    const QVariantList& linha = linhas_.at(pos_);
    for (int i = 0; i < colunas_.size(); ++i) {
        const QString c = Citado(db_, colunas_.at(i));
        const QVariant& v = linha.at(i);
        const int tipo = v.metaType().id();
        const bool chave = chave_.contains(colunas_.at(i));
        if (tipo == QMetaType::QByteArray && !chave)
            continue;
        if (!v.isValid() || v.isNull()) {
            onde.append(c + QStringLiteral(" IS NULL"));
        } else if (!chave && (tipo == QMetaType::QDateTime || tipo == QMetaType::QTime)) {
            onde.append(QStringLiteral("(%1 >= ? AND %1 < ?)").arg(c));
            valores << v
                    << (tipo == QMetaType::QDateTime ? QVariant(v.toDateTime().addMSecs(1))
                                                     : QVariant(v.toTime().addMSecs(1)));
        } else {
            onde.append(c + QStringLiteral(" = ?"));
            valores << v;
        }
    }
    return onde.join(QStringLiteral(" AND "));
}

bool TabelaSql::linhaExiste() const
{
    if (chave_.isEmpty())
        return true;  // without a key a changed row and a deleted one look the same
    QStringList onde;
    for (const QString& k : chave_)
        onde.append(Citado(db_, k) + QStringLiteral(" = ?"));
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                  .arg(Citado(db_, tabela_), onde.join(QStringLiteral(" AND "))));
    for (const QString& k : chave_)
        q.addBindValue(linhas_.at(pos_).at(indiceCampo(k)));
    if (!q.exec() || !q.next())
        throw Traduz(q.lastError());
    return q.value(0).toLongLong() > 0;
}

void TabelaSql::Delete()
{
    exigeLinha();
    modData::Gravacao q(db_);
    QStringList onde;
    for (const QString& k : chave_)
        onde.append(Citado(db_, k) + QStringLiteral(" = ?"));
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(Citado(db_, tabela_), onde.join(QStringLiteral(" AND "))));
    for (const QString& k : chave_)
        q.addBindValue(linhas_.at(pos_).at(indiceCampo(k)));
    if (!q.exec())
        throw Traduz(q.lastError());
    if (q.numRowsAffected() == 0)
        throw ErroRegistro(ErrosRegistro::ExcluidoPorOutro, QStringLiteral("Registro excluído por outro usuário."));
    linhas_.removeAt(pos_);
    CancelBatch();
}

void TabelaSql::iniciaTransacao()
{
    if (!db_.transaction())
        throw Traduz(db_.lastError());
    emTransacao_ = true;
    copiaLinhas_ = linhas_;
    copiaPos_ = pos_;
}

void TabelaSql::confirmaTransacao()
{
    if (!db_.commit())
        throw Traduz(db_.lastError());
    emTransacao_ = false;
    copiaLinhas_.clear();
}

void TabelaSql::desfazTransacao()
{
    emTransacao_ = false;
    linhas_ = copiaLinhas_;
    pos_ = copiaPos_;
    copiaLinhas_.clear();
    if (!db_.rollback())
        throw Traduz(db_.lastError());
}
