/*
 * Gives each test its own copy of a database whose structure is built only once. Modelo finds or
 * builds the template, the constructor copies it and points the modGeral globals at the copy, and
 * abre opens the main connection there. The destructor closes it and puts the globals back. Those
 * globals and the connection's name belong to the whole process, so only one BancoTeste at a time
 * can hold the main connection. The server route differs in where the copy lies, who owns it and
 * which credentials are used.
 */
#include "BancoTeste.h"

#include "Banco.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Estrutura.h"
#include "Globais.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace {

// Templates stay in this folder after the process ends, so later runs with the same script and
// version reuse them.
QString PastaModelos()
{
    QString base = qEnvironmentVariable("QUELMAR_BINARY_DIR");
    if (base.isEmpty())
        base = QStringLiteral(QUELMAR_BINARY_DIR_PADRAO);
    const QString pasta = QDir(base).filePath(QStringLiteral("testdb"));
    QDir().mkpath(pasta);
    return pasta;
}

}  // namespace

namespace ServidorFirebird {

bool Exigido() { return qEnvironmentVariableIntValue("QUELMAR_SERVIDOR_EXIGIDO") == 1; }

QString PastaDados() { return QStringLiteral("/var/lib/firebird/3.0/data"); }

bool Credenciais(QString& usuario, QString& senha)
{
    usuario = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    senha = qEnvironmentVariable("ISC_PASSWORD");
    if (!senha.isEmpty())
        return true;
    QFile f(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The quotes are optional: ISC_PASSWORD="abc" and ISC_PASSWORD=abc both give abc.
    const auto m = QRegularExpression(QStringLiteral("ISC_PASSWORD=\"?([^\"\\n]+)\"?")).match(QString::fromLocal8Bit(f.readAll()));
    senha = m.captured(1);
    return m.hasMatch();
}

// Checks in turn that the port answers, that credentials exist and that the data folder is
// writable, and returns the first reason found.
QString Falta()
{
    QTcpSocket s;
    // The same name the connection uses: a stock server may listen on [::1] only.
    s.connectToHost(QStringLiteral("localhost"), 3050);
    if (!s.waitForConnected(5000))
        return QStringLiteral("no Firebird server listening on localhost:3050");
    s.abort();
    QString usuario, senha;
    if (!Credenciais(usuario, senha))
        return QStringLiteral("no credentials for the Firebird server (ISC_PASSWORD, /etc/firebird/3.0/SYSDBA.password)");
    if (!QFileInfo(PastaDados()).isWritable())
        return QStringLiteral("cannot write test databases into the server's folder ") + PastaDados();
    return {};
}

}  // namespace ServidorFirebird

// The work is done once per process; the static folder keeps the paths in the environment valid
// for every later test.
void BancoTeste::PreparaAmbiente()
{
    static bool feito = false;
    if (feito)
        return;
    feito = true;
    static QTemporaryDir casa;  // lives for the whole process
    for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        const QString p = casa.path() + QLatin1Char('/') + QLatin1String(var);
        QDir().mkpath(p);
        qputenv(var, p.toLocal8Bit());
    }
    // Empty functions replace the pause and encerra, so code that calls them comes straight back
    // to the test.
    modData::avisos().pausa = [](int) {};
    modData::avisos().janelaProgresso = false;
    modData::avisos().encerra = [] {};
}

QString BancoTeste::PastaFonte()
{
    QString fonte = qEnvironmentVariable("QUELMAR_SOURCE_DIR");
    return fonte.isEmpty() ? QStringLiteral(QUELMAR_SOURCE_DIR_PADRAO) : fonte;
}

QString BancoTeste::ScriptPadrao()
{
    QString fonte = qEnvironmentVariable("QUELMAR_SOURCE_DIR");
    if (fonte.isEmpty())
        fonte = QStringLiteral(QUELMAR_SOURCE_DIR_PADRAO);
    return QDir(fonte).filePath(QStringLiteral("resources/KESTR.def"));
}

