// The start after a backup's restore that was stopped half-way. Embedded, the swap of the
// two files killed at each of its steps (a shim kills the process at the rename chosen):
// the start finishes the swap when the new file checks whole, undoes it otherwise, says
// which, and never offers a new database while a whole one sits beside. Through the
// server, as the site's own user, the workstation killed during the restore beside, over
// the live database and during the put-back, and its way to the server dropped in the
// middle of the stream: the start never opens what the restore left unfinished, says so,
// and puts the kept copy back when the user agrees. Each time the program opens on a whole
// database, the former one or the restored one, and which one is read from its rows.
#include "ArranqueTeste.h"
#include "Banco.h"
#include "Caminhos.h"
#include "Cabine.h"
#include "CopiaBanco.h"
#include "EscritorCabine.h"
#include "Filhos.h"
#include "Revezamento.h"
#include "ServicosBanco.h"
#include "UsuarioDoSite.h"
#include "shell/Textos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <signal.h>

#include <optional>

using namespace modArquivo;

namespace {

// Which database is which: a client row that names it.
void Nomeia(QSqlDatabase db, const QString& nome)
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE OR INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('901','%1') MATCHING (CODIGO)")
                           .arg(nome)))
        << q.lastError().text().toStdString();
}

QString Nome(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT NOME FROM CLIENTES WHERE CODIGO='901'")) || !q.next())
        return QStringLiteral("(none: %1)").arg(q.lastError().text());
    return q.value(0).toString().trimmed();
}

qint64 Contagem(QSqlDatabase db, const char* tabela)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(tabela)) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Every index of the database active.
qint64 IndicesInativos(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0"
                               " AND COALESCE(RDB$INDEX_INACTIVE,0)<>0"))
        || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// The part of a text before its first argument.
QString Inicio(int texto) { return TextoRes(texto).section(QStringLiteral("%1"), 0, 0); }

QStringList Textos(const DialogosRoteiro& d)
{
    QStringList r;
    for (const auto& m : d.mostradas())
        r << m.texto;
    return r;
}

// --- embedded: the swap of the two files ---

struct CasoTroca {
    const char* nome;
    const char* mata;  // where the shim kills the swap; none: a restore beside stopped (a partial file)
    bool estraga;      // the restored file damaged before the start
    bool semNota;      // the swap's note gone (a run of an older program)
    const char* fica;  // the database the program opens
    int texto;         // what the start says
};

void PrintTo(const CasoTroca& c, std::ostream* os) { *os << c.nome; }

class TrocaInterrompida : public ::testing::TestWithParam<CasoTroca> {};

