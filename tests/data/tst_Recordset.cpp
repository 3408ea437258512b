/*
 * Exercises a recordset over a real test database: moving through rows, filtering, sorting,
 * searching, editing and saving. The fixture creates and fills small tables before each test, and
 * a test opens its recordset with a query, moves or edits, then checks both the recordset's state
 * and, for writes, what a separate query finds stored. Edits follow one path: a value is set on
 * the current or a newly added row, and Update writes it or reports a typed error, after which the
 * pending edit is cancelled. The later tests cover results read on demand, NUMERIC columns with
 * more digits than a double holds, and how a row being added is counted.
 */
#include "BancoTeste.h"
#include "Banco.h"
#include "Dialeto.h"
#include "FormatoGrade.h"
#include "Recordset.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Each test gets three tables of its own making: RS_PAI with five known rows, RS_FILHO empty with
// a foreign key to it, and RS_SEMCHAVE with two identical rows and no key. Expected IDs, counts
// and orders across the tests rest on these contents, so a change here moves many of them.
class RecordsetTeste : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        QSqlDatabase db = banco->db();
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("CREATE TABLE RS_PAI (ID INTEGER NOT NULL PRIMARY KEY, "
                                                  "NOME VARCHAR(20), VALOR NUMERIC(15,2), DATA TIMESTAMP)")));
        // The reference to RS_PAI is what makes a child with an unknown parent fail as a foreign
        // key error; the table stays empty so that parents can still be deleted.
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("CREATE TABLE RS_FILHO (ID INTEGER NOT NULL PRIMARY KEY, "
                                                  "PAI INTEGER REFERENCES RS_PAI(ID))")));
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("CREATE TABLE RS_SEMCHAVE (A INTEGER, B VARCHAR(5))")));
        // The tables are created before this transaction starts, since Firebird accepts rows in a
        // table only after its creation is committed.
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO RS_PAI (ID,NOME,VALOR,DATA) VALUES (?,?,?,?)"));
        const char* nomes[] = {"beta", "Alfa", "gama", "delta", "Épsilon"};
        // Row i gets VALOR i * 10.5 (10.5, 21, 31.5, 42, 52.5) and 08:00 on day i of January 2024.
        // The names mix case and an accent and are out of alphabetical order, so sorting by NOME
        // gives a different order from sorting by ID.
        for (int i = 1; i <= 5; ++i) {
            q.addBindValue(i);
            q.addBindValue(QString::fromUtf8(nomes[i - 1]));
            q.addBindValue(i * 10.5);
            q.addBindValue(QDateTime(QDate(2024, 1, i), QTime(8, 0)));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        // Both rows are the same on purpose: no column value tells them apart, which is the hard
        // case for an update or delete without a key.
        for (int i = 1; i <= 2; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO RS_SEMCHAVE (A,B) VALUES (7,'x')")));
        ASSERT_TRUE(db.commit());
    }

    // Collects the IDs in the recordset's present order and under its present filter. It moves the
    // recordset itself and leaves it at Eof, so a test that goes on from a given row must position
    // it again.
    QList<int> Ids(Recordset& rs)
    {
        QList<int> ids;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            ids << rs.Valor(QStringLiteral("ID")).toInt();
        return ids;
    }
};

