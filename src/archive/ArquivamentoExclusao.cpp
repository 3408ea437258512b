#include "Arquivamento.h"
#include "ArquivamentoInterno.h"

#include "Cabine.h"
#include "Dialeto.h"
#include "Periodos.h"
#include "SQLite.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "Transacoes.h"
#include "Nativo.h"
#include "TrataErro.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

namespace modArquivo {

namespace {

// A connection name of its own for each SQLite copy a run opens.
QString NovaConexao()
{
    return QStringLiteral("arquivo-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

// The deletion of a table's copied rows one by one: the copy's columns read back in the
// database's order, the key's positions among them and COD_EQUIP's, the delete by key and
// the count of a key still there.
struct ComandosLinha {
    QList<int> posChave;
    int posEquip = -1;
    QString leitura, exclui, existe;
    const QList<ColunaBanco>* cols = nullptr;
    QSqlQuery apaga, procura;  // exclui and existe, prepared on the database
};

namespace {

// False when the key is empty or not all among the columns.
bool MontaExclusao(const QString& t, const QList<ColunaBanco>& cols, const QStringList& chave, ComandosLinha* cmd)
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
        erro_ = TextoRes(22054);
        return false;
    }
    // the copy is the file packed into the destination cabinet; its rows are what goes
    if (QFile f(copiaLocal_); !f.open(QIODevice::ReadOnly)) {
        erro_ = TextoRes(22055);
        return false;
    }
    QSqlDatabase copia;
    const QString conexao = NovaConexao();
    if (!AbreSQLite(copia, conexao, copiaLocal_, true)) {
        FechaSQLite(copia);
        erro_ = TextoRes(22056);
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
            QList<qint32> equipamentos(cont.equipamentos.begin(), cont.equipamentos.end());
            std::sort(equipamentos.begin(), equipamentos.end());
            for (qint32 cod : equipamentos) {
                MarcaRecalculo(cod);
                passo(PassoExclusao::PeriodosMarcados);
            }
            // Their stored periods are written here, in the deletion's own transaction
            // (it holds their rows now), from the rows it sees: the walk through each
            // key's first entries passes the rows it deleted as its own, not yet
            // committed. Read after the commit, those rows were the engine's garbage and
            // the reads collected them on the operator's wait, each deleted row's data
            // page and index entries written a second time, page by page on a database
            // of forced writes, one period's commit after another. Committed, they are
            // left to the engine's own collector.
            GravaPeriodos(banco_, equipamentos);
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
    // The deleted rows are the engine's garbage now: their records and index entries go
    // when a reading meets them (or the engine's own collector gets to them), each page
    // written again. Read through them here, each selection's ranges through the key as
    // the count read them, so that the run pays for it before it says it is done, not the
    // next window that reads those meters (or the next start, when the program closes
    // first). Nothing is left to undo: a cancel stops it, and what is left goes later.
    {
        const QString erro = erro_;
        QMap<QString, qint64> restantes;
        contaSelecoes(&restantes);
        erro_ = erro;
    }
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
    ComandosLinha cmd;
    cmd.cols = &colunas_[t];
    if (!MontaExclusao(t, *cmd.cols, chave, &cmd)) {
        erro_ = TextoRes(22057).arg(t);
        return false;
    }
    cmd.apaga = QSqlQuery(banco_);
    cmd.procura = QSqlQuery(banco_);
    if (!cmd.apaga.prepare(cmd.exclui) || !cmd.procura.prepare(cmd.existe)) {
        erro_ = QStringLiteral("%1: %2").arg(
            t, (cmd.apaga.lastError().isValid() ? cmd.apaga : cmd.procura).lastError().text());
        return false;
    }
    if (trechos_ && trechos_->tabelas.contains(t))
        return excluiPorTrechos(copia, t, cmd, cont);
    QSqlQuery leitura(copia);
    leitura.setForwardOnly(true);
    if (!leitura.exec(cmd.leitura)) {
        erro_ = leitura.lastError().text();
        return false;
    }
    bool ok = true;
    qint64 lidos = 0;
    while (ok && leitura.next()) {
        ++lidos;
        bool apagada = false;
        ok = excluiLinha(t, leitura, cmd, cont, &apagada);
        if (ok && lidos % LinhasEntreCancelamentos == 0 && cancelado())
            ok = false;
    }
    if (ok && lidos != copiados_.value(t)) {
        erro_ = TextoRes(22058).arg(t).arg(lidos).arg(copiados_.value(t));
        ok = false;
    }
    return ok && !cancelado();
}

bool Arquivamento::excluiLinha(const QString& t, const QSqlQuery& linha, ComandosLinha& cmd, ContagemExclusao* cont,
                               bool* apagada)
{
    *apagada = false;
    const QList<ColunaBanco>& cols = *cmd.cols;
    if (cmd.posEquip >= 0)
        cont->equipamentos.insert(linha.value(cmd.posEquip).toInt());
    QVariantList chaves;
    for (int i : cmd.posChave) {
        bool certo = true;
        chaves << ConverteValor(cols[i], linha.value(i), &certo);
        if (!certo) {
            erro_ = TextoRes(22059).arg(t);
            return false;
        }
    }
    QSqlQuery& exclui = cmd.apaga;
    for (int i = 0; i < chaves.size(); ++i)
        exclui.bindValue(i, chaves[i]);
    for (int i = 0; i < cols.size(); ++i)
        exclui.bindValue(chaves.size() + i, ValorSQLite(cols[i], linha.value(i)));
    if (exclui.exec()) {
        if (exclui.numRowsAffected() > 0) {
            *apagada = true;
            return true;
        }
        // changed since the copy (it stays), or already deleted elsewhere
        QSqlQuery& existe = cmd.procura;
        for (int i = 0; i < chaves.size(); ++i)
            existe.bindValue(i, chaves[i]);
        if (!existe.exec() || !existe.next()) {
            erro_ = QStringLiteral("%1: %2").arg(t, existe.lastError().text());
            return false;
        }
        if (existe.value(0).toLongLong() > 0)
            ++cont->ficaram;
        else
            ++cont->ausentes;
        existe.finish();
        return true;
    }
    if (ClassificaErro(exclui.lastError()) == TipoErroBanco::Bloqueio) {
        // being changed by another workstation right now: it stays
        ++cont->ficaram;
        return true;
    }
    erro_ = QStringLiteral("%1: %2").arg(t, exclui.lastError().text());
    return false;
}

namespace {

// Copied runs of one selection and equipment whose instants lie within one range, deleted
// by one statement: rows of those record versions within the range.
struct GrupoTrechos {
    int selecao = 0;
    qint32 equip = 0;
    qint64 de = 0, ate = 0;
    std::vector<qint64> versoes;  // sorted
    qint64 quantas = 0;
    size_t ini = 0, fim = 0;  // its runs, in the sorted runs
};

// Rows a range's statement takes at most (unless runs overlap), and the versions it
// names: the statements stay short, the ranges few.
constexpr qint64 LinhasPorGrupo = 4096;
constexpr size_t VersoesPorGrupo = 64;
// A range whose runs overlap with more versions than this goes row by row.
constexpr size_t VersoesNoMaximo = 256;

// The runs in the key's order (selection, equipment, instant), gathered into ranges that
// do not overlap: every copied row of a selection and equipment within a range's instants
// belongs to that range.
std::vector<GrupoTrechos> AgrupaTrechos(std::vector<TrechoCopiado>& trechos)
{
    std::sort(trechos.begin(), trechos.end(), [](const TrechoCopiado& a, const TrechoCopiado& b) {
        return std::tie(a.selecao, a.equip, a.de, a.ate) < std::tie(b.selecao, b.equip, b.de, b.ate);
    });
    std::vector<GrupoTrechos> grupos;
    for (size_t i = 0; i < trechos.size(); ++i) {
        const TrechoCopiado& r = trechos[i];
        GrupoTrechos* g = grupos.empty() ? nullptr : &grupos.back();
        bool junta = false;
        if (g && g->selecao == r.selecao && g->equip == r.equip) {
            const bool nova = !std::binary_search(g->versoes.begin(), g->versoes.end(), r.versao);
            junta = r.de <= g->ate  // overlapping: one range
                    || (g->quantas + r.quantas <= LinhasPorGrupo && g->versoes.size() + (nova ? 1 : 0) <= VersoesPorGrupo);
        }
        if (!junta) {
            grupos.push_back({r.selecao, r.equip, r.de, r.ate, {}, 0, i, i});
            g = &grupos.back();
        }
        g->ate = std::max(g->ate, r.ate);
        g->quantas += r.quantas;
        g->fim = i + 1;
        const auto pos = std::lower_bound(g->versoes.begin(), g->versoes.end(), r.versao);
        if (pos == g->versoes.end() || *pos != r.versao)
            g->versoes.insert(pos, r.versao);
    }
    return grupos;
}

// The number of versions a range's statement names: a few sizes, so that a few
// statements serve every range (the last version repeated fills the list).
size_t MarcasDeVersao(size_t n)
{
    size_t m = 1;
    while (m < n)
        m *= 4;
    return m;
}

}  // namespace

bool Arquivamento::excluiPorTrechos(QSqlDatabase copia, const QString& t, ComandosLinha& cmd, ContagemExclusao* cont)
{
    TrechosCopia::Tabela& tab = trechos_->tabelas[t];
    // the key's own index named: left to itself the engine may walk the equipment's
    // provisional rows' index, all of the equipment's history, for every range
    QString indice;
    {
        QSqlQuery q(banco_);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$RELATION_CONSTRAINTS "
                                      "WHERE RDB$RELATION_NAME=? AND RDB$CONSTRAINT_TYPE='PRIMARY KEY'"))) {
            erro_ = q.lastError().text();
            return false;
        }
        q.addBindValue(t);
        if (!q.exec() || !q.next()) {
            erro_ = QStringLiteral("%1: %2").arg(t, q.lastError().isValid() ? q.lastError().text()
                                                                           : TextoRes(22060));
            return false;
        }
        indice = q.value(0).toString().trimmed();
    }
    // one statement per selection's client and number of versions, prepared when first needed
    std::map<std::pair<int, size_t>, std::unique_ptr<nativo::Comando>> comandos;
    auto comando = [&](int selecao, size_t marcas) -> nativo::Comando* {
        auto& c = comandos[{selecao, marcas}];
        if (!c) {
            const bool cliente = tab.clientes.value(selecao).isValid();
            QStringList lista;
            for (size_t i = 0; i < marcas; ++i)
                lista << QStringLiteral("?");
            const QString sql = QStringLiteral("DELETE FROM %1 WHERE COD_EQUIP=? AND DATA BETWEEN ? AND ?%2 "
                                               "AND RDB$RECORD_VERSION IN (%3) PLAN (%1 INDEX (%4))")
                                    .arg(t, cliente ? QStringLiteral(" AND CLIENTE=?") : QString(),
                                         lista.join(QLatin1Char(',')), indice);
            c = std::make_unique<nativo::Comando>(banco_);
            c->exigeTransacaoAberta(true);
            if (!c->prepara(sql)) {
                erro_ = QStringLiteral("%1: %2").arg(t, c->erro().text());
                return nullptr;
            }
        }
        return c.get();
    };
    QSqlQuery leitura(copia);
    leitura.setForwardOnly(true);
    if (!leitura.prepare(cmd.leitura + QStringLiteral(" WHERE rowid BETWEEN ? AND ?"))) {
        erro_ = leitura.lastError().text();
        return false;
    }
    const std::vector<GrupoTrechos> grupos = AgrupaTrechos(tab.trechos);
    qint64 lidos = 0, aviso = 0;
    for (const GrupoTrechos& g : grupos) {
        cont->equipamentos.insert(g.equip);
        qint64 apagadas = 0;
        bool porLinha = g.versoes.size() > VersoesNoMaximo;
        if (!porLinha) {
            const size_t marcas = MarcasDeVersao(g.versoes.size());
            nativo::Comando* d = comando(g.selecao, marcas);
            if (!d)
                return false;
            int p = 0;
            d->ligaInteiro(p++, g.equip);
            d->ligaDezMilesimos(p++, g.de);
            d->ligaDezMilesimos(p++, g.ate);
            if (tab.clientes.value(g.selecao).isValid())
                d->liga(p++, tab.clientes.value(g.selecao));
            for (size_t i = 0; i < marcas; ++i)
                d->ligaInteiro(p++, g.versoes[std::min(i, g.versoes.size() - 1)]);
            if (d->executa()) {
                apagadas = d->linhasAfetadas();
            } else if (ClassificaErro(d->erro()) == TipoErroBanco::Bloqueio) {
                // a row of the range is being written by another workstation now: the
                // statement took none, each row is tried alone
                porLinha = true;
            } else {
                erro_ = QStringLiteral("%1: %2").arg(t, d->erro().text());
                return false;
            }
            if (apagadas > g.quantas) {
                erro_ = TextoRes(22061).arg(t).arg(apagadas).arg(g.quantas);
                return false;
            }
            // some copied row of the range is no longer as it was read: changed, deleted,
            // or written again (perhaps with the same values)
            porLinha = porLinha || apagadas < g.quantas;
        }
        if (porLinha) {
            qint64 vistas = 0;
            for (size_t i = g.ini; i < g.fim; ++i) {
                const TrechoCopiado& r = tab.trechos[i];
                leitura.bindValue(0, r.primeira);
                leitura.bindValue(1, r.primeira + r.quantas - 1);
                if (!leitura.exec()) {
                    erro_ = leitura.lastError().text();
                    return false;
                }
                while (leitura.next()) {
                    ++vistas;
                    bool apagada = false;
                    if (!excluiLinha(t, leitura, cmd, cont, &apagada))
                        return false;
                }
                leitura.finish();
            }
            if (vistas != g.quantas) {
                erro_ = TextoRes(22062).arg(t).arg(vistas).arg(g.quantas);
                return false;
            }
            // those the range's statement deleted were found gone as well
            cont->ausentes -= apagadas;
        }
        lidos += g.quantas;
        if (lidos - aviso >= LinhasEntreCancelamentos) {
            aviso = lidos;
            if (cancelado())
                return false;
        }
    }
    if (lidos != copiados_.value(t)) {
        erro_ = TextoRes(22058).arg(t).arg(lidos).arg(copiados_.value(t));
        return false;
    }
    return !cancelado();
}

}  // namespace modArquivo