TEST_P(TrocaInterrompida, ArranqueConcluiOuDesfazEDiz)
{
    const CasoTroca& c = GetParam();
    ProgramaNoBancoTeste programa;
    ASSERT_TRUE(programa.banco.ok()) << programa.banco.erro().toStdString();
    const QString vivo = programa.banco.caminho();
    const QString novo = ArquivoRestaurando(vivo);
    const QString fbk = QDir(programa.banco.pasta()).filePath(QStringLiteral("copia.fbk"));
    ASSERT_NO_FATAL_FAILURE(Nomeia(programa.banco.db(), QStringLiteral("RESTAURADO")));
    ServicosBanco s;
    ASSERT_TRUE(s.Backup(vivo, fbk)) << s.erro().toStdString();
    ASSERT_NO_FATAL_FAILURE(Nomeia(programa.banco.db(), QStringLiteral("ANTERIOR")));
    programa.banco.fecha();
    ASSERT_TRUE(s.Restaura(fbk, novo)) << s.erro().toStdString();

    const QDir pasta = QFileInfo(vivo).dir();
    const QString padraoAnterior = QFileInfo(vivo).fileName() + QStringLiteral(".anterior-*");
    if (c.mata) {
        QProcess filho;
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUELMAR_RENOMEIA_MATA));
        amb.insert(QStringLiteral("QUELMAR_MATA_RENOMEACAO"), QString::fromLatin1(c.mata));
        filho.setProcessEnvironment(amb);
        MorreComOTeste(filho);
        filho.start(QStringLiteral(QUELMAR_RESTAURACAO_FILHO), {QStringLiteral("troca"), vivo, novo});
        ASSERT_TRUE(filho.waitForFinished(60000));
        ASSERT_EQ(filho.exitStatus(), QProcess::CrashExit) << filho.readAllStandardOutput().toStdString();
        // stopped where it was meant to
        const bool primeira = QByteArray(c.mata) != "antes:1";
        const bool segunda = QByteArray(c.mata) == "depois:2";
        ASSERT_EQ(QFileInfo::exists(vivo), !primeira || segunda);
        ASSERT_EQ(QFileInfo::exists(novo), !segunda);
        ASSERT_EQ(pasta.entryList({padraoAnterior}, QDir::Files).size(), primeira ? 1 : 0);
        ASSERT_TRUE(QFileInfo::exists(ArquivoTroca(vivo)));
    } else {
        // what a restore beside leaves when it is stopped: part of a file
        QFile f(novo);
        ASSERT_TRUE(f.resize(f.size() / 2));
    }
    if (c.estraga) {
        QFile f(novo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(0);
        f.write(QByteArray(16384, '\x5a'));
    }
    if (c.semNota) {
        ASSERT_TRUE(QFile::remove(ArquivoTroca(vivo)));
    }

    ASSERT_NO_FATAL_FAILURE(programa.prepara());
    {
        Aplicacao a;
        ASSERT_TRUE(a.inicia()) << Textos(programa.dialogos).join('\n').toStdString();
        const QStringList ditos = Textos(programa.dialogos);
        EXPECT_TRUE(std::any_of(ditos.begin(), ditos.end(), [&](const QString& t) { return t.startsWith(Inicio(c.texto)); }))
            << ditos.join('\n').toStdString();
        // no question about a new database
        EXPECT_FALSE(ditos.join('\n').contains(TextoRes(9061).left(20))) << ditos.join('\n').toStdString();
        EXPECT_EQ(Nome(modData::vgConexao()).toStdString(), c.fica);
        EXPECT_EQ(IndicesInativos(modData::vgConexao()), 0);
        if (a.principal())
            a.principal()->fechaPorCodigo();
    }
    FechaBanco();
    EXPECT_FALSE(QFileInfo::exists(novo));
    EXPECT_FALSE(QFileInfo::exists(ArquivoTroca(vivo)));
    // the former database kept beside when the restored one stays
    EXPECT_EQ(pasta.entryList({padraoAnterior}, QDir::Files).size(), QByteArray(c.fica) == "RESTAURADO" ? 1 : 0)
        << pasta.entryList().join(' ').toStdString();
    for (const QString& f : pasta.entryList({padraoAnterior}, QDir::Files))
        QFile::remove(pasta.filePath(f));
}

INSTANTIATE_TEST_SUITE_P(
    Embutido, TrocaInterrompida,
    ::testing::Values(CasoTroca{"AntesDaPrimeira", "antes:1", false, false, "ANTERIOR", 22035},
                      CasoTroca{"EntreAsDuas", "depois:1", false, false, "RESTAURADO", 22034},
                      CasoTroca{"EntreAsDuasSemNota", "depois:1", false, true, "RESTAURADO", 22034},
                      CasoTroca{"EntreAsDuasNovoEstragado", "depois:1", true, false, "ANTERIOR", 22035},
                      CasoTroca{"DepoisDaSegunda", "depois:2", false, false, "RESTAURADO", 22034},
                      CasoTroca{"RestauroAoLadoParado", nullptr, false, false, "ANTERIOR", 22035}),
    [](const ::testing::TestParamInfo<CasoTroca>& i) { return std::string(i.param.nome); });

// A workstation killed during a backup leaves the cabinet it was writing at the
// destination under its working name: the next start removes it, and only it. Killed as
// the cabinet takes its name, or just after, the finished cabinet stays.
struct CasoBackupMorto {
    const char* nome;
    const char* mata;  // where the shim kills the backup
    bool cabine;       // the finished cabinet is at the destination
};

void PrintTo(const CasoBackupMorto& c, std::ostream* os) { *os << c.nome; }

