// Timed runs of device programming; prints its figures.
//  - the equipment list of 1,000 registered devices (one query);
//  - reading and sending a programme per family, the KM7800C too, over loopback TCP and a
//    pty: the program's own time per exchange beyond the wire and the prescribed pauses;
//  - the time one silent register costs before the failure is shown;
//  - the programming window (offscreen): the time from "&Fechar" in the middle of a read
//    or a send against a slow device to the window closed, and the time the whole
//    identification of a silent device takes until the window gives up.
#include "BancoBench.h"
#include "PortaLink.h"
#include "BancoPrograma.h"
#include "EsperaBench.h"
#include "KM7800C.h"
#include "KM7800CSimulado.h"
#include "PortasSeriais.h"
#include "Regional.h"
#include "SimuladorPrograma.h"
#include "Simuladores.h"
#include "Textos.h"
#include "frmProgram.h"
#include "modComm.h"
#include "DialogosRoteiro.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSqlQuery>
#include <cstdio>

using namespace Programacao;

namespace {

struct PortaUnica : CatalogoPortas {
    QString c;
    QList<PortaSistema> portas() const override { return {{QStringLiteral("ttyUSB0"), c, {}, {}}}; }
};

// The link's port, counting exchanges and the pauses the send asks for.
class CanalContado : public PortaLink
{
public:
    using PortaLink::PortaLink;
    RespostaModBus troca(const PedidoModBus& p, bool sensivel) override
    {
        ++trocas;
        return PortaLink::troca(p, sensivel);
    }
    void pausa(std::chrono::milliseconds duracao) override
    {
        pausas += int(duracao.count());
        PortaLink::pausa(duracao);
    }
    int trocas = 0;
    int pausas = 0;
};

// A send that changes no address asks nothing.
struct SemPerguntas : PerguntasEndereco {
    bool enderecoEmUso(int) override { return false; }
    void avisaEnderecoEmUso(int) override {}
    bool confirmaNovoEndereco(int) override { return true; }
};

QSqlDatabase ListaDeEquipamentos(AmbienteBench& amb)
{
    QSqlDatabase db = NovoBancoBench(amb.arquivo("lista.fdb"));
    QSqlQuery q(db);
    db.transaction();
    q.prepare("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, PROTOCOLO) VALUES (?, ?, ?, 'S', ?, 'M')");
    const char* refs[] = {"KM7300C", "KM7600C", "KM8330R", "KM4300T", "KM8700R"};
    for (int i = 1; i <= 1000; ++i) {
        q.addBindValue(i);
        q.addBindValue(QLatin1String(refs[i % 5]));
        q.addBindValue(QString::number(100000 + i));
        q.addBindValue(i % 247 + 1);
        if (!q.exec())
            FalhaBench("insert", q.lastError());
    }
    db.commit();
    qint64 melhor = 1 << 30;
    int n = 0;
    for (int i = 0; i < 5; ++i)
        melhor = std::min(melhor, Ms([&] { n = int(ListaEquipamentos(db).size()); }));
    std::printf("equipment list: %d entries in %lld ms (target < 100 ms)\n", n, static_cast<long long>(melhor));
    return db;
}

// The simulated device behind the link: a 127.0.0.1 ModBus TCP server, or the far side of
// a pty pair on serial port 1.
class Portador
{
public:
    Portador(std::shared_ptr<ContextoLink> link, DispositivoSimulado& dev, bool tcp) : enlace(std::move(link)), tcp_(tcp)
    {
        if (tcp) {
            servidor_ = std::make_unique<SimuladorTcp>(&dev, SimuladorTcp::ModbusTcp);
            pronto_ = servidor_->escuta();
            SelecaoLink s = enlace->selecao();
            s.meio = QStringLiteral("T");
            s.ip = QStringLiteral("127.0.0.1");
            s.porta = servidor_->porta();
            enlace->defineSelecao(s);
            ComunicacaoLink c;
            c.tcpDireto = false;
            enlace->defineComunicacao(c);
            return;
        }
        par_ = std::make_unique<ParPty>();
        if (!par_->pronto())
            return;
        serial_ = std::make_unique<SimuladorSerial>(&dev);
        pronto_ = serial_->abre(par_->lado(1));
        auto p = std::make_shared<PortaUnica>();
        p->c = par_->lado(0);
        enlace->servicos.portas = p;
        SelecaoLink s = enlace->selecao();
        s.meio = QStringLiteral("S");
        enlace->defineSelecao(s);
        // the port is opened by its identity: each pair is a new one
        ComunicacaoLink c;
        c.portaSerial = 1;
        c.idPortaSerial = p->c;
        enlace->defineComunicacao(c);
    }
    ~Portador()
    {
        FechaPorta(*enlace);
        enlace->fechaSockets();
    }
    bool pronto() const { return pronto_; }
    bool tcp() const { return tcp_; }
    int portaTcp() const { return servidor_ ? servidor_->porta() : 0; }
    const char* nome() const { return tcp_ ? "TCP" : "pty"; }

private:
    std::shared_ptr<ContextoLink> enlace;
    bool tcp_;
    bool pronto_ = false;
    std::unique_ptr<SimuladorTcp> servidor_;
    std::unique_ptr<ParPty> par_;
    std::unique_ptr<SimuladorSerial> serial_;
};

// One transfer on the counted channel: its exchanges, its time and the pauses it asked for.
struct Medida {
    bool ok = false;
    int trocas = 0;
    int pausas = 0;
    double ms = 0;
};

Medida Mede(CanalContado& canal, const std::function<bool()>& transfere)
{
    canal.trocas = canal.pausas = 0;
    QElapsedTimer t;
    t.start();
    Medida m;
    m.ok = transfere();
    m.ms = Ms(t);
    m.trocas = canal.trocas;
    m.pausas = canal.pausas;
    return m;
}

// The program's own time per exchange: what is left after the asked pauses and the pause
// every exchange of the medium takes.
double Propria(const Medida& m, double pausaPorTroca)
{
    return m.trocas ? (m.ms - m.pausas) / m.trocas - pausaPorTroca : 0;
}

void Imprime(const char* meio, const QString& modelo, const Medida& ler, const Medida& enviar, double pausaPorTroca)
{
    std::printf("%-4s %-8s read %4d exchanges %8.1f ms (pauses %5d ms, %6.3f ms own each)  send %4d exchanges "
                "%8.1f ms (pauses %5d ms, %6.3f ms own each)  %s\n",
                meio, qPrintable(modelo), ler.trocas, ler.ms, ler.pausas, Propria(ler, pausaPorTroca), enviar.trocas,
                enviar.ms, enviar.pausas, Propria(enviar, pausaPorTroca), ler.ok && enviar.ok ? "ok" : "FAILED");
}

// Read and send of one model of each family of the Tag map, then the KM7800C's own map,
// with values drawn at random.
void Transferencias(const std::shared_ptr<ContextoLink>& enlace, bool tcp, double pausaPorTroca)
{
    const char* modelos[] = {"KM7300C", "KM7600C", "KM8330R", "KM4300T", "KM8700R", "KM7800C"};
    for (const char* m : modelos) {
        DadosModelo d;
        d.ref = QLatin1String(m);
        d.serie = QStringLiteral("1");
        d.saidas = 4;
        d.alarmesp = true;
        EstadoForma f;
        ConfiguraAbas(d, f);
        HabilitaCamposModelo(d, f);
        DispositivoSimulado dev(0, 1);
        ProgramaSimulado prog(dev);
        QRandomGenerator g(1);
        if (d.km7800c())
            km7800c::DefineRegistros(prog, 7, &g);  // register 608 code 7: the dynamic control
        else
            DefineRegistrosModelo(prog, d, f, &g);
        Portador portador(enlace, dev, tcp);
        if (!portador.pronto()) {
            std::printf("%s: the simulated device could not be reached (socat missing?)\n", portador.nome());
            return;
        }
        if (!tcp)
            AbrePorta(*enlace);
        SelecaoLink s = enlace->selecao();
        s.ender = 1;
        enlace->defineSelecao(s);
        CanalContado canal(enlace, nullptr);
        ValoresForma v = ValoresForma::Vazia();
        Medida ler, enviar;
        if (d.km7800c()) {
            ler = Mede(canal, [&] { return LeProgramaKM7800C(canal, v).concluida; });
            enviar = Mede(canal, [&] { return EnviaProgramaKM7800C(canal, v).concluida; });
        } else {
            ler = Mede(canal, [&] { return LeProgramaEquip(canal, d, f, v, QDate::currentDate()).concluida; });
            SemPerguntas q;
            enviar = Mede(canal, [&] { return EnviaProgramaEquip(canal, q, d, f, v, 1).concluida; });
        }
        Imprime(portador.nome(), d.ref, ler, enviar, pausaPorTroca);
    }
}

void RegistroMudo(const std::shared_ptr<ContextoLink>& enlace)
{
    DadosModelo d;
    d.ref = QStringLiteral("KM8330R");
    EstadoForma f;
    ConfiguraAbas(d, f);
    HabilitaCamposModelo(d, f);
    DispositivoSimulado dev(0, 1);
    ProgramaSimulado prog(dev);
    DefineRegistrosModelo(prog, d, f);
    prog.falhas[1] = ProgramaSimulado::Falha::SemResposta;  // nominal voltage, early in the Tag rule
    SimuladorTcp tcp(&dev, SimuladorTcp::ModbusTcp);
    tcp.escuta();
    SelecaoLink s = enlace->selecao();
    s.meio = QStringLiteral("T");
    s.porta = tcp.porta();
    enlace->defineSelecao(s);
    CanalContado canal(enlace, nullptr);
    Tentativas uma;
    uma.leitura = 1;
    ValoresForma v = ValoresForma::Vazia();
    QElapsedTimer t;
    t.start();
    LeProgramaEquip(canal, d, f, v, QDate::currentDate(), uma);
    const double ms = Ms(t);
    std::printf("silent register over TCP: %.0f ms per try; %d tries before the failure shows: %.0f s\n", ms,
                Tentativas().leitura, ms * Tentativas().leitura / 1000.0);
    enlace->fechaSockets();
}

// The programming window on equipment 2 of the list (a KM8330R), moved to the simulated
// device's medium; the device holds the programme registers of its model.
class CenaJanela
{
public:
    CenaJanela(const std::shared_ptr<ContextoLink>& enlace, QSqlDatabase db, bool tcp) : portador(enlace, dev, tcp)
    {
        dev.modelo = QStringLiteral("KM8330R");
        dev.serie = QStringLiteral("100002");
        dev.versao = QStringLiteral("2.10");
        dev.defineRelogio(QDateTime::currentDateTime());
        if (!portador.pronto())
            return;
        QSqlQuery q(db);
        q.prepare("UPDATE EQUIP SET MEIO = ?, ENDER = 1, IP = ?, PORTA = ? WHERE CODIGO = 2");
        q.addBindValue(QLatin1String(tcp ? "T" : "S"));
        q.addBindValue(QLatin1String(tcp ? "127.0.0.1" : ""));
        q.addBindValue(portador.portaTcp());
        if (!q.exec())
            FalhaBench("update", q.lastError());
        const std::optional<SelecaoEquip> s = LeSelecaoEquip(db, 2);
        if (!s)
            return;
        DadosModelo d = DadosDaSelecao(*s);
        d.versao = dev.versao;
        DefineProgramaDoModelo(prog, d);
        janela = std::make_unique<frmProgram>(enlace, nullptr, db);
        janela->show();
        const int i = janela->cbEquip->findData(2);
        janela->cbEquip->setCurrentIndex(i);
        emit janela->cbEquip->activated(i);
    }
    bool pronta() const { return janela != nullptr; }
    const char* meio() const { return portador.nome(); }
    // Communication on; true once the device identified: the status panel shows the end of
    // the identification, or the reading of the device clock that follows it.
    bool conecta()
    {
        janela->ckComm->setChecked(true);
        return EsperaAte(
            [&] {
                const QString stat = janela->Painel(QStringLiteral("stat"));
                return janela->ckComm->isChecked() && janela->botReceber->isEnabled() &&
                       (stat == TextoRes(1510) || stat == TextoRes(7030));
            },
            30000);
    }
    bool le()
    {
        // The status panel, cleared first, shows this read's end: "concluída" or the failure.
        if (!janela->botReceber->isEnabled())
            return false;
        janela->DefinePainel(QStringLiteral("stat"), QString());
        janela->botReceber->click();
        return EsperaAte([&] { return !janela->Painel(QStringLiteral("stat")).isEmpty(); }, 300000) &&
               janela->Painel(QStringLiteral("stat")) == TextoRes(5210);
    }

