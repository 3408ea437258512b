#pragma once
// Helpers of the connection tests: a private place for a database that does not exist
// yet, the status texts shown, and whether the program was told to end.
#include "Banco.h"
#include "BancoTeste.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "Estrutura.h"
#include "Globais.h"
#include "Textos.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

inline QString Fixture(const char* nome)
{
    return QDir(BancoTeste::PastaFonte()).filePath(QStringLiteral("tests/data/fixtures/") + QLatin1String(nome));
}

class AberturaTeste : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BancoTeste::PreparaAmbiente();
        servidor_ = modGeral::vgServidorBanco;
        caminho_ = modGeral::vgCaminhoBanco;
        modGeral::vgServidorBanco.clear();
        modGeral::vgCaminhoBanco = QDir(pasta.path()).filePath(QStringLiteral("novo.fdb"));
        modData::avisos().status = [this](const QString& t) { status << t; };
        modData::avisos().encerra = [this] { encerrou = true; };
        DefineScriptEstrutura(Fixture("pequeno.def"));
    }
    void TearDown() override
    {
        FechaBanco();
        DefineScriptEstrutura({});
        modData::avisos().status = {};
        modData::avisos().encerra = [] {};
        modGeral::vgServidorBanco = servidor_;
        modGeral::vgCaminhoBanco = caminho_;
    }
    static bool AbreComoInicio()
    {
        return AbreBanco(false, false, true, true, 11, false, true, true);
    }
    QString Versao()
    {
        QSqlQuery q(modData::vgConexao());
        return q.exec(QStringLiteral("SELECT VER_CON FROM O_T2_VERSAO")) && q.next() ? q.value(0).toString() : QString();
    }
    int Conta(const QString& sql)
    {
        QSqlQuery q(modData::vgConexao());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }
    bool ExisteTabela(const QString& t)
    {
        return modData::vgConexao().tables().contains(t, Qt::CaseInsensitive);
    }
    // Creates the database of the settings, opens it as the main connection and runs the
    // small script on it; the pauses the run asks are noted in `pausas`, none slept.
    ResultadoAdaptacao CriaEAdapta(QList<int>& pausas)
    {
        if (!CriaBancoFDB())
            return {};
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), modData::NomeConexao());
        modData::ConfiguraConexao(db);
        if (!db.open())
            return {};
        auto antes = modData::avisos().pausa;
        modData::avisos().pausa = [&pausas](int ms) { pausas << ms; };
        const ResultadoAdaptacao r =
            ExecutaAdaptacao(db, Fixture("pequeno.def"), QStringLiteral("000.000.000"), true, nullptr);
        modData::avisos().pausa = antes;
        return r;
    }
    int Mostrou(int texto) const
    {
        int n = 0;
        for (const auto& m : dialogos.mostradas())
            n += m.texto.contains(TextoRes(texto)) ? 1 : 0;
        return n;
    }

    QTemporaryDir pasta;
    DialogosRoteiro dialogos{true};
    QStringList status;
    bool encerrou = false;

private:
    QString servidor_, caminho_;
};
