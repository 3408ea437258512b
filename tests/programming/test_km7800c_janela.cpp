// The KM7800C controller as the operator programs it: the main window's Serviço ›
// Programação on an embedded database, the simulated controller on a pty pair and on
// 127.0.0.1 (ModBus TCP). Read, edit on the pages 8 to 12, send, read back; the firmware
// check of the family; "&Fechar" while a send is running.
#include "Banco.h"
#include "BancoPrograma.h"
#include "BancoTeste.h"
#include "Escala.h"
#include "JanelaProgramaTeste.h"
#include "KM7800C.h"
#include "KM7800CSimulado.h"
#include "LinkFixture.h"
#include "Principal.h"
#include "Programa.h"
#include "Regional.h"
#include "RegistroLocal.h"
#include "SimuladorPrograma.h"
#include "TextoRegistros.h"
#include "Globais.h"
#include "Textos.h"
#include "frmProgram.h"
#include "ProgramaPeloMenu.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Programacao;

namespace {

std::string NomeMeio(const ::testing::TestParamInfo<Meio>& i) { return i.param == Meio::Pty ? "Pty" : "Tcp"; }

const QByteArray kSenhaDoEquipamento("Pq7=|%x");
const QByteArray kSenhaNova("Nova#Senha9");
const QByteArray kHostDoEquipamento("mqtt.exemplo.com.br");

// The words of a password as the communication log would print them ("50 71 37 3D …").
QByteArray HexDoTexto(const QByteArray& texto)
{
    QString hex;
    for (quint16 w : TextoParaRegs(texto, 64))
        hex += QStringLiteral("%1 %2 ").arg(w >> 8, 2, 16, QLatin1Char('0')).arg(w & 0xFF, 2, 16, QLatin1Char('0'));
    return hex.trimmed().toUpper().left(17).toLatin1();
}

// The exchanges of a send as (function, first register): a function-16 write is one run
// of consecutive registers in the journal.
QList<QPair<int, int>> Passos(const QList<ProgramaSimulado::Escrita>& diario)
{
    QList<QPair<int, int>> r;
    for (qsizetype i = 0; i < diario.size(); ++i) {
        const auto& e = diario.at(i);
        const bool continua =
            e.funcao == 16 && i > 0 && diario.at(i - 1).funcao == 16 && diario.at(i - 1).registro == e.registro - 1;
        if (!continua)
            r.append({e.funcao, e.registro});
    }
    return r;
}

class KM7800CJanela : public ProgramaPeloMenuTeste
{
protected:
    void SetUp() override
    {
        ProgramaPeloMenuTeste::SetUp();
        if (HasFatalFailure())
            return;
        // A controller of family 3 under "Gridzero Dinâmico" (all pages shown), MQTT.
        dev.familia = 3;
        dev.serie = QStringLiteral("00070001");
        dev.modelo = QStringLiteral("KM7800C");
        dev.versao = QStringLiteral("1002.12");
        dev.defineRelogio(QDateTime::currentDateTime());
        DefineControlador(prog);
        // Identification and clock are the device's own registers.
        prog.exclusivo = false;
    }

    static void DefineControlador(ProgramaSimulado& p)
    {
        QRandomGenerator g(23);
        km7800c::DefineRegistros(p, 7, &g);
        p.mudaValor(621, 0);
        km7800c::DefineTexto(p, 1332, kSenhaDoEquipamento);
        km7800c::DefineTexto(p, 1076, kHostDoEquipamento);
    }

    // The controller behind the medium, registered as equipment 1.
    void registra(Meio meio)
    {
        poeNoMeio(meio, QStringLiteral("KM7800C"), dev.serie);
    }

    // Chooses the controller and switches communication on; true once identified.
    static bool conecta(frmProgram* f)
    {
        EscolheModelo(*f, QStringLiteral("KM7800C"));
        f->ckComm->setChecked(true);
        return QTest::qWaitFor([&] { return Identificado(*f); }, 20000);
    }

