/*
 * Checks and changes equipment, client and installation rows on the connection the caller passes.
 * The free functions open no transaction: those that write return an error text, empty on success,
 * and leave commit or rollback to the caller. The installation class instead wraps each change in
 * emTransacao, which undoes a failed change and keeps its text in erro_ for ultimoErro(). Lock
 * conflicts are retried just in the statements that follow an equipment save.
 */
#include "CadastroBanco.h"

#include "RegrasCadastro.h"
#include "data/Dialeto.h"
#include "platform/Dialogos.h"
#include "shell/Textos.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace Cadastro {

namespace {

// Values are bound by position, so their order must follow the question marks in sql. On failure
// the error stays in q, and the caller must read q.lastError() before the query goes out of scope.
bool PreparaExecuta(QSqlQuery& q, const QString& sql, const QVariantList& valores = {})
{
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : valores)
        q.addBindValue(v);
    return q.exec();
}

QString TextoErro(const QSqlError& e)
{
    return QString::number(CodigoErroBanco(e)) + QStringLiteral(" - ") + e.text();
}

} // namespace

// The tables are asked in turn and the first row found ends the search, so a later table that
// can't be read doesn't matter once the answer is true. A read failure gives nullopt rather than
// false, because false would let the caller treat the client as unused.
std::optional<bool> ClienteEmUso(QSqlDatabase db, const QString& codigo, QString* erro)
{
    for (const char* tabela : {"COLETAS", "MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO"}) {
        // the first row in the order of the table's index on CLIENTE: the engine walks that
        // index from the code and stops at the first row it may see, however many rows the
        // table or the client have
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!PreparaExecuta(q, QStringLiteral("SELECT FIRST 1 CLIENTE FROM %1 WHERE CLIENTE=? ORDER BY CLIENTE")
                                   .arg(QLatin1String(tabela)),
                            {codigo})) {
            if (erro)
                *erro = TextoErro(q.lastError());
            return std::nullopt;
        }
        if (q.next())
            return true;
        // next() returns false both at the end of the rows and when the fetch fails. Without this
        // test a failed fetch would count as "no row here" and the search would go on.
        if (q.lastError().isValid()) {
            if (erro)
                *erro = TextoErro(q.lastError());
            return std::nullopt;
        }
    }
    return false;
}

// The codigo condition leaves out the equipment being edited, so keeping its own model and serial
// is no duplicate. A query that fails gives false too.
bool ExisteRefSerie(QSqlDatabase db, const QString& ref, const QString& serie, qint32 codigo)
{
    QSqlQuery q(db);
    return PreparaExecuta(q, QStringLiteral("SELECT FIRST 1 CODIGO FROM EQUIP WHERE REF=? AND SERIE=? AND CODIGO<>?"),
                   {ref, serie, codigo})
        && q.next();
}

// Equipment is told apart by serial number here, not by CODIGO: rows with the same SERIE do not
// clash on the address. Just rows with MEIO='S' count, and a null SERIE never matches the
// comparison.
bool EnderecoEmUso(QSqlDatabase db, const QString& serie, qint32 ender)
{
    QSqlQuery q(db);
    return PreparaExecuta(q, QStringLiteral("SELECT FIRST 1 CODIGO FROM EQUIP WHERE SERIE<>? AND ENDER=? AND MEIO='S'"),
                   {serie, ender})
        && q.next();
}

// FormaCiclo puts this name straight into its SQL text, since a column name can't be bound; it
// must therefore stay one of these fixed names.
QString ColunaVinculo(Vinculo v)
{
    return v == Vinculo::Rateio ? QStringLiteral("EQUIP_REL_CONSUMO") : QStringLiteral("EQUIP_FILIADO");
}

// Linking 5 to 8 while 8 points to 9 and 9 to 5 visits 8, then 9, then meets 5: true. If 9 pointed
// back to 8 instead, 8 would already be in the set and the walk would end with false. An equipment
// linked to itself is a cycle on the first pass.
bool FormaCiclo(QSqlDatabase db, Vinculo v, qint32 codigo, qint32 alvo)
{
    // Follows the links of this kind from the target; reaching the equipment itself
    // closes a cycle. The visited set ends chains that already loop elsewhere.
    QSet<qint32> vistos;
    qint32 atual = alvo;
    const QString sql = QStringLiteral("SELECT %1 FROM EQUIP WHERE CODIGO=?").arg(ColunaVinculo(v));
    while (atual > 0 && !vistos.contains(atual)) {
        if (atual == codigo)
            return true;
        vistos.insert(atual);
        QSqlQuery q(db);
        if (!PreparaExecuta(q, sql, {atual}) || !q.next())
            return false;
        // A null link reads as 0, which ends the chain like an explicit 0.
        atual = q.value(0).toInt();
    }
    return false;
}

