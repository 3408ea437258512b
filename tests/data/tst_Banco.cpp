#include "ApoioBanco.h"

#include "Configuracao.h"
#include "ConfigTeste.h"
#include "Nativo.h"
#include "Transacoes.h"
#include "ProgressoAdaptacao.h"
#include "TelaDados.h"
#include "frmAdapta.h"

#include <QFile>
#include <QLabel>

#include <atomic>
#include <dlfcn.h>
#include <sys/socket.h>

namespace {
// Network connections the process opened, from any thread: the test exports its own
// connect (see CMakeLists.txt), which the client library's calls reach first.
std::atomic<int> conexoesDeRede{0};
}  // namespace

extern "C" int connect(int descritor, const struct sockaddr* endereco, socklen_t tamanho)
{
    using Funcao = int (*)(int, const struct sockaddr*, socklen_t);
    static const Funcao original = reinterpret_cast<Funcao>(dlsym(RTLD_NEXT, "connect"));
    if (endereco && (endereco->sa_family == AF_INET || endereco->sa_family == AF_INET6))
        ++conexoesDeRede;
    return original(descritor, endereco, tamanho);
}

TEST_F(AberturaTeste, BancoAusenteECriadoAdaptadoEReaberto)
{
    dialogos.responde(Dialogos::Sim);
    ASSERT_TRUE(AbreComoInicio());
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_TRUE(dialogos.mostradas()[0].texto.contains(QStringLiteral("Deseja criar um novo?")));
    EXPECT_TRUE(dialogos.mostradas()[0].texto.contains(TextoRes(9061)));
    EXPECT_EQ(Versao(), modData::VersaoPrograma());
    EXPECT_EQ(modData::vgVersaoBanco, modData::VersaoPrograma());
    EXPECT_EQ(Conta(QStringLiteral("SELECT MAX(N) FROM TA")), 11);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TB")), 1);
    EXPECT_TRUE(ExisteTabela(QStringLiteral("TC")));
    EXPECT_TRUE(status.contains(TextoRes(9057)));
    EXPECT_TRUE(status.contains(TextoRes(9063)));
    bool temIndice = false;
    for (const auto& i : modData::vgRsIndices)
        temIndice |= i.indice == QLatin1String("IX_TB") && i.tabela == QLatin1String("TB") && i.campo == QLatin1String("N");
    EXPECT_TRUE(temIndice);

    // equal versions: nothing asked, nothing run again
    FechaBanco();
    FechaBanco();
    dialogos.limpa();
    ASSERT_TRUE(AbreComoInicio());
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TA")), 1);
    EXPECT_FALSE(encerrou);
}

// A database the program creates runs its structure script without forced writes, and
// has them on once the opening ends, however the script's run ended; so does a creation
// cut short before its structure was done, at the next start.
TEST_F(AberturaTeste, EscritaForcadaDeVoltaAoFimDaCriacao)
{
    const QByteArray comFalha = "CREATE TABLE TA (N INTEGER)\r\n#$$$#000.000.001\r\n"
                                "CREATE TABLE TX (N SEM_TIPO)\r\n#$$$#000.000.002\r\n"
                                "CREATE TABLE TB (N INTEGER)\r\n#$$$#000.000.003\r\n";
    const QString roteiroComFalha = pasta.filePath(QStringLiteral("falha.def"));
    {
        QFile f(roteiroComFalha);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(comFalha);
    }
    struct Caso {
        const char* nome;
        bool roteiroComFalha;
        bool criadoSemEscrita;  // a creation cut short: the file there, without forced writes
        std::initializer_list<Dialogos::Resposta> respostas;
        bool abre;
    } casos[] = {
        {"script run to its end", false, false, {Dialogos::Sim}, true},
        {"a statement refused, the user goes on", true, false, {Dialogos::Sim, Dialogos::Sim}, true},
        {"a statement refused, the user stops", true, false, {Dialogos::Sim, Dialogos::Nao, Dialogos::Ok}, false},
        {"a creation cut short", false, true, {}, true},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        modGeral::vgCaminhoBanco = pasta.filePath(QStringLiteral("novo%1.fdb").arg(++n));
        DefineScriptEstrutura(c.roteiroComFalha ? roteiroComFalha : Fixture("pequeno.def"));
        if (c.criadoSemEscrita) {
            ASSERT_TRUE(CriaBancoFDB());
            ASSERT_TRUE(DefineEscritaForcada(false));
        }
        dialogos.limpa();
        dialogos.responde(c.respostas);
        encerrou = false;
        std::optional<bool> duranteOScript;
        modData::avisos().status = [&](const QString& t) {
            if (t == TextoRes(9086))
                duranteOScript = EscritaForcada();
        };
        EXPECT_EQ(AbreComoInicio(), c.abre);
        modData::avisos().status = {};
        FechaBanco();
        EXPECT_EQ(duranteOScript, std::optional<bool>(false));
        EXPECT_EQ(EscritaForcada(), std::optional<bool>(true));
        EXPECT_EQ(encerrou, !c.abre);
    }
}

