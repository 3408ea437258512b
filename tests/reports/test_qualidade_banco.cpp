// The quality and outage preparations over a real embedded database: the worked week of
// single-phase readings into REL_RES and REL_RES2, the tap simulation, the nominal-voltage
// question, Cancel, and the outage pairs read from MEDIDAS.
#include "BancoTeste.h"
#include "Faltas.h"
#include "QualidadeEnergia.h"

#include "data/Dialeto.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <gtest/gtest.h>

using namespace modRelat;

namespace {

const QDateTime kInicio(QDate(2024, 3, 1), QTime(0, 0));
const QDateTime kFim(QDate(2024, 3, 7), QTime(23, 59, 59));

class QualidadeBanco : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        modGeral::vgLingua = 0;
        sep_ = modGeral::vgSepDecimal;
        modGeral::vgSepDecimal = QStringLiteral(",");
        ASSERT_TRUE(ExecutaSQL(banco->db(),
                               QStringLiteral("INSERT INTO TFXTENSAO (SISTEMA,NOMINAL,PRECAR1,PRECAR2,PRECAR3,PRECAR4,CRIT1,"
                                              "CRIT2,CRIT3,CRIT4,DRPM,DRCM) VALUES ('M',220,191,201,232,233,0,190,234,999,3,0.5)")));
    }
    void TearDown() override
    {
        modGeral::vgSepDecimal = sep_;
        modGeral::vgCancelar = false;
        TesteComBanco::TearDown();
    }
    // The worked week: 1,008 readings every 10 minutes, 955 × 220 V, 40 × 201.5, 10 × 232.5,
    // 3 × 185, phases B and C at 0. tn: the stored nominal voltage (NULL when 0).
    void SemeiaSemana(int tn = 220)
    {
        QSqlDatabase db = banco->db();
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,VS,VT,TN,TP) "
                                 "VALUES (7,'000',?,'01',?,0,0,?,1)"));
        for (int i = 0; i < 1008; ++i) {
            const double v = i < 3 ? 185 : i < 13 ? 232.5 : i < 53 ? 201.5 : 220;
            q.addBindValue(kInicio.addSecs(i * 600LL));
            q.addBindValue(v);
            q.addBindValue(tn ? QVariant(tn) : QVariant(QMetaType::fromType<int>()));
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(db.commit());
    }
    QSqlRecord LinhaRes()
    {
        QSqlQuery q(banco->db());
        q.exec(QStringLiteral("SELECT * FROM REL_RES"));
        return q.next() ? q.record() : QSqlRecord();
    }
    QMap<int, QList<int>> Histograma()
    {
        QMap<int, QList<int>> h;
        QSqlQuery q(banco->db());
        q.exec(QStringLiteral("SELECT PERCE,FASE_A,FASE_B,FASE_C FROM REL_RES2 ORDER BY PERCE"));
        while (q.next())
            h[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()};
        return h;
    }
    static PedidoQuali Pedido(const char* mult = "1,00")
    {
        return {7, kInicio, kFim, QStringLiteral("1000.00"), QString::fromLatin1(mult)};
    }
    QString sep_;
};

