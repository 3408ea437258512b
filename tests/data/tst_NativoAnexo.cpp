// The native statements on the Qt connection's attachment (src/data/nativo/NativoAnexo.cpp): its
// transaction, a reader's own snapshot, a connection closed or removed under a statement.
#include "NativoTeste.h"
#include "Banco.h"

namespace {

// Inside the Qt connection's open transaction a read sees its uncommitted rows, and the
// writer's rows go back with it or commit with it; with none open each write commits.
TEST_F(NativoTeste, MesmaTransacaoDaConexao)
{
    auto conta = [this](bool* ok = nullptr) {
        nativo::Leitura r(db());
        const bool preparou = r.prepara(QStringLiteral("SELECT COUNT(*) FROM NT_TIPOS"));
        const bool leu = preparou && r.executa() && r.proxima();
        if (ok)
            *ok = leu;
        return leu ? r.inteiro(0) : -1;
    };
    EXPECT_EQ(nativo::TransacaoAberta(db()), 0u);
    ASSERT_TRUE(db().transaction());
    EXPECT_NE(nativo::TransacaoAberta(db()), 0u);
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (1)")));
    EXPECT_EQ(conta(), 1);
    nativo::Escrita w(db());
    ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, V) VALUES (?, ?)")));
    for (int i = 2; i <= 5; ++i) {
        w.ligaInteiro(0, i);
        w.ligaTexto(1, QStringLiteral("n%1").arg(i));
        ASSERT_TRUE(w.executa()) << w.erro().text().toStdString();
    }
    // the Qt connection sees the native rows in its transaction
    QSqlQuery q(db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM NT_TIPOS")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 5);
    q.finish();
    ASSERT_TRUE(db().rollback());
    EXPECT_EQ(nativo::TransacaoAberta(db()), 0u);
    EXPECT_EQ(conta(), 0);

    // the same prepared writer in the next transaction, committed this time
    ASSERT_TRUE(db().transaction());
    w.ligaInteiro(0, 6);
    ASSERT_TRUE(w.executa()) << w.erro().text().toStdString();
    ASSERT_TRUE(db().commit());
    EXPECT_EQ(conta(), 1);
    // no Qt transaction: the write commits on its own
    w.ligaInteiro(0, 7);
    ASSERT_TRUE(w.executa());
    ASSERT_TRUE(db().transaction());
    ASSERT_TRUE(db().rollback());
    EXPECT_EQ(conta(), 2);

    // a writer that must commit with others refuses to run on its own
    nativo::Escrita so(db());
    so.exigeTransacaoAberta(true);
    ASSERT_TRUE(so.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (?)")));
    so.ligaInteiro(0, 8);
    EXPECT_FALSE(so.executa());
    EXPECT_EQ(so.erro().type(), QSqlError::TransactionError);
    EXPECT_EQ(conta(), 2);
    ASSERT_TRUE(db().transaction());
    EXPECT_TRUE(so.executa()) << so.erro().text().toStdString();
    ASSERT_TRUE(db().commit());
    EXPECT_EQ(conta(), 3);

    // rows changed, for optimistic checks
    nativo::Escrita u(db());
    ASSERT_TRUE(u.prepara(QStringLiteral("UPDATE NT_TIPOS SET I=1 WHERE ID>=?")));
    u.ligaInteiro(0, 6);
    ASSERT_TRUE(u.executa());
    EXPECT_EQ(u.linhasAfetadas(), 3);
    u.ligaInteiro(0, 100);
    ASSERT_TRUE(u.executa());
    EXPECT_EQ(u.linhasAfetadas(), 0);
}

// A reader started without a Qt transaction keeps its own snapshot to the end and then
// lets go of it; an early stop lets go too.
TEST_F(NativoTeste, LeituraPropriaTerminaAoFim)
{
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (%1)").arg(i)));
    nativo::Leitura r(db());
    ASSERT_TRUE(r.prepara(QStringLiteral("SELECT ID FROM NT_TIPOS ORDER BY ID")));
    ASSERT_TRUE(r.executa());
    ASSERT_TRUE(r.proxima());
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("DELETE FROM NT_TIPOS WHERE ID=3")));
    int n = 1;
    while (r.proxima())
        ++n;
    EXPECT_EQ(n, 3);  // its own snapshot
    ASSERT_TRUE(r.executa());
    n = 0;
    while (r.proxima())
        ++n;
    EXPECT_EQ(n, 2);
    ASSERT_TRUE(r.executa());
    ASSERT_TRUE(r.proxima());
    r.fecha();
    EXPECT_FALSE(r.proxima());
    // the connection can be closed and opened again with nothing of the reader left open
    banco->fecha();
    ASSERT_TRUE(banco->abre());
    nativo::Leitura s(db());
    ASSERT_TRUE(s.prepara(QStringLiteral("SELECT COUNT(*) FROM NT_TIPOS")));
    ASSERT_TRUE(s.executa() && s.proxima());
    EXPECT_EQ(s.inteiro(0), 2);
}

// A second Qt connection on the test's database, made and removed by the test.
class SegundaConexao
{
public:
    explicit SegundaConexao(const QString& caminho)
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        modData::ConfiguraConexao(d);
        d.setDatabaseName(caminho);
        ok = d.open();
    }
    ~SegundaConexao()
    {
        QSqlDatabase::database(nome, false).close();
        QSqlDatabase::removeDatabase(nome);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(nome, false); }
    const QString nome = QStringLiteral("nt_segunda");
    bool ok = false;
};

