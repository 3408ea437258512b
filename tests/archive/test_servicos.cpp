// Backup and restore through the services API: Debian's gbak reads our backups, a
// damaged backup is refused with the live file untouched, and a restored file that is
// newer or carries external code never replaces the live one.
#include "Banco.h"
#include "BancoTeste.h"
#include "Cabine.h"
#include "CopiaBanco.h"
#include "ExecucaoPropria.h"
#include "Dialeto.h"
#include "OutraEstacao.h"
#include "Textos.h"
#include "ServicosBanco.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <atomic>
#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <utime.h>

using namespace modArquivo;

namespace {

// Helpers shared by the tests below: SQL on the open connection, paths in the test database's
// folder, and reads through a separate connection. The usual path is a backup of the live database
// to b.fbk, a restore into another file, and then either a look at its contents or a call to
// VerificaRestaurado or TrocaBanco. Tests that hash or swap the live file close banco first and
// reopen it at the end to show that it still works.
class Servicos : public TesteComBanco
{
protected:
    // The ASSERT here returns from Exec alone: a failed statement marks the test as failed, but
    // the calling test runs on.
    void Exec(const QString& sql)
    {
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << " " << q.lastError().text().toStdString();
    }
    QString Em(const char* nome) { return QDir(banco->pasta()).filePath(QString::fromUtf8(nome)); }
    // One value read from a database file on a connection of its own (through the server
    // when told).
    QVariant Valor(const QString& arquivo, const QString& sql, bool peloServidor = false)
    {
        // Qt keeps connections by name, and adding one under a name in use replaces the old one,
        // so each read gets a fresh name.
        const QString nome = QUuid::createUuid().toString();
        QVariant v;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", nome);
            db.setDatabaseName(arquivo);
            db.setUserName("SYSDBA");
            // With a host name the attachment goes through the server and needs its credentials;
            // without one the file is opened by path as SYSDBA.
            if (peloServidor) {
                QString usuario, senha;
                EXPECT_TRUE(ServidorFirebird::Credenciais(usuario, senha));
                db.setHostName("localhost");
                db.setUserName(usuario);
                db.setPassword(senha);
            }
            db.setConnectOptions("ISC_DPB_LC_CTYPE=WIN1252");
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            // A failed query or an empty result leaves v invalid, which reads as an empty string
            // or 0 in the caller's comparison.
            if (q.exec(sql) && q.next())
                v = q.value(0);
            db.close();
        }
        // Only after the inner block has destroyed db and the query: Qt warns of a connection
        // still in use if either is alive when it is removed.
        QSqlDatabase::removeDatabase(nome);
        return v;
    }
};

// The backup is a file of this computer whichever engine made it (through the server,
// sent here by the server's service): Debian's gbak reads it, and it restores into a new
// database of the same engine, never over one that is there.
class ServicosNasVias : public Servicos, public ::testing::WithParamInterface<BancoTeste::Via>
{
protected:
    BancoTeste::Via via() const override { return GetParam(); }
};

