// The archive file's format does not change with the program: a transport copy made now
// holds, column by column, the same declared types and the same stored values (storage
// class and bytes, read by the sqlite3 program) as the copy kept in fixtures/, which an
// earlier version of the archive wrote from the same rows; and that older copy restores
// into exactly the rows it was made from.
//
// The rows cover every kind of column the archived tables have: decimals of each width
// (negative, below one, at their largest, NULL), timestamps with their 1/10000 s, dates,
// texts with accents, quotes, blanks at the end and empty texts, small integers.
//
// QUELMAR_GRAVA_FORMATO=<file> writes the copy made by this build to that file instead
// (only to make a fixture anew, from a version whose format is the one to keep).
#include "Arquivamento.h"
#include "BancoTeste.h"
#include "TabelasFixas.h"
#include "Cabine.h"
#include "Dialeto.h"
#include "Restauracao.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace modArquivo;

namespace {

const QStringList& TabelasFormato()
{
    // CNF_EMP and TABOCORRE hold what the database's creation put there: left out
    static const QStringList t{"CLIENTES", "EQUIP",   "DET_EQUIP", "CMD_EQUIP", "TAB_TARIFA", "MEDIDAS",
                               "CH",       "COLETAS", "MOV_ED",    "MED_CONSUMO"};
    return t;
}

QString CaminhoFixtureFormato()
{
    return QDir(BancoTeste::PastaFonte()).filePath("tests/archive/fixtures/WT_formato.db");
}

QString Sqlite3(const QString& arquivo, const QString& sql)
{
    QProcess p;
    p.start("sqlite3", {"-batch", "-readonly", "-separator", "|", arquivo, sql});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Declared type of each column of a table of the file.
QMap<QString, QString> ColunasArquivo(const QString& arquivo, const QString& tabela)
{
    QMap<QString, QString> m;
    for (const QString& l : Sqlite3(arquivo, QString("PRAGMA table_info(%1)").arg(tabela)).split('\n', Qt::SkipEmptyParts)) {
        const QStringList c = l.split('|');
        if (c.size() >= 3)
            m.insert(c[1], c[2]);
    }
    return m;
}

// The declared type of a column is the earlier one's, or one of the same affinity that
// holds every value the earlier column held: a text column made wider, a SMALLINT once
// declared INTEGER, a decimal's first number once its precision and now the digits
// before its point.
bool MesmoTipoOuTextoMaisLargo(const QString& antes, const QString& agora)
{
    if (antes == agora)
        return true;
    if (antes == QLatin1String("INTEGER") && agora == QLatin1String("SMALLINT"))
        return true;
    static const QRegularExpression texto(QStringLiteral("^VARCHAR\\((\\d+)\\)$"));
    const QRegularExpressionMatch a = texto.match(antes), b = texto.match(agora);
    if (a.hasMatch() && b.hasMatch())
        return b.captured(1).toInt() >= a.captured(1).toInt();
    static const QRegularExpression decimal(QStringLiteral("^DECIMAL TEXT\\((\\d+),(\\d+)\\)$"));
    const QRegularExpressionMatch da = decimal.match(antes), db = decimal.match(agora);
    return da.hasMatch() && db.hasMatch() && da.captured(2) == db.captured(2)
           && db.captured(1).toInt() == da.captured(1).toInt() - da.captured(2).toInt();
}

// Every row of the table over the given columns: each value as its storage class and
// its SQL literal (texts quoted, blobs in hex, numbers as stored), sorted.
QStringList ValoresArquivo(const QString& arquivo, const QString& tabela, const QStringList& colunas)
{
    QStringList partes;
    for (const QString& c : colunas)
        partes << QString("typeof(%1)||':'||quote(%1)").arg(c);
    QStringList linhas = Sqlite3(arquivo, QString("SELECT %1 FROM %2").arg(partes.join("||'|'||"), tabela))
                             .split('\n', Qt::SkipEmptyParts);
    linhas.sort();
    return linhas;
}

// Every row of a database table, each value as the engine's own text (timestamps with
// their 1/10000 s, decimals with their scale), sorted.
QStringList ValoresBanco(QSqlDatabase db, const QString& tabela, const QString& filtro)
{
    QList<ColunaBanco> cols;
    QString erro;
    EXPECT_TRUE(ColunasTabela(db, tabela, &cols, &erro)) << erro.toStdString();
    QStringList partes;
    for (const ColunaBanco& c : cols)
        partes << QString("COALESCE('<' || CAST(%1 AS VARCHAR(60)) || '>', 'NULL')").arg(c.nome);
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QString("SELECT %1 FROM %2%3").arg(partes.join(" || '|' || "), tabela, filtro)))
        << q.lastError().text().toStdString();
    QStringList linhas;
    while (q.next())
        linhas << q.value(0).toString();
    linhas.sort();
    return linhas;
}

