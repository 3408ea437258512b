#include "TabelasFixas.h"

#include "Banco.h"
#include "Dialeto.h"
#include "Globais.h"
#include "ModelosEquipamento.h"
#include "Textos.h"
#include "TrataErro.h"

#include <QHash>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <exception>
#include <functional>

const QList<LinhaPonteira>& TabelaPonteiras()
{
    static const QList<LinhaPonteira> t = {
        {"KM8700R", "4.00", "KM8102G", 50, 100},   {"KM8700R", "4.00", "KM8102G", 200, 200},
        {"KM8700R", "4.00", "KM8102G", 1000, 1000}, {"KM8700R", "4.00", "KM8109G", 30, 30},
        {"KM8700R", "4.00", "KM8109G", 300, 300},   {"KM8700R", "4.00", "KM8109G", 3000, 3000},
        {"KM8700R", "4.00", "KM8101G", 20, 20},     {"KM8700R", "4.00", "KM8101G", 200, 200},
        {"KM8700R", "4.00", "KM8111G", 30, 30},     {"KM8700R", "4.00", "KM8111G", 200, 300},
        {"KM8700R", "4.00", "KM8111G", 1000, 3000}, {"KM8700R", "4.00", "KM8112G", 30, 30},
        {"KM8700R", "4.00", "KM8112G", 300, 300},   {"KM8700R", "4.00", "KM8112G", 3000, 3000},
    };
    return t;
}

const QList<LinhaOcorrencia>& TabelaOcorrencias()
{
    // the descriptions are texts of the table, written in the language of the program that
    // seeds them, and brought to the language in use while the user has not edited them
    static const QList<LinhaOcorrencia> t = {
        {"01", 22301}, {"02", 22302}, {"03", 22303}, {"04", 22304}, {"05", 22305}, {"06", 22306},
        {"07", 22307}, {"08", 22308}, {"09", 22309}, {"10", 22310}, {"11", 22311}, {"12", 22312},
        {"13", 22313}, {"14", 22314}, {"15", 22315}, {"16", 22316}, {"17", 22317}, {"18", 22318},
        {"19", 22319}, {"20", 22320}, {"21", 22321}, {"22", 22322}, {"23", 22323}, {"24", 22324},
        {"25", 22325}, {"26", 22326}, {"27", 22327}, {"28", 22328}, {"29", 22329}, {"30", 22330},
        {"31", 22331}, {"32", 22332}, {"33", 22333}, {"34", 22334}, {"35", 22335}, {"36", 22336},
        {"37", 22337}, {"38", 22338}, {"39", 22339}, {"40", 22340}, {"41", 22341}, {"42", 22342},
        {"43", 22343}, {"44", 22344}, {"45", 22345}, {"46", 22346}, {"47", 22347}, {"48", 22348},
        {"49", 22349}, {"50", 22350}, {"51", 22351}, {"52", 22352}, {"53", 22353}, {"54", 22354},
        {"55", 22355}, {"56", 22356}, {"57", 22357}, {"58", 22358}, {"60", 22359}, {"62", 22360},
        {"63", 22361}, {"64", 22362}, {"65", 22363}, {"66", 22364}, {"67", 22365}, {"68", 22366},
        {"69", 22367}, {"70", 22368}, {"71", 22369}, {"72", 22370}, {"73", 22371}, {"74", 22372},
        {"99", 22373},
    };
    return t;
}

