// The collector service and a site's database a restore needs, as a site meets them: the
// database on the Firebird server owned by the site's own user (no administrator), the
// real service program and the program's real start.
//  - A restore over the live database killed half-way, then the machine boots: the
//    service never opens what the restore left (it says so and waits, it does not end or
//    restart); a desktop that cannot look at the database (another program holds the one
//    attachment the engine lets in) says so and keeps its note of the kept copy; the next
//    start puts the copy back while the service runs, and the service takes the database
//    again after.
//  - A workstation asks for the database alone (the restore wizard does): the service lets
//    go of it, a restore over it works while the service runs, and the service takes the
//    restored database again.
//  - The restore wizard opened while the service holds the database: its window goes on,
//    saying what it waits for, until the service lets go.
//  - The structure adapted while the service runs (at the start, after a newer program came;
//    Otimizar from the menu): the service lets go of the database for it and takes it again.
#include "ArranqueTeste.h"
#include "Banco.h"
#include "BancoTeste.h"
#include "Configuracao.h"
#include "Cabine.h"
#include "CopiaBanco.h"
#include "Filhos.h"
#include "ServicosBanco.h"
#include "UsuarioDoSite.h"
#include "shell/Textos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QWizard>

#include <csignal>
#include <functional>
#include <memory>

using namespace modArquivo;

void RegistraJanelasArquivo();

namespace {

QString NomeNoSite(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT NOME FROM CLIENTES WHERE CODIGO='901'")) || !q.next())
        return QStringLiteral("(none: %1)").arg(q.lastError().text());
    return q.value(0).toString().trimmed();
}

bool EscreveArquivoServico(const QString& caminho, const QByteArray& dados, QFile::Permissions permissoes)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size())
        return false;
    f.close();
    return f.setPermissions(permissoes);
}

// The service program, its settings and password in a folder of its own.
class ServicoEmTeste
{
public:
    ServicoEmTeste(const QString& banco, const QString& usuario, const QString& senha)
    {
        const QString arqSenha = pasta_.path() + QStringLiteral("/senha");
        EscreveArquivoServico(arqSenha, senha.toUtf8() + '\n', QFile::ReadOwner | QFile::WriteOwner);
        conf_ = pasta_.path() + QStringLiteral("/coletor.conf");
        EscreveArquivoServico(conf_,
                "[Banco]\nServidor=localhost\nBanco=" + banco.toUtf8() + "\nUsuario=" + usuario.toUtf8()
                    + "\nArquivoSenha=" + arqSenha.toUtf8() + "\n[Coleta]\nModoTeste=1\n",
                QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        p_.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert(QStringLiteral("STATE_DIRECTORY"), pasta_.path());
        amb.remove(QStringLiteral("JOURNAL_STREAM"));
        amb.remove(QStringLiteral("NOTIFY_SOCKET"));
        p_.setProcessEnvironment(amb);
        MorreComOTeste(p_);
        p_.start(QStringLiteral(QUELMAR_COLETOR), {QStringLiteral("--config"), conf_});
        p_.waitForStarted(10000);
    }
    ~ServicoEmTeste()
    {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }
    QString saida()
    {
        p_.waitForReadyRead(20);
        saida_ += p_.readAll();
        return QString::fromUtf8(saida_);
    }
    // Until its output has the text (how many times at least), within limiteMs.
    bool espera(const QString& texto, int limiteMs, int vezes = 1)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < limiteMs) {
            if (saida().count(texto) >= vezes)
                return true;
            if (p_.state() != QProcess::Running)
                return saida().count(texto) >= vezes;
            QThread::msleep(100);
        }
        return false;
    }
    bool rodando() const { return p_.state() == QProcess::Running; }
    int termina()
    {
        ::kill(pid_t(p_.processId()), SIGTERM);
        if (!p_.waitForFinished(20000))
            return -1;
        saida_ += p_.readAll();
        return p_.exitStatus() == QProcess::NormalExit ? p_.exitCode() : -2;
    }

private:
    QTemporaryDir pasta_;
    QString conf_;
    QProcess p_;
    QByteArray saida_;
};