    static QLineEdit* caixa(frmProgram* f, const char* controle)
    {
        return qobject_cast<QLineEdit*>(Controle(*f, QLatin1String(controle)));
    }
    // What a text box shows; a box the window lacks fails the test.
    static QString texto(frmProgram* f, const char* controle)
    {
        const QLineEdit* tx = caixa(f, controle);
        if (!tx)
            ADD_FAILURE() << "no " << controle;
        return tx ? tx->text() : QStringLiteral("<none>");
    }
    static int escolha(frmProgram* f, const char* controle)
    {
        const auto* cb = qobject_cast<QComboBox*>(Controle(*f, QLatin1String(controle)));
        if (!cb)
            ADD_FAILURE() << "no " << controle;
        return cb ? cb->currentIndex() : -2;
    }

    // Types a text into a field and leaves it, as the operator does.
    static void digita(frmProgram* f, const char* controle, const QString& texto)
    {
        ProgramaPeloMenuTeste::digita(f, QLatin1String(controle), texto);
    }

    QByteArray logDoDia() const
    {
        QFile f(ArquivoMLog(link(), QDate::currentDate(), false));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    RegionalVirgula regional;
};

class KM7800CMeios : public KM7800CJanela, public ::testing::WithParamInterface<Meio> {};

// Read → edit → send → read back from the menu. The pages show the controller's values,
// the send writes in the controller's own order the values read with the edits, and the
// read back brings the edits. The send stays off until a read (a stored copy of the
// controller keeps only four lists), and the password never reaches the log.
TEST_P(KM7800CMeios, LerEditarEnviarELerDeNovo)
{
    registra(GetParam());
    if (HasFatalFailure())
        return;
    // What the controller's programme decodes to, read straight from a twin.
    DispositivoSimulado gemeo{3, 1};
    ProgramaSimulado progGemeo{gemeo};
    DefineControlador(progGemeo);
    ValoresForma doEquipamento = ValoresForma::Vazia();
    {
        DispositivoFalso direto(gemeo);
        ASSERT_TRUE(LeProgramaKM7800C(direto, doEquipamento).concluida);
    }
    // A copy stored earlier.
    ASSERT_TRUE(GravaProgramaGravado(modData::vgConexao(), 1,
                                     MontaTextoPrograma(ItensPrograma(doEquipamento, true, QDateTime::currentDateTime()))));
    const QString copia = gravado();
    ASSERT_FALSE(copia.isEmpty());

    pelaJanela([&](frmProgram* f) {
        ASSERT_TRUE(conecta(f)) << f->Painel(PainelLink::Stat).toStdString();
        QLineEdit* senha = caixa(f, "TxBox(88)");
        ASSERT_NE(senha, nullptr);
        EXPECT_TRUE(senha->text().isEmpty()) << "no password before a read";
        EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(f->botEnviar->isEnabled()) << "the stored copy does not free the send";
        EXPECT_TRUE(f->SSTabCtl->isTabVisible(9)) << "the stored copy's control type shows the hourly page";
        EXPECT_EQ(escolha(f, "cbTipoCh(7)"), int(kGridzeroDinamico));
        f->botEnviar->click();
        QTest::qWait(100);
        EXPECT_TRUE(prog.diario.isEmpty());

        ASSERT_TRUE(le(f)) << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_TRUE(f->botEnviar->isEnabled());
        for (int p : {8, 9, 10, 11, 12})
            EXPECT_TRUE(f->SSTabCtl->isTabVisible(p)) << "page " << p;
        for (int p = 0; p <= 7; ++p)
            EXPECT_FALSE(f->SSTabCtl->isTabVisible(p)) << "page " << p;
        // Page 8: the control type and the critical time; 9: an hourly limit; 10: slot 0;
        // 11: the TP primary (in the values: the page has no boxes yet); 12: the host.
        EXPECT_EQ(escolha(f, "cbTipoCh(7)"), int(kGridzeroDinamico));
        EXPECT_EQ(texto(f, "TxBox(100)"), TextoDoValor(100, prog.valor(1800)));
        EXPECT_EQ(texto(f, "TxBox(100)"), doEquipamento.txbox.value(100));
        EXPECT_EQ(escolha(f, "cbModelo(0)"), prog.valor(626) & 0xFF);
        EXPECT_EQ(texto(f, "TxBox(500)"), QString::number(prog.valor(642) & 0xFF));
        EXPECT_EQ(texto(f, "TxBox(1000)"), doEquipamento.txbox.value(1000));
        EXPECT_EQ(texto(f, "TxBox(63)"), doEquipamento.txbox.value(63));
        EXPECT_EQ(spinner(f, 74), prog.valor(700)) << "TP primary";
        EXPECT_EQ(texto(f, "TxBox(89)"), QString::fromLatin1(kHostDoEquipamento));
        EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
        EXPECT_EQ(senha->text(), QString::fromLatin1(kSenhaDoEquipamento));
        EXPECT_EQ(gravado(), copia) << "a read keeps the stored copy that was there";

        // The edits, typed and chosen as the operator does.
        digita(f, "TxBox(100)", QStringLiteral("12,5"));
        digita(f, "TxBox(63)", QStringLiteral("12,4"));
        digita(f, "TxBox(89)", QStringLiteral("broker.exemplo.net"));
        digita(f, "TxBox(88)", QString::fromLatin1(kSenhaNova));
        digita(f, "TxBox(500)", QStringLiteral("17"));
        EXPECT_EQ(spinner(f, 100), 1250);
        EXPECT_EQ(spinner(f, 61), 124);
        EXPECT_EQ(spinner(f, 500), 17);
        const QMap<QString, QString> noEnvio = Formulario(*f);

        // The journal of the same values sent straight to the twin: what it holds, with the
        // typed texts confirmed as the fields confirm them.
        ValoresForma enviados = doEquipamento;
        for (const auto& [controle, digitado] :
             {std::pair{"TxBox(100)", QStringLiteral("12,5")}, std::pair{"TxBox(63)", QStringLiteral("12,4")},
              std::pair{"TxBox(89)", QStringLiteral("broker.exemplo.net")},
              std::pair{"TxBox(88)", QString::fromLatin1(kSenhaNova)}, std::pair{"TxBox(500)", QStringLiteral("17")}})
            ConfirmaDigitado(enviados, *f, QLatin1String(controle), digitado);
        progGemeo.diario.clear();
        {
            DispositivoFalso direto(gemeo);
            ASSERT_TRUE(EnviaProgramaKM7800C(direto, enviados).concluida);
        }
        prog.diario.clear();
        ASSERT_TRUE(envia(f)) << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_EQ(f->Painel(PainelLink::Stat), TextoRes(5225));
        ASSERT_FALSE(prog.diario.isEmpty());
        EXPECT_EQ(prog.diario, progGemeo.diario);
        // The controller's order for "Gridzero Dinâmico": the control singles, the hourly
        // tables, the slots (models, addresses and powers in one run), the scan time, the
        // transformers and polarities, the user output, then the cloud runs.
        const QList<QPair<int, int>> ordem = {
            {6, 621},   {6, 603},   {6, 602},   {6, 608},   {6, 696},  {6, 692},   {6, 695},
            {6, 697},   {6, 624},   {6, 694},   {16, 1800}, {16, 2000}, {16, 2200}, {16, 626},
            {6, 714},   {16, 700},  {6, 605},   {6, 606},   {6, 613},  {6, 611},   {6, 622},
            {6, 623},   {16, 1268}, {16, 1332}, {16, 1001}, {16, 1076}, {16, 1204}, {16, 1140},
            {16, 1396}};
        EXPECT_EQ(Passos(prog.diario), ordem);
        EXPECT_EQ(prog.valor(1800), 1250);
        EXPECT_EQ(prog.valor(695), 124);
        EXPECT_EQ(prog.valor(642) & 0xFF, 17);
        EXPECT_NE(gravado(), copia) << "a full send replaces the stored copy";
        EXPECT_FALSE(gravado().contains(QString::fromLatin1(kSenhaNova)));

        // Read back.
        digita(f, "TxBox(89)", QStringLiteral("outro"));
        ASSERT_TRUE(le(f)) << f->Painel(PainelLink::Stat).toStdString();
        EXPECT_EQ(texto(f, "TxBox(100)"), "12,5");
        EXPECT_EQ(texto(f, "TxBox(63)"), "12,4");
        EXPECT_EQ(texto(f, "TxBox(89)"), "broker.exemplo.net");
        EXPECT_EQ(texto(f, "TxBox(500)"), "17");
        EXPECT_EQ(senha->text(), QString::fromLatin1(kSenhaNova));
        EXPECT_EQ(Diferencas(noEnvio, Formulario(*f)), "");

        // A run the controller refuses stops the send with the failure shown; what came
        // before stays written, nothing is stored.
        const QString depois = gravado();
        prog.falhas[1204] = ProgramaSimulado::Falha::ExcecaoFabricante;
        digita(f, "TxBox(89)", QStringLiteral("terceiro.exemplo"));
        digita(f, "TxBox(90)", QStringLiteral("id-novo"));
        EXPECT_FALSE(envia(f));
        // The send stopped at the refused run: it was the last one asked for.
        const auto [primeiroPedido, ultimoPedido] = UltimaEscritaPedida(dev);
        EXPECT_LE(primeiroPedido, 1204);
        EXPECT_GE(ultimoPedido, 1204);
        EXPECT_NE(f->Painel(PainelLink::Stat), TextoRes(5225));
        EXPECT_EQ(gravado(), depois);
        ValoresForma agora = ValoresForma::Vazia();
        prog.falhas.clear();
        {
            DispositivoFalso direto(dev);
            ASSERT_TRUE(LeProgramaKM7800C(direto, agora).concluida);
        }
        EXPECT_EQ(agora.txbox.value(89), "terceiro.exemplo");
        EXPECT_NE(agora.txbox.value(90), "id-novo");

        // Choosing the controller again forgets the password it held.
        EscolheModelo(*f, QStringLiteral("KM7800C"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return texto(f, "TxBox(88)").isEmpty(); }, 10000));
    });

