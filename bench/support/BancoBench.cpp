#include "BancoBench.h"

#include "Banco.h"
#include "Estrutura.h"
#include "Globais.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>

QString ScriptFonte()
{
    const QString fonte = qEnvironmentVariable("QUELMAR_SOURCE_DIR", QStringLiteral(QUELMAR_SOURCE_DIR_PADRAO));
    return QDir(fonte).filePath(QStringLiteral("resources/KESTR.def"));
}

void FalhaBench(const char* oque, const QSqlError& e)
{
    std::fprintf(stderr, "%s: %s\n", oque, qPrintable(e.text()));
    std::exit(1);
}

void PreencheMedidasPorMinuto(QSqlDatabase db, int linhas, const QString& colunas, const QString& valores)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    db.transaction();
    if (!q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                               "INSERT INTO MEDIDAS (%2) VALUES (%3); I = I + 1; END END")
                    .arg(linhas)
                    .arg(colunas, valores)))
        FalhaBench("rows", q.lastError());
    db.commit();
    std::printf("preparation: %d rows in MEDIDAS: %.1f s\n", linhas, Ms(t) / 1000.0);
}

QSqlDatabase ConectaBench(const QString& caminho)
{
    FechaBanco();
    modGeral::vgServidorBanco.clear();
    modGeral::vgCaminhoBanco = caminho;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), modData::NomeConexao());
    modData::ConfiguraConexao(db);
    db.setDatabaseName(caminho);
    if (!db.open())
        FalhaBench("open failed", db.lastError());
    return db;
}

QSqlDatabase NovoBancoBench(const QString& caminho)
{
    FechaBanco();
    modGeral::vgServidorBanco.clear();
    modGeral::vgCaminhoBanco = caminho;
    QString motivo;
    if (!CriaBancoFDB(&motivo)) {
        std::fprintf(stderr, "creation failed: %s\n", qPrintable(motivo));
        std::exit(1);
    }
    QSqlDatabase db = ConectaBench(caminho);
    if (!ExecutaAdaptacao(db, ScriptFonte(), QStringLiteral("000.000.000"), true, nullptr).completo) {
        std::fprintf(stderr, "structure script failed\n");
        std::exit(1);
    }
    return db;
}

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

qint64 Ms(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.elapsed();
}

long PicoKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("VmHWM:"))
            return linha.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

AmbienteBench::AmbienteBench()
{
    for (const char* var : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        qputenv(var, pasta_.path().toLocal8Bit());
    RegistroLocal::instala(&registro_);
    modData::avisos().pausa = [](int) {};
}

AmbienteBench::~AmbienteBench() { RegistroLocal::instala(nullptr); }
