// The one-pass builds over MEDIDAS against the plain per-chart build, on embedded Firebird
// fixtures of the kinds of equipment the charts meet.
#include "BancoTeste.h"
#include "MontaGraf.h"
#include "Oraculo.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace dadosGraf;

namespace {

// Checks the charts built in one pass over MEDIDAS against a slower reference that works each
// chart from rows read in full. Before each test the fixture fills the database with one history
// per kind of equipment, the kind's number serving as COD_EQUIP. Two tests then cross the kinds
// with a table of periods, hand the same request to both builders and compare tags, drawn points
// and limits. The others go below the charts, to the reader that yields the rows, and check its
// filters, its order and its time offsets.
enum Kind { Estrela = 1, Delta, Monofasico, Gerador, Portatil };

struct Fixture {
    Kind kind;
    const char* nome;
};

// Deterministic pseudo-random numbers for the fixtures.
struct Sorteio {
    // The seed is the whole state, so the same seed gives the same fixture on each run. The
    // product wraps at 32 bits, and 16 middle bits divided by 65536 give a value from 0 up to but
    // not including 1.
    quint32 s;
    double Proximo() { s = s * 1103515245u + 12345u; return double((s >> 8) & 0xFFFF) / 65536.0; }
};

// March 2024 (with a few rows in February and April), every 15 minutes, with what a
// history holds: silences of hours, outage and return rows, text rows without values,
// Null and out-of-range values, unloaded phases, two rows at one instant.
void Povoa(const QSqlDatabase& db, Kind kind)
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(QStringLiteral(
        "INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO,GERAC_R,GERAC_S,GERAC_T,FREQ,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT)"
        " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")));
    // Each kind has its own seed, 7919 for Estrela and 15838 for Delta, so their histories differ.
    Sorteio r{quint32(kind) * 7919u};
    const QDateTime inicio(QDate(2024, 2, 27), QTime(22, 0));
    const QDateTime fim(QDate(2024, 4, 2), QTime(3, 0));
    int i = 0;
    // The index advances in the loop header, so skipped instants still count and the row patterns
    // below stay tied to the clock.
    for (QDateTime t = inicio; t <= fim; t = t.addSecs(900), ++i) {
        const int h = t.time().hour();
        if (t.date().day() == 5 && h >= 9 && h < 12)
            continue;  // a silence of three hours
        if (t.date().day() == 9 && h >= 13 && h < 14)
            continue;  // one of an hour
        QString codigo = QStringLiteral("01");
        // The outage at 10:00 and the return at 10:30 use the codes that Pedido names as eveFalta
        // and eveRetorno. The row at 10:15 between them stays an ordinary one.
        if (t.date().day() == 12 && h == 10 && t.time().minute() == 0)
            codigo = QStringLiteral("02");
        if (t.date().day() == 12 && h == 10 && t.time().minute() == 30)
            codigo = QStringLiteral("03");
        QVariantList v;
        // Only the portable unit changes hands. Days 1 to 15 belong to client 001 and the later
        // ones to 002, so 29 February is 002, 10 March is 001 and 20 March is 002 again.
        const QString cliente = kind == Portatil ? (t.date().day() < 16 ? QStringLiteral("001") : QStringLiteral("002"))
                                                 : QStringLiteral("");
        const bool texto = i % 97 == 50;  // a text row carries no values
        const double carga = 0.5 + 0.5 * std::sin(i / 20.0);
        // Spreads a power factor by up to 0.075 either side of its base and keeps three decimals.
        // From -0.9 it stays between -0.975 and -0.825, so values beyond 1 come only from the
        // override below.
        auto fp = [&](double base) {
            const double x = base + 0.15 * (r.Proximo() - 0.5);
            return QVariant(std::round(x * 1000) / 1000);
        };
        // The order of these draws fixes the data: adding or moving one changes the values after
        // it. The overrides that follow draw nothing, so they leave the sequence alone.
        QVariant vr = 220 + 10 * r.Proximo(), vs = 221 + 10 * r.Proximo(), vt = 219 + 10 * r.Proximo();
        QVariant cr = 5 + 40 * carga * r.Proximo(), cs = 4 + 35 * carga, ct = 3 + 30 * carga * r.Proximo();
        QVariant fpr = fp(-0.85), fps = fp(i % 5 == 0 ? 0.9 : -0.9), fpt = fp(-0.7);
        QVariant freq = 59.9 + 0.2 * r.Proximo();
        // The divisors of these special rows are different primes, so the oddities fall at
        // shifting hours and seldom land on the same row.
        if (i % 131 == 7)
            vr = QVariant();  // Null voltage
        if (i % 151 == 9)
            fpr = 1.08;  // out of range
        if (i % 61 == 3)
            fpt = 0.0;  // unloaded phase
        if (i % 67 == 4)
            fps = 1.0;
        if (i % 173 == 11)
            freq = QVariant();
        if (kind == Monofasico) {
            // A single-phase unit leaves phases S and T Null rather than zero, while R and the
            // frequency keep their values.
            vs = vt = cs = ct = fps = fpt = QVariant();
        }
        int gr = 0, gs = 0, gt = 0;
        if (kind == Gerador) {
            // The generation flag of S is set from 08:00 to 16:45, a long run, while that of R
            // comes up on single rows, one in eleven. T never generates.
            gs = (h >= 8 && h < 17) ? 1 : 0;
            gr = i % 11 == 0 ? 1 : 0;
        }
        // Binds are positional: seven leading values and ten measurements must follow the column
        // list of the INSERT exactly. An empty row still carries its generation flags.
        auto linha = [&](const QString& cod, bool vazia) {
            q.addBindValue(int(kind));
            q.addBindValue(cliente);
            q.addBindValue(t);
            q.addBindValue(cod);
            q.addBindValue(gr);
            q.addBindValue(gs);
            q.addBindValue(gt);
            for (const QVariant& x : {freq, vr, cr, fpr, vs, cs, fps, vt, ct, fpt})
                q.addBindValue(vazia ? QVariant() : x);
            // A failed assertion leaves only this lambda, not the loop around it.
            ASSERT_TRUE(q.exec());
        };
        // Code 54 takes the place of the ordinary code, so a text row replaces the measurement of
        // its instant instead of adding to it.
        linha(texto ? QStringLiteral("54") : codigo, texto);
        if (i % 89 == 13)
            linha(QStringLiteral("21"), false);  // an occurrence at the same instant
    }
}

