// Restoring archives and transports: the rows come back as they were, a second restore
// adds nothing, and merged clients and equipment are re-keyed without merging two
// archived clients into one.
#include "Arquivamento.h"
#include "BancoTeste.h"
#include "ContagemMotor.h"
#include "Caminhos.h"
#include "Configuracao.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "ExecucaoPropria.h"
#include "Restauracao.h"
#include "TabelasFixas.h"
#include "OutraEstacao.h"
#include "Textos.h"
#include "Transacoes.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace modArquivo;

namespace {

QDateTime Instante(int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(2026, m, d), QTime(h, mi, s, ms));
}

class Restaura : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec("INSERT INTO CLIENTES (CODIGO,NOME,CIDADE) VALUES ('001',?,?)", {QString("Ana D'Ávila"), QString("São Paulo")});
        Exec("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('002',?)", {QString("JOSÉ")});
        Exec("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,SECO_DT1,KWH_PRIMEIRA) VALUES (1,'KM4100T','000123',?,?,123456789012345.678)",
             {QString("Sala 'B'"), QDate(2026, 1, 2)});
        Exec("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (2,'KM4100T','000124')", {});
        Exec("INSERT INTO TAB_TARIFA (COD_EQUIP,CLASSIF,TARIFA_C) VALUES (1,2,1.234567)", {});
        for (const QDateTime& d : {Instante(10, 1), Instante(10, 15, 12, 0, 0, 500), Instante(10, 31, 23, 59, 59, 999)})
            Exec("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,FPR,DEM_ATIVA,CARGAS1) VALUES (1,'001',?,'01',127.35,0.987,999999999999999.999,'x''y')", {d});
        Exec("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (1,'002',?,'02',1)", {Instante(10, 2)});
        // a row whose client is not registered
        Exec("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (1,'777',?,'03',2)", {Instante(10, 3)});
        Exec("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (2,'002',?,'01',3)", {Instante(10, 4)});
        Exec("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2) VALUES (1,'001',?,?,?)",
             {QString("Ñandu"), Instante(10, 1), Instante(10, 31, 23, 59, 59, 999)});
        Exec("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CONS_ATIVO) VALUES (1,'001',?,1,-0.001)", {Instante(10, 9)});
    }
    void Exec(const char* sql, const QVariantList& p)
    {
        QSqlError e;
        ASSERT_TRUE(ExecutaSQL(banco->db(), QString::fromUtf8(sql), p, false, &e)) << sql << " " << e.text().toStdString();
    }
    // Rows as exact text, sorted; COD_EQUIP shown as the equipment's model and serial.
    QStringList Dump(const QString& tabela, const QString& colunas)
    {
        QSqlQuery q(banco->db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT E.REF||'-'||E.SERIE,") + colunas + QStringLiteral(" FROM ") + tabela
                           + QStringLiteral(" T JOIN EQUIP E ON E.CODIGO=T.COD_EQUIP")))
            << q.lastError().text().toStdString();
        QStringList l;
        while (q.next()) {
            QStringList c;
            for (int i = 0; i <= colunas.count(','); ++i)
                c << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            l << c.join('|');
        }
        l.sort();
        return l;
    }
    QStringList Medidas()
    {
        return Dump("MEDIDAS", "T.CLIENTE,CAST(T.DATA AS VARCHAR(30)),T.CODIGO,CAST(T.VR AS VARCHAR(40)),"
                               "CAST(T.FPR AS VARCHAR(40)),CAST(T.DEM_ATIVA AS VARCHAR(40)),T.CARGAS1");
    }
    QString Arquiva(const EscolhaArquivo& e)
    {
        Arquivamento a(banco->db(), e);
        EXPECT_EQ(a.CriaArquivo(dir.filePath("destino"), QDateTime(QDate(2026, 12, 10), QTime(17, 30, 5))),
                  Arquivamento::Resultado::Ok)
            << a.erro().toStdString();
        if (e.tipo == TipoArquivo::Morto) {
            EXPECT_TRUE(a.ExcluiRegistros()) << a.erro().toStdString();
        }
        return a.destino();
    }
    // A dead archive of every equipment up to the end of October.
    QString ArquivoMortoDeTudo()
    {
        EscolhaArquivo e;
        e.tipo = TipoArquivo::Morto;
        e.todos = true;
        e.fim = QDate(2026, 10, 31);
        return Arquiva(e);
    }
    // n more MEDIDAS rows of the second equipment, one a minute from September on (VR
    // going round 0.0 to 9.6).
    void MaisMedidas(int n)
    {
        QSqlQuery q(banco->db());
        banco->db().transaction();
        ASSERT_TRUE(q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                          "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (2,'002',"
                                          "DATEADD(:I MINUTE TO TIMESTAMP '2026-09-01 00:00:00'),'01',MOD(:I,97)/10.0); "
                                          "I = I + 1; END END")
                               .arg(n)))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(banco->db().commit());
    }
    QTemporaryDir dir;
};

TEST_F(Restaura, DeadArchiveComesBackWholeAndASecondRestoreAddsNothing)
{
    const QStringList medidas = Medidas();
    const QStringList coletas = Dump("COLETAS", "T.CLIENTE,T.LOCAL,CAST(T.DATA AS VARCHAR(30)),CAST(T.DATA2 AS VARCHAR(30))");
    const QStringList consumo = Dump("MED_CONSUMO", "T.CLIENTE,CAST(T.DATA AS VARCHAR(30)),CAST(T.CONS_ATIVO AS VARCHAR(40))");
    const QString cab = ArquivoMortoDeTudo();
    EXPECT_TRUE(Medidas().isEmpty());

    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    EXPECT_TRUE(r.comentario().startsWith(QString::fromUtf8("EQUIP  =Vários\r\n")));
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(Medidas(), medidas);
    EXPECT_EQ(Dump("COLETAS", "T.CLIENTE,T.LOCAL,CAST(T.DATA AS VARCHAR(30)),CAST(T.DATA2 AS VARCHAR(30))"), coletas);
    EXPECT_EQ(Dump("MED_CONSUMO", "T.CLIENTE,CAST(T.DATA AS VARCHAR(30)),CAST(T.CONS_ATIVO AS VARCHAR(40))"), consumo);
    EXPECT_EQ(r.resultado().value("MEDIDAS"), (ContagemTabela{6, 0, 0}));

    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    for (auto it = r.resultado().begin(); it != r.resultado().end(); ++it)
        EXPECT_EQ(it.value().adicionadas, 0) << it.key().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS"), (ContagemTabela{0, 6, 0}));
    EXPECT_EQ(Medidas(), medidas);
    EXPECT_TRUE(QDir(Caminhos::trabalho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

struct CasoMescla {
    const char* nome;
    QList<const char*> preparo;  // run on the emptied database before the restore
    const char* cliente001;      // the code the archived client 001 ends with
    const char* cliente002;
};

class Mescla : public Restaura, public ::testing::WithParamInterface<CasoMescla> {};

TEST_P(Mescla, ClientsAndEquipmentReKeyed)
{
    const CasoMescla& c = GetParam();
    EscolhaArquivo e;
    e.tipo = TipoArquivo::Transporte;
    e.codEquip = 1;
    e.ref = "KM4100T";
    e.serie = "000123";
    e.inicio = QDate(2026, 10, 1);
    e.fim = QDate(2026, 10, 31);
    const QString cab = Arquiva(e);
    QStringList esperado = Medidas().filter("KM4100T-000123");
    for (QString& l : esperado) {
        if (l.contains("|001|"))
            l.replace("|001|", QStringLiteral("|%1|").arg(c.cliente001));
        else if (l.contains("|002|"))
            l.replace("|002|", QStringLiteral("|%1|").arg(c.cliente002));
        else
            l.replace("|777|", "||");  // not in the copy: the row keeps no client
    }
    esperado.sort();
    for (const char* t : {"MEDIDAS", "COLETAS", "MED_CONSUMO", "TAB_TARIFA", "CLIENTES", "EQUIP"})
        Exec(QStringLiteral("DELETE FROM %1").arg(t).toUtf8().constData(), {});
    for (const char* sql : c.preparo)
        Exec(sql, {});

    AmbienteArquivo amb;
    QStringList passos;
    amb.status = [&passos](const QString& t) { passos << t; };
    Restauracao r(banco->db(), amb);
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Transporte)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(Medidas(), esperado);
    EXPECT_EQ(r.resultado().value("MEDIDAS"), (ContagemTabela{5, 0, 0}));
    // the merge's steps as the user sees them go by: clients, equipment, then the
    // equipment's tables and the shared ones, named after the last equipment
    QStringList vistos{TextoRes(578), TextoRes(596)};
    for (int k : {3, 4, 5, 6, 7, 8, 8, 9, 10})
        vistos << QStringLiteral("(KM4100T-000123) ") + TextoRes(22950).arg(k);
    EXPECT_EQ(passos, vistos);
    // the clients present before keep their rows unchanged
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM CLIENTES WHERE NOME='Outro'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), QString(c.nome) == "CodigoTomado" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Mescla,
    ::testing::Values(
        CasoMescla{"BancoVazio", {}, "001", "002"},
        CasoMescla{"NomeEmOutraCaixa", {"INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('050','ANA D''ÁVILA')"}, "050", "002"},
        CasoMescla{"CodigoTomado", {"INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Outro')"}, "002", "003"},
        // one database client of that name: only one archived client may take it
        CasoMescla{"DoisComOMesmoNome",
                   {"INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('010','JOSÉ')",
                    "INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('011','Ana D''Ávila')"},
                   "011", "010"},
        CasoMescla{"CodigoDeEquipTomado", {"INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (1,'KM9999X','999')"}, "001", "002"}),
    [](const ::testing::TestParamInfo<CasoMescla>& i) { return std::string(i.param.nome); });

// The restore commits every few thousand rows: the rows after a commit come back too.
TEST_F(Restaura, RowsAfterEachCommitComeBack)
{
    MaisMedidas(12000);
    const QStringList medidas = Medidas();
    ASSERT_EQ(medidas.size(), 12006);
    const QString cab = ArquivoMortoDeTudo();
    EXPECT_TRUE(Medidas().isEmpty());
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS"), (ContagemTabela{12006, 0, 0}));
    EXPECT_EQ(Medidas(), medidas);
}

TEST_F(Restaura, CabinetOfAnotherKindOrNameRefused)
{
    EscolhaArquivo e;
    e.tipo = TipoArquivo::Transporte;
    e.codEquip = 1;
    e.inicio = QDate(2026, 10, 1);
    e.fim = QDate(2026, 10, 31);
    const QString cab = Arquiva(e);
    Restauracao r(banco->db());
    EXPECT_FALSE(r.ExtraiCab(cab, TipoArquivo::Morto));  // a .DDT is no dead archive
    const QString renomeado = QFileInfo(cab).dir().filePath("WT_OUTRO.DDT");
    ASSERT_TRUE(QFile::copy(cab, renomeado));
    EXPECT_FALSE(r.ExtraiCab(renomeado, TipoArquivo::Transporte));  // holds WT_101226-173005.db
    EXPECT_FALSE(r.Descompacta());
}

}  // namespace

