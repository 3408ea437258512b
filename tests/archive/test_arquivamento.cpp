// Dead archive and transport runs on a real embedded database: which rows each
// selection takes, what reaches the cabinet (read back by gcab and sqlite3, not by the
// archive code), and that a dead archive deletes exactly what it archived, or nothing.
#include "Arquivamento.h"
#include "BancoTeste.h"
#include "Caminhos.h"
#include "ContagemMotor.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "ExecucaoPropria.h"
#include "OutraEstacao.h"
#include "Relogio.h"
#include "Restauracao.h"
#include "Textos.h"
#include "Transacoes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace modArquivo;

void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

QDateTime Em(int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(2026, m, d), QTime(h, mi, s, ms));
}

// One value as text that both readers agree on: decimals without trailing zeros,
// instants to the millisecond.
QString Canonico(QString v)
{
    static const QRegularExpression instante(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})(?:\\.(\\d+))?$"));
    const auto m = instante.match(v);
    if (m.hasMatch())
        return m.captured(1) + QLatin1Char('.') + (m.captured(2) + QStringLiteral("000")).left(3);
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d+$"));
    if (decimal.match(v).hasMatch()) {
        while (v.endsWith(QLatin1Char('0')))
            v.chop(1);
        if (v.endsWith(QLatin1Char('.')))
            v.chop(1);
    }
    return v;
}

// Rows of a database table through plain queries (exact decimals as text).
QStringList DumpBanco(QSqlDatabase db, const QString& tabela, const QString& filtro = {})
{
    // the driver reads NUMERIC as a double: the engine gives its exact text instead
    QStringList campos;
    {
        QSqlQuery tipos(db);
        EXPECT_TRUE(tipos.exec(QStringLiteral("SELECT FIRST 1 * FROM ") + tabela));
        const QSqlRecord r = tipos.record();
        for (int i = 0; i < r.count(); ++i)
            campos << (r.field(i).metaType().id() == QMetaType::Double
                           ? QStringLiteral("CAST(%1 AS VARCHAR(40))").arg(r.fieldName(i))
                           : r.fieldName(i));
    }
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT ") + campos.join(',') + QStringLiteral(" FROM ") + tabela + filtro))
        << q.lastError().text().toStdString();
    QStringList linhas;
    while (q.next()) {
        QStringList campos;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                campos << QStringLiteral("NULL");
            else if (v.typeId() == QMetaType::QDateTime)
                campos << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            else if (v.typeId() == QMetaType::QDate)
                campos << v.toDate().toString(Qt::ISODate);
            else if (v.typeId() == QMetaType::Double)
                campos << Canonico(QString::number(v.toDouble(), 'f', 6));
            else
                campos << Canonico(v.toString());
        }
        linhas << campos.join(QLatin1Char('|'));
    }
    linhas.sort();
    return linhas;
}

// Rows of "a|b|c" with each value made canonical.
QStringList Canonicas(const QStringList& linhas)
{
    QStringList r;
    for (const QString& l : linhas) {
        QStringList campos = l.split(QLatin1Char('|'));
        for (QString& c : campos)
            c = Canonico(c);
        r << campos.join(QLatin1Char('|'));
    }
    return r;
}