class FormatoArquivo : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        Exec("INSERT INTO CLIENTES (CODIGO,NOME,ENDERECO,CIDADE,UF,CEP) VALUES ('001',?,?,?,'SP','')",
             {QString("Ana D'Ávila Ñ"), QString("Rua São João, 5  "), QString("São Paulo")});
        Exec("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('002','Zé')", {});
        Exec("DELETE FROM DET_EQUIP WHERE REF='KM4100T'", {});
        Exec("INSERT INTO DET_EQUIP (REF,PORTATIL,TIPOEQUIP,GRAND_EI,EVESTART) VALUES ('KM4100T',0,-1,2147483647,'')", {});
        Exec("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,ENDER,SECO_DT1,SECO_DT2,PONTA_H1,PROGRAMA,KWH_PRIMEIRA,"
             "KWH_ULTIMA,KWH2_PRIMEIRA,COLETA_DATA)"
             " VALUES (1,'KM4100T','000123',?,-32768,'2026-01-02','0001-01-01','18:00',?,123456789012345.678,-0.001,0,"
             "'2026-10-01 23:59:59.9999')",
             {QString("Subestação 'A'"), QString("VERSAO=1.00|TxBox-87=ana|P2=ção")});
        Exec("INSERT INTO TAB_TARIFA (COD_EQUIP,CLASSIF,TARIFA_C,TARIFA_D) VALUES (1,2,1.234567,-999999999999.999999)", {});
        Exec("INSERT INTO CMD_EQUIP (REF,ENDER,CS,DESCRICAO) VALUES ('KM4100T',7,'X',?)", {QString("Reinício d'água")});
        // decimals of 15 and 18 digits, negative, below one, zero, NULL; instants to 1/10000 s
        const char* medidas[] = {
            "1,'001','2026-10-01 00:00:00','01',1,0,-1,1.5,60.01,127.35,0.05,0.987,-0.05,0,-1,9999999999999.99,"
            "-9999999999999.99,0.001,12345678901.234,-0.001,999999999999999.999,-999999999999999.999,'A''B','',7,'Y',1",
            "1,'001','2026-10-01 00:01:00.0001','01',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,"
            "NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL",
            "1,'002','2026-10-01 00:02:00.5','02',0,0,0,0.1,0.01,-0.1,-0.01,1,-1,10,-10,100.5,-100.5,0.5,-0.5,"
            "1.1,-1.1,2.2,'ção  ','  x',-2147483648,'N',-1",
            "1,'002','2026-10-31 23:59:59.9999','01',1,1,1,220,220.2,220.22,3.3,0.999,0.9,0.09,0.009,1000000,"
            "-1000000,123.456,-123.456,0.010,-0.010,-98765432109.876,'12345678','ABCDEFGH',2147483647,'',32767",
        };
        for (const char* m : medidas)
            Exec(QString("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,GERAC_R,GERAC_S,GERAC_T,TP,FREQ,VR,CR,FPR,"
                         "VS,CS,FPS,VT,CT,FPT,DEM_ATIVA,DEM_REATIVA,CONS_ATIVO,CONS_REATIVO,CARGAS1,CARGAS2,TN,LIGACAO,"
                         "MODO) VALUES (%1)")
                     .arg(m)
                     .toUtf8()
                     .constData(),
                 {});
        // a row outside the period and one of another equipment: not in the copy
        Exec("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (2,'KM4100T','000124')", {});
        Exec("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (1,'001','2026-09-30 23:59:59.9999','01',1)", {});
        Exec("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR) VALUES (2,'002','2026-10-05 00:00:00','01',1)", {});

        // CH: every value of three rows, one of them all NULL
        QList<ColunaBanco> ch;
        ASSERT_TRUE(ColunasTabela(banco->db(), "CH", &ch));
        for (int linha = 0; linha < 3; ++linha) {
            QStringList nomes{"COD_EQUIP", "CLIENTE", "DATA"}, valores{"1", "'001'", QString("'2026-10-02 0%1:00:00.123%1'").arg(linha)};
            int k = 0;
            for (const ColunaBanco& c : ch) {
                if (nomes.contains(c.nome))
                    continue;
                nomes << c.nome;
                ++k;
                valores << (linha == 2 ? QString("NULL")
                                       : QString::number((linha ? -1 : 1) * (k * 7919 % 10000000) / 100.0, 'f', 2));
            }
            Exec(QString("INSERT INTO CH (%1) VALUES (%2)").arg(nomes.join(','), valores.join(',')).toUtf8().constData(), {});
        }
        Exec("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2,LIGACAO) VALUES "
             "(1,'001',?,'2026-10-01 00:00:00','2026-10-03 12:00:00.0001','Y')",
             {QString("Posto Ñ")});
        Exec("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2,LIGACAO) VALUES (1,'002','','2026-10-04 00:00:00',NULL,NULL)",
             {});
        Exec("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VAZAO_1,VOLUME_2,VAZAO_2) VALUES "
             "(1,'001','2026-10-01 00:00:00',999999999999999.999,0.000001,-0.001,-999999999999.999999)",
             {});
        Exec("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CODIGO,CONS_ATIVO,DEM_ATIVA) VALUES "
             "(1,'001','2026-10-01 00:15:00',2,'07',-0.5,0)",
             {});
        Exec("INSERT INTO MED_CONSUMO (COD_EQUIP,CLIENTE,DATA,PORTA,CODIGO) VALUES (1,'002','2026-10-01 00:15:00',-3,NULL)", {});
    }
    void Exec(const char* sql, const QVariantList& p)
    {
        QSqlError e;
        ASSERT_TRUE(ExecutaSQL(banco->db(), QString::fromUtf8(sql), p, false, &e)) << sql << " " << e.text().toStdString();
    }
    static EscolhaArquivo Transporte()
    {
        EscolhaArquivo e;
        e.tipo = TipoArquivo::Transporte;
        e.codEquip = 1;
        e.ref = "KM4100T";
        e.serie = "000123";
        e.inicio = QDate(2026, 10, 1);
        e.fim = QDate(2026, 10, 31);
        return e;
    }
    // Inserts one CH row of equipment 1 a minute from 2026-10-20 for each text of values
    // of the columns, makes a transport and expects the copy to hold each value as the
    // text the engine itself gives for it.
    template <size_t N>
    void ArquivaEComparaComOMotor(const QStringList& colunas, const char* const (&linhas)[N])
    {
        int k = 0;
        for (const char* l : linhas)
            Exec(QString("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA,%1) VALUES "
                         "(1,'001',DATEADD(%2 MINUTE TO TIMESTAMP '2026-10-20 00:00:00'),%3)")
                     .arg(colunas.join(','))
                     .arg(k++)
                     .arg(l)
                     .toUtf8()
                     .constData(),
                 {});
        QStringList doMotor;
        {
            QStringList partes{"CAST(DATA AS VARCHAR(30))"};
            for (const QString& c : colunas)
                partes << QString("COALESCE('text:' || CAST(%1 AS VARCHAR(40)), 'null:NULL')").arg(c);
            QSqlQuery q(banco->db());
            ASSERT_TRUE(q.exec(QString("SELECT %1 FROM CH WHERE COD_EQUIP=1 AND DATA>='2026-10-20'").arg(partes.join(" || '|' || "))))
                << q.lastError().text().toStdString();
            while (q.next())
                doMotor << q.value(0).toString();
        }
        doMotor.sort();
        ASSERT_EQ(doMotor.size(), k);

        Arquivamento a(banco->db(), Transporte());
        ASSERT_EQ(a.CriaArquivo(dir.filePath("destino"), QDateTime(QDate(2026, 12, 10), QTime(17, 30, 5))),
                  Arquivamento::Resultado::Ok)
            << a.erro().toStdString();
        Cabine::Extracao ex;
        QString erro;
        ASSERT_TRUE(Cabine::Extrai(a.destino(), {"WT_101226-173005.db", "arqwiz.ctxt"}, dir.path(), &ex, &erro))
            << erro.toStdString();
        QStringList partes{"DATA"};
        for (const QString& c : colunas)
            partes << QString("typeof(%1)||':'||ifnull(%1,'NULL')").arg(c);
        QStringList naCopia = Sqlite3(ex.arquivos.value("WT_101226-173005.DB"),
                                      QString("SELECT %1 FROM CH WHERE DATA>='2026-10-20'").arg(partes.join("||'|'||")))
                                  .split('\n', Qt::SkipEmptyParts);
        naCopia.sort();
        EXPECT_EQ(naCopia, doMotor);
    }
    QTemporaryDir dir;
};