namespace {

// An archive changed after it was made (by hand, by another program, by an attacker):
// its cabinet is unpacked by gcab, the copy changed by SQL, and the cabinet packed again
// under its own name.
class ArquivoAlterado : public Restaura
{
protected:
    // depois runs on the copy's file once the commands are done, before it is packed.
    QString Altera(const QString& cab, const QStringList& comandos,
                   const std::function<void(const QString&)>& depois = {})
    {
        const QString x = dir.filePath("x");
        QDir(x).removeRecursively();
        QDir().mkpath(x);
        QProcess gcab;
        gcab.start("gcab", {"-x", "-C", x, cab});
        EXPECT_TRUE(gcab.waitForFinished(60000) && gcab.exitCode() == 0);
        const QString base = QFileInfo(cab).completeBaseName();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "altera");
            db.setDatabaseName(QDir(x).filePath(base + ".db"));
            EXPECT_TRUE(db.open());
            for (const QString& c : comandos) {
                QSqlQuery q(db);
                EXPECT_TRUE(q.exec(c)) << c.toStdString() << " " << q.lastError().text().toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("altera");
        if (depois)
            depois(QDir(x).filePath(base + ".db"));
        const QString saida = dir.filePath("alterado");
        QDir().mkpath(saida);
        const QString novo = QDir(saida).filePath(QFileInfo(cab).fileName());
        QFile::remove(novo);
        QProcess cria;
        cria.setWorkingDirectory(x);
        cria.start("gcab", {"-c", "-n", novo, base + ".db", "arqwiz.ctxt"});
        EXPECT_TRUE(cria.waitForFinished(60000) && cria.exitCode() == 0);
        return novo;
    }
    qint64 Conta(const char* sql)
    {
        QSqlQuery q(banco->db());
        EXPECT_TRUE(q.exec(QString::fromUtf8(sql)) && q.next()) << sql;
        return q.value(0).toLongLong();
    }
};

// An archived client whose code the database cannot hold is refused with its rows,
// counted and named; every other client and row comes back.
TEST_F(ArquivoAlterado, ClientWithALongerCodeIsRefusedTheRestRestored)
{
    const QString cab = Altera(ArquivoMortoDeTudo(), {"UPDATE CLIENTES SET CODIGO='0001' WHERE CODIGO='001'",
                                                      "UPDATE MEDIDAS SET CLIENTE='0001' WHERE CLIENTE='001'"});
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("CLIENTES"), (ContagemTabela{0, 1, 1}));
    EXPECT_EQ(r.clientesRecusados(), QStringList{"0001"});
    // three rows of 0001 refused; 002's, 777's (no client in the copy) and equipment 2's back
    EXPECT_EQ(r.resultado().value("MEDIDAS"), (ContagemTabela{3, 0, 3}));
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS"), 3);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE CLIENTE='001'"), 0);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM COLETAS"), 1);
}

// A row the database cannot take (a NULL where it allows none, a value its column's type
// cannot hold, a number past its range, a text too long, a constraint it breaks): the row
// (or the client) is refused and counted, every other row before and after it comes back,
// the tables after it are read, and nothing is stored in its place.
struct CasoHostil {
    const char* nome;
    QStringList comandos;     // on the copy
    QList<const char*> ddl;   // on the database, before the restore
    ContagemTabela clientes, medidas;
    QStringList recusadas;    // the refused rows the summary names (Nomeadas)
};

void PrintTo(const CasoHostil& c, std::ostream* os) { *os << c.nome; }

// The refused rows a restore names, read back from the summary the user is shown, one
// text each: table, equipment, place, key, why (a reason the summary does not say in the
// user's words comes back as "?").
QStringList Nomeadas(const Restauracao& r)
{
    const QList<QPair<int, const char*>> motivos = {{20621, "conversao"},   {20622, "faixa"},
                                                   {20623, "restricao"},   {20624, "cliente"},
                                                   {21520, "equipamento"}, {21521, "semequipamento"},
                                                   {22000, "pendente"}};
    const QRegularExpression linha(QStringLiteral("^(\\S+)(?: \\((.*?)\\))?, registro (\\d+) \\((.*)\\): (.+)$"));
    QStringList l;
    for (const QString& texto : r.descricaoRecusadas()) {
        const QRegularExpressionMatch m = linha.match(texto);
        if (!m.hasMatch())
            continue;  // the heading and the "more refused" lines
        const char* motivo = "?";
        for (const auto& [numero, nome] : motivos)
            if (m.captured(5) == TextoRes(numero))
                motivo = nome;
        l << QStringLiteral("%1 %2 #%3 %4: %5").arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4), motivo);
    }
    return l;
}

class CopiaHostil : public ArquivoAlterado, public ::testing::WithParamInterface<CasoHostil> {};

