// Recording of on-line readings on a real database.
#include "BancoTeste.h"
#include "GravaOnLine.h"
#include "PortaFalsa.h"
#include "RelogioFixo.h"
#include "DialogosRoteiro.h"

#include <QLocale>
#include <QSqlQuery>
#include <map>

using namespace OnLine;

namespace {

// Builds a register block as the device sends it, two bytes per register with the high byte first.
// Registers count from 1, so register 7 with 64717 (0xFCCD) fills bytes 12 and 13 with FC and CD.
// Registers not listed read as zero, and a key must lie within 1 to quantidade.
QByteArray Quadro(const std::map<int, int>& regs, int quantidade)
{
    QByteArray f(quantidade * 2, '\0');
    for (const auto& [r, v] : regs) {
        f[(r - 1) * 2] = char((v >> 8) & 0xFF);
        f[(r - 1) * 2 + 1] = char(v & 0xFF);
    }
    return f;
}

// Runs the real cycle and the real recorder against a test database, with only the port, the clock
// and the dialogs replaced. The member order matters: porta is built from relogio, and ciclo from
// porta, relogio and perguntas.
class GravaOnLine : public TesteComBanco {
protected:
    RelogioFixo relogio{QDateTime(QDate(2024, 1, 15), QTime(10, 0, 0)), true};
    PortaFalsa porta{relogio};
    DadosEquip dados = EquipTeste();
    DialogosRoteiro perguntas;  // the cycle's, answering no
    // The equipment lookup ignores the reference and serial asked for and returns dados as it
    // stands at the time of the call. The probe list has a single multiplier, 200, at index 0.
    CicloOnLine ciclo{porta, porta, relogio, perguntas,
                      [this](const QString&, const QString&) { return std::optional<DadosEquip>(dados); }, nullptr,
                      BancoOnLine{.carregaPonteiras = [](const QString&, const QString&) {
                          Ponteiras p;
                          p.multiplicadores = {200};
                          return p;
                      }}};

    void SetUp() override
    {
        TesteComBanco::SetUp();
        // The message tests banco again because the assertion also fails when the pointer itself
        // is null.
        ASSERT_TRUE(banco && banco->ok()) << (banco ? banco->erro().toStdString() : "");
        perguntas.defineSemRoteiro(Dialogos::Nao);
        // The device: 220.0 V, 50.00 A, 60 Hz, power factor -0.800 (probe 200 A: index 0), TP 1.
        porta.le(3, 1, Quadro({{1, 220}, {2, 0}}, 2));
        porta.le(3, 17, Quadro({{1, 1}}, 1));
        porta.le(3, 3, Quadro({{1, 92}}, 1));
        // Raw values behind the readings the tests expect: 14080 and 14144 are 64 times 220.0 and
        // 221.0, 240 is 4 times 60, and 64717 taken as a signed 16-bit number is -819, which over
        // 1024 gives -0.800.
        porta.le(4, 1, Quadro({{1, 14080}, {2, 14144}, {3, 14016}, {4, 1000}, {5, 1000}, {6, 1000},
                               {7, 64717}, {8, 64717}, {9, 64717}, {10, 64717}, {26, 240}},
                              40));
    }
    // The equipment set up with communication off: no exchange.
    void preparaSemComunicacao()
    {
        // Selecting only names the equipment; it is in force after the tick, which the assertion
        // on equip() confirms. A failed ASSERT returns from this helper alone, and the calling
        // test carries on.
        ciclo.seleciona(dados.serie, dados.ref);
        ciclo.tick();
        ASSERT_EQ(ciclo.equip().codigo, dados.codigo);
        ASSERT_TRUE(porta.trocas.isEmpty());
    }
    // Returns -1 when the statement fails or gives no row, so that a mistyped query cannot pass
    // for a count of 0.
    int conta(const QString& sql)
    {
        QSqlQuery q(banco->db());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }
};

// The stored numbers must equal those on the screen whether the default locale writes a decimal
// comma or a point. Each pass sets the locale first, then records one reading from scratch.
TEST_F(GravaOnLine, LinhasIguaisATelaNasDuasLocalidades)
{
    for (const char* local : {"pt_BR", "C"}) {
        QLocale::setDefault(QLocale(QLatin1String(local)));
        // Without this the second pass would still find the first pass's row, and the check for a
        // single row would fail.
        QSqlQuery(banco->db()).exec(QStringLiteral("DELETE FROM MEDIDAS"));
        GravadorBanco gravador(banco->db(), ciclo);
        // The recorder lasts for one pass only, so each pass has to hand over its own before the
        // cycle ticks again.
        ciclo.defineGravador(&gravador);
        ciclo.pedeComunicacao(true);
        ciclo.seleciona(dados.serie, dados.ref);
        // Taken before the connecting tick. That tick reads the device but leaves no row; the
        // single row expected is the one 5 s later.
        const QDateTime conectado = relogio.agora();
        ciclo.tick();
        ciclo.ligaGravacao();
        relogio.avanca(5000);
        ciclo.tick();
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec("SELECT VR, CR, FREQ, FPR, VS, CLIENTE, DATA FROM MEDIDAS"));
        ASSERT_TRUE(q.next()) << local << " ";
        const Grandezas& g = ciclo.grandezas();
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), NumeroMostrado(g.campo(QStringLiteral("R1")))) << local;
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 220.0);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 50.0);
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 60.0);
        EXPECT_DOUBLE_EQ(q.value(3).toDouble(), NumeroMostrado(g.campo(QStringLiteral("R0"))));
        EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 221.0);
        // No batch was begun with iniciaColeta, so there is no client. A NULL column also reads as
        // an empty string here.
        EXPECT_EQ(q.value(5).toString(), QString());
        EXPECT_EQ(q.value(6).toDateTime(), conectado.addSecs(5));
        EXPECT_FALSE(q.next());
    }
    // The default locale belongs to the whole process and would carry over into the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

