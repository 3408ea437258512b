#include "SelecaoRegistros.h"

#include "GradeDados.h"
#include "RegrasCadastro.h"
#include "data/Dialeto.h"
#include "shell/Textos.h"
#include "shell/desktop/RegistroLocal.h"

#include <QSqlField>
#include <QSqlRecord>

namespace {

const QStringList& Tabelas()
{
    static const QStringList t = {QStringLiteral("EQUIP"), QStringLiteral("CLIENTES")};
    return t;
}

// The column as the table spells it; empty when it is not one.
QString NomeColuna(const QSqlRecord& colunas, const QString& campo)
{
    for (int i = 0; i < colunas.count(); ++i)
        if (colunas.fieldName(i).compare(campo.trimmed(), Qt::CaseInsensitive) == 0)
            return colunas.fieldName(i);
    return {};
}

} // namespace

bool SelecaoRegistros::TabelaPermitida(const QString& tabela)
{
    return Tabelas().contains(tabela.trimmed().toUpper());
}

QString SelecaoRegistros::OrdemValida(const QString& gravada, const QString& ordenacao, const QStringList& campos)
{
    const QString direcao = gravada.left(1).toUpper();
    const QString campo = gravada.mid(1).trimmed();
    for (const QString& c : campos)
        if ((direcao == u"A" || direcao == u"D") && c.compare(campo, Qt::CaseInsensitive) == 0)
            return direcao + c.toUpper();
    for (const QString& c : campos)
        if (c.compare(ordenacao.trimmed(), Qt::CaseInsensitive) == 0)
            return QStringLiteral("A") + c.toUpper();
    return {};
}

bool SelecaoRegistros::abre(QSqlDatabase db, const QString& tabela, const QString& ordenacao,
                            const QList<CondicaoSelecao>& filtro, const QStringList& campos)
{
    erro_.clear();
    numeroErro_ = 0;
    if (!TabelaPermitida(tabela)) {
        erro_ = TextoRes(21594) + tabela;
        return false;
    }
    tabela_ = tabela;
    const QString nome = tabela.trimmed().toUpper();
    const QSqlRecord colunas = db.record(nome);
    campos_.clear();
    for (const QString& c : campos) {
        const QString col = NomeColuna(colunas, c);
        if (col.isEmpty()) {
            erro_ = TextoRes(21595) + c;
            return false;
        }
        campos_ << col;
    }
    QString sql = QStringLiteral("SELECT * FROM ") + nome;
    QVariantList valores;
    QStringList condicoes;
    for (const CondicaoSelecao& f : filtro) {
        const QString col = NomeColuna(colunas, f.campo);
        if (col.isEmpty()) {
            erro_ = TextoRes(21595) + f.campo;
            return false;
        }
        switch (f.operador) {
        case CondicaoSelecao::Igual: condicoes << col + QStringLiteral("=?"); break;
        case CondicaoSelecao::Diferente: condicoes << col + QStringLiteral("<>?"); break;
        case CondicaoSelecao::DiferenteOuNulo:
            condicoes << QStringLiteral("(%1 IS NULL OR %1<>?)").arg(col);
            break;
        }
        valores << f.valor;
    }
    if (!condicoes.isEmpty())
        sql += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
    ordem_ = OrdemValida(RegistroLocal::atual().le(QStringLiteral("SelReg"), tabela_, QStringLiteral("A") + ordenacao),
                         ordenacao, campos_);
    if (!ordem_.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + ordem_.mid(1) + (descendente() ? QStringLiteral(" DESC") : QString());
    if (!rs_.Open(db, sql, valores)) {
        erro_ = rs_.UltimoErro().text();
        numeroErro_ = CodigoErroBanco(rs_.UltimoErro());
        return false;
    }
    return true;
}

int SelecaoRegistros::colunaOrdenada() const
{
    for (int i = 0; i < campos_.size(); ++i)
        if (!ordem_.isEmpty() && campos_.at(i).compare(ordem_.mid(1), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool SelecaoRegistros::aplicaOrdem()
{
    if (ordem_.isEmpty())
        return rs_.Sort(QList<Recordset::Ordem>{});
    return rs_.Sort(QList<Recordset::Ordem>{{ordem_.mid(1), descendente()}});
}

void SelecaoRegistros::ordenaPor(int coluna)
{
    if (coluna < 0 || coluna >= campos_.size())
        return;
    const QString campo = campos_.at(coluna).toUpper();
    const bool mesma = colunaOrdenada() == coluna && !descendente();
    ordem_ = (mesma ? QStringLiteral("D") : QStringLiteral("A")) + campo;
    const bool tinhaLinha = !rs_.Vazio() && !rs_.Bof() && !rs_.Eof();
    aplicaOrdem();
    if (tinhaLinha)
        rs_.MoveFirst();
}

bool SelecaoRegistros::localiza(const QString& valor)
{
    if (rs_.Vazio() || campos_.isEmpty())
        return false;
    const QString chave = campos_.first();
    const int indice = rs_.IndiceCampo(chave);
    const TipoCampo tipo = TipoDoCampo(rs_.FieldType(indice), rs_.FieldSize(indice));
    QVariant procurado;
    if (CampoNumerico(tipo)) {
        const QString t = Cadastro::DecimalComPonto(valor);
        bool ok = false;
        const double n = t.trimmed().isEmpty() ? 0.0 : t.toDouble(&ok);
        if (!t.trimmed().isEmpty() && !ok) {
            rs_.MoveFirst();
            return false;
        }
        procurado = n;
    } else {
        procurado = valor;
    }
    rs_.MoveFirst();
    if (rs_.Find(Recordset::Criterio(chave, Recordset::Operador::Igual, procurado)) && !rs_.Eof())
        return true;
    rs_.MoveFirst();
    return false;
}

void SelecaoRegistros::gravaOrdem() const
{
    if (!tabela_.isEmpty() && !ordem_.isEmpty())
        RegistroLocal::atual().grava(QStringLiteral("SelReg"), tabela_, ordem_);
}