TEST_P(CopiaHostil, RowRefusedTheRestRestored)
{
    const CasoHostil& c = GetParam();
    const QString cab = Altera(ArquivoMortoDeTudo(), c.comandos);
    for (const char* d : c.ddl)
        Exec(d, {});
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("CLIENTES"), c.clientes);
    EXPECT_EQ(r.resultado().value("MEDIDAS"), c.medidas);
    EXPECT_EQ(Nomeadas(r), c.recusadas);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS"), c.medidas.adicionadas);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE TRIM(CLIENTE)=''"), 0);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM CLIENTES WHERE TRIM(CODIGO)=''"), 0);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MED_CONSUMO"), 1);  // the tables after it are read
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM COLETAS"), 1);
    EXPECT_TRUE(QDir(Caminhos::trabalho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// The row changed is the one of client 002 of the first equipment (VR 1), the fourth of
// its five, between rows that come back before and after it.
#define NA_LINHA_002 " WHERE CLIENTE='002' AND COD_EQUIP=1"

QStringList DoisDo001()
{
    return {"MEDIDAS KM4100T-000123 #2 DATA=2026-10-15 12:00:00.5000, CODIGO=01: restricao",
            "MEDIDAS KM4100T-000123 #3 DATA=2026-10-31 23:59:59.9990, CODIGO=01: restricao"};
}

QString Linha002(const char* motivo, const char* data = "2026-10-02 00:00:00.0000")
{
    return QStringLiteral("MEDIDAS KM4100T-000123 #4 DATA=%1, CODIGO=02: %2").arg(data, motivo);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CopiaHostil,
    ::testing::Values(
        // a NULL where the database allows none
        CasoHostil{"Instante", {"UPDATE MEDIDAS SET DATA=NULL" NA_LINHA_002}, {}, {0, 2, 0}, {5, 0, 1},
                   {Linha002("restricao", "NULL")}},
        CasoHostil{"CodigoDaMedida", {"UPDATE MEDIDAS SET CODIGO=NULL WHERE CLIENTE='777'"}, {}, {0, 2, 0}, {5, 0, 1},
                   {"MEDIDAS KM4100T-000123 #5 DATA=2026-10-03 00:00:00.0000, CODIGO=NULL: restricao"}},
        CasoHostil{"Cliente", {"UPDATE MEDIDAS SET CLIENTE=NULL WHERE CLIENTE='001'"}, {}, {0, 2, 0}, {3, 0, 3},
                   {"MEDIDAS KM4100T-000123 #1 DATA=2026-10-01 00:00:00.0000, CODIGO=01: restricao",
                    "MEDIDAS KM4100T-000123 #2 DATA=2026-10-15 12:00:00.5000, CODIGO=01: restricao",
                    "MEDIDAS KM4100T-000123 #3 DATA=2026-10-31 23:59:59.9990, CODIGO=01: restricao"}},
        // the client goes; its rows keep their code, which the database still has
        CasoHostil{"CodigoDoCliente", {"UPDATE CLIENTES SET CODIGO=NULL WHERE CODIGO='002'"}, {}, {0, 1, 1}, {6, 0, 0},
                   {"CLIENTES  #1 CODIGO=NULL: restricao"}},
        // a NOT NULL column the copy lacks: the engine refuses each row
        CasoHostil{"ColunaAusente",
                   {"CREATE TABLE M0 AS SELECT * FROM MEDIDAS", "DROP TABLE MEDIDAS",
                    "CREATE TABLE MEDIDAS AS SELECT COD_EQUIP,CLIENTE,DATA,VR FROM M0", "DROP TABLE M0"},
                   {}, {0, 2, 0}, {0, 0, 6},
                   {"MEDIDAS KM4100T-000123 #1 DATA=2026-10-01 00:00:00.0000: restricao",
                    "MEDIDAS KM4100T-000123 #2 DATA=2026-10-15 12:00:00.5000: restricao",
                    "MEDIDAS KM4100T-000123 #3 DATA=2026-10-31 23:59:59.9990: restricao",
                    "MEDIDAS KM4100T-000123 #4 DATA=2026-10-02 00:00:00.0000: restricao",
                    "MEDIDAS KM4100T-000123 #5 DATA=2026-10-03 00:00:00.0000: restricao",
                    "MEDIDAS KM4100T-000124 #1 DATA=2026-10-04 00:00:00.0000: restricao"}},
        // a value the column's type cannot take
        CasoHostil{"HoraImpossivel", {"UPDATE MEDIDAS SET DATA='2024-01-01 25:61:00'" NA_LINHA_002}, {}, {0, 2, 0}, {5, 0, 1},
                   {Linha002("conversao", "2024-01-01 25:61:00")}},
        CasoHostil{"SegundoSessenta", {"UPDATE MEDIDAS SET DATA='2026-10-02 10:00:60'" NA_LINHA_002}, {}, {0, 2, 0}, {5, 0, 1},
                   {Linha002("conversao", "2026-10-02 10:00:60")}},
        CasoHostil{"VinteEQuatroHoras", {"UPDATE MEDIDAS SET DATA='2026-10-02 24:00:00'" NA_LINHA_002}, {}, {0, 2, 0}, {5, 0, 1},
                   {Linha002("conversao", "2026-10-02 24:00:00")}},
        CasoHostil{"DataImpossivel", {"UPDATE MEDIDAS SET DATA='2024-02-30 00:00:00'" NA_LINHA_002}, {}, {0, 2, 0}, {5, 0, 1},
                   {Linha002("conversao", "2024-02-30 00:00:00")}},
        // 2100 is no leap year
        CasoHostil{"VinteENoveDeFevereiroDe2100", {"UPDATE MEDIDAS SET DATA='2100-02-29 00:00:00'" NA_LINHA_002}, {}, {0, 2, 0},
                   {5, 0, 1}, {Linha002("conversao", "2100-02-29 00:00:00")}},
        CasoHostil{"TextoNoDecimal", {"UPDATE MEDIDAS SET VR='abc'" NA_LINHA_002}, {}, {0, 2, 0}, {5, 0, 1}, {Linha002("conversao")}},
        CasoHostil{"TextoNoInteiro", {"UPDATE MEDIDAS SET TN='7x'" NA_LINHA_002}, {}, {0, 2, 0}, {5, 0, 1}, {Linha002("conversao")}},
        CasoHostil{"ForaDoWin1252", {"UPDATE MEDIDAS SET CARGAS1=char(20013)" NA_LINHA_002}, {}, {0, 2, 0}, {5, 0, 1}, {Linha002("conversao")}},
        // a number past the column's range, a text past its length
        CasoHostil{"DecimalAlemDoInteiro", {"UPDATE MEDIDAS SET VR='99999999999999999.99'" NA_LINHA_002}, {}, {0, 2, 0}, {5, 0, 1}, {Linha002("faixa")}},
        CasoHostil{"DecimalAlemDaColuna", {"UPDATE MEDIDAS SET FPR='-9223372036854775.809'" NA_LINHA_002}, {}, {0, 2, 0}, {5, 0, 1}, {Linha002("faixa")}},
        CasoHostil{"InteiroAlemDoSmallint", {"UPDATE MEDIDAS SET GERAC_R=70000" NA_LINHA_002}, {}, {0, 2, 0}, {5, 0, 1}, {Linha002("faixa")}},
        CasoHostil{"InteiroAlemDoInteger", {"UPDATE MEDIDAS SET TN=3000000000" NA_LINHA_002}, {}, {0, 2, 0}, {5, 0, 1}, {Linha002("faixa")}},
        CasoHostil{"TextoLongo", {"UPDATE MEDIDAS SET CARGAS1='123456789'" NA_LINHA_002}, {}, {0, 2, 0}, {5, 0, 1}, {Linha002("faixa")}},
        // a constraint of the database the row breaks
        CasoHostil{"Verificacao", {}, {"ALTER TABLE MEDIDAS ADD CONSTRAINT CK_VR CHECK (VR <> 1)"}, {0, 2, 0}, {5, 0, 1},
                   {Linha002("restricao")}},
        // the dead archive keeps client 777, which the database does not have
        CasoHostil{"ChaveEstrangeira", {},
                   {"ALTER TABLE MEDIDAS ADD CONSTRAINT FK_MEDIDAS_CLIENTE FOREIGN KEY (CLIENTE) REFERENCES CLIENTES (CODIGO)"},
                   {0, 2, 0}, {5, 0, 1}, {"MEDIDAS KM4100T-000123 #5 DATA=2026-10-03 00:00:00.0000, CODIGO=03: restricao"}},
        // a unique key that is not the table's own: the rows after the first are not present
        // rows, they are refused (client 001's three rows share VR)
        CasoHostil{"UnicaQueNaoEAChave", {}, {"ALTER TABLE MEDIDAS ADD CONSTRAINT UQ_MEDIDAS_VR UNIQUE (COD_EQUIP, VR)"},
                   {0, 2, 0}, {4, 0, 2}, DoisDo001()},
        CasoHostil{"IndiceUnico", {}, {"CREATE UNIQUE INDEX UX_MEDIDAS_VR ON MEDIDAS (COD_EQUIP, VR)"}, {0, 2, 0}, {4, 0, 2},
                   DoisDo001()}),
    [](const auto& i) { return std::string(i.param.nome); });

// Refused rows spread over several batches: each batch goes on after them, every other
// row lands, and the summary names the first few and counts the rest.
TEST_F(ArquivoAlterado, RefusedRowsAcrossBatchesTheRestLands)
{
    MaisMedidas(12000);
    QStringList esperado = Medidas();
    const qint64 recusadas = Conta("SELECT COUNT(*) FROM MEDIDAS WHERE VR=1");
    ASSERT_GT(recusadas, Restauracao::LinhasNomeadasPorTabela);
    esperado.erase(std::remove_if(esperado.begin(), esperado.end(), [](const QString& l) { return l.section('|', 4, 4) == "1.00"; }),
                   esperado.end());
    const QString cab = ArquivoMortoDeTudo();
    Exec("ALTER TABLE MEDIDAS ADD CONSTRAINT CK_VR CHECK (VR <> 1)", {});
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS"), (ContagemTabela{12006 - recusadas, 0, recusadas}));
    EXPECT_EQ(Medidas(), esperado);
    const QStringList nomeadas = Nomeadas(r);
    ASSERT_EQ(nomeadas.size(), Restauracao::LinhasNomeadasPorTabela);
    EXPECT_EQ(nomeadas.first(), "MEDIDAS KM4100T-000123 #4 DATA=2026-10-02 00:00:00.0000, CODIGO=02: restricao");
    // after the fixture's own row of it, the 11th added
    EXPECT_TRUE(nomeadas.at(1).startsWith("MEDIDAS KM4100T-000124 #12 ")) << nomeadas.at(1).toStdString();
    const QStringList resumo = r.descricaoRecusadas();
    ASSERT_EQ(resumo.size(), Restauracao::LinhasNomeadasPorTabela + 2);
    EXPECT_EQ(resumo.first(), TextoRes(20625));
    EXPECT_EQ(resumo.at(1), TextoRes(20620)
                                .arg("MEDIDAS (KM4100T-000123)")
                                .arg(4)
                                .arg("DATA=2026-10-02 00:00:00.0000, CODIGO=02", TextoRes(20623)));
    EXPECT_EQ(resumo.last(), TextoRes(20626).arg("MEDIDAS").arg(recusadas - Restauracao::LinhasNomeadasPorTabela));
}

// The attachment is lost in the middle of a table (ended from another one after the first
// batch): the restore stops and says so, and what it counted is what was committed.
TEST_F(ArquivoAlterado, LostAttachmentStopsTheRestore)
{
    MaisMedidas(12000);
    const QString cab = ArquivoMortoDeTudo();
    AmbienteArquivo amb;
    bool encerrado = false;
    const Restauracao* restauro = nullptr;
    amb.cancelado = [&] {
        // looked at between tables and after each committed batch: the first batch of the
        // second equipment's MEDIDAS
        if (!encerrado && restauro && restauro->resultado().value("MEDIDAS").adicionadas >= 5000) {
            encerrado = true;
            // every attachment of the program ends: the connection's and the one the rows
            // go in through
            OutraEstacao outra(banco->caminho(),
                               {QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG=0"
                                               " AND MON$ATTACHMENT_ID<>CURRENT_CONNECTION")},
                               true, 0);
            EXPECT_TRUE(outra.ok());
        }
        return false;
    };
    Restauracao r(banco->db(), amb);
    restauro = &r;
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    EXPECT_FALSE(r.Descompacta());
    EXPECT_TRUE(encerrado);
    EXPECT_TRUE(r.erro().startsWith("MEDIDAS: ")) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS").recusadas, 0);
    banco->fecha();
    ASSERT_TRUE(banco->abre());
    // the first equipment's five and the second's first batch
    EXPECT_EQ(r.resultado().value("MEDIDAS").adicionadas, 5005);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS"), 5005);
    EXPECT_TRUE(QDir(Caminhos::trabalho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// A decimal's text in a copy (this program's, an older one's, one edited by hand) comes
// back as the engine reads that text into the column: a comma, a sign, blanks, zeros in
// front, more decimals than the column keeps, the largest the column holds.
struct CasoDecimal {
    const char* nome;
    const char* coluna;
    const char* texto;
};

class DecimalNoArquivo : public ArquivoAlterado, public ::testing::WithParamInterface<CasoDecimal> {};

TEST_P(DecimalNoArquivo, ComesBackAsTheEngineReadsItsText)
{
    const CasoDecimal& c = GetParam();
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT CAST(CAST('%1' AS NUMERIC(18,%2)) AS VARCHAR(40)) FROM RDB$DATABASE")
                           .arg(QString::fromLatin1(c.texto).trimmed().replace(',', '.'))
                           .arg(QString::fromLatin1(c.coluna) == "VR" ? 2 : 3))
                && q.next())
        << q.lastError().text().toStdString();
    const QString esperado = q.value(0).toString();
    q.finish();
    const QString cab = Altera(ArquivoMortoDeTudo(), {QStringLiteral("UPDATE MEDIDAS SET %1='%2' WHERE CLIENTE='002' AND COD_EQUIP=1")
                                                          .arg(QString::fromLatin1(c.coluna), QString::fromLatin1(c.texto))});
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS"), (ContagemTabela{6, 0, 0}));
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM MEDIDAS WHERE CLIENTE='002' AND COD_EQUIP=1")
                           .arg(QString::fromLatin1(c.coluna)))
                && q.next());
    EXPECT_EQ(q.value(0).toString(), esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, DecimalNoArquivo,
    ::testing::Values(CasoDecimal{"Virgula", "VR", "1,5"}, CasoDecimal{"SinalEBrancos", "VR", " +7.1 "},
                      CasoDecimal{"ZerosNaFrente", "VR", "-000123.40"}, CasoDecimal{"SemDecimais", "VR", "42"},
                      CasoDecimal{"DecimaisDeMais", "VR", "-0.005"}, CasoDecimal{"DecimaisDeMaisLargo", "DEM_ATIVA", "2.00051"},
                      CasoDecimal{"MaiorDaColuna", "VR", "9999999999999.99"},
                      CasoDecimal{"MaiorLargo", "DEM_ATIVA", "-999999999999999.999"}, CasoDecimal{"Zero", "DEM_ATIVA", "-0"}),
    [](const auto& i) { return std::string(i.param.nome); });

// An older copy keeps decimals as REALs: each comes back as its shortest text rounded at
// the column's scale, past a double's digits too.
TEST_F(ArquivoAlterado, RealOfAnOlderCopyRoundedInDecimal)
{
    const QString cab = Altera(ArquivoMortoDeTudo(),
                               {"CREATE TABLE M0 AS SELECT * FROM MEDIDAS", "DROP TABLE MEDIDAS",
                                "CREATE TABLE MEDIDAS (COD_EQUIP INTEGER, CLIENTE TEXT, DATA TEXT, CODIGO TEXT, VR REAL, "
                                "FPR REAL, DEM_ATIVA REAL)",
                                "INSERT INTO MEDIDAS SELECT COD_EQUIP,CLIENTE,DATA,CODIGO,VR,FPR,DEM_ATIVA FROM M0", "DROP TABLE M0",
                                "UPDATE MEDIDAS SET VR=-0.125, FPR=1.0005, DEM_ATIVA=281470681677825.0" NA_LINHA_002});
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS"), (ContagemTabela{6, 0, 0}));
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("SELECT CAST(VR AS VARCHAR(40)), CAST(FPR AS VARCHAR(40)), CAST(DEM_ATIVA AS VARCHAR(40)) FROM MEDIDAS"
                       NA_LINHA_002)
                && q.next());
    EXPECT_EQ(q.value(0).toString().toStdString(), "-0.13");
    EXPECT_EQ(q.value(1).toString().toStdString(), "1.001");
    EXPECT_EQ(q.value(2).toString().toStdString(), "281470681677825.000");
}