TEST_F(FormatoArquivo, CopyHoldsWhatTheEarlierVersionWrote)
{
    Arquivamento a(banco->db(), Transporte());
    ASSERT_EQ(a.CriaArquivo(dir.filePath("destino"), QDateTime(QDate(2026, 12, 10), QTime(17, 30, 5))),
              Arquivamento::Resultado::Ok)
        << a.erro().toStdString();
    Cabine::Extracao ex;
    QString erro;
    ASSERT_TRUE(Cabine::Extrai(a.destino(), {"WT_101226-173005.db", "arqwiz.ctxt"}, dir.path(), &ex, &erro))
        << erro.toStdString();
    const QString nova = ex.arquivos.value("WT_101226-173005.DB");
    ASSERT_FALSE(nova.isEmpty());
    EXPECT_EQ(Sqlite3(nova, "SELECT COUNT(*) FROM MEDIDAS").trimmed(), "4");
    EXPECT_EQ(Sqlite3(nova, "SELECT COUNT(*) FROM CH").trimmed(), "3");
    const QString grava = qEnvironmentVariable("QUELMAR_GRAVA_FORMATO");
    if (!grava.isEmpty()) {
        QFile::remove(grava);
        ASSERT_TRUE(QFile::copy(nova, grava));
        GTEST_SKIP() << "fixture written to " << grava.toStdString();
    }
    const QString antiga = CaminhoFixtureFormato();
    ASSERT_TRUE(QFile::exists(antiga)) << antiga.toStdString();
    EXPECT_EQ(Sqlite3(nova, "PRAGMA encoding"), Sqlite3(antiga, "PRAGMA encoding"));
    // the file holds no table, index or other object the earlier one did not
    const QString objetos = "SELECT type, name FROM sqlite_master WHERE name NOT IN ('CNF_EMP','TABOCORRE') ORDER BY name";
    const QStringList listaAntes = Sqlite3(antiga, objetos).split('\n', Qt::SkipEmptyParts);
    const QSet<QString> objetosAntes(listaAntes.begin(), listaAntes.end());
    for (const QString& o : Sqlite3(nova, objetos).split('\n', Qt::SkipEmptyParts)) {
        if (!objetosAntes.contains(o)) {
            // a table the database gained since the fixture was made is no change of format
            EXPECT_FALSE(o.startsWith("table|") && TabelasFormato().contains(o.mid(6))) << o.toStdString();
            EXPECT_TRUE(o.startsWith("table|")) << "new object " << o.toStdString();
        }
    }
    for (const QString& t : TabelasFormato()) {
        SCOPED_TRACE(t.toStdString());
        const QMap<QString, QString> antes = ColunasArquivo(antiga, t);
        const QMap<QString, QString> agora = ColunasArquivo(nova, t);
        ASSERT_FALSE(antes.isEmpty());
        for (auto i = antes.cbegin(); i != antes.cend(); ++i)
            EXPECT_TRUE(MesmoTipoOuTextoMaisLargo(i.value(), agora.value(i.key())))
                << i.key().toStdString() << ": " << i.value().toStdString() << " -> "
                << agora.value(i.key()).toStdString();
        // columns the database gained since hold no value in these rows
        const QStringList colunas = antes.keys();
        EXPECT_EQ(ValoresArquivo(nova, t, colunas), ValoresArquivo(antiga, t, colunas));
    }
}