TEST_F(RecordsetTeste, NavegacaoBofEofEContagem)
{
    Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM RS_PAI ORDER BY ID")));
    EXPECT_FALSE(rs.Bof());
    EXPECT_FALSE(rs.Eof());
    // The column is ID, asked for in lower case: field names are matched without case.
    EXPECT_EQ(rs.Valor(QStringLiteral("id")).toInt(), 1);
    EXPECT_EQ(rs.AbsolutePosition(), 1);
    // Stepping back from the first row lands before it, where there is no current row and a value
    // reads as null. One step forward returns to the first row; the far end behaves the same way
    // with Eof.
    rs.MovePrevious();
    EXPECT_TRUE(rs.Bof());
    EXPECT_TRUE(rs.Valor(QStringLiteral("ID")).isNull());
    rs.MoveNext();
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 1);
    rs.MoveLast();
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 5);
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    rs.MovePrevious();
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 5);
    // Moves are relative to the current row: from ID 5, two back is ID 3.
    rs.Move(-2);
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 3);
    EXPECT_EQ(rs.RecordCount(), 5);
    EXPECT_EQ(rs.FieldCount(), 4);
    // Field indexes count from zero, so NOME is 1 and DATA is 3, whereas AbsolutePosition gives 1
    // for the first row.
    EXPECT_EQ(rs.IndiceCampo(QStringLiteral("nome")), 1);
    EXPECT_EQ(rs.FieldType(3).id(), QMetaType::QDateTime);
    EXPECT_EQ(rs[QStringLiteral("NOME")].toString(), QStringLiteral("gama"));

    Recordset vazio;
    ASSERT_TRUE(vazio.Open(QStringLiteral("SELECT * FROM RS_PAI WHERE ID > ?"), QVariantList{100}));
    // An empty result is at both ends at once, and its bookmark is -1 because no row is current.
    EXPECT_TRUE(vazio.Bof());
    EXPECT_TRUE(vazio.Eof());
    EXPECT_EQ(vazio.RecordCount(), 0);
    EXPECT_EQ(vazio.bookmark(), -1);
}

TEST_F(RecordsetTeste, ParametrosEErroDeAbertura)
{
    Recordset rs;
    // a value with a quote stays a value
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT ID FROM RS_PAI WHERE NOME=?"), {QStringLiteral("x' OR '1'='1")}));
    EXPECT_TRUE(rs.Eof());
    // The same object was open on the previous query: a failed open leaves it closed, not on the
    // old rows, with the cause kept as a typed error.
    EXPECT_FALSE(rs.Open(QStringLiteral("SELECT NADA FROM RS_PAI")));
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_EQ(rs.TipoUltimoErro(), TipoErroBanco::ColunaDesconhecida);
}

