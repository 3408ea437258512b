#include "Arquivamento.h"
#include "ArquivamentoInterno.h"

#include "Cabine.h"
#include "Dialeto.h"
#include "Periodos.h"
#include "SQLite.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "Transacoes.h"
#include "TrataErro.h"

#include <QDir>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace modArquivo {

namespace {

// A connection name of its own for each SQLite copy a run opens.
QString NovaConexao()
{
    return QStringLiteral("arquivo-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}


// The deletion of a table's copied rows: the copy's columns read back in the database's
// order, the key's positions among them and COD_EQUIP's, the delete by key and the count
// of a key still there.
struct ComandosExclusao {
    QList<int> posChave;
    int posEquip = -1;
    QString leitura, exclui, existe;
};

// False when the key is empty or not all among the columns.
bool MontaExclusao(const QString& t, const QList<ColunaBanco>& cols, const QStringList& chave, ComandosExclusao* cmd)
{
    QStringList condChave, condLinha, nomes;
    for (const QString& k : chave)
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].nome == k) {
                cmd->posChave << i;
                condChave << k + QLatin1Char('=') + MarcadorBanco(cols[i]);
            }
    // Another workstation may have changed a row since it was copied (the operator
    // confirms the deletion after the copy): only a row that still holds every value of
    // the copy goes, compared as the copy wrote it.
    for (const ColunaBanco& c : cols) {
        nomes << c.nome;
        condLinha << ExpressaoLeitura(c) + QStringLiteral(" IS NOT DISTINCT FROM ") + MarcadorBanco(c);
    }
    if (chave.isEmpty() || cmd->posChave.size() != chave.size())
        return false;
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].nome == QLatin1String("COD_EQUIP"))
            cmd->posEquip = i;
    const QString ondeChave = QStringLiteral(" WHERE ") + condChave.join(QStringLiteral(" AND "));
    cmd->leitura = QStringLiteral("SELECT ") + nomes.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + t;
    cmd->exclui = QStringLiteral("DELETE FROM ") + t + ondeChave + QStringLiteral(" AND ") + condLinha.join(QStringLiteral(" AND "));
    cmd->existe = QStringLiteral("SELECT COUNT(*) FROM ") + t + ondeChave;
    return true;
}


}  // namespace


// What the deletion met so far: the equipment whose stored periods follow it, the rows
// that stayed (changed or locked by another workstation) and those already gone.
struct Arquivamento::ContagemExclusao {
    QSet<qint32> equipamentos;
    qint64 ficaram = 0, ausentes = 0;
};

bool Arquivamento::ExcluiRegistros()
{
    ficaram_ = 0;
    ausentes_ = 0;
    cancelTardio_ = false;
    if (!pronto_ || escolha_.tipo != TipoArquivo::Morto) {
        erro_ = QStringLiteral("nothing was archived");
        return false;
    }
    // the copy is the file checked inside the destination cabinet; its rows are what goes
    if (HashArquivo(copiaLocal_).isEmpty()) {
        erro_ = QStringLiteral("the archived copy is gone");
        return false;
    }
    QSqlDatabase copia;
    const QString conexao = NovaConexao();
    if (!AbreSQLite(copia, conexao, copiaLocal_, true)) {
        FechaSQLite(copia);
        erro_ = QStringLiteral("cannot read the archived copy");
        return false;
    }
    // Read committed: the periods' marks at its end meet the rows that a workstation
    // collecting the same equipment keeps writing, and run again once it has committed.
    bool ok = false;
    {
        modData::LeituraConfirmada confirmada;
        ok = banco_.transaction();
    }
    if (!ok)
        erro_ = banco_.lastError().text();
    ContagemExclusao cont;
    for (const QString& t : TabelasRegistro()) {
        if (!ok)
            break;
        ok = excluiTabela(copia, t, &cont);
    }
    if (ok)
        passo(PassoExclusao::UltimaTabela);
    FechaSQLite(copia);
    if (ok)
        passo(PassoExclusao::CopiaFechada);
    if (ok) {
        try {
            for (qint32 cod : cont.equipamentos) {
                MarcaRecalculo(cod);
                passo(PassoExclusao::PeriodosMarcados);
            }
        } catch (const ErroQuelmar& e) {
            erro_ = e.descricao;
            ok = false;
        }
    }
    // The last moment a Cancel undoes everything: whatever came since the last table (the
    // click waits among the events until a check lets it through) is seen here, before the
    // commit starts, and never after it as a cancel too late.
    if (ok && cancelado())
        ok = false;
    if (ok)
        passo(PassoExclusao::Confirmacao);
    if (ok && !banco_.commit()) {
        erro_ = banco_.lastError().text();
        ok = false;
    }
    if (!ok) {
        banco_.rollback();
        if (cancelado())
            erro_ = TextoRes(790);
        return false;
    }
    // committed: a cancel from now on comes too late to undo anything, and is said so
    cancelTardio_ = cancelado();
    ficaram_ = cont.ficaram;
    ausentes_ = cont.ausentes;
    pronto_ = false;
    QDir(pastaTrabalho_).removeRecursively();
    pastaTrabalho_.clear();
    RecalcPeriodos(banco_);
    cancelTardio_ = cancelTardio_ || cancelado();
    return true;
}

