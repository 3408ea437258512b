// The calibrator's measurements, comparison flags and operation log text.
#include "Calibracao.h"
#include "Calibrador.h"
#include "ContextoLink.h"
#include "modComm.h"
#include "Dialogos.h"
#include "DialogosRoteiro.h"
#include "ExecucaoPropria.h"
#include "Regional.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "DispositivoFalso.h"

#include <QTemporaryDir>
#include <QTime>
#include <gtest/gtest.h>

using namespace Programacao;

namespace {

QByteArray Palavras(const QList<quint16>& ps)
{
    QByteArray b;
    for (quint16 p : ps)
        b.append(char(p >> 8)).append(char(p & 0xFF));
    return b;
}

TEST(Calibracao, MedicoesDeUmEquipamento)
{
    RegionalVirgula regional;
    QList<quint16> w(25, 0);
    for (int i = 0; i < 3; ++i)
        w[i] = 14080, w[3 + i] = 800, w[6 + i] = 870;
    w[10] = 3200;  // kW of R
    w[15] = 640;   // kVAr of R
    w[20] = 6400;  // kVA of R
    const auto m = DecodificaMedicoes(Palavras(w), {});
    ASSERT_TRUE(m);
    for (const auto& f : *m) {
        EXPECT_DOUBLE_EQ(f.tensao, 220.0);
        EXPECT_DOUBLE_EQ(f.corrente, 100.0);
        EXPECT_EQ(f.textoFp, " +0.849");
    }
    EXPECT_DOUBLE_EQ((*m)[0].kw, 100.0);
    EXPECT_DOUBLE_EQ((*m)[0].kvar, 20.0);
    EXPECT_DOUBLE_EQ((*m)[0].kva, 200.0);

    // The standard's "A / 10" divides its currents, not its powers.
    const auto d = DecodificaMedicoes(Palavras(w), {}, 10);
    EXPECT_DOUBLE_EQ((*d)[0].corrente, 10.0);
    EXPECT_DOUBLE_EQ((*d)[0].kw, 100.0);

    // Only a whole answer is a measurement.
    EXPECT_FALSE(DecodificaMedicoes(Palavras(w).left(48), {}));
    EXPECT_FALSE(DecodificaMedicoes(QByteArray("-2"), {}));
    EXPECT_FALSE(DecodificaMedicoes(Palavras(w) + QByteArray(2, 0), {}));
}

TEST(Calibracao, FatorDePotencia)
{
    EXPECT_NEAR(FatorPotencia(65000), -536.0 / 1024, 1e-12);
    EXPECT_DOUBLE_EQ(FatorPotencia(1024), 1.0);
    EXPECT_DOUBLE_EQ(FatorPotencia(40000), 1.0);
    EXPECT_DOUBLE_EQ(FatorPotencia(1023), 1023.0 / 1024);
}

TEST(Calibracao, MarcaDaDiferenca)
{
    const struct {
        double teste, padrao;
        const char* marca;
    } casos[] = {{220, 221.1, "-"}, {220, 219, "-"}, {220, 218, "+"}, {220, 250, "-"}, {220, 220, ":)"}, {0, 220, "+"}};
    for (const auto& c : casos)
        EXPECT_EQ(MarcaDiferenca(Percentual(c.teste, c.padrao), 0.5), QLatin1String(c.marca))
            << c.teste << " " << c.padrao;
    EXPECT_EQ(MarcaDiferenca(0.5, 0.5), "");
    EXPECT_EQ(MarcaDiferenca(-0.5, 0.5), "-");
    EXPECT_EQ(MarcaDiferenca(1, 1), "");
    EXPECT_EQ(MarcaDiferenca(0.99, 1), "-");
    EXPECT_EQ(MarcaDiferenca(1.01, 1), "+");
}

TEST(Calibracao, RelacaoDePotencia)
{
    const RelacaoPotencia zero = CalculaRelacaoPotencia(0, 13800);
    EXPECT_DOUBLE_EQ(zero.valor, 1.0);
    EXPECT_TRUE(zero.aviso);
    const RelacaoPotencia r = CalculaRelacaoPotencia(115, 13800);
    EXPECT_DOUBLE_EQ(r.valor, 120.0);
    EXPECT_FALSE(r.aviso);
}

TEST(Calibracao, TextoDaOperacao)
{
    const QString t = TextoOperacao("Teste", 4, 1, {}, QByteArray("\x00\x01\x12\x34", 4));
    EXPECT_EQ(t, "Teste F4 Ender:1   \n             DATAh: 00 01 12 34 \n             DATAi: (1  ) (466) ");
    EXPECT_EQ(TextoOperacao("P", 6, 12345, {0x00FF}, "OK"),
              "P F6 Ender:1234\n             DATAh: 00 FF  \n             DATAr: OK");
    EXPECT_EQ(TextoOperacao("P", 1, 2, {}, QByteArray("\x05", 1)),
              "P F1 Ender:2   \n             DATAh: 05 \n             DATAb: (101     ) ");
}

}  // namespace

