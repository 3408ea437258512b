// The KM7800C controller's programme over its fixed map, against the simulated controller.
#include "KM7800C.h"
#include "KM7800CSimulado.h"
#include "Regional.h"
#include "SelecaoPrograma.h"
#include "SimuladorPrograma.h"
#include "TextoRegistros.h"
#include "Textos.h"

#include <gtest/gtest.h>

using namespace Programacao;

namespace {

QString N(const char* base, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(base)).arg(i); }

struct Controle {
    int codigo;  // register 608
    int tipo;    // cbTipoCh(7)
};

class IdaEVolta7800 : public ::testing::TestWithParam<Controle> {};

// Random valid contents, read and sent back unedited: every write puts back what the
// device held, and exactly the registers of the control type are written, in order.
TEST_P(IdaEVolta7800, EnviarSemEditarDevolveOQueFoiLido)
{
    RegionalVirgula regional;
    const Controle ct = GetParam();
    for (quint32 semente : {7u, 8u, 9u}) {
        DispositivoSimulado dev(0, 1);
        ProgramaSimulado prog(dev);
        QRandomGenerator g(semente);
        km7800c::DefineRegistros(prog, ct.codigo, &g);
        QMap<int, quint16> antes;
        for (int r : prog.registros())
            antes[r] = prog.valor(r);

        DispositivoFalso canal(dev);
        ValoresForma v = ValoresForma::Vazia();
        ASSERT_TRUE(LeProgramaKM7800C(canal, v).concluida);
        EXPECT_EQ(v.listas.value(N("cbTipoCh", 7)), ct.tipo);
        ASSERT_TRUE(prog.diario.isEmpty());

        const ResultadoTransferencia r = EnviaProgramaKM7800C(canal, v);
        ASSERT_TRUE(r.concluida) << "failed at " << r.registroFalho;
        // An unknown control code reads as "Desligado" and goes back as its code 0.
        static const int kCodigos[] = {0, 5, 6, 7};
        for (const auto& e : prog.diario)
            EXPECT_EQ(e.valor, e.registro == 608 ? kCodigos[ct.tipo] : antes.value(e.registro))
                << "register " << e.registro << " seed " << semente;

        // The order of the sending and the functions of each step.
        QList<int> esperado{621, 603, 602, 608};
        QList<int> funcoes{6, 6, 6, 6};
        if (ct.tipo >= 1)
            esperado << 696, funcoes << 6;
        if (ct.tipo == 1)
            esperado << 690 << 691, funcoes << 6 << 6;
        if (ct.tipo == 2)
            esperado << 693, funcoes << 6;
        if (ct.tipo >= 1)
            esperado << 692 << 695 << 697 << 624 << 694, funcoes << 6 << 6 << 6 << 6 << 6;
        if (ct.tipo == 3)
            for (int d = 0; d < 3; ++d)
                for (int h = 0; h < 24; ++h)
                    esperado << 1800 + 200 * d + h, funcoes << 16;
        for (int k = 0; k < 16; ++k)
            esperado << 626 + k, funcoes << 16;
        for (int k = 0; k < 16; ++k)
            esperado << 642 + k, funcoes << 16;
        for (int k = 0; k < 32; ++k)
            esperado << 658 + k, funcoes << 16;
        esperado << 714, funcoes << 6;
        for (int k = 0; k < 14; ++k)
            esperado << 700 + k, funcoes << 16;
        for (int reg : {605, 606, 613, 611, 622, 623})
            esperado << reg, funcoes << 6;
        const auto texto = [&](int inicio, int txBox) {
            const int n = int(TextoParaRegs(v.txbox.value(txBox).toLatin1(), 64).size());
            for (int k = 0; k < n; ++k)
                esperado << inicio + k, funcoes << 16;
        };
        texto(1268, 87);
        texto(1332, 88);
        esperado << 1001 << 1002 << 1003, funcoes << 16 << 16 << 16;
        texto(1076, 89);
        texto(1204, 90);
        texto(1140, 95);
        texto(1396, 96);
        QList<int> regs, fns;
        for (const auto& e : prog.diario)
            regs << e.registro, fns << e.funcao;
        EXPECT_EQ(regs, esperado);
        EXPECT_EQ(fns, funcoes);
    }
}

INSTANTIATE_TEST_SUITE_P(TiposDeControle, IdaEVolta7800,
                         ::testing::Values(Controle{0, 0}, Controle{5, 1}, Controle{6, 2}, Controle{7, 3},
                                           Controle{3, 0}));

