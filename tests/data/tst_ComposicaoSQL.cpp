/*
 * Checks the text functions that take an SQL statement apart and put it back together, comparing
 * strings only, with no database opened. One test reads single clauses out of a statement, the
 * next replaces or drops a clause and gets the whole statement back, and the last covers
 * bracketing of names and counting of substrings. The tests share no state, so they can run in any
 * order.
 */
#include "ComposicaoSQL.h"

#include <gtest/gtest.h>

TEST(ComposicaoSQL, ClausulaSQL)
{
    // Words inside parentheses or brackets don't end or start a clause: the subquery's WHERE stays
    // within the outer one, and [ORDER BY] is a column. A text with no clause word counts as FROM,
    // so CLIENTES comes back for cFrom and empty for cWhere.
    struct Caso {
        const char* sql;
        int indice;
        // True leaves the row limit out of the select list: "FIRST 10 A, B" becomes "A, B".
        bool semLimite;
        const char* esperado;
    } casos[] = {
        {"SELECT A,B FROM T WHERE X IN (SELECT Y FROM U WHERE Z=1) ORDER BY A", modSQL::cWhere, false,
         "X IN (SELECT Y FROM U WHERE Z=1)"},
        {"SELECT A,B FROM T WHERE X IN (SELECT Y FROM U WHERE Z=1) ORDER BY A", modSQL::cOrderBy, false, "A"},
        {"SELECT A,B FROM T WHERE X IN (SELECT Y FROM U WHERE Z=1) ORDER BY A", modSQL::cFrom, false, "T"},
        {"CLIENTES", modSQL::cFrom, false, "CLIENTES"},
        {"CLIENTES", modSQL::cWhere, false, ""},
        {"SELECT [ORDER BY], B FROM T", modSQL::cOrderBy, false, ""},
        {"SELECT [ORDER BY], B FROM T", modSQL::cSelect, false, "[ORDER BY], B"},
        {"SELECT FIRST 10 A, B FROM T", modSQL::cSelect, true, "A, B"},
        {"SELECT FIRST 10 A, B FROM T", modSQL::cSelect, false, "FIRST 10 A, B"},
        {"SELECT TOP 5 PERCENT A FROM T", modSQL::cSelect, true, "A"},
        {"select a\r\nfrom t\r\nwhere b = 1\r\norder by a", modSQL::cWhere, false, "b = 1"},
        {"SELECT A , B FROM T", modSQL::cSelect, false, "A, B"},
        // clause words and blanks inside a quoted text are data, not structure
        {"SELECT A FROM T WHERE NOME = ' ORDER BY  X' ORDER BY A", modSQL::cWhere, false, "NOME = ' ORDER BY  X'"},
        {"SELECT A FROM T WHERE NOME = ' ORDER BY  X' ORDER BY A", modSQL::cOrderBy, false, "A"},
        {"SELECT E.A FROM EQUIP E INNER JOIN DET_EQUIP D ON E.REF=D.REF WHERE D.FASE=3", modSQL::cInnerJoin, false,
         "DET_EQUIP D"},
        {"SELECT E.A FROM EQUIP E INNER JOIN DET_EQUIP D ON E.REF=D.REF WHERE D.FASE=3", modSQL::cOn, false,
         "E.REF=D.REF"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ClausulaSQL(QString::fromUtf8(c.sql), c.indice, c.semLimite), QString::fromUtf8(c.esperado))
            << c.sql << " / " << c.indice;
}

TEST(ComposicaoSQL, MontaSQL)
{
    // Every clause comes back on its own line, the last one also ended by CR LF.
    EXPECT_EQ(MontaSQL(QStringLiteral("SELECT * FROM T ORDER BY A"), modSQL::cOrderBy, QStringLiteral("B DESC")),
              QStringLiteral("SELECT *\r\nFROM T\r\nORDER BY B DESC\r\n"));
    // An empty replacement removes the clause, keyword included.
    EXPECT_EQ(MontaSQL(QStringLiteral("SELECT * FROM T WHERE X=1 ORDER BY A"), modSQL::cOrderBy, QString()),
              QStringLiteral("SELECT *\r\nFROM T\r\nWHERE X=1\r\n"));
    // a rebuilt text keeps its row limit and its quoted texts as they were
    EXPECT_EQ(MontaSQL(QStringLiteral("SELECT FIRST 10 A FROM T WHERE N='a  b' ORDER BY A"), modSQL::cOrderBy,
                       QStringLiteral("A DESC")),
              QStringLiteral("SELECT FIRST 10 A\r\nFROM T\r\nWHERE N='a  b'\r\nORDER BY A DESC\r\n"));
}

TEST(ComposicaoSQL, ColcheteNomeEOcorrencias)
{
    // Each part between dots is judged alone: in T.COL A only the second gets brackets.
    struct Caso {
        const char* nome;
        const char* esperado;
    } casos[] = {
        {"TAB X.COL-1", "[TAB X].[COL-1]"}, {"T.COL A", "T.[COL A]"}, {"[A B]", "[A B]"},
        {"A.B", "A.B"},                     {"COL~1", "[COL~1]"},     {"A/B", "[A/B]"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ColcheteNome(QString::fromLatin1(c.nome)), QString::fromLatin1(c.esperado));
    // Overlapping matches count: "aa" is found at positions 0 and 1.
    EXPECT_EQ(ContaOcorrencias(QStringLiteral("aaa"), QStringLiteral("aa")), 2);
    EXPECT_EQ(ContaOcorrencias(QStringLiteral("(a(b))"), QStringLiteral("(")), 2);
    EXPECT_EQ(ContaOcorrencias(QStringLiteral("abc"), QStringLiteral("A")), 0);
    // An empty search text gives zero.
    EXPECT_EQ(ContaOcorrencias(QStringLiteral("abc"), QString()), 0);
}
