// Figures of the flow computation on an embedded database in a temporary folder:
//   bench_vazao [leituras]   (fifteen-minute readings of the equipment; 175000 by default)
#include "Banco.h"
#include "BancoBench.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "Estrutura.h"
#include "Globais.h"
#include "Vazao.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Fifteen-minute readings of one equipment with rising volumes; flows Null or set.
void Leituras(QSqlDatabase db, int equip, int n, bool comVazao)
{
    const QDateTime inicio(QDate(2020, 1, 1), QTime(0, 0));
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO MOV_ED (COD_EQUIP,CLIENTE,DATA,VOLUME_1,VOLUME_2,VOLUME_3,VOLUME_4,"
                             "VAZAO_1,VAZAO_2,VAZAO_3,VAZAO_4) VALUES (?,'',?,?,?,?,?,?,?,?,?)"));
    const QVariant vazao = comVazao ? QVariant(0.025) : QVariant(QMetaType(QMetaType::Double));
    for (int i = 0; i < n; ++i) {
        q.addBindValue(equip);
        q.addBindValue(inicio.addSecs(900LL * i));
        for (int k = 0; k < 4; ++k)
            q.addBindValue(90.0 * i * (k + 1));
        for (int k = 0; k < 4; ++k)
            q.addBindValue(vazao);
        if (!q.exec()) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(q.lastError().text()));
            std::exit(1);
        }
    }
    db.commit();
}

// Median of several runs, in microseconds.
qint64 MedianaUs(int vezes, const std::function<void()>& f)
{
    std::vector<qint64> t;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer c;
        c.start();
        f();
        t.push_back(c.nsecsElapsed() / 1000);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AmbienteBench ambiente;
    ambiente.dialogos().defineSemRoteiro(Dialogos::Abortar);
    const int leituras = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 175000;

    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("vazao.fdb")));
    // two more equipment around the measured one, theirs already computed
    Leituras(db, 1, leituras / 4, true);
    Leituras(db, 2, leituras, false);
    Leituras(db, 3, leituras / 4, true);

    bool precisa = false;
    std::printf("need test, %d readings without flows: %lld us\n", leituras,
                static_cast<long long>(MedianaUs(5, [&] { precisa = PrecisaCalcVazao(2); })));
    std::printf("flow step, first run over %d fifteen-minute readings: %lld ms\n", leituras,
                static_cast<long long>(Ms([&] { ProcessaVazao(2, false); })));
    bool resta = false;
    std::printf("need test, nothing Null (median of 11): %lld us\n",
                static_cast<long long>(MedianaUs(11, [&] { resta = PrecisaCalcVazao(2) || resta; })));
    if (!precisa || resta)
        std::printf("unexpected need test answers: %d before, %d after\n", int(precisa), int(resta));
    std::printf("flow step with nothing to do: %lld ms\n", static_cast<long long>(Ms([&] { ProcessaVazao(2, false); })));
    ExecutaSQL(db, QStringLiteral("UPDATE MOV_ED SET VAZAO_3=NULL WHERE COD_EQUIP=2 AND DATA=(SELECT MAX(DATA) FROM "
                                  "MOV_ED WHERE COD_EQUIP=2)"));
    std::printf("flow step, one new reading at the end: %lld ms\n",
                static_cast<long long>(Ms([&] { ProcessaVazao(2, false); })));
    if (!ambiente.dialogos().mostradas().isEmpty())
        std::printf("errors reported: %lld\n", static_cast<long long>(ambiente.dialogos().mostradas().size()));
    FechaBanco();
    return 0;
}