class MontaGrafBanco : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_TRUE(banco->ok());
        QSqlDatabase db = banco->db();
        // One transaction for the five histories, some three thousand rows each, spares a commit
        // per insert.
        db.transaction();
        for (Kind k : {Estrela, Delta, Monofasico, Gerador, Portatil})
            Povoa(db, k);
        db.commit();
    }

    // Builds the full request for one kind and period, with all quantities and phases on. Tests
    // narrow the copy they get back.
    static PedidoGraf Pedido(Kind kind, TipoPeriodo tipo, const QDateTime& a, const QDateTime& b)
    {
        PedidoGraf p;
        p.equip.codEquip = int(kind);
        p.equip.trifasico = kind != Monofasico;
        p.equip.eveFalta = QStringLiteral("02");
        p.equip.eveRetorno = QStringLiteral("03");
        p.equip.serie = QStringLiteral("12345");
        // The model and the version passed to GeracaoHabilitada decide whether generation is on,
        // so the fixture follows the program's own rule instead of setting the flag by hand.
        p.equip.modelo = kind == Gerador ? QStringLiteral("KM8700R") : QStringLiteral("KM4300T");
        if (kind == Portatil)
            p.equip.cliente = QStringLiteral("002");
        p.opcoes.delta = kind == Delta;
        p.opcoes.fatorX3 = kind == Monofasico ? 3 : 1;
        p.opcoes.geracao = GeracaoHabilitada(p.equip.modelo, QStringLiteral("10.00"));
        p.opcoes.setP = 0.92;
        p.cfg.vSel = QString(32, u'1');
        p.cfg.vFases = QStringLiteral("1111");
        // Slot 0 is a filler, so the two peak windows sit at 1 to 4: 18:00 to 21:00, and a second
        // one that starts and ends at midnight.
        p.cfg.pt = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QStringLiteral("00:00:00"),
                    QStringLiteral("00:00:00")};
        p.tipo = tipo;
        p.inicio = a;
        p.fim = b;
        for (int n = 1; n <= kQuantidades; ++n)
            p.quantidades.insert(n);
        return p;
    }

    // Points are numbered from 1. Both sides must agree on which points are drawn, but values are
    // compared only at drawn ones, as the rest carry no meaning for the chart. The size check
    // comes first because the loop indexes both vectors.
    static void Compara(const std::vector<SerieMontada>& rapida, const std::vector<oraculo::Serie>& lenta, int nPontos)
    {
        ASSERT_EQ(rapida.size(), lenta.size());
        for (size_t k = 0; k < rapida.size(); ++k) {
            for (int p = 1; p <= nPontos; ++p) {
                ASSERT_EQ(bool(rapida[k].grafia[p]), bool(lenta[k].grafia[p])) << "series " << k << " point " << p;
                if (lenta[k].grafia[p]) {
                    ASSERT_NEAR(rapida[k].valor[p], lenta[k].valor[p], 1e-9) << "series " << k << " point " << p;
                }
            }
        }
    }
};

