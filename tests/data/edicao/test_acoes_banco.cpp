// Record actions on a real embedded database: saves, failures, deletes, locks and moves.
#include "TabelasTeste.h"
#include "Falsos.h"
#include "data/edicao/AcoesRegistro.h"
#include "data/edicao/RegistrosRecordset.h"
#include "Recordset.h"
#include "data/edicao/AtualizaBotoes.h"

#include <QSqlQuery>
#include <QTest>
#include <thread>
#include <future>

namespace {

// The record set a data window hands the framework: its Recordset.
class AcoesBanco : public ::testing::Test {
protected:
    // Builds the chain from the database up: an open record set, its adapter, the window on the
    // adapter, then the main window told which one is active. The button refresh comes last
    // because it works on all of them. Each test so starts browsing the three rows 001 to 003.
    void SetUp() override
    {
        ASSERT_TRUE(banco.criado()) << banco.erro().toStdString();
        ASSERT_TRUE(rs.Open(banco.db(), QStringLiteral("SELECT CODIGO, NOME FROM CLI ORDER BY CODIGO")));
        tabela = std::make_unique<RegistrosRecordset>(rs, banco.db());
        janela = std::make_unique<JanelaTeste>(tabela.get());
        principal.ativa = janela.get();
        AtualizaBotoes(*janela, Situacao::Navegando);
    }

    QString atual(const char* campo) { return tabela->valor(QString::fromLatin1(campo)).toString(); }
    void digita(const QString& codigo, const QString& nome)
    {
        janela->campo(0)->setText(codigo);
        janela->campo(1)->setText(nome);
    }
    QStringList mensagensVistas() const
    {
        QStringList l;
        for (const auto& m : principal.mensagens)
            l.append(m.titulo + QLatin1Char('|') + m.texto);
        return l;
    }

    // Declared in order of dependence, since members are destroyed backwards: the window goes
    // before the source it points to, that before the record set it was built on, and the database
    // last.
    TabelasTeste banco;
    PrincipalFalsa principal;
    Recordset rs;
    std::unique_ptr<FonteRegistros> tabela;
    std::unique_ptr<JanelaTeste> janela;
};

TEST_F(AcoesBanco, IncluirEGravarEscreveLinhaEDependentesJuntos)
{
    // Code 2 runs after the row is written and inside the same transaction. The foreign key of DEP
    // shows it: this insert would be refused if CLI had no row 004 yet. A non-empty return is a
    // failure.
    janela->passos[2] = [this] {
        QSqlQuery q(banco.db());
        q.prepare(QStringLiteral("INSERT INTO DEP (CODIGO, OBS) VALUES (?, ?)"));
        q.addBindValue(janela->campo(0)->text());
        q.addBindValue(QStringLiteral("dep"));
        return q.exec() ? QString() : QStringLiteral("1 - ") + q.lastError().text();
    };
    principal.barra = false;  // no automatic next record
    Incluir();
    EXPECT_EQ(janela->vgSituacao, Situacao::Incluindo);
    EXPECT_TRUE(principal.estado.gravar);
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Clientesres9515"));
    digita(QStringLiteral("004"), QStringLiteral("Delta"));
    EXPECT_TRUE(Gravar(true));
    EXPECT_EQ(janela->vgSituacao, Situacao::Navegando);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI WHERE CODIGO = '004'"), 1);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM DEP WHERE CODIGO = '004'"), 1);
    // The last two codes belong to the save: 0 validates before the write and 2 follows it.
    EXPECT_EQ(janela->chamadas, (QList<int>{4, 16, 0, 2}));
    EXPECT_TRUE(principal.mensagens.isEmpty());
}

TEST_F(AcoesBanco, PassoDependenteQueFalhaNaoDeixaLinha)
{
    // The step writes its own row and then reports a failure, so both the new CLI row and the DEP
    // row have to be undone together.
    janela->passos[2] = [this] {
        QSqlQuery q(banco.db());
        q.exec(QStringLiteral("INSERT INTO DEP (CODIGO, OBS) VALUES ('004', 'meio')"));
        return QStringLiteral("999 - falha do passo");
    };
    principal.barra = false;
    Incluir();
    digita(QStringLiteral("004"), QStringLiteral("Delta"));
    EXPECT_FALSE(Gravar(true));
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI WHERE CODIGO = '004'"), 0);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM DEP"), 0);
    ASSERT_EQ(principal.mensagens.size(), 1);
    EXPECT_TRUE(principal.mensagens[0].texto.startsWith(QStringLiteral("res166\r\n\r\nERRO 999 - ")));
    // A failed step ends the edit, unlike a duplicate key, which keeps the window in Incluindo.
    EXPECT_EQ(janela->vgSituacao, Situacao::Navegando);
    EXPECT_EQ(tabela->RecordCount(), 3);
    EXPECT_FALSE(tabela->emTransacao());
}