// The rows of a query on a SQLite file through the sqlite3 program, in its order.
QStringList ConsultaSQLite(const QString& arquivo, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-separator"), QStringLiteral("|"), QStringLiteral("-nullvalue"),
                                        QStringLiteral("NULL"), arquivo, sql});
    EXPECT_TRUE(p.waitForFinished(60000));
    return Canonicas(QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

// Rows of a table of a SQLite file, sorted.
QStringList DumpSQLite(const QString& arquivo, const QString& tabela)
{
    QStringList linhas = ConsultaSQLite(arquivo, QStringLiteral("SELECT * FROM ") + tabela);
    linhas.sort();
    return linhas;
}

QStringList Arquivos(const QString& pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

class Arquivo : public TesteComBanco
{
protected:
    // The cabinet's files into dir/x, through gcab; true once gcab is done.
    bool ExtraiEmX(const QString& cabine)
    {
        QDir().mkpath(dir.filePath("x"));
        QProcess gcab;
        gcab.start("gcab", {"-x", "-C", dir.filePath("x"), cabine});
        return gcab.waitForFinished(60000);
    }

    void SetUp() override
    {
        TesteComBanco::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Exec("INSERT INTO CLIENTES (CODIGO,NOME,ENDERECO,CIDADE,UF) VALUES ('001',?,?,?,'SP')",
             {QString("Ana D'Ávila"), QString("Rua São João, 5"), QString("São Paulo")});
        Exec("INSERT INTO CLIENTES (CODIGO,NOME,CNPJ) VALUES ('002',?,?)", {QString("JOSÉ ÇÃO"), QString("12.345.678/0001-90")});
        Exec("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('003',?)", {QString("Zé")});
        Exec("DELETE FROM DET_EQUIP WHERE REF IN ('KM4100T','KM8100W')", {});
        Exec("INSERT INTO DET_EQUIP (REF,PORTATIL,TIPOEQUIP) VALUES ('KM4100T',0,1)", {});
        Exec("INSERT INTO DET_EQUIP (REF,PORTATIL,TIPOEQUIP) VALUES ('KM8100W',1,2)", {});
        Exec("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,ENDER,SECO_DT1,PONTA_H1,PROGRAMA,KWH_PRIMEIRA,TARIFA_C,COLETA_DATA)"
             " VALUES (1,'KM4100T','000123',?,1,?,'18:00',?,123456789012345.678,0.123456,?)",
             {QString("Subestação 'A'"), QDate(2026, 1, 2), QString("P1=1;P2=ção"), Em(10, 1, 23, 59, 59, 999)});
        Exec("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (2,'KM4100T','000124')", {});
        Exec("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (3,'KM8100W','000777')", {});
        Exec("INSERT INTO TAB_TARIFA (COD_EQUIP,CLASSIF,TARIFA_C) VALUES (1,2,1.234567)", {});
        Exec("INSERT INTO TAB_TARIFA (COD_EQUIP,CLASSIF,TARIFA_C) VALUES (3,1,0.000001)", {});
        Exec("INSERT INTO CMD_EQUIP (REF,ENDER,CS,DESCRICAO) VALUES ('KM4100T',7,'X',?)", {QString("Reinício d'água")});

        // equipment 1: the edges of the period 01/10 to 31/10
        for (const QDateTime& d : {Em(9, 30, 23, 59, 59, 999), Em(10, 1), Em(10, 31, 23, 59, 59, 999), Em(11, 1)})
            Medida(1, "001", d);
        Medida(2, "002", Em(10, 15, 12));
        // portable equipment 3: two collections before the cut, one across it
        for (const QDateTime& d : {Em(10, 1, 8), Em(10, 1, 18), Em(10, 1, 18, 0, 0, 1), Em(10, 5, 9)})
            Medida(3, "001", d);
        Medida(3, "002", Em(10, 5, 10));
        Medida(3, "001", Em(11, 1, 1));
        Coleta(3, "001", Em(10, 1, 8), Em(10, 1, 18));
        Coleta(3, "002", Em(10, 5, 8), Em(10, 6, 7, 59, 59, 999));
        Coleta(3, "001", Em(10, 31, 20), Em(11, 1, 2));
        Coleta(1, "001", Em(10, 31, 10), Em(10, 31, 23, 59, 59, 999));
        Coleta(1, "001", Em(11, 1), Em(11, 2));
        for (const QDateTime& d : {Em(10, 31, 23, 59, 59, 999), Em(11, 1)}) {
            Exec("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA,CHV_TR,CHV_1R) VALUES (1,'001',?,12.34,NULL)", {d});
            Exec("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VAZAO_1) VALUES (1,'001',?,999999999999999.999,0.000001)", {d});
            Exec("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CODIGO,CONS_ATIVO) VALUES (1,'001',?,2,'07',-0.5)", {d});
        }
        destino = dir.filePath("destino");
    }
    void Exec(const char* sql, const QVariantList& p)
    {
        QSqlError e;
        ASSERT_TRUE(ExecutaSQL(banco->db(), QString::fromUtf8(sql), p, false, &e)) << sql << " " << e.text().toStdString();
    }
    void Medida(int equip, const char* cliente, const QDateTime& d)
    {
        Exec("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,TP,FREQ,VR,FPR,DEM_ATIVA,CARGAS1,TN,LIGACAO,MODO)"
             " VALUES (?,?,?,'01',1.5,60.01,127.35,0.987,12345678901.234,'A''B',7,'Y',1)",
             {equip, QString(cliente), d});
    }
    void Coleta(int equip, const char* cliente, const QDateTime& d, const QDateTime& d2)
    {
        Exec("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2,LIGACAO) VALUES (?,?,?,?,?,'Y')",
             {equip, QString(cliente), QString("Posto Ñ"), d, d2});
    }
    QMap<QString, QStringList> Registros()
    {
        QMap<QString, QStringList> m;
        for (const QString& t : TabelasRegistro())
            m[t] = DumpBanco(banco->db(), t);
        return m;
    }
    static EscolhaArquivo MortoTodos()
    {
        EscolhaArquivo e;
        e.tipo = TipoArquivo::Morto;
        e.todos = true;
        e.fim = QDate(2026, 10, 31);
        return e;
    }
    // A transport of the portable equipment's collection of client 002.
    static EscolhaArquivo TransporteDaColeta002()
    {
        return {.tipo = TipoArquivo::Transporte, .codEquip = 3, .ref = "KM8100W", .serie = "000777",
                .coletas = {ColetaEscolhida{"002", Em(10, 5, 8), Em(10, 6, 7, 59, 59, 999)}}};
    }
    QTemporaryDir dir;
    QString destino;
    const QDateTime agora = Em(12, 10, 17, 30, 5);
};

struct CasoSelecao {
    const char* nome;
    TipoArquivo tipo;
    bool todos;
    int equip;
    QDate inicio, fim;
    QList<ColetaEscolhida> coletas;
    qint64 medidas, coletasEsperadas;
};

class Selecoes : public Arquivo, public ::testing::WithParamInterface<CasoSelecao> {};

TEST_P(Selecoes, RowsJustInsideAndOutsideEachBound)
{
    const CasoSelecao& c = GetParam();
    EscolhaArquivo e;
    e.tipo = c.tipo;
    e.todos = c.todos;
    e.codEquip = c.equip;
    e.inicio = c.inicio;
    e.fim = c.fim;
    e.coletas = c.coletas;
    Arquivamento a(banco->db(), e);
    ASSERT_TRUE(a.Totais()) << a.erro().toStdString();
    EXPECT_EQ(a.totais().value("MEDIDAS"), c.medidas);
    EXPECT_EQ(a.totais().value("COLETAS"), c.coletasEsperadas);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Selecoes,
    ::testing::Values(
        // every instant of the last day, none of the next; headers that end before the cut
        CasoSelecao{"MortoTodos", TipoArquivo::Morto, true, 0, {}, QDate(2026, 10, 31), {}, 9, 3},
        CasoSelecao{"MortoUmEquip", TipoArquivo::Morto, false, 1, {}, QDate(2026, 10, 31), {}, 3, 1},
        CasoSelecao{"MortoDiaAntes", TipoArquivo::Morto, false, 1, {}, QDate(2026, 10, 30), {}, 2, 0},
        CasoSelecao{"Transporte", TipoArquivo::Transporte, false, 1, QDate(2026, 10, 1), QDate(2026, 10, 31), {}, 2, 1},
        CasoSelecao{"UmaColeta", TipoArquivo::Transporte, false, 3, {}, {},
                    {ColetaEscolhida{"001", Em(10, 1, 8), Em(10, 1, 18)}}, 2, 1},
        CasoSelecao{"DuasColetas", TipoArquivo::Morto, false, 3, {}, {},
                    {ColetaEscolhida{"001", Em(10, 1, 8), Em(10, 1, 18)},
                     ColetaEscolhida{"002", Em(10, 5, 8), Em(10, 6, 7, 59, 59, 999)}},
                    3, 2}),
    [](const ::testing::TestParamInfo<CasoSelecao>& i) { return std::string(i.param.nome); });

TEST_F(Arquivo, DeadArchiveHoldsTheSelectionAndDeletesExactlyIt)
{
    const auto antes = Registros();
    const QString corte = QStringLiteral("'2026-11-01 00:00:00'");
    QMap<QString, QStringList> esperado;
    for (const QString& t : TabelasRegistro())
        esperado[t] = DumpBanco(banco->db(), t,
                                t == "COLETAS" ? " WHERE DATA2<" + corte : " WHERE DATA<" + corte);

    Arquivamento a(banco->db(), MortoTodos());
    ASSERT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Ok) << a.erro().toStdString();
    EXPECT_EQ(Arquivos(destino), QStringList({"WD_101226-173005.DDD"}));

    // gcab finds exactly the copy and the comment
    ASSERT_TRUE(ExtraiEmX(a.destino()));
    QStringList dentro = Arquivos(dir.filePath("x"));
    dentro.sort();
    EXPECT_EQ(dentro, QStringList({"WD_101226-173005.db", "arqwiz.ctxt"}));
    const QString copia = dir.filePath("x/WD_101226-173005.db");
    for (const QString& t : TabelasRegistro())
        EXPECT_EQ(DumpSQLite(copia, t), esperado[t]) << t.toStdString();
    EXPECT_EQ(DumpSQLite(copia, "CLIENTES"), DumpBanco(banco->db(), "CLIENTES"));
    EXPECT_EQ(DumpSQLite(copia, "EQUIP"), DumpBanco(banco->db(), "EQUIP"));
    EXPECT_EQ(DumpSQLite(copia, "TAB_TARIFA"), DumpBanco(banco->db(), "TAB_TARIFA"));

    ASSERT_TRUE(a.ExcluiRegistros()) << a.erro().toStdString();
    const auto depois = Registros();
    for (const QString& t : TabelasRegistro()) {
        QStringList restam = antes[t];
        for (const QString& l : esperado[t])
            restam.removeOne(l);
        EXPECT_EQ(depois[t], restam) << t.toStdString();
    }
    EXPECT_TRUE(Arquivos(Caminhos::trabalho()).isEmpty());
}

// The dead archive of every equipment reads only the rows it takes (through each
// equipment's key), however many rows the tables hold after the cut, and its copy holds
// them in the order the engine stores them, as a read of the whole table gave them: an
// older row stored last, and a row of an equipment the registry no longer has, among them.
TEST_F(Arquivo, DeadArchiveOfEveryEquipmentReadsOnlyWhatItTakes)
{
    Medida(9, "003", Em(10, 3));
    Medida(1, "001", Em(10, 20));
    Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE D TIMESTAMP; BEGIN WHILE (I < 400) DO BEGIN "
         "D = DATEADD(15 * I MINUTE TO TIMESTAMP '2026-11-02 00:00:00'); "
         "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (1,'001',:D,'01'); "
         "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (2,'002',:D,'01'); "
         "INSERT INTO CH (COD_EQUIP,CLIENTE,DATA) VALUES (1,'001',:D); "
         "INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA) VALUES (1,'001',:D); "
         "INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA) VALUES (1,'001',:D,0); "
         "I = I + 1; END END",
         {});
    RecalculaEstatisticas(banco->db());
    const QDateTime corte = Em(11, 1);
    QStringList guardadas;  // the rows taken, in the order the engine keeps them
    {
        QSqlQuery q(banco->db());
        q.prepare("SELECT COD_EQUIP, DATA, CODIGO FROM MEDIDAS WHERE DATA<?");
        q.addBindValue(corte);
        ASSERT_TRUE(q.exec());
        while (q.next())
            guardadas << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(),
                                                       q.value(1).toDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz"),
                                                       q.value(2).toString());
    }
    ASSERT_EQ(guardadas.size(), 11);

    const ContagemMotor antes(banco->db());
    Arquivamento a(banco->db(), MortoTodos());
    ASSERT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Ok) << a.erro().toStdString();
    const QMap<QString, qint64> tomadas{{"MEDIDAS", 11}, {"CH", 1}, {"MOV_ED", 1}, {"MED_CONSUMO", 1}, {"COLETAS", 3}};
    for (const QString& t : TabelasRegistro()) {
        EXPECT_EQ(a.totais().value(t), tomadas.value(t)) << t.toStdString();
        const LeiturasTabela l = antes.desde(t);
        EXPECT_EQ(l.naturais, 0) << t.toStdString() << ": " << l;
        // counted and copied once each; a short walk of the index to find each equipment
        // (four of them, and the end); a collection header is read with its equipment's
        EXPECT_LE(l.porIndice, 2 * (t == "COLETAS" ? 5 : tomadas.value(t)) + 10) << t.toStdString() << ": " << l;
    }

    ASSERT_TRUE(ExtraiEmX(a.destino()));
    EXPECT_EQ(ConsultaSQLite(dir.filePath("x/WD_101226-173005.db"),
                             "SELECT COD_EQUIP, DATA, CODIGO FROM MEDIDAS ORDER BY rowid"),
              guardadas);
}

