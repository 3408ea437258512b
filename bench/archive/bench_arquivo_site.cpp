// A dead archive of every meter of a site, as the number of meters grows with the rows the
// same: the count and the copy per row, the deletion, and what the first reader after it
// pays for the deleted rows.
//   bench_arquivo_site [meters] [days] [rounds]      (default 100 meters, 60 days, 3 rounds)
//
// The database (embedded): `meters` meters with a MEDIDAS row every 15 minutes and a CH row
// every hour for `days` days, written week after week and meter after meter as weekly
// collections store them, the indexes' statistics computed as "Otimizar" leaves them. The
// archive takes the first half of the days of every meter (each meter keeps rows after
// the cut, as on a site that goes on collecting). Each round works on a fresh copy of the
// database, made and flushed to disk before anything is timed:
//   - the count alone (Arquivamento::Totais), and beside it the engine's count of the same
//     rows by one statement naming every meter in a list, and meter by meter;
//   - the whole archive (count, SQLite copy, cabinet), then its deletion;
//   - the database closed and opened again, then every meter's archived range read twice
//     through its key (what the first window to read those meters meets): the first read
//     pays the engine's clean-up of the deleted rows left to it, the second reads them
//     clean.
// Run it at two sizes with the same rows (100 meters × 60 days and 500 meters × 12 days):
// a copy linear in rows costs the same per row.
#include "Alocador.h"
#include "Arquivamento.h"
#include "Banco.h"
#include "BancoBench.h"
#include "Textos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace modArquivo;

namespace {

const QDateTime Inicio(QDate(2025, 1, 6), QTime(0, 0));

void Executa(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        FalhaBench(qPrintable(sql.left(60)), q.lastError());
}

void Preenche(QSqlDatabase db, int medidores, int dias)
{
    QElapsedTimer t;
    t.start();
    Executa(db, QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Cliente')"));
    db.transaction();
    for (int m = 1; m <= medidores; ++m)
        Executa(db, QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (%1,'KM4100T','%2')")
                        .arg(m)
                        .arg(m, 6, 10, QLatin1Char('0')));
    db.commit();
    for (int semana = 0; semana * 7 < dias; ++semana) {
        const int diasSemana = std::min(7, dias - semana * 7);
        const QString inicio = Inicio.addDays(7 * semana).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        db.transaction();
        Executa(db, QStringLiteral(
                        "EXECUTE BLOCK AS DECLARE M INTEGER = 1; DECLARE I INTEGER; DECLARE D TIMESTAMP; BEGIN "
                        "WHILE (M <= %1) DO BEGIN I = 0; WHILE (I < %2) DO BEGIN "
                        "D = DATEADD(15 * I MINUTE TO TIMESTAMP '%3'); "
                        "INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, TP, FREQ, VR, VS, VT, CR, CS, CT, FPR, "
                        "FPS, FPT, DEM_ATIVA, CONS_ATIVO, TN, LIGACAO, MODO) VALUES (:M, '001', :D, '01', 1, 60, "
                        "220 + MOD(:I, 13), 219 + MOD(:I, 7), 221 - MOD(:I, 5), MOD(:I * 7, 501) / 10.0, "
                        "MOD(:I * 3, 401) / 10.0, MOD(:I, 50), MOD(:I, 1000) / 1000.0, 0.92, 0.875, "
                        "MOD(:I, 100000) / 10.0, :I * 1.5, 7, 'Y', 1); "
                        "IF (MOD(I, 4) = 0) THEN INSERT INTO CH (COD_EQUIP, CLIENTE, DATA, CHV_TR, CHV_1R, CHC_TR) "
                        "VALUES (:M, '001', :D, MOD(:I, 997) / 10.0, MOD(:I + 1, 997) / 10.0, MOD(:I + 2, 997) / 10.0); "
                        "I = I + 1; END M = M + 1; END END")
                        .arg(medidores)
                        .arg(96 * diasSemana)
                        .arg(inicio));
        db.commit();
    }
    QStringList indices;
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0"));
        while (q.next())
            indices << q.value(0).toString();
    }
    for (const QString& i : indices)
        Executa(db, QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(i));
    std::printf("preparation: %d meters x %d days (%d MEDIDAS, %d CH rows): %.1f s\n", medidores, dias,
                medidores * dias * 96, medidores * dias * 24, Ms(t) / 1000.0);
}

qint64 Conta(QSqlDatabase db, const QString& sql, const QVariantList& valores)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        FalhaBench("prepare", q.lastError());
    for (int i = 0; i < valores.size(); ++i)
        q.bindValue(i, valores[i]);
    if (!q.exec() || !q.next())
        FalhaBench("count", q.lastError());
    return q.value(0).toLongLong();
}