// A number typed into the box of an INTEGER column is written as the restore writes a
// number's text: with either decimal separator, rounded half away from zero, refused only
// past the column's range, and then with the usual message and nothing written.
TEST_F(AcoesBanco, InteiroDigitadoArredondadoComoNoRestauro)
{
    {
        QSqlQuery q(banco.db());
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE LEITURA (CODIGO VARCHAR(3) NOT NULL PRIMARY KEY, VALOR INTEGER)")));
    }
    // The range is judged after rounding. 2147483647.4 goes down to the INTEGER maximum and is
    // stored, while 2147483647.5 goes up to 2147483648, one too many. On the negative side
    // -2147483648.4 comes back to the minimum, and -2.5 moves away from zero to -3.
    const struct {
        const char* codigo;
        const char* digitado;
        const char* guardado;  // nullptr: refused
    } casos[] = {
        {"001", "2147483647.4", "2147483647"},
        {"002", "2147483647,4", "2147483647"},
        {"003", "-2147483648.4", "-2147483648"},
        {"004", "2,5", "3"},
        {"005", "-2.5", "-3"},
        {"006", "2147483647.5", nullptr},
        {"007", "3000000000", nullptr},
    };
    Recordset leituras;
    ASSERT_TRUE(leituras.Open(banco.db(), QStringLiteral("SELECT CODIGO, VALOR FROM LEITURA ORDER BY CODIGO")));
    RegistrosRecordset fonte(leituras, banco.db());
    JanelaTeste j(&fonte, {QStringLiteral("CODIGO"), QStringLiteral("VALOR")});
    principal.ativa = &j;
    principal.barra = false;
    AtualizaBotoes(j, Situacao::Navegando);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        principal.mensagens.clear();
        Incluir();
        ASSERT_EQ(j.vgSituacao, Situacao::Incluindo);
        // Types through key events, as a user would, rather than setting the text from code.
        // Select and delete first empties the box of whatever the new record put there.
        for (int i = 0; i < 2; ++i) {
            j.campo(i)->setFocus();
            j.campo(i)->selectAll();
            QTest::keyClick(j.campo(i), Qt::Key_Delete);
            QTest::keyClicks(j.campo(i), QString::fromLatin1(i == 0 ? c.codigo : c.digitado));
        }
        const bool gravou = Gravar(true);
        QSqlQuery q(banco.db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT CAST(VALOR AS VARCHAR(20)) FROM LEITURA WHERE CODIGO = '%1'")
                               .arg(QLatin1String(c.codigo))));
        if (c.guardado) {
            EXPECT_TRUE(gravou);
            EXPECT_TRUE(principal.mensagens.isEmpty()) << mensagensVistas().join(u'\n').toStdString();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), QString::fromLatin1(c.guardado));
        } else {
            EXPECT_FALSE(gravou);
            EXPECT_FALSE(q.next());
            ASSERT_EQ(principal.mensagens.size(), 1);
            EXPECT_TRUE(principal.mensagens[0].texto.startsWith(QStringLiteral("res166\r\n\r\nERRO ")))
                << principal.mensagens[0].texto.toStdString();
            // kept in edit with what was typed, for the user to correct
            EXPECT_EQ(j.vgSituacao, Situacao::Incluindo);
            EXPECT_EQ(j.campo(1)->text(), QString::fromLatin1(c.digitado));
            Cancelar(true);
        }
    }
    // The local window ends with this test, so the main window must not keep pointing to it.
    principal.ativa = janela.get();
}

// The duplicate gets its own title and text in place of the general res166 message, and the window
// stays in the new record with the boxes untouched.
TEST_F(AcoesBanco, ChaveDuplicadaMantemValoresDigitados)
{
    principal.barra = false;
    Incluir();
    digita(QStringLiteral("001"), QStringLiteral("Repetido"));
    EXPECT_FALSE(Gravar(true));
    EXPECT_EQ(mensagensVistas(), QStringList{QStringLiteral("res164|res162")});
    EXPECT_EQ(janela->vgSituacao, Situacao::Incluindo);
    EXPECT_EQ(janela->campo(0)->text(), QStringLiteral("001"));
    EXPECT_EQ(janela->campo(1)->text(), QStringLiteral("Repetido"));
    // Editing goes on, but the failed save's transaction does not; the corrected save starts a new
    // one.
    EXPECT_FALSE(tabela->emTransacao());
    // Corrected, the same new record saves.
    janela->campo(0)->setText(QStringLiteral("009"));
    EXPECT_TRUE(Gravar(true));
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI WHERE CODIGO = '009' AND NOME = 'Repetido'"), 1);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI"), 4);
}