// Rows of an older copy that the repairs after an adaptation would mend (a Null
// generation flag, a negative supplied energy), restored into a database those repairs had
// been made in already: the restore mends the rows it wrote, the repairs' marks stay, and
// the next adaptation reads neither table again.
TEST_F(ArquivoAlterado, RowsOfAnOlderCopyAreRepairedByTheRestore)
{
    const QString cab = Altera(ArquivoMortoDeTudo(), {"UPDATE MEDIDAS SET GERAC_R=NULL WHERE CLIENTE='002'",
                                                      "UPDATE MED_CONSUMO SET CONS_ATIVO_FORNECIDO=-3.5"});
    CorrigeBanco(banco->db());
    ASSERT_EQ(Conta("SELECT COUNT(*) FROM O_T2_REPAROS"), 2);
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE GERAC_R IS NULL"), 0);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE GERAC_R=0 AND CLIENTE='002'"), 2);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MED_CONSUMO WHERE CONS_ATIVO_FORNECIDO=3.5"), 1);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM O_T2_REPAROS"), 2);
    const ContagemMotor antes(banco->db());
    CorrigeBanco(banco->db());
    for (const char* t : {"MEDIDAS", "MED_CONSUMO"}) {
        const LeiturasTabela l = antes.desde(QLatin1String(t));
        EXPECT_EQ(l.naturais + l.porIndice + l.atualizadas, 0) << t << ": " << l;
    }
}

// Every number of a copy reaches its column exactly: a REAL (older copies), a text or a
// whole number, into a scaled column (stored as BIGINT or INTEGER), a SMALLINT or an
// INTEGER. A double goes in as its shortest decimal text rounded half away from zero at
// the column's scale, a text as the engine reads it; a value past what the column holds
// is refused as past its range, never wrapped or cut. The copy's columns are recreated
// without a type, so each value keeps the storage class it is written with.
struct CasoNumero {
    const char* nome;
    const char* tabela;    // MEDIDAS (the row of client 002) or CH (a row of its own)
    const char* coluna;
    const char* valor;     // an SQLite expression: 'text', a real, a whole number
    const char* guardado;  // as CAST(... AS VARCHAR(40)) gives it; nullptr: refused
    const char* recusa = "faixa";  // why, as Nomeadas names it
};

void PrintTo(const CasoNumero& c, std::ostream* os) { *os << c.nome; }

class NumeroExatoNoArquivo : public ArquivoAlterado, public ::testing::WithParamInterface<CasoNumero> {};