QString DescreveVinculo(QSqlDatabase db, qint32 codigo)
{
    if (codigo <= 0)
        return TextoRes(3280);
    QSqlQuery q(db);
    if (PreparaExecuta(q, QStringLiteral("SELECT REF,SERIE FROM EQUIP WHERE CODIGO=?"), {codigo}) && q.next())
        return q.value(1).toString() + QStringLiteral(" - ") + q.value(0).toString();
    return TextoRes(3148);
}

// EQUIP is not listed, so ExcluiRegistrosEquip leaves the equipment's own row in place. Several
// tables share text 3132, so the progress text does not always change from one table to the next.
const QList<TabelaEquip>& TabelasDoEquip()
{
    static const QList<TabelaEquip> t = {{"CH", 3133},          {"COLETAS", 3134},    {"MEDIDAS", 3135},
                                         {"REG_POS", 3136},     {"MOV_ED", 3132},     {"MED_CONSUMO", 3132},
                                         {"TAB_TARIFA", 3132},  {"COMUNICACAO", 3132}};
    return t;
}

// Stops at the first table that fails and names it in the message. Outside a transaction, a
// failure at MEDIDAS would leave the rows of CH and COLETAS already gone.
QString ExcluiRegistrosEquip(QSqlDatabase db, qint32 codigo, const std::function<void(int)>& progresso)
{
    for (const TabelaEquip& t : TabelasDoEquip()) {
        if (progresso)
            progresso(t.texto);
        QSqlQuery q(db);
        if (!PreparaExecuta(q, QStringLiteral("DELETE FROM %1 WHERE COD_EQUIP=?").arg(QLatin1String(t.nome)), {codigo}))
            return TextoRes(3167) + QLatin1String(t.nome) + QStringLiteral(": ") + TextoErro(q.lastError());
    }
    return {};
}

// Just an error classified as Bloqueio is tried again; another kind ends the loop at once, since
// repeating would not help. Each try uses a new query. The sleep blocks the calling thread, 150 ms
// in all when three tries meet a lock.
QString ExecutaComRepeticao(QSqlDatabase db, const QString& sql, const QVariantList& valores)
{
    constexpr int kTentativas = 3;
    QSqlError ultimo;
    for (int i = 0; i < kTentativas; ++i) {
        QSqlQuery q(db);
        if (PreparaExecuta(q, sql, valores))
            return {};
        ultimo = q.lastError();
        if (ClassificaErro(ultimo) != TipoErroBanco::Bloqueio)
            break;
        // A short pause before the next try; no events run while the transaction is open.
        QThread::msleep(50);
    }
    return TextoErro(ultimo);
}

// The copy goes from the saved equipment to the linked one: when equipment 10 changes its link
// from 0 to 7, row 7 receives the plan of row 10. It must run after row 10 is written, because the
// subqueries read the stored values. The first six bound values are the source and the last is the
// target. A removed or unchanged link copies nothing.
QString AposGravarEquip(QSqlDatabase db, Gravado& g)
{
    if (g.vinculo > 0 && g.vinculo != g.vinculoAnterior) {
        const QString erro = ExecutaComRepeticao(
            db,
            QStringLiteral("UPDATE EQUIP SET COD_INSTALA=(SELECT COALESCE(E.COD_INSTALA,0) FROM EQUIP E WHERE E.CODIGO=?),"
                           "COLETA_AUTO=(SELECT COALESCE(E.COLETA_AUTO,0) FROM EQUIP E WHERE E.CODIGO=?),"
                           "COLETA_INTER=(SELECT COALESCE(E.COLETA_INTER,0) FROM EQUIP E WHERE E.CODIGO=?),"
                           "COLETA_DIAS=(SELECT COALESCE(E.COLETA_DIAS,0) FROM EQUIP E WHERE E.CODIGO=?),"
                           "COLETA_HORAS=(SELECT COALESCE(E.COLETA_HORAS,0) FROM EQUIP E WHERE E.CODIGO=?),"
                           "COLETA_MINUTOS=(SELECT COALESCE(E.COLETA_MINUTOS,0) FROM EQUIP E WHERE E.CODIGO=?)"
                           " WHERE CODIGO=?"),
            {g.codigo, g.codigo, g.codigo, g.codigo, g.codigo, g.codigo, g.vinculo});
        if (!erro.isEmpty())
            return erro;
    }
    // Trimming serves just the test for blank: a typed name is stored with its spaces. The
    // defaults are also written into g, so the caller can show what was stored.
    if (TemEntradas12(g.ref)) {
        if (g.ed1.trimmed().isEmpty())
            g.ed1 = TextoRes(3144);
        if (g.ed2.trimmed().isEmpty())
            g.ed2 = TextoRes(3146);
        const QString erro = ExecutaComRepeticao(db, QStringLiteral("UPDATE EQUIP SET DESC_ED1=?,DESC_ED2=? WHERE CODIGO=?"),
                                                 {g.ed1, g.ed2, g.codigo});
        if (!erro.isEmpty())
            return erro;
    }
    return {};
}

