#include "BancoTeste.h"
#include "Banco.h"
#include "Dialeto.h"
#include "Globais.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "ContagemMotor.h"
#include "TrataErro.h"
#include "DialogosRoteiro.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <optional>

namespace {

class TabelasFixasTeste : public TesteComBanco
{
protected:
    QVariant Um(const QString& sql, const QVariantList& p = {})
    {
        QSqlQuery q(banco->db());
        q.prepare(sql);
        for (const auto& v : p)
            q.addBindValue(v);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    void Executa(const QString& sql, const QVariantList& p = {})
    {
        ASSERT_TRUE(ExecutaSQL(banco->db(), sql, p)) << sql.toStdString();
    }
};

// The fixed tables as the program wrote them with one autocommitted insert per row
// (and an update of each probe row found): the result the writing of today must match.
void PonteirasUmaAUma()
{
    QSqlDatabase db = modData::vgConexao();
    for (const LinhaPonteira& p : TabelaPonteiras()) {
        const QVariantList chave = {QString::fromUtf8(p.ref), QString::fromUtf8(p.versao),
                                    QString::fromUtf8(p.ponteira), p.corrente};
        QSqlError erro;
        if (ExecutaSQL(db, QStringLiteral("INSERT INTO PONTEIRAS (REF,VERSAO,PONTEIRA,CORRENTE,MULTI) VALUES (?,?,?,?,?)"),
                       chave + QVariantList{p.multi}, false, &erro))
            continue;
        if (ClassificaErro(erro) != TipoErroBanco::Duplicado)
            throw ErroBanco(erro);
        QSqlQuery q(db);
        PreparaOuLanca(q, QStringLiteral("UPDATE PONTEIRAS SET MULTI=? WHERE REF=? AND VERSAO=? AND PONTEIRA=? AND CORRENTE=?"));
        q.addBindValue(p.multi);
        for (const QVariant& v : chave)
            q.addBindValue(v);
        ExecutaOuLanca(q);
    }
}

void OcorrenciasUmaAUma()
{
    QSqlDatabase db = modData::vgConexao();
    for (const LinhaOcorrencia& o : TabelaOcorrencias()) {
        QSqlError erro;
        if (!ExecutaSQL(db, QStringLiteral("INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES (?,?)"),
                        {QString::fromUtf8(o.codigo), TextoRes(o.texto)}, false, &erro)
            && ClassificaErro(erro) != TipoErroBanco::Duplicado)
            throw ErroBanco(erro);
    }
}

void TabelasUmaAUma()
{
    PonteirasUmaAUma();
    OcorrenciasUmaAUma();
}

// Every row of the fixed tables, texts quoted (trailing blanks show), nulls named.
QStringList Conteudo(QSqlDatabase db)
{
    QStringList linhas;
    for (const char* sql : {"SELECT 'P', REF, VERSAO, PONTEIRA, CORRENTE, MULTI FROM PONTEIRAS ORDER BY 2, 3, 4, 5",
                            "SELECT 'O', CODIGO, DESCRICAO FROM TABOCORRE ORDER BY 2"}) {
        QSqlQuery q(db);
        if (!q.exec(QLatin1String(sql))) {
            linhas << q.lastError().text();
            continue;
        }
        while (q.next()) {
            QStringList campos;
            for (int i = 0; i < q.record().count(); ++i)
                campos << (q.value(i).isNull() ? QStringLiteral("NULL")
                                               : QLatin1Char('[') + q.value(i).toString() + QLatin1Char(']'));
            linhas << campos.join(u' ');
        }
    }
    return linhas;
}

struct Resultado {
    QStringList conteudo;
    std::optional<qint32> falha;  // the engine's code of the failure thrown
    QString texto;
};

Resultado Roda(const std::function<void()>& grava)
{
    Resultado r;
    try {
        grava();
    } catch (const ErroQuelmar& e) {
        r.falha = e.numero;
        r.texto = e.descricao;
    }
    r.conteudo = Conteudo(modData::vgConexao());
    return r;
}

// From the same database, the writing of today leaves the fixed tables row for row as
// the inserts one by one did, and a refused row ends it the same way: the rows before it
// kept, the rows after it never written, the same failure reported.
TEST(TabelasFixas, ComoAsInsercoesUmaAUma)
{
    DialogosRoteiro dialogos(true);
    struct Caso {
        const char* nome;
        bool cheias;  // the tables filled before the changes
        std::vector<const char*> sql;
        bool falha;
    } casos[] = {
        {"new database", false, {}, false},
        {"rows missing", true,
         {"DELETE FROM PONTEIRAS WHERE PONTEIRA='KM8109G' OR CORRENTE=1000",
          "DELETE FROM TABOCORRE WHERE CODIGO IN ('01','37','38','70','99')"},
         false},
        {"rows changed and the user's own", true,
         {"UPDATE PONTEIRAS SET MULTI=7 WHERE PONTEIRA='KM8102G' AND CORRENTE=50",
          "UPDATE PONTEIRAS SET MULTI=NULL WHERE PONTEIRA='KM8111G' AND CORRENTE=1000",
          "UPDATE TABOCORRE SET DESCRICAO='Volta da luz' WHERE CODIGO='24'",
          "UPDATE TABOCORRE SET DESCRICAO=NULL WHERE CODIGO='25'",
          "INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES ('88','Do usuário')",
          "INSERT INTO PONTEIRAS (REF,VERSAO,PONTEIRA,CORRENTE,MULTI) VALUES ('KM9999X','1.00','KM8102G',50,9)",
          // the same key to the engine, written with trailing blanks
          "DELETE FROM PONTEIRAS WHERE PONTEIRA='KM8101G' AND CORRENTE=20",
          "INSERT INTO PONTEIRAS (REF,VERSAO,PONTEIRA,CORRENTE,MULTI) VALUES ('KM8700R ','4.00 ','KM8101G  ',20,5)"},
         false},
        {"an occurrence refused", true,
         {"DELETE FROM TABOCORRE WHERE CODIGO BETWEEN '40' AND '60'",
          "ALTER TABLE TABOCORRE ADD CONSTRAINT CK_SEM_50 CHECK (CODIGO <> '50')"},
         true},
        {"a probe refused on a new database", false,
         {"ALTER TABLE PONTEIRAS ADD CONSTRAINT CK_SEM_300 CHECK (MULTI <> 300)"}, true},
        {"a probe's change refused", true,
         {"UPDATE PONTEIRAS SET MULTI=1 WHERE PONTEIRA IN ('KM8111G','KM8112G')",
          "CREATE EXCEPTION E_RECUSADA 'recusada'",
          "CREATE TRIGGER T_RECUSA FOR PONTEIRAS BEFORE UPDATE AS BEGIN "
          "IF (NEW.PONTEIRA='KM8111G' AND NEW.CORRENTE=200 AND NEW.MULTI IS DISTINCT FROM OLD.MULTI) "
          "THEN EXCEPTION E_RECUSADA; END"},
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        BancoTeste banco;
        ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
        if (c.cheias) {
            ASSERT_NO_THROW(TabelasUmaAUma());
        }
        for (const char* sql : c.sql)
            ASSERT_TRUE(ExecutaSQL(banco.db(), QLatin1String(sql))) << sql;
        const QString antes = QDir(banco.pasta()).filePath(QStringLiteral("antes.fdb"));
        banco.fecha();
        ASSERT_TRUE(QFile::copy(banco.caminho(), antes));
        ASSERT_TRUE(banco.abre());
        const Resultado esperado = Roda(TabelasUmaAUma);
        banco.fecha();
        ASSERT_TRUE(QFile::remove(banco.caminho()));
        ASSERT_TRUE(QFile::copy(antes, banco.caminho()));
        ASSERT_TRUE(banco.abre());
        const Resultado r = Roda(AtualizaTabelas);
        EXPECT_EQ(r.conteudo, esperado.conteudo);
        EXPECT_EQ(r.falha, esperado.falha);
        EXPECT_EQ(r.texto, esperado.texto);
        EXPECT_EQ(esperado.falha.has_value(), c.falha);
        EXPECT_FALSE(esperado.conteudo.isEmpty());
    }
}

// A start that has rows to write writes them in one transaction: the database's count of
// transactions moves by one for it, beside what each reading of the count takes. A start
// on a database whose fixed tables are up to date writes nothing: an insert or update
// tried on them would be refused here.
TEST_F(TabelasFixasTeste, EmDiaNadaEscreveFaltandoUmaTransacao)
{
    const auto proxima = [this] {
        return Um(QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE")).toLongLong();
    };
    const qint64 primeira = proxima();
    const qint64 antes = proxima();
    const qint64 leitura = antes - primeira;
    ASSERT_NO_THROW(AtualizaTabelas());
    EXPECT_EQ(proxima() - antes - leitura, 1);
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM PONTEIRAS")).toInt(), 14);

    Executa(QStringLiteral("CREATE EXCEPTION E_ESCRITA 'escrita'"));
    for (const char* tabela : {"PONTEIRAS", "TABOCORRE"})
        Executa(QStringLiteral("CREATE TRIGGER T_%1 FOR %1 BEFORE INSERT OR UPDATE AS BEGIN EXCEPTION E_ESCRITA; END")
                    .arg(QLatin1String(tabela)));
    try {
        AtualizaTabelas();
    } catch (const ErroQuelmar& e) {
        FAIL() << e.descricao.toStdString();
    }
}

TEST_F(TabelasFixasTeste, AtualizaTabelasGaranteLinhasSemApagarEdicoes)
{
    AtualizaTabelas();
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM PONTEIRAS")).toInt(), 14);
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM TABOCORRE")).toInt(), 73);
    EXPECT_EQ(Um(QStringLiteral("SELECT MULTI FROM PONTEIRAS WHERE PONTEIRA='KM8111G' AND CORRENTE=1000")).toInt(), 3000);
    EXPECT_EQ(Um(QStringLiteral("SELECT DESCRICAO FROM TABOCORRE WHERE CODIGO='20'")).toString(),
              QStringLiteral("Seqüência de Fases Invertida"));

    Executa(QStringLiteral("UPDATE TABOCORRE SET DESCRICAO='Volta da luz' WHERE CODIGO='24'"));
    Executa(QStringLiteral("UPDATE PONTEIRAS SET MULTI=7 WHERE PONTEIRA='KM8102G' AND CORRENTE=50"));
    Executa(QStringLiteral("INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES ('88','Do usuário')"));
    AtualizaTabelas();
    EXPECT_EQ(Um(QStringLiteral("SELECT DESCRICAO FROM TABOCORRE WHERE CODIGO='24'")).toString(),
              QStringLiteral("Volta da luz"));
    EXPECT_EQ(Um(QStringLiteral("SELECT MULTI FROM PONTEIRAS WHERE PONTEIRA='KM8102G' AND CORRENTE=50")).toInt(), 100);
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM TABOCORRE")).toInt(), 74);
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM PONTEIRAS")).toInt(), 14);

    // a failure that is not an existing row is not taken for one
    Executa(QStringLiteral("DELETE FROM TABOCORRE WHERE CODIGO='99'"));
    Executa(QStringLiteral("ALTER TABLE TABOCORRE ADD CONSTRAINT CK_SO_NUMEROS CHECK (CODIGO < '90')"));
    EXPECT_THROW(CriaTabOcorre(), ErroQuelmar);
}

TEST_F(TabelasFixasTeste, TarifaPadrao)
{
    EXPECT_TRUE(CriaTarifaPadrao(12));
    EXPECT_TRUE(CriaTarifaPadrao(12));  // the row exists: nothing changes, nothing is reported
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM TAB_TARIFA")).toInt(), 1);
    EXPECT_EQ(Um(QStringLiteral("SELECT DEMANDA_CONTRATO FROM TAB_TARIFA WHERE COD_EQUIP=12")).toInt(), 50);
    EXPECT_EQ(Um(QStringLiteral("SELECT DEMANDA_CONT_FP FROM TAB_TARIFA WHERE COD_EQUIP=12")).toInt(), 20);
    EXPECT_EQ(Um(QStringLiteral("SELECT CLASSIF FROM TAB_TARIFA WHERE COD_EQUIP=12")).toInt(), 3);
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

TEST_F(TabelasFixasTeste, ProximoCodigoEquipSemRepetir)
{
    try {
        EXPECT_EQ(ProximoCodigoEquip(), 1);
        for (int c : {1, 2, 7})
            Executa(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (?,'KM4100T',?)"), {c, QString::number(c)});
        EXPECT_EQ(ProximoCodigoEquip(), 8);
        // a second workstation asking before the first one inserted gets another code
        EXPECT_EQ(ProximoCodigoEquip(), 9);
    } catch (const ErroQuelmar& e) {
        FAIL() << e.descricao.toStdString();
    }
}

TEST_F(TabelasFixasTeste, NovoCodigoCliente)
{
    auto insere = [&](std::initializer_list<const char*> codigos) {
        Executa(QStringLiteral("DELETE FROM CLIENTES"));
        for (const char* c : codigos)
            Executa(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES (?,'x')"), {QString::fromLatin1(c)});
    };
    insere({});
    EXPECT_EQ(NovoCodigoCliente(QStringLiteral("005")), QStringLiteral("005"));
    insere({"001", "002", "003", "004", "005"});
    EXPECT_EQ(NovoCodigoCliente(QStringLiteral("005")), QStringLiteral("006"));
    insere({"009", "010", "ABC"});
    EXPECT_EQ(NovoCodigoCliente(QStringLiteral("009")), QStringLiteral("011"));  // by number, not by text
    insere({"002", "999"});
    EXPECT_EQ(NovoCodigoCliente(QStringLiteral("999")), QStringLiteral("001"));  // never four digits
    EXPECT_EQ(NovoCodigoCliente(QStringLiteral("'--")), QStringLiteral("'--"));  // a value, not SQL
}

TEST_F(TabelasFixasTeste, MarcaRecalculo)
{
    Executa(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP,RECALC) VALUES (1,0)"));
    Executa(QStringLiteral("INSERT INTO REG_POS (COD_EQUIP,RECALC) VALUES (2,0)"));
    MarcaRecalculo(2);
    EXPECT_EQ(Um(QStringLiteral("SELECT SUM(RECALC) FROM REG_POS")).toInt(), 1);
    MarcaRecalculo(0);
    EXPECT_EQ(Um(QStringLiteral("SELECT SUM(RECALC) FROM REG_POS")).toInt(), 2);
    MarcaRecalculo(5);
    EXPECT_EQ(Um(QStringLiteral("SELECT RECALC||','||GRAND_L||','||OCORRE_L||','||CH_L||','||BGRAND_L "
                                "FROM REG_POS WHERE COD_EQUIP=5")).toString(),
              QStringLiteral("1,-1,-1,-1,-1"));
}

TEST_F(TabelasFixasTeste, CorrigeBancoPreencheSemApagar)
{
    const int modelos = Um(QStringLiteral("SELECT COUNT(*) FROM DET_EQUIP")).toInt();
    Executa(QStringLiteral("INSERT INTO DET_EQUIP (REF,FASE) VALUES ('XX1',3)"));
    Executa(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (1,'XX1','1')"));
    Executa(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,GERAC_R,GERAC_S,GERAC_T) "
                           "VALUES (1,'',?,'01',NULL,NULL,5)"), {QDateTime(QDate(2024, 1, 1), QTime(0, 0))});
    Executa(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CONS_ATIVO_FORNECIDO) "
                           "VALUES (1,'',?,1,-12.5)"), {QDateTime(QDate(2024, 1, 1), QTime(0, 0))});
    CorrigeBanco(banco->db());
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM DET_EQUIP")).toInt(), modelos + 1);
    EXPECT_EQ(Um(QStringLiteral("SELECT FASE FROM DET_EQUIP WHERE REF='XX1'")).toInt(), 3);
    EXPECT_EQ(Um(QStringLiteral("SELECT EVEFALTA FROM DET_EQUIP WHERE REF='XX1'")).toString(), QString());
    EXPECT_FALSE(Um(QStringLiteral("SELECT TIPOEQUIP FROM DET_EQUIP WHERE REF='XX1'")).isNull());
    EXPECT_EQ(Um(QStringLiteral("SELECT GERAC_R||','||GERAC_S||','||GERAC_T FROM MEDIDAS")).toString(),
              QStringLiteral("0,0,5"));
    EXPECT_DOUBLE_EQ(Um(QStringLiteral("SELECT CONS_ATIVO_FORNECIDO FROM MED_CONSUMO")).toDouble(), 12.5);
}

// The register repairs on the optimisation command's path (the version set back, the
// structure run again, the repairs), from a database holding faulty rows among right
// ones: the faulty rows are repaired and no other row is written; a database repaired
// already is neither read nor written again; a restore makes the repairs due again.
struct CasoReparos {
    const char* nome;
    const char* marca;  // the repairs' version the database held before; null: none
};

class ReparosDosRegistros : public TabelasFixasTeste, public ::testing::WithParamInterface<CasoReparos>
{
protected:
    // the optimisation command's opening, as the main window runs it
    void Otimiza()
    {
        Executa(QStringLiteral("UPDATE O_T2_VERSAO SET VER_CON='000.000.000'"));
        FechaBanco();
        ASSERT_TRUE(AbreBanco(false, false, true, true, 11, false, false, false));
    }
    void Faltosas(const QDateTime& d)
    {
        Executa(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,GERAC_R,GERAC_S,GERAC_T) "
                               "VALUES (1,'',?,'01',NULL,NULL,5)"), {d});
        Executa(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,GERAC_R,GERAC_S,GERAC_T) "
                               "VALUES (1,'',?,'02',2,1,NULL)"), {d});
        Executa(QStringLiteral("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CONS_ATIVO_FORNECIDO) "
                               "VALUES (1,'',?,1,-12.5)"), {d});
    }
    // Each row's key with the transaction that wrote it last.
    QMap<QString, qint64> Versoes(const char* tabela)
    {
        QMap<QString, qint64> v;
        QSqlQuery q(banco->db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COD_EQUIP||'|'||DATA||'|'||%1, RDB$RECORD_VERSION FROM %2")
                               .arg(QLatin1String(tabela) == QLatin1String("MEDIDAS") ? "CODIGO" : "PORTA",
                                    QLatin1String(tabela))))
            << q.lastError().text().toStdString();
        while (q.next())
            v.insert(q.value(0).toString(), q.value(1).toLongLong());
        return v;
    }
    // The faulty rows are right now, and the rows that were right kept their writing.
    void Certas(const QMap<QString, qint64>& medidas, const QMap<QString, qint64>& consumo, const QStringList& reparadas)
    {
        EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE GERAC_R IS NULL OR GERAC_S IS NULL "
                                    "OR GERAC_T IS NULL")).toInt(), 0);
        EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM MED_CONSUMO WHERE CONS_ATIVO_FORNECIDO<0")).toInt(), 0);
        for (const auto& [antes, depois] : {std::pair{medidas, Versoes("MEDIDAS")}, std::pair{consumo, Versoes("MED_CONSUMO")}}) {
            for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
                if (!reparadas.contains(it.key())) {
                    EXPECT_EQ(depois.value(it.key()), it.value()) << it.key().toStdString() << " was written";
                }
            }
        }
    }
};

