/*
 * Runs the collector as a child process against a database of the test's own and simulated meters,
 * then observes it through its exit status, output, systemd notifications, process tree and the
 * rows it stores. SetUp makes the database; the Medidor methods start a simulator or hold a
 * refused port, and write the meter's rows; NovoServico writes a settings file, and the service
 * runs only once inicia is called on it. Espera then polls the database until a condition holds.
 * The fixture owns the services, simulators and database, and TearDown ends the services before it
 * drops the database.
 */
#pragma once
// The collector service's tests' fixture: the program itself (quelmar-coletor) with its
// settings in a folder of its own, against a database on the Firebird server, and the
// simulated meters it collects.
#include "ConfigColetor.h"
#include "EstacaoPrograma.h"
#include "MedidorSimulado.h"
#include "PonteUnidades.h"

#include "BancoTeste.h"
#include "Dialeto.h"
#include "Filhos.h"
#include "MensagemRes.h"
#include "PortaRecusada.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace Coletor;

// Given to the simulators as --passo, so that all meters share one spacing. The 15 written as
// COLETA_INTER in the EQUIP rows is a literal of its own, which a change here does not reach.
constexpr int kPassoS = 900;

// A pair of pseudoterminals (socat's), linked as a and b in a folder of the test's own: one
// end for the simulated meter, the other for the service. It ends with the test.
struct ParSocat {
    QTemporaryDir pasta;
    // Both paths are built from pasta, which therefore has to stay declared before them.
    const QString a = pasta.path() + QStringLiteral("/a"), b = pasta.path() + QStringLiteral("/b");
    QProcess socat;
    ~ParSocat()
    {
        socat.terminate();
        socat.waitForFinished(5000);
    }
    // Both ends there (within 10 s).
    bool inicia()
    {
        MorreComOTeste(socat);
        // raw and echo=0 keep the terminals from altering or echoing bytes, so binary frames reach
        // the other end as sent.
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
        if (!socat.waitForStarted(10000))
            return false;
        QElapsedTimer t;
        t.start();
        // A started socat has not necessarily made its links yet, so they are polled for. exists()
        // follows a link, and a link without its terminal does not count.
        while (t.elapsed() < 10000 && !(QFileInfo::exists(a) && QFileInfo::exists(b)))
            QThread::msleep(50);
        return QFileInfo::exists(a) && QFileInfo::exists(b);
    }
};

// What the service tells systemd (what systemctl status shows), on a socket of the test's
// own given to it as NOTIFY_SOCKET.
class Notificacoes {
public:
    Notificacoes()
    {
        caminho_ = pasta_.path() + QStringLiteral("/notify");
        // Non-blocking, so that le() can drain what has arrived and return instead of waiting for
        // the next message.
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray c = QFile::encodeName(caminho_);
        // The structure starts as zeros and the copy stops one byte short of the end, which keeps
        // the path zero-terminated.
        std::memcpy(a.sun_path, c.constData(), std::min<size_t>(size_t(c.size()), sizeof a.sun_path - 1));
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Notificacoes()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return ok_; }
    const QString& caminho() const { return caminho_; }
    // Every STATUS= so far, in order.
    const QStringList& estados()
    {
        // The returned reference is to the member itself: a later call of estados() or pronto()
        // may lengthen the list the caller holds.
        le();
        return estados_;
    }
    // READY=1 told so far (systemctl start returns at the first).
    bool pronto()
    {
        le();
        return pronto_;
    }

private:
    QTemporaryDir pasta_;
    QString caminho_;
    int fd_ = -1;
    bool ok_ = false;
    QStringList estados_;
    bool pronto_ = false;

    // Messages wait in the socket until someone asks, so both readers call this first. It stores
    // what it finds in estados_ and pronto_, which are never reset: a restart of the service adds
    // to the same list.
    void le()
    {
        char b[8192];
        ssize_t n = 0;
        // With nothing left recv gives -1 and the loop ends. One datagram may carry several lines:
        // "READY=1\nSTATUS=x" sets pronto_ and appends "x".
        while ((n = ::recv(fd_, b, sizeof b, 0)) > 0)
            for (const QString& l : QString::fromUtf8(b, n).split(u'\n')) {
                if (l.startsWith(QLatin1String("STATUS=")))
                    estados_ << l.mid(7);
                else if (l == QLatin1String("READY=1"))
                    pronto_ = true;
            }
    }
};