// Returns the finished template if there is one; otherwise builds it under a temporary name while
// holding the lock, and renames it at the end.
QString BancoTeste::Modelo(const QString& script, QString* erro)
{
    auto falha = [erro](const QString& texto) {
        if (erro)
            *erro = texto;
        return QString();
    };
    QFile f(script);
    if (!f.open(QIODevice::ReadOnly))
        return falha(QStringLiteral("cannot read ") + script);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(f.readAll());
    // The version is written into the template below, so a new version needs a new file even when
    // the script is unchanged.
    hash.addData(modData::VersaoPrograma().toLatin1());
    const QString nome = QString::fromLatin1(hash.result().toHex().left(16));
    const QString modelo = QDir(PastaModelos()).filePath(QStringLiteral("modelo-%1.fdb").arg(nome));

    // one process builds it; the others wait and then only copy
    QLockFile trava(modelo + QStringLiteral(".lock"));
    // Building may take longer than QLockFile's default of 30 seconds, after which a waiting
    // process could treat the lock as stale and start a second build.
    trava.setStaleLockTime(10 * 60 * 1000);
    if (!trava.lock())
        return falha(QStringLiteral("cannot lock ") + modelo);
    // Looked up only with the lock held, so a process that waited finds the file the other one
    // finished.
    if (QFileInfo::exists(modelo))
        return modelo;

    // The final name appears only once the structure is complete, so an interrupted build is never
    // taken for a template. The remove clears what an earlier process with the same id may have
    // left.
    const QString temporario = modelo + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    QFile::remove(temporario);
    // CriaBancoFDB gets its target through these globals, not as an argument, so they are borrowed
    // here and given back after the build.
    const QString servidor = modGeral::vgServidorBanco, caminho = modGeral::vgCaminhoBanco;
    modGeral::vgServidorBanco.clear();
    modGeral::vgCaminhoBanco = temporario;
    QString motivo;
    bool ok = CriaBancoFDB(&motivo);
    const QString conexao = QStringLiteral("modelo-testes");
    if (ok) {
        // A connection name of its own leaves the main connection alone during the build.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), conexao);
        modData::ConfiguraConexao(db);
        ok = db.open();
        if (!ok)
            motivo = db.lastError().text();
        if (ok) {
            // the caller's dialog service comes back afterwards
            Dialogos* antes = &Dialogos::atual();
            // Stands in for the caller's dialogs and keeps the messages shown, which become part
            // of motivo if the script fails.
            DialogosRoteiro roteiro;
            roteiro.defineSemRoteiro(Dialogos::Nao);
            Dialogos::instala(&roteiro);
            const ResultadoAdaptacao r =
                ExecutaAdaptacao(db, script, QStringLiteral("000.000.000"), true, nullptr);
            Dialogos::instala(antes);
            // The version is recorded only after the script has run without error and to its end.
            ok = r.ok && r.completo && CriaTabelaVersao(db) && GravaVersaoBD(db, modData::VersaoPrograma());
            if (!ok) {
                motivo = QStringLiteral("structure script failed");
                for (const auto& m : roteiro.mostradas())
                    motivo += QStringLiteral("\n") + m.texto;
            }
        }
        db.close();
    }
    // db is already out of scope here; Qt warns about removing a connection while a QSqlDatabase
    // still refers to it.
    QSqlDatabase::removeDatabase(conexao);
    // Restored before ok is looked at, so failure leaves the globals as they were too.
    modGeral::vgServidorBanco = servidor;
    modGeral::vgCaminhoBanco = caminho;
    if (!ok) {
        QFile::remove(temporario);
        return falha(motivo);
    }
    if (!QFile::rename(temporario, modelo))
        return falha(QStringLiteral("cannot rename the template"));
    return modelo;
}