TEST_P(ServicosNasVias, BackupIsRestoredByGbakAndByUs)
{
    const bool servidor = GetParam() == BancoTeste::Via::Servidor;
    // The doubled apostrophe is SQL's escape for one, so the stored name is D'Ávila. The
    // apostrophe and the accented letter both have to survive the backup and the restore.
    Exec(QString::fromUtf8("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Ana D''Ávila')"));
    Exec("ALTER SEQUENCE GEN_EQUIP RESTART WITH 41");
    const AcessoServico acesso = AcessoDaConexao(banco->db());
    EXPECT_EQ(acesso.servidor.isEmpty(), !servidor);
    ServicosBanco s(acesso);
    ASSERT_TRUE(s.Backup(banco->caminho(), Em("b.fbk"))) << s.erro().toStdString();

    QProcess gbak;
    // -c creates a new database from the backup. A separate process does it, so the backup is
    // proved readable without our own restore code.
    gbak.start("gbak", {"-c", "-user", "SYSDBA", Em("b.fbk"), Em("gbak.fdb")});
    ASSERT_TRUE(gbak.waitForFinished(120000));
    EXPECT_EQ(gbak.exitCode(), 0) << gbak.readAllStandardError().toStdString();
    EXPECT_EQ(Valor(Em("gbak.fdb"), "SELECT NOME FROM CLIENTES WHERE CODIGO='001'").toString(), QString::fromUtf8("Ana D'Ávila"));

    // Through the server the new database goes into the server's data folder, under a random name
    // so that runs do not collide; otherwise it stays in the test's folder.
    const QString novo = servidor ? QDir(ServidorFirebird::PastaDados())
                                        .filePath(QStringLiteral("quelmar-teste-novo-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)))
                                  : Em("novo.fdb");
    struct Remove {
        QString arquivo;
        // Runs at every exit from the test, a failed ASSERT's early return included, so the
        // restored file does not pile up in the server's data folder.
        ~Remove() { QFile::remove(arquivo); }
    } remove{novo};
    ASSERT_TRUE(s.Restaura(Em("b.fbk"), novo)) << s.erro().toStdString();
    QString erro;
    EXPECT_TRUE(VerificaRestaurado(novo, modData::VersaoPrograma(), &erro, acesso)) << erro.toStdString();
    EXPECT_EQ(Valor(novo, "SELECT NOME FROM CLIENTES WHERE CODIGO='001'", servidor).toString(), QString::fromUtf8("Ana D'Ávila"));
    // A step of 0 reads the generator without moving it. Its value lives outside the tables, so
    // intact rows alone would not show that it was restored.
    EXPECT_EQ(Valor(novo, "SELECT GEN_ID(GEN_EQUIP,0) FROM RDB$DATABASE", servidor).toLongLong(), 41);
    EXPECT_FALSE(Valor(novo, "SELECT VER_CON FROM O_T2_VERSAO", servidor).toString().isEmpty());
    // a restore never writes over an existing database, nor removes it
    EXPECT_FALSE(s.Restaura(Em("b.fbk"), novo));
    EXPECT_EQ(Valor(novo, "SELECT NOME FROM CLIENTES WHERE CODIGO='001'", servidor).toString(), QString::fromUtf8("Ana D'Ávila"));
}

INSTANTIATE_TEST_SUITE_P(Vias, ServicosNasVias, ::testing::Values(BancoTeste::Via::Embutido, BancoTeste::Via::Servidor),
                         [](const ::testing::TestParamInfo<BancoTeste::Via>& i) {
                             return std::string(i.param == BancoTeste::Via::Servidor ? "Servidor" : "Embutido");
                         });

TEST_F(Servicos, DamagedBackupRefusedAndLiveFileUntouched)
{
    ServicosBanco s;
    ASSERT_TRUE(s.Backup(banco->caminho(), Em("b.fbk"))) << s.erro().toStdString();
    QFile f(Em("b.fbk"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    // Flips up to 4096 bytes from one third of the file on: in a file of 30000 bytes, positions
    // 10000 to 14095. XOR with a nonzero value changes every byte it touches, while the length and
    // the first third stay as they were, so the refusal has to come from the damaged content.
    for (int i = b.size() / 3; i < b.size() / 3 + 4096 && i < b.size(); ++i)
        b[i] = char(b[i] ^ 0xA5);
    // readAll left the position at the end; without the seek the write would append a second copy
    // and leave the original bytes in place.
    f.seek(0);
    f.write(b);
    f.close();
    // Both hashes are taken with the connection closed, so this connection's own writes cannot
    // account for a difference.
    banco->fecha();
    const QByteArray antes = HashArquivo(banco->caminho());
    EXPECT_FALSE(s.Restaura(Em("b.fbk"), Em("novo.fdb")));
    // A refused restore must not leave a partly built database behind either.
    EXPECT_FALSE(QFile::exists(Em("novo.fdb")));
    EXPECT_EQ(HashArquivo(banco->caminho()), antes);
    ASSERT_TRUE(banco->abre());
}

struct CasoVerificacao {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits or underscores.
    const char* nome;
    // Run on the live database before the backup, so the change travels inside the backup file;
    // null leaves the database as it is.
    const char* ddl;
    // What VerificaRestaurado must return. Backup and restore have to succeed in every case,
    // refused ones too, so that the refusal is the check's own.
    bool aceito;
};

class VerificacaoRestaurado : public Servicos, public ::testing::WithParamInterface<CasoVerificacao> {};

TEST_P(VerificacaoRestaurado, OnlyAPlainDatabaseOfOurVersionReplacesTheLiveOne)
{
    const CasoVerificacao& c = GetParam();
    if (c.ddl)
        Exec(QString::fromUtf8(c.ddl));
    ServicosBanco s;
    ASSERT_TRUE(s.Backup(banco->caminho(), Em("b.fbk"))) << s.erro().toStdString();
    ASSERT_TRUE(s.Restaura(Em("b.fbk"), Em("novo.fdb"))) << s.erro().toStdString();
    QString erro;
    EXPECT_EQ(VerificaRestaurado(Em("novo.fdb"), modData::VersaoPrograma(), &erro), c.aceito) << erro.toStdString();
}

// An ON CONNECT trigger runs at each attachment, so its mere presence is refused, even with an
// empty body. Likewise the external function is only declared, never called.
INSTANTIATE_TEST_SUITE_P(
    Casos, VerificacaoRestaurado,
    ::testing::Values(CasoVerificacao{"Igual", nullptr, true},
                      CasoVerificacao{"MaisNovo", "UPDATE O_T2_VERSAO SET VER_CON='002.000.000'", false},
                      CasoVerificacao{"GatilhoDeConexao", "CREATE TRIGGER TG_CONECTA ON CONNECT AS BEGIN END", false},
                      CasoVerificacao{"FuncaoExterna",
                                      "DECLARE EXTERNAL FUNCTION XABS INTEGER RETURNS INTEGER BY VALUE"
                                      " ENTRY_POINT 'abs' MODULE_NAME 'ib_udf'",
                                      false},
                      // a database this program would run on with a key unenforced, or that
                      // a start would take for a new one to be filled
                      CasoVerificacao{"IndiceInativo", "ALTER INDEX IX_MEDIDAS_CLIENTE INACTIVE", false},
                      CasoVerificacao{"SemLinhaDeVersao", "DELETE FROM O_T2_VERSAO", false}),
    [](const ::testing::TestParamInfo<CasoVerificacao>& i) { return std::string(i.param.nome); });

TEST_F(Servicos, ExclusiveUseRefusedWhileAnotherAttachmentExists)
{
    QString erro;
    EXPECT_TRUE(UsoExclusivo(banco->db(), &erro));
    {
        // The other attachment lasts as long as this object; the end of the block drops it, and
        // exclusive use must then be granted again.
        OutraEstacao outra(banco->caminho(), {}, false, -1);
        EXPECT_FALSE(UsoExclusivo(banco->db(), &erro));
        EXPECT_EQ(erro, TextoRes(410));
    }
    EXPECT_TRUE(UsoExclusivo(banco->db(), &erro));
}

TEST_F(Servicos, SwapKeepsTheOldFile)
{
    ServicosBanco s;
    ASSERT_TRUE(s.Backup(banco->caminho(), Em("b.fbk"))) << s.erro().toStdString();
    ASSERT_TRUE(s.Restaura(Em("b.fbk"), Em("novo.fdb"))) << s.erro().toStdString();
    banco->fecha();
    // Taken before the swap, because afterwards the same contents must be found under exchanged
    // paths: the old ones at the path returned in anterior, the new ones at the live path.
    const QByteArray velho = HashArquivo(banco->caminho());
    const QByteArray novo = HashArquivo(Em("novo.fdb"));
    QString anterior, erro;
    ASSERT_TRUE(TrocaBanco(banco->caminho(), Em("novo.fdb"), &anterior, &erro)) << erro.toStdString();
    EXPECT_EQ(HashArquivo(anterior), velho);
    EXPECT_EQ(HashArquivo(banco->caminho()), novo);
    // A finished swap leaves no note behind.
    EXPECT_FALSE(QFileInfo::exists(ArquivoTroca(banco->caminho())));
    EXPECT_TRUE(banco->abre());
}

// A disk too full for the swap's note: nothing is renamed, both files stay as they were,
// and no note is left for a start to act on.
TEST_F(Servicos, SwapRefusedWhenItsNoteCannotBeWritten)
{
    ServicosBanco s;
    ASSERT_TRUE(s.Backup(banco->caminho(), Em("b.fbk"))) << s.erro().toStdString();
    ASSERT_TRUE(s.Restaura(Em("b.fbk"), Em("novo.fdb"))) << s.erro().toStdString();
    banco->fecha();
    const QByteArray velho = HashArquivo(banco->caminho());
    const QByteArray novo = HashArquivo(Em("novo.fdb"));
    // no file of this process may grow: the note's first byte fails as on a full disk
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit antes{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &antes), 0);
    rlimit cheio = antes;
    // Only the soft limit drops. The hard limit stays, so the process may raise the soft one back
    // without privileges.
    cheio.rlim_cur = 0;
    // A write past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write just fails with an error, which TrocaBanco can report.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cheio), 0);
    QString anterior, erro;
    const bool trocou = TrocaBanco(banco->caminho(), Em("novo.fdb"), &anterior, &erro);
    // Restored before any expectation runs, since reopening the database or writing test output to
    // a file may need a file to grow.
    setrlimit(RLIMIT_FSIZE, &antes);
    EXPECT_FALSE(trocou);
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(HashArquivo(banco->caminho()), velho);
    EXPECT_EQ(HashArquivo(Em("novo.fdb")), novo);
    EXPECT_FALSE(QFileInfo::exists(ArquivoTroca(banco->caminho())));
    // No live file was set aside under an "anterior" name.
    EXPECT_TRUE(QDir(banco->pasta()).entryList({QStringLiteral("*.anterior-*")}).isEmpty());
    EXPECT_TRUE(banco->abre());
}

// The backup into a cabinet, packed as the engine writes it: the cabinet is the one the
// program makes of the finished backup file, byte for byte, and its backup restores.
TEST_F(Servicos, BackupCabinetIsTheOneOfTheFinishedFile)
{
    // The test creates neither folder; BackupEmCabine has to make what it needs.
    const QString destino = Em("destino");
    const QString trabalho = Em("trabalho");
    Andamento andamento;
    const std::atomic<bool> parar{false};
    const DesfechoCopia d = BackupEmCabine({}, banco->caminho(), trabalho, QStringLiteral("WT_1.DDB"), destino,
                                           andamento, parar);
    ASSERT_TRUE(d.ok) << d.erro.toStdString();
    const QString cab = QDir(destino).filePath(QStringLiteral("WT_1.DDB"));
    EXPECT_EQ(QDir(destino).entryList(QDir::Files), QStringList{QStringLiteral("WT_1.DDB")});
    EXPECT_TRUE(QDir(trabalho).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // the backup file back, dated as its entry says (UTC, seconds halved)
    Cabine::Extracao ex;
    QString erro;
    ASSERT_TRUE(Cabine::Extrai(cab, {QStringLiteral("WT_1.FBK")}, Em("x"), &ex, &erro)) << erro.toStdString();
    const QString fbk = ex.arquivos.value(QStringLiteral("WT_1.FBK"));
    QFile f(cab);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray cabeca = f.read(64);
    ASSERT_EQ(cabeca.size(), 64);
    // Little-endian 16-bit read. The casts to quint8 keep bytes from 0x80 up from being
    // sign-extended over the other half.
    auto u16 = [&cabeca](int i) { return int(quint8(cabeca[i])) | int(quint8(cabeca[i + 1])) << 8; };
    // With a 36-byte header and one 8-byte folder record, the first file entry starts at byte 44;
    // its date is at offset 10 and its time at offset 12.
    const int data = u16(44 + 10), hora = u16(44 + 12);
    tm quando{};
    // The packed year counts from 1980 and tm_year from 1900, and tm_mon starts at 0. For example,
    // 23946 gives 46, 12 and 10: tm_year 126, tm_mon 11, day 10, which is 10 December 2026.
    quando.tm_year = (data >> 9) + 80;
    quando.tm_mon = ((data >> 5) & 15) - 1;
    quando.tm_mday = data & 31;
    quando.tm_hour = hora >> 11;
    quando.tm_min = (hora >> 5) & 63;
    // Five bits hold the seconds in steps of two, so 17:30:05 is stored as 2 and comes back as
    // 17:30:04.
    quando.tm_sec = (hora & 31) * 2;
    // timegm reads the fields as UTC; mktime would shift them by the local time zone.
    const time_t t = timegm(&quando);
    utimbuf tempos{t, t};
    // The reference cabinet stores its file's date, so the extracted backup needs the same one or
    // the two cabinets would differ in those bytes.
    ASSERT_EQ(utime(QFile::encodeName(fbk).constData(), &tempos), 0);
    ASSERT_TRUE(Cabine::Cria(Em("referencia.DDB"), {fbk}, &erro)) << erro.toStdString();
    QFile r(Em("referencia.DDB"));
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.seek(0));
    // Compared as a plain condition, so a mismatch does not print two whole cabinets.
    EXPECT_TRUE(f.readAll() == r.readAll());

    ServicosBanco s;
    ASSERT_TRUE(s.Restaura(fbk, Em("devolvido.fdb"))) << s.erro().toStdString();
    EXPECT_EQ(Valor(Em("devolvido.fdb"), QStringLiteral("SELECT VER_CON FROM O_T2_VERSAO")),
              Valor(banco->caminho(), QStringLiteral("SELECT VER_CON FROM O_T2_VERSAO")));
}

// Whatever stops the backup (the engine's failure, a cancel, the disk refusing the rest),
// no cabinet is left at the destination or in the working folder, and the cause is said.
TEST_F(Servicos, BackupThatFailsLeavesNoCabinet)
{
    const QString destino = Em("destino");
    const QString trabalho = Em("trabalho");
    // A folder that was never created lists as empty, so this also holds when the backup stops
    // before making it.
    auto nada = [&] {
        EXPECT_TRUE(QDir(destino).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << QDir(destino).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
        EXPECT_TRUE(QDir(trabalho).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << QDir(trabalho).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    };
    Andamento andamento;
    {
        SCOPED_TRACE("the engine fails");
        const std::atomic<bool> parar{false};
        const DesfechoCopia d = BackupEmCabine({}, Em("nao-existe.fdb"), trabalho, QStringLiteral("WT_1.DDB"), destino,
                                               andamento, parar);
        EXPECT_FALSE(d.ok);
        EXPECT_FALSE(d.erro.isEmpty());
        nada();
    }
    {
        SCOPED_TRACE("cancelled");
        // Set before the call, so the cancel is already pending when the backup starts.
        const std::atomic<bool> parar{true};
        const DesfechoCopia d = BackupEmCabine({}, banco->caminho(), trabalho, QStringLiteral("WT_1.DDB"), destino,
                                               andamento, parar);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.falha, FalhaServico::Cancelado);
        nada();
    }
    {
        SCOPED_TRACE("another archive of that name at the destination");
        ASSERT_TRUE(QDir().mkpath(destino));
        QFile outro(QDir(destino).filePath(QStringLiteral("WT_1.DDB")));
        // The five bytes written here must still be there after the refusal: the existing archive
        // is neither replaced nor removed.
        ASSERT_TRUE(outro.open(QIODevice::WriteOnly) && outro.write("outro") == 5);
        outro.close();
        const std::atomic<bool> parar{false};
        const DesfechoCopia d = BackupEmCabine({}, banco->caminho(), trabalho, QStringLiteral("WT_1.DDB"), destino,
                                               andamento, parar);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.erro, TextoRes(20661).arg(QDir(destino).filePath(QStringLiteral("WT_1.DDB")))) << d.erro.toStdString();
        EXPECT_EQ(QDir(destino).entryList(QDir::Files), QStringList{QStringLiteral("WT_1.DDB")});
        ASSERT_TRUE(outro.open(QIODevice::ReadOnly));
        EXPECT_EQ(outro.readAll(), QByteArray("outro"));
        outro.close();
        // Removed by the test itself, because nada expects an empty destination here and after the
        // later case.
        ASSERT_TRUE(outro.remove());
        nada();
    }
    // no file of the process may pass 64 KiB (its own process: the engine's files too)
    EmExecucaoPropria([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits both become 65536 bytes. An unprivileged process cannot raise a
        // hard limit again, so this would hamper everything that ran after it in the test's own
        // process.
        rlimit cheio{64 << 10, 64 << 10};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cheio), 0);
        const std::atomic<bool> parar{false};
        const DesfechoCopia d = BackupEmCabine({}, banco->caminho(), trabalho, QStringLiteral("WT_1.DDB"), destino,
                                               andamento, parar);
        EXPECT_FALSE(d.ok);
        // Nobody asked to stop, so the failure must not be reported as a cancel.
        EXPECT_NE(d.falha, FalhaServico::Cancelado);
        EXPECT_FALSE(d.erro.isEmpty());
        nada();
    });
    // Checked again from the test's own process, once the limited run is over, since both work on
    // the same folders.
    nada();
}

}  // namespace
