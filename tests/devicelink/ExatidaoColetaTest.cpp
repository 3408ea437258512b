// The numbers a collection stores, checked by the engine's own text of MED_CONSUMO,
// MOV_ED and CH on a real embedded database: a counter times its multiplier past 2^53
// thousandths, negative and fractional readings, and a decoded value its column cannot
// hold, stored as unknown on every path (the consumption readings, a harmonic row made by
// the insert and one completed by a later record of the same instant).
#include "BancoTeste.h"
#include "Banco.h"
#include "ColetaConsumo.h"
#include "ColetaModBus.h"
#include "Dialeto.h"
#include "DispositivoDireto.h"
#include "MedidorConsumo.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "ValoresExatos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace Coleta;

namespace {

constexpr qint32 kCodExato = 12;
const QDateTime kAgoraExato(QDate(2024, 6, 1), QTime(10, 15, 42));

// The registers of a 32-bit value, high word first.
void PoeExato32(QMap<int, quint16>& m, int reg, quint32 v)
{
    m[reg] = quint16(v >> 16);
    m[reg + 1] = quint16(v & 0xFFFF);
}

// A float as two registers holding its bytes in little-endian order (the Kron layout).
void PoeSingleLE(QMap<int, quint16>& m, int reg, quint32 bits)
{
    m[reg] = quint16(((bits & 0xFF) << 8) | ((bits >> 8) & 0xFF));
    m[reg + 1] = quint16((((bits >> 16) & 0xFF) << 8) | (bits >> 24));
}

// A float word-swapped: the low word first (the family-3 layout).
void PoeSingleInvertido(QMap<int, quint16>& m, int reg, quint32 bits)
{
    m[reg] = quint16(bits & 0xFFFF);
    m[reg + 1] = quint16(bits >> 16);
}

class ExatidaoColeta : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        relogio = std::make_unique<RelogioFixo>(kAgoraExato, true);
    }
    ResultadoColeta corre(DispositivoSimulado& dev, const QString& ref, const QString& serie, long familia, Coletor c)
    {
        DispositivoDireto d(dev);
        EquipColeta e;
        e.codigo = kCodExato;
        e.ref = ref;
        e.serie = serie;
        ColetaConsumo col(modData::vgConexao(), d, e, familia, [] { return kAgoraExato; });
        return col.executa(c);
    }
    QString guardado(const char* tabela, const char* coluna, const QString& condicao = QStringLiteral("1=1"))
    {
        return ValoresExatos::Guardado(banco->db(), QString::fromLatin1(tabela), QString::fromLatin1(coluna),
                                       QStringLiteral("COD_EQUIP=%1 AND %2").arg(kCodExato).arg(condicao));
    }
    std::unique_ptr<RelogioFixo> relogio;
};

