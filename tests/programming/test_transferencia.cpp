// Reading and sending a programme over the register map, against the simulated device.
#include "Regional.h"
#include "SimuladorPrograma.h"
#include "Textos.h"

#include <gtest/gtest.h>

using namespace Programacao;

namespace {

struct Modelo {
    const char* ref;
    const char* serie;
    const char* versao;
    int saidas;
};

// One model of each family, and the variants that open more of the map.
const Modelo kModelos[] = {
    {"KM7300C", "123", "", 8},     {"KM7300C", "55F", "", 0},   {"KM7400C", "1", "", 4},
    {"KM7600C", "1", "2.02", 0},   {"KM8330R", "1", "", 6},     {"KM8350R", "1", "8.10", 0},
    {"KM4300T", "1", "", 0},       {"KM8700R", "1", "", 3},     {"KM4800A", "1", "", 0},
};

DadosModelo Dados(const Modelo& m)
{
    DadosModelo d;
    d.ref = QLatin1String(m.ref);
    d.serie = QLatin1String(m.serie);
    d.versao = QLatin1String(m.versao);
    d.saidas = m.saidas;
    d.meio = QStringLiteral("T");
    d.relogio = d.alarmesp = true;
    return d;
}

EstadoForma Forma(const DadosModelo& d)
{
    EstadoForma f;
    ConfiguraAbas(d, f);
    HabilitaCamposModelo(d, f);
    return f;
}

class IdaEVolta : public ::testing::TestWithParam<Modelo> {};

// Random valid values in the device, read and sent back unedited: every write carries the
// value the device held, with function 6, and the read stored nothing of its own.
TEST_P(IdaEVolta, EnviarSemEditarDevolveOQueFoiLido)
{
    RegionalVirgula regional;
    const DadosModelo d = Dados(GetParam());
    const EstadoForma f = Forma(d);
    for (quint32 semente : {1u, 2u, 3u}) {
        DispositivoSimulado dev(0, 1);
        ProgramaSimulado prog(dev);
        QRandomGenerator g(semente);
        DefineRegistrosModelo(prog, d, f, &g);
        QMap<int, quint16> antes;
        for (int r : prog.registros())
            antes[r] = prog.valor(r);

        DispositivoFalso c(dev);
        PerguntasRoteiro q;
        ValoresForma v = ValoresForma::Vazia();
        const auto lido = LeProgramaEquip(c, d, f, v, QDate(2026, 12, 12));
        ASSERT_TRUE(lido.concluida) << d.ref.toStdString() << " register " << lido.registroFalho;
        EXPECT_TRUE(prog.diario.isEmpty()) << "reading writes nothing";

        const auto enviado = EnviaProgramaEquip(c, q, d, f, v, 1);
        ASSERT_TRUE(enviado.concluida) << d.ref.toStdString() << " register " << enviado.registroFalho;
        EXPECT_EQ(UltimoEstado(c), TextoRes(5225));
        ASSERT_FALSE(prog.diario.isEmpty());
        for (const auto& e : prog.diario) {
            EXPECT_EQ(e.funcao, 6);
            EXPECT_EQ(e.valor, antes.value(e.registro))
                << d.ref.toStdString() << " register " << e.registro << " seed " << semente;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Familias, IdaEVolta, ::testing::ValuesIn(kModelos));

// What the send writes, in order, for a KM8700R with outputs: the page-0 lists, page 1,
// the bank sequence, then the Tag rule with the address after the page-0 fields before it.
TEST(Envio, OrdemDosRegistros)
{
    RegionalVirgula regional;
    const DadosModelo d = Dados({"KM8700R", "1", "", 3});
    const EstadoForma f = Forma(d);
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    DefineRegistrosModelo(prog, d, f);
    DispositivoFalso c(dev);
    PerguntasRoteiro q;
    ValoresForma v = ValoresForma::Vazia();
    ASSERT_TRUE(LeProgramaEquip(c, d, f, v, QDate(2026, 1, 1)).concluida);
    ASSERT_TRUE(EnviaProgramaEquip(c, q, d, f, v, 1).concluida);
    QList<int> ordem;
    for (const auto& e : prog.diario)
        ordem << e.registro;
    const QList<int> inicio{41, 18, 2, 47, 16, 36, 35, 37, 38, 39, 40, 2103};
    ASSERT_GE(ordem.size(), inicio.size());
    EXPECT_EQ(ordem.mid(0, inicio.size()), inicio);
    const int de4 = int(ordem.indexOf(4));
    ASSERT_GE(de4, 0);
    // The CT ratio (2) and the energy constant (2145) are hidden on this model.
    EXPECT_EQ(ordem.mid(de4 - 4, 6), (QList<int>{17, 1, 3, 6, 4, 2101}));
    // Timed recording: hour and minute in 30-31 and 33-34.
    EXPECT_TRUE(ordem.contains(30) && ordem.contains(31) && ordem.contains(33) && ordem.contains(34));
}

TEST(Envio, EdicoesChegamAoEquipamento)
{
    RegionalVirgula regional;
    const DadosModelo d = Dados({"KM8350R", "1", "8.10", 0});
    const EstadoForma f = Forma(d);
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    DefineRegistrosModelo(prog, d, f);
    DispositivoFalso c(dev);
    PerguntasRoteiro q;
    ValoresForma v = ValoresForma::Vazia();
    ASSERT_TRUE(LeProgramaEquip(c, d, f, v, QDate(2026, 1, 1)).concluida);
    v.upd1[0] = 220;                                      // nominal voltage, register 1
    v.checks["ckColCH(0)"] = 1, v.checks["ckColCH(1)"] = 0;
    v.checks["ckFer(0)"] = 1, v.datas["DtPickFer(0)"] = "25/12/2026";
    v.checks["ckFer(1)"] = 0;
    v.datas["DtPick(0)"] = "18:30";  // the peak start, also held by its hour field
    v.upd1[58] = 18;
    ASSERT_TRUE(EnviaProgramaEquip(c, q, d, f, v, 1).concluida);
    EXPECT_EQ(prog.valor(1), 220);
    EXPECT_EQ(prog.valor(16), 1);
    EXPECT_EQ(prog.valor(69), 0x190C);
    EXPECT_EQ(prog.valor(70), 0);
    EXPECT_EQ(prog.valor(37), 18);
    EXPECT_EQ(prog.valor(38), 30);
    ValoresForma volta = ValoresForma::Vazia();
    ASSERT_TRUE(LeProgramaEquip(c, d, f, volta, QDate(2026, 1, 1)).concluida);
    EXPECT_EQ(volta.upd1[0], 220);
    EXPECT_EQ(volta.datas["DtPickFer(0)"], "25/12/2026");
    EXPECT_EQ(volta.checks["ckFer(0)"], 1);
}

struct CasoFalha {
    ProgramaSimulado::Falha falha;
    int registro;
    RespostaModBus::Estado estado;
    Modelo modelo = {"KM8330R", "1", "", 6};
    int bloco = -1;  // the first register of the read that meets the fault; -1: registro
    // When the failure is shown and the reading goes on to its end: the register read
    // next (-1: none, the reading was at its end); 0: the reading ends at the failure.
    int conclui = 0;
    // A send: the register keeps the device's value and every other register is written.
    bool passaNoEnvio = false;
};

class FalhasLeitura : public ::testing::TestWithParam<CasoFalha> {};

// A field whose register does not answer, is refused in either exception form, or comes
// short ends the reading there: nothing is taken as a value. The peak hours and the
// holidays of page 1 that do not answer, and any block of the loads chain, are shown and
// passed over instead: the reading goes on (with the holidays, with the next page, or
// past the rest of the chain) and ends as concluded.
TEST_P(FalhasLeitura, TerminaNoRegistroSemTomarValor)
{
    RegionalVirgula regional;
    const CasoFalha& cf = GetParam();
    const int bloco = cf.bloco >= 0 ? cf.bloco : cf.registro;
    const DadosModelo d = Dados(cf.modelo);
    const EstadoForma f = Forma(d);
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    DefineRegistrosModelo(prog, d, f);
    prog.mudaValor(2, 777);
    prog.falhas[cf.registro] = cf.falha;
    DispositivoFalso c(dev);
    PerguntasRoteiro q;
    Tentativas t;
    t.leitura = 3;
    ValoresForma v = ValoresForma::Vazia();
    v.upd1[1] = 4321;
    const auto r = LeProgramaEquip(c, d, f, v, QDate(2026, 1, 1), t);
    EXPECT_EQ(c.falhas, 1) << "the failure is shown once";
    const qsizetype ultima = c.historico.lastIndexOf(QPair<int, long>(3, bloco));
    ASSERT_GE(ultima, 0);
    if (cf.conclui) {
        EXPECT_TRUE(r.concluida);
        EXPECT_EQ(r.registroFalho, -1);
        EXPECT_EQ(UltimoEstado(c), TextoRes(5210));
        if (cf.conclui < 0) {
            EXPECT_EQ(ultima + 1, c.historico.size()) << "nothing read after it";
        } else {
            ASSERT_LT(ultima + 1, c.historico.size());
            EXPECT_EQ(c.historico.at(ultima + 1), (QPair<int, long>(3, cf.conclui)));
        }
        return;
    }
    EXPECT_FALSE(r.concluida);
    EXPECT_EQ(r.registroFalho, bloco);
    EXPECT_EQ(r.estadoFalha, cf.estado);
    EXPECT_EQ(ultima + 1, c.historico.size()) << "nothing read after it";
    EXPECT_NE(UltimoEstado(c), TextoRes(5210));
    if (cf.registro == 2) {
        EXPECT_EQ(v.upd1[1], 4321) << "the field keeps its value";
    }
}

using F = ProgramaSimulado::Falha;
const Modelo kKM8350R = {"KM8350R", "1", "8.02", 0};
const Modelo kKM7600C = {"KM7600C", "1", "2.02", 4};

INSTANTIATE_TEST_SUITE_P(
    Tabela, FalhasLeitura,
    ::testing::Values(CasoFalha{F::SemResposta, 2, RespostaModBus::Falha},
                      CasoFalha{F::ExcecaoPadrao, 2, RespostaModBus::Excecao},
                      CasoFalha{F::ExcecaoFabricante, 2, RespostaModBus::Excecao},
                      CasoFalha{F::Curta, 2, RespostaModBus::Falha},
                      // 38 and 40 belong to no field of their own: only the block 37-40 meets them
                      CasoFalha{F::SemResposta, 38, RespostaModBus::Falha, kKM8350R, 37, 69},
                      CasoFalha{F::ExcecaoPadrao, 40, RespostaModBus::Excecao, kKM8350R, 37, 69},
                      CasoFalha{F::Curta, 38, RespostaModBus::Falha, kKM8350R, 37},
                      CasoFalha{F::SemResposta, 70, RespostaModBus::Falha, kKM8350R, 69, 55},
                      CasoFalha{F::Curta, 83, RespostaModBus::Falha, kKM8350R, 69},
                      CasoFalha{F::Curta, 2170, RespostaModBus::Falha, kKM7600C, 2170, -1},
                      CasoFalha{F::SemResposta, 2260, RespostaModBus::Falha, kKM7600C, 2260, -1},
                      CasoFalha{F::SemResposta, 2110, RespostaModBus::Falha, kKM7600C, 2100, -1}));

TEST(Leitura, ListasDaPagina0QueOEquipamentoNaoTemSeguemAdiante)
{
    RegionalVirgula regional;
    const DadosModelo d = Dados({"KM8330R", "1", "", 0});
    const EstadoForma f = Forma(d);
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    DefineRegistrosModelo(prog, d, f);
    prog.falhas[41] = ProgramaSimulado::Falha::ExcecaoFabricante;
    DispositivoFalso c(dev);
    PerguntasRoteiro q;
    ValoresForma v = ValoresForma::Vazia();
    const auto r = LeProgramaEquip(c, d, f, v, QDate(2026, 1, 1));
    EXPECT_TRUE(r.concluida);
    EXPECT_EQ(v.listas["cbTipoLigacao"], -1);
    EXPECT_EQ(c.falhas, 1);
}

class FalhasEnvio : public ::testing::TestWithParam<CasoFalha> {};

// A register that does not answer ends the send at once: nothing after it is written.
// One the device refuses keeps its value, and the send writes every other register and
// names it. Neither send reports itself done.
TEST_P(FalhasEnvio, ParaNoRegistroSemRespostaPassaORecusado)
{
    RegionalVirgula regional;
    const CasoFalha& cf = GetParam();
    const DadosModelo d = Dados({"KM7600C", "1", "", 0});
    const EstadoForma f = Forma(d);
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    DefineRegistrosModelo(prog, d, f);
    DispositivoFalso c(dev);
    PerguntasRoteiro q;
    Tentativas t;
    t.registro = 3;
    ValoresForma v = ValoresForma::Vazia();
    ASSERT_TRUE(LeProgramaEquip(c, d, f, v, QDate(2026, 1, 1)).concluida);
    // the whole send, as a device without the fault takes it
    ASSERT_TRUE(EnviaProgramaEquip(c, q, d, f, v, 1, t).concluida);
    const auto inteiro = prog.diario;
    prog.diario.clear();
    prog.falhas[cf.registro] = cf.falha;
    const auto r = EnviaProgramaEquip(c, q, d, f, v, 1, t);
    EXPECT_FALSE(r.concluida);
    EXPECT_EQ(r.registroFalho, cf.registro);
    EXPECT_EQ(r.estadoFalha, cf.estado);
    EXPECT_NE(UltimoEstado(c), TextoRes(5225));
    ASSERT_FALSE(prog.diario.isEmpty());
    for (const auto& e : prog.diario)
        EXPECT_NE(e.registro, cf.registro);
    if (cf.passaNoEnvio) {
        auto semORecusado = inteiro;
        semORecusado.removeIf([&cf](const ProgramaSimulado::Escrita& e) { return e.registro == cf.registro; });
        EXPECT_EQ(prog.diario, semORecusado);
        EXPECT_EQ(UltimoEstado(c), TextoRes(22951).arg(cf.registro));
    } else {
        EXPECT_EQ(prog.diario.last().registro, cf.registro - 1) << "the run stopped right before the register";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, FalhasEnvio,
    ::testing::Values(CasoFalha{ProgramaSimulado::Falha::SemResposta, 2101, RespostaModBus::Falha},
                      CasoFalha{ProgramaSimulado::Falha::ExcecaoPadrao, 2101, RespostaModBus::Excecao, {}, -1, 0, true},
                      CasoFalha{ProgramaSimulado::Falha::ExcecaoFabricante, 2101, RespostaModBus::Excecao, {}, -1, 0,
                                true},
                      // a refused register in the middle of the loads' run: the run goes on
                      CasoFalha{ProgramaSimulado::Falha::ExcecaoPadrao, 2252, RespostaModBus::Excecao, {}, -1, 0,
                                true},
                      CasoFalha{ProgramaSimulado::Falha::SemResposta, 2252, RespostaModBus::Falha}));

TEST(Envio, ValorRecusadoPeloEquipamento)
{
    RegionalVirgula regional;
    const DadosModelo d = Dados({"KM8330R", "1", "", 0});
    const EstadoForma f = Forma(d);
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    DefineRegistrosModelo(prog, d, f);
    prog.define(3, 92, 90, 98);  // set-point 90..98
    DispositivoFalso c(dev);
    PerguntasRoteiro q;
    ValoresForma v = ValoresForma::Vazia();
    ASSERT_TRUE(LeProgramaEquip(c, d, f, v, QDate(2026, 1, 1)).concluida);
    v.upd1[3] = 99;
    const auto r = EnviaProgramaEquip(c, q, d, f, v, 1);
    EXPECT_FALSE(r.concluida);
    EXPECT_EQ(r.registroFalho, 3);
    EXPECT_EQ(r.estadoFalha, RespostaModBus::Excecao);
    EXPECT_EQ(prog.valor(3), 92);
}

TEST(Envio, NovoEndereco)
{
    RegionalVirgula regional;
    const DadosModelo d = Dados({"KM8330R", "1", "", 0});
    const EstadoForma f = Forma(d);
    for (const bool emUso : {true, false}) {
        DispositivoSimulado dev(0, 1);
        ProgramaSimulado prog(dev);
        DefineRegistrosModelo(prog, d, f);
        DispositivoFalso c(dev);
        PerguntasRoteiro q;
        if (emUso)
            q.emUso << 5;
        ValoresForma v = ValoresForma::Vazia();
        ASSERT_TRUE(LeProgramaEquip(c, d, f, v, QDate(2026, 1, 1)).concluida);
        v.upd1[2] = 5;
        ASSERT_TRUE(EnviaProgramaEquip(c, q, d, f, v, 1).concluida);
        if (emUso) {
            EXPECT_EQ(q.avisos, QList<int>{5});
            EXPECT_EQ(prog.valor(4), 1) << "an address in use is not written";
            EXPECT_EQ(dev.endereco, 1);
        } else {
            EXPECT_EQ(prog.valor(4), 5);
            EXPECT_EQ(dev.endereco, 5) << "the rest of the send goes to the new address";
            EXPECT_EQ(prog.diario.last().registro, 28);
        }
    }
}

}  // namespace
