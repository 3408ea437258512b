/*
 * Runs ImportaTxtKestrom on small files written for each case, then reads MEDIDAS and the list of
 * dialogs shown to see what was stored and what was reported. The fixture writes each file in the
 * Windows-1252 code page and counts the rows, while the database and the scripted dialogs come
 * from TesteComBanco. A bad line asks a question whose answer is set before the import runs:
 * Abortar leaves no row of the file, Ignorar drops that line only. Cases that run in a loop empty
 * the table or clear the dialogs between rounds, because both outlive a round.
 */
#include "BancoTeste.h"
#include "Cp1252.h"
#include "Dialeto.h"
#include "Globais.h"
#include "ImportaTexto.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

class ImportaTextoTeste : public TesteComBanco
{
protected:
    // The counter gives each call a new name, so a test can write several files without one
    // replacing another. The file is closed when f leaves scope, before the import opens the
    // returned path.
    QString Arquivo(const QString& conteudo)
    {
        const QString caminho = pasta.filePath(QStringLiteral("medidas%1.txt").arg(++n));
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(ParaCp1252(conteudo));
        return caminho;
    }
    int Linhas()
    {
        QSqlQuery q(banco->db());
        // A query that fails gives -1, so it can't pass for an empty table in the tests that
        // expect 0.
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS")) && q.next() ? q.value(0).toInt() : -1;
    }
    QTemporaryDir pasta;
    int n = 0;
};

TEST_F(ImportaTextoTeste, ImportaLinhasComOsDoisSeparadores)
{
    // The separator is a program-wide setting, so the value found here is put back after the loop
    // for the tests that follow.
    const QString sep = modGeral::vgSepDecimal;
    // The same text is imported under both settings and must give the same rows: the file's
    // numbers mix comma and point whatever the setting says.
    for (const char* regional : {",", "."}) {
        modGeral::vgSepDecimal = QLatin1String(regional);
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM MEDIDAS")));
        ImportaTxtKestrom(Arquivo(QStringLiteral(
                              "cabeçalho qualquer\r\n"
                              "\"15/03/2024 10:20:30\";\"A.\";60.01;127,5;3,149;0.92;abc;1;1;1;1;1;extra\r\n"
                              "16/03/2024 00:00:00;01;59,9;12.5;1;1;1;1;1;1;1;-0.5\r\n")),
                          7);
        // Neither the word abc in a number's place nor a thirteenth field makes a line bad; abc is
        // stored as 0 and the extra field is dropped.
        EXPECT_TRUE(dialogos->mostradas().isEmpty());
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COD_EQUIP, CLIENTE, DATA, CODIGO, TP, FREQ, VR, CR, FPR, VS, TN, "
                                          "LIGACAO, MODO, FPT FROM MEDIDAS ORDER BY DATA")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 7);
        EXPECT_EQ(q.value(1).toString(), QString());
        EXPECT_EQ(q.value(2).toDateTime(), QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)));
        EXPECT_EQ(q.value(3).toString(), QStringLiteral("A."));  // the code as written
        EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 1);
        EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 60.01);
        EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 127.5);
        EXPECT_DOUBLE_EQ(q.value(7).toDouble(), 3.14);  // cut, not rounded
        EXPECT_DOUBLE_EQ(q.value(8).toDouble(), 0.92);
        EXPECT_DOUBLE_EQ(q.value(9).toDouble(), 0);     // not a number
        // No field of the line holds 127 or Y, so these two values don't come from the file.
        EXPECT_EQ(q.value(10).toInt(), 127);
        EXPECT_EQ(q.value(11).toString(), QStringLiteral("Y"));
        EXPECT_EQ(q.value(12).toInt(), 1);
        ASSERT_TRUE(q.next());
        EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 59.9);
        EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 12.5);
        // FPT is the twelfth field, the last one the import reads.
        EXPECT_DOUBLE_EQ(q.value(13).toDouble(), -0.5);
    }
    modGeral::vgSepDecimal = sep;
}