bool Arquivamento::excluiTabela(QSqlDatabase copia, const QString& t, ContagemExclusao* cont)
{
    status(QStringLiteral("          ") + TextoRes(20600).arg(t));
    QString erroChave;
    const QStringList chave = ChavePrimaria(banco_, t, &erroChave);
    if (!erroChave.isEmpty()) {
        erro_ = QStringLiteral("%1: %2").arg(t, erroChave);
        return false;
    }
    const QList<ColunaBanco>& cols = colunas_[t];
    ComandosExclusao cmd;
    if (!MontaExclusao(t, cols, chave, &cmd)) {
        erro_ = QStringLiteral("%1 has no key to delete by").arg(t);
        return false;
    }
    QSqlQuery leitura(copia);
    leitura.setForwardOnly(true);
    if (!leitura.exec(cmd.leitura)) {
        erro_ = leitura.lastError().text();
        return false;
    }
    QSqlQuery exclui(banco_);
    QSqlQuery existe(banco_);
    if (!exclui.prepare(cmd.exclui) || !existe.prepare(cmd.existe)) {
        erro_ = QStringLiteral("%1: %2").arg(t, (exclui.lastError().isValid() ? exclui : existe).lastError().text());
        return false;
    }
    bool ok = true;
    qint64 lidos = 0;
    while (ok && leitura.next()) {
        ++lidos;
        if (cmd.posEquip >= 0)
            cont->equipamentos.insert(leitura.value(cmd.posEquip).toInt());
        QVariantList chaves;
        for (int i : cmd.posChave) {
            bool certo = true;
            chaves << ConverteValor(cols[i], leitura.value(i), &certo);
            if (!certo) {
                erro_ = QStringLiteral("%1: key value without a rule").arg(t);
                ok = false;
            }
        }
        if (!ok)
            break;
        for (int i = 0; i < chaves.size(); ++i)
            exclui.bindValue(i, chaves[i]);
        for (int i = 0; i < cols.size(); ++i)
            exclui.bindValue(chaves.size() + i, ValorSQLite(cols[i], leitura.value(i)));
        if (exclui.exec()) {
            if (exclui.numRowsAffected() <= 0) {
                // changed since the copy (it stays), or already deleted elsewhere
                for (int i = 0; i < chaves.size(); ++i)
                    existe.bindValue(i, chaves[i]);
                if (!existe.exec() || !existe.next()) {
                    erro_ = QStringLiteral("%1: %2").arg(t, existe.lastError().text());
                    ok = false;
                } else if (existe.value(0).toLongLong() > 0) {
                    ++cont->ficaram;
                } else {
                    ++cont->ausentes;
                }
                existe.finish();
            }
        } else if (ClassificaErro(exclui.lastError()) == TipoErroBanco::Bloqueio) {
            // being changed by another workstation right now: it stays
            ++cont->ficaram;
        } else {
            erro_ = QStringLiteral("%1: %2").arg(t, exclui.lastError().text());
            ok = false;
        }
        if (ok && lidos % LinhasEntreCancelamentos == 0 && cancelado())
            ok = false;
    }
    if (ok && lidos != copiados_.value(t)) {
        erro_ = QStringLiteral("%1: %2 rows read back, %3 archived").arg(t).arg(lidos).arg(copiados_.value(t));
        ok = false;
    }
    return ok && !cancelado();
}

}  // namespace modArquivo