TEST_F(AcoesBanco, ModificarGravarECancelar)
{
    Navega(1);  // stays on the first row
    EXPECT_EQ(atual("CODIGO"), QStringLiteral("001"));
    Modificar();
    EXPECT_EQ(janela->vgSituacao, Situacao::Modificando);
    EXPECT_TRUE(janela->campo(1)->isEnabled());
    janela->campo(1)->setText(QStringLiteral("Alfa Nova"));
    EXPECT_TRUE(Gravar(true));
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI WHERE NOME = 'Alfa Nova'"), 1);
    EXPECT_FALSE(janela->campo(1)->isEnabled());

    Modificar();
    janela->campo(1)->setText(QStringLiteral("Descartado"));
    Cancelar(true);
    EXPECT_EQ(janela->vgSituacao, Situacao::Navegando);
    EXPECT_EQ(janela->campo(1)->text(), QStringLiteral("Alfa Nova"));
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI WHERE NOME = 'Descartado'"), 0);
}

TEST_F(AcoesBanco, ModificacaoQueFalhaVoltaANavegarNaMesmaLinha)
{
    // Moves off the first row, so that staying on 002 can be told from falling back to the start.
    Navega(2);
    janela->passos[2] = [] { return QStringLiteral("77 - recusado"); };
    Modificar();
    janela->campo(1)->setText(QStringLiteral("Nunca"));
    EXPECT_FALSE(Gravar(true));
    EXPECT_EQ(janela->vgSituacao, Situacao::Navegando);
    EXPECT_EQ(atual("CODIGO"), QStringLiteral("002"));
    EXPECT_EQ(janela->campo(1)->text(), QStringLiteral("Beta"));
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI WHERE NOME = 'Nunca'"), 0);
}

TEST_F(AcoesBanco, CampoVazioGravaNulo)
{
    principal.barra = false;
    Incluir();
    digita(QStringLiteral("005"), QString());
    EXPECT_TRUE(Gravar(true));
    // Firebird keeps an empty string apart from NULL, so this proves that the empty box was
    // written as NULL.
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI WHERE CODIGO = '005' AND NOME IS NULL"), 1);
}

TEST_F(AcoesBanco, ValidacaoRecusadaNaoEscreveNada)
{
    // Code 0 is asked before anything is written. Its text is shown as it stands under res44,
    // without the res166 lead that failures after the write get, and the new record stays open for
    // another try.
    janela->passos[0] = [this] {
        janela->Ctrl_Error = 1;
        return QStringLiteral("Nome inválido");
    };
    Incluir();
    digita(QStringLiteral("006"), QString());
    EXPECT_FALSE(Gravar(true));
    EXPECT_EQ(mensagensVistas(), QStringList{QStringLiteral("res44|Nome inválido")});
    EXPECT_EQ(janela->vgSituacao, Situacao::Incluindo);
    EXPECT_TRUE(principal.estado.gravar);
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI"), 3);
}

TEST_F(AcoesBanco, GravarNovoComecaOProximoNovo)
{
    // The toolbar flag stays at its default of true here; several other tests clear it to keep the
    // save from running on into another new record.
    Incluir();
    digita(QStringLiteral("007"), QStringLiteral("Eta"));
    EXPECT_TRUE(Gravar(true));
    // Toolbar shown and New allowed: the next new record starts by itself.
    EXPECT_EQ(janela->vgSituacao, Situacao::Incluindo);
    EXPECT_TRUE(janela->campo(0)->text().isEmpty());
}

TEST_F(AcoesBanco, Excluir)
{
    // No deletes nothing but still refreshes the toolbar.
    principal.respostas = {false};
    // This uses up the one queued answer, so every later question in the test is answered Yes.
    Excluir();
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI"), 3);
    EXPECT_EQ(principal.mensagens.at(0).texto, QStringLiteral("res171?"));
    EXPECT_TRUE(principal.estado.excluir);

    // The window may refuse.
    janela->passos[1] = [] { return QStringLiteral("Tem coletas"); };
    Excluir();
    EXPECT_EQ(principal.mensagens.last().titulo, QStringLiteral("res6885"));
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI"), 3);
    janela->passos.erase(1);

    // A row another table refers to.
    {
        QSqlQuery q(banco.db());
        // With this row DEP refers to 001, the current record, and the foreign key makes the
        // engine refuse the delete; the user is shown res6890 rather than the engine's text.
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO DEP (CODIGO, OBS) VALUES ('001', 'x')")));
    }
    Excluir();
    EXPECT_EQ(principal.mensagens.last().texto, QStringLiteral("res6890"));
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI WHERE CODIGO = '001'"), 1);

    Navega(3);
    Excluir();
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI WHERE CODIGO = '003'"), 0);
    EXPECT_EQ(atual("CODIGO"), QStringLiteral("002"));
    EXPECT_EQ(tabela->RecordCount(), 2);
}