// The site: its database on the server, owned by its own user, named "ANTERIOR", with
// rows enough for a restore's steps to last; a backup of it named "RESTAURADO" in a cabinet.
class SiteNoServidor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QUELMAR_PEDE_SERVIDOR();
        banco = std::make_unique<BancoTeste>(QString(), BancoTeste::Via::Servidor);
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','A')")));
        for (int e = 1; e <= 4; ++e)
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (%1,'KM4100T','%2')").arg(e).arg(100 + e)));
        ASSERT_TRUE(q.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 120000) DO BEGIN "
            "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,DEM_ATIVA,CONS_ATIVO) VALUES "
            "(MOD(:I,4)+1,'001',DATEADD(15 * (:I / 4) MINUTE TO TIMESTAMP '2025-01-01 00:00:00'),'01',"
            ":I/7.0,:I/3.0,:I*1.5,:I*1.001); I = I + 1; END END")))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('901','RESTAURADO')")));
        q.finish();
        const QString fbk = QDir(pasta.path()).filePath(QStringLiteral("FB_TESTE.fbk"));
        ServicosBanco admin(AcessoDaConexao(banco->db()));
        ASSERT_TRUE(admin.Backup(banco->caminho(), fbk)) << admin.erro().toStdString();
        cabine = QDir(pasta.path()).filePath(QStringLiteral("FB_TESTE.DDK"));
        QString erro;
        ASSERT_TRUE(Cabine::Cria(cabine, {fbk}, &erro)) << erro.toStdString();
        usuario = std::make_unique<UsuarioDoSite>(banco->db());
        ASSERT_TRUE(usuario->ok()) << usuario->erro.toStdString();
        site = QDir(ServidorFirebird::PastaDados())
                   .filePath(QStringLiteral("quelmar-exame-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
        acesso = AcessoServico{QStringLiteral("localhost"), usuario->nome, usuario->senha};
        ServicosBanco s(acesso);
        ASSERT_TRUE(s.Restaura(fbk, site)) << s.erro().toStdString();
        ASSERT_TRUE(Abre(QStringLiteral("site")));
        QSqlQuery n(QSqlDatabase::database(QStringLiteral("site")));
        ASSERT_TRUE(n.exec(QStringLiteral("UPDATE CLIENTES SET NOME='ANTERIOR' WHERE CODIGO='901'")));
        n.finish();
        Fecha(QStringLiteral("site"));
        banco->fecha();
    }
    void TearDown() override
    {
        FechaBanco();
        if (!site.isEmpty() && usuario) {
            ServicosBanco s(acesso);
            s.Remove(site);
            s.Remove(ArquivoRestaurando(site));
            const QFileInfo vivo(site);
            for (const QString& f : QDir(vivo.path()).entryList({vivo.fileName() + QStringLiteral("*")}, QDir::Files))
                QFile::remove(QDir(vivo.path()).filePath(f));
        }
        usuario.reset();
        banco.reset();
    }
    // A connection of the test's own to the site's database, as its owner.
    bool Abre(const QString& nome)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nome);
        db.setHostName(QStringLiteral("localhost"));
        db.setDatabaseName(site);
        db.setUserName(usuario->nome);
        db.setPassword(usuario->senha);
        return db.open();
    }
    void Fecha(const QString& nome)
    {
        QSqlDatabase::database(nome, false).close();
        QSqlDatabase::removeDatabase(nome);
    }
    // The other attachments to the site's database (the service's), seen by its owner.
    qint64 Outras()
    {
        qint64 n = -1;
        if (Abre(QStringLiteral("outras"))) {
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("outras")));
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID<>CURRENT_CONNECTION"
                                      " AND MON$SYSTEM_FLAG=0 AND MON$REMOTE_PROCESS CONTAINING 'quelmar-coletor'"))
                && q.next())
                n = q.value(0).toLongLong();
        }
        Fecha(QStringLiteral("outras"));
        return n;
    }
    bool Ate(const std::function<bool()>& c, int limiteMs)
    {
        QElapsedTimer t;
        t.start();
        while (!c()) {
            if (t.elapsed() > limiteMs)
                return false;
            QThread::msleep(250);
        }
        return true;
    }
    // The workstation's restore in a process of its own; killed at the step given (its text,
    // past its first megabyte), or run to its end (0). Its output.
    QByteArray Restaura(int etapa)
    {
        QProcess estacao;
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert(QStringLiteral("QUELMAR_TESTE_SENHA"), usuario->senha);
        estacao.setProcessEnvironment(amb);
        MorreComOTeste(estacao);
        estacao.start(QStringLiteral(QUELMAR_RESTAURACAO_FILHO),
                      {QStringLiteral("restaura"), QStringLiteral("localhost"), usuario->nome, site,
                       modData::VersaoPrograma(), cabine, trabalho.path()});
        estacao.waitForStarted(10000);
        QByteArray saida;
        QElapsedTimer t;
        t.start();
        while (estacao.state() == QProcess::Running && t.elapsed() < 180000) {
            estacao.waitForReadyRead(50);
            saida += estacao.readAllStandardOutput();
            if (etapa == 0)
                continue;
            for (const QByteArray& l : saida.split('\n')) {
                const QList<QByteArray> p = l.split(' ');
                if (p.size() == 3 && p[0] == "etapa" && p[1].toInt() == etapa && p[2].toLongLong() >= (1 << 20)) {
                    estacao.kill();
                    break;
                }
            }
        }
        estacao.waitForFinished(120000);
        return saida + estacao.readAllStandardOutput();
    }

    std::unique_ptr<BancoTeste> banco;
    std::unique_ptr<UsuarioDoSite> usuario;
    QTemporaryDir pasta, trabalho;
    QString cabine, site;
    AcessoServico acesso;
};

