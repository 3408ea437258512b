// The statistics computed from one read of the registers: the extremes, their counts and
// first instants follow the time of the records even when the period holds the records of
// two clients (the read comes client by client), and the demand and measurement items of
// one run agree with the rows the measurement preparation writes.
#include "BancoTeste.h"
#include "Estatistica.h"
#include "RelMedidas.h"

#include "data/Dialeto.h"
#include "data/Equipamento.h"
#include "shell/Globais.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <cmath>

using namespace modRelat;

namespace {

const QDateTime kDiaLeitura(QDate(2024, 3, 4), QTime(0, 0));  // a Monday

QDateTime HoraLeitura(int h, int m) { return kDiaLeitura.addSecs(h * 3600 + m * 60); }

class EstatLeituraTeste : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        modGeral::vgLingua = 0;
        modEquipamento::MontaDescricoes();
        sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,MEIO,ENDER,TAXA,COD_INSTALA) "
                           "VALUES (7,'KM4100T','00101','Quadro','S',1,4,1)"));
    }
    void TearDown() override
    {
        modGeral::vgCancelar = false;
        TesteComBanco::TearDown();
    }
    void sql(const QString& s, const QVariantList& v = {})
    {
        ASSERT_TRUE(ExecutaSQL(banco->db(), s, v)) << s.toStdString();
    }
    void registro(const char* cliente, const QDateTime& t, double vr, double cr, double fpr)
    {
        sql(QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT) "
                           "VALUES (7,?,?,'01',?,?,?,220,5,0.9,220,5,0.9)"),
            {QString::fromLatin1(cliente), t, vr, cr, fpr});
    }
    QList<QSqlRecord> linhas(const QString& consulta)
    {
        QSqlQuery q(banco->db());
        EXPECT_TRUE(q.exec(consulta)) << consulta.toStdString();
        QList<QSqlRecord> l;
        while (q.next())
            l << q.record();
        return l;
    }
    PedidoEstatistica pedido(const QString& itens)
    {
        PedidoEstatistica p;
        p.codEquip = 7;
        p.ref = QStringLiteral("KM4100T");
        p.inicio = kDiaLeitura;
        p.fim = kDiaLeitura.addSecs(86399);
        p.vEstat = QString(19, u'0');
        for (const QString& n : itens.split(u','))
            p.vEstat[n.toInt() - 1] = u'1';
        p.vFases = QStringLiteral("1001");
        p.desc = modEquipamento::vgDescEstat;
        p.base.pt = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QString(), QString()};
        p.base.vSel = QString(32, u'0');
        p.base.titulo = QStringLiteral("Relatório");
        return p;
    }
};

// Two clients' records interleaved in time: the first instant of each extreme is the
// earliest record, not the first of the first client.
TEST_F(EstatLeituraTeste, DoisClientesContamEmOrdemDeTempo)
{
    registro("000", HoraLeitura(10, 0), 221, 10, 0.9);
    registro("001", HoraLeitura(10, 15), 219, 12, -0.9);
    registro("000", HoraLeitura(10, 30), 219, 10, -0.9);
    registro("001", HoraLeitura(10, 45), 221, 8, 0.9);
    PedidoEstatistica p = pedido(QStringLiteral("1,3,4"));
    ASSERT_TRUE(Cria_REstat(p, *dialogos));
    const QList<QSqlRecord> l =
        linhas(QStringLiteral("SELECT VARIAVEL,MENOR,MAIOR,QTD_MENOR,DTH_MENOR,QTD_MAIOR,DTH_MAIOR FROM TMP_REL_ESTAT"));
    struct Esperada {
        const char* inicio;  // start of the label
        double menor, maior;
        int qMenor;
        QDateTime tMenor;
        int qMaior;
        QDateTime tMaior;
    };
    const Esperada esperadas[] = {
        {"Fator de Potência /Fase R", -0.9, 0.9, 2, HoraLeitura(10, 15), 2, HoraLeitura(10, 0)},
        {"Tensão (Vac) /Fase R", 219, 221, 2, HoraLeitura(10, 15), 2, HoraLeitura(10, 0)},
        {"Corrente (A) /Fase R", 8, 12, 1, HoraLeitura(10, 45), 1, HoraLeitura(10, 15)},
    };
    QList<QSqlRecord> fase;
    for (const QSqlRecord& r : l)
        if (r.value(0).toString().endsWith(QLatin1String("/Fase R")))
            fase << r;
    ASSERT_EQ(fase.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const Esperada& e = esperadas[i];
        SCOPED_TRACE(e.inicio);
        EXPECT_EQ(fase[i].value(0).toString(), QString::fromUtf8(e.inicio));
        EXPECT_NEAR(fase[i].value(1).toDouble(), e.menor, 1e-9);
        EXPECT_NEAR(fase[i].value(2).toDouble(), e.maior, 1e-9);
        EXPECT_EQ(fase[i].value(3).toInt(), e.qMenor);
        EXPECT_EQ(fase[i].value(4).toDateTime(), e.tMenor);
        EXPECT_EQ(fase[i].value(5).toInt(), e.qMaior);
        EXPECT_EQ(fase[i].value(6).toDateTime(), e.tMaior);
    }
}

// The demand and the total active power of the statistics are those of the rows the
// demand and measurement preparations write for the same period.
TEST_F(EstatLeituraTeste, DemandaEPotenciaIguaisAsDaTabelaDeTrabalho)
{
    for (int i = 0; i < 90; ++i)
        registro("000", HoraLeitura(9, 0).addSecs(i * 60), 218 + i % 5, 5 + (i * 7) % 11, i % 4 == 0 ? -0.8 : 0.93);
    auto extremos = [&](const QString& coluna, bool positivos) {
        const QString filtro = positivos ? QStringLiteral(" WHERE %1>0").arg(coluna) : QString();
        const QList<QSqlRecord> l = linhas(QStringLiteral("SELECT MIN(%1),MAX(%1),COUNT(%1) FROM TMP_REL_MED").arg(coluna) + filtro);
        return std::array<double, 3>{l[0].value(0).toDouble(), l[0].value(1).toDouble(), l[0].value(2).toDouble()};
    };
    PedidoEstatistica p = pedido(QStringLiteral("15,5"));
    PedidoMedidas m = p.base;
    m.codEquip = 7;
    m.inicio = p.inicio;
    m.fim = p.fim;
    m.integra = 15;
    m.demanda = true;
    m.vSel[3] = u'1';
    ASSERT_TRUE(Cria_RMed(m, *dialogos));
    const auto demanda = extremos(QStringLiteral("POTAT_TOT"), true);
    m.demanda = false;
    ASSERT_TRUE(Cria_RMed(m, *dialogos));
    const auto ativa = extremos(QStringLiteral("POTAT_TOT"), false);
    ASSERT_GT(demanda[2], 0);

    ASSERT_TRUE(Cria_REstat(p, *dialogos));
    const QList<QSqlRecord> l = linhas(QStringLiteral("SELECT VARIAVEL,MENOR,MAIOR FROM TMP_REL_ESTAT"));
    ASSERT_EQ(l.size(), 3);  // the demand, then the active power of R and the total
    EXPECT_NEAR(l[0].value(1).toDouble(), ValorEstat(demanda[0]), 1e-9);
    EXPECT_NEAR(l[0].value(2).toDouble(), ValorEstat(demanda[1]), 1e-9);
    EXPECT_NEAR(l[2].value(1).toDouble(), ValorEstat(ativa[0]), 1e-9);
    EXPECT_NEAR(l[2].value(2).toDouble(), ValorEstat(ativa[1]), 1e-9);
}

}  // namespace
