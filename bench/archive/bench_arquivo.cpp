// Figures of a dead archive of every equipment over N MEDIDAS and N CH rows (the SQLite
// copy, the cabinet and its check at the destination, the deletion) and of its restore
// into an empty database: rows per second, the phases, the cabinet's ratio and the peak
// memory after each step (it must not grow with N).
//   bench_arquivo [rows]          (default 1000000 in each table)
#include "Arquivamento.h"
#include "BancoBench.h"
#include "Cabine.h"
#include "Restauracao.h"
#include "Textos.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>

using namespace modArquivo;

namespace {

void Preenche(QSqlDatabase db, int linhas)
{
    QSqlQuery q(db);
    for (const char* sql : {"INSERT INTO CLIENTES (CODIGO,NOME) VALUES ('001','Cliente')",
                            "INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (1,'KM4100T','000123')"})
        if (!q.exec(QString::fromLatin1(sql)))
            FalhaBench(sql, q.lastError());
    QElapsedTimer t;
    t.start();
    db.transaction();
    if (!q.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
            "INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, TP, FREQ, VR, VS, VT, CR, CS, CT, FPR, FPS, FPT, "
            "DEM_ATIVA, CONS_ATIVO, TN, LIGACAO, MODO) "
            "VALUES (1, '001', DATEADD(:I MINUTE TO TIMESTAMP '2016-01-01 00:00:00'), '01', 1, 60, "
            "220 + MOD(:I, 13), 219 + MOD(:I, 7), 221 - MOD(:I, 5), MOD(:I * 7, 501) / 10.0, MOD(:I * 3, 401) / 10.0, "
            "MOD(:I, 50), MOD(:I, 1000) / 1000.0, 0.92, 0.875, MOD(:I, 100000) / 10.0, :I * 1.5, 7, 'Y', 1); "
            "I = I + 1; END END")
                    .arg(linhas)))
        FalhaBench("MEDIDAS", q.lastError());
    QStringList colunas, valores;
    for (const char* g : {"CHV_", "CHC_"})
        for (const char* f : {"TR", "TS", "TT", "1R", "1S", "1T", "3R", "5R", "7R", "49T"}) {
            colunas << QString::fromLatin1(g) + QString::fromLatin1(f);
            valores << QStringLiteral("MOD(:I + %1, 997) / 10.0").arg(colunas.size());
        }
    if (!q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                               "INSERT INTO CH (COD_EQUIP, CLIENTE, DATA, %2) "
                               "VALUES (1, '001', DATEADD(:I MINUTE TO TIMESTAMP '2016-01-01 00:00:00'), %3); "
                               "I = I + 1; END END")
                    .arg(linhas)
                    .arg(colunas.join(QLatin1Char(',')), valores.join(QLatin1Char(',')))))
        FalhaBench("CH", q.lastError());
    db.commit();
    std::printf("preparation: %d MEDIDAS + %d CH rows: %.1f s, peak %ld KiB\n", linhas, linhas, Ms(t) / 1000.0, PicoKb());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;
    const int linhas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const qint64 total = 2 * qint64(linhas);

    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("bench.fdb")));
    Preenche(db, linhas);

    const QString destino = ambiente.arquivo(QStringLiteral("destino"));
    QDir().mkpath(destino);
    EscolhaArquivo e;
    e.tipo = TipoArquivo::Morto;
    e.todos = true;
    e.fim = QDate(2030, 12, 31);
    QElapsedTimer t;
    qint64 fimCopia = -1;
    AmbienteArquivo amb;
    amb.status = [&](const QString& s) {
        if (s == TextoRes(134))
            fimCopia = t.elapsed();
    };
    Arquivamento arq(db, e, amb);
    t.start();
    const auto r = arq.CriaArquivo(destino, QDateTime::currentDateTime());
    const qint64 msArquivo = t.elapsed();
    if (r != Arquivamento::Resultado::Ok) {
        std::fprintf(stderr, "archive failed: %s\n", qPrintable(arq.erro()));
        return 1;
    }
    QList<ItemCabine> itens;
    Cabine::Lista(arq.destino(), &itens);
    qint64 descomprimido = 0;
    for (const ItemCabine& i : itens)
        descomprimido += i.tamanho;
    const qint64 cabine = QFileInfo(arq.destino()).size();
    std::printf("archive: %lld rows in %.1f s = %.0f rows/s (copy %.1f s = %.0f rows/s; cabinet, copy and check %.1f s)\n",
                static_cast<long long>(total), msArquivo / 1000.0, total * 1000.0 / std::max<qint64>(1, msArquivo),
                fimCopia / 1000.0, total * 1000.0 / std::max<qint64>(1, fimCopia), (msArquivo - fimCopia) / 1000.0);
    std::printf("  copied: MEDIDAS %lld, CH %lld; cabinet %lld bytes for %lld = ratio %.3f; peak %ld KiB\n",
                static_cast<long long>(arq.copiados().value(QStringLiteral("MEDIDAS"))),
                static_cast<long long>(arq.copiados().value(QStringLiteral("CH"))), static_cast<long long>(cabine),
                static_cast<long long>(descomprimido), double(cabine) / double(std::max<qint64>(1, descomprimido)), PicoKb());
    t.restart();
    if (!arq.ExcluiRegistros()) {
        std::fprintf(stderr, "deletion failed: %s\n", qPrintable(arq.erro()));
        return 1;
    }
    std::printf("deletion: %.1f s; peak %ld KiB\n", Ms(t) / 1000.0, PicoKb());

    QSqlDatabase vazio = NovoBancoBench(ambiente.arquivo(QStringLiteral("vazio.fdb")));
    {
        QSqlQuery q(vazio);
        q.exec(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE) VALUES (1,'KM4100T','000123')"));
    }
    t.restart();
    Restauracao res(vazio);
    if (!res.ExtraiCab(arq.destino(), TipoArquivo::Morto) || !res.Descompacta()) {
        std::fprintf(stderr, "restore failed: %s\n", qPrintable(res.erro()));
        return 1;
    }
    const qint64 msRestauro = t.elapsed();
    const qint64 medidas = res.resultado().value(QStringLiteral("MEDIDAS")).adicionadas;
    const qint64 ch = res.resultado().value(QStringLiteral("CH")).adicionadas;
    std::printf("restore into an empty database: %lld rows (MEDIDAS %lld, CH %lld) in %.1f s = %.0f rows/s; peak %ld KiB\n",
                static_cast<long long>(medidas + ch), static_cast<long long>(medidas), static_cast<long long>(ch),
                msRestauro / 1000.0, (medidas + ch) * 1000.0 / std::max<qint64>(1, msRestauro), PicoKb());
    for (auto i = res.resultado().cbegin(); i != res.resultado().cend(); ++i)
        if (i.value().presentes || i.value().recusadas)
            std::printf("  %s: added %lld, present %lld, refused %lld\n", qPrintable(i.key()),
                        static_cast<long long>(i.value().adicionadas), static_cast<long long>(i.value().presentes),
                        static_cast<long long>(i.value().recusadas));
    return 0;
}
