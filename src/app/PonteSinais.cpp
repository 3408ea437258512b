#include "PonteSinais.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace {

constexpr int kSinais[] = {SIGTERM, SIGINT, SIGHUP};

// Both ends stay open for the life of the process: a signal that arrives while the
// program is already on its way out must still find somewhere harmless to write.
int g_tubo[2] = {-1, -1};
PonteSinais* g_ponte = nullptr;

void aoSinal(int sinal)
{
    const int salvo = errno;
    const unsigned char n = static_cast<unsigned char>(sinal);
    // A full pipe already holds a request; the byte can be dropped.
    [[maybe_unused]] const ssize_t r = ::write(g_tubo[1], &n, 1);
    errno = salvo;
}

void instalaTratadores()
{
    struct sigaction acao {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    for (int s : kSinais)
        ::sigaction(s, &acao, nullptr);
}

// Called by the Firebird client before it shuts down. A shutdown because of a signal is
// refused: the signal reaches our handler too (the client chains to the handler it
// replaced), and the program closes the database itself on its way out.
int confirmaDesligamento(const int motivo, const int fase, void*)
{
    return fase == fb_shut_confirmation && motivo == fb_shutrsn_signal ? 1 : 0;
}

}  // namespace

PonteSinais& PonteSinais::instala()
{
    if (g_ponte)
        return *g_ponte;
    if (g_tubo[0] < 0) {
        if (::pipe2(g_tubo, O_CLOEXEC | O_NONBLOCK) != 0)
            g_tubo[0] = g_tubo[1] = -1;
        ISC_STATUS_ARRAY estado;
        fb_shutdown_callback(estado, confirmaDesligamento, fb_shut_confirmation, nullptr);
    }
    g_ponte = new PonteSinais;
    PonteSinais::reafirma();
    return *g_ponte;
}

void PonteSinais::reafirma()
{
    if (g_tubo[1] >= 0)
        instalaTratadores();
}

PonteSinais::PonteSinais() : QObject(QCoreApplication::instance())
{
    if (g_tubo[0] >= 0) {
        notificador_ = new QSocketNotifier(g_tubo[0], QSocketNotifier::Read, this);
        connect(notificador_, &QSocketNotifier::activated, this, &PonteSinais::le);
    }
}

PonteSinais::~PonteSinais()
{
    if (g_ponte == this)
        g_ponte = nullptr;
}

void PonteSinais::le()
{
    unsigned char lidos[64];
    for (;;) {
        const ssize_t n = ::read(g_tubo[0], lidos, sizeof lidos);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            emit recebido(lidos[i]);
    }
}
