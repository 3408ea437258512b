#include "BancoTeste.h"

#include "Banco.h"
#include "Dialogos.h"
#include "Estrutura.h"
#include "Globais.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace {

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
    hash.addData(modData::VersaoPrograma().toLatin1());
    const QString nome = QString::fromLatin1(hash.result().toHex().left(16));
    const QString modelo = QDir(PastaModelos()).filePath(QStringLiteral("modelo-%1.fdb").arg(nome));

    // one process builds it; the others wait and then only copy
    QLockFile trava(modelo + QStringLiteral(".lock"));
    trava.setStaleLockTime(10 * 60 * 1000);
    if (!trava.lock())
        return falha(QStringLiteral("cannot lock ") + modelo);
    if (QFileInfo::exists(modelo))
        return modelo;

    const QString temporario = modelo + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    QFile::remove(temporario);
    const QString servidor = modGeral::vgServidorBanco, caminho = modGeral::vgCaminhoBanco;
    modGeral::vgServidorBanco.clear();
    modGeral::vgCaminhoBanco = temporario;
    QString motivo;
    bool ok = CriaBancoFDB(&motivo);
    const QString conexao = QStringLiteral("modelo-testes");
    if (ok) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), conexao);
        modData::ConfiguraConexao(db);
        ok = db.open();
        if (!ok)
            motivo = db.lastError().text();
        if (ok) {
            // the caller's dialog service comes back afterwards
            Dialogos* antes = &Dialogos::atual();
            DialogosRoteiro roteiro;
            roteiro.defineSemRoteiro(Dialogos::Nao);
            Dialogos::instala(&roteiro);
            const ResultadoAdaptacao r =
                ExecutaAdaptacao(db, script, QStringLiteral("000.000.000"), true, nullptr);
            Dialogos::instala(antes);
            ok = r.ok && r.completo && CriaTabelaVersao(db) && GravaVersaoBD(db, modData::VersaoPrograma());
            if (!ok) {
                motivo = QStringLiteral("structure script failed");
                for (const auto& m : roteiro.mostradas())
                    motivo += QStringLiteral("\n") + m.texto;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conexao);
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

BancoTeste::BancoTeste(const QString& script)
{
    PreparaAmbiente();
    servidorAntes_ = modGeral::vgServidorBanco;
    caminhoAntes_ = modGeral::vgCaminhoBanco;
    const QString modelo = Modelo(script.isEmpty() ? ScriptPadrao() : script, &erro_);
    if (modelo.isEmpty())
        return;
    caminho_ = QDir(pasta_.path()).filePath(QStringLiteral("teste.fdb"));
    if (!QFile::copy(modelo, caminho_)) {
        erro_ = QStringLiteral("cannot copy the template");
        return;
    }
    QFile::setPermissions(caminho_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    modGeral::vgServidorBanco.clear();
    modGeral::vgCaminhoBanco = caminho_;
    ok_ = abre();
}

BancoTeste::~BancoTeste()
{
    fecha();
    modGeral::vgServidorBanco = servidorAntes_;
    modGeral::vgCaminhoBanco = caminhoAntes_;
}

QSqlDatabase BancoTeste::db() const { return modData::vgConexao(); }

void BancoTeste::fecha() { FechaBanco(); }

bool BancoTeste::abre()
{
    FechaBanco();
    modGeral::vgServidorBanco.clear();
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
    dialogos = std::make_unique<DialogosRoteiro>(true);
    banco = std::make_unique<BancoTeste>();
    ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
}

void TesteComBanco::TearDown()
{
    banco.reset();
    dialogos.reset();
}
