// The snapshot read from Firebird gives the pages the driver's own values give: every
// kind of column, NULLs before and after the first value, texts with accents, BLOB texts,
// texts repeated row after row (also across a NULL and beside empty ones).
#include "Apoio.h"
#include "BancoTeste.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const char* kColunas[] = {"P", "I", "G", "D", "N2", "N3", "T", "DT", "H", "V", "C", "B", "M"};

QByteArray LayoutTodas()
{
    QByteArray elementos;
    qreal x = 0;
    for (const char* c : kColunas) {
        if (!elementos.isEmpty())
            elementos += ',';
        elementos += QStringLiteral(R"({"tipo": "texto", "x": %1, "y": 0, "largura": 20, "altura": 4, "formula": "{Dados.%2}"})")
                         .arg(x)
                         .arg(QLatin1String(c))
                         .toUtf8();
        x += 21;
    }
    return QByteArrayLiteral(R"J({"codigo": "NAT", "titulo": "Nativo", "orientacao": "paisagem",
      "conjuntos": [{"alias": "Dados", "sql": "SELECT * FROM NT_SNAP ORDER BY ID"}],
      "relatorio": {"conjunto": "Dados",
        "detalhe": {"altura": 4, "elementos": [)J")
           + elementos
           + QByteArrayLiteral(R"J(]},
        "rodapeRelatorio": {"altura": 5, "elementos": [
          {"tipo": "texto", "x": 0, "y": 0, "largura": 60, "altura": 5, "formula": "Sum({Dados.N2})"},
          {"tipo": "texto", "x": 70, "y": 0, "largura": 60, "altura": 5, "formula": "Maximum({Dados.T})"},
          {"tipo": "texto", "x": 140, "y": 0, "largura": 60, "altura": 5, "formula": "Average({Dados.D})"}]}}})J");
}

class InstantaneoNativo : public TesteComBanco {};

TEST_F(InstantaneoNativo, PaginasIguaisAsDosValoresDoDriver)
{
    QSqlDatabase db = banco->db();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral(
        "CREATE TABLE NT_SNAP (ID INTEGER NOT NULL, P SMALLINT, I INTEGER, G BIGINT, D DOUBLE PRECISION,"
        " N2 NUMERIC(15,2), N3 NUMERIC(18,3), T TIMESTAMP, DT DATE, H TIME, V VARCHAR(30), C CHAR(4), B BOOLEAN,"
        " M BLOB SUB_TYPE TEXT)")))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO NT_SNAP VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)")));
    for (int id = 1; id <= 400; ++id) {
        const bool nulos = id <= 3 || id % 17 == 0;  // NULLs first, then here and there
        auto v = [nulos](const QVariant& x) { return nulos ? QVariant() : x; };
        q.addBindValue(id);
        q.addBindValue(v(id % 300 - 150));
        q.addBindValue(v(id * 99991));
        q.addBindValue(v(qint64(id) * 123456789013LL));
        q.addBindValue(v(id / 7.0));
        q.addBindValue(v(id * 1234.57 - 99999.99));
        q.addBindValue(v(id * 0.001 + 17.333));
        q.addBindValue(v(QDateTime(QDate(2025, 1, 1), QTime(0, 0)).addSecs(qint64(id) * 3607).addMSecs(id)));
        q.addBindValue(v(QDate(2025, 3, 1).addDays(id)));
        q.addBindValue(v(QTime(0, 0).addSecs(id * 61)));
        q.addBindValue(v(id % 5 == 0 ? QStringLiteral("") : QString::fromUtf8("Ação nº %1 €").arg(id / 4)));
        q.addBindValue(v(QStringLiteral("c%1").arg(id / 3 % 10)));
        q.addBindValue(v(id % 2 == 0));
        q.addBindValue(v(QString::fromUtf8("memo é %1").arg(id)));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    ASSERT_TRUE(db.commit());

    // the driver's values handed over as rows
    motor::Linhas linhas;
    QSqlQuery s(db);
    s.setForwardOnly(true);
    s.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    ASSERT_TRUE(s.exec(QStringLiteral("SELECT * FROM NT_SNAP ORDER BY ID")));
    const QSqlRecord campos = s.record();
    for (int i = 0; i < campos.count(); ++i)
        linhas.colunas << campos.fieldName(i);
    while (s.next()) {
        QVariantList l;
        for (int i = 0; i < campos.count(); ++i)
            l << s.value(i);
        linhas.linhas << l;
    }
    ASSERT_EQ(linhas.linhas.size(), 400);

    motor::ErroAbertura ea;
    auto lido = motor::Relatorio::AbreTexto(LayoutTodas(), QStringLiteral("NAT.json"), &ea);
    ASSERT_TRUE(lido) << ea.mensagem.toStdString();
    auto dado = motor::Relatorio::AbreTexto(LayoutTodas(), QStringLiteral("NAT.json"), &ea);
    ASSERT_TRUE(dado->defineLinhas(QStringLiteral("Dados"), linhas));
    motor::ErroDados e;
    auto docLido = lido->leDados(db, &e);
    ASSERT_TRUE(docLido) << e.descricao.toStdString();
    auto docDado = dado->leDados(db, &e);
    ASSERT_TRUE(docDado) << e.descricao.toStdString();
    EXPECT_EQ(docLido->registrosLidos(), 400);
    const QStringList a = TodosTextos(*docLido);
    const QStringList b = TodosTextos(*docDado);
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "text " << i;
    EXPECT_TRUE(a.contains(QString::fromUtf8("Ação nº 99 €")));
    EXPECT_TRUE(a.contains(QString::fromUtf8("memo é 400")));
}

// Inside the connection's open transaction the read sees the rows written there (work
// tables are filled and read in one transaction).
TEST_F(InstantaneoNativo, LeituraVeATransacaoAberta)
{
    QSqlDatabase db = banco->db();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE NT_SNAP (ID INTEGER NOT NULL, P SMALLINT, I INTEGER, G BIGINT,"
                                      " D DOUBLE PRECISION, N2 NUMERIC(15,2), N3 NUMERIC(18,3), T TIMESTAMP, DT DATE,"
                                      " H TIME, V VARCHAR(30), C CHAR(4), B BOOLEAN, M BLOB SUB_TYPE TEXT)")));
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO NT_SNAP (ID, N2) VALUES (1, 2.5)")));
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO NT_SNAP (ID, N2) VALUES (2, 4)")));
    motor::ErroAbertura ea;
    auto r = motor::Relatorio::AbreTexto(LayoutTodas(), QStringLiteral("NAT.json"), &ea);
    ASSERT_TRUE(r);
    auto doc = r->leDados(db);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->registrosLidos(), 2);
    EXPECT_TRUE(TodosTextos(*doc).contains(QStringLiteral("6,50")));
    ASSERT_TRUE(db.rollback());
}

}  // namespace