// Replaces the contents, then sets exactly these permissions whatever the umask gave. False when
// the file does not open, takes fewer bytes than given or refuses the permissions.
bool Escreve(const QString& caminho, const QByteArray& dados, QFile::Permissions permissoes)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(dados) != dados.size())
        return false;
    f.close();
    return f.setPermissions(permissoes);
}

// For the password file (0600). The settings file is readable by all (0644) and names only the
// password file's path.
constexpr QFile::Permissions kSoDono = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kTodosLeem = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// ---------------------------------------------------------------------------------------
// The program against the server.

// The service program with its settings in a folder of its own.
class Servico {
public:
    // Only writes the files; inicia() starts the program. extra lands right after ModoTeste=1, so
    // its lines belong to [Coleta] until it opens a section of its own, and each needs its
    // newline.
    Servico(const QString& servidor, const QString& banco, const QString& usuario, const QString& senha,
            const QByteArray& extra = {})
    {
        const QString arqSenha = pasta_.path() + QStringLiteral("/senha");
        Escreve(arqSenha, senha.toUtf8() + '\n', kSoDono);
        conf_ = pasta_.path() + QStringLiteral("/coletor.conf");
        Escreve(conf_,
                "[Banco]\nServidor=" + servidor.toUtf8() + "\nBanco=" + banco.toUtf8() + "\nUsuario=" + usuario.toUtf8()
                    + "\nArquivoSenha=" + arqSenha.toUtf8() + "\n[Coleta]\nModoTeste=1\n" + extra,
                kTodosLeem);
    }
    ~Servico() { mata(); }
    void inicia()
    {
        // Each start has a new QProcess, and replacing the old one kills it if it still runs.
        // Output not yet fetched by saida() or espera() goes with it, while saida_ keeps what was
        // fetched from earlier starts.
        p_ = std::make_unique<QProcess>();
        MorreComOTeste(*p_);
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        // The same folder at each start, so a restarted service finds the state its predecessor
        // left.
        amb.insert(QStringLiteral("STATE_DIRECTORY"), pasta_.path());
        // When the tests themselves run under systemd, these two describe the test's own output
        // and manager; inherited, they would mislead the service.
        amb.remove(QStringLiteral("JOURNAL_STREAM"));
        amb.remove(QStringLiteral("NOTIFY_SOCKET"));
        // Applied last, so a test's values win over the inherited ones and over the removals
        // above, as NOTIFY_SOCKET set to Notificacoes::caminho() needs.
        for (const auto& [chave, valor] : ambiente_)
            amb.insert(chave, valor);
        p_->setProcessEnvironment(amb);
        p_->setProcessChannelMode(QProcess::MergedChannels);
        p_->start(QStringLiteral(QUELMAR_COLETOR), {QStringLiteral("--config"), conf_});
        p_->waitForStarted(10000);
    }
    // Ends by itself (a fault) within limiteMs: its exit status, -1 when it did not.
    int espera(int limiteMs)
    {
        if (!p_->waitForFinished(limiteMs))
            return -1;
        saida_ += p_->readAll();
        // A crash or a death by signal gives -2, which keeps it apart from the exit codes and from
        // the -1 of a timeout.
        return p_->exitStatus() == QProcess::NormalExit ? p_->exitCode() : -2;
    }
    // The signal, and how long it took to end; its status.
    int sinal(int sinal, qint64* ms)
    {
        // Needs a running service: processId() is 0 otherwise, and kill() on 0 signals the
        // caller's whole process group. The clock starts before the signal, so *ms covers the
        // entire shutdown.
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p_->processId()), sinal);
        // A service that outlives the 20 s gives -1 and is left running; *ms is then about 20000.
        const int r = espera(20000);
        *ms = t.elapsed();
        return r;
    }
    // SIGKILL, so the service gets no chance to finish its work. Does nothing before the first
    // start or after an end; the wait makes sure the process is gone before the destructor removes
    // its folder.
    void mata()
    {
        if (p_ && p_->state() != QProcess::NotRunning) {
            p_->kill();
            p_->waitForFinished(5000);
        }
    }
    // This is QProcess's own view, which changes only in its waitFor calls or in a running event
    // loop; a loop on rodando() alone would not notice the end.
    bool rodando() const { return p_ && p_->state() == QProcess::Running; }
    qint64 pid() const { return p_ ? p_->processId() : 0; }
    QString saida()
    {
        // Without an event loop QProcess takes in output only while waiting, so this short wait is
        // what fetches it.
        if (p_ && p_->state() == QProcess::Running)
            p_->waitForReadyRead(50);
        if (p_)
            saida_ += p_->readAll();
        // The bytes are kept and decoded whole each time, so a character split between two reads
        // still comes out right.
        return QString::fromUtf8(saida_);
    }
    const QString& conf() const { return conf_; }
    // The service's state folder (kept across its starts).
    QString pasta() const { return pasta_.path(); }
    // A variable of the environment it is started with from the next start on.
    void ambiente(const QString& chave, const QString& valor) { ambiente_[chave] = valor; }