struct Periodo {
    const char* nome;
    TipoPeriodo tipo;
    QDateTime a, b;
    // Read by the per-quantity test only; the overlaid one builds its requests without it.
    bool zoom;
};

// The periods are placed on the oddities of the fixtures. The day holds the silence from 9 to 12,
// the two hours straddle the one from 13 to 14, February has rows only from the 27th at 22:00, and
// 2025 has none.
const Periodo kPeriodos[] = {
    {"day", TipoPeriodo::Periodo, QDateTime(QDate(2024, 3, 5), QTime(0, 0)), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)), false},
    {"outage day, zoomed", TipoPeriodo::Periodo, QDateTime(QDate(2024, 3, 12), QTime(6, 0)), QDateTime(QDate(2024, 3, 12), QTime(14, 0)), true},
    {"two hours", TipoPeriodo::Periodo, QDateTime(QDate(2024, 3, 9), QTime(12, 10)), QDateTime(QDate(2024, 3, 9), QTime(14, 20)), false},
    {"week", TipoPeriodo::Periodo, QDateTime(QDate(2024, 3, 3), QTime(0, 0)), QDateTime(QDate(2024, 3, 10), QTime(0, 0)), false},
    {"March", TipoPeriodo::Mensal, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)), false},
    {"February", TipoPeriodo::Mensal, QDateTime(QDate(2024, 2, 1), QTime(0, 0)), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)), false},
    {"2024", TipoPeriodo::Anual, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), false},
    {"empty", TipoPeriodo::Periodo, QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2025, 1, 1), QTime(23, 0)), false},
};

const Fixture kFixtures[] = {{Estrela, "star"}, {Delta, "delta"}, {Monofasico, "single-phase x3"},
                             {Gerador, "KM8700R generating"}, {Portatil, "portable, client 002"}};

TEST_F(MontaGrafBanco, MedidasIgualAoOraculo)
{
    for (const auto& f : kFixtures) {
        for (const auto& per : kPeriodos) {
            SCOPED_TRACE(std::string(f.nome) + ", " + per.nome);
            PedidoGraf p = Pedido(f.kind, per.tipo, per.a, per.b);
            // Set before either side runs, since the builder and the reference read the same
            // request.
            p.bZoom = per.zoom;
            const ResultadoMontagem r = MontaGrafMed(banco->db(), p);
            ASSERT_EQ(r.graficos.size(), size_t(kQuantidades));
            // The rows are read once per period and serve the reference for every quantity.
            const auto linhas = oraculo::LeTudo(banco->db(), p);
            for (const GraficoMontado& g : r.graficos) {
                SCOPED_TRACE(g.quantidade);
                const oraculo::Grafico o = oraculo::Medidas(linhas, p, g.quantidade);
                EXPECT_EQ(g.tag, o.tag);
                Compara(g.series, o.series, g.grade.nPontos);
                EXPECT_NEAR(g.vMin, o.vMin, 1e-9);
                EXPECT_NEAR(g.vMax, o.vMax, 1e-9);
            }
        }
    }
}

TEST_F(MontaGrafBanco, SobrepostosIgualAoOraculo)
{
    // Each string marks chosen quantities by position counted from 1: the first picks 1 and 5.
    const char* selecoes[] = {"1000100000000000000000000", "0011000100000000000000000", "0000000001010000000000001",
                              "0000000000000000011110000", "0100001000001000000000010", "0000000000000000000101000"};
    for (const auto& f : kFixtures) {
        for (const auto& per : kPeriodos) {
            // Selection and phases are the only things that change between the requests below, so
            // one reading serves all six selections.
            const auto linhas = oraculo::LeTudo(banco->db(), Pedido(f.kind, per.tipo, per.a, per.b));
            for (const char* sel : selecoes) {
                SCOPED_TRACE(std::string(f.nome) + ", " + per.nome + ", " + sel);
                PedidoGraf p = Pedido(f.kind, per.tipo, per.a, per.b);
                p.cfg.vSel = QString::fromLatin1(sel);
                // Leaves the third phase mark off, where the other test has all four on.
                p.cfg.vFases = QStringLiteral("1101");
                const ResultadoMontagem r = MontaGrafSPMed(banco->db(), p);
                // However many quantities are selected, the overlay yields a single chart.
                ASSERT_EQ(r.graficos.size(), 1u);
                const GraficoMontado& g = r.graficos[0];
                const oraculo::Grafico o = oraculo::Sobrepostos(linhas, p);
                EXPECT_EQ(g.tag, o.tag);
                Compara(g.series, o.series, g.grade.nPontos);
                EXPECT_NEAR(g.vMax, o.vMax, 1e-9);
            }
        }
    }
}