namespace {

// The engine compares these keys with trailing blanks ignored.
QString Chave(const QVariant& v)
{
    QString s = v.toString();
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    s.truncate(n);
    return s;
}

QString ChavePonteira(const QVariant& ref, const QVariant& versao, const QVariant& ponteira, const QVariant& corrente)
{
    return Chave(ref) + u'\x1f' + Chave(versao) + u'\x1f' + Chave(ponteira) + u'\x1f' + corrente.toString();
}

void GravaPonteiras(QSqlDatabase db)
{
    // what is there, read once: a row already as the table has it is not written again
    QHash<QString, QVariant> existentes;
    {
        QSqlQuery q(db);
        ExecutaOuLanca(q, QStringLiteral("SELECT REF,VERSAO,PONTEIRA,CORRENTE,MULTI FROM PONTEIRAS"));
        while (q.next())
            existentes.insert(ChavePonteira(q.value(0), q.value(1), q.value(2), q.value(3)), q.value(4));
    }
    for (const LinhaPonteira& p : TabelaPonteiras()) {
        const QVariantList chave = {QString::fromUtf8(p.ref), QString::fromUtf8(p.versao),
                                    QString::fromUtf8(p.ponteira), p.corrente};
        const auto achada = existentes.constFind(ChavePonteira(chave[0], chave[1], chave[2], chave[3]));
        if (achada != existentes.cend() && !achada->isNull() && achada->toInt() == p.multi)
            continue;
        if (achada == existentes.cend()) {
            QSqlError erro;
            if (ExecutaSQL(db, QStringLiteral("INSERT INTO PONTEIRAS (REF,VERSAO,PONTEIRA,CORRENTE,MULTI) VALUES (?,?,?,?,?)"),
                           chave + QVariantList{p.multi}, false, &erro))
                continue;
            // another workstation may have written it since the read
            if (ClassificaErro(erro) != TipoErroBanco::Duplicado)
                throw ErroBanco(erro);
        }
        // the row exists: its multiplier is brought back to the table's
        QSqlQuery q(db);
        PreparaOuLanca(q, QStringLiteral("UPDATE PONTEIRAS SET MULTI=? WHERE REF=? AND VERSAO=? AND PONTEIRA=? AND CORRENTE=?"));
        q.addBindValue(p.multi);
        for (const QVariant& v : chave)
            q.addBindValue(v);
        ExecutaOuLanca(q);
    }
}

// Text n as the program gives it in a language (0 Portuguese, 30000 Spanish).
QString TextoNaLingua(int numero, int lingua)
{
    const int emUso = modGeral::vgLingua;
    modGeral::vgLingua = lingua;
    const QString t = TextoRes(numero);
    modGeral::vgLingua = emUso;
    return t;
}

void GravaOcorrencias(QSqlDatabase db)
{
    QHash<QString, QString> existentes;
    {
        QSqlQuery q(db);
        ExecutaOuLanca(q, QStringLiteral("SELECT CODIGO,DESCRICAO FROM TABOCORRE"));
        while (q.next())
            existentes.insert(Chave(q.value(0)), q.value(1).toString());
    }
    for (const LinhaOcorrencia& o : TabelaOcorrencias()) {
        const QString codigo = QString::fromUtf8(o.codigo), texto = TextoRes(o.texto);
        const auto achada = existentes.constFind(codigo);
        if (achada != existentes.cend()) {
            // An existing code keeps its text, which the user may have edited; a text still
            // as the table seeded it in another language takes the language in use.
            const QString guardada = Chave(*achada);
            if (guardada == texto || (guardada != TextoNaLingua(o.texto, 0) && guardada != TextoNaLingua(o.texto, 30000)))
                continue;
            QSqlQuery q(db);
            // only while it is still that text (another workstation may have edited it)
            PreparaOuLanca(q, QStringLiteral("UPDATE TABOCORRE SET DESCRICAO=? WHERE CODIGO=? AND DESCRICAO=?"));
            q.addBindValue(texto);
            q.addBindValue(codigo);
            q.addBindValue(*achada);
            ExecutaOuLanca(q);
            continue;
        }
        // any failure other than an existing row is not taken for one
        QSqlError erro;
        if (!ExecutaSQL(db, QStringLiteral("INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES (?,?)"),
                        {codigo, texto}, false, &erro)
            && ClassificaErro(erro) != TipoErroBanco::Duplicado)
            throw ErroBanco(erro);
    }
}

// Runs the writing in one transaction. A refused row ends the writing as it comes, but
// the rows written before it stay: the engine undoes only the refused statement, and
// what went before is committed before the failure is passed on.
void EmUmaTransacao(const std::function<void(QSqlDatabase)>& grava)
{
    QSqlDatabase db = modData::vgConexao();
    if (!db.transaction())
        throw ErroBanco(db.lastError());
    std::exception_ptr falha;
    try {
        grava(db);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!db.commit()) {
        const QSqlError erro = db.lastError();
        db.rollback();
        if (!falha)
            throw ErroBanco(erro);
    }
    if (falha)
        std::rethrow_exception(falha);
}

}  // namespace