TEST_F(AberturaTeste, BancoAusenteSemCriacao)
{
    struct Caso {
        bool ofereceCriar;
        Dialogos::Resposta resposta;
        int mensagem;
    } casos[] = {
        {false, Dialogos::Ok, 9061},   // the optimisation command: where it was looked for
        {true, Dialogos::Nao, 9061},   // start-up, the user declines
    };
    for (const auto& c : casos) {
        dialogos.limpa();
        dialogos.responde({c.resposta, Dialogos::Ok});
        EXPECT_FALSE(AbreBanco(false, false, true, true, 11, false, c.ofereceCriar, c.ofereceCriar));
        ASSERT_EQ(dialogos.mostradas().size(), 2);
        EXPECT_TRUE(dialogos.mostradas()[0].texto.contains(modGeral::vgCaminhoBanco));
        EXPECT_EQ(Mostrou(9089), 1);  // then the failure report
        EXPECT_FALSE(QFile::exists(modGeral::vgCaminhoBanco));
    }
}

TEST_F(AberturaTeste, ArquivoIlegivelFalhaNaPrimeiraTentativa)
{
    QFile f(modGeral::vgCaminhoBanco);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_FALSE(AbreComoInicio());
    EXPECT_FALSE(status.contains(TextoRes(9058)));
    EXPECT_EQ(Mostrou(9089), 1);
    EXPECT_EQ(dialogos.mostradas().size(), 1);  // never offered for creation
}

// The embedded database is this machine's file: an attachment that fails there asks no
// server, not even this machine's own (which, refusing the login, made every few of
// them wait 8 s), whether the opening of start-up or the program's own attachment of a
// restore makes it. Through a server the connections are made, as the control.
TEST_F(AberturaTeste, BancoEmbutidoNaoPassaAoServidor)
{
    enum class Via { Abertura, AnexoProprio };
    struct Caso {
        const char* nome;
        Via via;
        const char* servidor;
        bool pastaNoLugar;  // a folder where the database file should be
        bool conecta;
    } casos[] = {
        {"start-up, missing database, creation declined", Via::Abertura, "", false, false},
        {"start-up, a folder in the database's place", Via::Abertura, "", true, false},
        {"own attachment, missing database", Via::AnexoProprio, "", false, false},
        {"start-up, a server configured", Via::Abertura, "127.0.0.1/1", false, true},
        {"own attachment, a server configured", Via::AnexoProprio, "127.0.0.1/1", false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        modGeral::vgServidorBanco = QLatin1String(c.servidor);
        modGeral::vgCaminhoBanco = pasta.filePath(QStringLiteral("ausente.fdb"));
        if (c.pastaNoLugar) {
            ASSERT_TRUE(QDir().mkpath(modGeral::vgCaminhoBanco));
        }
        dialogos.limpa();
        dialogos.responde({Dialogos::Nao, Dialogos::Ok});
        conexoesDeRede = 0;
        if (c.via == Via::Abertura) {
            EXPECT_FALSE(AbreBanco(false, false, true, true, 2, false, true, true));
        } else {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("proprio"));
                modData::ConfiguraConexao(db);
                nativo::AnexoProprio proprio(db);
                EXPECT_FALSE(proprio.inicia());
            }
            QSqlDatabase::removeDatabase(QStringLiteral("proprio"));
        }
        EXPECT_EQ(conexoesDeRede > 0, c.conecta) << conexoesDeRede;
        FechaBanco();
        QDir(modGeral::vgCaminhoBanco).removeRecursively();
    }
}