    const QByteArray log = logDoDia();
    ASSERT_FALSE(log.isEmpty());
    // Nor in any other file the run left: logs, settings.
    QByteArray outros;
    for (const QString& raiz : {logs.path(), pastas->caminho()}) {
        QDirIterator it(raiz, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile arquivo(it.next());
            if (arquivo.open(QIODevice::ReadOnly))
                outros += arquivo.readAll();
        }
    }
    for (const QByteArray& s : {kSenhaDoEquipamento, kSenhaNova}) {
        EXPECT_FALSE(log.contains(s)) << s.constData();
        EXPECT_FALSE(log.contains(HexDoTexto(s))) << s.constData();
        EXPECT_FALSE(outros.contains(s)) << s.constData();
        for (const auto& m : dialogos->mostradas())
            EXPECT_FALSE(m.texto.contains(QString::fromLatin1(s)));
    }
}

// "&Fechar" while a slow controller takes the send (or the read): the window closes at the
// end of the exchange that runs, well under a second, and nothing stands as a completed
// transfer: no "concluída", the stored programme as it was (empty before the first read,
// which a complete read would have filled).
TEST_P(KM7800CMeios, FecharDuranteATransferencia)
{
    registra(GetParam());
    if (HasFatalFailure())
        return;
    const struct {
        bool envio;
        const char* gravadoAntes;
    } etapas[] = {{true, "FMT=2|DATAPROG=01/01/2026 00:00:00"}, {false, ""}};
    for (const auto& e : etapas) {
        SCOPED_TRACE(e.envio ? "send" : "read");
        const QString antes = QLatin1String(e.gravadoAntes);
        ASSERT_TRUE(GravaProgramaGravado(modData::vgConexao(), 1, antes));
        const QString concluida = TextoRes(e.envio ? 5225 : 5210);
        dev.falhas.atrasoMs = 0;
        qint64 fechouEm = -1;
        bool concluiu = false;
        int passos = 0;
        pelaJanela([&](frmProgram* f) {
            ASSERT_TRUE(conecta(f)) << f->Painel(PainelLink::Stat).toStdString();
            if (e.envio) {
                ASSERT_TRUE(le(f)) << f->Painel(PainelLink::Stat).toStdString();
            }
            dev.falhas.atrasoMs = 250;
            prog.diario.clear();
            prog.leituras = 0;
            const auto feitos = [&] { return e.envio ? int(prog.diario.size()) : prog.leituras; };

            // The transfer runs inside the window's tick: the press comes from the event
            // loop the exchange waits in, once a few registers are done.
            QPointer<frmProgram> janela(f);
            QElapsedTimer desde;
            QTimer vigia;
            vigia.setInterval(5);
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                if (!janela)
                    return;
                concluiu = concluiu || janela->Painel(PainelLink::Stat) == concluida;
                if (!desde.isValid() && feitos() >= 3) {
                    desde.start();
                    janela->botFechar->click();
                }
                if (desde.isValid() && fechouEm < 0 && !janela->isVisible())
                    fechouEm = desde.elapsed();
            });
            vigia.start();
            (e.envio ? f->botEnviar : f->botReceber)->click();
            const bool fechou = QTest::qWaitFor([&] { return !janela || !janela->isVisible(); }, 60000);
            if (desde.isValid() && fechouEm < 0)
                fechouEm = desde.elapsed();
            vigia.stop();
            passos = feitos();
            EXPECT_TRUE(fechou);
            if (janela)
                concluiu = concluiu || janela->Painel(PainelLink::Stat) == concluida;
        });
        ASSERT_GE(fechouEm, 0) << "Fechar was not pressed during the transfer";
        EXPECT_LT(fechouEm, 1000);
        EXPECT_FALSE(concluiu);
        EXPECT_LT(passos, 10) << "the transfer went on after Fechar";
        EXPECT_EQ(gravado(), antes);
    }
}