// The program's start on this workstation, as its user, with the operator's answers.
struct ResultadoInicio {
    bool mostrado = false;
    QStringList ditos;
    QString nome;
};

// naJanela: what the operator does once the main window is shown, before it closes.
ResultadoInicio IniciaPrograma(const AcessoServico& acesso, const QString& site, Dialogos::Resposta resposta,
                               const std::function<void(Aplicacao&)>& naJanela = {})
{
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_USER"), acesso.usuario);
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_PASS"), CifraSenha(acesso.senha));
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_SERVIDOR"), QStringLiteral("localhost"));
    GravaConfig(QStringLiteral("Geral"), QStringLiteral("AC_BANCO"), site);
    modGeral::vgIniciado = false;
    DialogosRoteiro dialogos(true);
    dialogos.defineSemRoteiro(resposta);
    ResultadoInicio r;
    {
        Aplicacao a;
        r.mostrado = a.inicia();
        if (r.mostrado && naJanela)
            naJanela(a);
        r.mostrado = r.mostrado && modData::vgConexao().isOpen();
        for (const auto& m : dialogos.mostradas())
            r.ditos << m.texto;
        if (r.mostrado)
            r.nome = NomeNoSite(modData::vgConexao());
        if (a.principal())
            a.principal()->fechaPorCodigo();
    }
    FechaBanco();
    return r;
}