TEST_F(AberturaTeste, ServidorInacessivelTentaOLimite)
{
    modGeral::vgServidorBanco = QStringLiteral("127.0.0.1/1");
    EXPECT_FALSE(AbreBanco(false, false, true, true, 3, false, true, true));
    EXPECT_EQ(status.count(TextoRes(9058)), 1);  // limit 3: two tries
    EXPECT_EQ(Mostrou(9088), 1);
    EXPECT_EQ(dialogos.mostradas().size(), 1);
}

class AberturaComBanco : public AberturaTeste
{
protected:
    void SetUp() override
    {
        AberturaTeste::SetUp();
        banco = std::make_unique<BancoTeste>(Fixture("pequeno.def"));
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
    }
    void TearDown() override
    {
        banco.reset();
        AberturaTeste::TearDown();
    }
    void DefineVersao(const QString& v)
    {
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("UPDATE O_T2_VERSAO SET VER_CON=?"), {v}));
        FechaBanco();
    }
    std::unique_ptr<BancoTeste> banco;
};

TEST_F(AberturaComBanco, VersaoAntigaRodaSoOsBlocosDaVersaoEmDiante)
{
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("DROP TABLE TC")));
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("DROP INDEX IX_TB")));
    DefineVersao(QStringLiteral("000.000.005"));
    dialogos.responde(Dialogos::Sim);
    ASSERT_TRUE(AbreComoInicio());
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas()[0].titulo, TextoRes(9050));
    EXPECT_TRUE(dialogos.mostradas()[0].texto.startsWith(TextoRes(9005)));
    EXPECT_TRUE(ExisteTabela(QStringLiteral("TC")));
    // the data change of the stored version already ran once: not again
    EXPECT_EQ(Conta(QStringLiteral("SELECT MAX(N) FROM TA")), 11);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TA")), 1);
    EXPECT_EQ(Versao(), modData::VersaoPrograma());
}

TEST_F(AberturaComBanco, RespostaNaoAPerguntaDeAdaptacaoEncerra)
{
    DefineVersao(QStringLiteral("000.000.005"));
    dialogos.responde(Dialogos::Nao);
    EXPECT_FALSE(AbreComoInicio());
    EXPECT_TRUE(encerrou);
}

TEST_F(AberturaComBanco, SegundaPassagemSobreEstruturaExistenteNaoRepeteDados)
{
    // blocks that ran before: every block after the optimisation command (stored
    // version back to zero), the stored version's own block otherwise; TA has no key,
    // so its insert run again would store a second row
    struct Caso {
        const char* versao;
        int maior;  // the update of version 5 runs for a database older than it
    } casos[] = {{"000.000.000", 11}, {"000.000.001", 21}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.versao);
        ASSERT_TRUE(banco->abre());
        DefineVersao(QLatin1String(c.versao));
        dialogos.limpa();
        dialogos.responde(Dialogos::Sim);
        ASSERT_TRUE(AbreBanco(false, false, true, true, 11, false, false, false));
        EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TA")), 1);
        EXPECT_EQ(Conta(QStringLiteral("SELECT MAX(N) FROM TA")), c.maior);
        EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TB")), 1);
        EXPECT_EQ(Versao(), modData::VersaoPrograma());
        FechaBanco();
    }
    // the key of TB refuses the copy: its deleted row comes back, once
    ASSERT_TRUE(banco->abre());
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM TB")));
    DefineVersao(QStringLiteral("000.000.000"));
    ASSERT_TRUE(AbreBanco(false, false, true, true, 11, false, false, false));
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TB")), 1);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM TA")), 1);
}