// A dead archive of every equipment that takes every row of a table (each equipment's
// last row before the cut) copies the table read whole in the order the engine stores it,
// every row tested once by the count alone; a table with a row at or after the cut is
// read through each equipment's key. The copy holds what was counted either way.
struct CasoTabelaInteira {
    const char* nome;
    QDate fim;
    QStringList inteiras;  // read whole by the copy
};

void PrintTo(const CasoTabelaInteira& c, std::ostream* os) { *os << c.nome; }

class TabelaInteira : public Arquivo, public ::testing::WithParamInterface<CasoTabelaInteira> {};

TEST_P(TabelaInteira, CopiedAsStoredOnlyWhenEveryRowGoes)
{
    const CasoTabelaInteira& c = GetParam();
    Medida(9, "003", Em(10, 3));
    Medida(1, "001", Em(10, 20));
    // equipment 2's row after every cut but the latest
    Medida(2, "002", Em(12, 1));
    EscolhaArquivo e = MortoTodos();
    e.fim = c.fim;
    const QDateTime corte(c.fim.addDays(1), QTime(0, 0));
    QMap<QString, QStringList> guardadas;  // each table's rows taken, in the order the engine keeps them
    for (const QString& t : TabelasRegistro()) {
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COD_EQUIP, %1 FROM %2").arg(t == "COLETAS" ? "DATA2" : "DATA", t)));
        while (q.next())
            if (q.value(1).toDateTime() < corte)
                guardadas[t] << QStringLiteral("%1|%2").arg(q.value(0).toString(),
                                                            q.value(1).toDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz"));
    }
    const ContagemMotor antes(banco->db());
    Arquivamento a(banco->db(), e);
    ASSERT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Ok) << a.erro().toStdString();
    ASSERT_TRUE(ExtraiEmX(a.destino()));
    for (const QString& t : TabelasRegistro()) {
        SCOPED_TRACE(t.toStdString());
        const LeiturasTabela l = antes.desde(t);
        EXPECT_EQ(l.naturais, c.inteiras.contains(t) ? guardadas.value(t).size() : 0) << l;
        EXPECT_EQ(a.totais().value(t), guardadas.value(t).size());
        EXPECT_EQ(ConsultaSQLite(dir.filePath("x/WD_101226-173005.db"),
                                 QStringLiteral("SELECT COD_EQUIP, %1 FROM %2 ORDER BY rowid")
                                     .arg(t == "COLETAS" ? "DATA2" : "DATA", t)),
                  Canonicas(guardadas.value(t)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, TabelaInteira,
    ::testing::Values(
        CasoTabelaInteira{"CadaLinhaAntesDoCorte", QDate(2026, 12, 31), {"MEDIDAS", "CH", "MOV_ED", "MED_CONSUMO"}},
        // equipment 2's December row stays: MEDIDAS through the key, the rest whole
        CasoTabelaInteira{"UmaLinhaDepois", QDate(2026, 11, 30), {"CH", "MOV_ED", "MED_CONSUMO"}},
        CasoTabelaInteira{"CorteNoMeio", QDate(2026, 10, 31), {}}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Arquivo, TransportCopiesOnlyTheClientsItsRowsName)
{
    const EscolhaArquivo e = TransporteDaColeta002();
    const auto antes = Registros();
    Arquivamento a(banco->db(), e);
    ASSERT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Ok) << a.erro().toStdString();
    EXPECT_FALSE(a.ExcluiRegistros());  // a transport deletes nothing
    EXPECT_EQ(Registros(), antes);
    ASSERT_TRUE(ExtraiEmX(a.destino()));
    const QString copia = dir.filePath("x/WT_101226-173005.db");
    EXPECT_EQ(DumpSQLite(copia, "CLIENTES"), DumpBanco(banco->db(), "CLIENTES", " WHERE CODIGO='002'"));
    EXPECT_EQ(DumpSQLite(copia, "EQUIP"), DumpBanco(banco->db(), "EQUIP", " WHERE CODIGO=3"));
    EXPECT_EQ(DumpSQLite(copia, "DET_EQUIP"), DumpBanco(banco->db(), "DET_EQUIP", " WHERE REF='KM8100W'"));
    EXPECT_EQ(DumpSQLite(copia, "MEDIDAS").size(), 1);
    QFile c(dir.filePath("x/arqwiz.ctxt"));
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), QByteArray("EQUIP  =KM8100W-000777\r\nCOLETAS=ALGUMAS\r\nINICIO =\r\nFINAL  =\r\n\r\n"));
    EXPECT_TRUE(Arquivos(Caminhos::trabalho()).isEmpty());
}

TEST_F(Arquivo, CopyOfTheProgrammeLeavesTheCloudPasswordBehind)
{
    Exec("UPDATE EQUIP SET PROGRAMA=? WHERE CODIGO=3", {QString("VERSAO=1.00|TxBox-87=ana|TxBox-88=s'e=g|TxBox-89=h")});
    const EscolhaArquivo e = TransporteDaColeta002();
    Arquivamento a(banco->db(), e);
    ASSERT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Ok) << a.erro().toStdString();
    ASSERT_TRUE(ExtraiEmX(a.destino()));
    QProcess p;
    p.start("sqlite3", {dir.filePath("x/WT_101226-173005.db"), "SELECT PROGRAMA FROM EQUIP"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("VERSAO=1.00|TxBox-87=ana|TxBox-89=h"));
    // the database keeps its own copy whole
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("SELECT PROGRAMA FROM EQUIP WHERE CODIGO=3") && q.next());
    EXPECT_EQ(q.value(0).toString(), QString("VERSAO=1.00|TxBox-87=ana|TxBox-88=s'e=g|TxBox-89=h"));
}