TEST_F(SiteNoServidor, ServicoEsperaORestauroInacabadoEORecolocadoComEleRodando)
{
    // the restore over the live database killed half-way; the workstation had noted the copy
    const QByteArray restauro = Restaura(22026);
    MarcaRestauracao m;
    bool anexado = false;
    QString erro;
    ASSERT_TRUE(Ate([&] { m = LeMarcaRestauracao(acesso, site, &anexado, &erro); return anexado && m.inacabada(); }, 60000))
        << restauro.toStdString() << "\n" << erro.toStdString() << " presente " << m.presente << " ocupado " << m.ocupado;
    ASSERT_TRUE(m.desligado);
    AnotaRestauracaoPendente(acesso, site, m.anterior);

    // the machine boots: the service starts first, sees what the restore left and waits
    ServicoEmTeste servico(site, usuario->nome, usuario->senha);
    ASSERT_TRUE(servico.espera(QStringLiteral("não terminou"), 30000)) << servico.saida().toStdString();
    QThread::sleep(12);  // a re-examination later it still waits, running, never attached for work
    EXPECT_TRUE(servico.rodando()) << servico.saida().toStdString();
    EXPECT_FALSE(servico.saida().contains(QStringLiteral(" aberto"))) << servico.saida().toStdString();
    EXPECT_EQ(servico.saida().count(QStringLiteral("não terminou")), 1) << servico.saida().toStdString();

    // A desktop whose look at the database finds the one attachment taken (the test holds
    // it here): it says so, opens nothing and keeps its note of the kept copy.
    ASSERT_TRUE(Ate([&] { return Abre(QStringLiteral("segura")); }, 30000));
    {
        // (the settings it then offers declined: the program ends)
        const ResultadoInicio i = IniciaPrograma(acesso, site, Dialogos::Nao);
        EXPECT_FALSE(i.mostrado);
        ASSERT_FALSE(i.ditos.isEmpty());
        EXPECT_TRUE(i.ditos.first().startsWith(TextoRes(22046).section(QStringLiteral("%1"), 0, 0)))
            << i.ditos.join('\n').toStdString();
    }
    EXPECT_EQ(RestauracaoPendente(acesso, site).toStdString(), m.anterior.toStdString());
    Fecha(QStringLiteral("segura"));

    // the next start: "Sim, recolocar" while the service runs
    {
        const ResultadoInicio i = IniciaPrograma(acesso, site, Dialogos::Sim);
        EXPECT_TRUE(i.mostrado) << i.ditos.join('\n').toStdString();
        ASSERT_GE(i.ditos.size(), 2) << i.ditos.join('\n').toStdString();
        EXPECT_TRUE(i.ditos.value(1).startsWith(TextoRes(22039).section(QStringLiteral("%1"), 0, 0)))
            << i.ditos.join('\n').toStdString();
        EXPECT_EQ(i.nome.toStdString(), "ANTERIOR");
    }
    EXPECT_TRUE(RestauracaoPendente(acesso, site).isEmpty());
    EXPECT_TRUE(servico.rodando());
    // the service takes the database again
    EXPECT_TRUE(servico.espera(QStringLiteral("pode ser usado de novo"), 40000)) << servico.saida().toStdString();
    EXPECT_TRUE(Ate([&] { return Outras() > 0; }, 20000));
    EXPECT_EQ(servico.termina(), 0) << servico.saida().toStdString();
}

TEST_F(SiteNoServidor, ServicoSoltaOBancoParaORestauroEOTomaDepois)
{
    ServicoEmTeste servico(site, usuario->nome, usuario->senha);
    ASSERT_TRUE(servico.espera(QStringLiteral(" aberto."), 30000)) << servico.saida().toStdString();
    ASSERT_TRUE(Ate([&] { return Outras() > 0; }, 20000));
    // as the restore wizard asks when it opens
    QString erro;
    ASSERT_TRUE(PedeUsoExclusivo(acesso, site, kValidadePedidoExclusivo, &erro)) << erro.toStdString();
    EXPECT_TRUE(Ate([&] { return Outras() == 0; }, 20000)) << servico.saida().toStdString();
    EXPECT_TRUE(servico.saida().contains(QStringLiteral("pediu o uso exclusivo"))) << servico.saida().toStdString();
    // the restore over it, while the service runs
    const QByteArray saida = Restaura(0);
    ASSERT_TRUE(saida.contains("\nok ")) << saida.toStdString();
    ASSERT_TRUE(Abre(QStringLiteral("depois")));
    EXPECT_EQ(NomeNoSite(QSqlDatabase::database(QStringLiteral("depois"))).toStdString(), "RESTAURADO");
    Fecha(QStringLiteral("depois"));
    // the restored database asks nothing: the service takes it again
    EXPECT_TRUE(servico.espera(QStringLiteral("pode ser usado de novo"), 40000)) << servico.saida().toStdString();
    EXPECT_TRUE(Ate([&] { return Outras() > 0; }, 20000));
    EXPECT_TRUE(servico.rodando());
    EXPECT_EQ(servico.termina(), 0) << servico.saida().toStdString();
}

