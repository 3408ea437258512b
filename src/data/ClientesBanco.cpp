#include "ClientesBanco.h"

#include "Dialeto.h"
#include "Cp1252.h"
#include "Dialogos.h"
#include "Textos.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Cadastro {

QString ProximoCodigoCliente(QSqlDatabase db, QString* erro)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT CODIGO FROM CLIENTES")) || !q.exec()) {
        if (erro)
            *erro = QString::number(CodigoErroBanco(q.lastError())) + QStringLiteral(" - ") + q.lastError().text();
        return {};
    }
    int maior = 0;
    while (q.next()) {
        bool ok = false;
        const int n = q.value(0).toString().trimmed().toInt(&ok);
        if (ok && n > maior)
            maior = n;
    }
    if (maior >= 999) {
        // The code column holds three digits: past 999 there is nothing to propose.
        if (erro)
            *erro = TextoRes(3162);
        return {};
    }
    return QStringLiteral("%1").arg(maior + 1, 3, 10, QLatin1Char('0'));
}

int RecusaNomeCliente(const QString& nome)
{
    if (nome.isEmpty() || nome.front().isSpace() || nome.trimmed().isEmpty())
        return 86;
    if (nome.contains(QLatin1Char('\'')) || nome.contains(QLatin1Char('"')))
        return 87;
    if (nome.size() > 53)
        return 86;
    for (QChar ch : nome)
        if (CodigoCp1252(ch) < 0)
            return 87;
    return 0;
}

QString NovoCliente(QSqlDatabase db, const PedeTexto& pede, Dialogos& dialogos)
{
    QString nome;
    for (;;) {
        nome = pede(TextoRes(3168), TextoRes(3169), nome);
        if (nome.trimmed().isEmpty())
            return {};
        const int recusa = RecusaNomeCliente(nome);
        if (recusa == 0)
            break;
        dialogos.avisa(TextoRes(recusa), TextoRes(44));
    }
    QString erro;
    const QString codigo = ProximoCodigoCliente(db, &erro);
    if (codigo.isEmpty()) {
        dialogos.erro(erro, TextoRes(44));
        return {};
    }
    QSqlError falha;
    if (!ExecutaSQL(db, QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES (?,?)"), {codigo, nome}, false,
                    &falha)) {
        dialogos.erro(TextoRes(162) + QStringLiteral("\r\n") + falha.text(), TextoRes(44));
        return {};
    }
    return codigo + QLatin1Char(')');
}

} // namespace Cadastro
