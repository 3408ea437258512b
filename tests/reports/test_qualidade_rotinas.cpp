// The quality and outage reports' rules apart from the database: typed numbers, the
// sampling interval, the bands as their text states them, the compensation, the outage
// pairing and the invoice and multiplier questions.
#include "Faltas.h"
#include "FaixaRelatorio.h"
#include "QualidadeEnergia.h"

#include "platform/Dialogos.h"
#include "DialogosRoteiro.h"
#include "shell/Globais.h"
#include "shell/Textos.h"

#include <gtest/gtest.h>

using namespace modRelat;

namespace {

FaixaTensao Faixa220()
{
    FaixaTensao f;
    f.existe = true;
    f.precar = {191, 201, 232, 233};
    f.crit = {0, 190, 234, 999};
    f.drpm = 3;
    f.drcm = 0.5f;
    return f;
}

TEST(QualidadeRotinas, NumerosDigitadosComQualquerSeparador)
{
    const struct {
        const char* texto;
        double valor;
    } casos[] = {
        {"1,00", 1}, {"1.00", 1}, {"1000.00", 1000}, {"1000,00", 1000}, {"1.000,50", 1000.5}, {"1,000.50", 1000.5},
        {" 12,5 ", 12.5}, {"abc", 0}, {"", 0}, {"-3,25", -3.25},
    };
    for (const auto& c : casos)
        EXPECT_DOUBLE_EQ(LeValorDigitado(QString::fromUtf8(c.texto)), c.valor) << c.texto;
    // 1.00 and 1,00 both mean no simulation; 0 and text too
    for (const char* t : {"1,00", "1.00", "1", "0", "0,00", "abc"})
        EXPECT_EQ(MultiplicadorTap(QString::fromLatin1(t)), 1.0) << t;
    EXPECT_NEAR(MultiplicadorTap(QStringLiteral("1,05")), 1.05, 1e-6);
}

TEST(QualidadeRotinas, IntervaloDeQuatroRegistrosIgualmenteEspacados)
{
    const QDateTime t0(QDate(2024, 3, 1), QTime(0, 0));
    const struct {
        const char* nome;
        QList<int> minutos;   // instants of the rows, minutes from t0
        QStringList codigos;  // empty: all "01"
        int intervalo;
        bool achou;
    } casos[] = {
        {"regular 10", {0, 10, 20, 30, 40}, {}, 10, true},
        {"three equal only", {0, 10, 20}, {}, 1, false},
        {"broken run restarts", {0, 10, 25, 40, 55, 70}, {}, 15, true},
        {"other codes ignored", {0, 5, 10, 12, 20, 30}, {"01", "32", "01", "24", "01", "01"}, 10, true},
        {"same minute gives 1", {0, 0, 0, 0}, {}, 1, true},
        {"no rows", {}, {}, 1, false},
    };
    for (const auto& c : casos) {
        DetectaIntervalo d;
        for (int i = 0; i < c.minutos.size(); ++i)
            d.linha(t0.addSecs(c.minutos[i] * 60LL), c.codigos.isEmpty() ? QStringLiteral("01") : c.codigos[i]);
        EXPECT_EQ(d.intervalo(), c.intervalo) << c.nome;
        EXPECT_EQ(d.achou(), c.achou) << c.nome;
    }
}

TEST(QualidadeRotinas, FaixasComoOTextoDiz)
{
    const FaixaTensao f = Faixa220();
    const struct {
        double v;
        double m;
        int banda;  // 0 adequate, 1 lower precarious, 2 upper precarious, 3 lower critical, 4 upper critical
    } tabela[] = {
        {201.5, 1, 1}, {201.99, 1, 1}, {202, 1, 0}, {191, 1, 1}, {190.99, 1, 3}, {185, 1, 3},
        {231, 1, 0}, {231.01, 1, 2}, {233, 1, 2}, {233.01, 1, 4}, {240, 1, 4}, {220, 1, 0},
        // a multiplier of 1.05 applies limit / 1.05 to the stored voltage
        {192.0, 1.05, 1}, {181.0, 1.05, 3}, {221.0, 1.05, 2}, {210, 1.05, 0},
    };
    for (const auto& c : tabela) {
        const BandasTensao b(f, c.m);
        const bool r[5] = {false, b.precariaInferior(c.v), b.precariaSuperior(c.v), b.criticaInferior(c.v),
                           b.criticaSuperior(c.v)};
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(r[k], k == c.banda) << c.v << " x" << c.m << " band " << k;
    }
    modGeral::vgLingua = 0;
    EXPECT_EQ(BandasTensao(f, 1).texto(), QStringLiteral("Faixa Adequada: 202=<TN=<231\n"
                                                         "Faixa Precária: 191=<TN<202 ou 231<TN=<233\n"
                                                         "Faixa Crítica: TN<191 ou TN>233"));
    EXPECT_TRUE(BandasTensao(FaixaTensao{}, 1).texto().isEmpty());
    EXPECT_FALSE(BandasTensao(FaixaTensao{}, 1).criticaInferior(100));
}

TEST(QualidadeRotinas, CompensacaoSemTermoNegativo)
{
    const FaixaTensao f = Faixa220();
    auto fases = [](qint32 validas, qint32 prec, qint32 crit) {
        std::array<FaseQuali, 3> x{};
        x[0].validas = validas;
        x[0].precInf = prec;
        x[0].critInf = crit;
        return x;
    };
    const struct {
        const char* nome;
        qint32 validas, prec, crit;
        qint64 primaria;
        double pdesc, vdesc;
    } casos[] = {
        // DRP 4.960 over 3, DRC 0.298 under 0.5: the DRC term is 0, not negative
        {"drc under its limit", 1008, 50, 3, 220, 1.960317, 19.6032},
        {"both under", 1008, 10, 1, 220, 0, 0},
        {"drc over, k2 4", 1000, 0, 10, 1000, 2.0, 20.0},
        {"drc over, k2 2", 1000, 0, 10, 13800, 1.0, 10.0},
        {"drc over, k2 1", 1000, 0, 10, 69000, 0.5, 5.0},
        {"no valid reading", 0, 0, 0, 220, 0, 0},
    };
    for (const auto& c : casos) {
        const Compensacao r = CalculaCompensacao(fases(c.validas, c.prec, c.crit), f, c.primaria, 1000);
        EXPECT_NEAR(r.pdesc, c.pdesc, 1e-5) << c.nome;
        EXPECT_NEAR(r.vdesc, c.vdesc, 1e-4) << c.nome;
        EXPECT_GE(r.fator, 0) << c.nome;
    }
}

TEST(QualidadeRotinas, HistogramaEContagens)
{
    ApuracaoQuali a(Faixa220(), 1, 220);
    const struct {
        double v;
        int vezes;
    } leituras[] = {{220, 955}, {201.5, 40}, {232.5, 10}, {185, 3}};
    for (const auto& l : leituras)
        for (int i = 0; i < l.vezes; ++i)
            a.linha({l.v, 0.0, std::nullopt});
    const FaseQuali& f = a.fases()[0];
    EXPECT_EQ(a.registros(), 1008);
    EXPECT_EQ(f.validas, 1008);
    EXPECT_EQ(f.precInf, 40);
    EXPECT_EQ(f.precSup, 10);
    EXPECT_EQ(f.critInf, 3);
    EXPECT_EQ(f.critSup, 0);
    EXPECT_EQ(f.adequadas(), 955);
    EXPECT_EQ(a.fases()[1].zero, 1008);
    EXPECT_EQ(a.fases()[2].zero + a.fases()[2].validas, 0);  // NULL is neither
    std::array<qint32, 35> esperado{};
    esperado[-16 + 17] = 3;
    esperado[-8 + 17] = 40;  // 201.5 → 202 (halves to even)
    esperado[0 + 17] = 955;
    esperado[5 + 17] = 10;   // 232.5 → 232
    EXPECT_EQ(f.histograma, esperado);
    // beyond ±17 % counts at the ends
    ApuracaoQuali b(Faixa220(), 1, 220);
    b.linha({100.0, 300.0, std::nullopt});
    EXPECT_EQ(b.fases()[0].histograma[0], 1);
    EXPECT_EQ(b.fases()[1].histograma[34], 1);
}

TEST(QualidadeRotinas, PareamentoDasFaltas)
{
    const QDateTime t0(QDate(2024, 3, 1), QTime(8, 0));
    auto t = [&](int min) { return t0.addSecs(min * 60LL); };
    using L = LinhaFalta;
    auto par = [&](int a, int b) { return ParFalta(t(a), t(b)); };
    auto so = [&](std::optional<int> a, std::optional<int> b) {
        L l;
        if (a)
            l.falta = t(*a);
        if (b)
            l.retorno = t(*b);
        return l;
    };
    const struct {
        const char* nome;
        QList<QPair<int, bool>> seq;  // minute, outage?
        QList<L> linhas;
    } casos[] = {
        {"O R", {{0, true}, {5, false}}, {par(0, 5)}},
        {"O O R", {{0, true}, {5, true}, {9, false}}, {so(0, {}), par(5, 9)}},
        {"R O R", {{0, false}, {5, true}, {9, false}}, {so({}, 0), par(5, 9)}},
        {"O R R", {{0, true}, {5, false}, {9, false}}, {par(0, 5), so({}, 9)}},
        {"O at the end", {{0, true}, {5, false}, {9, true}}, {par(0, 5), so(9, {})}},
        {"nothing", {}, {}},
    };
    for (const auto& c : casos) {
        PareiaFaltas p;
        for (const auto& [m, falta] : c.seq)
            p.ocorrencia(t(m), falta);
        p.fim();
        EXPECT_EQ(p.linhas(), c.linhas) << c.nome;
    }
    const LinhaFalta d = ParFalta(t0, t0.addSecs(86400 + 65));
    EXPECT_EQ(d.dias, 1);
    EXPECT_EQ(d.segundos, 65);
    EXPECT_EQ(d.tempo, QStringLiteral("00:01:05"));
    const LinhaFalta z = ParFalta(t0, t0);
    EXPECT_EQ(z.dias, 0);
    EXPECT_EQ(z.segundos, 0);
    EXPECT_EQ(z.tempo, QStringLiteral("00:00:00"));
    // the record set's fields are fixed whatever the language; an incomplete row has no duration
    EXPECT_EQ(CamposFalta(), (QStringList{"FALTA", "RETORNO", "DIAS", "TEMPO", "SEGUNDOS"}));
    const QList<QVariantList> rs = LinhasDoRecordset({so(0, {})});
    ASSERT_EQ(rs.size(), 1);
    EXPECT_TRUE(rs[0][1].isNull());
    EXPECT_EQ(rs[0][2].toInt(), 0);
    EXPECT_EQ(rs[0][3].toString(), QString());
}

TEST(QualidadeRotinas, PerguntasDeFaturaEMultiplicador)
{
    modGeral::vgLingua = 0;
    const QString sep = modGeral::vgSepDecimal;
    modGeral::vgSepDecimal = QStringLiteral(",");
    const struct {
        const char* nome;
        QList<std::optional<QString>> respostas;
        bool ok;
        const char* fatura;
        const char* mult;
        int perguntas;
    } casos[] = {
        {"plain", {QStringLiteral("1000"), QStringLiteral("1,05")}, true, "1000,00", "1,05", 2},
        {"dot is confirmed", {QStringLiteral("1.000,50"), QStringLiteral("1000,5"), QStringLiteral("1.00")}, true,
         "1000,50", "1,00", 3},
        {"text reads 0", {QStringLiteral("abc"), QStringLiteral("x")}, true, "0,00", "0,00", 2},
        {"cancel at invoice", {std::nullopt}, false, "", "", 1},
        {"cancel at multiplier", {QStringLiteral("10"), std::nullopt}, false, "10,00", "1,00", 2},
    };
    for (const auto& c : casos) {
        DialogosRoteiro d;
        for (const auto& r : c.respostas) {
            if (r)
                d.respondeTexto(*r);
            else
                d.cancelaTexto();
        }
        EstadoRelatorio r;
        EXPECT_EQ(PedeDadosQuali(r, d), c.ok) << c.nome;
        EXPECT_EQ(d.perguntasTexto().size(), c.perguntas) << c.nome;
        if (c.ok) {
            EXPECT_EQ(r.vgFatura, QString::fromLatin1(c.fatura)) << c.nome;
            EXPECT_EQ(r.vgMultTap, QString::fromLatin1(c.mult)) << c.nome;
        }
    }
    modGeral::vgSepDecimal = sep;
}

}  // namespace
