// The simulated consumption meter's harmonic records as a collection run reads them, on a
// real embedded database: records of the size its firmware writes, each record's values
// from its own samples.
#include "BancoTeste.h"
#include "Banco.h"
#include "ColetaModBus.h"
#include "DispositivoDireto.h"
#include "MedidorConsumo.h"
#include "Relogio.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Coleta;

namespace {

const QDateTime kAgoraMedidor(QDate(2024, 6, 1), QTime(12, 0));

class HarmonicasDoMedidor : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        relogio = std::make_unique<RelogioFixo>(kAgoraMedidor, true);
    }
    std::unique_ptr<RelogioFixo> relogio;
};

// Two instants of R and r (records 300 … 303) of the long-wave firmware (2.30), each a
// wave of 1000 counts with a third harmonic of 100: every row, the second instant's as
// the first's, holds a third harmonic and a total of 10 % and no fifth.
TEST_F(HarmonicasDoMedidor, CadaRegistroComOsValoresDasSuasAmostras)
{
    const QDateTime inicio(QDate(2024, 1, 1), QTime(0, 0));
    MedidorConsumo m(inicio, 0, 200, 300, QStringLiteral("2.30"));
    EXPECT_EQ(m.amostras, 120);
    m.grava(16);
    DispositivoDireto d(m.dev);
    const EquipColeta e{.codigo = 7, .ref = QStringLiteral("KM8530R"), .serie = QStringLiteral("00123D"),
                        .versao = QStringLiteral("2.30")};
    const DetEquipColeta det{.grandEI = 0, .grandQR = 100, .ocorreEI = 200, .ocorreQR = 30, .chEI = 300, .chQR = 20,
                             .chTR = MedidorConsumo::kAmostrasLinha, .eveStart = QStringLiteral("26"),
                             .eveEnd = QStringLiteral("27")};
    OpcoesColeta o;
    o.coletar = 3;
    ColetaModBus run(modData::vgConexao(), d, e, det, o, [] { return kAgoraMedidor; });
    const ResultadoColeta r = run.executa();
    ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();

    QSqlQuery q(modData::vgConexao());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT DATA, CHV_3R, CHV_5R, CHV_TR, CHC_3R, CHC_5R, CHC_TR FROM CH "
                                      "WHERE COD_EQUIP=7 ORDER BY DATA")))
        << q.lastError().text().toStdString();
    QList<QDateTime> instantes;
    while (q.next()) {
        const QDateTime t = q.value(0).toDateTime();
        instantes << t;
        SCOPED_TRACE(t.toString(Qt::ISODate).toStdString());
        for (int tipo : {0, 3}) {  // CHV (record R), CHC (record r)
            EXPECT_NEAR(q.value(1 + tipo).toDouble(), 10, 0.02);
            EXPECT_NEAR(q.value(2 + tipo).toDouble(), 0, 0.02);
            EXPECT_NEAR(q.value(3 + tipo).toDouble(), 10, 0.02);
        }
    }
    EXPECT_EQ(instantes, (QList<QDateTime>{inicio.addSecs(600), inicio.addSecs(600 + 7200)}));
}

}  // namespace
