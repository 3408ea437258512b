// The ring benchmark: 300 block reads (7 records of 16 registers each, function 4) of a
// device over a pty that answers in 5 ms, with the serial link's wait (2 s), tries (3)
// and pauses (10 ms before a try, 50 ms after sending), three ways:
//  - no loss;
//  - 1 % lost: every hundredth request goes unanswered; 5 % lost: every twentieth;
//  - 1 % late: every hundredth request is answered 2.7 waits late.
// For each, the time of the ring through the link's engine and through the reference (a
// plain master written here: the input emptied before each send, 3 tries of the wait,
// nothing else), and the blocks each returned that were not the block asked for.
//   bench_anel [blocos]
#include "MotorModBus.h"
#include "PeerAgendado.h"
#include "Simuladores.h"
#include "Transporte.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kEsperaMs = 2000;
constexpr int kDispositivoMs = 5;
constexpr int kRegistrosBloco = 7 * 16;
constexpr int kBlocosDistintos = 60;

enum class Perda { Nenhuma, Perdida, Perdida5, Atrasada };

PeerAgendado::Plano Plano(Perda p)
{
    return [p](int n, const QByteArray&, const QByteArray& resposta) {
        QList<PeerAgendado::Envio> e;
        const bool afetada = n % 100 == 50;
        if ((p == Perda::Perdida && afetada) || (p == Perda::Perdida5 && n % 20 == 10))
            return e;
        e.append({p == Perda::Atrasada && afetada ? kEsperaMs * 27 / 10 : kDispositivoMs, resposta});
        return e;
    };
}

int Inicio(int bloco) { return (bloco % kBlocosDistintos) * kRegistrosBloco; }

QByteArray Esperado(int inicio)
{
    QByteArray b;
    for (int r = inicio; r < inicio + kRegistrosBloco; ++r) {
        const quint16 v = quint16(r * 7 + 1);
        b += char(v >> 8);
        b += char(v & 0xFF);
    }
    return b;
}

// The reference master: its own frame, CRC and wait, on the raw port.
class MestreSimples {
public:
    explicit MestreSimples(const QString& caminho)
    {
        porta_.setPortName(caminho);
        porta_.open(QIODevice::ReadWrite);
    }
    static quint16 Crc(const QByteArray& b)
    {
        quint16 crc = 0xFFFF;
        for (char c : b) {
            crc ^= quint8(c);
            for (int i = 0; i < 8; ++i)
                crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        }
        return crc;
    }
    std::optional<QByteArray> le(int inicio, int quantidade)
    {
        QByteArray q;
        q += char(1);
        q += char(4);
        q += char(inicio >> 8);
        q += char(inicio & 0xFF);
        q += char(quantidade >> 8);
        q += char(quantidade & 0xFF);
        const quint16 c = Crc(q);
        q += char(c & 0xFF);
        q += char(c >> 8);
        const int tamanho = 2 * quantidade + 5;
        for (int tentativa = 0; tentativa < 3; ++tentativa) {
            espera(10);
            porta_.clear(QSerialPort::AllDirections);
            porta_.readAll();
            porta_.write(q);
            porta_.flush();
            espera(50);
            QByteArray buf;
            QElapsedTimer t;
            t.start();
            // The device answers from this thread's event loop: the wait runs it.
            bool tempo = false;
            QTimer prazo;
            prazo.setSingleShot(true);
            QObject::connect(&prazo, &QTimer::timeout, [&tempo] { tempo = true; });
            prazo.start(kEsperaMs);
            while (!tempo && buf.size() < tamanho) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                buf += porta_.readAll();
            }
            if (buf.size() >= tamanho && quint8(buf[0]) == 1 && quint8(buf[1]) == 4
                && quint8(buf[2]) == 2 * quantidade) {
                const quint16 crc = Crc(buf.left(tamanho - 2));
                if (quint8(buf[tamanho - 2]) == (crc & 0xFF) && quint8(buf[tamanho - 1]) == (crc >> 8))
                    return buf.mid(3, 2 * quantidade);
            }
        }
        return std::nullopt;
    }

private:
    static void espera(int ms)
    {
        QEventLoop laco;
        QTimer::singleShot(ms, &laco, &QEventLoop::quit);
        laco.exec();
    }
    QSerialPort porta_;
};

struct Figura {
    double segundos = 0;
    int erradas = 0;
    int falhas = 0;
};

template <class Le>
Figura Anel(int blocos, Le le)
{
    Figura f;
    QElapsedTimer t;
    t.start();
    for (int b = 0; b < blocos; ++b) {
        const int inicio = Inicio(b);
        const std::optional<QByteArray> d = le(inicio);
        if (!d)
            ++f.falhas;
        else if (*d != Esperado(inicio))
            ++f.erradas;
    }
    f.segundos = double(t.elapsed()) / 1000.0;
    return f;
}

Figura Roda(int blocos, Perda perda, bool referencia)
{
    DispositivoSimulado dev{3, 1};
    for (int r = 0; r < kBlocosDistintos * kRegistrosBloco; ++r)
        dev.input[r] = quint16(r * 7 + 1);
    ParPty par;
    PeerAgendado peer(&dev);
    if (!par.pronto() || !peer.abre(par.lado(1)))
        return {};
    peer.plano = Plano(perda);
    if (referencia) {
        MestreSimples m(par.lado(0));
        return Anel(blocos, [&](int inicio) { return m.le(inicio, kRegistrosBloco); });
    }
    TransporteSerial serial;
    serial.abre(par.lado(0));
    MotorModBus motor;
    motor.defineTransporte(&serial);
    motor.defineEnquadramento(&QuadroRtu());
    motor.ajustes.espera = std::chrono::milliseconds(kEsperaMs);
    motor.ajustes.pausaAntes = std::chrono::milliseconds(10);
    motor.ajustes.pausaVirada = std::chrono::milliseconds(50);
    return Anel(blocos, [&](int inicio) -> std::optional<QByteArray> {
        const RespostaModBus r = motor.pedido(PedidoModBus{1, 4, inicio, kRegistrosBloco, {}});
        if (r.estado != RespostaModBus::Dados)
            return std::nullopt;
        return r.dados;
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int blocos = argc > 1 ? std::max(1, atoi(argv[1])) : 300;
    std::printf("ring of %d block reads (%d registers), device %d ms, wait %d ms\n", blocos, kRegistrosBloco,
                kDispositivoMs, kEsperaMs);
    std::printf("%-10s %-10s %9s %8s %7s %7s\n", "line", "master", "seconds", "vs none", "wrong", "failed");
    for (bool referencia : {false, true}) {
        double base = 0;
        for (Perda p : {Perda::Nenhuma, Perda::Perdida, Perda::Perdida5, Perda::Atrasada}) {
            const Figura f = Roda(blocos, p, referencia);
            if (p == Perda::Nenhuma)
                base = f.segundos;
            const char* linha = p == Perda::Nenhuma    ? "no loss"
                                : p == Perda::Perdida  ? "1% lost"
                                : p == Perda::Perdida5 ? "5% lost"
                                                       : "1% late";
            std::printf("%-10s %-10s %9.2f %+7.0f%% %7d %7d\n", linha, referencia ? "reference" : "link",
                        f.segundos, base > 0 ? 100.0 * (f.segundos / base - 1.0) : 0.0, f.erradas, f.falhas);
            std::fflush(stdout);
        }
    }
    return 0;
}