// The calibrator's on-screen entry: the time, the seconds counter's separator and
// milliseconds, then the entry as the day's log keeps it.
TEST(RegistraOperacao, HoraNaTelaEEntradaNoLog)
{
    QTemporaryDir logs;
    ContextoLink enlace;
    enlace.servicos.pastaLogs = [&] { return logs.path(); };
    DialogosRoteiro d(true);
    DispositivoFalso link;
    link.registra = [&](const QString& t, bool calibracao) { GravaMLog(enlace, t, calibracao); };
    RelogioFixo relogio(QDateTime(QDate::currentDate(), QTime(12, 0, 1, 500)));
    Programacao::CicloCalibrador c(link, link, relogio, d, QSqlDatabase(), [](int) { return QString(); });
    QStringList tela;
    c.defineLog([&](const QString& t) { tela << t; });
    QByteArray resposta;
    resposta.append(char(0x00)).append(char(0x01)).append(char(0x12)).append(char(0x34));
    c.RegistraOperacao(QStringLiteral("LER - INFO "), 4, 1, resposta, {});
    ASSERT_EQ(tela.size(), 1);
    EXPECT_EQ(tela.at(0), QStringLiteral("12:00:01.500 LER - INFO  F4 Ender:1   \n             DATAh: 00 01 12 34 \n"
                                         "             DATAi: (1  ) (466) "));
    EXPECT_TRUE(QFile::exists(ArquivoMLog(enlace, QDate::currentDate(), true)));
}

namespace {

using Programacao::CicloCalibrador;

// A calibrator that starts as if its device under test had answered the connection.
class CalibradorConectado : public CicloCalibrador {
public:
    using CicloCalibrador::CicloCalibrador;
    void defineConectado(bool c) { bConectado = c; }
};

// The calibrator's links look at the program link's stop request. "&Fechar" sets it and
// the next tick closes; the program ending closes as well. Either way the tick says -1,
// nothing is pending and the stop request is left cleared. The program ending is one way:
// that case ends a run of its own.
TEST(CicloCalibradorFecha, PelaPortaDoPrograma)
{
    const auto fecha = [](bool encerramento) {
        SCOPED_TRACE(encerramento ? "program ending" : "Fechar");
        DialogosRoteiro d(true);
        DispositivoFalso link;
        RelogioFixo relogio;
        CalibradorConectado c(link, link, relogio, d, QSqlDatabase(), [](int) { return QString(); });
        // No port chosen: the lamp is red and the ticks go on.
        EXPECT_EQ(c.tick(), CicloCalibrador::kIntervaloMs);
        EXPECT_EQ(c.lampada(), CicloCalibrador::Lampada::Vermelha);
        c.defineConectado(true);
        ASSERT_TRUE(c.pedeComando(CicloCalibrador::LeParametros));
        if (encerramento) {
            Dialogos::pedeEncerramento();
        } else {
            c.pedeFechar();
            EXPECT_TRUE(link.parar());
            for (const auto& e : c.enlace)
                EXPECT_TRUE(e.parar());
        }
        EXPECT_EQ(c.tick(), -1);
        EXPECT_FALSE(link.parar());
        EXPECT_FALSE(c.conectado());
        EXPECT_EQ(c.iComando(), int(CicloCalibrador::Nenhum));
        EXPECT_EQ(link.feitos, 0);
    };
    fecha(false);
    EmExecucaoPropria([&] { fecha(true); });
}

// "Set Serial" asks the new serial of the device under test, named in the question; only
// a connected calibrator without a pending command asks, and only a typed answer is judged.
struct CasoPedeSerie {
    const char* nome;
    bool conectado;
    std::optional<QString> digitado;  // nullopt: Cancel
    std::optional<bool> resultado;
    bool pergunta;
};

class PedeSerieCalibrador : public ::testing::TestWithParam<CasoPedeSerie> {};

TEST_P(PedeSerieCalibrador, PerguntaEJulga)
{
    const CasoPedeSerie& k = GetParam();
    DialogosRoteiro d(true);
    d.defineSemRoteiro(Dialogos::Ok);
    DispositivoFalso link;
    RelogioFixo relogio;
    CalibradorConectado c(link, link, relogio, d, QSqlDatabase(), [](int) { return QString(); });
    c.defineConectado(k.conectado);
    c.enlace[0].ref = QStringLiteral("KM4100T"), c.enlace[0].serie = QStringLiteral("000111");
    c.enlace[0].versao = QStringLiteral("1.23");
    if (k.digitado)
        d.respondeTexto(*k.digitado);
    else
        d.cancelaTexto();
    EXPECT_EQ(c.pedeSerie(), k.resultado);
    ASSERT_EQ(d.perguntasTexto().size(), k.pergunta ? 1 : 0);
    if (k.pergunta) {
        EXPECT_TRUE(d.perguntasTexto().at(0).texto.endsWith(QStringLiteral("\nKM4100T 000111 v.1.23")));
    }
    // A refused answer is told; an accepted one is the pending command.
    EXPECT_EQ(d.mostradas().size(), k.resultado == std::optional<bool>(false) ? 1 : 0);
    EXPECT_EQ(c.iComando(), k.resultado.value_or(false) ? int(CicloCalibrador::DefineSerie) : int(CicloCalibrador::Nenhum));
    EXPECT_EQ(link.feitos, 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, PedeSerieCalibrador,
                         ::testing::Values(CasoPedeSerie{"Desconectado", false, QStringLiteral("4321"), std::nullopt, false},
                                           CasoPedeSerie{"Cancelado", true, std::nullopt, std::nullopt, true},
                                           CasoPedeSerie{"Vazio", true, QString(), std::nullopt, true},
                                           CasoPedeSerie{"Recusado", true, QStringLiteral("12345"), false, true},
                                           CasoPedeSerie{"Aceito", true, QStringLiteral("4321"), true, true}),
                         [](const auto& i) { return std::string(i.param.nome); });

}  // namespace