    DispositivoSimulado dev{0, 1};
    ProgramaSimulado prog{dev};
    Portador portador;  // outlives the window
    std::unique_ptr<frmProgram> janela;
};

// "&Fechar" in the middle of a read or a send whose device answers each exchange 250 ms
// late: the time to the window closed (goal < 100 ms); nothing else keeps it open.
void FechaNoMeio(const std::shared_ptr<ContextoLink>& enlace, QSqlDatabase db, bool tcp, bool envio)
{
    constexpr int kLimiteMs = 5000;
    CenaJanela c(enlace, db, tcp);
    if (!c.pronta() || !c.conecta() || (envio && !c.le())) {
        std::printf("window %s: could not connect or read first\n", c.meio());
        return;
    }
    c.dev.falhas.atrasoMs = 250;
    const int leituras = c.prog.leituras;
    const qsizetype escritas = c.prog.diario.size();
    (envio ? c.janela->botEnviar : c.janela->botReceber)->click();
    const double ms = FechaQuandoMs(*c.janela, c.janela->botFechar, [&] {
        return envio ? c.prog.diario.size() >= escritas + 3 : c.prog.leituras >= leituras + 3;
    }, kLimiteMs);
    std::printf("window %-4s \"&Fechar\" mid-%s (device 250 ms late): %s (goal < 100 ms)\n", c.meio(),
                envio ? "send" : "read", TextoFechamento(ms, kLimiteMs).constData());
}

// The whole identification of a device that never answers, as the window runs it: from
// communication switched on to the window giving up (communication off, message shown).
void IdentificacaoMuda(const std::shared_ptr<ContextoLink>& enlace, QSqlDatabase db, DialogosRoteiro& dialogos, bool tcp)
{
    CenaJanela c(enlace, db, tcp);
    if (!c.pronta()) {
        std::printf("window %s: no simulated device\n", c.meio());
        return;
    }
    c.dev.falhas.silencio = true;
    dialogos.limpa();
    QElapsedTimer t;
    t.start();
    c.janela->ckComm->setChecked(true);
    const bool desistiu = EsperaAte([&] { return !c.janela->ckComm->isChecked(); }, 600000);
    const double ms = Ms(t);
    const QString msg = dialogos.mostradas().isEmpty() ? QString() : dialogos.mostradas().last().texto;
    std::printf("window %-4s silent device: %s after %.1f s, %d requests sent; message: \"%s\"\n", c.meio(),
                desistiu ? "gave up" : "still trying", ms / 1000.0, c.dev.pedidos,
                qPrintable(msg.section(QLatin1Char('\n'), 0, 0).left(60)));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto enlace = std::make_shared<ContextoLink>();
    AmbienteBench amb;
    RegionalVirgula regional;
    enlace->servicos.pastaLogs = [] { return QStringLiteral("/nonexistent-quelmar-bench"); };
    enlace->servicos.texto = [](int n) { return TextoRes(n); };
    amb.dialogos().defineSemRoteiro(Dialogos::Nao);
    const QSqlDatabase db = ListaDeEquipamentos(amb);
    // Prescribed per exchange: 1 ms after each TCP send; 10 ms before and 50 ms after a serial one.
    Transferencias(enlace, true, 1.0);
    Transferencias(enlace, false, 60.0);
    RegistroMudo(enlace);
    for (const bool tcp : {true, false})
        for (const bool envio : {false, true})
            FechaNoMeio(enlace, db, tcp, envio);
    for (const bool tcp : {true, false})
        IdentificacaoMuda(enlace, db, amb.dialogos(), tcp);
    return 0;
}
