// The programming cycle of one registered equipment end to end: embedded Firebird, the
// device link on 127.0.0.1 and the simulated device.
#include "BancoPrograma.h"
#include "PortaLink.h"
#include "BancoTeste.h"
#include "KM7800CSimulado.h"
#include "LinkFixture.h"
#include "OperacoesEquipamento.h"
#include "Regional.h"
#include "SelecaoPrograma.h"
#include "SimuladorPrograma.h"
#include "Textos.h"
#include "RelogioFixo.h"
#include "DialogosRoteiro.h"

#include <QSqlQuery>

using namespace Programacao;

namespace {

// Takes one equipment through identification, reading and sending, then compares what ended up in
// the registers of prog, in the stored programme and in the EQUIP row. SetUp() puts a Modbus TCP
// server in front of dev, registers equipments 1 and 2 on its port, and shapes d, forma and prog
// for the same model. Two tests put requests to a CicloProgramacao and let tick() carry them out,
// while the address test calls the read and send functions directly.
class CicloEquipamento : public LinkTeste
{
protected:
    void SetUp() override
    {
        LinkTeste::SetUp();
        // A fatal failure in SetUp() keeps GoogleTest from running the test body, so no test goes
        // on without a database.
        ASSERT_TRUE(banco.ok()) << banco.erro().toStdString();
        mudaSelecao(link(), [&](SelecaoLink& s) {
            s.tipoEquip = 0;
            s.ender = 1;
        });
        link().servicos.texto = [](int n) { return TextoRes(n); };
        dev.modelo = QStringLiteral("KM8330R");
        dev.serie = QStringLiteral("000123");
        dev.versao = QStringLiteral("2.10");
        tcp = std::make_unique<SimuladorTcp>(&dev, SimuladorTcp::ModbusTcp);
        // The server must be listening before its port is read below and stored in both rows.
        ASSERT_TRUE(tcp->escuta());
        usaTcp(link(), *tcp, false);
        Executa("DELETE FROM EQUIP");
        Executa("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, PROTOCOLO, IP, PORTA) "
                "VALUES (1, 'KM8330R', '000123', 'T', 1, 'M', '127.0.0.1', ?)",
                {int(tcp->porta())});
        // Same IP and port as equipment 1, so both count as one bus and address 5 is taken.
        Executa("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, PROTOCOLO, IP, PORTA) "
                "VALUES (2, 'KM8330R', '000999', 'T', 5, 'M', '127.0.0.1', ?)",
                {int(tcp->porta())});
        d.ref = dev.modelo;
        d.serie = dev.serie;
        d.saidas = 6;
        d.alarmesp = true;
        ConfiguraAbas(d, forma);
        HabilitaCamposModelo(d, forma);
        DefineRegistrosModelo(prog, d, forma);
        prog.exclusivo = false;  // identification and clock are the device's own
    }
    // Values bind to the ? marks in order. A failed ASSERT leaves only this helper: the caller
    // goes on, with the test already marked as failed.
    void Executa(const QString& sql, const QVariantList& v = {})
    {
        QSqlQuery q(banco.db());
        ASSERT_TRUE(q.prepare(sql));
        for (const QVariant& x : v)
            q.addBindValue(x);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    int Ender(int codigo)
    {
        QSqlQuery q(banco.db());
        q.prepare("SELECT ENDER FROM EQUIP WHERE CODIGO = ?");
        q.addBindValue(codigo);
        // A failed query and a missing row both give -1, which matches no address the tests
        // expect.
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

    RegionalVirgula regional;
    BancoTeste banco;
    DialogosRoteiro dialogos;
    RelogioFixo relogio{QDateTime::currentDateTime()};
    DispositivoSimulado dev{0, 1};
    // Built on dev, so it has to be declared after it; tcp, which holds the address of dev, is
    // likewise destroyed first.
    ProgramaSimulado prog{dev};
    std::unique_ptr<SimuladorTcp> tcp;
    DadosModelo d;
    EstadoForma forma;
};

TEST_F(CicloEquipamento, LerGuardaEnviarRecusadoNaoGuarda)
{
    PortaLink porta(link_, &janela);
    GravadoEquipamento gravado(banco.db(), 1);
    PerguntasEquipamento perguntas(banco.db(), 1, dialogos);
    dev.defineRelogio(QDateTime::currentDateTime());
    CicloProgramacao ciclo(porta, porta, relogio, dialogos, gravado, perguntas, forma);
    ciclo.seleciona(d, 0, false);
    ciclo.pedeComunicacao(true);
    // SetUp() gave d no version, so the 2.10 checked below can only have come from the device's
    // identification.
    ciclo.tick();
    ASSERT_TRUE(ciclo.selecionado()) << "identified";
    EXPECT_EQ(ciclo.dados().versao, "2.10");

    ciclo.pedeReceber();
    ciclo.tick();
    const QString guardado = LeProgramaGravado(banco.db(), 1).value_or(QString());
    EXPECT_TRUE(guardado.startsWith("FMT=2|VERSAO=2.10|")) << "the first complete read is kept";

    // A register the device refuses: the rest is written, but the send is not a complete
    // one and the stored programme stays.
    prog.falhas[2101] = ProgramaSimulado::Falha::ExcecaoPadrao;
    ciclo.alteraValores([](ValoresForma& v) { v.upd1[29] = 33; });  // bank 1, register 2110, visited after 2101
    ciclo.pedeEnviar();
    ciclo.tick();
    EXPECT_EQ(LeProgramaGravado(banco.db(), 1).value_or(QString()), guardado);
    EXPECT_FALSE(prog.diario.isEmpty());
    EXPECT_EQ(prog.valor(2110), 33) << "the registers after the refused one are written";

    prog.falhas.clear();
    // Nothing is edited again: the 33 is still among the cycle's values, which is why the text
    // stored now differs from the first read.
    ciclo.pedeEnviar();
    ciclo.tick();
    EXPECT_EQ(prog.valor(2110), 33);
    EXPECT_NE(LeProgramaGravado(banco.db(), 1).value_or(QString()), guardado) << "a full send replaces it";
}

// The version the cycle takes from the identification of the chosen equipment (the link
// set as the window sets it): the model's own text, or the controller's "major.minor" as
// one number, the minor in two digits.
TEST_F(CicloEquipamento, VersaoIdentificada)
{
    Executa("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, PROTOCOLO, IP, PORTA) "
            "VALUES (3, 'KM7800C', '00070001', 'T', 1, 'M', '127.0.0.1', ?)",
            {int(tcp->porta())});
    // The controller's number is major * 100 + minor: 1002.12 gives 100212, and 1003.0 gives
    // 100300, not 10030.
    const struct {
        int codigo, familia;
        const char* ref;
        const char* serie;
        const char* versaoDoEquipamento;
        const char* versao;
    } casos[] = {{1, 0, "KM8330R", "000123", "2.10", "2.10"},
                 {3, 3, "KM7800C", "00070001", "1002.12", "100212"},
                 {3, 3, "KM7800C", "00070001", "1003.0", "100300"}};
    std::unique_ptr<ProgramaSimulado> controlador;  // the controller's registers once it is the device
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versaoDoEquipamento);
        // Created at the first controller case and kept for the next one; the KM8330R case must
        // run before it, with the fixture's registers.
        if (c.familia == 3 && !controlador) {
            controlador = std::make_unique<ProgramaSimulado>(dev);
            // A fixed seed gives the same register contents in every run.
            QRandomGenerator g(23);
            km7800c::DefineRegistros(*controlador, 7, &g);
            controlador->exclusivo = false;
        }
        dev.familia = c.familia;
        dev.modelo = QLatin1String(c.ref);
        dev.serie = QLatin1String(c.serie);
        dev.versao = QLatin1String(c.versaoDoEquipamento);
        // Emptied for each case, so the check at the end of the loop sees only this case's
        // messages.
        dialogos.limpa();
        const std::optional<SelecaoEquip> s = LeSelecaoEquip(banco.db(), c.codigo);
        ASSERT_TRUE(s.has_value());
        PortaLink porta(link_, &janela);
        // link_ is shared by all the cases, so each one must replace the selection left by the one
        // before.
        porta.defineSelecao(SelecaoLinkDe(*s, c.codigo));
        GravadoEquipamento gravado(banco.db(), c.codigo);
        PerguntasEquipamento perguntas(banco.db(), c.codigo, dialogos);
        CicloProgramacao ciclo(porta, porta, relogio, dialogos, gravado, perguntas, forma);
        ciclo.seleciona(DadosDaSelecao(*s), s->tipoEquip, false);
        ciclo.pedeComunicacao(true);
        ciclo.tick();
        ASSERT_TRUE(ciclo.selecionado() && ciclo.comunicacao()) << "identified";
        EXPECT_EQ(ciclo.dados().versao, c.versao);
        EXPECT_TRUE(dialogos.mostradas().isEmpty());
    }
}

TEST_F(CicloEquipamento, NovoEnderecoVaiParaOCadastro)
{
    PortaLink porta(link_, &janela);
    PerguntasEquipamento perguntas(banco.db(), 1, dialogos);
    ValoresForma v = ValoresForma::Vazia();
    // Fills v from the device, so the address is the only field the test itself changes before
    // sending.
    ASSERT_TRUE(LeProgramaEquip(porta, d, forma, v, QDate::currentDate()).concluida);

    // 5 is taken on the same bus: the field is skipped with the message.
    v.upd1[2] = 5;
    // A skipped address still counts as a complete send, unlike a register the device refuses.
    ASSERT_TRUE(EnviaProgramaEquip(porta, perguntas, d, forma, v, 1).concluida);
    ASSERT_EQ(dialogos.mostradas().size(), 1);
    EXPECT_EQ(dialogos.mostradas().first().texto, TextoRes(5230) + "5");
    EXPECT_EQ(prog.valor(4), 1);
    EXPECT_EQ(Ender(1), 1);

    // 7 is free: asked, written at the old address, then everything goes to 7.
    dialogos.limpa();
    // The answer is queued beforehand because the question comes up inside the send call.
    dialogos.responde(Dialogos::Sim);
    prog.diario.clear();
    v.upd1[2] = 7;
    ASSERT_TRUE(EnviaProgramaEquip(porta, perguntas, d, forma, v, 1).concluida);
    EXPECT_EQ(prog.valor(4), 7);
    // The link has to follow the device to 7, or the next request would still go to address 1.
    EXPECT_EQ(link().selecao().ender, 7);
    EXPECT_EQ(Ender(1), 7);
    // The other equipment's row shows that the update touches only the one being programmed.
    EXPECT_EQ(Ender(2), 5);
}

}  // namespace