private:
    std::map<QString, QString> ambiente_;
    QTemporaryDir pasta_;
    QString conf_;
    std::unique_ptr<QProcess> p_;
    QByteArray saida_;
};

class Coletor : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUELMAR_PEDE_SERVIDOR();
        ASSERT_TRUE(ServidorFirebird::Credenciais(usuario_, senha_));
        banco_ = std::make_unique<BancoTeste>(QString(), BancoTeste::Via::Servidor);
        ASSERT_TRUE(banco_->ok()) << banco_->erro().toStdString();
        const QDateTime agora = QDateTime::currentDateTime();
        // The last full hour less one hour, as the end of the simulators' records: at 14:37 it is
        // 13:00, at 00:20 it is 23:00 of the day before.
        fim_ = QDateTime(agora.date(), QTime(agora.time().hour(), 0)).addSecs(-3600);
    }
    void TearDown() override
    {
        // Services go first, so that none is still collecting when its meters vanish or its
        // database is dropped.
        servicos_.clear();
        medidores_.clear();
        recusadas_.clear();
        banco_.reset();
    }

    // A meter: a simulator holding `registros` records (dead: a port that refuses
    // connections), registered and planned for the automatic collection.
    void Medidor(int codigo, int registros, bool morto = false, const QString& serial = {}, int semente = 0)
    {
        // A failed ASSERT here leaves only this method and the test goes on; a test that must stop
        // has to check HasFatalFailure().
        quint16 porta = 0;
        // The simulator and the EQUIP row get the same serial number, 300007 for codigo 7.
        const QString serie = QString::number(300000 + codigo);
        if (morto) {
            recusadas_.push_back(std::make_unique<PortaRecusada>());
            porta = recusadas_.back()->porta();
            ASSERT_NE(porta, 0);
        } else {
            auto m = std::make_unique<MedidorSimulado>();
            // The seed defaults to codigo, so meters differ unless a test passes one semente to
            // several; 0 counts as not given.
            QStringList args{"--modelo", "KM4300T", "--serie", serie, "--medidas", "1000:5399", "--gera",
                             QString::number(registros), "--semente", QString::number(semente ? semente : codigo), "--passo",
                             QString::number(kPassoS), "--fim", fim_.toString(Qt::ISODate), "--relogio", "agora",
                             "--tensao-nominal", "220", "--ponteira", "0", "--relacao-tp", "1", "--corrente", "80"};
            // serial is the device the simulator opens, such as one end of a ParSocat. The row
            // then has MEIO 'S' instead of 'T'.
            if (!serial.isEmpty())
                args << QStringLiteral("--serial") << serial;
            // inicia() returns once the simulator has printed its port, so porta() is valid only
            // after it.
            ASSERT_TRUE(m->inicia(args));
            porta = m->porta();
            medidores_.push_back(std::move(m));
        }
        QSqlError e;
        ASSERT_TRUE(ExecutaSQL(banco_->db(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, MEIO, ENDER, IP, PORTA, "
                                              "COLETA_AUTO, COLETA_INTER) VALUES (?, 'KM4300T', ?, 'Painel', ?, 1, '127.0.0.1', ?, 1, 15)"),
                               {codigo, serie, serial.isEmpty() ? QStringLiteral("T") : QStringLiteral("S"), int(porta)},
                               false, &e))
            << e.text().toStdString();
        ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (?)"), {codigo}, false, &e))
            << e.text().toStdString();
    }

    // A meter behind an active server (the simulator's), planned on the active server's
    // line: the server's port.
    quint16 MedidorNoServidorAtivo(int codigo, int registros)
    {
        // Returns a value, which rules out ASSERT_*; failures are recorded with ADD_FAILURE and
        // EXPECT_*, and 0 means the simulator did not come up.
        const QString serie = QString::number(300000 + codigo);
        auto m = std::make_unique<MedidorSimulado>();
        // With --servidor-ativo among the arguments, MedidorSimulado::inicia also waits for the
        // active server's line, from which portaAtivo() comes.
        if (!m->inicia({"--servidor-ativo", "0", "--modelo", "KM4300T", "--serie", serie, "--medidas", "1000:5399",
                        "--gera", QString::number(registros), "--semente", QString::number(codigo), "--passo",
                        QString::number(kPassoS), "--fim", fim_.toString(Qt::ISODate), "--relogio", "agora",
                        "--tensao-nominal", "220", "--ponteira", "0", "--relacao-tp", "1", "--corrente", "80"})) {
            ADD_FAILURE() << "the simulator's active server did not come up";
            return 0;
        }
        const quint16 porta = m->portaAtivo();
        medidores_.push_back(std::move(m));
        QSqlError e;
        // The row has neither IP nor PORTA, so the port is known only from the return value, which
        // the caller has to pass on.
        EXPECT_TRUE(ExecutaSQL(banco_->db(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, MEIO, ENDER, COLETA_AUTO, "
                                              "COLETA_INTER) VALUES (?, 'KM4300T', ?, 'Remota', 'A', 1, 1, 15)"),
                               {codigo, serie}, false, &e))
            << e.text().toStdString();
        EXPECT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (?)"), {codigo}, false, &e))
            << e.text().toStdString();
        return porta;
    }

    // A meter behind a gateway: a simulator answering unit id `ender`, reached through the
    // gateway's address.
    void MedidorNaPonte(int codigo, int registros, PonteUnidades& ponte, int ender, int semente = 0)
    {
        const QString serie = QString::number(300000 + codigo);
        auto m = std::make_unique<MedidorSimulado>();
        ASSERT_TRUE(m->inicia({"--modelo", "KM4300T", "--serie", serie, "--endereco", QString::number(ender), "--medidas",
                               "1000:5399", "--gera", QString::number(registros), "--semente",
                               QString::number(semente ? semente : codigo), "--passo", QString::number(kPassoS), "--fim",
                               fim_.toString(Qt::ISODate), "--relogio", "agora", "--tensao-nominal", "220", "--ponteira",
                               "0", "--relacao-tp", "1", "--corrente", "80"}));
        // The gateway's threads read this map without a lock, so every meter must be added before
        // the service first connects.
        ponte.unidade(ender, m->porta());
        medidores_.push_back(std::move(m));
        QSqlError e;
        // The row takes the gateway's port, not the simulator's, so ponte.escuta() must have
        // succeeded before. Meters of one gateway share IP and PORTA and differ in ENDER.
        ASSERT_TRUE(ExecutaSQL(banco_->db(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, LOCALIZACAO, MEIO, ENDER, IP, PORTA, "
                                              "COLETA_AUTO, COLETA_INTER) VALUES (?, 'KM4300T', ?, 'Painel', 'T', ?, "
                                              "'127.0.0.1', ?, 1, 15)"),
                               {codigo, serie, ender, int(ponte.porta())}, false, &e))
            << e.text().toStdString();
        ASSERT_TRUE(ExecutaSQL(banco_->db(), QStringLiteral("INSERT INTO REG_POS (COD_EQUIP) VALUES (?)"), {codigo}, false, &e))
            << e.text().toStdString();
    }

    Servico& NovoServico(const QByteArray& extra = {})
    {
        // Held by pointer, so the returned reference stays valid when more services are added.
        // Each has its own folder, but all use the same database.
        servicos_.push_back(std::make_unique<Servico>(QStringLiteral("localhost"), banco_->caminho(), usuario_, senha_, extra));
        return *servicos_.back();
    }

    // The first column of the first row, with valores bound to the question marks in order. -1
    // when there is no row or the query fails, which also fails the test; a NULL reads as 0.
    int Conta(const QString& sql, const QVariantList& valores = {})
    {
        QSqlQuery q(banco_->db());
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toInt() : -1;
    }
    int Linhas(int codigo) { return Conta(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=?"), {codigo}); }
    // Compared with Linhas, shows instants stored more than once: 4 instants stored twice each
    // give 8 rows but 4 here.
    int Instantes(int codigo)
    {
        return Conta(QStringLiteral("SELECT COUNT(DISTINCT DATA) FROM MEDIDAS WHERE COD_EQUIP=?"), {codigo});
    }
    QString Resultado(int codigo)
    {
        // Empty when the meter does not exist, the query fails or no result is stored yet.
        QSqlQuery q(banco_->db());
        q.prepare(QStringLiteral("SELECT COLETA_RESULT FROM EQUIP WHERE CODIGO=?"));
        q.addBindValue(codigo);
        // as a reader sees it (the row keeps what happened)
        return q.exec() && q.next() ? TextoDoGuardado(q.value(0).toString()) : QString();
    }
    // Waits (bounded) until cond holds; the database is read afresh each time.
    template <typename F>
    bool Espera(int limiteS, F cond)
    {
        // cond runs about every 200 ms and may run many times. The limit is checked only between
        // runs, so a slow cond can overshoot it, and a limit of 0 returns false without calling
        // cond.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < limiteS * 1000LL) {
            // Ends the transaction of the earlier queries, so that those in cond start a new one
            // and can see what the service has committed since.
            banco_->db().commit();
            if (cond())
                return true;
            QThread::msleep(200);
        }
        return false;
    }

    QString usuario_, senha_;
    std::unique_ptr<BancoTeste> banco_;
    QDateTime fim_;
    std::vector<std::unique_ptr<MedidorSimulado>> medidores_;
    std::vector<std::unique_ptr<PortaRecusada>> recusadas_;  // the dead meters' ports
    // Declared last and so destroyed first, which keeps the services ending before the database
    // even without TearDown.
    std::vector<std::unique_ptr<Servico>> servicos_;
};