// Decoding of single registers on a read.
struct CasoLeitura {
    int registro;
    quint16 valor;
    const char* campo;   // "TxBox(i)", "cbX(i)" (list) or "ck…" (check)
    const char* esperado;
};

class Leitura7800 : public ::testing::TestWithParam<CasoLeitura> {};

TEST_P(Leitura7800, DecodificaORegistro)
{
    RegionalVirgula regional;
    const CasoLeitura c = GetParam();
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    km7800c::DefineRegistros(prog, 5);
    prog.mudaValor(c.registro, c.valor);
    DispositivoFalso canal(dev);
    ValoresForma v = ValoresForma::Vazia();
    ASSERT_TRUE(LeProgramaKM7800C(canal, v).concluida);
    const QString campo = QLatin1String(c.campo);
    QString obtido;
    if (campo.startsWith(QLatin1String("TxBox")))
        obtido = v.txbox.value(campo.mid(6).chopped(1).toInt());
    else if (campo.startsWith(QLatin1String("ck")))
        obtido = QString::number(v.checks.value(campo));
    else
        obtido = QString::number(v.listas.value(campo));
    EXPECT_EQ(obtido, QLatin1String(c.esperado)) << c.registro;
}

INSTANTIATE_TEST_SUITE_P(
    Registros, Leitura7800,
    ::testing::Values(CasoLeitura{603, 20, "cbTipoCh(5)", "3"}, CasoLeitura{603, 10, "cbTipoCh(5)", "1"},
                      CasoLeitura{690, 0xFFFB, "TxBox(71)", "-0,05"}, CasoLeitura{691, 1250, "TxBox(72)", "12,5"},
                      CasoLeitura{626, 0x0302, "cbModelo(0)", "2"}, CasoLeitura{626, 0x0302, "cbModelo(1)", "3"},
                      CasoLeitura{626, 0x1F02, "cbModelo(1)", "-1"},  // 31 selects nothing: left as it was
                      CasoLeitura{642, 0x0A01, "TxBox(500)", "1"}, CasoLeitura{642, 0x0A01, "TxBox(501)", "10"},
                      CasoLeitura{709, 0xBF80, "ckTFase", "0"}, CasoLeitura{709, 0x3F80, "ckTFase", "1"},
                      CasoLeitura{711, 0x3F80, "ckTFase", "2"}, CasoLeitura{606, 600, "cbTipoCh(10)", "1"},
                      CasoLeitura{606, 1200, "cbTipoCh(10)", "2"}, CasoLeitura{613, 5, "cbTipoCh(11)", "0"},
                      CasoLeitura{611, 1500, "TxBox(84)", "1,5"}, CasoLeitura{696, 0x0301, "cbTipoCh(8)", "3"},
                      CasoLeitura{696, 0x0301, "ckControle", "1"}, CasoLeitura{1002, 1, "ckSSL", "1"},
                      CasoLeitura{1076, 0xFFFF, "TxBox(89)", ""}, CasoLeitura{621, 7, "cbTipoCh(4)", "-1"}));

TEST(Leitura7800, DesligadoNaoLeOsPassosDoControle)
{
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    km7800c::DefineRegistros(prog, 0);
    // A controller switched off need not have the control registers at all.
    ProgramaSimulado::Falha f = ProgramaSimulado::Falha::ExcecaoPadrao;
    for (int r : {696, 690, 691, 693, 692, 695, 697, 624, 694, 1800, 2000, 2200})
        prog.falhas[r] = f;
    DispositivoFalso canal(dev);
    ValoresForma v = ValoresForma::Vazia();
    EXPECT_TRUE(LeProgramaKM7800C(canal, v).concluida);
}

// A read that is not exactly what was asked ends the reading as failed: the caller then
// stores nothing. The tries are those of the step; a refusal is not tried again.
struct CasoFalhaKm7800 {
    int registro;
    ProgramaSimulado::Falha falha;
    int tentativas;  // exchanges at the failing register
};

class FalhaLeitura7800 : public ::testing::TestWithParam<CasoFalhaKm7800> {};