// The query takes the equipment and the client as bound values and reads only their rows.
TEST_F(MontaGrafBanco, SoAsLinhasDoEquipamentoEDoCliente)
{
    const QDateTime a(QDate(2024, 3, 1), QTime(0, 0)), b(QDate(2024, 3, 31), QTime(23, 59, 59));
    // Counts the rows the reader yields and checks on the way that time never runs back. Equal
    // seconds are accepted, because an occurrence can share its instant with a measurement.
    auto conta = [&](const Equipamento& e) {
        QString erro;
        auto f = AbreMedidas(banco->db(), e, a, b, &erro);
        EXPECT_TRUE(f) << erro.toStdString();
        std::int64_t n = 0;
        LinhaMedida l;
        std::int64_t anterior = -1;
        // The lambda returns a count, so it cannot use ASSERT; testing the pointer here keeps a
        // failed open from being dereferenced.
        while (f && f->Proxima(l)) {
            EXPECT_GE(l.segundos, anterior);
            EXPECT_GE(l.segundos, 0);
            anterior = l.segundos;
            ++n;
        }
        return n;
    };
    // The independent count, with both ends of the period included. The filter is joined into the
    // SQL as text, so pass only literals.
    auto contaSQL = [&](const char* filtro) {
        QSqlQuery q(banco->db());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM MEDIDAS WHERE DATA>=? AND DATA<=? AND ") + QLatin1String(filtro));
        q.addBindValue(a);
        q.addBindValue(b);
        EXPECT_TRUE(q.exec() && q.next());
        return q.value(0).toLongLong();
    };
    Equipamento e;
    e.codEquip = Portatil;
    // With no client set, the rows of both clients count.
    const std::int64_t todas = conta(e);
    EXPECT_EQ(todas, contaSQL("COD_EQUIP=5"));
    e.cliente = QStringLiteral("001");
    const std::int64_t c1 = conta(e);
    EXPECT_EQ(c1, contaSQL("COD_EQUIP=5 AND CLIENTE='001'"));
    // These two bounds show that the client filter really divides the rows: it neither drops them
    // all nor lets them all through.
    EXPECT_GT(c1, 0);
    EXPECT_LT(c1, todas);
    // a quote in a client code is a value like any other, not SQL
    e.cliente = QStringLiteral("0'1");
    EXPECT_EQ(conta(e), 0);
    // one longer than the column holds is the engine's error, not a period with no rows
    e.cliente = QStringLiteral("0' OR '1'='1");
    QString erro;
    EXPECT_FALSE(AbreMedidas(banco->db(), e, a, b, &erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("truncation"))) << erro.toStdString();
    // With the client cleared, only the unknown equipment number can account for the zero.
    e.cliente.clear();
    e.codEquip = 99;
    EXPECT_EQ(conta(e), 0);
}

// DATA reaches the loop as whole seconds from the chart's start.
TEST_F(MontaGrafBanco, SegundosDesdeOInicio)
{
    Equipamento e;
    e.codEquip = Estrela;
    // The start falls between two rows on purpose, so the first offset is not zero: from 08:07:30
    // to 08:15:00 is 450 seconds.
    const QDateTime a(QDate(2024, 3, 5), QTime(8, 7, 30));
    auto f = AbreMedidas(banco->db(), e, a, a.addSecs(3600));
    ASSERT_TRUE(f);
    // Asking whether the reader is empty must not use up a row; the first one is still expected
    // below.
    ASSERT_FALSE(f->Vazia());
    LinhaMedida l;
    ASSERT_TRUE(f->Proxima(l));
    EXPECT_EQ(l.segundos, 450);  // 08:15:00
}

}  // namespace