TEST_F(GravaOnLine, ColetaPortatilUmaLinhaQueAcompanha)
{
    GravadorBanco gravador(banco->db(), ciclo);
    // The batch is begun before the cycle gets the recorder, so the first reading already belongs
    // to it. The place has 15 characters, one more than is kept.
    gravador.iniciaColeta(QStringLiteral("042"), QStringLiteral("Sala das bombas"));
    ciclo.defineGravador(&gravador);
    ciclo.pedeComunicacao(true);
    ciclo.seleciona(dados.serie, dados.ref);
    ciclo.tick();
    ciclo.ligaGravacao();
    // Twelve steps of 1.4 s do not line up with the 5 s interval: the first mark falls between the
    // ticks at 4.2 s and 5.6 s, so a reading goes in at the first tick past its due time.
    for (int i = 0; i < 12; ++i) {
        relogio.avanca(1400);
        ciclo.tick();
    }
    // Every due reading went in: one each 5 s over the 16.8 s.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM COLETAS"), 1);
    const int medidas = conta("SELECT COUNT(*) FROM MEDIDAS WHERE CLIENTE = '042'");
    EXPECT_EQ(medidas, 3);
    QSqlQuery q(banco->db());
    // The batch's two dates must match its earliest and latest readings, which shows that DATA2
    // moves along with each one recorded.
    ASSERT_TRUE(q.exec("SELECT C.DATA, C.DATA2, C.LOCAL, (SELECT MIN(DATA) FROM MEDIDAS), (SELECT MAX(DATA) FROM MEDIDAS) "
                       "FROM COLETAS C"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDateTime(), q.value(3).toDateTime());
    EXPECT_EQ(q.value(1).toDateTime(), q.value(4).toDateTime());
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Sala das bomba"));  // 14 characters kept
    // The batch's harmonic rows carry its client.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CH WHERE CLIENTE = '042'"), 0);  // no waves on this model
}

TEST_F(GravaOnLine, HarmonicasNaoLidasFicamNulas)
{
    preparaSemComunicacao();
    GravadorBanco gravador(banco->db(), ciclo);
    // Six series of 26 values, all starting at zero. A NULL in the row therefore has to come from
    // the flags in lidas, not from the value.
    std::array<std::array<float, 26>, 6> h{};
    // Tells cutting from rounding: two decimals of 3.257 are stored as 3.25, where rounding would
    // give 3.26.
    h[0][0] = 3.257f;
    h[0][1] = 100;
    std::array<bool, 6> lidas{true, false, false, false, false, false};
    // The 700 ms are there to be dropped, since the row is expected at the whole second.
    const QDateTime t(QDate(2024, 1, 15), QTime(10, 0, 0, 700));
    ASSERT_TRUE(gravador.gravaCH(t, h, lidas));
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("SELECT CHV_TR, CHV_1R, CHC_TR, CHV_TS, DATA FROM CH"));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 3.25);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 100);
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_EQ(q.value(4).toDateTime(), QDateTime(QDate(2024, 1, 15), QTime(10, 0, 0)));
}