void AtualizaTabelas()
{
    EmUmaTransacao([](QSqlDatabase db) {
        GravaPonteiras(db);
        GravaOcorrencias(db);
    });
}

void AtualizaPonteiras()
{
    EmUmaTransacao(GravaPonteiras);
}

void CriaTabOcorre()
{
    EmUmaTransacao(GravaOcorrencias);
}

bool CriaTarifaPadrao(qint32 codEquip)
{
    // an existing row counts as done; the insert passes the duplicate as success
    return ExecutaSQL(modData::vgConexao(),
               QStringLiteral("INSERT INTO TAB_TARIFA (COD_EQUIP,CLASSIF,TARIFA_C,DEMANDA_CONTRATO,TARIFA_D,TARIFA_E,"
                              "DEMANDA_CONT_PT,DEMANDA_CONT_FP,TARIFA_C_PT,TARIFA_C_FP,TARIFA_D_PT,TARIFA_D_FP,"
                              "TARIFA_E_PT,TARIFA_E_FP,TARIFA_C_PT_UMIDO,TARIFA_C_FP_UMIDO,TARIFA_CRE_PT,"
                              "TARIFA_CRE_FP,TARIFA_DRE_PT,TARIFA_DRE_FP)"
                              " VALUES (?,3,0,50,0,0,30,20,0,0,0,0,0,0,0,0,0,0,0,0)"),
               {codEquip}, true);
}