TEST_P(FalhaLeitura7800, TerminaSemConcluir)
{
    const CasoFalhaKm7800 c = GetParam();
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    km7800c::DefineRegistros(prog, 5);
    prog.falhas[c.registro] = c.falha;
    DispositivoFalso canal(dev);
    ValoresForma v = ValoresForma::Vazia();
    const ResultadoTransferencia r = LeProgramaKM7800C(canal, v);
    EXPECT_FALSE(r.concluida);
    EXPECT_EQ(r.registroFalho, c.registro);
    EXPECT_EQ(canal.falhas, 1);
    EXPECT_NE(UltimoEstado(canal), TextoRes(5210));
}

INSTANTIATE_TEST_SUITE_P(
    Falhas, FalhaLeitura7800,
    ::testing::Values(CasoFalhaKm7800{621, ProgramaSimulado::Falha::SemResposta, 15},
                      CasoFalhaKm7800{1001, ProgramaSimulado::Falha::SemResposta, 9},
                      CasoFalhaKm7800{658, ProgramaSimulado::Falha::Curta, 15},
                      CasoFalhaKm7800{1332, ProgramaSimulado::Falha::Curta, 10},
                      CasoFalhaKm7800{690, ProgramaSimulado::Falha::ExcecaoPadrao, 1},
                      CasoFalhaKm7800{1268, ProgramaSimulado::Falha::ExcecaoFabricante, 1}));

TEST(Leitura7800, OsTextosJaLidosFicamQuandoA1001NaoResponde)
{
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    km7800c::DefineRegistros(prog, 0);
    km7800c::DefineTexto(prog, 1268, "operador");
    prog.falhas[1001] = ProgramaSimulado::Falha::SemResposta;
    DispositivoFalso canal(dev);
    ValoresForma v = ValoresForma::Vazia();
    EXPECT_FALSE(LeProgramaKM7800C(canal, v).concluida);
    EXPECT_EQ(v.txbox.value(87), QStringLiteral("operador"));
}

// Values edited in the form, sent: the device holds them and a new read gives them back.
TEST(Envio7800, EdicoesVoltamNaLeitura)
{
    RegionalVirgula regional;
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    km7800c::DefineRegistros(prog, 5);
    DispositivoFalso canal(dev);
    ValoresForma v = ValoresForma::Vazia();
    ASSERT_TRUE(LeProgramaKM7800C(canal, v).concluida);
    v.listas[N("cbModelo", 0)] = 2, v.listas[N("cbModelo", 1)] = 3;
    v.checks[QStringLiteral("ckTFase")] = 1 | 4;  // phase 2 unchecked
    v.listas[N("cbTipoCh", 11)] = 0, v.listas[N("cbTipoCh", 10)] = 1;
    v.upd1[69] = -5;
    v.txbox[89] = QString(64, QLatin1Char('h'));
    v.txbox[90] = QString();
    v.txbox[88] = QStringLiteral("s3nh@=|%");
    prog.diario.clear();
    ASSERT_TRUE(EnviaProgramaKM7800C(canal, v).concluida);
    EXPECT_EQ(prog.valor(626), 0x0302);
    EXPECT_EQ(prog.valor(711), 0xBF80);
    EXPECT_EQ(prog.valor(709), 0x3F80);
    EXPECT_EQ(prog.valor(613), 5);
    EXPECT_EQ(prog.valor(606), 600);
    EXPECT_EQ(prog.valor(690), 0xFFFB);
    int host = 0, id = 0;
    for (const auto& e : prog.diario) {
        host += e.registro >= 1076 && e.registro <= 1139;
        id += e.registro >= 1204 && e.registro <= 1267;
    }
    EXPECT_EQ(host, 33);
    EXPECT_EQ(prog.valor(1076 + 32), 0);
    EXPECT_EQ(id, 1) << "an empty text writes its end word only";
    EXPECT_EQ(prog.valor(1204), 0);

    ValoresForma lido = ValoresForma::Vazia();
    ASSERT_TRUE(LeProgramaKM7800C(canal, lido).concluida);
    EXPECT_EQ(lido.txbox.value(89), QString(64, QLatin1Char('h')));
    EXPECT_EQ(lido.txbox.value(90), QString());
    EXPECT_EQ(lido.txbox.value(88), QStringLiteral("s3nh@=|%"));
    EXPECT_EQ(lido.txbox.value(71), QStringLiteral("-0,05"));
    EXPECT_EQ(lido.checks.value(QStringLiteral("ckTFase")), 5);
    EXPECT_EQ(lido.listas.value(N("cbModelo", 1)), 3);
}