TEST_F(Arquivo, EmptySelectionMakesNoFile)
{
    EscolhaArquivo e = MortoTodos();
    e.fim = QDate(2020, 1, 1);
    Arquivamento a(banco->db(), e);
    EXPECT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::SemDados);
    EXPECT_TRUE(Arquivos(destino).isEmpty());
    EXPECT_TRUE(Arquivos(Caminhos::trabalho()).isEmpty());
}

// A fault at each stage of a dead archive: nothing is deleted and no working file stays.
struct CasoFalha {
    const char* nome;
    const char* alteracao;  // DDL run first (a column without a rule), or null
    enum Injecao { Nenhuma, DestinoCheio, CopiaCurta, CancelaNaCopia, CancelaNaExclusao, MesmoNome } injecao;
    bool cabineFica;  // a complete, checked archive stays at the destination
};

class FalhasArquivoMorto : public Arquivo, public ::testing::WithParamInterface<CasoFalha> {};

TEST_P(FalhasArquivoMorto, DeleteNothing)
{
    const CasoFalha& c = GetParam();
    if (c.alteracao)
        Exec(c.alteracao, {});
    const auto antes = Registros();
    AmbienteArquivo amb;
    int chamadas = 0;
    bool cancelar = false;
    amb.cancelado = [&] { return cancelar || (c.injecao == CasoFalha::CancelaNaCopia && ++chamadas > 6); };
    if (c.injecao == CasoFalha::DestinoCheio)
        amb.cabineEscrita = [](const QString&) { return false; };
    if (c.injecao == CasoFalha::CopiaCurta)
        amb.cabineEscrita = [](const QString& parcial) { return QFile::resize(parcial, QFileInfo(parcial).size() / 2); };
    // another archive of the same name at the destination is never replaced
    const QString outro = QDir(destino).filePath("WD_101226-173005.DDD");
    if (c.injecao == CasoFalha::MesmoNome) {
        QDir().mkpath(destino);
        QFile f(outro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("outro") == 5);
    }
    bool excluiu = false;
    {
        Arquivamento a(banco->db(), MortoTodos(), amb);
        const auto r = a.CriaArquivo(destino, agora);
        if (c.injecao == CasoFalha::CancelaNaExclusao) {
            ASSERT_EQ(r, Arquivamento::Resultado::Ok) << a.erro().toStdString();
            cancelar = true;
        } else {
            EXPECT_NE(r, Arquivamento::Resultado::Ok);
        }
        excluiu = a.ExcluiRegistros();
    }
    EXPECT_FALSE(excluiu);
    EXPECT_EQ(Registros(), antes);
    EXPECT_EQ(Arquivos(destino).size(), c.cabineFica ? 1 : 0);
    EXPECT_TRUE(Arquivos(Caminhos::trabalho()).isEmpty());
    if (c.injecao == CasoFalha::MesmoNome) {
        QFile f(outro);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.readAll() == "outro");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FalhasArquivoMorto,
    ::testing::Values(CasoFalha{"ColunaSemRegra", "ALTER TABLE MED_CONSUMO ADD ARR INTEGER[2]", CasoFalha::Nenhuma, false},
                      CasoFalha{"DestinoCheio", nullptr, CasoFalha::DestinoCheio, false},
                      CasoFalha{"CopiaCurta", nullptr, CasoFalha::CopiaCurta, false},
                      CasoFalha{"CancelaNaCopia", nullptr, CasoFalha::CancelaNaCopia, false},
                      CasoFalha{"CancelaNaExclusao", nullptr, CasoFalha::CancelaNaExclusao, true},
                      CasoFalha{"MesmoNomeNoDestino", nullptr, CasoFalha::MesmoNome, true}),
    [](const ::testing::TestParamInfo<CasoFalha>& i) { return std::string(i.param.nome); });

}  // namespace

namespace {

// The rows a dead archive deletes are the engine's garbage once it commits, taken out of
// the table and its indexes by the first reading that meets them. The run reads through
// them itself before it says it is done, so the first reader through those meters' keys
// once the program has closed and opened the database again (its next start, the next
// window) finds nothing to collect. Embedded and through a server.
class RecolhimentoDaExclusao : public Arquivo, public ::testing::WithParamInterface<BancoTeste::Via>
{
protected:
    BancoTeste::Via via() const override { return GetParam(); }
};

TEST_P(RecolhimentoDaExclusao, TheNextReaderFindsNothingToCollect)
{
    Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE D TIMESTAMP; BEGIN WHILE (I < 2800) DO BEGIN "
         "D = DATEADD(I MINUTE TO TIMESTAMP '2026-10-02 00:00:00'); "
         "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (2,'002',:D,'01'); "
         "INSERT INTO CH (COD_EQUIP,CLIENTE,DATA) VALUES (2,'002',:D); "
         "I = I + 1; END END",
         {});
    RecalculaEstatisticas(banco->db());
    {
        Arquivamento a(banco->db(), MortoTodos());
        ASSERT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Ok) << a.erro().toStdString();
        ASSERT_TRUE(a.ExcluiRegistros()) << a.erro().toStdString();
    }
    banco->fecha();
    ASSERT_TRUE(banco->abre()) << banco->erro().toStdString();
    const ContagemMotor antes(banco->db());
    for (const QString& t : TabelasRegistro()) {
        for (int equip : {1, 2, 3}) {
            QSqlQuery q(banco->db());
            ASSERT_TRUE(q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EQUIP=? AND %2<?")
                                      .arg(t, t == "COLETAS" ? "DATA2" : "DATA")));
            q.addBindValue(equip);
            q.addBindValue(Em(11, 1));
            ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
            EXPECT_EQ(q.value(0).toLongLong(), 0) << t.toStdString();
        }
        EXPECT_EQ(antes.desde(t).recolhidas, 0) << t.toStdString() << ": " << antes.desde(t);
    }
}

