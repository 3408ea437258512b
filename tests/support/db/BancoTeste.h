#pragma once
// A fresh embedded Firebird database holding the full structure, made the main
// connection (modData::vgConexao) for the life of the object.
//
// The structure is built once per test run into a template file (next to the build,
// keyed by the script's contents and the program version, shared by test processes
// under a lock); each BancoTeste copies that file into its own temporary folder, so
// tests run in parallel without seeing each other's rows.
//
//   TEST(Algo, Caso) {
//       BancoTeste banco;            // or TesteComBanco as the fixture
//       ExecutaSQL(banco.db(), "INSERT INTO ...");
//   }
//
// Through a Firebird server on loopback (BancoTeste::Via::Servidor) the copy lies in the
// server's data folder and every attachment made meanwhile (modData::ConfiguraConexao)
// goes through the server, as at a site with several workstations.
#include "Dialogos.h"
#include "DialogosRoteiro.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The Firebird server on localhost:3050 the server tests use, with SYSDBA's
// credentials (ISC_USER/ISC_PASSWORD, else the file the Debian package writes).
namespace ServidorFirebird {
// Why the server cannot be used here; empty when it can.
QString Falta();
// The run set the server up (scripts/test.sh exports QUELMAR_SERVIDOR_EXIGIDO=1): a
// missing server fails the server tests there; elsewhere they are skipped.
bool Exigido();
bool Credenciais(QString& usuario, QString& senha);
// Where the server keeps the test databases.
QString PastaDados();
}  // namespace ServidorFirebird

// In a test or SetUp: fails (the run set the server up) or skips when there is no server.
#define QUELMAR_PEDE_SERVIDOR()                                                                  \
    do {                                                                                         \
        const QString falta_ = ServidorFirebird::Falta();                                        \
        if (!falta_.isEmpty()) {                                                                 \
            if (ServidorFirebird::Exigido())                                                     \
                FAIL() << falta_.toStdString() << " (QUELMAR_SERVIDOR_EXIGIDO: the run set it up)"; \
            GTEST_SKIP() << falta_.toStdString();                                                \
        }                                                                                        \
    } while (0)

class BancoTeste
{
public:
    // Where the attachments go: the file itself, or a Firebird server on loopback.
    enum class Via { Embutido, Servidor };

    // script: a structure script in the block format; empty gives the program's own.
    explicit BancoTeste(const QString& script = {}, Via via = Via::Embutido);
    ~BancoTeste();
    BancoTeste(const BancoTeste&) = delete;
    BancoTeste& operator=(const BancoTeste&) = delete;

    bool ok() const { return ok_; }
    const QString& erro() const { return erro_; }
    QSqlDatabase db() const;
    // The database's path (on the server's machine, through the server).
    QString caminho() const { return caminho_; }
    Via via() const { return via_; }
    QString pasta() const { return pasta_.path(); }
    // Closes the main connection (to copy or reopen the file); abre() opens it again.
    void fecha();
    bool abre();

    // The source tree, and the program's structure script in it.
    static QString PastaFonte();
    static QString ScriptPadrao();
    // The template database for a script, built when missing. Empty on failure.
    static QString Modelo(const QString& script, QString* erro = nullptr);
    // Points the data and settings folders at a private temporary folder, makes the
    // database pauses instant and keeps Firebird's lock files private to the run.
    static void PreparaAmbiente();

private:
    QTemporaryDir pasta_;
    QString caminho_;
    QString erro_;
    bool ok_ = false;
    Via via_ = Via::Embutido;
    QString servidor_;  // empty: embedded
    QString servidorAntes_, caminhoAntes_, usuarioAntes_, senhaAntes_;
};

// Ends every attachment to the database of conexao but one of its own, as the engine's
// shutdown (or a failing disk or network) ends them; the caller's attachment is among them.
// A failure to do it fails the test.
void DerrubaConexoes(const QSqlDatabase& conexao);

// GoogleTest fixture: a BancoTeste per test and scripted dialogs installed. A fixture
// that runs its cases through the server as well overrides via().
class TesteComBanco : public ::testing::Test
{
protected:
    virtual BancoTeste::Via via() const { return BancoTeste::Via::Embutido; }
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<BancoTeste> banco;
    std::unique_ptr<DialogosRoteiro> dialogos;
};

inline void PrintTo(BancoTeste::Via via, std::ostream* os)
{
    *os << (via == BancoTeste::Via::Servidor ? "through the server" : "embedded");
}

// The name of a case run through the server: "_servidor" after its own.
inline std::string NomeNaVia(const std::string& nome, BancoTeste::Via via)
{
    return via == BancoTeste::Via::Servidor ? nome + "_servidor" : nome;
}

// The cases once embedded and once through the server (each case type has a field via).
template <typename Caso>
std::vector<Caso> NasDuasVias(std::vector<Caso> casos)
{
    const size_t n = casos.size();
    for (size_t i = 0; i < n; ++i) {
        Caso c = casos[i];
        c.via = BancoTeste::Via::Servidor;
        casos.push_back(c);
    }
    return casos;
}