// Other attachments on the database than the asking connection's.
qint64 OutrosAnexos(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"
                               " AND MON$SYSTEM_FLAG = 0"))
        || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Closing a connection while a native reader holds its own transaction on it detaches
// it (the reader lets go, and says so); the reader and a writer prepared before the
// close run again once the connection is open again, the writer with its values.
TEST_F(NativoTeste, FechaComLeituraAberta)
{
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (%1)").arg(i)));
    SegundaConexao outra(banco->caminho());
    ASSERT_TRUE(outra.ok);
    EXPECT_EQ(OutrosAnexos(db()), 1);
    nativo::Leitura r(outra.db());
    ASSERT_TRUE(r.prepara(QStringLiteral("SELECT ID FROM NT_TIPOS ORDER BY ID")));
    ASSERT_TRUE(r.executa());
    ASSERT_TRUE(r.proxima());
    nativo::Escrita w(outra.db());
    w.exigeTransacaoAberta(true);
    ASSERT_TRUE(w.prepara(QStringLiteral("INSERT INTO NT_TIPOS (ID, V) VALUES (?, ?)")));
    w.ligaInteiro(0, 10);
    w.ligaTexto(1, QStringLiteral("depois"));

    outra.db().close();
    EXPECT_EQ(OutrosAnexos(db()), 0);
    EXPECT_FALSE(r.proxima());
    EXPECT_EQ(r.erro().type(), QSqlError::ConnectionError);

    QSqlDatabase de_novo = outra.db();
    ASSERT_TRUE(de_novo.open());
    ASSERT_TRUE(de_novo.transaction());
    EXPECT_TRUE(w.executa()) << w.erro().text().toStdString();
    ASSERT_TRUE(de_novo.commit());
    ASSERT_TRUE(r.executa()) << r.erro().text().toStdString();
    QList<qint64> ids;
    while (r.proxima())
        ids << r.inteiro(0);
    EXPECT_FALSE(r.erro().isValid()) << r.erro().text().toStdString();
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3, 10}));
}

// Closing a connection while a Qt query still holds a transaction on it (a SELECT not read
// to its end, a write in the connection's own transaction not committed) detaches it all the
// same: no attachment stays behind in the engine, what was not committed is not kept, and
// the query's end after the close changes nothing.
TEST_F(NativoTeste, FechaComConsultaQtAberta)
{
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (%1)").arg(i)));
    struct Caso {
        const char* nome;
        bool transacaoDaConexao;
    } casos[] = {{"a SELECT read in part", false}, {"an insert in the connection's transaction", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SegundaConexao outra(banco->caminho());
        ASSERT_TRUE(outra.ok);
        EXPECT_EQ(OutrosAnexos(db()), 1);
        auto q = std::make_unique<QSqlQuery>(outra.db());
        if (c.transacaoDaConexao) {
            ASSERT_TRUE(outra.db().transaction());
            ASSERT_TRUE(q->exec(QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (20)"))) << q->lastError().text().toStdString();
        } else {
            ASSERT_TRUE(q->exec(QStringLiteral("SELECT ID FROM NT_TIPOS ORDER BY ID")));
            ASSERT_TRUE(q->next());
        }
        outra.db().close();
        EXPECT_EQ(OutrosAnexos(db()), 0);
        q.reset();
        EXPECT_EQ(OutrosAnexos(db()), 0);
        // the insert went with the close: its key is free at once
        EXPECT_TRUE(ExecutaSQL(db(), QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (20)")));
        EXPECT_TRUE(ExecutaSQL(db(), QStringLiteral("DELETE FROM NT_TIPOS WHERE ID = 20")));
    }
}

// A connection removed while a copy of it is in use loses its driver without a detach;
// native statements on other attachments go on (under AddressSanitizer: nothing of the
// deleted driver is read), and one on the removed connection says it is gone.
TEST_F(NativoTeste, ConexaoRemovidaEmUso)
{
    auto conta = [](const QSqlDatabase& d) {
        nativo::Leitura r(d);
        return r.prepara(QStringLiteral("SELECT COUNT(*) FROM NT_TIPOS")) && r.executa() && r.proxima() ? r.inteiro(0)
                                                                                                       : -1;
    };
    ASSERT_TRUE(ExecutaSQL(db(), QStringLiteral("INSERT INTO NT_TIPOS (ID) VALUES (1)")));
    const QString nome = QStringLiteral("nt_removida");
    std::unique_ptr<nativo::Leitura> antiga;
    {
        QSqlDatabase copia = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        modData::ConfiguraConexao(copia);
        copia.setDatabaseName(banco->caminho());
        ASSERT_TRUE(copia.open());
        ASSERT_TRUE(copia.transaction());
        EXPECT_EQ(conta(copia), 1);
        antiga = std::make_unique<nativo::Leitura>(copia);
        ASSERT_TRUE(antiga->prepara(QStringLiteral("SELECT COUNT(*) FROM NT_TIPOS")));
        QSqlDatabase::removeDatabase(nome);  // the copy still in use: Qt deletes the driver as it is
    }
    // an attachment made after the removed one, so its look-up passes the removed one's
    banco->fecha();
    ASSERT_TRUE(banco->abre());
    EXPECT_EQ(conta(db()), 1);
    ASSERT_TRUE(db().transaction());
    EXPECT_NE(nativo::TransacaoAberta(db()), 0u);
    EXPECT_EQ(conta(db()), 1);
    ASSERT_TRUE(db().commit());
    EXPECT_EQ(nativo::TransacaoAberta(db()), 0u);
    EXPECT_FALSE(antiga->executa());
    EXPECT_EQ(antiga->erro().type(), QSqlError::ConnectionError);
}

}  // namespace
