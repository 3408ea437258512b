#include "TabelasFixas.h"

#include "Banco.h"
#include "Dialeto.h"
#include "Globais.h"
#include "ModelosEquipamento.h"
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
    static const QList<LinhaOcorrencia> t = {
        {"01", "Registro Normal"}, {"02", "Tensão Alta Fase R"}, {"03", "Tensão Alta Fase S"},
        {"04", "Tensão Alta Fase T"}, {"05", "Tensão Baixa Fase R"}, {"06", "Tensão Baixa Fase S"},
        {"07", "Tensão Baixa Fase T"}, {"08", "Conteúdo Harmônico Total de Corrente Alto Fase R"},
        {"09", "Conteúdo Harmônico Total de Corrente Alto Fase S"},
        {"10", "Conteúdo Harmônico Total de Corrente Alto Fase T"}, {"11", "Corrente Alta Fase R"},
        {"12", "Corrente Alta Fase S"}, {"13", "Corrente Alta Fase T"}, {"14", "Fator de Potência Indutivo"},
        {"15", "Fator de Potência Capacitivo"}, {"16", "Falta de Capacitores"}, {"17", "TC Invertido Fase R"},
        {"18", "TC Invertido Fase S"}, {"19", "TC Invertido Fase T"}, {"20", "Seqüência de Fases Invertida"},
        {"21", "Temperatura Alta"}, {"22", "Transmissão de Registros"}, {"23", "Transmissão de Ocorrências"},
        {"24", "Retorno de Energia"}, {"25", "Reset"}, {"26", "Início de Registro"}, {"27", "Final de Registro"},
        {"28", "Ajuste de Calendário"}, {"29", "Apagamento"}, {"30", "Programação Teclado"},
        {"31", "Programação Não Autorizada"}, {"32", "Falta de Energia"},
        {"33", "Apagamento de Conteúdo Harmônico"}, {"34", "Transmissão de Conteúdo Harmônico"},
        {"35", "Conteúdo Harmônico Total de Tensão Alto"}, {"36", "Conteúdo Harmônico Total de Corrente Alto"},
        {"37", "Reset do Alarme"}, {"38", "Tensão Alta"}, {"39", "Tensão Baixa"}, {"40", "Corrente Alta"},
        {"41", "Falta de Fase R"}, {"42", "Falta de Fase S"}, {"43", "Falta de Fase T"}, {"44", "Falta de Fases"},
        {"45", "Corrente Baixa Fase R"}, {"46", "Corrente Baixa Fase S"}, {"47", "Corrente Baixa Fase T"},
        {"48", "Corrente Baixa"}, {"49", "Troca de Tensão"}, {"50", "Potência Alta"},
        {"51", "Potência Alta Fase R"}, {"52", "Potência Alta Fase S"}, {"53", "Potência Alta Fase T"},
        {"54", "Código Local"}, {"55", "Demanda Ativa Alta"}, {"56", "Programação Automática"},
        {"57", "Em Situação de Banco Mínimo"}, {"58", "Troca Período Fatura/Ponta"},
        {"60", "Troca Período Fatura/Fora de Ponta"}, {"62", "Pulsos REP - Falha"},
        {"63", "Pulsos REP - Retorno"}, {"64", "Desligamento: Tensão Alta"}, {"65", "Desligamento: Tensão Baixa"},
        {"66", "Ajuste Amplificador Corrente: Faixa 01"}, {"67", "Ajuste Amplificador Corrente: Faixa 02"},
        {"68", "Ajuste Amplificador Corrente: Faixa 03"}, {"69", "Fatura REP"}, {"70", "Virada de Dia"},
        {"71", "Programação de Defasagem"}, {"72", "Consumo"}, {"73", "Tarifa REP"},
        {"74", "Registro de Corrente de Neutro Alta"}, {"99", "Teste"},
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

void GravaOcorrencias(QSqlDatabase db)
{
    QSet<QString> existentes;
    {
        QSqlQuery q(db);
        ExecutaOuLanca(q, QStringLiteral("SELECT CODIGO FROM TABOCORRE"));
        while (q.next())
            existentes.insert(Chave(q.value(0)));
    }
    for (const LinhaOcorrencia& o : TabelaOcorrencias()) {
        // an existing code keeps its text, which the user may have edited; any other
        // failure is not taken for an existing row
        if (existentes.contains(QString::fromUtf8(o.codigo)))
            continue;
        QSqlError erro;
        if (!ExecutaSQL(db, QStringLiteral("INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES (?,?)"),
                        {QString::fromUtf8(o.codigo), QString::fromUtf8(o.descricao)}, false, &erro)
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

bool CriaTarifaPadrao()
{
    // an existing row counts as done; the insert passes the duplicate as success
    return ExecutaSQL(modData::vgConexao(),
               QStringLiteral("INSERT INTO TAB_TARIFA (COD_EQUIP,CLASSIF,TARIFA_C,DEMANDA_CONTRATO,TARIFA_D,TARIFA_E,"
                              "DEMANDA_CONT_PT,DEMANDA_CONT_FP,TARIFA_C_PT,TARIFA_C_FP,TARIFA_D_PT,TARIFA_D_FP,"
                              "TARIFA_E_PT,TARIFA_E_FP,TARIFA_C_PT_UMIDO,TARIFA_C_FP_UMIDO,TARIFA_CRE_PT,"
                              "TARIFA_CRE_FP,TARIFA_DRE_PT,TARIFA_DRE_FP)"
                              " VALUES (?,3,0,50,0,0,30,20,0,0,0,0,0,0,0,0,0,0,0,0)"),
               {modGeral::vgCodEquip}, true);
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

void CorrigeBanco(QSqlDatabase db, const QString& versao, bool reservado)
{
    Q_UNUSED(versao);
    Q_UNUSED(reservado);
    // a database without these tables has nothing of theirs to repair
    const QStringList tabelas = db.tables();
    auto tem = [&tabelas](const char* t) { return tabelas.contains(QLatin1String(t), Qt::CaseInsensitive); };
    // A catalogue row with an empty column is filled, never deleted: equipment rows
    // refer to their model.
    const QSqlRecord rec = tem("DET_EQUIP") ? db.record(QStringLiteral("DET_EQUIP")) : QSqlRecord();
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
    QSqlQuery q(db);
    for (const char* c : {"GERAC_R", "GERAC_S", "GERAC_T"}) {
        if (!tem("MEDIDAS"))
            break;
        PreparaOuLanca(q, QStringLiteral("UPDATE MEDIDAS SET %1=0 WHERE %1 IS NULL").arg(QLatin1String(c)));
        ExecutaOuLanca(q);
    }
    if (!tem("MED_CONSUMO"))
        return;
    PreparaOuLanca(q, QStringLiteral("UPDATE MED_CONSUMO SET CONS_ATIVO_FORNECIDO=ABS(CONS_ATIVO_FORNECIDO)"
                             " WHERE CONS_ATIVO_FORNECIDO IS NOT NULL"));
    ExecutaOuLanca(q);
}