TEST_P(ReparosDosRegistros, SoAsLinhasFaltosasUmaVezPorVersao)
{
    Executa(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE D TIMESTAMP; BEGIN WHILE (I < 50) DO BEGIN "
        "D = DATEADD(15 * I MINUTE TO TIMESTAMP '2024-02-01 00:00:00'); "
        "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,GERAC_R,GERAC_S,GERAC_T) VALUES (1,'',:D,'01',0,1,0); "
        "INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CONS_ATIVO_FORNECIDO) "
        "VALUES (1,'',:D,1,IIF(MOD(:I,5)=0,NULL,:I*1.5)); "
        "I = I + 1; END END"));
    Faltosas(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    if (GetParam().marca)
        for (const char* r : {"MEDIDAS_GERAC", "MED_CONSUMO_FORNECIDO"})
            Executa(QStringLiteral("INSERT INTO O_T2_REPAROS (REPARO,VERSAO) VALUES (?,?)"),
                    {QLatin1String(r), QLatin1String(GetParam().marca)});
    const QStringList faltosas{QStringLiteral("1|2024-01-01 00:00:00.0000|01"), QStringLiteral("1|2024-01-01 00:00:00.0000|02"),
                               QStringLiteral("1|2024-01-01 00:00:00.0000|1")};
    auto medidas = Versoes("MEDIDAS");
    auto consumo = Versoes("MED_CONSUMO");
    ASSERT_EQ(medidas.size(), 52);
    ASSERT_TRUE(medidas.contains(faltosas[0]));

    // the first run repairs the faulty rows alone
    Otimiza();
    Certas(medidas, consumo, faltosas);
    EXPECT_EQ(Um(QStringLiteral("SELECT GERAC_R||','||GERAC_S||','||GERAC_T FROM MEDIDAS WHERE CODIGO='02' "
                                "AND DATA='2024-01-01'")).toString(), QStringLiteral("2,1,0"));
    EXPECT_DOUBLE_EQ(Um(QStringLiteral("SELECT CONS_ATIVO_FORNECIDO FROM MED_CONSUMO WHERE DATA='2024-01-01'")).toDouble(),
                     12.5);
    EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM O_T2_REPAROS WHERE VERSAO='001.000.000'")).toInt(), 2);

    // repaired already: the next runs write no row, and read none of either table
    medidas = Versoes("MEDIDAS");
    consumo = Versoes("MED_CONSUMO");
    Otimiza();
    Certas(medidas, consumo, {});
    {
        const ContagemMotor antes(banco->db());
        CorrigeBanco(banco->db());
        for (const char* t : {"MEDIDAS", "MED_CONSUMO"}) {
            const LeiturasTabela l = antes.desde(QLatin1String(t));
            EXPECT_EQ(l.naturais + l.porIndice + l.atualizadas, 0) << t << ": " << l;
        }
    }

    // rows a restore brought: the next run repairs them
    Faltosas(QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
    ReparosDevidos(banco->db());
    medidas = Versoes("MEDIDAS");
    consumo = Versoes("MED_CONSUMO");
    Otimiza();
    Certas(medidas, consumo,
           {QStringLiteral("1|2024-01-02 00:00:00.0000|01"), QStringLiteral("1|2024-01-02 00:00:00.0000|02"),
            QStringLiteral("1|2024-01-02 00:00:00.0000|1")});
}

INSTANTIATE_TEST_SUITE_P(Casos, ReparosDosRegistros,
                         ::testing::Values(CasoReparos{"NuncaReparado", nullptr},
                                           CasoReparos{"ReparadoParaVersaoAnterior", "000.009.000"}),
                         [](const auto& i) { return std::string(i.param.nome); });

// The descriptions of the occurrence codes are seeded in the program's language.
TEST_F(TabelasFixasTeste, OcorrenciasNaLinguaDoPrograma)
{
    struct {
        int lingua;
        const char* c02;
        const char* c20;
        const char* c99;
    } casos[] = {{0, "Tensão Alta Fase R", "Seqüência de Fases Invertida", "Teste"},
                 {30000, "Tensión Alta Fase R", "Secuencia de Fases Invertida", "Prueba"}};
    const int antes = modGeral::vgLingua;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lingua);
        Executa(QStringLiteral("DELETE FROM TABOCORRE"));
        modGeral::vgLingua = c.lingua;
        CriaTabOcorre();
        EXPECT_EQ(Um(QStringLiteral("SELECT COUNT(*) FROM TABOCORRE")).toInt(), 73);
        EXPECT_EQ(Um(QStringLiteral("SELECT DESCRICAO FROM TABOCORRE WHERE CODIGO='02'")).toString(), QString::fromUtf8(c.c02));
        EXPECT_EQ(Um(QStringLiteral("SELECT DESCRICAO FROM TABOCORRE WHERE CODIGO='20'")).toString(), QString::fromUtf8(c.c20));
        EXPECT_EQ(Um(QStringLiteral("SELECT DESCRICAO FROM TABOCORRE WHERE CODIGO='99'")).toString(), QString::fromUtf8(c.c99));
    }
    modGeral::vgLingua = antes;
}

}  // namespace