TEST_F(AcoesBanco, BloqueioDeOutraConexaoTentaDeNovoNumaTransacaoNova)
{
    // A second attachment changes row 001 and keeps its transaction open a while.
    const QString outra = banco.abre(QStringLiteral("outra"));
    QSqlDatabase d2 = QSqlDatabase::database(outra, false);
    // An explicit transaction holds the lock: in autocommit the update would be committed at once
    // and nothing would block the delete.
    ASSERT_TRUE(d2.transaction());
    {
        QSqlQuery q(d2);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE CLI SET NOME = 'Bloqueado' WHERE CODIGO = '001'")));
    }
    // Commits from another thread while Excluir is under way. The fake espera does not sleep, so a
    // single wait means that the first try itself sat on the lock until this commit, about 300 ms,
    // and that the second went through.
    auto fim = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        d2.commit();
    });
    Navega(0);
    Excluir();
    fim.wait();
    // the first try meets the other side's commit; the retry, in a transaction of its
    // own, sees it and deletes
    EXPECT_EQ(principal.esperas, 1);
    EXPECT_EQ(principal.mensagens.size(), 1);  // the question only
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI WHERE CODIGO = '001'"), 0);
    EXPECT_FALSE(tabela->emTransacao());
}

// A duplicate key is known by the engine's code, whatever its text says; a text that
// merely mentions a key is not a duplicate.
TEST_F(AcoesBanco, ChaveDuplicadaPeloCodigoNaoPeloTexto)
{
    // In the first case 003 is already in CLI and the step stays silent, so the error is the
    // engine's own. In the second 010 is free and the write succeeds; only the step's text speaks
    // of a key. The message there repeats 999, as the number is taken out for the heading and the
    // whole text follows.
    struct Caso {
        const char* passo;  // what the window's step after the write reports ("" none)
        const char* codigo;
        QString esperado;
    } casos[] = {
        {"", "003", QStringLiteral("res164|res162")},
        {"999 - PRIMARY UNIQUE DUPLICADA", "010", QStringLiteral("res44|res166\r\n\r\nERRO 999 - 999 - PRIMARY UNIQUE DUPLICADA")},
    };
    principal.barra = false;
    for (const auto& c : casos) {
        principal.mensagens.clear();
        const QString passo = QString::fromLatin1(c.passo);
        janela->passos[2] = [passo] { return passo; };
        Incluir();
        digita(QString::fromLatin1(c.codigo), QStringLiteral("Novo"));
        EXPECT_FALSE(Gravar(true));
        EXPECT_EQ(mensagensVistas(), QStringList{c.esperado}) << c.codigo;
        Cancelar(true);
    }
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI"), 3);
}

TEST_F(AcoesBanco, NavegaEPosicao)
{
    // Codes 0 to 3 move to the first, previous, next and last row. Each step starts where the one
    // before ended, and both ends are tried: next on 003 and previous on 001 stay put.
    const struct {
        int codigo;
        const char* codigoEsperado;
    } passos[] = {{3, "003"}, {2, "003"}, {1, "002"}, {0, "001"}, {1, "001"}, {2, "002"}};
    for (const auto& p : passos) {
        Navega(p.codigo);
        EXPECT_EQ(atual("CODIGO"), QString::fromLatin1(p.codigoEsperado)) << p.codigo;
        EXPECT_EQ(janela->campo(0)->text(), QString::fromLatin1(p.codigoEsperado));
    }
    EXPECT_EQ(principal.posTotal, 3);
    // Positions count from zero: 002 is the second of three rows.
    EXPECT_EQ(principal.posAtual, 1);
    EXPECT_TRUE(principal.estado.navegar);
}

TEST_F(AcoesBanco, CancelarNovoDeixaAUltimaLinha)
{
    // Starts on 001, so ending on 003 shows that the cancel goes to the last row instead of
    // returning to the row left.
    Navega(0);
    Incluir();
    digita(QStringLiteral("008"), QStringLiteral("Teta"));
    Cancelar(true);
    EXPECT_EQ(janela->vgSituacao, Situacao::Navegando);
    EXPECT_EQ(atual("CODIGO"), QStringLiteral("003"));
    EXPECT_EQ(banco.conta("SELECT COUNT(*) FROM CLI"), 3);
}

} // namespace