// The restore wizard opened from the menu while the service holds the database: until the
// service lets go, the wizard's first page says what it waits for, in the program's
// language, its buttons but Cancel off, and the window goes on answering; then it goes
// on as always (nothing said against it). Cancelled there, the request goes and the
// service takes the database again.
TEST_F(SiteNoServidor, AssistenteDeRestauroEsperaOServicoComAJanelaViva)
{
    struct Caso {
        int lingua;
        const char* espera;
    } casos[] = {
        {0, "Aguardando o serviço de coleta automática (quelmar-coletor) liberar o banco de dados..."},
        {30000, "Esperando que el servicio de colecta automática (quelmar-coletor) libere la base de datos..."},
    };
    RegistraJanelasArquivo();  // the program's menu reaches the restore wizard
    ServicoEmTeste servico(site, usuario->nome, usuario->senha);
    ASSERT_TRUE(servico.espera(QStringLiteral(" aberto."), 30000)) << servico.saida().toStdString();
    struct Lingua {
        ~Lingua() { GravaConfig(QStringLiteral("Seleção"), QStringLiteral("Linggem"), QStringLiteral("0")); }
    } lingua;
    int vez = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lingua);
        ++vez;
        ASSERT_TRUE(Ate([&] { return Outras() > 0; }, 40000)) << servico.saida().toStdString();
        GravaConfig(QStringLiteral("Seleção"), QStringLiteral("Linggem"), QString::number(c.lingua));
        bool aberto = false, esperou = false, botoesParados = true, soltou = false;
        qint64 maiorPausa = 0;
        QString visto;
        const ResultadoInicio i = IniciaPrograma(acesso, site, Dialogos::Sim, [&](Aplicacao& a) {
            // the window's events while the wizard waits: a timer of 25 ms on its thread
            QElapsedTimer relogio;
            qint64 ultimo = 0;
            bool esperando = false;
            QTimer vigia;
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                const qint64 agora = relogio.elapsed();
                if (esperando)
                    maiorPausa = std::max(maiorPausa, agora - ultimo);
                ultimo = agora;
                auto* w = qobject_cast<QWizard*>(QApplication::activeModalWidget());
                auto* rotulo = w ? w->findChild<QLabel*>(QStringLiteral("lbEspera")) : nullptr;
                esperando = rotulo && rotulo->isVisible();
                if (!esperando)
                    return;
                esperou = true;
                visto = rotulo->text();
                botoesParados = botoesParados && !w->button(QWizard::NextButton)->isEnabled()
                                && w->button(QWizard::CancelButton)->isEnabled();
            });
            QTimer::singleShot(0, a.principal(), [&] {
                auto* w = qobject_cast<QWizard*>(QApplication::activeModalWidget());
                for (int n = 0; !w && n < 100; ++n) {
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                    w = qobject_cast<QWizard*>(QApplication::activeModalWidget());
                }
                if (!w)
                    return;
                aberto = true;
                // the wait as the wizard opens, then its end: the page no longer says it
                // waits, Next is there again
                QElapsedTimer t;
                t.start();
                while (t.elapsed() < 10000 && w->isVisible() && !esperou)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                while (t.elapsed() < 40000 && w->isVisible()
                       && (w->findChild<QLabel*>(QStringLiteral("lbEspera"))->isVisible()
                           || !w->button(QWizard::NextButton)->isEnabled()))
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
                soltou = w->isVisible() && Outras() == 0;
                if (w->isVisible())
                    w->reject();
            });
            relogio.start();
            vigia.start(25);
            a.principal()->acao(QStringLiteral("mnuRestaura"))->trigger();
            vigia.stop();
        });
        EXPECT_TRUE(i.mostrado) << i.ditos.join('\n').toStdString();
        ASSERT_TRUE(aberto);
        EXPECT_TRUE(esperou);
        EXPECT_EQ(visto.toStdString(), c.espera);
        EXPECT_TRUE(botoesParados);
        EXPECT_LE(maiorPausa, 500);
        EXPECT_TRUE(soltou) << servico.saida().toStdString();
        // the wizard's notice that it needs the database alone, and nothing else
        EXPECT_EQ(i.ditos.size(), 1) << i.ditos.join('\n').toStdString();
        EXPECT_EQ(servico.saida().count(QStringLiteral("pediu o uso exclusivo")), vez) << servico.saida().toStdString();
        EXPECT_FALSE(LeMarcaRestauracao(acesso, site).pedido());
        EXPECT_TRUE(servico.espera(QStringLiteral("pode ser usado de novo"), 40000, vez)) << servico.saida().toStdString();
    }
    EXPECT_TRUE(Ate([&] { return Outras() > 0; }, 20000));
    EXPECT_EQ(servico.termina(), 0) << servico.saida().toStdString();
}