TEST_F(GravaOnLine, FalhaDesfazALeituraEInforma)
{
    preparaSemComunicacao();
    GravadorBanco gravador(banco->db(), ciclo);
    gravador.iniciaColeta(QStringLiteral("001"), QStringLiteral("A"));
    const QDateTime t(QDate(2024, 1, 15), QTime(10, 0, 0));
    // Left unfilled, because this test looks only at the times and the number of rows.
    Grandezas g;
    ASSERT_TRUE(gravador.gravaMedidas(t, g));
    ASSERT_TRUE(gravador.gravaMedidas(t.addSecs(5), g));
    // The same instant again: refused, and the batch's end does not move.
    EXPECT_FALSE(gravador.gravaMedidas(t.addSecs(5), g));
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("SELECT DATA2 FROM COLETAS"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDateTime(), t.addSecs(5));
    // The refused reading leaves no row behind.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM MEDIDAS"), 2);
}

// Recording is never switched on here: the COMUNICACAO row depends on test mode alone. The first
// tick, with the mode off, writes nothing.
TEST_F(GravaOnLine, ComunicacaoUmaLinhaPorEquipamentoSoEmModoTeste)
{
    GravadorBanco gravador(banco->db(), ciclo);
    ciclo.defineGravador(&gravador);
    ciclo.pedeComunicacao(true);
    ciclo.seleciona(dados.serie, dados.ref);
    ciclo.tick();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM COMUNICACAO"), 0);
    ciclo.defineModoTeste(true);
    for (int i = 0; i < 2; ++i) {
        relogio.avanca(1400);
        ciclo.tick();
    }
    // Two frames arrived in test mode, yet there is one row: the second updates it instead of
    // adding another.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM COMUNICACAO WHERE COD_EQUIP = 7"), 1);
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("SELECT TENSAO_R, TENSAO_S, CORRENTE_R, FREQ, FP_R, DATA FROM COMUNICACAO"));
    ASSERT_TRUE(q.next());
    const Grandezas& g = ciclo.grandezas();
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 220.0);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 221.0);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 60.0);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), NumeroMostrado(g.campo(QStringLiteral("R0"))));
    // The row follows the latest frame.
    const QDateTime agora = relogio.agora();
    // The 1.4 s steps can leave the clock between two seconds, while the row keeps whole seconds,
    // so the expected time is cut the same way.
    EXPECT_EQ(q.value(5).toDateTime(), QDateTime(agora.date(), QTime(agora.time().hour(), agora.time().minute(),
                                                                      agora.time().second())));
}

TEST_F(GravaOnLine, TrocaDeEquipamentoGuardaOQueFoiDeixado)
{
    QSqlQuery q(banco->db());
    // The two rows start with different intervals and demands, so a save that landed on the wrong
    // equipment would show.
    ASSERT_TRUE(q.exec("INSERT INTO EQUIP (CODIGO, REF, SERIE, INTERVALO, DEM_PT) VALUES (7, 'KM8200R', '123456', 5, 0)"));
    ASSERT_TRUE(q.exec("INSERT INTO EQUIP (CODIGO, REF, SERIE, INTERVALO, DEM_PT) VALUES (8, 'KM8200R', '222222', 9, 3)"));
    DadosEquip outro = dados;
    outro.codigo = 8;
    outro.serie = QStringLiteral("222222");
    // The lookup goes by serial number, so that selecting the other one really changes the
    // equipment. The saving callback captures c inside c's own initialiser, so it may run only
    // once the constructor has finished.
    CicloOnLine c(
        porta, porta, relogio, perguntas,
        [&](const QString&, const QString& serie) {
            return std::optional<DadosEquip>(serie == outro.serie ? outro : dados);
        },
        nullptr, BancoOnLine{.guardaEquip = [this, &c] { GuardaEquipamento(banco->db(), c); }});
    c.pedeComunicacao(true);
    c.seleciona(dados.serie, dados.ref);
    c.tick();
    // The first selection leaves no equipment behind, so nothing is marked for recalculation yet.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM REG_POS WHERE RECALC = 1"), 0);
    AjustesOnLine a = c.ajustes();
    a.Intervalo = 30;
    a.vgDemContrato[1] = 77;
    c.defineAjustes(a);
    // Selecting does not switch by itself. The tick does, and the settings of equipment 7 are
    // saved on the way.
    c.seleciona(outro.serie, outro.ref);
    c.tick();
    ASSERT_EQ(c.equip().codigo, 8);
    // The settings went into the equipment that was left, never into the new one.
    ASSERT_TRUE(q.exec("SELECT CODIGO, INTERVALO, DEM_PT FROM EQUIP ORDER BY CODIGO"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toInt(), 30);
    // Element 1 of vgDemContrato is the one stored in DEM_PT.
    EXPECT_EQ(q.value(2).toInt(), 77);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toInt(), 9);
    EXPECT_EQ(q.value(2).toInt(), 3);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM REG_POS WHERE RECALC = 1 AND COD_EQUIP = 7"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM REG_POS WHERE COD_EQUIP = 8"), 0);
}

}  // namespace