TEST_F(RecordsetTeste, MarcadoresFiltroOrdemEBusca)
{
    Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM RS_PAI ORDER BY ID")));
    // Two rows on from ID 1 is ID 3; the bookmark taken there must lead back after the position
    // has changed.
    rs.Move(2);
    const auto marca = rs.bookmark();
    rs.MoveFirst();
    ASSERT_TRUE(rs.IrPara(marca));
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 3);

    // typed comparisons: numbers as numbers, dates as dates, texts without case
    rs.Filter(Recordset::Criterio(QStringLiteral("VALOR"), Recordset::Operador::Maior, 21));
    // The row with VALOR exactly 21 (ID 2) stays out, as the comparison is strict, and RecordCount
    // then counts the filtered rows only.
    EXPECT_EQ(Ids(rs), (QList<int>{3, 4, 5}));
    EXPECT_EQ(rs.RecordCount(), 3);
    rs.Filter(Recordset::Criterio(QStringLiteral("DATA"), Recordset::Operador::MenorIgual, QDate(2024, 1, 2)));
    EXPECT_EQ(Ids(rs), (QList<int>{1}));  // 2 Jan 08:00 is after 2 Jan 00:00
    rs.Filter(Recordset::Criterio(QStringLiteral("NOME"), Recordset::Operador::ComecaCom, QStringLiteral("ALF")));
    EXPECT_EQ(Ids(rs), (QList<int>{2}));
    // A text that is no number matches no row of a numeric column; the result is empty, not an
    // error.
    rs.Filter(Recordset::Criterio(QStringLiteral("VALOR"), Recordset::Operador::Igual, QStringLiteral("abc")));
    EXPECT_TRUE(rs.Bof() && rs.Eof());
    // An empty criterion removes the filter and brings back all five rows.
    rs.Filter({});
    EXPECT_EQ(rs.RecordCount(), 5);

    ASSERT_TRUE(rs.Sort(QStringLiteral("NOME DESC")));
    // The accented É sorts after the plain letters instead of beside e, which is why ID 5 leads in
    // descending order.
    EXPECT_EQ(Ids(rs), (QList<int>{5, 3, 4, 1, 2}));  // Épsilon, gama, delta, beta, Alfa
    // A sort must name an existing column and nothing else. The two refused calls leave one sort
    // key in force.
    EXPECT_FALSE(rs.Sort(QStringLiteral("NOME; DROP TABLE RS_PAI")));
    EXPECT_FALSE(rs.Sort(QStringLiteral("NAO_EXISTE")));
    EXPECT_EQ(rs.SortAtual().size(), 1);
    ASSERT_TRUE(rs.Sort(QStringLiteral("VALOR")));
    EXPECT_EQ(Ids(rs), (QList<int>{1, 2, 3, 4, 5}));

    rs.MoveFirst();
    EXPECT_TRUE(rs.Find(Recordset::Criterio(QStringLiteral("ID"), Recordset::Operador::MaiorIgual, 3)));
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 3);
    // The last argument makes the search start past the current row. Without it, row 3, which
    // itself satisfies ID >= 3, would be found again.
    EXPECT_TRUE(rs.Find(Recordset::Criterio(QStringLiteral("ID"), Recordset::Operador::MaiorIgual, 3), true, true));
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 4);
    // With false as the second argument the search runs backwards: from ID 4 it passes 3 and stops
    // at 2.
    EXPECT_TRUE(rs.Find(Recordset::Criterio(QStringLiteral("ID"), Recordset::Operador::Menor, 3), false));
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 2);
    // A search that finds nothing leaves the recordset at Eof, and the backward search after it
    // starts from there, reaching ID 5 and then ID 4.
    EXPECT_FALSE(rs.Find(Recordset::Criterio(QStringLiteral("ID"), Recordset::Operador::Igual, 99)));
    EXPECT_TRUE(rs.Eof());
    EXPECT_TRUE(rs.Find([](const Recordset::Registro& r) { return r.valor(QStringLiteral("NOME")).toString() == "delta"; },
                        false));
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 4);
}

// The grid tools' walk (total, export): it reads the rows as edited and puts the grid
// back on its row.
TEST_F(RecordsetTeste, PercursoDaGradeVeEdicaoEVoltaALinha)
{
    Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM RS_PAI ORDER BY ID")));
    rs.MoveLast();
    ASSERT_TRUE(rs.SetValor(QStringLiteral("NOME"), QStringLiteral("novo")));
    ASSERT_TRUE(rs.Update());
    rs.MoveFirst();
    QStringList nomes;
    // The callback reads through rs, so the walk moves the recordset itself and has to restore ID
    // 1 afterwards. The result is the number of rows walked.
    EXPECT_EQ(PercorreLinhas(rs,
                             [&](qint64) {
                                 nomes << rs[QStringLiteral("NOME")].toString();
                                 return true;
                             }),
              rs.RecordCount());
    // The edit was made on the last row, so the new name must come last. Reading with value()
    // gives an empty text if nothing was walked, which fails the check without an out-of-range
    // access.
    EXPECT_EQ(nomes.value(nomes.size() - 1), QStringLiteral("novo"));
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 1);
}