INSTANTIATE_TEST_SUITE_P(Vias, RecolhimentoDaExclusao, ::testing::Values(BancoTeste::Via::Embutido, BancoTeste::Via::Servidor),
                         [](const auto& i) { return NomeNaVia("Arquivo", i.param); });

// A second workstation changes or deletes archived rows between the copy and the
// deletion (the wizard waits for the operator there): those rows are neither deleted
// nor lost, the others go, and the run says how many stayed. The changed row keeps its
// new value through a restore of the archive too. Each case runs on an embedded file and
// through a Firebird server.
struct CasoOutraEstacao {
    const char* nome;
    const char* comando;  // run by the other workstation on the row of equipment 1 at 01/10
    bool confirma;        // committed before the deletion; else held open while it runs
    qint64 ficaram, ausentes;
    const char* vrDepois;  // VR of that row afterwards; null: the row is gone
    BancoTeste::Via via = BancoTeste::Via::Embutido;
};

class OutraEstacaoEntreCopiaEExclusao : public Arquivo, public ::testing::WithParamInterface<CasoOutraEstacao> {
protected:
    BancoTeste::Via via() const override { return GetParam().via; }
};

TEST_P(OutraEstacaoEntreCopiaEExclusao, RowChangedMeanwhileStays)
{
    const CasoOutraEstacao& c = GetParam();
    const int espera = modData::EsperaBloqueio();
    modData::DefineEsperaBloqueio(1);
    struct Volta {
        int s;
        ~Volta() { modData::DefineEsperaBloqueio(s); }
    } volta{espera};
    const qint64 arquivadas = DumpBanco(banco->db(), "MEDIDAS", " WHERE DATA<'2026-11-01 00:00:00'").size();
    auto vr = [&] {
        QSqlQuery q(banco->db());
        EXPECT_TRUE(q.exec("SELECT CAST(VR AS VARCHAR(40)) FROM MEDIDAS WHERE COD_EQUIP=1 AND DATA='2026-10-01 00:00:00'"));
        return q.next() ? q.value(0).toString() : QString();
    };
    Arquivamento a(banco->db(), MortoTodos());
    ASSERT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Ok) << a.erro().toStdString();
    {
        OutraEstacao outra(banco->caminho(), {QString::fromLatin1(c.comando)}, c.confirma, c.confirma ? 0 : -1);
        ASSERT_TRUE(outra.ok());
        if (c.confirma)
            outra.termina();
        ASSERT_TRUE(a.ExcluiRegistros()) << a.erro().toStdString();
    }
    EXPECT_EQ(a.ficaram(), c.ficaram);
    EXPECT_EQ(a.ausentes(), c.ausentes);
    const qint64 restam = c.vrDepois ? 1 : 0;
    EXPECT_EQ(DumpBanco(banco->db(), "MEDIDAS", " WHERE DATA<'2026-11-01 00:00:00'").size(), restam);
    EXPECT_EQ(vr(), c.vrDepois ? QString::fromLatin1(c.vrDepois) : QString());

    // the archive holds every row as copied; restored, it changes nothing that stayed
    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(a.destino(), TipoArquivo::Morto)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS"), (ContagemTabela{arquivadas - restam, restam, 0}));
    EXPECT_EQ(vr(), QString::fromLatin1(c.vrDepois ? c.vrDepois : "127.35"));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, OutraEstacaoEntreCopiaEExclusao,
    ::testing::ValuesIn(NasDuasVias<CasoOutraEstacao>({
        CasoOutraEstacao{"Alterada", "UPDATE MEDIDAS SET VR=999 WHERE COD_EQUIP=1 AND DATA='2026-10-01 00:00:00'", true, 1, 0,
                         "999.00"},
        CasoOutraEstacao{"Excluida", "DELETE FROM MEDIDAS WHERE COD_EQUIP=1 AND DATA='2026-10-01 00:00:00'", true, 0, 1,
                         nullptr},
        // being changed while the deletion runs: it stays (the other station rolls back)
        CasoOutraEstacao{"EmAlteracao", "UPDATE MEDIDAS SET VR=999 WHERE COD_EQUIP=1 AND DATA='2026-10-01 00:00:00'", false,
                         1, 0, "127.35"}})),
    [](const ::testing::TestParamInfo<CasoOutraEstacao>& i) { return NomeNaVia(i.param.nome, i.param.via); });

// The deletion takes the copied rows by ranges of the key, a set a statement: rows a
// collection wrote in one transaction, and another workstation between the copy and the
// deletion acting on one row in the middle of such a range. That row stays when it no
// longer holds what was copied (or is held by the other workstation), goes when it was
// written again with the very same values; a row the other workstation added inside the
// range was never copied and stays; every other row goes. Embedded and through a server.
struct CasoFaixa {
    const char* nome;
    const char* comando;  // run by the other workstation
    bool confirma;        // committed before the deletion; else held open while it runs
    qint64 ficaram, ausentes;
    QStringList restam;   // equipment 2's rows before the cut afterwards ("DATA|CODIGO")
    // the copy runs inside a read-committed transaction of the caller's (not one snapshot):
    // the deletion goes row by row
    bool copiaConfirmada = false;
    BancoTeste::Via via = BancoTeste::Via::Embutido;
};

class OutraEstacaoNaFaixa : public Arquivo, public ::testing::WithParamInterface<CasoFaixa> {
protected:
    BancoTeste::Via via() const override { return GetParam().via; }
};

