#include "data/edicao/RegistrosRecordset.h"

#include "Dialeto.h"
#include "Recordset.h"

#include <QSqlError>
#include <algorithm>
#include <climits>

namespace {

// The failure of a statement as the framework's error numbers.
ErroRegistro Traduz(const QSqlError& e)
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

} // namespace

RegistrosRecordset::RegistrosRecordset(Recordset& r, QSqlDatabase db, QVariantList parametros)
    : r_(r), db_(std::move(db)), parametros_(std::move(parametros))
{
}

void RegistrosRecordset::exigeLinha() const
{
    if (r_.Bof() || r_.Eof())
        throw ErroRegistro(ErrosRegistro::SemRegistroAtual, QStringLiteral("Sem registro atual."));
}

bool RegistrosRecordset::Bof() const { return r_.Bof(); }
bool RegistrosRecordset::Eof() const { return r_.Eof(); }
int RegistrosRecordset::RecordCount() const { return int(r_.RecordCount()); }

FonteRegistros::Contagem RegistrosRecordset::ContagemConhecida() const
{
    if (!r_.Paginado())
        return {RecordCount(), true};
    if (const std::optional<qint64> n = r_.ContagemConhecida())
        return {int(std::min<qint64>(*n, INT_MAX)), true};
    return {int(std::min<qint64>(r_.LinhasConhecidas(), INT_MAX)), false};
}

int RegistrosRecordset::AbsolutePosition() const { return int(r_.AbsolutePosition()); }
void RegistrosRecordset::MoveFirst() { r_.MoveFirst(); }
void RegistrosRecordset::MoveLast() { r_.MoveLast(); }

void RegistrosRecordset::MovePrevious()
{
    if (r_.Bof())
        throw ErroRegistro(ErrosRegistro::SemRegistroAtual, QStringLiteral("Sem registro atual."));
    r_.MovePrevious();
}

void RegistrosRecordset::MoveNext()
{
    if (r_.Eof())
        throw ErroRegistro(ErrosRegistro::SemRegistroAtual, QStringLiteral("Sem registro atual."));
    r_.MoveNext();
}

void RegistrosRecordset::Move0()
{
    if (r_.EstadoEdicao() == Recordset::Estado::Navegando)
        exigeLinha();
}

QStringList RegistrosRecordset::campos() const
{
    QStringList l;
    for (int i = 0; i < r_.FieldCount(); ++i)
        l.append(r_.FieldName(i));
    return l;
}

QVariant RegistrosRecordset::valor(const QString& campo) const
{
    if (r_.IndiceCampo(campo) < 0)
        throw ErroRegistro(3265, QStringLiteral("Coluna desconhecida: ") + campo);
    if (r_.EstadoEdicao() == Recordset::Estado::Navegando)
        exigeLinha();
    return r_.Valor(campo);
}

void RegistrosRecordset::defineValor(const QString& campo, const QVariant& v)
{
    if (!r_.SetValor(campo, v))
        throw ErroRegistro(3265, QStringLiteral("Coluna desconhecida: ") + campo);
}

void RegistrosRecordset::AddNew() { r_.AddNew(); }

void RegistrosRecordset::Update()
{
    if (!r_.Update())
        throw falha();
    escreveu_ = emTransacao_;
}

ErroRegistro RegistrosRecordset::falha() const
{
    const QSqlError e = r_.UltimoErro();
    switch (r_.TipoUltimoErro()) {
    case TipoErroBanco::AlteradoPorOutro:
        return ErroRegistro(ErrosRegistro::AlteradoPorOutro, e.text());
    case TipoErroBanco::ExcluidoPorOutro:
        return ErroRegistro(ErrosRegistro::ExcluidoPorOutro, e.text());
    default:
        return Traduz(e);
    }
}

void RegistrosRecordset::CancelBatch() { r_.CancelUpdate(); }

void RegistrosRecordset::Delete()
{
    exigeLinha();
    if (!r_.Delete())
        throw falha();
    escreveu_ = emTransacao_;
}

bool RegistrosRecordset::editandoNovo() const { return r_.EstadoEdicao() == Recordset::Estado::Incluindo; }

QString RegistrosRecordset::filtro() const
{
    // Only whether the rows are filtered matters to the toolbar.
    return r_.Filtrado() ? QStringLiteral("*filtrado*") : QString();
}

void RegistrosRecordset::iniciaTransacao()
{
    if (!db_.transaction())
        throw Traduz(db_.lastError());
    emTransacao_ = true;
    escreveu_ = false;
}

void RegistrosRecordset::confirmaTransacao()
{
    if (!db_.commit())
        throw Traduz(db_.lastError());
    emTransacao_ = false;
}

void RegistrosRecordset::desfazTransacao()
{
    emTransacao_ = false;
    const bool ok = db_.rollback();
    if (!escreveu_) {
        // Nothing reached the rows: a pending new row keeps what was typed.
        if (!ok)
            throw Traduz(db_.lastError());
        return;
    }
    escreveu_ = false;
    const qint64 posicao = r_.AbsolutePosition();
    // The rows as the database has them now, at the same place.
    const QString fonte = r_.Source();
    if (r_.Open(db_, fonte, parametros_) && posicao > 0) {
        r_.MoveFirst();
        for (qint64 i = 1; i < posicao && !r_.Eof(); ++i)
            r_.MoveNext();
        if (r_.Eof() && !r_.Vazio())
            r_.MoveLast();
    }
    if (!ok)
        throw Traduz(db_.lastError());
}