// Follows an insert, a change and a delete through one recordset, checking its position and count
// after each, then reads the table by a plain query to see that the changes reached the database.
TEST_F(RecordsetTeste, IncluiAlteraExcluiPelaChave)
{
    Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT ID, NOME, VALOR FROM RS_PAI ORDER BY ID")));
    rs.AddNew();
    EXPECT_EQ(rs.EstadoEdicao(), Recordset::Estado::Incluindo);
    rs.SetValor(QStringLiteral("ID"), 6);
    rs.SetValor(QStringLiteral("NOME"), QStringLiteral("O'Brien; --"));
    ASSERT_TRUE(rs.Update()) << rs.UltimoErro().text().toStdString();
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 6);
    EXPECT_EQ(rs.RecordCount(), 6);

    rs.MoveFirst();
    rs.SetValor(QStringLiteral("VALOR"), 99.25);
    EXPECT_EQ(rs.EstadoEdicao(), Recordset::Estado::Editando);
    // Cancelling restores the value read from the database, 10.5; the same edit is then made again
    // and saved, so 99.25 in the table comes from the second attempt.
    rs.CancelBatch();
    EXPECT_DOUBLE_EQ(rs[QStringLiteral("VALOR")].toDouble(), 10.5);
    rs.SetValor(QStringLiteral("VALOR"), 99.25);
    ASSERT_TRUE(rs.Update());

    ASSERT_TRUE(rs.IrPara(1));  // the second row: ID 2
    ASSERT_TRUE(rs.Delete());
    // After a delete the following row becomes current. The count goes from 5 to 6 with the insert
    // and back to 5.
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 3);
    EXPECT_EQ(rs.RecordCount(), 5);

    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID, NOME, VALOR FROM RS_PAI ORDER BY ID")));
    QList<int> ids;
    while (q.next()) {
        ids << q.value(0).toInt();
        if (q.value(0).toInt() == 1) {
            EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 99.25);
        }
        if (q.value(0).toInt() == 6) {
            EXPECT_EQ(q.value(1).toString(), QStringLiteral("O'Brien; --"));
        }
    }
    EXPECT_EQ(ids, (QList<int>{1, 3, 4, 5, 6}));
}

// Makes writes fail in known ways and checks the kind of error reported: duplicate key, missing
// parent, row already gone. The pending edit is cancelled after a failure before the recordset is
// used again.
TEST_F(RecordsetTeste, ErrosDeGravacaoPorTipo)
{
    Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM RS_PAI")));
    rs.AddNew();
    rs.SetValor(QStringLiteral("ID"), 1);
    EXPECT_FALSE(rs.Update());
    EXPECT_EQ(rs.TipoUltimoErro(), TipoErroBanco::Duplicado);
    rs.CancelUpdate();

    Recordset filho;
    ASSERT_TRUE(filho.Open(QStringLiteral("SELECT * FROM RS_FILHO")));
    filho.AddNew();
    filho.SetValor(QStringLiteral("ID"), 1);
    filho.SetValor(QStringLiteral("PAI"), 42);
    EXPECT_FALSE(filho.Update());
    EXPECT_EQ(filho.TipoUltimoErro(), TipoErroBanco::ChaveEstrangeira);

    // the row was deleted behind the recordset's back: reported as such, not as a lock
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM RS_PAI ORDER BY ID")));
    // Runs after the recordset has opened on ID 1, so it still shows a row the table no longer
    // has. Both Update and Delete must notice this.
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM RS_PAI WHERE ID=1")));
    rs.SetValor(QStringLiteral("NOME"), QStringLiteral("x"));
    EXPECT_FALSE(rs.Update());
    EXPECT_EQ(rs.TipoUltimoErro(), TipoErroBanco::ExcluidoPorOutro);
    rs.CancelUpdate();
    EXPECT_FALSE(rs.Delete());
    EXPECT_EQ(rs.TipoUltimoErro(), TipoErroBanco::ExcluidoPorOutro);

    // edits need one table
    Recordset junta;
    ASSERT_TRUE(junta.Open(QStringLiteral("SELECT P.ID FROM RS_PAI P, RS_FILHO F")));
    // A table name is taken only if it is a plain name of an existing table; text with further SQL
    // after it is refused.
    EXPECT_FALSE(junta.DefineTabela(QStringLiteral("RS_PAI; DROP")));
    EXPECT_FALSE(junta.DefineTabela(QStringLiteral("NAO_EXISTE")));
}