// The service's workers: process number by the line each collects.
std::map<QString, qint64> Trabalhadores(qint64 servico)
{
    // Finds the children of servico by scanning /proc. A process may end between the listing and
    // the reads, so one that cannot be read is skipped. Should two workers name the same line,
    // only the last one listed is kept.
    std::map<QString, qint64> r;
    for (const QString& nome : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numero = false;
        const qint64 pid = nome.toLongLong(&numero);
        if (!numero)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The name may itself hold spaces or parentheses, hence the last ')'. From "4321 (nome) S
        // 4300 1" the rest is "S 4300 1", and field 1 is the parent, 4300.
        const QByteArray s = stat.readAll();
        // the parent is the second field after the program's name in parentheses
        const QList<QByteArray> campos = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (campos.size() < 2 || campos.at(1).toLongLong() != servico)
            continue;
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmd.open(QIODevice::ReadOnly))
            continue;
        // The arguments in cmdline are separated by zero bytes. A child without --linha, or with
        // nothing after it, is not counted as a worker.
        const QList<QByteArray> args = cmd.readAll().split('\0');
        const qsizetype i = args.indexOf("--linha");
        if (i >= 0 && i + 1 < args.size())
            r[QString::fromUtf8(args.at(i + 1))] = pid;
    }
    return r;
}

QString LinhaTcp(quint16 porta) { return QStringLiteral("T:127.0.0.1:%1").arg(porta); }

}  // namespace