// A stop request while the controller is being identified (the window closed, or the
// equipment chosen again) ends the identification quietly: the operator is not told that
// the device is not the chosen one. The new choice then connects.
TEST_F(KM7800CJanela, ParadaDuranteAIdentificacaoNaoAcusaOutroEquipamento)
{
    enum class Parada { Fechar, NovaEscolha };
    registra(Meio::Tcp);
    if (HasFatalFailure())
        return;
    for (Parada parada : {Parada::Fechar, Parada::NovaEscolha}) {
        SCOPED_TRACE(parada == Parada::Fechar ? "Fechar" : "new choice");
        dialogos->limpa();
        dev.pedidos = 0;
        bool parou = false;
        pelaJanela([&](frmProgram* f) {
            dev.falhas.atrasoMs = 200;
            QPointer<frmProgram> janela(f);
            QTimer vigia;
            vigia.setInterval(5);
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                // The first request of the identification is at the device, its answer late.
                if (!janela || parou || dev.pedidos == 0)
                    return;
                parou = true;
                dev.falhas.atrasoMs = 0;
                if (parada == Parada::Fechar)
                    janela->botFechar->click();
                else
                    EscolheModelo(*janela, QStringLiteral("KM7800C"));
            });
            vigia.start();
            EscolheModelo(*f, QStringLiteral("KM7800C"));
            f->ckComm->setChecked(true);
            if (parada == Parada::Fechar) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !janela || !janela->isVisible(); }, 20000));
                return;
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return parou && Identificado(*f); }, 20000));
            EXPECT_TRUE(f->ckComm->isChecked());
            EXPECT_TRUE(f->botReceber->isEnabled());
        });
        EXPECT_TRUE(parou) << "the stop came after the identification";
        for (const auto& m : dialogos->mostradas())
            ADD_FAILURE() << "shown: " << m.texto.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Meios, KM7800CMeios, ::testing::Values(Meio::Tcp, Meio::Pty), NomeMeio);