TEST_F(RecordsetTeste, TabelaSemChaveAlteraUmaLinha)
{
    Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT A, B FROM RS_SEMCHAVE")));
    // Changes one of two identical rows. The count must be exactly 1: a condition on the old
    // values alone would match both and give 2.
    rs.SetValor(QStringLiteral("B"), QStringLiteral("y"));
    ASSERT_TRUE(rs.Update()) << rs.UltimoErro().text().toStdString();
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM RS_SEMCHAVE WHERE B='y'")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    rs.MoveLast();
    ASSERT_TRUE(rs.Delete());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM RS_SEMCHAVE")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

// Rows come from the cursor as they are needed: a large result opens at once and the
// first screen is there before the rest is read.
TEST_F(RecordsetTeste, LinhasBuscadasSobDemanda)
{
    QSqlDatabase db = banco->db();
    ASSERT_TRUE(db.transaction());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO RS_PAI (ID,NOME) VALUES (?,'n')"));
    for (int i = 100; i < 3100; ++i) {
        // Binding by position replaces the value in the prepared statement, which is executed 3000
        // times, for IDs 100 to 3099.
        q.bindValue(0, i);
        ASSERT_TRUE(q.exec());
    }
    ASSERT_TRUE(db.commit());
    // opened inside a transaction that is committed before the rows are read
    ASSERT_TRUE(db.transaction());
    Recordset naTransacao;
    ASSERT_TRUE(naTransacao.Open(QStringLiteral("SELECT ID FROM RS_PAI ORDER BY ID")));
    ASSERT_TRUE(db.commit());
    // The commit must not cut the result short: 5 + 3000 rows are still counted.
    EXPECT_EQ(naTransacao.RecordCount(), 3005);

    Recordset rs;
    ASSERT_TRUE(rs.Open(QStringLiteral("SELECT ID FROM RS_PAI ORDER BY ID")));
    for (int i = 0; i < 10; ++i)
        rs.MoveNext();
    // Ten steps from the first row reach the eleventh: five old rows, then 100 to 105.
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 105);  // 1 to 5, then 100 on
    EXPECT_EQ(rs.RecordCount(), 3005);
    rs.MoveLast();
    EXPECT_EQ(rs[QStringLiteral("ID")].toInt(), 3099);
}