TEST_P(OutraEstacaoNaFaixa, OnlyTheRowsStillAsCopiedGo)
{
    const CasoFaixa& c = GetParam();
    const int espera = modData::EsperaBloqueio();
    modData::DefineEsperaBloqueio(1);
    struct Volta {
        int s;
        ~Volta() { modData::DefineEsperaBloqueio(s); }
    } volta{espera};
    // equipment 2: 1000 rows of a quarter hour from 16/10, written by one transaction
    Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 1000) DO BEGIN "
         "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,FPR) "
         "VALUES (2,'',DATEADD(15 * :I MINUTE TO TIMESTAMP '2026-10-16 00:00:00'),'01',127.35,0.5); "
         "I = I + 1; END END", {});
    Arquivamento a(banco->db(), MortoTodos());
    if (c.copiaConfirmada) {
        modData::LeituraConfirmada confirmada;
        ASSERT_TRUE(banco->db().transaction());
    }
    ASSERT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Ok) << a.erro().toStdString();
    if (c.copiaConfirmada) {
        ASSERT_TRUE(banco->db().commit());
    }
    {
        OutraEstacao outra(banco->caminho(), {QString::fromLatin1(c.comando)}, c.confirma, c.confirma ? 0 : -1);
        ASSERT_TRUE(outra.ok());
        if (c.confirma)
            outra.termina();
        ASSERT_TRUE(a.ExcluiRegistros()) << a.erro().toStdString();
    }
    EXPECT_EQ(a.ficaram(), c.ficaram);
    EXPECT_EQ(a.ausentes(), c.ausentes);
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("SELECT DATA,CODIGO FROM MEDIDAS WHERE COD_EQUIP=2 AND DATA<'2026-11-01 00:00:00' ORDER BY DATA,CODIGO"));
    QStringList restam;
    while (q.next())
        restam << q.value(0).toDateTime().toString("yyyy-MM-dd HH:mm") + '|' + q.value(1).toString();
    EXPECT_EQ(restam, c.restam);
    // nothing else of the period is left
    EXPECT_EQ(DumpBanco(banco->db(), "MEDIDAS", " WHERE DATA<'2026-11-01 00:00:00' AND COD_EQUIP<>2").size(), 0);
    // the stored period of equipment 2 is that of the rows left, the row that stayed
    // among them (today's day when none is left), and no longer marked
    ASSERT_TRUE(q.exec("SELECT MIN(DATA), MAX(DATA) FROM (SELECT DATA FROM MEDIDAS WHERE COD_EQUIP=2 UNION ALL "
                       "SELECT DATA FROM CH WHERE COD_EQUIP=2 UNION ALL SELECT DATA FROM MOV_ED WHERE COD_EQUIP=2 "
                       "UNION ALL SELECT DATA FROM MED_CONSUMO WHERE COD_EQUIP=2)")
                && q.next());
    const QDate hoje = Relogio::atual().agora().date();
    const QDateTime menor = q.value(0).isNull() ? QDateTime(hoje, QTime(0, 0)) : q.value(0).toDateTime();
    const QDateTime maior = q.value(1).isNull() ? QDateTime(hoje.addDays(1), QTime(0, 0)) : q.value(1).toDateTime();
    const QStringList dasLinhas{menor.toString(Qt::ISODate), maior.toString(Qt::ISODate), QStringLiteral("0")};
    if (!c.restam.isEmpty()) {
        EXPECT_EQ(dasLinhas.first(), QDateTime::fromString(c.restam.first().section('|', 0, 0), "yyyy-MM-dd HH:mm")
                                         .toString(Qt::ISODate));
    }
    ASSERT_TRUE(q.exec("SELECT DATA_MIN, DATA_MAX, RECALC FROM REG_POS WHERE COD_EQUIP=2") && q.next());
    EXPECT_EQ((QStringList{q.value(0).toDateTime().toString(Qt::ISODate), q.value(1).toDateTime().toString(Qt::ISODate),
                           q.value(2).toString()}),
              dasLinhas);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, OutraEstacaoNaFaixa,
    ::testing::ValuesIn(NasDuasVias<CasoFaixa>({
        CasoFaixa{"Alterada", "UPDATE MEDIDAS SET VR=999 WHERE COD_EQUIP=2 AND DATA='2026-10-20 12:00:00'", true, 1, 0,
                  {"2026-10-20 12:00|01"}},
        CasoFaixa{"ReescritaIgual", "UPDATE MEDIDAS SET VR=VR WHERE COD_EQUIP=2 AND DATA='2026-10-20 12:00:00'", true, 0,
                  0, {}},
        CasoFaixa{"Excluida", "DELETE FROM MEDIDAS WHERE COD_EQUIP=2 AND DATA='2026-10-20 12:00:00'", true, 0, 1, {}},
        CasoFaixa{"InseridaNaFaixa",
                  "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (2,'','2026-10-20 12:00:00','02')", true, 0,
                  0, {"2026-10-20 12:00|02"}},
        CasoFaixa{"EmAlteracao", "UPDATE MEDIDAS SET VR=999 WHERE COD_EQUIP=2 AND DATA='2026-10-20 12:00:00'", false, 1,
                  0, {"2026-10-20 12:00|01"}},
        CasoFaixa{"AlteradaCopiaConfirmada", "UPDATE MEDIDAS SET VR=999 WHERE COD_EQUIP=2 AND DATA='2026-10-20 12:00:00'",
                  true, 1, 0, {"2026-10-20 12:00|01"}, true},
        CasoFaixa{"InseridaCopiaConfirmada",
                  "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (2,'','2026-10-20 12:00:00','02')", true, 0,
                  0, {"2026-10-20 12:00|02"}, true}})),
    [](const ::testing::TestParamInfo<CasoFaixa>& i) { return NomeNaVia(i.param.nome, i.param.via); });

// A dead archive of a portable meter's chosen collection: rows of another client written
// by the same transaction, between the collection's instants, stay.
TEST_F(Arquivo, ChosenCollectionLeavesTheOtherClientsRowsOfTheSameTransaction)
{
    Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 400) DO BEGIN "
         "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) "
         "VALUES (3,IIF(MOD(:I,2)=0,'001','002'),DATEADD(:I MINUTE TO TIMESTAMP '2026-10-20 00:00:00'),'01'); "
         "I = I + 1; END END", {});
    EscolhaArquivo e;
    e.tipo = TipoArquivo::Morto;
    e.codEquip = 3;
    e.ref = "KM8100W";
    e.serie = "000777";
    e.coletas = {ColetaEscolhida{"001", Em(10, 20), Em(10, 21)}};
    Arquivamento a(banco->db(), e);
    ASSERT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Ok) << a.erro().toStdString();
    ASSERT_TRUE(a.ExcluiRegistros()) << a.erro().toStdString();
    EXPECT_EQ(a.ficaram(), 0);
    EXPECT_EQ(a.ausentes(), 0);
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("SELECT CLIENTE,COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=3 AND DATA>='2026-10-20 00:00:00' "
                       "AND DATA<'2026-10-21 00:00:00' GROUP BY CLIENTE"));
    QMap<QString, int> porCliente;
    while (q.next())
        porCliente[q.value(0).toString()] = q.value(1).toInt();
    EXPECT_EQ(porCliente, (QMap<QString, int>{{"002", 200}}));
}

// Another workstation adds or deletes a row of the selection after the run counted its
// rows and before it copied them: the counts and the copy are one snapshot, so the run
// goes on, the copy holds what was counted, and the deletion takes only copied rows.
struct CasoDuranteCopia {
    const char* nome;
    const char* comando;
    qint64 copiadas;   // MEDIDAS in the copy
    qint64 restam;     // MEDIDAS of the period left in the database afterwards
    qint64 ausentes;
};

class OutraEstacaoDuranteCopia : public Arquivo, public ::testing::WithParamInterface<CasoDuranteCopia> {};

TEST_P(OutraEstacaoDuranteCopia, CountAndCopyAgree)
{
    const CasoDuranteCopia& c = GetParam();
    AmbienteArquivo amb;
    bool escreveu = false;
    amb.status = [&](const QString& t) {
        if (escreveu || !t.startsWith(TextoRes(131)))
            return;
        escreveu = true;
        OutraEstacao outra(banco->caminho(), {QString::fromLatin1(c.comando)}, true, 0);
        EXPECT_TRUE(outra.ok());
    };
    Arquivamento a(banco->db(), MortoTodos(), amb);
    ASSERT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Ok) << a.erro().toStdString();
    ASSERT_TRUE(escreveu);
    EXPECT_EQ(a.totais().value("MEDIDAS"), c.copiadas);
    {
        // the rows the cabinet at the destination holds
        const QString x = dir.filePath("x");
        ASSERT_TRUE(QDir().mkpath(x));
        QProcess gcab;
        gcab.start("gcab", {"-x", "-C", x, a.destino()});
        ASSERT_TRUE(gcab.waitForFinished(60000));
        ASSERT_EQ(gcab.exitCode(), 0) << gcab.readAllStandardError().toStdString();
        const QStringList bancos = QDir(x).entryList({"*.db"}, QDir::Files);
        ASSERT_EQ(bancos.size(), 1) << bancos.join(' ').toStdString();
        EXPECT_EQ(DumpSQLite(QDir(x).filePath(bancos.first()), "MEDIDAS").size(), c.copiadas);
    }
    ASSERT_TRUE(a.ExcluiRegistros()) << a.erro().toStdString();
    EXPECT_EQ(a.ausentes(), c.ausentes);
    EXPECT_EQ(DumpBanco(banco->db(), "MEDIDAS", " WHERE DATA<'2026-11-01 00:00:00'").size(), c.restam);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, OutraEstacaoDuranteCopia,
    ::testing::Values(
        CasoDuranteCopia{"Inclui",
                         "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (2,'002','2026-10-20 00:00:00','01',1)",
                         9, 1, 0},
        CasoDuranteCopia{"Exclui", "DELETE FROM MEDIDAS WHERE COD_EQUIP=2", 9, 0, 1}),
    [](const auto& i) { return std::string(i.param.nome); });