// The family's identification from the window: another serial, or firmware below
// "100212", is refused with its message in the program's language, nothing is read and
// communication goes off; "100212" and later pass.
TEST_F(KM7800CJanela, IdentificacaoEFirmwareDaFamilia)
{
    registra(Meio::Tcp);
    if (HasFatalFailure())
        return;
    for (const auto& [lingua, minimo] :
         {std::pair{0, QStringLiteral("A versão mínima do Firmware no equipamento, necessária para Programação é "
                                      "[1002.12].\n\nO equipamento conectado possui a versão ")},
          std::pair{30000, QStringLiteral("La versión mínima del Firmware en el equipo, necesaria para la Programación "
                                          "es [1002.12].\n\nEl equipo conectado posee la versión ")}}) {
        SCOPED_TRACE(lingua);
        modGeral::vgLingua = lingua;
        const std::shared_ptr<void> volta(nullptr, [](void*) { modGeral::vgLingua = 0; });
        const struct {
            const char* versao;  // the device's "major.minor"
            const char* serie;
            QString mensagem;    // empty: accepted
            Dialogos::Icone icone;
        } casos[] = {
            {"1002.11", "00070001", minimo + "[1002.11].", Dialogos::Exclamacao},
            {"999.99", "00070001", minimo + "[0999.99].", Dialogos::Exclamacao},
            {"1002.12", "00070002", TextoRes(1500), Dialogos::SemIcone},
            {"1002.12", "00070001", {}, Dialogos::SemIcone},
            {"1003.0", "00070001", {}, Dialogos::SemIcone},
        };
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.versao) + " " + c.serie);
            dev.versao = QLatin1String(c.versao);
            dev.serie = QLatin1String(c.serie);
            dialogos->limpa();
            prog.leituras = 0;
            pelaJanela([&](frmProgram* f) {
                EscolheModelo(*f, QStringLiteral("KM7800C"));
                f->ckComm->setChecked(true);
                if (c.mensagem.isEmpty()) {
                    ASSERT_TRUE(conecta(f)) << f->Painel(PainelLink::Stat).toStdString();
                    EXPECT_TRUE(f->ckComm->isChecked());
                    EXPECT_TRUE(dialogos->mostradas().isEmpty());
                    return;
                }
                ASSERT_TRUE(QTest::qWaitFor([&] { return !f->ckComm->isChecked(); }, 20000));
                QTest::qWait(100);
                EXPECT_FALSE(f->botReceber->isEnabled());
                EXPECT_FALSE(f->botEnviar->isEnabled());
                ASSERT_EQ(dialogos->mostradas().size(), 1);
                EXPECT_EQ(dialogos->mostradas().first().texto, c.mensagem);
                EXPECT_EQ(dialogos->mostradas().first().icone, c.icone);
            });
            EXPECT_EQ(prog.leituras, 0);
            EXPECT_TRUE(prog.diario.isEmpty());
        }
    }
}