// Scaled numbers wider than a double: saving a row never rejects itself over digits the
// driver's double cannot hold, never rounds them away when they were not changed, and a
// change made meanwhile by another attachment is still reported.
TEST_F(RecordsetTeste, NumerosLargosConferidosPeloValorGuardado)
{
    QSqlDatabase db = banco->db();
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("CREATE TABLE RS_LARGO (ID INTEGER NOT NULL PRIMARY KEY, "
                                              "N NUMERIC(18,3), M NUMERIC(18,2), NOME VARCHAR(10))")));
    // Most of these need more digits than a double keeps. Near 123456789012345 neighbouring
    // doubles are 1/64 apart, so thousandths are lost on reading; 0.001 is the small case beside
    // them.
    const char* valores[] = {"123456789012345.678", "999999999999999.999", "-123456789012345.678",
                             "12345678901234.567",  "1234567890123.456",   "0.001"};
    const QString outraNome = QStringLiteral("rs-largo-outra");
    {
        // The handle lives only in this block, as Qt expects no QSqlDatabase object to be holding
        // a connection when removeDatabase is called on it.
        QSqlDatabase outra = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), outraNome);
        modData::ConfiguraConexao(outra);
        outra.setDatabaseName(banco->caminho());
        ASSERT_TRUE(outra.open()) << outra.lastError().text().toStdString();
    }
    // The cast is done by the database, so the digits arrive as text and never pass through a
    // double.
    auto texto = [&](int id) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT CAST(N AS VARCHAR(40)) FROM RS_LARGO WHERE ID=?"));
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("?");
    };
    auto outra = [&](const QString& sql) {
        QSqlQuery q(QSqlDatabase::database(outraNome));
        return q.exec(sql);
    };
    int id = 0;
    for (const char* v : valores) {
        const QString valor = QString::fromLatin1(v);
        SCOPED_TRACE(v);
        ++id;
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO RS_LARGO (ID,N,M,NOME) VALUES (%1,%2,%2,'a')")
                                       .arg(id).arg(valor)));
        Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM RS_LARGO WHERE ID=%1").arg(id)));

        // another field saved, the wide ones given back as read: accepted, digits kept
        rs.SetValor(QStringLiteral("NOME"), QStringLiteral("b"));
        // What is given back is the double as read, which may differ from the stored digits; it
        // must count as unchanged and not be written over them.
        rs.SetValor(QStringLiteral("N"), rs.Valor(QStringLiteral("N")));
        rs.SetValor(QStringLiteral("M"), rs.Valor(QStringLiteral("M")));
        ASSERT_TRUE(rs.Update()) << rs.UltimoErro().text().toStdString();
        EXPECT_EQ(texto(id), valor);

        // the wide number itself changed: written, checked against the stored value
        rs.SetValor(QStringLiteral("N"), 7.25);
        ASSERT_TRUE(rs.Update()) << rs.UltimoErro().text().toStdString();
        EXPECT_EQ(texto(id), QStringLiteral("7.250"));
        // Puts the wide value back and reads the row again, so the conflicts below start from a
        // number the double cannot fully hold.
        ASSERT_TRUE(outra(QStringLiteral("UPDATE RS_LARGO SET N=%1 WHERE ID=%2").arg(valor).arg(id)));
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM RS_LARGO WHERE ID=%1").arg(id)));

        // changed by the other attachment in its last digit while this edit was open
        rs.SetValor(QStringLiteral("N"), 1.5);
        // A change of 0.001 can leave the double the same, so only a comparison with the exact
        // stored number can reveal it.
        ASSERT_TRUE(outra(QStringLiteral("UPDATE RS_LARGO SET N=N+0.001 WHERE ID=%1").arg(id)));
        EXPECT_FALSE(rs.Update());
        EXPECT_EQ(rs.TipoUltimoErro(), TipoErroBanco::AlteradoPorOutro);
        rs.CancelUpdate();

        // changed by the other attachment before the edit began
        ASSERT_TRUE(outra(QStringLiteral("UPDATE RS_LARGO SET N=N+1000 WHERE ID=%1").arg(id)));
        // The recordset was not reopened, so this edit starts from values that the other
        // connection has since changed twice. It must be refused, and 2.500 must not reach the
        // table.
        rs.SetValor(QStringLiteral("N"), 2.5);
        EXPECT_FALSE(rs.Update());
        EXPECT_EQ(rs.TipoUltimoErro(), TipoErroBanco::AlteradoPorOutro);
        rs.CancelUpdate();
        EXPECT_NE(texto(id), QStringLiteral("2.500"));
    }
    QSqlDatabase::database(outraNome).close();
    QSqlDatabase::removeDatabase(outraNome);
}