class BackupMorto : public ::testing::TestWithParam<CasoBackupMorto> {};

TEST_P(BackupMorto, ArranqueTiraOQueFicouPelaMetade)
{
    const CasoBackupMorto& c = GetParam();
    ProgramaNoBancoTeste programa;
    ASSERT_TRUE(programa.banco.ok()) << programa.banco.erro().toStdString();
    programa.banco.fecha();
    QTemporaryDir destino;
    // another workstation's cabinet being written into the same folder, and a file of the
    // user's that only looks like one: neither is the killed run's
    for (const char* alheio : {"WT_OUTRA.DDB.part", "notas.part"}) {
        QFile f(QDir(destino.path()).filePath(QLatin1String(alheio)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    }
    const QString trabalho = Caminhos::trabalho();
    QProcess filho;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUELMAR_RENOMEIA_MATA));
    amb.insert(QStringLiteral("QUELMAR_MATA_RENOMEACAO"), QString::fromLatin1(c.mata));
    filho.setProcessEnvironment(amb);
    MorreComOTeste(filho);
    filho.start(QStringLiteral(QUELMAR_RESTAURACAO_FILHO),
                {QStringLiteral("backup"), programa.banco.caminho(), trabalho, QStringLiteral("WT_1.DDB"), destino.path()});
    ASSERT_TRUE(filho.waitForFinished(120000));
    ASSERT_EQ(filho.exitStatus(), QProcess::CrashExit) << filho.readAllStandardOutput().toStdString();
    const QString cabine = QDir(destino.path()).filePath(QStringLiteral("WT_1.DDB"));
    // stopped where it was meant to
    ASSERT_EQ(QFileInfo::exists(cabine + QStringLiteral(".part")), !c.cabine);
    ASSERT_EQ(QFileInfo::exists(cabine), c.cabine);

    ASSERT_NO_FATAL_FAILURE(programa.prepara());
    {
        Aplicacao a;
        ASSERT_TRUE(a.inicia()) << Textos(programa.dialogos).join('\n').toStdString();
        if (a.principal())
            a.principal()->fechaPorCodigo();
    }
    FechaBanco();
    QStringList esperados{QStringLiteral("WT_OUTRA.DDB.part"), QStringLiteral("notas.part")};
    if (c.cabine)
        esperados << QStringLiteral("WT_1.DDB");
    QStringList ficaram = QDir(destino.path()).entryList(QDir::Files);
    std::sort(esperados.begin(), esperados.end());
    std::sort(ficaram.begin(), ficaram.end());
    EXPECT_EQ(ficaram.join(' ').toStdString(), esperados.join(' ').toStdString());
    // and no note of it left in the working folder
    EXPECT_TRUE(QDir(trabalho).entryList({QStringLiteral("part-*"), QStringLiteral("bkp-*")}).isEmpty())
        << QDir(trabalho).entryList().join(' ').toStdString();
    if (c.cabine) {
        QString erro;
        EXPECT_TRUE(ConfereCabine(cabine, &erro)) << erro.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Embutido, BackupMorto,
                         ::testing::Values(CasoBackupMorto{"AoTomarONome", "antes:1", false},
                                           CasoBackupMorto{"DepoisDeTomarONome", "depois:1", true}),
                         [](const ::testing::TestParamInfo<CasoBackupMorto>& i) { return std::string(i.param.nome); });

// A database with an index left inactive (a restore that failed before it built its
// indexes, by whatever tool) runs with its keys unenforced: the start says so and does not
// open it; the user declines the settings and the program ends.
TEST(ArranqueRecusa, BancoComIndiceInativo)
{
    ProgramaNoBancoTeste programa;
    ASSERT_TRUE(programa.banco.ok()) << programa.banco.erro().toStdString();
    {
        QSqlQuery q(programa.banco.db());
        ASSERT_TRUE(q.exec(QStringLiteral("ALTER INDEX IX_MEDIDAS_CLIENTE INACTIVE"))) << q.lastError().text().toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(programa.prepara());
    programa.dialogos.defineSemRoteiro(Dialogos::Nao);
    bool mostrado = true;
    {
        Aplicacao a;
        mostrado = a.inicia();
        if (mostrado && a.principal())
            a.principal()->fechaPorCodigo();
    }
    FechaBanco();
    EXPECT_FALSE(mostrado);
    const QStringList ditos = Textos(programa.dialogos);
    ASSERT_FALSE(ditos.isEmpty());
    EXPECT_EQ(ditos.first().toStdString(),
              TextoRes(22038).arg(programa.banco.caminho(), QStringLiteral("um banco de dados com 1 índices inativos")).toStdString());
}

// --- through the server ---

enum class Parada { Estacao, Rede, Recolocacao };

struct CasoRestauroParado {
    const char* nome;
    int etapa;         // the step (its text) where it stops
    Parada parada;     // the workstation killed, its way to the server dropped, or both in turn
    const char* fica;  // the database the program opens
    int texto;         // what the start says first (0: nothing)
    bool semBanco;     // the server then has no database at that path (stopped between the
                       // drop and the new database), only the workstation's note names the copy
};

void PrintTo(const CasoRestauroParado& c, std::ostream* os) { *os << c.nome; }

class RestauroNoServidorParado : public ::testing::TestWithParam<CasoRestauroParado>
{
protected:
    void TearDown() override
    {
        FechaBanco();
        if (!caminhoSite.isEmpty() && usuario) {
            ServicosBanco site(AcessoServico{QStringLiteral("localhost"), usuario->nome, usuario->senha});
            site.Remove(caminhoSite);
            site.Remove(caminhoSite + QStringLiteral(".restaurando"));
            const QFileInfo vivo(caminhoSite);
            for (const QString& f : QDir(vivo.path()).entryList({vivo.fileName() + QStringLiteral("*")}, QDir::Files))
                QFile::remove(QDir(vivo.path()).filePath(f));
        }
        usuario.reset();
    }

    // Until no attachment is left on the site's database (a service the killed workstation
    // started may still run on the server): true when it is quiet.
    bool EsperaServidorQuieto()
    {
        QString u, senha;
        if (!ServidorFirebird::Credenciais(u, senha))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 100000) {
            qint64 outras = -1;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("quieto"));
                db.setHostName(QStringLiteral("localhost"));
                db.setDatabaseName(caminhoSite);
                db.setUserName(u);
                db.setPassword(senha);
                if (db.open()) {
                    QSqlQuery q(db);
                    if (q.exec(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID<>CURRENT_CONNECTION"
                                              " AND MON$SYSTEM_FLAG=0"))
                        && q.next())
                        outras = q.value(0).toLongLong();
                } else if (db.lastError().nativeErrorCode() == QLatin1String("335544344")) {
                    outras = 0;  // not there
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("quieto"));
            if (outras == 0)
                return true;
            QThread::msleep(500);
        }
        return false;
    }

    QString caminhoSite;
    std::unique_ptr<UsuarioDoSite> usuario;
};