TEST_P(NumeroExatoNoArquivo, StoredExactlyOrRefusedAsPastTheRange)
{
    const CasoNumero& c = GetParam();
    const bool medidas = QByteArray(c.tabela) == "MEDIDAS";
    const QString valor = QString::fromLatin1(c.valor);
    const QStringList comandos =
        medidas ? QStringList{"CREATE TABLE M0 AS SELECT * FROM MEDIDAS", "DROP TABLE MEDIDAS",
                              "CREATE TABLE MEDIDAS (COD_EQUIP INTEGER, CLIENTE, DATA, CODIGO, VR, FPR, DEM_ATIVA, GERAC_R, TN)",
                              "INSERT INTO MEDIDAS SELECT COD_EQUIP,CLIENTE,DATA,CODIGO,VR,FPR,DEM_ATIVA,GERAC_R,TN FROM M0",
                              "DROP TABLE M0",
                              QStringLiteral("UPDATE MEDIDAS SET %1=%2" NA_LINHA_002).arg(QLatin1String(c.coluna), valor)}
                : QStringList{"DROP TABLE CH", QStringLiteral("CREATE TABLE CH (COD_EQUIP INTEGER, CLIENTE, DATA, %1)").arg(QLatin1String(c.coluna)),
                              QStringLiteral("INSERT INTO CH VALUES (1, '001', '2026-10-05 00:00:00.0000', %1)").arg(valor)};
    const QString cab = Altera(ArquivoMortoDeTudo(), comandos);
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    const ContagemTabela k = r.resultado().value(QLatin1String(c.tabela));
    const qint64 outras = medidas ? 5 : 0;
    if (!c.guardado) {
        EXPECT_EQ(k, (ContagemTabela{outras, 0, 1}));
        const QStringList nomeadas = Nomeadas(r);
        ASSERT_EQ(nomeadas.size(), 1);
        EXPECT_TRUE(nomeadas.first().endsWith(QStringLiteral(": ") + QLatin1String(c.recusa)))
            << nomeadas.first().toStdString();
        return;
    }
    EXPECT_EQ(k, (ContagemTabela{outras + 1, 0, 0}));
    EXPECT_TRUE(r.descricaoRecusadas().isEmpty());
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM %2 WHERE %3")
                           .arg(QLatin1String(c.coluna), QLatin1String(c.tabela),
                                medidas ? QStringLiteral("CLIENTE='002' AND COD_EQUIP=1") : QStringLiteral("1=1")))
                && q.next())
        << q.lastError().text().toStdString();
    EXPECT_EQ(q.value(0).toString().toStdString(), c.guardado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, NumeroExatoNoArquivo,
    ::testing::Values(
        // NUMERIC(15,2), stored as BIGINT
        CasoNumero{"RealLargo", "MEDIDAS", "VR", "281470681677825.0", "281470681677825.00"},
        CasoNumero{"TextoLargo", "MEDIDAS", "VR", "'281470681677825'", "281470681677825.00"},
        CasoNumero{"RealMetade", "MEDIDAS", "VR", "9000000000000.125", "9000000000000.13"},
        CasoNumero{"RealMetadeNegativa", "MEDIDAS", "VR", "-9000000000000.125", "-9000000000000.13"},
        CasoNumero{"TextoMetade", "MEDIDAS", "VR", "'9000000000000.125'", "9000000000000.13"},
        CasoNumero{"RealMeioAlem2a52", "MEDIDAS", "VR", "4503599627370495.5", "4503599627370495.50"},
        CasoNumero{"TextoMaiorDoBigint", "MEDIDAS", "VR", "'92233720368547758.07'", "92233720368547758.07"},
        CasoNumero{"TextoAlemDoBigint", "MEDIDAS", "VR", "'92233720368547758.08'", nullptr},
        CasoNumero{"RealAlemDoBigint", "MEDIDAS", "VR", "1e17", nullptr},
        CasoNumero{"InteiroMaiorDoBigint", "MEDIDAS", "VR", "92233720368547758", "92233720368547758.00"},
        CasoNumero{"InteiroAlemDoBigint", "MEDIDAS", "VR", "92233720368547759", nullptr},
        CasoNumero{"InteiroNoDecimal", "MEDIDAS", "VR", "-5", "-5.00"},
        // NUMERIC(18,3)
        CasoNumero{"RealMeioAlem2a52Largo", "MEDIDAS", "DEM_ATIVA", "4503599627370495.5", "4503599627370495.500"},
        CasoNumero{"TextoMaiorLargo", "MEDIDAS", "DEM_ATIVA", "'-9223372036854775.808'", "-9223372036854775.808"},
        CasoNumero{"TextoArredondadoAlem", "MEDIDAS", "DEM_ATIVA", "'9223372036854775.8075'", nullptr},
        CasoNumero{"RealMinimoNegativo", "MEDIDAS", "DEM_ATIVA", "-0.0005", "-0.001"},
        // NUMERIC(9,2), stored as INTEGER
        CasoNumero{"TextoMaiorDoInteger", "CH", "CHV_TR", "'21474836.47'", "21474836.47"},
        CasoNumero{"TextoAlemDoInteger", "CH", "CHV_TR", "'21474836.48'", nullptr},
        CasoNumero{"RealArredondadoAlemDoInteger", "CH", "CHV_TR", "21474836.475", nullptr},
        CasoNumero{"RealMenorDoInteger", "CH", "CHV_TR", "-21474836.48", "-21474836.48"},
        CasoNumero{"InteiroAlemDoInteger", "CH", "CHV_TR", "21474837", nullptr},
        CasoNumero{"TextoMetadeNegativa", "CH", "CHV_TR", "'-0.005'", "-0.01"},
        // SMALLINT
        CasoNumero{"MaiorDoSmallint", "MEDIDAS", "GERAC_R", "32767", "32767"},
        CasoNumero{"AlemDoSmallint", "MEDIDAS", "GERAC_R", "32768", nullptr},
        CasoNumero{"AbaixoDoSmallint", "MEDIDAS", "GERAC_R", "-32769", nullptr},
        CasoNumero{"ZeroSeDobrado", "MEDIDAS", "GERAC_R", "65536", nullptr},
        CasoNumero{"RealNoSmallint", "MEDIDAS", "GERAC_R", "32767.4", "32767"},
        CasoNumero{"RealArredondadoAlemDoSmallint", "MEDIDAS", "GERAC_R", "32767.5", nullptr},
        CasoNumero{"TextoArredondadoAbaixoDoSmallint", "MEDIDAS", "GERAC_R", "'-32768.5'", nullptr},
        CasoNumero{"TextoComVirgula", "MEDIDAS", "GERAC_R", "'2,5'", "3"},
        CasoNumero{"RealMetadeNoSmallint", "MEDIDAS", "GERAC_R", "-2.5", "-3"},
        // INTEGER
        CasoNumero{"MaiorDoInteger", "MEDIDAS", "TN", "2147483647", "2147483647"},
        CasoNumero{"MenorDoInteger", "MEDIDAS", "TN", "'-2147483648'", "-2147483648"},
        CasoNumero{"AlemDoInteger", "MEDIDAS", "TN", "2147483648", nullptr},
        CasoNumero{"ZeroSeDobradoNoInteger", "MEDIDAS", "TN", "4294967296", nullptr},
        CasoNumero{"RealLargoNoInteger", "MEDIDAS", "TN", "281470681677825.0", nullptr},
        CasoNumero{"RealAlemDe64Bits", "MEDIDAS", "TN", "1e19", nullptr},
        CasoNumero{"TextoAlemDe64Bits", "MEDIDAS", "TN", "'99999999999999999999'", nullptr},
        // a text's halves at each scale, and digits past the scale that round down
        CasoNumero{"TextoMetadeEscala0", "MEDIDAS", "TN", "'2.5'", "3"},
        CasoNumero{"TextoMetadeNegativaEscala0", "MEDIDAS", "TN", "'-2.5'", "-3"},
        CasoNumero{"TextoMeioSoEscala0", "MEDIDAS", "TN", "'0.5'", "1"},
        CasoNumero{"TextoAbaixoDaMetadeEscala0", "MEDIDAS", "TN", "'-0.49999'", "0"},
        CasoNumero{"TextoMetadeEscala2", "MEDIDAS", "VR", "'0.125'", "0.13"},
        CasoNumero{"TextoMetadeNegativaEscala2", "MEDIDAS", "VR", "'-0.125'", "-0.13"},
        CasoNumero{"TextoQuaseMetadeEscala2", "MEDIDAS", "VR", "'0.1249999999999999999999'", "0.12"},
        CasoNumero{"TextoMetadeEscala3", "MEDIDAS", "DEM_ATIVA", "'1.0005'", "1.001"},
        CasoNumero{"TextoMetadeNegativaEscala3", "MEDIDAS", "DEM_ATIVA", "'-1.0005'", "-1.001"},
        CasoNumero{"TextoQuaseMetadeEscala3", "MEDIDAS", "DEM_ATIVA", "'0.00049999'", "0.000"},
        // 15 to 19 significant digits of text
        CasoNumero{"Texto16Digitos", "MEDIDAS", "FPR", "'123456789012.3455'", "123456789012.346"},
        CasoNumero{"Texto18Digitos", "MEDIDAS", "DEM_ATIVA", "'12345678901234.5678'", "12345678901234.568"},
        CasoNumero{"Texto19Digitos", "MEDIDAS", "VR", "'1234567890123456.785'", "1234567890123456.79"},
        CasoNumero{"TextoArredondadoAoMaior", "MEDIDAS", "DEM_ATIVA", "'9223372036854775.8065'", "9223372036854775.807"},
        CasoNumero{"TextoZerosAFrente", "MEDIDAS", "TN", "'00000000000000000000012'", "12"},
        CasoNumero{"Texto18DigitosNaEscala", "MEDIDAS", "DEM_ATIVA", "'-922337203685477.580'", "-922337203685477.580"},
        CasoNumero{"Texto18DigitosEscalado", "MEDIDAS", "VR", "'1234567890123456'", "1234567890123456.00"},
        CasoNumero{"Texto19DigitosEscalado", "MEDIDAS", "VR", "'12345678901234567'", "12345678901234567.00"},
        CasoNumero{"TextoSinalMais", "MEDIDAS", "VR", "'+7.1'", "7.10"},
        CasoNumero{"TextoPontoNoFim", "MEDIDAS", "TN", "'5.'", "5"},
        CasoNumero{"TextoMuitosDecimais", "MEDIDAS", "VR", "'0.0000000000000000000000000000000000000005'", "0.00"},
        // a negative zero
        CasoNumero{"TextoMenosZero", "MEDIDAS", "VR", "'-0'", "0.00"},
        CasoNumero{"TextoMenosZeroComDecimais", "MEDIDAS", "VR", "'-0.000'", "0.00"},
        CasoNumero{"TextoArredondadoAMenosZero", "MEDIDAS", "DEM_ATIVA", "'-0.0004'", "0.000"},
        CasoNumero{"TextoMenosZeroEscala0", "MEDIDAS", "TN", "'-0'", "0"},
        CasoNumero{"RealMenosZero", "MEDIDAS", "VR", "-0.0", "0.00"},
        // a text's limits of the column's range
        CasoNumero{"TextoMenorDoBigint", "MEDIDAS", "VR", "'-92233720368547758.08'", "-92233720368547758.08"},
        CasoNumero{"TextoArredondadoAbaixoDoBigint", "MEDIDAS", "VR", "'-92233720368547758.085'", nullptr},
        CasoNumero{"TextoMenorDoIntegerEscalado", "CH", "CHV_TR", "'-21474836.48'", "-21474836.48"},
        CasoNumero{"TextoArredondadoAbaixoDoInteger", "CH", "CHV_TR", "'-21474836.485'", nullptr},
        CasoNumero{"TextoArredondadoAoMaiorDoInteger", "CH", "CHV_TR", "'21474836.474'", "21474836.47"},
        CasoNumero{"TextoArredondadoAoMaiorDoSmallint", "MEDIDAS", "GERAC_R", "'32767.49'", "32767"},
        CasoNumero{"TextoArredondadoAoMenorDoSmallint", "MEDIDAS", "GERAC_R", "'-32768.49'", "-32768"},
        CasoNumero{"TextoArredondadoAoMaiorDoInteger2", "MEDIDAS", "TN", "'2147483647.4999'", "2147483647"},
        // blanks, commas, exponents and what is no plain decimal: taken or refused as before
        CasoNumero{"TextoVirgulaEBrancos", "MEDIDAS", "VR", "' 1,5 '", "1.50"},
        CasoNumero{"TextoBrancosDeControle", "MEDIDAS", "VR", "char(9)||'7'||char(13)||char(10)", "7.00"},
        CasoNumero{"TextoEspacoInseparavel", "MEDIDAS", "VR", "char(160)||'5'", "5.00"},
        CasoNumero{"TextoEspacoInseparavelEscala0", "MEDIDAS", "TN", "char(160)||'5'", "5"},
        CasoNumero{"TextoVirgulaNoFim", "MEDIDAS", "VR", "'5,'", "5.00"},
        CasoNumero{"TextoVirgulaNoInicio", "MEDIDAS", "VR", "',5'", nullptr, "conversao"},
        CasoNumero{"TextoMilharComEspaco", "MEDIDAS", "VR", "'1 000'", nullptr, "conversao"},
        CasoNumero{"TextoMilharComPonto", "MEDIDAS", "VR", "'1.000,5'", nullptr, "conversao"},
        CasoNumero{"TextoDoisSinais", "MEDIDAS", "VR", "'+-5'", nullptr, "conversao"},
        CasoNumero{"TextoVazio", "MEDIDAS", "VR", "''", nullptr, "conversao"},
        CasoNumero{"TextoExpoenteNoDecimal", "MEDIDAS", "VR", "'1e2'", nullptr, "conversao"},
        CasoNumero{"TextoExpoenteNoInteiro", "MEDIDAS", "TN", "'1e2'", "100"},
        CasoNumero{"TextoExpoenteNegativoNoInteiro", "MEDIDAS", "TN", "'-1e-1'", "0"},
        CasoNumero{"TextoExpoenteAlemDoInteger", "MEDIDAS", "TN", "'1e10'", nullptr},
        CasoNumero{"TextoMilharNoInteiro", "MEDIDAS", "TN", "'1 000'", nullptr, "conversao"},
        CasoNumero{"TextoHexadecimalNoInteiro", "MEDIDAS", "TN", "'0x10'", nullptr, "conversao"},
        // a REAL's shortest text, rounded at the scale: halves the double lies below or above
        CasoNumero{"RealMetadeEscala2", "MEDIDAS", "VR", "0.125", "0.13"},
        CasoNumero{"RealMetadeAbaixoEscala2", "MEDIDAS", "VR", "2.675", "2.68"},
        CasoNumero{"RealMetadeAbaixoNegativaEscala2", "MEDIDAS", "VR", "-2.675", "-2.68"},
        CasoNumero{"RealMetadeEscala3", "MEDIDAS", "DEM_ATIVA", "8.0005", "8.001"},
        CasoNumero{"RealMetadeAlem2a40", "MEDIDAS", "VR", "1234567890123.455", "1234567890123.46"},
        CasoNumero{"RealMetadeEscala0", "MEDIDAS", "TN", "2.5", "3"},
        CasoNumero{"Real17Digitos", "MEDIDAS", "VR", "0.30000000000000004", "0.30"},
        CasoNumero{"Real17DigitosEscala3", "MEDIDAS", "DEM_ATIVA", "123456789012.34567", "123456789012.346"},
        CasoNumero{"RealMaisProximoDoTexto", "MEDIDAS", "DEM_ATIVA", "1234567890123.4567", "1234567890123.457"},
        CasoNumero{"RealMaisProximoEscala3", "MEDIDAS", "FPR", "9007199254740.993", "9007199254740.992"},
        CasoNumero{"RealComExpoente", "MEDIDAS", "VR", "1e2", "100.00"},
        CasoNumero{"RealMetadeComExpoente", "MEDIDAS", "DEM_ATIVA", "1.5e-3", "0.002"},
        CasoNumero{"RealMetadeNegativaComExpoente", "MEDIDAS", "DEM_ATIVA", "-2.5e-3", "-0.003"},
        CasoNumero{"RealMinusculo", "MEDIDAS", "VR", "1e-300", "0.00"},
        CasoNumero{"RealNoInteiroComExpoente", "MEDIDAS", "TN", "1e2", "100"},
        // a REAL at the limits of the column's range
        CasoNumero{"RealArredondadoAoMaiorDoInteger", "MEDIDAS", "TN", "2147483647.4", "2147483647"},
        CasoNumero{"RealArredondadoAlemDoIntegerPuro", "MEDIDAS", "TN", "2147483647.5", nullptr},
        CasoNumero{"RealArredondadoAoMenorDoSmallint", "MEDIDAS", "GERAC_R", "-32768.4", "-32768"},
        CasoNumero{"RealArredondadoAbaixoDoSmallint", "MEDIDAS", "GERAC_R", "-32768.5", nullptr},
        CasoNumero{"RealMaiorDoIntegerEscalado", "CH", "CHV_TR", "21474836.47", "21474836.47"},
        CasoNumero{"RealArredondadoAbaixoDoIntegerEscalado", "CH", "CHV_TR", "-21474836.485", nullptr},
        CasoNumero{"RealAlemDoBigintEscalado", "MEDIDAS", "VR", "92233720368547758.0", nullptr},
        CasoNumero{"RealAquemDoBigintEscalado", "MEDIDAS", "VR", "9.2233720368547e16", "92233720368547000.00"}),
    [](const auto& i) { return std::string(i.param.nome); });

// The database fails for another reason than the row itself (an error a trigger raises
// stands for a full disk or any other fault of the engine): the restore stops and says
// so; the rows it counted are the rows that are there.
struct CasoFalhaBanco {
    const char* nome;
    QList<const char*> ddl;
    const char* texto;  // in the failure's report
};

class FalhaDoBanco : public ArquivoAlterado, public ::testing::WithParamInterface<CasoFalhaBanco> {};

