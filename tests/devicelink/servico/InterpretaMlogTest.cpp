// The log interpreter: single lines (markers, frame modes, record lengths, erased
// records), a golden interpretation of a log the link wrote while talking to simulated
// devices over ModBus TCP and RTU, cancelling, and the window.
#include "Cp1252.h"
#include <cctype>
#include "Dialogos.h"
#include "DialogoArquivo.h"
#include "DialogosRoteiro.h"
#include "InterpretaMlog.h"
#include "LinkFixture.h"
#include "PeloMenu.h"
#include "frmIntMlog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

void RegistraJanelasServico(const std::shared_ptr<ContextoLink>& link);

namespace {

// A log line as the link writes it: the time stamp (13 columns), then the text.
QByteArray linhaLog(const char* texto) { return QByteArray("10:00:00,123 ") + texto; }

QByteArray interpreta(InterpretadorMlog& i, const QList<QByteArray>& linhas)
{
    QByteArray saida;
    for (const QByteArray& l : linhas) {
        ++i.nLinha;
        i.linha(l, saida);
    }
    return saida;
}

QByteArray registro(int tam, QByteArray cabeca)
{
    cabeca.resize(tam, '\0');
    return cabeca;
}

QByteArray hexLinha(const QByteArray& b)
{
    QByteArray r;
    for (char c : b)
        r += QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper() + ' ';
    return r;
}

struct CasoLinhas {
    const char* nome;
    QList<QByteArray> linhas;
    QByteArray esperado;
};
void PrintTo(const CasoLinhas& c, std::ostream* os) { *os << c.nome; }

class InterpretaLinhas : public ::testing::TestWithParam<CasoLinhas> {};

TEST_P(InterpretaLinhas, Saida)
{
    InterpretadorMlog i;
    EXPECT_EQ(interpreta(i, GetParam().linhas), GetParam().esperado);
}

const QByteArray kRegistroValido = registro(32, QByteArray::fromHex("018F03180A141E"));
const QByteArray kRegistroApagado = QByteArray(32, char(0xFF));
const QByteArray kRegistroImpossivel = registro(32, QByteArray::fromHex("011F0218000000"));  // 31/02
const QByteArray kRegistroLongo = registro(248, QByteArray::fromHex("00010C19173B3A"));

QByteArray rcv(const QByteArray& quadro) { return linhaLog("Rcv: ") + hexLinha(quadro); }
QByteArray snd(const QByteArray& quadro) { return linhaLog("Snd: ") + hexLinha(quadro); }

INSTANTIATE_TEST_SUITE_P(
    Casos, InterpretaLinhas,
    ::testing::Values(
        // The address must start with two decimal digits: 0A is not interpreted.
        CasoLinhas{"EnderecoComLetra", {snd(QByteArray::fromHex("0A0403E80010"))}, ""},
        CasoLinhas{"OutrasLinhas",
                   {linhaLog("Sem resposta"), QByteArray("curta"), QByteArray()},
                   ""},
        CasoLinhas{"MarcaNaColuna17",
                   {QByteArray("10:00:00,123456 Snd: ") + hexLinha(QByteArray::fromHex("070300010001"))},
                   " 1 Ender.Modbus: 7\r\n"},
        CasoLinhas{"Registro999NaoLeRegistros",
                   {snd(QByteArray::fromHex("010403E70010")), rcv(QByteArray::fromHex("010420") + kRegistroValido)},
                   " 1 Ender.Modbus: 1\r\n"},
        CasoLinhas{"Registro1000Le32",
                   {snd(QByteArray::fromHex("010403E80020")),
                    rcv(QByteArray::fromHex("010440") + kRegistroValido + kRegistroApagado)},
                   " 1 Ender.Modbus: 1\r\n 2 DATA: 15/03/24 10:20:30\r\n"
                   " 2 DATA: 31/255/255 255:255:255" + ParaCp1252(QStringLiteral(" - DADOS INVÁLIDOS.")) + "\r\n"},
        CasoLinhas{"DataImpossivelSemAviso",
                   {snd(QByteArray::fromHex("010403E80010")), rcv(QByteArray::fromHex("010420") + kRegistroImpossivel)},
                   " 1 Ender.Modbus: 1\r\n 2 DATA: 31/02/24 00:00:00\r\n"},
        CasoLinhas{"Registro8000Le248",
                   {snd(QByteArray::fromHex("01041F40007C")), rcv(QByteArray::fromHex("0104F8") + kRegistroLongo)},
                   " 1 Ender.Modbus: 1\r\n 2 DATA: 01/12/25 23:59:58\r\n"},
        CasoLinhas{"OutraFuncaoEncerraRegistros",
                   {snd(QByteArray::fromHex("010403E80010")), snd(QByteArray::fromHex("010300000001")),
                    rcv(QByteArray::fromHex("010420") + kRegistroValido)},
                   " 1 Ender.Modbus: 1\r\n"},
        CasoLinhas{"IdentificacaoRtuSemCrc",
                   {snd(QByteArray::fromHex("021100000000")), rcv(QByteArray::fromHex("021103") + "ABC" + "\x12\x34")},
                   " 1 Ender.Modbus: 2\r\n 2 IDENTIFICACAO: ABC\r\n"},
        // A ModBus TCP identification answer (length 0x28, count 0x25) switches to header
        // mode and is written whole; an RTU identification request switches back.
        CasoLinhas{"IdentificacaoTcpInteiraEVolta",
                   {rcv(QByteArray::fromHex("000100000028FA1125") + QByteArray(37, 'K')),
                    snd(QByteArray::fromHex("000200000006FA0300640001")),
                    snd(QByteArray::fromHex("0511000000")),
                    rcv(QByteArray::fromHex("051102") + "OK" + QByteArray(2, '\0'))},
                   " 1 Ender.Modbus: 250\r\n 1 IDENTIFICACAO: " + QByteArray(37, 'K') +
                       "\r\n 3 Ender.Modbus: 5\r\n 4 IDENTIFICACAO: OK\r\n"}));

TEST(NomeInterpretacao, TrocaAExtensao)
{
    EXPECT_EQ(NomeInterpretacao("/l/MLOG_2025-01-02.TXT"), "/l/MLOG_2025-01-02-Inter.TXT");
}

// A device whose identification has the 37 characters of the real ones.
void identificacao37(DispositivoSimulado& d)
{
    d.extensao = [&d](const QByteArray& pdu) -> std::optional<QByteArray> {
        if (pdu.size() < 2 || pdu[1] != 17)
            return std::nullopt;
        const QByteArray id = (d.modelo.toLatin1() + "  1.00  " + d.serie.toLatin1()).leftJustified(37, ' ');
        return pdu.left(2) + char(id.size()) + id;
    };
}

void poeRegistro(DispositivoSimulado& d, int inicio, const QByteArray& bytes)
{
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        d.input[inicio + i / 2] = quint16((uchar(bytes[i]) << 8) | uchar(bytes[i + 1]));
}

class InterpretaLog : public LinkTeste {};

// The link writes the log of a collection from a ModBus TCP meter (a 32-byte record and
// an erased one) and from an RTU one (a 248-byte record); its interpretation is frozen.
TEST_F(InterpretaLog, ColetaGravadaPeloLink)
{
    DispositivoSimulado tcp(0, 1), rtu(0, 2);
    tcp.modelo = QStringLiteral("KM8530R");
    tcp.serie = QStringLiteral("111111");
    rtu.modelo = QStringLiteral("KM4300T");
    rtu.serie = QStringLiteral("222222");
    identificacao37(tcp);
    identificacao37(rtu);
    poeRegistro(tcp, 1000, kRegistroValido + kRegistroApagado);
    poeRegistro(rtu, 8000, kRegistroLongo);
    SimuladorTcp sTcp(&tcp, SimuladorTcp::ModbusTcp), sRtu(&rtu, SimuladorTcp::RtuTcp);
    ASSERT_TRUE(sTcp.escuta());
    ASSERT_TRUE(sRtu.escuta());
    limpaLog();

    usaTcp(link(), sTcp, false);
    mudaSelecao(link(), [&](SelecaoLink& s) { s.ender = 1; });
    EXPECT_FALSE(pede(1, 17, 0, 0).falhou());
    EXPECT_FALSE(pede(1, 4, 1000, 32).falhou());
    link().fechaSockets();
    usaTcp(link(), sRtu, true);
    EXPECT_FALSE(pede(2, 17, 0, 0).falhou());
    EXPECT_FALSE(pede(2, 4, 8000, 124).falhou());
    link().fechaSockets();

    const QString log = ArquivoMLog(link(), QDate::currentDate(), false);
    const ResultadoInterpretacao r = InterpretaArquivo(log);
    ASSERT_EQ(r.estado, ResultadoInterpretacao::Terminado) << r.erro.toStdString();
    QFile obtido(r.saida), esperado(QStringLiteral(QUELMAR_DADOS_SERVICO "/coleta-Inter.TXT"));
    ASSERT_TRUE(obtido.open(QIODevice::ReadOnly));
    const QByteArray feito = obtido.readAll();
    if (!esperado.open(QIODevice::ReadOnly))
        FAIL() << "golden missing; produced:\n" << feito.toStdString();
    EXPECT_EQ(feito, esperado.readAll()) << feito.toStdString();
}

class InterpretaArquivoGrande : public ::testing::Test {
protected:
    // The device link this test's windows get.
    std::shared_ptr<ContextoLink> link_ = std::make_shared<ContextoLink>();
    ContextoLink& link() const { return *link_; }
    QTemporaryDir pasta;
    QString escreve(int linhas)
    {
        const QString nome = pasta.filePath(QStringLiteral("MLOG_X.TXT"));
        QFile f(nome);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray a = snd(QByteArray::fromHex("010403E80010")) + "\r\n";
        const QByteArray b = rcv(QByteArray::fromHex("010420") + kRegistroValido) + "\r\n";
        for (int i = 0; i < linhas; i += 2)
            f.write(a + b);
        return nome;
    }
};

TEST_F(InterpretaArquivoGrande, CanceladoGuardaOQueLeu)
{
    const QString nome = escreve(100);
    int chamadas = 0;
    const ResultadoInterpretacao r = InterpretaArquivo(nome, [&](int) { return ++chamadas < 2; });
    EXPECT_EQ(r.estado, ResultadoInterpretacao::Cancelado);
    QFile f(r.saida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = f.readAll().split('\n');
    // Lines 1-32 interpreted: one address line and 16 dates.
    EXPECT_EQ(linhas.size() - 1, 17);
    EXPECT_TRUE(linhas[linhas.size() - 2].startsWith(" 32 DATA: "));
}

TEST_F(InterpretaArquivoGrande, VazioDaArquivoVazio)
{
    const QString nome = escreve(0);
    const ResultadoInterpretacao r = InterpretaArquivo(nome);
    EXPECT_EQ(r.estado, ResultadoInterpretacao::Terminado);
    EXPECT_EQ(QFileInfo(r.saida).size(), 0);
}

// The window: the open dialog starts in the log folder, a name without ".TXT" gets it,
// no file chosen shows the box and creates nothing, a run ends with the box naming the file.
TEST_F(InterpretaArquivoGrande, Janela)
{
    DialogosRoteiro d(true);
    d.defineSemRoteiro(Dialogos::Ok);
    const QString nome = escreve(40);
    link().servicos.pastaLogs = [this] { return pasta.path(); };
    frmIntMlog w{link_};
    w.botProcessar_Click();
    ASSERT_EQ(d.mostradas().size(), 1);
    EXPECT_EQ(d.mostradas()[0].texto, "Selecione um arquivo MLOG.");

    // a file of the name typed without ".TXT" (the open dialog takes existing files only)
    const QString semExtensao = nome.left(nome.size() - 4);
    QFile outro(semExtensao);
    ASSERT_TRUE(outro.open(QIODevice::WriteOnly));
    outro.close();
    const RespostaArquivo r =
        RespondeArquivo(pasta.path(), QFileInfo(semExtensao).fileName(), [&] { w.botSqlMlog_Click(); });
    EXPECT_TRUE(r.aberto && r.fechou) << r.aviso.toStdString();
    EXPECT_EQ(QDir(r.pastaOferecida).absolutePath(), QDir(pasta.path()).absolutePath());
    EXPECT_EQ(QFileInfo(w.arquivo()).absoluteFilePath(), QFileInfo(nome).absoluteFilePath());
    w.botProcessar_Click();
    ASSERT_EQ(d.mostradas().size(), 2);
    EXPECT_TRUE(d.mostradas()[1].texto.contains(NomeInterpretacao(nome)));
    EXPECT_EQ(w.lbStatus()->text(), "Processo terminado.");
    auto* botProcessar = w.findChild<QPushButton*>(QStringLiteral("botProcessar"));
    ASSERT_NE(botProcessar, nullptr);
    EXPECT_TRUE(botProcessar->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(NomeInterpretacao(nome)));
}

// Without the log's folder (the log is off) the open dialog starts in the folder that
// would hold it, and the folder is not created.
TEST_F(InterpretaArquivoGrande, SemPastaDosLogsAbreNaPastaQueATeria)
{
    DialogosRoteiro d(true);
    d.defineSemRoteiro(Dialogos::Ok);
    const QString logs = QDir(pasta.path()).filePath(QStringLiteral("logs"));
    link().servicos.pastaLogs = [logs] { return logs; };
    frmIntMlog w{link_};
    // the dialog is cancelled: only the folder it came up in is looked at
    const RespostaArquivo r = RespondeArquivo(pasta.path(), QString(), [&] { w.botSqlMlog_Click(); });
    EXPECT_TRUE(r.aberto);
    EXPECT_EQ(QDir(r.pastaOferecida).absolutePath(), QDir(pasta.path()).absolutePath());
    EXPECT_TRUE(w.arquivo().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(logs));
}

// Serviço › Interpretar MLOG from the real main window started with "/INTER": the open
// dialog starts in the link's log folder, the log picked there is interpreted beside it.
TEST_F(InterpretaArquivoGrande, PeloMenuNoModoInter)
{
    DialogosRoteiro d(true);
    d.defineSemRoteiro(Dialogos::Ok);
    const QString nome = escreve(40);
    ServicosLink& s = link().servicos;
    s.pastaLogs = [this] { return pasta.path(); };
    RegistraJanelasServico(link_);
    Principal p;
    p.servicos.configuracoes = [] {};
    p.AplicaEstadoInicial(false, false, true);
    p.HabilitaMenus();
    ASSERT_NE(p.acao(QStringLiteral("mnuIntMlog")), nullptr);
    EXPECT_TRUE(p.acao(QStringLiteral("mnuIntMlog"))->isVisible());
    PeloMenu<frmIntMlog>(p, "mnuIntMlog", [&](frmIntMlog* f) {
        auto* botSqlMlog = f->findChild<QPushButton*>(QStringLiteral("botSqlMlog"));
        auto* botProcessar = f->findChild<QPushButton*>(QStringLiteral("botProcessar"));
        ASSERT_TRUE(botSqlMlog && botProcessar);
        QString pastaVista;
        QTimer escolhe;
        escolhe.setInterval(50);
        QObject::connect(&escolhe, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            escolhe.stop();
            pastaVista = dlg->directory().absolutePath();
            auto* caixa = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!caixa) {
                dlg->reject();
                return;
            }
            QTest::keyClicks(caixa, QFileInfo(nome).fileName());
            QTest::keyClick(caixa, Qt::Key_Return);
        });
        escolhe.start();
        botSqlMlog->click();
        EXPECT_EQ(pastaVista, QDir(pasta.path()).absolutePath());
        ASSERT_EQ(QFileInfo(f->arquivo()).canonicalFilePath(), QFileInfo(nome).canonicalFilePath());
        botProcessar->click();
        EXPECT_EQ(f->lbStatus()->text(), "Processo terminado.");
        EXPECT_TRUE(QFileInfo::exists(NomeInterpretacao(nome)));
    });
    ASSERT_FALSE(d.mostradas().isEmpty());
    EXPECT_TRUE(d.mostradas().last().texto.contains(QFileInfo(NomeInterpretacao(nome)).fileName()));
}

}  // namespace