TEST_F(SiteNoServidor, AdaptacaoEOtimizarComOServicoRodando)
{
    struct Caso {
        const char* nome;
        bool peloMenu;  // Otimizar from the main window; otherwise the start finds an older structure
    } casos[] = {{"start", false}, {"Otimizar", true}};
    ServicoEmTeste servico(site, usuario->nome, usuario->senha);
    ASSERT_TRUE(servico.espera(QStringLiteral(" aberto."), 30000)) << servico.saida().toStdString();
    // the script's pauses between its statements, which only pace a server
    struct Pausas {
        std::function<void(int)> antes = modData::avisos().pausa;
        ~Pausas() { modData::avisos().pausa = antes; }
    } pausas;
    modData::avisos().pausa = [](int) {};
    int vez = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++vez;
        ASSERT_TRUE(Ate([&] { return Outras() > 0; }, 40000)) << servico.saida().toStdString();
        if (!c.peloMenu) {
            ASSERT_TRUE(Abre(QStringLiteral("versao")));
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("versao")));
            ASSERT_TRUE(q.exec(QStringLiteral("UPDATE O_T2_VERSAO SET VER_CON='000.000.000'")));
            q.finish();
            Fecha(QStringLiteral("versao"));
        }
        const ResultadoInicio i = IniciaPrograma(acesso, site, Dialogos::Sim, [&](Aplicacao& a) {
            if (c.peloMenu)
                a.principal()->acao(QStringLiteral("mnuForcaAdap"))->trigger();
        });
        EXPECT_TRUE(i.mostrado) << i.ditos.join('\n').toStdString() << servico.saida().toStdString();
        EXPECT_FALSE(i.ditos.contains(TextoRes(9093))) << i.ditos.join('\n').toStdString();
        EXPECT_EQ(servico.saida().count(QStringLiteral("pediu o uso exclusivo")), vez) << servico.saida().toStdString();
        ASSERT_TRUE(Abre(QStringLiteral("versao")));
        {
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("versao")));
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT VER_CON FROM O_T2_VERSAO")) && q.next());
            EXPECT_EQ(q.value(0).toString().trimmed().toStdString(), modData::VersaoPrograma().toStdString());
        }
        Fecha(QStringLiteral("versao"));
        // the request went with the change: the service takes the database again
        EXPECT_FALSE(LeMarcaRestauracao(acesso, site).pedido());
        EXPECT_TRUE(servico.espera(QStringLiteral("pode ser usado de novo"), 40000, vez)) << servico.saida().toStdString();
    }
    EXPECT_TRUE(Ate([&] { return Outras() > 0; }, 20000));
    EXPECT_TRUE(servico.rodando());
    EXPECT_EQ(servico.termina(), 0) << servico.saida().toStdString();
}

// A request left by a workstation that was killed lasts its validity, not for ever.
TEST_F(SiteNoServidor, PedidoDeEstacaoMortaExpira)
{
    ServicoEmTeste servico(site, usuario->nome, usuario->senha);
    ASSERT_TRUE(servico.espera(QStringLiteral(" aberto."), 30000)) << servico.saida().toStdString();
    ASSERT_TRUE(PedeUsoExclusivo(acesso, site, std::chrono::seconds(8)));
    ASSERT_TRUE(Ate([&] { return Outras() == 0; }, 20000)) << servico.saida().toStdString();
    EXPECT_TRUE(servico.espera(QStringLiteral("pode ser usado de novo"), 40000)) << servico.saida().toStdString();
    EXPECT_TRUE(Ate([&] { return Outras() > 0; }, 20000));
    EXPECT_EQ(servico.termina(), 0) << servico.saida().toStdString();
}

}  // namespace