TEST_F(AberturaComBanco, VersaoMaisNovaQueOPrograma)
{
    struct Caso {
        bool recusa;
        Dialogos::Resposta resposta;
        bool abre;
        int mensagem;
        bool encerra;
    } casos[] = {
        {true, Dialogos::Ok, false, 8980, false},   // start-up refuses it
        {false, Dialogos::Nao, false, 9073, true},  // the restore wizard's reopen asks
        {false, Dialogos::Sim, true, 9073, false},
    };
    for (const auto& c : casos) {
        ASSERT_TRUE(banco->abre());
        DefineVersao(QStringLiteral("999.000.000"));
        dialogos.limpa();
        encerrou = false;
        dialogos.responde(c.resposta);
        EXPECT_EQ(AbreBanco(false, false, true, c.recusa, 3, false, false, false), c.abre);
        EXPECT_EQ(Mostrou(c.mensagem), 1);
        EXPECT_EQ(encerrou, c.encerra);
        if (c.abre) {
            EXPECT_EQ(modData::vgVersaoBanco, QStringLiteral("999.000.000"));
        }
    }
}

TEST_F(AberturaComBanco, ChamadaSilenciosaSemVersaoVoltaLogo)
{
    modData::vgVersaoBanco = QStringLiteral("antes");
    FechaBanco();
    ASSERT_TRUE(AbreBanco(true, true, false, false, 3, false, false, false));
    EXPECT_EQ(modData::vgVersaoBanco, QStringLiteral("antes"));
    EXPECT_FALSE(modData::vgRsIndices.isEmpty());
    EXPECT_TRUE(status.isEmpty());
    EXPECT_TRUE(dialogos.mostradas().isEmpty());
}

TEST_F(AberturaComBanco, OutrasConexoesImpedemAdaptacao)
{
    DefineVersao(QStringLiteral("000.000.005"));
    QSqlDatabase outra = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("outra"));
    modData::ConfiguraConexao(outra);
    ASSERT_TRUE(outra.open());
    dialogos.responde({Dialogos::Sim, Dialogos::Ok});
    EXPECT_FALSE(AbreComoInicio());
    EXPECT_EQ(Mostrou(9093), 1);
    QSqlQuery q(outra);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT VER_CON FROM O_T2_VERSAO")) && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("000.000.005"));
    q.finish();
    outra.close();
    outra = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("outra"));
}

TEST_F(AberturaTeste, FalhaDaFerramentaDeCriacaoEReportada)
{
    modGeral::vgCaminhoBanco = QStringLiteral("/dev/null/sem-pasta/novo.fdb");
    dialogos.responde({Dialogos::Sim, Dialogos::Ok, Dialogos::Ok});
    EXPECT_FALSE(AbreComoInicio());
    ASSERT_GE(dialogos.mostradas().size(), 2);
    EXPECT_TRUE(dialogos.mostradas()[1].texto.startsWith(TextoRes(9092)));
    EXPECT_TRUE(dialogos.mostradas()[1].texto.contains(QStringLiteral("exit code")));
}

TEST_F(AberturaTeste, JanelaDeProgressoDuranteAAdaptacao)
{
    InstalaTelaDados();  // as the program does: the window in the adaptation
    QStringList textos;
    modData::avisos().janelaProgresso = true;
    modData::avisos().percentual = [&](int) {
        if (frmAdapta* j = frmAdapta::atual())
            textos << j->Label1->text();
    };
    dialogos.responde(Dialogos::Sim);
    const bool aberto = AbreComoInicio();
    modData::avisos().janelaProgresso = false;
    modData::avisos().percentual = {};
    ASSERT_TRUE(aberto);
    ASSERT_FALSE(textos.isEmpty());
    EXPECT_TRUE(textos.first().startsWith(TextoRes(8992).leftJustified(30, u'.'))) << textos.first().toStdString();
    EXPECT_TRUE(textos.first().endsWith(QStringLiteral("%)")));
    EXPECT_EQ(frmAdapta::atual(), nullptr);  // gone once the database is open
}