// The cabinet was written at the destination, but it does not read back as it was written
// (here a byte of its last block changed on the disk, as a failing disk or network share
// would do): no unchecked cabinet stays where a restore looks for archives, and nothing is
// deleted.
class LeituraDeVoltaFalha : public Arquivo, public ::testing::WithParamInterface<TipoArquivo> {};

TEST_P(LeituraDeVoltaFalha, NoUncheckedCabinetStays)
{
    const auto antes = Registros();
    const QString trabalho = dir.filePath("trabalho");
    AmbienteArquivo amb;
    amb.pastaTrabalho = trabalho;
    amb.cabineEscrita = [&](const QString& parcial) {
        QFile f(parcial);
        char c = 0;
        EXPECT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(f.size() - 1) && f.getChar(&c) && f.seek(f.size() - 1)
                    && f.putChar(char(c ^ 0x55)))
            << parcial.toStdString();
        return true;
    };
    EscolhaArquivo e = MortoTodos();
    e.tipo = GetParam();
    if (e.tipo == TipoArquivo::Transporte) {
        e.todos = false;
        e.codEquip = 1;
        e.inicio = QDate(2026, 10, 1);
    }
    {
        Arquivamento a(banco->db(), e, amb);
        EXPECT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Falha);
        EXPECT_TRUE(a.destino().isEmpty()) << a.destino().toStdString();
        EXPECT_FALSE(a.ExcluiRegistros());
    }
    EXPECT_TRUE(Arquivos(destino).isEmpty()) << Arquivos(destino).join(' ').toStdString();
    EXPECT_EQ(Registros(), antes);
    for (const QString& f : QDir(trabalho).entryList(QDir::Files))
        QFile::remove(QDir(trabalho).filePath(f));
}

INSTANTIATE_TEST_SUITE_P(Tipos, LeituraDeVoltaFalha, ::testing::Values(TipoArquivo::Morto, TipoArquivo::Transporte),
                         [](const auto& i) { return std::string(i.param == TipoArquivo::Morto ? "Morto" : "Transporte"); });

// The database connection is lost while the deletion runs (its attachment ended by the
// server, as a failing disk or network would end it): the run fails with the engine's
// cause, and nothing is deleted.
TEST_F(Arquivo, ConnectionLostDuringTheDeletionIsReportedWithItsCause)
{
    const auto antes = Registros();
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("SELECT CURRENT_CONNECTION FROM RDB$DATABASE") && q.next());
    const qint64 conexao = q.value(0).toLongLong();
    q.finish();
    bool excluindo = false, derrubou = false;
    AmbienteArquivo amb;
    amb.status = [&](const QString& t) {
        if (!excluindo || derrubou || !t.trimmed().startsWith(TextoRes(20600).left(10).trimmed()))
            return;
        derrubou = true;
        OutraEstacao outra(banco->caminho(),
                           {QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID=%1").arg(conexao)}, true, 0);

        EXPECT_TRUE(outra.ok());
    };
    {
        Arquivamento a(banco->db(), MortoTodos(), amb);
        ASSERT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Ok) << a.erro().toStdString();
        excluindo = true;
        EXPECT_FALSE(a.ExcluiRegistros());
        ASSERT_TRUE(derrubou);
        EXPECT_FALSE(a.erro().contains(QString::fromUtf8("não tem chave"))) << a.erro().toStdString();
        EXPECT_TRUE(a.erro().contains("shutdown", Qt::CaseInsensitive)) << a.erro().toStdString();
    }
    banco->fecha();
    ASSERT_TRUE(banco->abre());
    EXPECT_EQ(Registros(), antes);
}

// Cancel pressed once the deletion is committed: the run reports its success, and that
// the cancel came too late to undo it.
TEST_F(Arquivo, CancelAfterTheDeletionCommittedIsReportedAsLate)
{
    const QString nome = QStringLiteral("vigia-exclusao");
    bool excluindo = false;
    {
        QSqlDatabase vigia = QSqlDatabase::addDatabase("QIBASE", nome);
        modData::ConfiguraConexao(vigia);
        vigia.setDatabaseName(banco->caminho());
        ASSERT_TRUE(vigia.open());
        // the operator presses Cancel as soon as another workstation sees the rows gone
        AmbienteArquivo amb;
        amb.cancelado = [&] {
            if (!excluindo)
                return false;
            QSqlQuery q(vigia);
            EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM MEDIDAS WHERE DATA<'2026-11-01 00:00:00'") && q.next());
            return q.value(0).toLongLong() == 0;
        };
        Arquivamento a(banco->db(), MortoTodos(), amb);
        ASSERT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Ok) << a.erro().toStdString();
        EXPECT_FALSE(a.cancelTardio());
        excluindo = true;
        ASSERT_TRUE(a.ExcluiRegistros()) << a.erro().toStdString();
        EXPECT_TRUE(a.cancelTardio());
        vigia.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

// Cancel pressed after the deletion's last table, at each step up to its commit (the
// copy closed, each equipment's periods marked): the deletion is undone and reported as
// cancelled, a second workstation still counts every row, and the checked archive stays
// at the destination. Once the commit starts, the cancel comes too late, and says so.
struct CasoCancelaAntesDaConfirmacao {
    const char* nome;
    PassoExclusao passo;
    int vez;  // at which time that step is reached (the periods are marked per equipment)
    bool desfeita;
};

void PrintTo(const CasoCancelaAntesDaConfirmacao& c, std::ostream* os)
{
    *os << c.nome;
}

class CancelaAntesDaConfirmacao : public Arquivo, public ::testing::WithParamInterface<CasoCancelaAntesDaConfirmacao> {};

TEST_P(CancelaAntesDaConfirmacao, UndoesTheDeletion)
{
    const CasoCancelaAntesDaConfirmacao& c = GetParam();
    const QString nome = QStringLiteral("vigia-cancela");
    QSqlDatabase vigia = QSqlDatabase::addDatabase("QIBASE", nome);
    modData::ConfiguraConexao(vigia);
    vigia.setDatabaseName(banco->caminho());
    ASSERT_TRUE(vigia.open());
    auto vistos = [&] {
        QMap<QString, QStringList> m;
        for (const QString& t : TabelasRegistro() + QStringList{"REG_POS"})
            m[t] = DumpBanco(vigia, t);
        return m;
    };
    const auto antes = vistos();
    ASSERT_EQ(antes.value("MEDIDAS").size(), 11);
    bool cancelar = false;
    int vez = 0;
    AmbienteArquivo amb;
    amb.cancelado = [&] { return cancelar; };
    amb.passoExclusao = [&](PassoExclusao p) {
        if (p == c.passo && ++vez == c.vez)
            cancelar = true;
    };
    {
        Arquivamento a(banco->db(), MortoTodos(), amb);
        ASSERT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Ok) << a.erro().toStdString();
        const bool excluiu = a.ExcluiRegistros();
        ASSERT_TRUE(cancelar);
        if (c.desfeita) {
            EXPECT_FALSE(excluiu);
            EXPECT_FALSE(a.cancelTardio());
            EXPECT_EQ(a.erro(), TextoRes(790));
        } else {
            EXPECT_TRUE(excluiu) << a.erro().toStdString();
            EXPECT_TRUE(a.cancelTardio());
        }
    }
    const auto depois = vistos();
    if (c.desfeita)
        EXPECT_EQ(depois, antes);
    else
        EXPECT_EQ(depois.value("MEDIDAS").size(), 2);
    EXPECT_EQ(Arquivos(destino).size(), 1);
    EXPECT_TRUE(Arquivos(Caminhos::trabalho()).isEmpty());
    vigia.close();
    vigia = QSqlDatabase();
    QSqlDatabase::removeDatabase(nome);
}