// The controller's clock (family 3 registers): 100 s off passes, 101 s either way asks
// once.
TEST_F(KM7800CJanela, RelogioDe100SegundosPassa101Pergunta)
{
    registra(Meio::Tcp);
    if (HasFatalFailure())
        return;
    link().servicos.agora = [] { return Relogio::atual().agora(); };
    for (int desvio : {100, -100, 101, -101}) {
        SCOPED_TRACE(desvio);
        // Whole seconds, so that the few milliseconds up to the check cross no second.
        QDateTime inicio = QDateTime::currentDateTime();
        inicio.setTime(QTime(inicio.time().hour(), inicio.time().minute(), inicio.time().second()));
        dev.defineRelogio(inicio);
        RelogioDesviado relogio(dev, desvio);
        dialogos->limpa();
        pelaJanela([&](frmProgram* f) {
            ASSERT_TRUE(conecta(f)) << f->Painel(PainelLink::Stat).toStdString();
            QTest::qWait(300);
            int perguntas = 0;
            for (const auto& m : dialogos->mostradas())
                perguntas += m.texto.startsWith(TextoRes(1575)) ? 1 : 0;
            EXPECT_EQ(perguntas, std::abs(desvio) > 100 ? 1 : 0);
        });
    }
}

}  // namespace