qint32 ProximoCodigoEquip()
{
    QSqlDatabase db = modData::vgConexao();
    QSqlQuery q(db);
    PreparaOuLanca(q, QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME='GEN_EQUIP'"));
    ExecutaOuLanca(q);
    if (!q.next())
        throw ErroBanco(q.lastError());
    if (q.value(0).toInt() == 0) {
        QSqlQuery cria(db);
        // another workstation may create it at the same moment: a metadata conflict is fine
        if (!cria.exec(QStringLiteral("CREATE SEQUENCE GEN_EQUIP"))
            && ClassificaErro(cria.lastError()) != TipoErroBanco::Metadados)
            throw ErroBanco(cria.lastError());
    }
    PreparaOuLanca(q, QStringLiteral("SELECT COALESCE(MAX(CODIGO),0) FROM EQUIP"));
    ExecutaOuLanca(q);
    if (!q.next())
        throw ErroBanco(q.lastError());
    const qint64 maior = q.value(0).toLongLong();
    // the sequence hands out each number once, outside any transaction
    PreparaOuLanca(q, QStringLiteral("SELECT GEN_ID(GEN_EQUIP,1) FROM RDB$DATABASE"));
    ExecutaOuLanca(q);
    if (!q.next())
        throw ErroBanco(q.lastError());
    qint64 codigo = q.value(0).toLongLong();
    if (codigo <= maior) {
        // the step is a number of ours; the engine takes no parameter for it
        PreparaOuLanca(q, QStringLiteral("SELECT GEN_ID(GEN_EQUIP,%1) FROM RDB$DATABASE").arg(maior + 1 - codigo));
        ExecutaOuLanca(q);
        if (!q.next())
            throw ErroBanco(q.lastError());
        codigo = q.value(0).toLongLong();
    }
    return qint32(codigo);
}

QString NovoCodigoCliente(const QString& proposto)
{
    QSqlDatabase db = modData::vgConexao();
    QSqlQuery q(db);
    PreparaOuLanca(q, QStringLiteral("SELECT COUNT(*) FROM CLIENTES WHERE CODIGO=?"));
    q.addBindValue(proposto);
    ExecutaOuLanca(q);
    if (!q.next())
        throw ErroBanco(q.lastError());
    if (q.value(0).toInt() == 0)
        return proposto;
    PreparaOuLanca(q, QStringLiteral("SELECT CODIGO FROM CLIENTES"));
    ExecutaOuLanca(q);
    QSet<int> usados;
    int maior = 0;
    while (q.next()) {
        bool ok = false;
        const int n = q.value(0).toString().trimmed().toInt(&ok);
        if (ok && n > 0) {
            usados.insert(n);
            maior = std::max(maior, n);
        }
    }
    // the highest code by number ("010" after "009"), not by text
    if (maior < 999)
        return QStringLiteral("%1").arg(maior + 1, 3, 10, QLatin1Char('0'));
    for (int n = 1; n <= 999; ++n)
        if (!usados.contains(n))
            return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    throw ErroQuelmar(-1, QStringLiteral("no free client code left"), modGeral::vgAplicativo);
}

void MarcaRecalculo(qint32 codEquip)
{
    QSqlQuery q(modData::vgConexao());
    if (codEquip < 1) {
        PreparaOuLanca(q, QStringLiteral("UPDATE REG_POS SET RECALC=1"));
        ExecutaOuLanca(q);
        return;
    }
    PreparaOuLanca(q, QStringLiteral("UPDATE REG_POS SET RECALC=1 WHERE COD_EQUIP=?"));
    q.addBindValue(codEquip);
    // the row of an equipment being collected at another workstation is held by it for
    // moments at a time
    if (!ExecutaInsistindo(q))
        throw ErroBanco(q.lastError());
    if (q.numRowsAffected() > 0)
        return;
    PreparaOuLanca(q, QStringLiteral("INSERT INTO REG_POS (COD_EQUIP,RECALC,GRAND_L,OCORRE_L,CH_L,BGRAND_L) VALUES (?,1,-1,-1,-1,-1)"));
    q.addBindValue(codEquip);
    ExecutaOuLanca(q);
}

namespace {

// A repair of rows older versions wrote: its name in O_T2_REPAROS, the version it is made
// for, its table and the statement, which touches only the rows that need it. A database
// whose O_T2_REPAROS holds the repair at that version has had it: the rows this program
// writes never need it. A repair changed for a later version runs once more, and a restore
// (which may bring rows of older copies) makes every repair due again.
// The statement is "UPDATE <tabela> SET <atribuicao> WHERE <condicao>"; its table's key
// (the index `chave`) begins with the equipment and the instant, so a restore's rows are
// repaired through it.
struct Reparo {
    const char* nome;
    const char* versao;
    const char* tabela;
    const char* chave;
    const char* atribuicao;
    const char* condicao;
    QString sql() const
    {
        return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(QLatin1String(tabela), QLatin1String(atribuicao), QLatin1String(condicao));
    }
    // The same on an equipment's rows within two instants only.
    QString sqlDaFaixa() const
    {
        return QStringLiteral("UPDATE %1 SET %2 WHERE COD_EQUIP=? AND DATA BETWEEN ? AND ? AND (%3) PLAN (%1 INDEX (%4))")
            .arg(QLatin1String(tabela), QLatin1String(atribuicao), QLatin1String(condicao), QLatin1String(chave));
    }
};

const Reparo kReparos[] = {
    {"MEDIDAS_GERAC", "001.000.000", "MEDIDAS", "PK_MEDIDAS",
     "GERAC_R=COALESCE(GERAC_R,0),GERAC_S=COALESCE(GERAC_S,0),GERAC_T=COALESCE(GERAC_T,0)",
     "GERAC_R IS NULL OR GERAC_S IS NULL OR GERAC_T IS NULL"},
    {"MED_CONSUMO_FORNECIDO", "001.000.000", "MED_CONSUMO", "PK_MED_CONSUMO",
     "CONS_ATIVO_FORNECIDO=ABS(CONS_ATIVO_FORNECIDO)", "CONS_ATIVO_FORNECIDO<0"},
};

const QString kTabelaReparos = QStringLiteral("O_T2_REPAROS");

// The repair and its mark in one transaction: a mark never stands for rows left unrepaired.
void FazReparo(QSqlDatabase db, const Reparo& r, bool marca)
{
    // within the caller's transaction when one is open: they commit together then
    const bool propria = db.transaction();
    try {
        QSqlQuery q(db);
        PreparaOuLanca(q, r.sql());
        ExecutaOuLanca(q);
        if (marca) {
            PreparaOuLanca(q, QStringLiteral("UPDATE OR INSERT INTO O_T2_REPAROS (REPARO,VERSAO) VALUES (?,?) MATCHING (REPARO)"));
            q.addBindValue(QString::fromLatin1(r.nome));
            q.addBindValue(QString::fromLatin1(r.versao));
            ExecutaOuLanca(q);
        }
    } catch (...) {
        if (propria)
            db.rollback();
        throw;
    }
    if (propria && !db.commit()) {
        const QSqlError erro = db.lastError();
        db.rollback();
        throw ErroBanco(erro);
    }
}

}  // namespace

void ReparosDevidos(QSqlDatabase db)
{
    if (!db.tables().contains(kTabelaReparos, Qt::CaseInsensitive))
        return;
    QSqlQuery q(db);
    PreparaOuLanca(q, QStringLiteral("DELETE FROM O_T2_REPAROS"));
    ExecutaOuLanca(q);
}

QList<QPair<QString, QString>> TiraMarcasReparo(QSqlDatabase db)
{
    QList<QPair<QString, QString>> marcas;
    if (!db.tables().contains(kTabelaReparos, Qt::CaseInsensitive))
        return marcas;
    if (!db.transaction())
        throw ErroBanco(db.lastError());
    try {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        ExecutaOuLanca(q, QStringLiteral("SELECT REPARO,VERSAO FROM O_T2_REPAROS"));
        QSet<QString> nossos;
        for (const Reparo& r : kReparos)
            nossos.insert(QString::fromLatin1(r.nome));
        while (q.next()) {
            const QString nome = q.value(0).toString().trimmed();
            if (nossos.contains(nome))
                marcas.append({nome, q.value(1).toString().trimmed()});
        }
        q.finish();
        PreparaOuLanca(q, QStringLiteral("DELETE FROM O_T2_REPAROS WHERE REPARO=?"));
        for (const auto& m : marcas) {
            q.bindValue(0, m.first);
            ExecutaOuLanca(q);
        }
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        const QSqlError erro = db.lastError();
        db.rollback();
        throw ErroBanco(erro);
    }
    return marcas;
}

void ReparaEscritos(QSqlDatabase db, const QList<RegistrosEscritos>& escritos, const QList<QPair<QString, QString>>& marcas)
{
    const bool temMarcas = db.tables().contains(kTabelaReparos, Qt::CaseInsensitive);
    // the instants' bounds to the millisecond, widened: a few rows more looked at
    auto instante = [](qint64 dezMilesimos, bool ate) {
        const qint64 ms = dezMilesimos >= 0 ? (dezMilesimos + (ate ? 9 : 0)) / 10
                                            : -((-dezMilesimos + (ate ? 0 : 9)) / 10);
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        return QDateTime(utc.date(), utc.time());
    };
    const bool propria = db.transaction();
    try {
        for (const Reparo& r : kReparos) {
            bool devido = false;
            QSqlQuery q(db);
            bool preparada = false;
            for (const RegistrosEscritos& e : escritos) {
                if (e.tabela.compare(QLatin1String(r.tabela), Qt::CaseInsensitive) != 0)
                    continue;
                if (e.todas) {
                    devido = true;
                    continue;
                }
                if (!preparada) {
                    PreparaOuLanca(q, r.sqlDaFaixa());
                    preparada = true;
                }
                q.bindValue(0, e.equip);
                q.bindValue(1, instante(e.de, false));
                q.bindValue(2, instante(e.ate, true));
                ExecutaOuLanca(q);
            }
            if (devido && temMarcas) {
                PreparaOuLanca(q, QStringLiteral("DELETE FROM O_T2_REPAROS WHERE REPARO=?"));
                q.addBindValue(QString::fromLatin1(r.nome));
                ExecutaOuLanca(q);
                continue;
            }
            // the rows written are repaired: a mark taken off before them stands again
            for (const auto& m : marcas) {
                if (!temMarcas || m.first != QLatin1String(r.nome))
                    continue;
                PreparaOuLanca(q, QStringLiteral("UPDATE OR INSERT INTO O_T2_REPAROS (REPARO,VERSAO) VALUES (?,?) MATCHING (REPARO)"));
                q.addBindValue(m.first);
                q.addBindValue(m.second);
                ExecutaOuLanca(q);
            }
        }
    } catch (...) {
        if (propria)
            db.rollback();
        throw;
    }
    if (propria && !db.commit()) {
        const QSqlError erro = db.lastError();
        db.rollback();
        throw ErroBanco(erro);
    }
}

void CorrigeBanco(QSqlDatabase db, const QString& versao, bool reservado)
{
    Q_UNUSED(versao);
    Q_UNUSED(reservado);
    // a database without these tables has nothing of theirs to repair
    const QStringList tabelas = db.tables();
    auto tem = [&tabelas](const QString& t) { return tabelas.contains(t, Qt::CaseInsensitive); };
    // A catalogue row with an empty column is filled, never deleted: equipment rows
    // refer to their model. The structure script brings model rows on every run, and the
    // catalogue is a few dozen rows: this one runs every time.
    const QSqlRecord rec = tem(QStringLiteral("DET_EQUIP")) ? db.record(QStringLiteral("DET_EQUIP")) : QSqlRecord();
    for (int i = 0; i < rec.count(); ++i) {
        const QString coluna = rec.fieldName(i);
        QVariant padrao;
        switch (rec.field(i).metaType().id()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Double: case QMetaType::Short:
        case QMetaType::Float: case QMetaType::Bool:
            padrao = 0;
            break;
        case QMetaType::QString:
            padrao = QString();
            break;
        default:
            continue;  // dates and blobs have no neutral value
        }
        QSqlQuery q(db);
        PreparaOuLanca(q, QStringLiteral("UPDATE DET_EQUIP SET %1=? WHERE %1 IS NULL").arg(coluna));
        q.addBindValue(padrao.metaType().id() == QMetaType::QString ? QVariant(QStringLiteral("")) : padrao);
        ExecutaOuLanca(q);
    }
    Modelos::Releia(db);
    // the register repairs: each once for its version (without the table of marks, as the
    // structure of an older program has it, every time)
    const bool marca = tem(kTabelaReparos);
    QHash<QString, QString> feitos;
    if (marca) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        ExecutaOuLanca(q, QStringLiteral("SELECT REPARO,VERSAO FROM O_T2_REPAROS"));
        while (q.next())
            feitos.insert(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    }
    for (const Reparo& r : kReparos) {
        if (!tem(QString::fromLatin1(r.tabela)))
            continue;
        const auto feito = feitos.constFind(QString::fromLatin1(r.nome));
        if (feito != feitos.cend() && *feito >= QLatin1String(r.versao))
            continue;
        FazReparo(db, r, marca);
    }
}