TEST_F(FormatoArquivo, EarlierCopyRestoresTheRowsItWasMadeFrom)
{
    const QString periodo = " WHERE COD_EQUIP=1 AND DATA>='2026-10-01' AND DATA<'2026-11-01'";
    // the rows as the database keeps them once the repairs of older versions' rows ran (a
    // restore runs them on the rows it writes)
    ReparosDevidos(banco->db());
    CorrigeBanco(banco->db());
    QMap<QString, QStringList> antes;
    for (const QString& t : TabelasRegistro())
        antes[t] = ValoresBanco(banco->db(), t, periodo);
    ASSERT_EQ(antes["MEDIDAS"].size(), 4);
    for (const QString& t : TabelasRegistro())
        Exec(QString("DELETE FROM %1%2").arg(t, periodo).toUtf8().constData(), {});
    // the earlier version's copy packed as that version packed it
    const QString pasta = dir.filePath("arquivo");
    QDir().mkpath(pasta);
    const QString copia = QDir(pasta).filePath("WT_101226-173005.db");
    ASSERT_TRUE(QFile::copy(CaminhoFixtureFormato(), copia));
    const QString cabine = dir.filePath("WT_101226-173005.DDT");
    QString erro;
    ASSERT_TRUE(CompactaArquivo(cabine, copia, TextoComentario(Transporte()), &erro)) << erro.toStdString();

    Restauracao r(banco->db());
    ASSERT_TRUE(r.ExtraiCab(cabine, TipoArquivo::Transporte)) << r.erro().toStdString();
    ASSERT_TRUE(r.Descompacta()) << r.erro().toStdString();
    EXPECT_EQ(r.resultado().value("MEDIDAS"), (ContagemTabela{4, 0, 0}));
    EXPECT_EQ(r.resultado().value("CH"), (ContagemTabela{3, 0, 0}));
    EXPECT_EQ(r.resultado().value("EQUIP"), (ContagemTabela{0, 1, 0}));
    for (const QString& t : TabelasRegistro())
        EXPECT_EQ(ValoresBanco(banco->db(), t, periodo), antes[t]) << t.toStdString();
}

