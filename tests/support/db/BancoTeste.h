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
#include "Dialogos.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class BancoTeste
{
public:
    // script: a structure script in the block format; empty gives the program's own.
    explicit BancoTeste(const QString& script = {});
    ~BancoTeste();
    BancoTeste(const BancoTeste&) = delete;
    BancoTeste& operator=(const BancoTeste&) = delete;

    bool ok() const { return ok_; }
    const QString& erro() const { return erro_; }
    QSqlDatabase db() const;
    QString caminho() const { return caminho_; }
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
    QString servidorAntes_, caminhoAntes_;
};

// GoogleTest fixture: a BancoTeste per test and scripted dialogs installed.
class TesteComBanco : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<BancoTeste> banco;
    std::unique_ptr<DialogosRoteiro> dialogos;
};