TEST_F(QualidadeBanco, SemanaTrabalhadaComoNaConta)
{
    SemeiaSemana();
    ResultadoQuali r;
    ASSERT_TRUE(Cria_RelQuali(Pedido(), *dialogos, &r));
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
    const QSqlRecord x = LinhaRes();
    ASSERT_FALSE(x.isEmpty());
    const struct {
        const char* coluna;
        double valor;
        double tolerancia;
    } esperado[] = {
        {"MTOTAL_A", 1008, 0}, {"MTOTAL_B", 1008, 0}, {"MVAL_A", 1008, 0}, {"MZERO_A", 0, 0}, {"FALTAS_A", 0, 0},
        {"MZERO_B", 1008, 0}, {"MVAL_B", 0, 0}, {"MZERO_C", 1008, 0},
        {"PRECINF_A", 40, 0}, {"PRECSUP_A", 10, 0}, {"CRITINF_A", 3, 0}, {"CRITSUP_A", 0, 0}, {"ADEQUADA_A", 955, 0},
        {"TMIN_A", 185, 1e-4}, {"TMAX_A", 232.5, 1e-4}, {"TMEDIA_A", 219.2857, 1e-3},
        {"DRPM", 3, 1e-6}, {"DRCM", 0.5, 1e-6}, {"PDESC", 1.9603, 1e-4}, {"VDESC", 19.6032, 1e-4},
    };
    for (const auto& e : esperado)
        EXPECT_NEAR(x.value(QLatin1String(e.coluna)).toDouble(), e.valor, e.tolerancia) << e.coluna;
    EXPECT_EQ(r.intervalo, 10);
    EXPECT_EQ(r.sistema, QStringLiteral("M"));
    EXPECT_NEAR(r.compensacao.drp, 4.960, 5e-4);
    EXPECT_NEAR(r.compensacao.drc, 0.298, 5e-4);
    EXPECT_EQ(QString::number(r.compensacao.vdesc, 'f', 2), QStringLiteral("19.60"));

    const QMap<int, QList<int>> h = Histograma();
    ASSERT_EQ(h.size(), 35);
    EXPECT_EQ(h.firstKey(), -17);
    EXPECT_EQ(h.lastKey(), 17);
    for (auto it = h.cbegin(); it != h.cend(); ++it) {
        const int a = it.key() == -16 ? 3 : it.key() == -8 ? 40 : it.key() == 0 ? 955 : it.key() == 5 ? 10 : 0;
        EXPECT_EQ(it.value(), (QList<int>{a, 0, 0})) << it.key();
    }

    EXPECT_TRUE(r.simula.isEmpty());
    EXPECT_EQ(r.faixa2, QStringLiteral("TENSÃO NOMINAL: 220      INTERVALO: 10 minutos") + QString(46, u' ')
                            + QStringLiteral("Valor da Fatura: R$ 1000,00\nFaixa Adequada: 202=<TN=<231\n"
                                             "Faixa Precária: 191=<TN<202 ou 231<TN=<233\nFaixa Crítica: TN<191 ou TN>233"));
    EXPECT_FALSE(r.grafico.isNull());
    // no chart file is left anywhere: the column that named it is empty
    EXPECT_TRUE(x.value(QStringLiteral("GRAFP")).toString().isEmpty());
}

TEST_F(QualidadeBanco, MultiplicadorDoTap)
{
    SemeiaSemana();
    const struct {
        const char* mult;
        bool simula;
        double media, precInf;
    } casos[] = {
        {"1,00", false, 219.2857, 40},
        {"1.00", false, 219.2857, 40},
        {"0,00", false, 219.2857, 40},
        // 1.05: limits / 1.05 on the stored values: 191/1.05 = 181.9 ≤ 185 < 202/1.05 = 192.4
        {"1,05", true, 219.2857 * 1.05, 3},
    };
    for (const auto& c : casos) {
        ResultadoQuali r;
        ASSERT_TRUE(Cria_RelQuali(Pedido(c.mult), *dialogos, &r)) << c.mult;
        EXPECT_EQ(!r.simula.isEmpty(), c.simula) << c.mult;
        if (c.simula) {
            EXPECT_EQ(r.simula, QStringLiteral("Simulação de troca de tap do transformador: ") + QString::fromLatin1(c.mult)
                                    + u'x');
        }
        const QSqlRecord x = LinhaRes();
        EXPECT_NEAR(x.value(QStringLiteral("TMEDIA_A")).toDouble(), c.media, 1e-3) << c.mult;
        EXPECT_NEAR(x.value(QStringLiteral("PRECINF_A")).toDouble(), c.precInf, 0) << c.mult;
    }
}

