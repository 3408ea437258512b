// The rows a collection stores, column by column, against the rows the decoder gives for
// the same records: periodic records, occurrences and event texts in the measurement
// area, with and without the KM7600C counters (whose 32-bit values above 2^31 stay
// positive), and a record the decoder leaves out.
#include "BancoTeste.h"
#include "Banco.h"
#include "ColetaModBus.h"
#include "DispositivoDireto.h"
#include "MemoriaSimulada.h"
#include "Relogio.h"
#include "RelogioFixo.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace Coleta;

namespace {

const QDateTime kLinhasAgora(QDate(2024, 6, 1), QTime(12, 0));
const QDateTime kLinhasInicio(QDate(2024, 5, 1), QTime(0, 0));

struct CasoLinhas {
    const char* modelo;
    bool contadores;  // KM7600C: demands, counters and loads in the record
};

// Periodic records of exact values (1/64 V, 1/8 A, 1/1024), an occurrence, an event
// text, a periodic record repeating the start event (left out), more periodic records.
QList<QByteArray> RegistrosLinhas(bool contadores)
{
    QList<QByteArray> r;
    const auto periodico = [&](int i, int codigo = 1) {
        ValoresMedida v;
        v.codigo = codigo;
        v.instante = kLinhasInicio.addSecs(900 * i);
        v.geracao[i % 3] = true;
        v.frequencia = 59.75 + (i % 3) * 0.25;
        for (int f = 0; f < 3; ++f) {
            v.tensao[f] = 127 + i / 64.0 + f;
            v.corrente[f] = 10 + (i + f) / 8.0;
            v.fp[f] = (i % 2 ? -1 : 1) * (700 + i + f) / 1024.0;
        }
        v.ligacao = i % 4 ? 'Y' : 'D';
        QByteArray b = RegistroSimulado::Medida(v);
        if (contadores) {
            // demands (bytes 15-18), active and reactive counters (19-26), loads (31-32)
            const quint32 ativo = 0xFFFFFF00u + quint32(i), reativo = 0x80000000u + quint32(i);
            const quint8 c[] = {0x01, quint8(i), 0x00, quint8(2 * i), quint8(ativo >> 24), quint8(ativo >> 16),
                                quint8(ativo >> 8), quint8(ativo), quint8(reativo >> 24), quint8(reativo >> 16),
                                quint8(reativo >> 8), quint8(reativo)};
            for (int k = 0; k < 12; ++k)
                b[14 + k] = char(c[k]);
            b[30] = char(0xA0 + i);
            b[31] = char(i);
        }
        return b;
    };
    for (int i = 0; i < 9; ++i)
        r << periodico(i);
    r << periodico(9, 30);
    r << RegistroSimulado::Texto(kLinhasInicio.addSecs(900 * 9 + 60), "INICIO#", 54);
    r << periodico(10, 26) << periodico(10, 1);  // the start event, then its periodic repeat
    for (int i = 11; i < 23; ++i)
        r << periodico(i);
    return r;
}

bool ValoresIguais(const QVariant& esperado, const QVariant& gravado)
{
    switch (esperado.typeId()) {
    case QMetaType::Double: return !gravado.isNull() && std::abs(gravado.toDouble() - esperado.toDouble()) < 1e-9;
    case QMetaType::QString: return gravado.toString().trimmed() == esperado.toString().trimmed();
    case QMetaType::QDateTime: return gravado.toDateTime() == esperado.toDateTime();
    default: return !gravado.isNull() && gravado.toLongLong() == esperado.toLongLong();
    }
}

class ColetaLinhasTeste : public TesteComBanco, public ::testing::WithParamInterface<CasoLinhas> {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        relogio = std::make_unique<RelogioFixo>(kLinhasAgora, true);
    }
    std::unique_ptr<RelogioFixo> relogio;
};