QList<ItemLista> Instalacoes::lista() const
{
    QList<ItemLista> l;
    QSqlQuery q(db_);
    if (PreparaExecuta(q, QStringLiteral("SELECT COD_INSTALA,DESC_INSTALA FROM INSTALACAO ORDER BY DESC_INSTALA")))
        while (q.next())
            l.append({q.value(1).toString(), q.value(0).toInt()});
    return l;
}

// COALESCE turns the null maximum of an empty table into 0, which gives 1. If the highest code is
// deleted, the next installation gets that code again.
qint32 Instalacoes::proximoCodigo() const
{
    QSqlQuery q(db_);
    if (PreparaExecuta(q, QStringLiteral("SELECT COALESCE(MAX(COD_INSTALA),0) FROM INSTALACAO")) && q.next())
        return q.value(0).toInt() + 1;
    return 1;
}

QList<ItemLista> Instalacoes::equipamentos(qint32 instalacao, bool membros) const
{
    QList<ItemLista> l;
    QSqlQuery q(db_);
    // Null counts as no installation.
    const QString sql = QStringLiteral("SELECT REF,SERIE,CODIGO,COALESCE(COD_INSTALA,0) FROM EQUIP WHERE COALESCE(COD_INSTALA,0)")
        + (membros ? QStringLiteral("=?") : QStringLiteral("<>?")) + QStringLiteral(" ORDER BY REF,SERIE");
    // Code 0 must stop here: with membros true it would match the equipment that has no
    // installation and list it as members.
    if (instalacao <= 0 || !PreparaExecuta(q, sql, {instalacao}))
        return l;
    while (q.next()) {
        QString texto = q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString();
        // In the list of non-members an asterisk marks equipment that belongs to another
        // installation, so moving it takes it away from there.
        if (!membros)
            texto += q.value(3).toInt() > 0 ? QStringLiteral(" *") : QStringLiteral(" ");
        l.append({texto, q.value(2).toInt()});
    }
    return l;
}

// A step that fails should set erro_ before returning false; otherwise the connection's last error
// is used, which also covers a failed commit. That error is read before the rollback, which could
// replace it. The steps must not call another changing method of this class, as that would begin a
// second transaction.
bool Instalacoes::emTransacao(const std::function<bool()>& passos)
{
    erro_.clear();
    if (!db_.transaction()) {
        erro_ = TextoErro(db_.lastError());
        return false;
    }
    if (passos() && db_.commit())
        return true;
    if (erro_.isEmpty())
        erro_ = TextoErro(db_.lastError());
    db_.rollback();
    return false;
}

// The code is chosen in the same transaction as the insert. *codigo is filled before the commit,
// so it counts just when the method returns true.
bool Instalacoes::cria(const QString& descricao, qint32* codigo)
{
    return emTransacao([&] {
        const qint32 novo = proximoCodigo();
        QSqlQuery q(db_);
        if (!PreparaExecuta(q, QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA,DESC_INSTALA) VALUES (?,?)"), {novo, descricao})) {
            erro_ = TextoErro(q.lastError());
            return false;
        }
        if (codigo)
            *codigo = novo;
        return true;
    });
}

bool Instalacoes::renomeia(qint32 codigo, const QString& descricao)
{
    return emTransacao([&] {
        QSqlQuery q(db_);
        if (!PreparaExecuta(q, QStringLiteral("UPDATE INSTALACAO SET DESC_INSTALA=? WHERE COD_INSTALA=?"), {descricao, codigo})) {
            erro_ = TextoErro(q.lastError());
            return false;
        }
        return true;
    });
}

// The members are released together with the deletion, so no equipment keeps the code of an
// installation that is gone.
bool Instalacoes::exclui(qint32 codigo)
{
    return emTransacao([&] {
        QSqlQuery q(db_);
        if (!PreparaExecuta(q, QStringLiteral("UPDATE EQUIP SET COD_INSTALA=0 WHERE COD_INSTALA=?"), {codigo})
            || !PreparaExecuta(q, QStringLiteral("DELETE FROM INSTALACAO WHERE COD_INSTALA=?"), {codigo})) {
            erro_ = TextoErro(q.lastError());
            return false;
        }
        return true;
    });
}

// One prepared statement serves the whole list; after each exec the binding starts again at the
// first place. A failure at any equipment undoes the moves before it. An empty list succeeds
// without changing anything, and instalacao 0 takes the equipment out of its installation.
bool Instalacoes::move(const QList<qint32>& equipamentos, qint32 instalacao)
{
    return emTransacao([&] {
        QSqlQuery q(db_);
        if (!q.prepare(QStringLiteral("UPDATE EQUIP SET COD_INSTALA=? WHERE CODIGO=?"))) {
            erro_ = TextoErro(q.lastError());
            return false;
        }
        for (qint32 e : equipamentos) {
            q.addBindValue(instalacao);
            q.addBindValue(e);
            if (!q.exec()) {
                erro_ = TextoErro(q.lastError());
                return false;
            }
        }
        return true;
    });
}

} // namespace Cadastro