// Each reader's readings, as the engine stored them.
TEST_F(ExatidaoColeta, LeiturasDeConsumo)
{
    struct Esperado {
        const char* coluna;
        const char* texto;
    };
    struct Caso {
        const char* nome;
        const char* ref;
        const char* serie;
        long familia;
        Coletor coletor;
        std::function<void(DispositivoSimulado&)> prepara;
        QList<Esperado> esperados;  // of the row of PORTA 0
    };
    const Caso casos[] = {
        {"contador_2_32_vezes_65535", "KM7300C", "1234", 0, Coletor::ConsumoModBus,
         [](DispositivoSimulado& d) {
             PoeExato32(d.input, 27, 0xFFFFFFFFu);
             d.holding[17] = 65535;
         },
         {{"CONS_ATIVO", "281470681677825.000"}}},
        {"contador_2_31_vezes_3", "KM7300C", "1234", 0, Coletor::ConsumoModBus,
         [](DispositivoSimulado& d) {
             PoeExato32(d.input, 27, 0x80000001u);
             d.holding[17] = 3;
         },
         {{"CONS_ATIVO", "6442450947.000"}}},
        {"abb_milesimos", "ABB", "1", 1, Coletor::ABB,
         [](DispositivoSimulado& d) {
             d.input[128] = 0xFFFF;
             d.input[129] = 999;
             d.input[131] = 0;
             d.input[132] = 5;
         },
         {{"CONS_ATIVO", "65535.999"}, {"CONS_REATIVO", "0.005"}, {"CONS_ATIVO_FORNECIDO", "0.000"}}},
        {"kron_negativo_e_fora_da_faixa", "KRON", "1", 2, Coletor::Kron,
         [](DispositivoSimulado& d) {
             PoeSingleLE(d.input, 52, 0xC49A5000u);  // -1234.5, rounded away from zero
             PoeSingleLE(d.input, 54, 0x7F7FFFFFu);  // the largest float: no room in the column
         },
         {{"CONS_ATIVO", "-1235.000"}, {"CONS_REATIVO", "NULL"}}},
        {"familia_3_singles", "KM9000T", "1", 3, Coletor::ConsumoModBus,
         [](DispositivoSimulado& d) {
             PoeSingleInvertido(d.holding, 156, 0x7F7FFFFFu);  // no room: unknown
             PoeSingleInvertido(d.holding, 180, 0xC3FA2000u);  // -500.25 supplied, kept positive
             PoeSingleInvertido(d.input, 118, 0xC3FA2000u);    // -500.25 demand
         },
         {{"CONS_ATIVO", "NULL"}, {"CONS_ATIVO_FORNECIDO", "500.250"}, {"DEM_ATIVA", "-500.250"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM MED_CONSUMO")));
        DispositivoSimulado dev(c.familia == 3 ? 3 : 0, 1);
        c.prepara(dev);
        const ResultadoColeta r =
            corre(dev, QString::fromLatin1(c.ref), QString::fromLatin1(c.serie), c.familia, c.coletor);
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        for (const Esperado& e : c.esperados) {
            SCOPED_TRACE(e.coluna);
            EXPECT_EQ(guardado("MED_CONSUMO", e.coluna, QStringLiteral("PORTA=0")), QString::fromLatin1(e.texto));
        }
    }
}

// A KM4800T's 32-bit counters: energy inputs as MED_CONSUMO rows, pulse inputs as one
// MOV_ED row with volume and flow in thousandths.
TEST_F(ExatidaoColeta, EntradasDoKm4800)
{
    DispositivoSimulado dev(0, 1);
    const quint32 valores[4][2] = {{0xFFFFFFFFu, 0}, {0x80000000u, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {1, 7}};
    const int tipo[4] = {0, 0, 1, 1}, unidade[4] = {0, 0, 2, 1};
    for (int i = 0; i < 4; ++i) {
        PoeExato32(dev.input, 67 + 4 * i, valores[i][0]);
        PoeExato32(dev.input, 67 + 4 * i + 2, valores[i][1]);
        dev.input[83 + i] = quint16(tipo[i]);
        dev.input[87 + i] = quint16(unidade[i]);
    }
    const ResultadoColeta r = corre(dev, QStringLiteral("KM4800T"), QStringLiteral("1"), 0, Coletor::ConsumoModBus);
    ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
    EXPECT_EQ(guardado("MED_CONSUMO", "CONS_ATIVO", QStringLiteral("PORTA=1")), QStringLiteral("4294967295.000"));
    EXPECT_EQ(guardado("MED_CONSUMO", "CONS_ATIVO", QStringLiteral("PORTA=2")), QStringLiteral("2147483648.000"));
    EXPECT_EQ(guardado("MOV_ED", "VOLUME_3"), QStringLiteral("4294967295000.000"));
    EXPECT_EQ(guardado("MOV_ED", "VAZAO_3"), QStringLiteral("4294967295000.000000"));
    EXPECT_EQ(guardado("MOV_ED", "VOLUME_4"), QStringLiteral("1.000"));
    EXPECT_EQ(guardado("MOV_ED", "VAZAO_4"), QStringLiteral("7.000000"));
    EXPECT_EQ(guardado("MOV_ED", "VOLUME_1"), QStringLiteral("NULL"));
}

// The harmonic records of two instants: the voltage a square wave of half the period
// (no fundamental at all, so its total distortion is past its column), the current an ordinary
// wave. Stored by the run's insert, and again by a run that finds the first instant's row
// already there and completes it: the row ends the same both ways, column by column, a
// content with no room unknown.
TEST_F(ExatidaoColeta, HarmonicasInseridasECompletadasIguais)
{
    const QDateTime inicio(QDate(2024, 1, 1), QTime(0, 0));
    MedidorConsumo m(inicio, 0, 200, 300);
    const QDateTime t1 = inicio.addSecs(600), t2 = inicio.addSecs(7800);
    QList<quint16> quadrada;
    for (int i = 0; i < 16; ++i)
        quadrada << quint16(i % 8 < 4 ? 2148 : 1948);
    for (const QDateTime& t : {t1, t2}) {
        m.mem.grava(AreaMemoria::Harmonicos, RegistroSimulado::Harmonico(t, 'R', quadrada));
        m.mem.grava(AreaMemoria::Harmonicos, RegistroSimulado::Harmonico(t, 'r', RegistroSimulado::Ciclo(16, {1000, 0, 125})));
    }
    const QSqlRecord registro = banco->db().record(QStringLiteral("CH"));
    QStringList colunas;
    for (int i = 0; i < registro.count(); ++i)
        if (registro.fieldName(i).startsWith(QLatin1String("CH")))
            colunas << registro.fieldName(i);
    ASSERT_EQ(colunas.size(), 2 * 3 * 26);
    const auto corre = [&](bool linhaAntes) {
        std::map<QString, QString> textos;
        EXPECT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM CH")));
        EXPECT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM REG_POS")));
        if (linhaAntes) {
            EXPECT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO CH (COD_EQUIP, CLIENTE, DATA) VALUES (?, '', ?)"),
                                   {kCodExato, t1}));
        }
        DispositivoDireto d(m.dev);
        EquipColeta e{.codigo = kCodExato, .ref = QStringLiteral("KM8530R"), .serie = QStringLiteral("00123D"),
                      .versao = QStringLiteral("1.00")};
        DetEquipColeta det{.grandEI = 0, .grandQR = 100, .ocorreEI = 200, .ocorreQR = 30, .chEI = 300, .chQR = 20,
                           .chTR = 16, .eveStart = QStringLiteral("26"), .eveEnd = QStringLiteral("27")};
        OpcoesColeta o;
        o.coletar = 3;
        ColetaModBus run(modData::vgConexao(), d, e, det, o, [] { return QDateTime(QDate(2024, 6, 1), QTime(12, 0)); });
        const ResultadoColeta r = run.executa();
        EXPECT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        for (const QString& c : colunas)
            textos[c] = guardado("CH", c.toLatin1().constData(), QStringLiteral("DATA='2024-01-01 00:10'"));
        return textos;
    };
    const auto inseridas = corre(false);
    const auto completadas = corre(true);
    for (const QString& c : colunas) {
        SCOPED_TRACE(c.toStdString());
        EXPECT_EQ(completadas.at(c), inseridas.at(c));
    }
    EXPECT_EQ(inseridas.at(QStringLiteral("CHV_TR")), QStringLiteral("NULL"));  // the total over no fundamental
    EXPECT_EQ(inseridas.at(QStringLiteral("CHC_1R")), QStringLiteral("100.00"));
}

}  // namespace
