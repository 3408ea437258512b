// The KM7800C programme through the device link, against the simulated controller on a
// pseudo-terminal pair and on 127.0.0.1 (ModBus TCP): read, edit, send and read back; the
// password never shows in the communication log.
#include "KM7800C.h"
#include "PortaLink.h"
#include "KM7800CSimulado.h"
#include "ProgramaNoLink.h"
#include "Regional.h"
#include "SimuladorPrograma.h"
#include "TextoRegistros.h"
#include "Textos.h"

using namespace Programacao;

namespace {

// Runs one read, edit, send and read-back cycle over the device link, once as Serial and once as
// Tcp. The parameter goes to ligaDispositivo after the base set-up has run, so the test body is
// the same for both. One form carries the data: the first read fills it, the test edits and sends
// it, and a second form read from the simulated registers is compared with it.
class KM7800CLink : public ProgramaNoLink, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ProgramaNoLink::SetUp();
        ligaDispositivo(GetParam());
    }
};

TEST_P(KM7800CLink, LerEditarEnviarELerDeNovo)
{
    RegionalVirgula regional;
    ProgramaSimulado prog(dev);
    // The fixed seed gives the generator the same sequence on each run, so a failure can be
    // repeated.
    QRandomGenerator g(11);
    km7800c::DefineRegistros(prog, 7, &g);
    km7800c::DefineTexto(prog, 1332, "Pq7=|%x");
    PortaLink canal(link_, &janela);
    ValoresForma v = ValoresForma::Vazia();
    ASSERT_TRUE(LeProgramaKM7800C(canal, v).concluida);
    EXPECT_EQ(v.txbox.value(kTxBoxSenha), QStringLiteral("Pq7=|%x"));

    v.txbox[89] = QStringLiteral("broker.exemplo.com.br");
    v.txbox[kTxBoxSenha] = QStringLiteral("Nova#Senha9");
    v.upd1[105] = 4321;
    v.listas[QStringLiteral("cbModelo(3)")] = 28;
    // Dropping the entries of the first read leaves the send's own requests for the loop below,
    // which accepts only the ModBus writes 6 (one register) and 16 (several).
    prog.diario.clear();
    ASSERT_TRUE(EnviaProgramaKM7800C(canal, v).concluida);
    EXPECT_EQ(prog.valor(1805), 4321);
    // The list index travels in the high byte of register 627, hence the shift.
    EXPECT_EQ(prog.valor(627) >> 8, 28);
    for (const auto& e : prog.diario)
        EXPECT_TRUE(e.funcao == 6 || e.funcao == 16) << e.funcao;

    ValoresForma lido = ValoresForma::Vazia();
    ASSERT_TRUE(LeProgramaKM7800C(canal, lido).concluida);
    for (int i : {89, 87, 90, 95, 96, kTxBoxSenha})
        EXPECT_EQ(lido.txbox.value(i), v.txbox.value(i).trimmed()) << i;
    EXPECT_EQ(lido.upd1, v.upd1);
    EXPECT_EQ(lido.listas, v.listas);
    EXPECT_EQ(lido.checks, v.checks);

    // Neither password, as text or as the words that carry it, is in the log.
    QFile f(ArquivoMLog(link(), QDate::currentDate(), false));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    ASSERT_FALSE(log.isEmpty());
    for (const QByteArray& senha : {QByteArray("Pq7=|%x"), QByteArray("Nova#Senha9")}) {
        EXPECT_FALSE(log.contains(senha));
        QString hex;
        for (quint16 w : TextoParaRegs(senha, 64))
            hex += QStringLiteral("%1 %2 ").arg(w >> 8, 2, 16, QLatin1Char('0')).arg(w & 0xFF, 2, 16, QLatin1Char('0'));
        // 17 characters are six bytes in hex with five spaces between them (6 x 2 + 5), so the
        // first three registers of a password in the log are enough to fail.
        EXPECT_FALSE(log.contains(hex.trimmed().toUpper().left(17).toLatin1())) << hex.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Meios, KM7800CLink, ::testing::Values(true, false),
                         [](const auto& i) { return i.param ? std::string("Serial") : std::string("Tcp"); });

}  // namespace