INSTANTIATE_TEST_SUITE_P(
    Passos, CancelaAntesDaConfirmacao,
    ::testing::Values(CasoCancelaAntesDaConfirmacao{"UltimaTabela", PassoExclusao::UltimaTabela, 1, true},
                      CasoCancelaAntesDaConfirmacao{"CopiaFechada", PassoExclusao::CopiaFechada, 1, true},
                      CasoCancelaAntesDaConfirmacao{"PrimeiroEquipMarcado", PassoExclusao::PeriodosMarcados, 1, true},
                      CasoCancelaAntesDaConfirmacao{"UltimoEquipMarcado", PassoExclusao::PeriodosMarcados, 3, true},
                      CasoCancelaAntesDaConfirmacao{"ConfirmacaoIniciada", PassoExclusao::Confirmacao, 1, false}),
    [](const auto& i) { return std::string(i.param.nome); });

// A batch the working copy does not take (its commit fails: here another program holds
// the file, as a full disk would refuse it) ends the run with the table and the cause,
// never with counts that agree.
TEST_F(Arquivo, FailedBatchCommitOfTheCopyNamesItsCause)
{
    QSqlQuery q(banco->db());
    ASSERT_TRUE(banco->db().transaction());
    ASSERT_TRUE(q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 6000) DO BEGIN "
                                      "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (2,'002',"
                                      "DATEADD(:I MINUTE TO TIMESTAMP '2026-09-01 00:00:00'),'01',1); "
                                      "I = I + 1; END END")))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(banco->db().commit());
    const auto antes = Registros();
    const QString trabalho = dir.filePath("trabalho");
    AmbienteArquivo amb;
    amb.pastaTrabalho = trabalho;
    QSqlDatabase leitor;
    std::unique_ptr<QSqlQuery> leitura;
    amb.status = [&](const QString& t) {
        if (leitura || !t.startsWith(TextoRes(131)))
            return;
        // the copy exists once its tables are made: a reader holds it from now on
        QDirIterator it(trabalho, {"*.db"}, QDir::Files, QDirIterator::Subdirectories);
        ASSERT_TRUE(it.hasNext());
        leitor = QSqlDatabase::addDatabase("QSQLITE", "leitor-da-copia");
        leitor.setDatabaseName(it.next());
        leitor.setConnectOptions("QSQLITE_BUSY_TIMEOUT=0");
        ASSERT_TRUE(leitor.open());
        ASSERT_TRUE(leitor.transaction());
        leitura = std::make_unique<QSqlQuery>(leitor);
        ASSERT_TRUE(leitura->exec("SELECT COUNT(*) FROM CLIENTES") && leitura->next());
    };
    {
        Arquivamento a(banco->db(), MortoTodos(), amb);
        EXPECT_EQ(a.CriaArquivo(destino, agora), Arquivamento::Resultado::Falha);
        EXPECT_TRUE(a.erro().startsWith("MEDIDAS: ")) << a.erro().toStdString();
        EXPECT_TRUE(a.erro().contains("locked")) << a.erro().toStdString();
        EXPECT_FALSE(a.ExcluiRegistros());
    }
    ASSERT_TRUE(leitura);
    leitura.reset();
    leitor.rollback();
    leitor.close();
    leitor = QSqlDatabase();
    QSqlDatabase::removeDatabase("leitor-da-copia");
    EXPECT_EQ(Registros(), antes);
    EXPECT_TRUE(Arquivos(destino).isEmpty());
    EXPECT_TRUE(Arquivos(trabalho).isEmpty()) << Arquivos(trabalho).join(' ').toStdString();
}

// The program must end (a signal) while the copy or the deletion runs: the run stops at
// its next check, the deletion's transaction is undone, the working copy goes.
enum class Etapa { Copia, Exclusao };

class EncerramentoDuranteArquivo : public Arquivo, public ::testing::WithParamInterface<Etapa> {};

TEST_P(EncerramentoDuranteArquivo, StopsAndKeepsEveryRow)
{
    EmExecucaoPropria([&] {
        const auto antes = Registros();
        const QString trabalho = dir.filePath("trabalho");
        AmbienteArquivo amb;
        amb.pastaTrabalho = trabalho;
        const QString gatilho = GetParam() == Etapa::Copia ? TextoRes(131) : TextoRes(20600).left(10);
        amb.status = [&](const QString& t) {
            if (t.trimmed().startsWith(gatilho.trimmed()))
                Dialogos::pedeEncerramento();
        };
        {
            Arquivamento a(banco->db(), MortoTodos(), amb);
            const auto r = a.CriaArquivo(destino, agora);
            if (GetParam() == Etapa::Copia) {
                EXPECT_EQ(r, Arquivamento::Resultado::Cancelado);
                EXPECT_TRUE(Arquivos(destino).isEmpty());
            } else {
                ASSERT_EQ(r, Arquivamento::Resultado::Ok) << a.erro().toStdString();
            }
            EXPECT_FALSE(a.ExcluiRegistros());
        }
        EXPECT_EQ(Registros(), antes);
        // the deletion's transaction is over: another workstation deletes at once
        OutraEstacao outra(banco->caminho(), {"DELETE FROM MEDIDAS WHERE COD_EQUIP=2"}, false, 0);
        EXPECT_TRUE(outra.ok());
        EXPECT_TRUE(Arquivos(trabalho).isEmpty()) << Arquivos(trabalho).join(' ').toStdString();
    });
}

INSTANTIATE_TEST_SUITE_P(Etapas, EncerramentoDuranteArquivo, ::testing::Values(Etapa::Copia, Etapa::Exclusao),
                         [](const auto& i) { return std::string(i.param == Etapa::Copia ? "Copia" : "Exclusao"); });

}  // namespace
