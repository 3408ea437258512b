#include "Empresa.h"

#include "Banco.h"
#include "Dialeto.h"
#include "Globais.h"
#include "TrataErro.h"

#include <QSqlQuery>

namespace {

const char* const kColunas = "EMPRESA,CNPJ,INSC_EST,ENDERECO,CEP,CIDADE,UF,FONE";

QList<QString*> Globais()
{
    using namespace modGeral;
    return {&vgEmpresa, &vgCnpj, &vgInscEst, &vgEndereco, &vgCep, &vgCidade, &vgUF, &vgFone};
}

}  // namespace

void CarregaEmpresa()
{
    QSqlDatabase db = modData::vgConexao();
    QSqlQuery q(db);
    // the table has no key of its own: the row's engine key picks the same first row
    // that GravaEmpresa writes
    const QString select = QStringLiteral("SELECT FIRST 1 %1 FROM CNF_EMP ORDER BY RDB$DB_KEY").arg(QLatin1String(kColunas));
    if (!q.exec(select))
        throw ErroBanco(q.lastError());
    if (!q.next()) {
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral("INSERT INTO CNF_EMP (EMPRESA) VALUES (?)"));
        ins.addBindValue(QStringLiteral("Kestrom Sistemas Eletrônicos"));
        if (!ins.exec())
            throw ErroBanco(ins.lastError());
        if (!q.exec(select))
            throw ErroBanco(q.lastError());
        if (!q.next())
            throw ErroBanco(q.lastError());
    }
    const auto globais = Globais();
    for (int i = 0; i < globais.size(); ++i)
        *globais[i] = q.value(i).isNull() ? QString() : q.value(i).toString();
}

void GravaEmpresa()
{
    QSqlDatabase db = modData::vgConexao();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM CNF_EMP")) || !q.next())
        throw ErroBanco(q.lastError());
    const bool existe = q.value(0).toInt() > 0;
    // the table has one row; only the first one counts, the one CarregaEmpresa reads
    q.prepare(existe ? QStringLiteral("UPDATE CNF_EMP SET EMPRESA=?,CNPJ=?,INSC_EST=?,ENDERECO=?,CEP=?,CIDADE=?,UF=?,FONE=? "
                                      "ORDER BY RDB$DB_KEY ROWS 1")
                     : QStringLiteral("INSERT INTO CNF_EMP (%1) VALUES (?,?,?,?,?,?,?,?)").arg(QLatin1String(kColunas)));
    for (QString* g : Globais())
        q.addBindValue(*g);
    if (!q.exec())
        throw ErroBanco(q.lastError());
}