TEST_F(QualidadeBanco, TensaoNominalPerguntadaECancelamentos)
{
    SemeiaSemana(0);
    // stored TN missing: the operator gives it
    dialogos->respondeTexto(QStringLiteral("220"));
    ResultadoQuali r;
    ASSERT_TRUE(Cria_RelQuali(Pedido(), *dialogos, &r));
    ASSERT_EQ(dialogos->perguntasTexto().size(), 1);
    EXPECT_EQ(dialogos->perguntasTexto()[0].texto, TextoRes(10010));
    EXPECT_EQ(r.tn, 220);
    EXPECT_NEAR(LinhaRes().value(QStringLiteral("PRECINF_A")).toDouble(), 40, 0);

    // Cancel on that question abandons the run
    dialogos->limpa();
    dialogos->cancelaTexto();
    EXPECT_FALSE(Cria_RelQuali(Pedido(), *dialogos, &r));

    // Cancel pressed while the rows are read: told, and the run fails
    dialogos->limpa();
    dialogos->respondeTexto(QStringLiteral("220"));
    bool cancelar = false;
    ProgressoRelatorio g;
    g.cancelado = [&] { return cancelar; };
    QTimer::singleShot(0, [&] { cancelar = true; });
    EXPECT_FALSE(Cria_RelQuali(Pedido(), *dialogos, &r, g));
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(790));
}

TEST_F(QualidadeBanco, SemFaixaNemLeituras)
{
    // no band row for the nominal voltage, and an empty period: zeros, no compensation
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("DELETE FROM TFXTENSAO")));
    SemeiaSemana();
    ResultadoQuali r;
    ASSERT_TRUE(Cria_RelQuali(Pedido(), *dialogos, &r));
    QSqlRecord x = LinhaRes();
    EXPECT_EQ(x.value(QStringLiteral("ADEQUADA_A")).toInt(), 1008);
    EXPECT_EQ(x.value(QStringLiteral("PRECINF_A")).toInt(), 0);
    EXPECT_EQ(x.value(QStringLiteral("PDESC")).toDouble(), 0);
    EXPECT_TRUE(r.faixa2.endsWith(u'\n'));

    PedidoQuali vazio = Pedido();
    vazio.inicio = QDateTime(QDate(2024, 4, 1), QTime(0, 0));
    vazio.fim = QDateTime(QDate(2024, 4, 1), QTime(23, 59, 59));
    dialogos->respondeTexto(QStringLiteral("abc"));  // no row gives no TN: text reads 1
    ASSERT_TRUE(Cria_RelQuali(vazio, *dialogos, &r));
    x = LinhaRes();
    EXPECT_EQ(x.value(QStringLiteral("MTOTAL_A")).toInt(), 1439);  // one-minute interval over the day
    EXPECT_EQ(x.value(QStringLiteral("FALTAS_A")).toInt(), 1439);
    EXPECT_EQ(x.value(QStringLiteral("TMEDIA_A")).toDouble(), 0);
}

TEST_F(QualidadeBanco, FaltasLidasDoBanco)
{
    const QDateTime t0(QDate(2024, 3, 1), QTime(8, 0));
    const struct {
        qint64 seg;
        const char* codigo;
        qint32 equip;
    } linhas[] = {
        {0, "32", 7}, {86400 + 65, "24", 7},  // 1 day 1 min 5 s
        {90000, "01", 7},                      // a measurement is not an occurrence
        {100000, "24", 7},                     // a return alone
        {100000, "32", 8},                     // another equipment
        {200000, "32", 7},                     // the period ends during the outage
    };
    for (const auto& l : linhas)
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (?,'000',?,?)"),
                               {l.equip, t0.addSecs(l.seg), QString::fromLatin1(l.codigo)}));
    QList<LinhaFalta> r;
    ASSERT_TRUE(Cria_RFalta({7, t0, t0.addDays(5), QStringLiteral("32"), QStringLiteral("24")}, *dialogos, &r));
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0], ParFalta(t0, t0.addSecs(86400 + 65)));
    EXPECT_EQ(r[0].dias, 1);
    EXPECT_EQ(r[0].segundos, 65);
    EXPECT_EQ(r[0].tempo, QStringLiteral("00:01:05"));
    EXPECT_FALSE(r[1].falta.has_value());
    EXPECT_EQ(r[1].retorno, t0.addSecs(100000));
    EXPECT_EQ(r[2].falta, t0.addSecs(200000));
    EXPECT_FALSE(r[2].retorno.has_value());
    EXPECT_EQ(r[2].tempo, QString());

    // a quiet period: no row and success; a code with a quote is only a value
    ASSERT_TRUE(Cria_RFalta({7, t0.addDays(10), t0.addDays(11), QStringLiteral("'"), QStringLiteral("24")}, *dialogos, &r));
    EXPECT_TRUE(r.isEmpty());
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

}  // namespace