TEST_F(ImportaTextoTeste, ArquivosVaziosESoCabecalho)
{
    // The first line is skipped as the header, so an empty file and a file with a header alone
    // both end with no row and no question.
    ImportaTxtKestrom(Arquivo(QString()), 1);
    ImportaTxtKestrom(Arquivo(QStringLiteral("cabecalho\r\n")), 1);
    EXPECT_EQ(Linhas(), 0);
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

TEST_F(ImportaTextoTeste, LinhaRuimReportadaAbortaDesfaz)
{
    // The 11:00 line has four fields where the others have twelve. It stands in the middle so that
    // Abortar must also undo the 10:00 row before it, and Ignorar must go on to the 12:00 row
    // after it.
    const QString arquivo = Arquivo(QStringLiteral("h\r\n"
                                                   "15/03/2024 10:00:00;01;1;1;1;1;1;1;1;1;1;1\r\n"
                                                   "15/03/2024 11:00:00;01;1;1\r\n"
                                                   "15/03/2024 12:00:00;01;1;1;1;1;1;1;1;1;1;1\r\n"));
    struct Caso {
        Dialogos::Resposta resposta;
        int linhas;
    } casos[] = {{Dialogos::Abortar, 0}, {Dialogos::Ignorar, 2}};
    for (const auto& c : casos) {
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM MEDIDAS")));
        dialogos->limpa();
        dialogos->responde(c.resposta);
        ImportaTxtKestrom(arquivo, 3);
        ASSERT_EQ(dialogos->mostradas().size(), 1);
        EXPECT_TRUE(dialogos->mostradas()[0].texto.contains(QStringLiteral("ImportaTxtKestrom")));
        EXPECT_EQ(Linhas(), c.linhas);
    }
    // a date that is not a date and a quote in the code field
    dialogos->limpa();
    dialogos->defineSemRoteiro(Dialogos::Ignorar);
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM MEDIDAS")));
    ImportaTxtKestrom(Arquivo(QStringLiteral("h\r\nontem;01;1;1;1;1;1;1;1;1;1;1\r\n"
                                             "15/03/2024 12:00:00;';1;1;1;1;1;1;1;1;1;1\r\n")),
                      3);
    // Only the date "ontem" is refused. The single quote in the second line is an ordinary code
    // and its row is stored.
    EXPECT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(Linhas(), 1);
}

// The import's own transaction cannot begin (one is already open on the connection, or
// there is no database): reported once, and whatever the answer nothing is written and
// nothing runs on without the statement.
TEST_F(ImportaTextoTeste, InicioDaTransacaoQueFalhaEncerraAImportacao)
{
    const QString arquivo = Arquivo(QStringLiteral("h\r\n"
                                                   "15/03/2024 10:00:00;01;1;1;1;1;1;1;1;1;1;1\r\n"
                                                   "15/03/2024 11:00:00;01;1;1;1;1;1;1;1;1;1;1\r\n"));
    struct Caso {
        bool semBanco;  // else a transaction already open
        Dialogos::Resposta resposta;
    } casos[] = {{false, Dialogos::Ignorar}, {false, Dialogos::Abortar}, {true, Dialogos::Ignorar}};
    for (const auto& c : casos) {
        dialogos->limpa();
        dialogos->defineSemRoteiro(c.resposta);
        QSqlDatabase db = banco->db();
        if (c.semBanco)
            banco->fecha();
        else
            ASSERT_TRUE(db.transaction());
        ImportaTxtKestrom(arquivo, 4);
        // One dialog for a file of two lines: even with Ignorar the import stops there instead of
        // asking again at each line.
        EXPECT_EQ(dialogos->mostradas().size(), 1) << c.semBanco;
        // The connection is made usable before the count, since Linhas gives -1 on a closed
        // database. The rollback ends the transaction this test opened, which the next round opens
        // anew.
        if (c.semBanco)
            ASSERT_TRUE(banco->abre());
        else
            ASSERT_TRUE(banco->db().rollback());
        EXPECT_EQ(Linhas(), 0) << c.semBanco;
    }
}

// A line of any length is never read whole: one longer than the limit is refused like a
// malformed line, with its number (the header is line 1), and the answer decides as for
// any bad line.
TEST_F(ImportaTextoTeste, LinhaLongaDemaisRecusadaComSeuNumero)
{
    QString longa = QStringLiteral("15/03/2024 11:00:00;01;1;1;1;1;1;1;1;1;1;1");
    // The 5,242,880 digits lengthen the last field, so the line still has its twelve fields and
    // only its length is wrong.
    longa += QString(5 * 1024 * 1024, QLatin1Char('9'));
    const QString arquivo = Arquivo(QStringLiteral("h\r\n15/03/2024 10:00:00;01;1;1;1;1;1;1;1;1;1;1\r\n") + longa
                                    + QStringLiteral("\r\n15/03/2024 12:00:00;01;1;1;1;1;1;1;1;1;1;1\r\n"));
    const struct {
        Dialogos::Resposta resposta;
        int linhas;
    } casos[] = {{Dialogos::Abortar, 0}, {Dialogos::Ignorar, 2}};
    for (const auto& c : casos) {
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM MEDIDAS")));
        dialogos->limpa();
        dialogos->responde(c.resposta);
        ImportaTxtKestrom(arquivo, 3);
        ASSERT_EQ(dialogos->mostradas().size(), 1);
        // The blank after the 3 keeps a number such as 30 from matching.
        EXPECT_TRUE(dialogos->mostradas()[0].texto.contains(QStringLiteral("Line 3 "))) << dialogos->mostradas()[0].texto.toStdString();
        EXPECT_EQ(Linhas(), c.linhas);
    }
    // the last line, without a line break, is bounded too
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM MEDIDAS")));
    dialogos->limpa();
    dialogos->responde(Dialogos::Ignorar);
    ImportaTxtKestrom(Arquivo(QStringLiteral("h\r\n15/03/2024 10:00:00;01;1;1;1;1;1;1;1;1;1;1\r\n") + longa), 3);
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_TRUE(dialogos->mostradas()[0].texto.contains(QStringLiteral("Line 3 ")));
    // The 10:00 row stays; the unterminated line is refused as a whole, not stored from its first
    // part.
    EXPECT_EQ(Linhas(), 1);
}

}  // namespace