TEST_P(ColetaLinhasTeste, LinhasIguaisAsDoDecodificador)
{
    const CasoLinhas c = GetParam();
    DispositivoSimulado dev{0, 1};
    MemoriaSimulada mem{dev};
    dev.modelo = QString::fromLatin1(c.modelo);
    mem.defineMedidas(0, 100);
    // currents judged without the probe limit: every record here is plausible
    mem.defineFatos(220, 100, 1, 2, 1);
    const QList<QByteArray> registros = RegistrosLinhas(c.contadores);
    for (const QByteArray& r : registros)
        mem.grava(AreaMemoria::Medidas, r);

    EquipColeta e;
    e.codigo = 11;
    e.ref = dev.modelo;
    e.serie = QStringLiteral("1");
    e.versao = QStringLiteral("2.30");
    DetEquipColeta det;
    det.grandQR = 100;
    det.eveStart = QStringLiteral("26");
    det.eveEnd = QStringLiteral("27");
    OpcoesColeta o;
    o.coletar = 1;
    DispositivoDireto d(dev);
    ColetaModBus run(modData::vgConexao(), d, e, det, o, [] { return kLinhasAgora; });
    const ResultadoColeta res = run.executa();
    ASSERT_EQ(res.estado, ResultadoColeta::Concluida) << res.motivo.toStdString();

    // The decoder with the facts the run kept for the equipment.
    QSqlQuery q(modData::vgConexao());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT TENSAO, CORRENTE, MODOIU, M500, RELTP FROM REG_POS WHERE COD_EQUIP=11")));
    ASSERT_TRUE(q.next());
    Fatos f;
    f.hr1 = q.value(0).toInt();
    f.corrente = q.value(1).toInt();
    f.modoIU = q.value(2).toInt() == 1;
    f.regra500 = q.value(3).toInt() == 1;
    f.hr17 = q.value(4).toDouble();
    ASSERT_TRUE(f.modoIU);
    DecodificadorMedidas dec(11, QString(), e.ref, Modelo::De(e.ref, e.serie, e.versao, false, 0), f, det.eveStart);
    dec.iniciaArea();
    QList<Linha> esperadas;
    for (const QByteArray& r : registros) {
        const auto s = dec.decodifica(r, true, kLinhasAgora);
        if (s.resultado == DecodificadorMedidas::Resultado::Linha)
            esperadas << s.linha;
    }
    ASSERT_EQ(esperadas.size(), registros.size() - 1);  // the repeat of the start event left out
    EXPECT_EQ(esperadas.at(3).tem(QStringLiteral("CONS_ATIVO")), c.contadores);

    ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM MEDIDAS WHERE COD_EQUIP=11 ORDER BY DATA, CODIGO")));
    QList<QSqlRecord> gravadas;
    while (q.next())
        gravadas << q.record();
    ASSERT_EQ(gravadas.size(), esperadas.size());
    std::stable_sort(esperadas.begin(), esperadas.end(), [](const Linha& a, const Linha& b) {
        const QDateTime da = a.valor(QStringLiteral("DATA")).toDateTime(), db = b.valor(QStringLiteral("DATA")).toDateTime();
        return da != db ? da < db : a.valor(QStringLiteral("CODIGO")).toString() < b.valor(QStringLiteral("CODIGO")).toString();
    });
    for (int i = 0; i < esperadas.size(); ++i)
        for (const auto& col : esperadas.at(i).colunas)
            EXPECT_TRUE(ValoresIguais(col.second, gravadas.at(i).value(col.first)))
                << c.modelo << " row " << i << " " << col.first.toStdString() << ": "
                << col.second.toString().toStdString() << " stored "
                << gravadas.at(i).value(col.first).toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modelos, ColetaLinhasTeste,
                         ::testing::Values(CasoLinhas{"KM8530R", false}, CasoLinhas{"KM7600C", true}),
                         [](const auto& i) { return std::string(i.param.modelo); });

}  // namespace