TEST_P(RestauroNoServidorParado, ArranqueNuncaAbreOInacabadoERecoloca)
{
    const CasoRestauroParado& c = GetParam();
    QUELMAR_PEDE_SERVIDOR();
    BancoTeste banco(QString(), BancoTeste::Via::Servidor);
    ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
    // rows enough for each step to last a few seconds
    {
        QSqlQuery q(banco.db());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','A')")));
        for (int e = 1; e <= 4; ++e)
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (%1,'KM4100T','%2')").arg(e).arg(100 + e)));
        ASSERT_TRUE(q.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 120000) DO BEGIN "
            "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,DEM_ATIVA,CONS_ATIVO) VALUES "
            "(MOD(:I,4)+1,'001',DATEADD(15 * (:I / 4) MINUTE TO TIMESTAMP '2025-01-01 00:00:00'),'01',"
            ":I/7.0,:I/3.0,:I*1.5,:I*1.001); I = I + 1; END END")))
            << q.lastError().text().toStdString();
    }
    const qint64 medidas = Contagem(banco.db(), "MEDIDAS");
    ASSERT_NO_FATAL_FAILURE(Nomeia(banco.db(), QStringLiteral("RESTAURADO")));
    QTemporaryDir pasta;
    const QString fbk = QDir(pasta.path()).filePath(QStringLiteral("FB_TESTE.fbk"));
    ServicosBanco admin(AcessoDaConexao(banco.db()));
    ASSERT_TRUE(admin.Backup(banco.caminho(), fbk)) << admin.erro().toStdString();
    const QString cabine = QDir(pasta.path()).filePath(QStringLiteral("FB_TESTE.DDK"));
    QString erro;
    ASSERT_TRUE(Cabine::Cria(cabine, {fbk}, &erro)) << erro.toStdString();

    // the site's database, owned by the site's user, named as the former one
    usuario = std::make_unique<UsuarioDoSite>(banco.db());
    ASSERT_TRUE(usuario->ok()) << usuario->erro.toStdString();
    caminhoSite = QDir(ServidorFirebird::PastaDados())
                      .filePath(QStringLiteral("quelmar-parado-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
    const AcessoServico acessoSite{QStringLiteral("localhost"), usuario->nome, usuario->senha};
    {
        ServicosBanco site(acessoSite);
        ASSERT_TRUE(site.Restaura(fbk, caminhoSite)) << site.erro().toStdString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("site"));
        db.setHostName(QStringLiteral("localhost"));
        db.setDatabaseName(caminhoSite);
        db.setUserName(usuario->nome);
        db.setPassword(usuario->senha);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        ASSERT_NO_FATAL_FAILURE(Nomeia(db, QStringLiteral("ANTERIOR")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("site"));
    banco.fecha();

    // the workstation's restore, through a way to the server of the test's own
    Revezamento caminho;
    ASSERT_TRUE(caminho.inicia());
    QProcess estacao;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(QStringLiteral("QUELMAR_TESTE_SENHA"), usuario->senha);
    estacao.setProcessEnvironment(amb);
    estacao.setProcessChannelMode(QProcess::SeparateChannels);
    MorreComOTeste(estacao);
    // the workstation's own settings name the server as its next start does; only a way to
    // the server the test drops goes through the test's relay
    const QString servidorEstacao =
        c.parada == Parada::Estacao ? QStringLiteral("localhost") : QStringLiteral("localhost/%1").arg(caminho.porta);
    estacao.start(QStringLiteral(QUELMAR_RESTAURACAO_FILHO),
                  {QStringLiteral("restaura"), servidorEstacao, usuario->nome, caminhoSite,
                   modData::VersaoPrograma(), cabine, Caminhos::trabalho()});
    ASSERT_TRUE(estacao.waitForStarted(10000));
    // Follows its steps; at the case's one (past its first megabyte when it streams), stops it.
    QByteArray saida;
    bool parado = false, recolocando = false;
    QElapsedTimer t;
    t.start();
    auto etapa = [&](int texto, qint64 minimo) {
        const QList<QByteArray> linhas = saida.split('\n');
        for (const QByteArray& l : linhas) {
            const QList<QByteArray> p = l.split(' ');
            if (p.size() == 3 && p[0] == "etapa" && p[1].toInt() == texto && p[2].toLongLong() >= minimo)
                return true;
        }
        return false;
    };
    const qint64 minimo = c.etapa == 22024 || c.etapa == 22026 || c.etapa == 22040 ? qint64(1) << 20 : 0;
    while (!parado && t.elapsed() < 90000 && estacao.state() == QProcess::Running) {
        estacao.waitForReadyRead(50);
        saida += estacao.readAllStandardOutput();
        if (c.parada == Parada::Recolocacao && !recolocando && etapa(22026, qint64(1) << 20)) {
            // the stream over the live database broken; the way back at once for the put-back
            caminho.derruba();
            ASSERT_TRUE(caminho.inicia());
            recolocando = true;
        }
        if (c.parada == Parada::Recolocacao ? etapa(22032, 0) : etapa(c.etapa, minimo)) {
            if (c.parada == Parada::Rede)
                caminho.derruba();
            else
                estacao.kill();
            parado = true;
        }
    }
    ASSERT_TRUE(parado) << saida.toStdString();
    ASSERT_TRUE(estacao.waitForFinished(120000));
    saida += estacao.readAllStandardOutput();
    caminho.derruba();
    ASSERT_TRUE(EsperaServidorQuieto());
    if (c.semBanco) {
        ServicosBanco site(acessoSite);
        ASSERT_TRUE(site.Remove(caminhoSite)) << site.erro().toStdString();
        const QFileInfo vivo(caminhoSite);
        const QStringList kept = QDir(vivo.path()).entryList({vivo.fileName() + QStringLiteral(".anterior-*.fbk")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        // as the wizard notes it before the restore over the database
        AnotaRestauracaoPendente(acessoSite, caminhoSite, QDir(vivo.path()).filePath(kept.first()));
    }

    // killed during the restore beside the database: that one is left on the server's disk
    const QString aoLado = ArquivoRestaurando(caminhoSite);
    if (c.etapa == 22024) {
        ASSERT_TRUE(QFileInfo::exists(aoLado));
    }

    // The next start of the program on that workstation, the operator answering Yes.
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_USER"), usuario->nome);
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_PASS"), CifraSenha(usuario->senha));
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_SERVIDOR"), QStringLiteral("localhost"));
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), caminhoSite);
    modGeral::vgIniciado = false;
    DialogosRoteiro dialogos(true);
    dialogos.defineSemRoteiro(Dialogos::Sim);
    {
        Aplicacao a;
        ASSERT_TRUE(a.inicia()) << Textos(dialogos).join('\n').toStdString() << "\n" << saida.toStdString();
        const QStringList ditos = Textos(dialogos);
        if (c.texto == 0) {
            EXPECT_TRUE(ditos.isEmpty()) << ditos.join('\n').toStdString();
        } else {
            ASSERT_FALSE(ditos.isEmpty()) << saida.toStdString();
            EXPECT_TRUE(ditos.first().startsWith(Inicio(c.texto))) << ditos.join('\n').toStdString();
            if (c.texto == 22037) {
                EXPECT_TRUE(ditos.value(1).startsWith(Inicio(22039))) << ditos.join('\n').toStdString();
            }
        }
        QSqlDatabase db = modData::vgConexao();
        EXPECT_EQ(Nome(db).toStdString(), c.fica) << saida.toStdString();
        EXPECT_EQ(Contagem(db, "MEDIDAS"), medidas);
        EXPECT_EQ(IndicesInativos(db), 0);
        if (a.principal())
            a.principal()->fechaPorCodigo();
    }
    FechaBanco();
    // nothing a killed restore made beside the database is left
    EXPECT_FALSE(QFileInfo::exists(aoLado));
    // and the start after it says nothing more
    const MarcaRestauracao m = LeMarcaRestauracao(acessoSite, caminhoSite);
    EXPECT_FALSE(m.presente) << m.anterior.toStdString();
    EXPECT_TRUE(RestauracaoPendente(acessoSite, caminhoSite).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Servidor, RestauroNoServidorParado,
    ::testing::Values(CasoRestauroParado{"MortaNoRestauroAoLado", 22024, Parada::Estacao, "ANTERIOR", 0},
                      CasoRestauroParado{"MortaAoMarcarOBackup", 22040, Parada::Estacao, "ANTERIOR", 0},
                      CasoRestauroParado{"MortaAoGuardarOAnterior", 22025, Parada::Estacao, "ANTERIOR", 22033},
                      CasoRestauroParado{"MortaSobreOVivo", 22026, Parada::Estacao, "ANTERIOR", 22037},
                      CasoRestauroParado{"RedeCaiSobreOVivo", 22026, Parada::Rede, "ANTERIOR", 22037},
                      CasoRestauroParado{"MortaNaRecolocacao", 22032, Parada::Recolocacao, "ANTERIOR", 22037},
                      CasoRestauroParado{"SemBancoSobreOVivo", 22026, Parada::Estacao, "ANTERIOR", 22037, true}),
    [](const ::testing::TestParamInfo<CasoRestauroParado>& i) { return std::string(i.param.nome); });

}  // namespace