// Any failure returns early with erro_ set and ok_ still false, so callers check ok() before using
// db().
BancoTeste::BancoTeste(const QString& script, Via via) : via_(via)
{
    PreparaAmbiente();
    // Saved before anything can fail, because the destructor restores all four even after an early
    // return.
    servidorAntes_ = modGeral::vgServidorBanco;
    caminhoAntes_ = modGeral::vgCaminhoBanco;
    usuarioAntes_ = modGeral::vgUsuarioBanco;
    senhaAntes_ = modGeral::vgSenhaBanco;
    const QString modelo = Modelo(script.isEmpty() ? ScriptPadrao() : script, &erro_);
    if (modelo.isEmpty())
        return;
    if (via == Via::Embutido) {
        caminho_ = QDir(pasta_.path()).filePath(QStringLiteral("teste.fdb"));
    } else {
        QString usuario, senha;
        if (!ServidorFirebird::Credenciais(usuario, senha)) {
            erro_ = ServidorFirebird::Falta();
            return;
        }
        servidor_ = QStringLiteral("localhost");
        modGeral::vgUsuarioBanco = usuario;
        modGeral::vgSenhaBanco = senha;
        // The server's folder is shared by all test processes, so the process id and 12 random hex
        // digits keep the names apart.
        caminho_ = QDir(ServidorFirebird::PastaDados())
                       .filePath(QStringLiteral("quelmar-teste-%1-%2.fdb")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
    }
    if (!QFile::copy(modelo, caminho_)) {
        erro_ = QStringLiteral("cannot copy the template to ") + caminho_;
        return;
    }
    if (via == Via::Embutido) {
        QFile::setPermissions(caminho_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else {
        // the server's own user opens it
        QFile::setPermissions(caminho_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::WriteGroup);
        // Giving a file to another user needs root's rights on Linux, so without them the server
        // route ends here with an error.
        const passwd* fb = ::getpwnam("firebird");
        if (!fb || ::chown(caminho_.toLocal8Bit().constData(), fb->pw_uid, fb->pw_gid) != 0) {
            erro_ = QStringLiteral("cannot hand ") + caminho_ + QStringLiteral(" to the server's user");
            return;
        }
    }
    modGeral::vgServidorBanco = servidor_;
    modGeral::vgCaminhoBanco = caminho_;
    ok_ = abre();
}

// The connection is closed before the file goes. The embedded copy disappears with pasta_, but the
// server's copy lies outside it and has to be removed by hand.
BancoTeste::~BancoTeste()
{
    fecha();
    if (via_ == Via::Servidor && !caminho_.isEmpty())
        QFile::remove(caminho_);
    modGeral::vgServidorBanco = servidorAntes_;
    modGeral::vgCaminhoBanco = caminhoAntes_;
    modGeral::vgUsuarioBanco = usuarioAntes_;
    modGeral::vgSenhaBanco = senhaAntes_;
}

QSqlDatabase BancoTeste::db() const { return modData::vgConexao(); }

void BancoTeste::fecha() { FechaBanco(); }

// Sets the globals again, so that reopening after fecha() returns to this copy even if the test
// changed them meanwhile.
bool BancoTeste::abre()
{
    FechaBanco();
    modGeral::vgServidorBanco = servidor_;
    modGeral::vgCaminhoBanco = caminho_;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), modData::NomeConexao());
    modData::ConfiguraConexao(db);
    if (!db.open()) {
        erro_ = db.lastError().text();
        return false;
    }
    return true;
}

void TesteComBanco::SetUp()
{
    // The macro returns from SetUp when it fails or skips, leaving both pointers null; TearDown
    // copes with that.
    if (via() == BancoTeste::Via::Servidor)
        QUELMAR_PEDE_SERVIDOR();
    dialogos = std::make_unique<DialogosRoteiro>(true);
    banco = std::make_unique<BancoTeste>(QString(), via());
    ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
}

void TesteComBanco::TearDown()
{
    // The database goes first, so the scripted dialogs are still there while it closes.
    banco.reset();
    dialogos.reset();
}

// Works from a second connection with the same settings, since the one that ends the others has to
// survive to finish the statement.
void DerrubaConexoes(const QSqlDatabase& conexao)
{
    const QString nome = QStringLiteral("derruba-conexoes");
    {
        QSqlDatabase outra = QSqlDatabase::cloneDatabase(conexao, nome);
        if (outra.open()) {
            QSqlQuery q(outra);
            // In Firebird, deleting a row of MON$ATTACHMENTS ends that attachment;
            // CURRENT_CONNECTION spares the one running this.
            if (!q.exec(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION")))
                ADD_FAILURE() << q.lastError().text().toStdString();
            q.finish();
            outra.close();
        } else {
            ADD_FAILURE() << outra.lastError().text().toStdString();
        }
    }
    // The inner block has destroyed the query and the connection object by now, as removeDatabase
    // requires.
    QSqlDatabase::removeDatabase(nome);
}