// Decimals of up to 9 digits reach the copy as the text the engine itself gives for them,
// at every scale a column may have: signs, values below one, zeros at the end, the
// largest and smallest each width holds.
TEST_F(FormatoArquivo, NarrowDecimalsAreWrittenAsTheEngineWritesThem)
{
    Exec("ALTER TABLE CH ADD N41 NUMERIC(4,1), ADD N94 NUMERIC(9,4), ADD N50 NUMERIC(5,0), ADD D92 DECIMAL(9,2),"
         " ADD N11 NUMERIC(1,1)",
         {});
    const char* linhas[] = {
        "0, 0, 0, 0, 0, 0",
        "0.01, 0.1, 0.0001, 1, 0.01, 0.1",
        "-0.01, -0.1, -0.0001, -1, -0.01, -0.1",
        "0.1, 1, 0.001, 10, 0.5, 0.9",
        "-0.5, -1.5, -0.01, -10, -0.99, -0.9",
        "123.40, 12.0, 1.1000, 99999, 100, 0.3",
        "21474836.47, 3276.7, 214748.3647, 2147483647, 21474836.47, 3276.7",
        "-21474836.48, -3276.8, -214748.3648, -2147483648, -21474836.48, -3276.8",
        "NULL, NULL, NULL, NULL, NULL, NULL",
    };
    ArquivaEComparaComOMotor({"CHV_TR", "N41", "N94", "N50", "D92", "N11"}, linhas);
}

// Wide decimals and timestamps reach the copy as the text the engine itself gives for
// them: signs, values below one, the largest each width holds, and instants from the
// first day the engine takes to its last, before 1970 and with each digit of their
// 1/10000 s.
TEST_F(FormatoArquivo, WideDecimalsAndInstantsAreWrittenAsTheEngineWritesThem)
{
    Exec("ALTER TABLE CH ADD W182 NUMERIC(18,2), ADD W180 NUMERIC(18,0), ADD W1810 DECIMAL(18,10), ADD T1 TIMESTAMP", {});
    const char* linhas[] = {
        "0, 0, 0, '0001-01-01 00:00:00.0000'",
        "0.01, 1, 0.0000000001, '0001-01-01 00:00:00.0001'",
        "-0.01, -1, -0.0000000001, '1899-12-30 23:59:59.9999'",
        "2147483648.00, 2147483648, 922337203.6854775807, '1969-12-31 23:59:59.9999'",
        "-2147483649.01, -2147483649, -922337203.6854775808, '1970-01-01 00:00:00.0000'",
        "92233720368547758.07, 922337203685477580, 0.5, '2000-02-29 12:34:56.7891'",
        "-92233720368547758.08, -922337203685477580, -0.5, '2026-10-20 08:00:00.1230'",
        "100.10, 10, 10.1000000000, '9999-12-31 23:59:59.9999'",
        "NULL, NULL, NULL, NULL",
    };
    ArquivaEComparaComOMotor({"W182", "W180", "W1810", "T1"}, linhas);
}

}  // namespace