// Every meter's rows of MEDIDAS and CH before the cut through its key, meter by meter.
qint64 LeFaixas(QSqlDatabase db, int medidores, const QDateTime& corte)
{
    qint64 n = 0;
    for (const char* t : {"MEDIDAS", "CH"})
        for (int m = 1; m <= medidores; ++m)
            n += Conta(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EQUIP=? AND DATA<?").arg(QLatin1String(t)),
                       {m, corte});
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    Alocador::ajusta();  // as the program starts
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;
    const int medidores = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100;
    const int dias = argc > 2 ? std::max(2, QString::fromLocal8Bit(argv[2]).toInt()) : 60;
    const int voltas = argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 3;
    const QDate ultimoDia = Inicio.date().addDays(dias / 2 - 1);
    const QDateTime corte(ultimoDia.addDays(1), QTime(0, 0));

    const QString modelo = ambiente.arquivo(QStringLiteral("modelo.fdb"));
    Preenche(NovoBancoBench(modelo), medidores, dias);
    FechaBanco();

    std::vector<double> contagem, lista, porMedidor, copia, arquivo, exclusao, primeira, segunda;
    qint64 linhas = 0;
    for (int volta = 0; volta < voltas; ++volta) {
        const QString banco = ambiente.arquivo(QStringLiteral("volta.fdb"));
        QFile::remove(banco);
        if (!QFile::copy(modelo, banco))
            return 1;
        ::sync();
        QSqlDatabase db = ConectaBench(banco);
        EscolhaArquivo e;
        e.tipo = TipoArquivo::Morto;
        e.todos = true;
        e.fim = ultimoDia;
        {
            Arquivamento a(db, e);
            QElapsedTimer t;
            t.start();
            if (!a.Totais())
                FalhaBench("count", QSqlError(a.erro()));
            contagem.push_back(Ms(t));
            linhas = 0;
            for (qint64 n : a.totais())
                linhas += n;
        }
        // the engine's count of the same MEDIDAS rows, every meter named in one list and
        // meter by meter
        {
            QStringList marcas;
            QVariantList valores;
            for (int m = 1; m <= medidores; ++m) {
                marcas << QStringLiteral("?");
                valores << m;
            }
            QElapsedTimer t;
            t.start();
            Conta(db, QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP IN (%1) AND DATA<?").arg(marcas.join(u',')),
                  valores + QVariantList{corte});
            lista.push_back(Ms(t));
            t.restart();
            for (int m = 1; m <= medidores; ++m)
                Conta(db, QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=? AND DATA<?"), {m, corte});
            porMedidor.push_back(Ms(t));
        }
        const QString destino = ambiente.arquivo(QStringLiteral("destino"));
        QDir(destino).removeRecursively();
        QDir().mkpath(destino);
        QElapsedTimer t;
        double fimCopia = 0;
        AmbienteArquivo amb;
        amb.status = [&](const QString& s) {
            if (s == TextoRes(134))
                fimCopia = Ms(t);
        };
        {
            Arquivamento a(db, e, amb);
            t.start();
            if (a.CriaArquivo(destino, QDateTime::currentDateTime()) != Arquivamento::Resultado::Ok)
                FalhaBench("archive", QSqlError(a.erro()));
            arquivo.push_back(Ms(t));
            copia.push_back(fimCopia);
            t.restart();
            if (!a.ExcluiRegistros())
                FalhaBench("deletion", QSqlError(a.erro()));
            exclusao.push_back(Ms(t));
        }
        db = QSqlDatabase();
        FechaBanco();
        db = ConectaBench(banco);
        t.restart();
        if (LeFaixas(db, medidores, corte) != 0)
            FalhaBench("rows left before the cut", QSqlError());
        primeira.push_back(Ms(t));
        t.restart();
        LeFaixas(db, medidores, corte);
        segunda.push_back(Ms(t));
        db = QSqlDatabase();
        FechaBanco();
        QFile::remove(banco);
        std::printf("round %d: count %.0f ms (one list %.0f, meter by meter %.0f); archive %.0f ms (its copy up to the "
                    "cabinet %.0f); deletion %.0f ms; then the archived ranges read %.0f ms, again %.0f ms\n",
                    volta + 1, contagem.back(), lista.back(), porMedidor.back(), arquivo.back(), copia.back(),
                    exclusao.back(), primeira.back(), segunda.back());
    }
    const double l = double(std::max<qint64>(linhas, 1));
    std::printf("medians of %d rounds, %d meters, %lld rows archived (the four register tables and COLETAS):\n", voltas,
                medidores, static_cast<long long>(linhas));
    std::printf("  count %.0f ms (%.2f us a row); the engine's count of MEDIDAS by one list %.0f ms, meter by meter %.0f ms\n",
                Mediana(contagem), Mediana(contagem) * 1000 / l, Mediana(lista), Mediana(porMedidor));
    std::printf("  archive %.0f ms (%.2f us a row), its copy up to the cabinet %.0f ms (%.2f us a row)\n", Mediana(arquivo),
                Mediana(arquivo) * 1000 / l, Mediana(copia), Mediana(copia) * 1000 / l);
    std::printf("  deletion %.0f ms; the first read through the archived ranges after it %.0f ms, the next %.0f ms\n",
                Mediana(exclusao), Mediana(primeira), Mediana(segunda));
    return 0;
}