// A double saved into a NUMERIC wider than a double holds is rounded in decimal at the
// column's scale (the shortest text that reads back as the double, half away from zero),
// in a new row and in a changed one; one past the column's whole numbers is refused.
TEST_F(RecordsetTeste, NumerosLargosGravadosDeUmDouble)
{
    QSqlDatabase db = banco->db();
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("CREATE TABLE RS_LARGO (ID INTEGER NOT NULL PRIMARY KEY, "
                                              "N NUMERIC(18,3), M NUMERIC(18,2))")));
    struct Caso {
        const char* coluna;
        double valor;
        const char* guardado;  // nullptr: refused
    };
    // Scaled by 1000, 281470681677825 is about 2.8e17, past the 2^53 up to which doubles hold each
    // whole number. 1.0005 and -0.005 are halves at their column's scale and go away from zero.
    // 1e16 at three decimals would be 1e19, beyond the 64-bit limit of about 9.22e18.
    const Caso casos[] = {
        {"N", 281470681677825.0, "281470681677825.000"},
        {"N", -281470681677825.0, "-281470681677825.000"},
        {"N", 1.0005, "1.001"},
        {"M", 92233720368547.75, "92233720368547.75"},
        {"M", -0.005, "-0.01"},
        {"N", 1e16, nullptr},
    };
    auto texto = [&](int id, const char* coluna) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM RS_LARGO WHERE ID=?").arg(QString::fromLatin1(coluna)));
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0).toString().toStdString() : std::string("(no row)");
    };
    int id = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.coluna)).arg(c.valor, 0, 'g', 17).toStdString());
        ++id;
        Recordset rs;
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM RS_LARGO")));
        rs.AddNew();
        rs.SetValor(QStringLiteral("ID"), id);
        rs.SetValor(QString::fromLatin1(c.coluna), c.valor);
        // Success is expected exactly when the case has a stored text; a refused row is then
        // cancelled and must have left nothing in the table.
        ASSERT_EQ(rs.Update(), c.guardado != nullptr) << rs.UltimoErro().text().toStdString();
        if (!c.guardado) {
            rs.CancelUpdate();
            EXPECT_EQ(texto(id, c.coluna), "(no row)");
            continue;
        }
        EXPECT_EQ(texto(id, c.coluna), c.guardado);
        // the same value written over another in a stored row
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("UPDATE RS_LARGO SET %1=0 WHERE ID=%2").arg(QString::fromLatin1(c.coluna)).arg(id)));
        ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM RS_LARGO WHERE ID=%1").arg(id)));
        rs.SetValor(QString::fromLatin1(c.coluna), c.valor);
        ASSERT_TRUE(rs.Update()) << rs.UltimoErro().text().toStdString();
        EXPECT_EQ(texto(id, c.coluna), c.guardado);
    }
}

// The row being added counts among the rows, as a client-side cursor counts it, so a
// window on an empty table has a row to edit; a grid's rows stay the stored ones.
TEST_F(RecordsetTeste, LinhaNovaContaAteSerGravadaOuDesfeita)
{
    const struct {
        const char* sql;
        // Rows the query returns before anything is added.
        qint64 linhas;
    } casos[] = {{"SELECT * FROM RS_PAI ORDER BY ID", 5}, {"SELECT * FROM RS_PAI WHERE ID < 0", 0}};
    // Starting at 100 keeps the new IDs, 101 and 102, clear of the five stored ones.
    int id = 100;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        Recordset rs;
        ASSERT_TRUE(rs.Open(QString::fromLatin1(c.sql)));
        EXPECT_EQ(rs.RecordCount(), c.linhas);
        rs.AddNew();
        EXPECT_EQ(rs.RecordCount(), c.linhas + 1);
        // While the new row is pending the two counts differ by one; they agree again once it is
        // saved or cancelled.
        EXPECT_EQ(rs.LinhasConhecidas(), c.linhas);
        rs.CancelUpdate();
        EXPECT_EQ(rs.RecordCount(), c.linhas);
        rs.AddNew();
        rs.SetValor(QStringLiteral("ID"), ++id);
        ASSERT_TRUE(rs.Update()) << rs.UltimoErro().text().toStdString();
        // In the second case the saved row has ID 102, which does not meet ID < 0, yet it stays
        // among the open recordset's rows: the query is not run again on saving.
        EXPECT_EQ(rs.RecordCount(), c.linhas + 1);
        EXPECT_EQ(rs.LinhasConhecidas(), c.linhas + 1);
    }
}

}  // namespace