TEST_P(FalhaDoBanco, StopsTheRestoreAndIsReported)
{
    const QString cab = ArquivoMortoDeTudo();
    ASSERT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS"), 0);
    for (const char* d : GetParam().ddl)
        Exec(d, {});
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    EXPECT_FALSE(r.Descompacta());
    EXPECT_TRUE(r.erro().startsWith("MEDIDAS: ")) << r.erro().toStdString();
    EXPECT_TRUE(r.erro().contains(GetParam().texto)) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS").recusadas, 0);
    EXPECT_EQ(r.resultado().value("MEDIDAS").adicionadas, Conta("SELECT COUNT(*) FROM MEDIDAS"));
    EXPECT_TRUE(QDir(Caminhos::trabalho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaDoBanco,
    ::testing::Values(CasoFalhaBanco{"Gatilho",
                                     {"CREATE EXCEPTION E_SEM_ESPACO 'sem espaco'",
                                      "CREATE TRIGGER T_MEDIDAS FOR MEDIDAS BEFORE INSERT AS BEGIN "
                                      "IF (NEW.VR = 1) THEN EXCEPTION E_SEM_ESPACO; END"},
                                     "sem espaco"}),
    [](const auto& i) { return std::string(i.param.nome); });

// A name the merge reads that is a view, not a table: the archive is refused before
// anything is read from it.
struct CasoVisao {
    const char* nome;
    QStringList comandos;
    const char* objeto;
};

class VisaoNoArquivo : public ArquivoAlterado, public ::testing::WithParamInterface<CasoVisao> {};

TEST_P(VisaoNoArquivo, ArchiveRefused)
{
    const QString cab = Altera(ArquivoMortoDeTudo(), GetParam().comandos);
    Restauracao r(banco->db());
    EXPECT_FALSE(r.ExtraiCab(cab, TipoArquivo::Morto));
    EXPECT_TRUE(r.erro().contains(GetParam().objeto)) << r.erro().toStdString();
    EXPECT_FALSE(r.Descompacta());
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS"), 0);
    EXPECT_TRUE(QDir(Caminhos::trabalho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, VisaoNoArquivo,
    ::testing::Values(
        // a few bytes that would expand into millions of rows
        CasoVisao{"Medidas",
                  {"CREATE TABLE M0 AS SELECT * FROM MEDIDAS", "DROP TABLE MEDIDAS",
                   "CREATE VIEW MEDIDAS AS SELECT M0.* FROM M0, M0 A, M0 B"},
                  "MEDIDAS (view)"},
        CasoVisao{"Clientes",
                  {"CREATE TABLE C0 AS SELECT * FROM CLIENTES", "DROP TABLE CLIENTES",
                   "CREATE VIEW clientes AS SELECT * FROM C0"},
                  "CLIENTES"}),
    [](const auto& i) { return std::string(i.param.nome); });

// A copy whose table cannot be read whole (its file damaged in the middle of MEDIDAS): the
// read fails part way, the restore stops and says so, and what it counted is what is
// there; the tables read before it came back.
TEST_F(ArquivoAlterado, CopyReadFailingPartWayStopsTheRestore)
{
    MaisMedidas(12000);
    const QString cab = Altera(ArquivoMortoDeTudo(), {}, [](const QString& db) {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 tamanho = f.size();
        ASSERT_GT(tamanho, 400 * 1024);
        // pages in the middle of the file: MEDIDAS's rows, by far the most of it
        ASSERT_TRUE(f.seek(tamanho / 2 / 4096 * 4096));
        ASSERT_EQ(f.write(QByteArray(8 * 4096, '\xff')), 8 * 4096);
    });
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    EXPECT_FALSE(r.Descompacta());
    EXPECT_TRUE(r.erro().startsWith("MEDIDAS: ") && r.erro().contains("malformed")) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS").adicionadas, Conta("SELECT COUNT(*) FROM MEDIDAS"));
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM COLETAS"), 1);  // read before MEDIDAS
    EXPECT_TRUE(QDir(Caminhos::trabalho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// The program must end while a restore runs: it stops after the table it is in, the rows
// it counted are the rows committed, and its working copy goes.
TEST_F(ArquivoAlterado, EndingProgramStopsTheRestore)
{
    EmExecucaoPropria([&] {
        const QString cab = ArquivoMortoDeTudo();
        AmbienteArquivo amb;
        amb.status = [](const QString& t) {
            // MEDIDAS is the sixth step of ten
            if (t.endsWith(TextoRes(22950).arg(6)))
                Dialogos::pedeEncerramento();
        };
        Restauracao r(banco->db(), amb);
        ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
        const bool ok = r.Descompacta();
        EXPECT_FALSE(ok);
        EXPECT_EQ(r.resultado().value("MEDIDAS").adicionadas, Conta("SELECT COUNT(*) FROM MEDIDAS"));
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM MED_CONSUMO"), 0);  // the tables after it are not read
        EXPECT_TRUE(QDir(Caminhos::trabalho()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    });
}

// Every row of every table the restore reads is counted once, as added, present or
// refused: the three make the copy's own COUNT(*). A row whose COD_EQUIP names no
// equipment of the copy (none, a code no equipment has, a text, a real) and the rows of
// a refused equipment are refused with that reason, beside the rows that come back.
struct CasoContagem {
    const char* nome;
    TipoArquivo tipo;
    QStringList comandos;                      // on the copy
    QMap<QString, ContagemTabela> contagens;   // of the tables the case is about
    QStringList recusadas;                     // Nomeadas
};

void PrintTo(const CasoContagem& c, std::ostream* os) { *os << c.nome; }

class TodaLinhaContada : public ArquivoAlterado, public ::testing::WithParamInterface<CasoContagem>
{
protected:
    // The rows of each table of the copy inside the cabinet Altera packed.
    QMap<QString, qint64> LinhasDaCopia(const QString& cab)
    {
        QMap<QString, qint64> n;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "conta");
            db.setDatabaseName(QDir(dir.filePath("x")).filePath(QFileInfo(cab).completeBaseName() + ".db"));
            EXPECT_TRUE(db.open());
            for (const char* t : {"CLIENTES", "EQUIP", "TAB_TARIFA", "CH", "COLETAS", "MEDIDAS", "MOV_ED", "MED_CONSUMO",
                                  "CMD_EQUIP", "TABOCORRE", "DET_EQUIP"}) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)) && q.next())
                    n.insert(t, q.value(0).toLongLong());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("conta");
        return n;
    }
};

TEST_P(TodaLinhaContada, AddedPresentAndRefusedMakeTheCopysRows)
{
    const CasoContagem& c = GetParam();
    QString cab;
    if (c.tipo == TipoArquivo::Morto) {
        cab = ArquivoMortoDeTudo();
    } else {
        EscolhaArquivo e;
        e.tipo = TipoArquivo::Transporte;
        e.codEquip = 1;
        e.ref = "KM4100T";
        e.serie = "000123";
        e.inicio = QDate(2026, 10, 1);
        e.fim = QDate(2026, 10, 31);
        cab = Arquiva(e);
    }
    cab = Altera(cab, c.comandos);
    const QMap<QString, qint64> naCopia = LinhasDaCopia(cab);
    ASSERT_EQ(naCopia.size(), 11);
    QMap<QString, qint64> antes;
    for (const QString& t : naCopia.keys())
        antes.insert(t, Conta(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t).toUtf8().constData()));

    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, c.tipo)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    for (auto it = c.contagens.begin(); it != c.contagens.end(); ++it)
        EXPECT_EQ(r.resultado().value(it.key()), it.value()) << it.key().toStdString();
    for (auto it = naCopia.begin(); it != naCopia.end(); ++it) {
        const ContagemTabela k = r.resultado().value(it.key());
        EXPECT_EQ(k.adicionadas + k.presentes + k.recusadas, it.value()) << it.key().toStdString();
        // what was counted as added is in the database
        EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM %1").arg(it.key()).toUtf8().constData()),
                  antes.value(it.key()) + k.adicionadas)
            << it.key().toStdString();
    }
    // the summary names each refused row and says why, in the user's words
    EXPECT_EQ(Nomeadas(r), c.recusadas);
}

QString SemEquip(const char* tabela, const char* chave)
{
    return QStringLiteral("%1  #1 %2: semequipamento").arg(tabela, chave);
}

// The rows of equipment 1 in the copy, in its order, refused with their equipment.
QStringList DoEquipamentoRecusado(const QString& equipamento)
{
    QStringList l{QStringLiteral("TAB_TARIFA %1 #1 : equipamento").arg(equipamento),
                  QStringLiteral("COLETAS %1 #1 CLIENTE=001, DATA=2026-10-01 00:00:00.0000: equipamento").arg(equipamento)};
    const char* medidas[] = {"DATA=2026-10-01 00:00:00.0000, CODIGO=01", "DATA=2026-10-15 12:00:00.5000, CODIGO=01",
                             "DATA=2026-10-31 23:59:59.9990, CODIGO=01", "DATA=2026-10-02 00:00:00.0000, CODIGO=02",
                             "DATA=2026-10-03 00:00:00.0000, CODIGO=03"};
    for (int i = 0; i < 5; ++i)
        l << QStringLiteral("MEDIDAS %1 #%2 %3: equipamento").arg(equipamento).arg(i + 1).arg(QString::fromLatin1(medidas[i]));
    l << QStringLiteral("MED_CONSUMO %1 #1 DATA=2026-10-09 00:00:00.0000, PORTA=1: equipamento").arg(equipamento);
    return l;
}

#define DO_777 " WHERE CLIENTE='777'"

INSTANTIATE_TEST_SUITE_P(
    Casos, TodaLinhaContada,
    ::testing::Values(
        CasoContagem{"Inalterado", TipoArquivo::Morto, {}, {{"MEDIDAS", {6, 0, 0}}, {"EQUIP", {0, 2, 0}}}, {}},
        CasoContagem{"MedidaSemEquipamento", TipoArquivo::Morto, {"UPDATE MEDIDAS SET COD_EQUIP=NULL" DO_777},
                     {{"MEDIDAS", {5, 0, 1}}},
                     {SemEquip("MEDIDAS", "COD_EQUIP=NULL, DATA=2026-10-03 00:00:00.0000, CODIGO=03")}},
        CasoContagem{"EquipamentoAusente", TipoArquivo::Morto, {"UPDATE MEDIDAS SET COD_EQUIP=99" DO_777},
                     {{"MEDIDAS", {5, 0, 1}}},
                     {SemEquip("MEDIDAS", "COD_EQUIP=99, DATA=2026-10-03 00:00:00.0000, CODIGO=03")}},
        // SQLite would compare '1x' and 1.0 with the codes of equipment 1: neither names it
        CasoContagem{"CodigoEmTexto", TipoArquivo::Morto, {"UPDATE MEDIDAS SET COD_EQUIP='1x'" DO_777},
                     {{"MEDIDAS", {5, 0, 1}}},
                     {SemEquip("MEDIDAS", "COD_EQUIP=1x, DATA=2026-10-03 00:00:00.0000, CODIGO=03")}},
        CasoContagem{"CodigoReal", TipoArquivo::Morto, {"UPDATE MEDIDAS SET COD_EQUIP=1.5" DO_777},
                     {{"MEDIDAS", {5, 0, 1}}},
                     {SemEquip("MEDIDAS", "COD_EQUIP=1.5, DATA=2026-10-03 00:00:00.0000, CODIGO=03")}},
        CasoContagem{"EmCadaTabela", TipoArquivo::Morto,
                     {"INSERT INTO TAB_TARIFA (COD_EQUIP,CLASSIF) VALUES (99,1)",
                      "INSERT INTO CH (COD_EQUIP,CLIENTE,DATA) VALUES (NULL,'001','2026-10-05 00:00:00.0000')",
                      "INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA) VALUES (99,'001','x','2026-10-06 00:00:00.0000')",
                      "UPDATE MEDIDAS SET COD_EQUIP=99" DO_777,
                      "INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1) VALUES ('x','001','2026-10-07 00:00:00.0000','1.000')",
                      "INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA) VALUES (99,'001','2026-10-08 00:00:00.0000',1)"},
                     {{"TAB_TARIFA", {0, 1, 1}},
                      {"CH", {0, 0, 1}},
                      {"COLETAS", {1, 0, 1}},
                      {"MEDIDAS", {5, 0, 1}},
                      {"MOV_ED", {0, 0, 1}},
                      {"MED_CONSUMO", {1, 0, 1}}},
                     {SemEquip("TAB_TARIFA", "COD_EQUIP=99"), SemEquip("CH", "COD_EQUIP=NULL, DATA=2026-10-05 00:00:00.0000"),
                      SemEquip("COLETAS", "COD_EQUIP=99, CLIENTE=001, DATA=2026-10-06 00:00:00.0000"),
                      SemEquip("MEDIDAS", "COD_EQUIP=99, DATA=2026-10-03 00:00:00.0000, CODIGO=03"),
                      SemEquip("MOV_ED", "COD_EQUIP=x, DATA=2026-10-07 00:00:00.0000"),
                      SemEquip("MED_CONSUMO", "COD_EQUIP=99, DATA=2026-10-08 00:00:00.0000, PORTA=1")}},
        // a model too long for the database: the equipment and every row of it refused
        CasoContagem{"EquipamentoRecusado", TipoArquivo::Morto, {"UPDATE EQUIP SET REF='KM4100T-LONGO' WHERE SERIE='000123'"},
                     {{"EQUIP", {0, 1, 1}}, {"MEDIDAS", {1, 0, 5}}, {"TAB_TARIFA", {0, 0, 1}}, {"COLETAS", {0, 0, 1}},
                      {"MED_CONSUMO", {0, 0, 1}}},
                     QStringList{"EQUIP  #1 REF=KM4100T-LONGO, SERIE=000123: faixa"}
                         + DoEquipamentoRecusado("KM4100T-LONGO-000123")},
        // a name the database cannot compare refuses the client, not the restore
        CasoContagem{"NomeDeClienteForaDoWin1252", TipoArquivo::Morto, {"UPDATE CLIENTES SET NOME=char(20013) WHERE CODIGO='002'"},
                     {{"CLIENTES", {0, 1, 1}}, {"MEDIDAS", {4, 0, 2}}},
                     {"CLIENTES  #2 CODIGO=002: conversao",
                      "MEDIDAS KM4100T-000123 #4 DATA=2026-10-02 00:00:00.0000, CODIGO=02: cliente",
                      "MEDIDAS KM4100T-000124 #1 DATA=2026-10-04 00:00:00.0000, CODIGO=01: cliente"}},
        // the copy has equipment 1 twice: its rows are read once, with the first
        CasoContagem{"CodigoDeEquipamentoRepetido", TipoArquivo::Morto,
                     {"INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (1,'KM4100T','000123')"},
                     {{"EQUIP", {0, 2, 1}}, {"MEDIDAS", {6, 0, 0}}},
                     {"EQUIP  #2 REF=KM4100T, SERIE=000123: restricao"}},
        CasoContagem{"EquipamentoSemCodigo", TipoArquivo::Morto, {"UPDATE EQUIP SET CODIGO=NULL WHERE SERIE='000124'"},
                     {{"EQUIP", {0, 1, 1}}, {"MEDIDAS", {5, 0, 1}}},
                     {"EQUIP  #1 REF=KM4100T, SERIE=000124: restricao",
                      SemEquip("MEDIDAS", "COD_EQUIP=2, DATA=2026-10-04 00:00:00.0000, CODIGO=01")}},
        CasoContagem{"CodigoDeEquipamentoEmTexto", TipoArquivo::Morto, {"UPDATE EQUIP SET CODIGO='2a' WHERE SERIE='000124'"},
                     {{"EQUIP", {0, 1, 1}}, {"MEDIDAS", {5, 0, 1}}},
                     {"EQUIP  #2 REF=KM4100T, SERIE=000124: conversao",
                      SemEquip("MEDIDAS", "COD_EQUIP=2, DATA=2026-10-04 00:00:00.0000, CODIGO=01")}},
        // a transport file: its rows are in the database already
        CasoContagem{"Transporte", TipoArquivo::Transporte, {"UPDATE MEDIDAS SET COD_EQUIP=5" DO_777},
                     {{"MEDIDAS", {0, 4, 1}}, {"EQUIP", {0, 1, 0}}},
                     {SemEquip("MEDIDAS", "COD_EQUIP=5, DATA=2026-10-03 00:00:00.0000, CODIGO=03")}}),
    [](const auto& i) { return std::string(i.param.nome); });


// Restoring a copy again, after a restore that stopped part way or that ended, adds only
// what is missing: a row whose key is there counts as present however the copy writes
// that key (blanks at the end of a text, fewer decimals of a second); a key the database
// takes as another goes in. A row the copy holds twice goes in once, the second present.
struct CasoDeNovo {
    const char* nome;
    QStringList comandos;  // on the copy restored the second time
    bool primeiroInteiro;  // the unchanged copy was restored whole before; else not at all
    ContagemTabela medidas;
    QStringList recusadas;  // Nomeadas
};

void PrintTo(const CasoDeNovo& c, std::ostream* os) { *os << c.nome; }

class RestauraDeNovo : public ArquivoAlterado, public ::testing::WithParamInterface<CasoDeNovo> {};

TEST_P(RestauraDeNovo, OnlyWhatIsMissingGoesIn)
{
    const CasoDeNovo& c = GetParam();
    const QStringList medidas = Medidas();
    const QString cab = ArquivoMortoDeTudo();
    if (c.primeiroInteiro) {
        Restauracao r(banco->db());
        ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
        ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
        ASSERT_EQ(Medidas(), medidas);
    }
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(Altera(cab, c.comandos), TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS"), c.medidas);
    EXPECT_EQ(Nomeadas(r), c.recusadas);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS"), 6 + (c.primeiroInteiro ? c.medidas.adicionadas : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RestauraDeNovo,
    ::testing::Values(
        CasoDeNovo{"Inalterado", {}, true, {0, 6, 0}, {}},
        CasoDeNovo{"BrancoNoFimDaChave", {"UPDATE MEDIDAS SET CODIGO='02 '" NA_LINHA_002}, true, {0, 6, 0}, {}},
        CasoDeNovo{"MenosDecimaisDoSegundo",
                   {"UPDATE MEDIDAS SET DATA='2026-10-15 12:00:00.5' WHERE DATA='2026-10-15 12:00:00.5000'"}, true,
                   {0, 6, 0}, {}},
        CasoDeNovo{"OutraChave", {"UPDATE MEDIDAS SET CODIGO='2'" NA_LINHA_002}, true, {1, 5, 0}, {}},
        CasoDeNovo{"DuasVezesNaCopia",
                   {"INSERT INTO MEDIDAS SELECT * FROM MEDIDAS" NA_LINHA_002}, false, {6, 1, 0}, {}},
        CasoDeNovo{"DuasVezesEscritaOutraForma",
                   {"INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) SELECT COD_EQUIP,CLIENTE,DATA,'02 ',VR FROM MEDIDAS"
                    NA_LINHA_002},
                   false, {6, 1, 0}, {}}),
    [](const auto& i) { return std::string(i.param.nome); });

// A copy restored again tries no insert of a row whose key the database holds: the keys
// are read ahead of the rows and tell every block, however many blocks they cover and
// wherever the rows missing lie. A trigger counts the inserts tried (a generator is not
// undone with a refused insert).
struct CasoTentativas {
    const char* nome;
    const char* antes;  // run on the database between the two restores; nullptr: no first restore
    qint64 tentadas;    // MEDIDAS inserts tried by the second restore
    ContagemTabela medidas;
};

void PrintTo(const CasoTentativas& c, std::ostream* os) { *os << c.nome; }

class TentativasDeNovo : public ArquivoAlterado, public ::testing::WithParamInterface<CasoTentativas> {};

TEST_P(TentativasDeNovo, NoInsertTriedForAPresentRow)
{
    const CasoTentativas& c = GetParam();
    MaisMedidas(12000);
    const QStringList medidas = Medidas();
    const QString cab = ArquivoMortoDeTudo();
    Exec("CREATE SEQUENCE G_TENTADAS", {});
    Exec("CREATE TRIGGER T_TENTADAS FOR MEDIDAS BEFORE INSERT AS DECLARE X BIGINT; BEGIN X = GEN_ID(G_TENTADAS, 1); END",
         {});
    if (c.antes) {
        Restauracao r(banco->db());
        ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
        ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
        if (*c.antes)
            Exec(c.antes, {});
    }
    const qint64 antes = Conta("SELECT GEN_ID(G_TENTADAS, 0) FROM RDB$DATABASE");
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(Conta("SELECT GEN_ID(G_TENTADAS, 0) FROM RDB$DATABASE") - antes, c.tentadas);
    EXPECT_EQ(r.resultado().value("MEDIDAS"), c.medidas);
    EXPECT_EQ(Medidas(), medidas);
}

// equipment 2's 12,000 rows run one a minute from 01/09 00:00 (about 8.3 days)
INSTANTIATE_TEST_SUITE_P(
    Casos, TentativasDeNovo,
    ::testing::Values(CasoTentativas{"SemRestauroAntes", nullptr, 12006, {12006, 0, 0}},
                      CasoTentativas{"TudoPresente", "", 0, {0, 12006, 0}},
                      // one row in 7, spread over every block and every window of keys
                      CasoTentativas{"FaltamEspalhadas",
                                     "DELETE FROM MEDIDAS WHERE COD_EQUIP=2 AND MOD(DATEDIFF(MINUTE FROM "
                                     "TIMESTAMP '2026-09-01 00:00:00' TO DATA), 7)=3",
                                     1714, {1714, 10292, 0}},
                      // the last rows, and a run in the middle that spans several windows
                      CasoTentativas{"FaltamTrechos",
                                     "DELETE FROM MEDIDAS WHERE COD_EQUIP=2 AND ((DATA>='2026-09-08 00:00:00' AND "
                                     "DATA<'2026-10-01 00:00:00') OR DATA BETWEEN '2026-09-02 00:00:00' AND "
                                     "'2026-09-05 23:59:59')",
                                     7680, {7680, 4326, 0}}),
    [](const auto& i) { return std::string(i.param.nome); });

// Far into a copy, where rows go into copies of the insert's message, a value its place
// does not take as it is (past a SMALLINT or an INTEGER, a text longer than any before)
// goes in or is refused as the rows bound one by one are, and the rows around it go in.
TEST_F(ArquivoAlterado, RowsFarIntoTheCopyRefusedAndStoredAsAtItsStart)
{
    MaisMedidas(3000);
    const QString minuto = QStringLiteral("COD_EQUIP=2 AND DATA LIKE '2026-09-02 %1%'");
    const QString cab = Altera(
        ArquivoMortoDeTudo(),
        {"UPDATE MEDIDAS SET GERAC_R=40000 WHERE " + minuto.arg("09:20"),
         "UPDATE MEDIDAS SET TN=3000000000 WHERE " + minuto.arg("11:00"),
         "UPDATE MEDIDAS SET CARGAS1='123456789' WHERE " + minuto.arg("12:40"),
         "UPDATE MEDIDAS SET VR='abc' WHERE " + minuto.arg("14:20"),
         "UPDATE MEDIDAS SET CARGAS1='ABCDEFGH', GERAC_R=-32768, TN=-2147483648 WHERE " + minuto.arg("16:00"),
         "UPDATE MEDIDAS SET CARGAS1='', MODO=NULL WHERE " + minuto.arg("17:40"),
         // values that go in only as the general conversion reads them, after the decimals
         "UPDATE MEDIDAS SET TN=CAST('77' AS BLOB), CARGAS1=CAST('XY' AS BLOB) WHERE " + minuto.arg("19:20"),
         "UPDATE MEDIDAS SET DATA='2028-02-29 10:00:00' WHERE " + minuto.arg("20:00")});
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS"), (ContagemTabela{3002, 0, 4}));
    QStringList nomeadas = Nomeadas(r);
    nomeadas.replaceInStrings(QRegularExpression(QStringLiteral(" #\\d+ ")), QStringLiteral(" "));
    EXPECT_EQ(nomeadas, (QStringList{"MEDIDAS KM4100T-000124 DATA=2026-09-02 09:20:00.0000, CODIGO=01: faixa",
                                     "MEDIDAS KM4100T-000124 DATA=2026-09-02 11:00:00.0000, CODIGO=01: faixa",
                                     "MEDIDAS KM4100T-000124 DATA=2026-09-02 12:40:00.0000, CODIGO=01: faixa",
                                     "MEDIDAS KM4100T-000124 DATA=2026-09-02 14:20:00.0000, CODIGO=01: conversao"}));
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("SELECT CAST(DATA AS VARCHAR(30)), COALESCE(CARGAS1, '-'), GERAC_R, COALESCE(TN, -1), COALESCE(MODO, -1),"
                       " CAST(VR AS VARCHAR(20)) FROM MEDIDAS WHERE COD_EQUIP=2 AND DATA IN"
                       " ('2026-09-02 15:59:00', '2026-09-02 16:00:00', '2026-09-02 17:40:00', '2026-09-02 19:20:00',"
                       " '2028-02-29 10:00:00') ORDER BY DATA"));
    QStringList l;
    while (q.next())
        l << QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                      q.value(4).toString(), q.value(5).toString());
    // minute n of the 3,000 has VR n mod 97 / 10: 16:00 on 02/09 is minute 2,400
    EXPECT_EQ(l, (QStringList{"2026-09-02 15:59:00.0000|-|0|-1|-1|7.10",
                              "2026-09-02 16:00:00.0000|ABCDEFGH|-32768|-2147483648|-1|7.20",
                              "2026-09-02 17:40:00.0000||0|-1|-1|7.50",
                              "2026-09-02 19:20:00.0000|XY|0|77|-1|7.80",
                              "2028-02-29 10:00:00.0000|-|0|-1|-1|2.10"}));
}

// A restore stopped part way (here cancelled after its first committed batch of MEDIDAS)
// and the same copy restored again: every row back once, the committed ones counted as
// present.
TEST_F(ArquivoAlterado, InterruptedRestoreRestoredAgain)
{
    MaisMedidas(12000);
    const QStringList medidas = Medidas();
    const QString cab = ArquivoMortoDeTudo();
    AmbienteArquivo amb;
    const Restauracao* restauro = nullptr;
    amb.cancelado = [&] { return restauro && restauro->resultado().value("MEDIDAS").adicionadas >= 5000; };
    qint64 antes = 0;
    {
        Restauracao r(banco->db(), amb);
        restauro = &r;
        ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
        EXPECT_FALSE(r.Descompacta());
        restauro = nullptr;
        antes = Conta("SELECT COUNT(*) FROM MEDIDAS");
        ASSERT_EQ(r.resultado().value("MEDIDAS").adicionadas, antes);
        ASSERT_GT(antes, 0);
        ASSERT_LT(antes, 12006);
    }
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS"), (ContagemTabela{12006 - antes, antes, 0}));
    EXPECT_EQ(Medidas(), medidas);
}

// Another workstation writes a row of the copy's key (equipment 1, 01/10 00:00, code 01)
// and holds it uncommitted while the restore meets it, then commits or rolls back: before
// the restore, during the restore's wait for it, or after the restore. The row ends in the
// database (the restore's, or the other's and counted present) or among the refused rows
// with that reason, never lost; restoring the copy again then brings what is missing. Each
// case runs on an embedded file and through a Firebird server.
enum class Quando { Antes, NaEspera, Depois };

struct CasoConcorrencia {
    const char* nome;
    Quando quando;
    bool confirma;
    ContagemTabela medidas;
    QStringList recusadas;  // Nomeadas
    const char* vr;         // the row's VR afterwards; nullptr: it is not there
    ContagemTabela deNovo;  // of the copy restored again once the other has ended
    BancoTeste::Via via = BancoTeste::Via::Embutido;
};

void PrintTo(const CasoConcorrencia& c, std::ostream* os)
{
    *os << c.nome << ", ";
    PrintTo(c.via, os);
}

class OutraEstacaoNaRestauracao : public ArquivoAlterado, public ::testing::WithParamInterface<CasoConcorrencia>
{
protected:
    BancoTeste::Via via() const override { return GetParam().via; }
};

TEST_P(OutraEstacaoNaRestauracao, RowEndsInTheDatabaseOrAmongTheRefused)
{
    const CasoConcorrencia& c = GetParam();
    // the setting (every connection made takes it): a wait the other's end falls well
    // inside, or one that ends first when the other ends after the restore
    const int espera = modGeral::vgEsperaBloqueio;
    modGeral::vgEsperaBloqueio = c.quando == Quando::NaEspera ? 10 : 1;
    modData::DefineEsperaBloqueio(modGeral::vgEsperaBloqueio);
    struct Volta {
        int s;
        ~Volta()
        {
            modGeral::vgEsperaBloqueio = s;
            modData::DefineEsperaBloqueio(s);
        }
    } volta{espera};
    const QString cab = ArquivoMortoDeTudo();
    const QString insere = QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) "
                                          "VALUES (1,'001','2026-10-01 00:00:00','01',555)");
    std::unique_ptr<OutraEstacao> outra;
    if (c.quando == Quando::Antes) {
        outra = std::make_unique<OutraEstacao>(banco->caminho(), QStringList{insere}, c.confirma, 0);
        ASSERT_TRUE(outra->ok());
        outra->termina();
    }
    AmbienteArquivo amb;
    amb.status = [&](const QString& t) {
        if (c.quando != Quando::Antes && t == QStringLiteral("(KM4100T-000123) ") + TextoRes(22950).arg(6)) {
            outra = std::make_unique<OutraEstacao>(banco->caminho(), QStringList{insere}, c.confirma,
                                                   c.quando == Quando::NaEspera ? 1500 : -1);
            EXPECT_TRUE(outra->ok());
        }
    };
    {
        Restauracao r(banco->db(), amb);
        ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
        ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
        ASSERT_TRUE(outra);
        outra->termina();
        EXPECT_EQ(r.resultado().value("MEDIDAS"), c.medidas);
        EXPECT_EQ(Nomeadas(r), c.recusadas);
    }
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("SELECT CAST(VR AS VARCHAR(40)) FROM MEDIDAS WHERE COD_EQUIP=1 AND DATA='2026-10-01 00:00:00'"));
    EXPECT_EQ(q.next() ? q.value(0).toString() : QString(), c.vr ? QString::fromLatin1(c.vr) : QString());
    q.finish();
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cab, TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS"), c.deNovo);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS"), 6);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, OutraEstacaoNaRestauracao,
    ::testing::ValuesIn(NasDuasVias<CasoConcorrencia>({
        CasoConcorrencia{"ConfirmadaAntes", Quando::Antes, true, {5, 1, 0}, {}, "555.00", {0, 6, 0}},
        CasoConcorrencia{"ConfirmadaNaEspera", Quando::NaEspera, true, {5, 1, 0}, {}, "555.00", {0, 6, 0}},
        CasoConcorrencia{"DesfeitaNaEspera", Quando::NaEspera, false, {6, 0, 0}, {}, "127.35", {0, 6, 0}},
        CasoConcorrencia{"ConfirmadaDepois", Quando::Depois, true, {5, 0, 1},
                         {"MEDIDAS KM4100T-000123 #1 DATA=2026-10-01 00:00:00.0000, CODIGO=01: pendente"}, "555.00",
                         {0, 6, 0}},
        CasoConcorrencia{"DesfeitaDepois", Quando::Depois, false, {5, 0, 1},
                         {"MEDIDAS KM4100T-000123 #1 DATA=2026-10-01 00:00:00.0000, CODIGO=01: pendente"}, nullptr,
                         {1, 5, 0}}})),
    [](const ::testing::TestParamInfo<CasoConcorrencia>& i) { return NomeNaVia(i.param.nome, i.param.via); });

}  // namespace
