// Figures of restoring a copy again, the recovery after a restore that stopped: a dead
// archive of N MEDIDAS and N full CH rows restored into an empty database (every row
// added), then the same archive again (every row present), through the Firebird server on
// localhost:3050 (as at a site with several workstations) or on an embedded file. Each
// round restores into a fresh copy of one empty database; the times of both restores are
// printed per round, then their medians and the second's over the first's.
//
//   bench_restauro_de_novo [rows] [rounds] [servidor|embutido]   (default 20000 3 servidor)
//
// Through the server the database lies in the server's data folder, as the Debian package
// sets it up: run it as root (or as a user who may write there and hand a file to the
// server's user), with SYSDBA's password in ISC_PASSWORD or /etc/firebird/3.0/SYSDBA.password.
#include "Alocador.h"
#include "Arquivamento.h"
#include "Banco.h"
#include "BancoBench.h"
#include "Globais.h"
#include "PreencheArquivo.h"
#include "Restauracao.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cstdio>
#include <pwd.h>
#include <unistd.h>
#include <vector>

using namespace modArquivo;

namespace {

// SYSDBA's password for the server, as the Debian package keeps it.
QString SenhaServidor()
{
    const QString env = qEnvironmentVariable("ISC_PASSWORD");
    if (!env.isEmpty())
        return env;
    QFile f(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QRegularExpression(QStringLiteral("ISC_PASSWORD=\"?([^\"\\n]+)\"?"))
        .match(QString::fromLocal8Bit(f.readAll()))
        .captured(1);
}

// The empty database's copy where the restore goes: in the server's folder, handed to the
// server's user, or beside the others.
QString CopiaVazia(const QString& vazio, const QString& pastaLocal, bool servidor, int volta)
{
    const QString nome = QStringLiteral("de-novo-%1-%2.fdb").arg(QCoreApplication::applicationPid()).arg(volta);
    const QString alvo = servidor ? QDir(QStringLiteral("/var/lib/firebird/3.0/data")).filePath(nome)
                                  : QDir(pastaLocal).filePath(nome);
    QFile::remove(alvo);
    if (!QFile::copy(vazio, alvo)) {
        std::fprintf(stderr, "cannot copy the empty database to %s\n", qPrintable(alvo));
        std::exit(1);
    }
    if (servidor) {
        const passwd* fb = ::getpwnam("firebird");
        if (!fb || ::chown(QFile::encodeName(alvo).constData(), fb->pw_uid, fb->pw_gid) != 0) {
            std::fprintf(stderr, "cannot hand %s to the server's user\n", qPrintable(alvo));
            std::exit(1);
        }
    }
    return alvo;
}

QSqlDatabase Conecta(const QString& caminho, bool servidor)
{
    FechaBanco();
    modGeral::vgServidorBanco = servidor ? QStringLiteral("localhost") : QString();
    modGeral::vgCaminhoBanco = caminho;
    if (servidor) {
        modGeral::vgUsuarioBanco = QStringLiteral("SYSDBA");
        modGeral::vgSenhaBanco = SenhaServidor();
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), modData::NomeConexao());
    modData::ConfiguraConexao(db);
    if (!db.open())
        FalhaBench("open failed", db.lastError());
    return db;
}

// One restore of the cabinet on the main connection: its seconds; its MEDIDAS and CH
// counts into *medidas and *ch.
double Restaura(QSqlDatabase db, const QString& cabine, ContagemTabela* medidas, ContagemTabela* ch)
{
    QElapsedTimer t;
    t.start();
    Restauracao r(db);
    if (!r.ExtraiCab(cabine, TipoArquivo::Morto) || !r.Descompacta()) {
        std::fprintf(stderr, "restore failed: %s\n", qPrintable(r.erro()));
        std::exit(1);
    }
    *medidas = r.resultado().value(QStringLiteral("MEDIDAS"));
    *ch = r.resultado().value(QStringLiteral("CH"));
    return Ms(t) / 1000.0;
}

}  // namespace

int main(int argc, char** argv)
{
    Alocador::ajusta();  // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;
    const int linhas = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20000;
    const int voltas = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;
    const bool servidor = argc <= 3 || QString::fromLocal8Bit(argv[3]) != QLatin1String("embutido");

    // the copy: a dead archive of every row, made by the program (not timed)
    QString cabine;
    {
        QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("origem.fdb")));
        QSqlQuery q(db);
        QStringList colunas;
        if (!q.exec(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='CH'"
                                   " AND RDB$FIELD_NAME STARTING WITH 'CH' ORDER BY RDB$FIELD_POSITION")))
            FalhaBench("CH columns", q.lastError());
        while (q.next())
            colunas << q.value(0).toString();
        PreencheArquivoMorto(db, linhas, colunas);
        const QString destino = ambiente.arquivo(QStringLiteral("destino"));
        QDir().mkpath(destino);
        EscolhaArquivo e;
        e.tipo = TipoArquivo::Morto;
        e.todos = true;
        e.fim = QDate(2030, 12, 31);
        Arquivamento arq(db, e);
        if (arq.CriaArquivo(destino, QDateTime::currentDateTime()) != Arquivamento::Resultado::Ok) {
            std::fprintf(stderr, "archive failed: %s\n", qPrintable(arq.erro()));
            return 1;
        }
        cabine = arq.destino();
    }
    const QString vazio = ambiente.arquivo(QStringLiteral("vazio.fdb"));
    {
        QSqlDatabase v = NovoBancoBench(vazio);
        QSqlQuery q(v);
        if (!q.exec(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (1,'KM4100T','000123')")))
            FalhaBench("equipment", q.lastError());
    }
    FechaBanco();

    std::printf("%d MEDIDAS + %d CH rows, %s\n", linhas, linhas, servidor ? "through the server" : "embedded");
    std::vector<double> primeiros, segundos;
    for (int volta = 1; volta <= voltas; ++volta) {
        const QString alvo = CopiaVazia(vazio, ambiente.arquivo(QString()), servidor, volta);
        ContagemTabela m1, c1, m2, c2;
        double s1 = 0, s2 = 0;
        {
            QSqlDatabase db = Conecta(alvo, servidor);
            ::sync();
            s1 = Restaura(db, cabine, &m1, &c1);
            ::sync();
            s2 = Restaura(db, cabine, &m2, &c2);
        }
        FechaBanco();
        QFile::remove(alvo);
        const bool certo = m1 == ContagemTabela{linhas, 0, 0} && c1 == ContagemTabela{linhas, 0, 0}
                           && m2 == ContagemTabela{0, linhas, 0} && c2 == ContagemTabela{0, linhas, 0};
        std::printf("round %d: first restore %.2f s, again %.2f s (again/first %.3f)%s\n", volta, s1, s2, s2 / s1,
                    certo ? "" : "  COUNTS DIFFER");
        std::fflush(stdout);
        if (!certo)
            return 1;
        primeiros.push_back(s1);
        segundos.push_back(s2);
    }
    std::printf("median: first restore %.2f s, again %.2f s (again/first %.3f)\n", Mediana(primeiros), Mediana(segundos),
                Mediana(segundos) / Mediana(primeiros));
    return 0;
}