// A program without windows (the collector service) adapts the structure all the same,
// with no window even where the opening would show one.
TEST_F(AberturaTeste, SemJanelasAAdaptacaoNaoAbreJanela)
{
    ProgressoAdaptacao::defineFabrica(nullptr);
    bool janelaVista = false;
    int passos = 0;
    modData::avisos().janelaProgresso = true;
    modData::avisos().percentual = [&](int) {
        ++passos;
        janelaVista = janelaVista || frmAdapta::atual() != nullptr;
    };
    dialogos.responde(Dialogos::Sim);
    const bool aberto = AbreComoInicio();
    modData::avisos().janelaProgresso = false;
    modData::avisos().percentual = {};
    InstalaTelaDados();
    ASSERT_TRUE(aberto);
    EXPECT_GT(passos, 0);  // the adaptation ran
    EXPECT_FALSE(janelaVista);
}

// The start has the engine size the big tables by compiling a statement on each and
// running none, on an attachment and a thread of their own: nothing of it stays open on
// the program's attachment (a transaction kept open would hold back the engine's cleanup
// for the whole session), the other attachment ends with it, and a structure without
// those tables (an older database) is passed by without a word.
TEST_F(AberturaTeste, TabelasGrandesConhecidasSemNadaAberto)
{
    for (const QString& script : {Fixture("pequeno.def"), BancoTeste::ScriptPadrao()}) {
        SCOPED_TRACE(script.toStdString());
        BancoTeste banco(script);
        ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
        ConheceTabelasGrandes(modData::vgConexao());
        EsperaTabelasGrandes();
        EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG=0")), 1);
        EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID=CURRENT_CONNECTION")),
                  1);
        EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID=CURRENT_CONNECTION"
                                       " AND MON$SQL_TEXT STARTING WITH 'SELECT FIRST 1 1 FROM'")),
                  0);
        EXPECT_TRUE(dialogos.mostradas().isEmpty());
        EXPECT_FALSE(encerrou);
    }
}

// The lock wait comes from the settings ("Geral"/"AC_ESPERA"), with its default for a
// missing or unusable value, and every connection configured applies it.
TEST(EsperaBloqueioConfigurada, LidaDaConfiguracaoEAplicadaNaConexao)
{
    BancoTeste::PreparaAmbiente();
    using namespace modGeral;
    const QString usuario = vgUsuarioBanco, senha = vgSenhaBanco, servidor = vgServidorBanco, caminho = vgCaminhoBanco;
    const int espera = vgEsperaBloqueio;
    struct Caso {
        const char* gravado;  // nullptr: no value
        int esperado;
    } casos[] = {{nullptr, kEsperaBloqueioPadrao}, {"3", 3}, {"0", kEsperaBloqueioPadrao},
                 {"abc", kEsperaBloqueioPadrao}, {"600", 60}};
    for (const auto& c : casos) {
        if (c.gravado)
            GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_ESPERA"), QLatin1String(c.gravado));
        else
            ApagaConfigTeste(QStringLiteral("Geral"), QStringLiteral("AC_ESPERA"));
        LeConfiguracaoBanco();
        EXPECT_EQ(vgEsperaBloqueio, c.esperado) << (c.gravado ? c.gravado : "(none)");
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("espera"));
            modData::ConfiguraConexao(d);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("espera"));
        EXPECT_EQ(modData::EsperaBloqueio(), c.esperado);
    }
    ApagaConfigTeste(QStringLiteral("Geral"), QStringLiteral("AC_ESPERA"));
    vgUsuarioBanco = usuario;
    vgSenhaBanco = senha;
    vgServidorBanco = servidor;
    vgCaminhoBanco = caminho;
    vgEsperaBloqueio = espera;
    modData::DefineEsperaBloqueio(espera);
}