// A controller read in another control type and switched to the dynamic one is sent the
// hourly tables the window starts from, 300 kW each, never 0 kW.
TEST(Envio7800, DinamicoSemTabelasLidasEnviaAsIniciais)
{
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    km7800c::DefineRegistros(prog, 0);
    DispositivoFalso canal(dev);
    ValoresForma v = CopiaGravada().valores;
    // the window's start: the cloud connection on its usual port, QoS 1
    EXPECT_EQ(v.upd1.value(97), 8883);
    EXPECT_EQ(v.txbox.value(97), QStringLiteral("8883"));
    EXPECT_EQ(v.upd1.value(98), 1);
    ASSERT_TRUE(LeProgramaKM7800C(canal, v).concluida);
    EXPECT_EQ(v.txbox.value(223), QStringLiteral("300"));
    v.listas[N("cbTipoCh", 7)] = kGridzeroDinamico;
    v.listas[N("cbTipoCh", 8)] = 0;  // the phases, which the control types but "Desligado" ask
    ASSERT_TRUE(EnviaProgramaKM7800C(canal, v).concluida);
    for (int d = 0; d < 3; ++d)
        for (int h = 0; h < 24; ++h)
            EXPECT_EQ(prog.valor(1800 + 200 * d + h), 30000) << 1800 + 200 * d + h;
}

// The password run travels as sensitive both ways, and only it.
TEST(Envio7800, SenhaSempreSensivel)
{
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    km7800c::DefineRegistros(prog, 0);
    km7800c::DefineTexto(prog, 1332, "segredo");
    DispositivoFalso canal(dev);
    ValoresForma v = ValoresForma::Vazia();
    ASSERT_TRUE(LeProgramaKM7800C(canal, v).concluida);
    EXPECT_EQ(canal.sensiveis, 1);
    canal.sensiveis = 0;
    ASSERT_TRUE(EnviaProgramaKM7800C(canal, v).concluida);
    EXPECT_EQ(canal.sensiveis, 1);
}

// A register the controller refuses stops the sending there, as failed: the registers
// after it keep their contents.
TEST(Envio7800, RecusaParaOEnvio)
{
    for (auto falha : {ProgramaSimulado::Falha::ExcecaoPadrao, ProgramaSimulado::Falha::ExcecaoFabricante,
                       ProgramaSimulado::Falha::SemResposta}) {
        DispositivoSimulado dev(0, 1);
        ProgramaSimulado prog(dev);
        km7800c::DefineRegistros(prog, 0);
        DispositivoFalso canal(dev);
        ValoresForma v = ValoresForma::Vazia();
        ASSERT_TRUE(LeProgramaKM7800C(canal, v).concluida);
        prog.falhas[642] = falha;
        const ResultadoTransferencia r = EnviaProgramaKM7800C(canal, v);
        EXPECT_FALSE(r.concluida);
        EXPECT_EQ(r.registroFalho, 642);
        EXPECT_NE(UltimoEstado(canal), TextoRes(5225));
        for (const auto& e : prog.diario)
            EXPECT_LT(e.registro, 642);
    }
}

// Without a read, the lists of the controller's pages hold no choice: nothing is written.
TEST(Envio7800, SemListasNadaEscreve)
{
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    km7800c::DefineRegistros(prog, 0);
    DispositivoFalso canal(dev);
    const ResultadoTransferencia r = EnviaProgramaKM7800C(canal, ValoresForma::Vazia());
    EXPECT_FALSE(r.concluida);
    EXPECT_EQ(canal.feitos, 0);
    EXPECT_TRUE(prog.diario.isEmpty());
}

}  // namespace

namespace {

// The three polarity boxes travel in one copy item and come back whole.
TEST(Copia7800, PolaridadesDasTresFasesVoltam)
{
    const QDateTime agora(QDate(2024, 5, 6), QTime(7, 8, 9));
    for (int fases = 0; fases <= 7; ++fases) {
        ValoresForma v = ValoresForma::Vazia();
        v.checks[QStringLiteral("ckTFase")] = fases;
        ValoresForma volta = ValoresForma::Vazia();
        AplicaItensPrograma(LeTextoPrograma(MontaTextoPrograma(ItensPrograma(v, false, agora))), volta);
        EXPECT_EQ(volta.checks.value(QStringLiteral("ckTFase")), fases);
    }
}

}  // namespace
