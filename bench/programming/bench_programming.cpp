// Timed runs of device programming; prints its figures.
//  - the equipment list of 1,000 registered devices (one query);
//  - reading and sending a programme per family over loopback TCP and a pty: the
//    program's own time per exchange beyond the wire and the prescribed pauses;
//  - the time one silent register costs before the failure is shown.
#include "BancoBench.h"
#include "BancoPrograma.h"
#include "Regional.h"
#include "SimuladorPrograma.h"
#include "Simuladores.h"

#include <QApplication>
#include <QSqlQuery>
#include <cstdio>

using namespace Programacao;

namespace {

struct PortaUnica : CatalogoPortas {
    QString c;
    QString nomePorta(int) const override { return c; }
    QList<int> portasProcura() const override { return {1}; }
};

// The link, counting exchanges and the pauses the send asks for.
class CanalContado : public CanalLink
{
public:
    using CanalLink::CanalLink;
    RespostaModBus comando(int f, long i, long q, const QList<long>& v, bool s) override
    {
        ++trocas;
        return CanalLink::comando(f, i, q, v, s);
    }
    void pausa(int ms) override
    {
        pausas += ms;
        CanalLink::pausa(ms);
    }
    int trocas = 0;
    int pausas = 0;
};

void ListaDeEquipamentos(AmbienteBench& amb)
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
}

void Transferencias(const char* meio, double pausaPorTroca)
{
    const char* modelos[] = {"KM7300C", "KM7600C", "KM8330R", "KM4300T", "KM8700R"};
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
        DefineRegistrosModelo(prog, d, f, &g);
        std::unique_ptr<SimuladorTcp> tcp;
        std::unique_ptr<ParPty> par;
        std::unique_ptr<SimuladorSerial> ser;
        if (QLatin1String(meio) == QLatin1String("TCP")) {
            tcp = std::make_unique<SimuladorTcp>(&dev, SimuladorTcp::ModbusTcp);
            tcp->escuta();
            Link().vgMeio = QStringLiteral("T");
            Link().vgIP = QStringLiteral("127.0.0.1");
            Link().vgPorta = tcp->porta();
            Link().vgTcpDireto = false;
        } else {
            par = std::make_unique<ParPty>();
            if (!par->pronto()) {
                std::printf("pty: socat not available\n");
                return;
            }
            ser = std::make_unique<SimuladorSerial>(&dev);
            ser->abre(par->lado(1));
            auto p = std::make_shared<PortaUnica>();
            p->c = par->lado(0);
            Link().servicos.portas = p;
            Link().vgMeio = QStringLiteral("S");
            Link().vgPortaSerial = 1;
            AbrePorta();
        }
        Link().vgEnder = 1;
        CanalContado canal(nullptr);
        ValoresForma v = ValoresForma::Vazia();
        QElapsedTimer t;
        t.start();
        const bool lido = LeProgramaEquip(canal, d, f, v, QDate::currentDate()).concluida;
        const double msLer = Ms(t);
        const int trocasLer = canal.trocas;
        canal.trocas = 0;
        t.restart();
        const bool enviado = EnviaProgramaEquip(canal, d, f, v, 1).concluida;
        const double msEnviar = Ms(t);
        std::printf("%-4s %-8s read %4d exchanges %8.1f ms (%6.3f ms own each)  send %4d exchanges %8.1f ms "
                    "(%6.3f ms own each)  %s\n",
                    meio, m, trocasLer, msLer, msLer / trocasLer - pausaPorTroca, canal.trocas, msEnviar,
                    (msEnviar - canal.pausas) / canal.trocas - pausaPorTroca, lido && enviado ? "ok" : "FAILED");
        FechaPorta();
        Link().Wsk().fecha();
    }
}

void RegistroMudo()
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
    Link().vgMeio = QStringLiteral("T");
    Link().vgPorta = tcp.porta();
    CanalContado canal(nullptr);
    canal.tentativas.leitura = 1;
    ValoresForma v = ValoresForma::Vazia();
    QElapsedTimer t;
    t.start();
    LeProgramaEquip(canal, d, f, v, QDate::currentDate());
    const double ms = Ms(t);
    std::printf("silent register over TCP: %.0f ms per try; %d tries before the failure shows: %.0f s\n", ms,
                Tentativas().leitura, ms * Tentativas().leitura / 1000.0);
    Link().Wsk().fecha();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AmbienteBench amb;
    RegionalVirgula regional;
    Link().servicos.pastaLogs = [] { return QStringLiteral("/nonexistent-quelmar-bench"); };
    ListaDeEquipamentos(amb);
    // Prescribed per exchange: 1 ms after each TCP send; 10 ms before and 50 ms after a serial one.
    Transferencias("TCP", 1.0);
    Transferencias("pty", 60.0);
    RegistroMudo();
    return 0;
}
