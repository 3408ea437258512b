/*
 * Runs a private Xvfb server and acts as a client on it, following the top-level windows and
 * typing keys on them. The constructor goes through its steps in order (Xvfb found, XTEST loaded,
 * server started, display opened); an early return leaves d_ null and the reason in erro_. After
 * that leEventos alone reads X events and keeps mapeadas_ current, and esperaMapeada, esperaSair
 * and titulos drain the queue before answering from that table. Nothing runs in the background, so
 * the table is only as fresh as the last of these calls.
 */
#include "TelaX.h"

#include <QStandardPaths>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

void MorreComOBench(QProcess& processo)
{
    // Taken before the fork: the death signal covers only a parent that dies after prctl, so the
    // child compares its parent with this pid to catch an earlier death.
    const pid_t pai = ::getpid();
    processo.setChildProcessModifier([pai] {
        // between fork and exec: system calls only
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != pai)
            ::_exit(127);  // the benchmark is already gone
    });
}

namespace {

Display* D(void* d) { return static_cast<Display*>(d); }

// A window gone between its event and a request about it (BadWindow) costs that answer
// only; Xlib's default handler would end the benchmark.
int IgnoraErro(Display*, XErrorEvent*) { return 0; }

// The display gone (Xvfb ended under the benchmark): nothing more can be measured.
int FimDaTela(Display*)
{
    std::fprintf(stderr, "the X display was lost\n");
    // Skips destructors, so ~TelaX does not call XCloseDisplay on the broken connection.
    std::_Exit(1);
}

}  // namespace

TelaX::TelaX()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        erro_ = QStringLiteral("Xvfb is missing (scripts/setup.sh installs it)");
        return;
    }
    xtst_ = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (xtst_)
        teclaX_ = reinterpret_cast<decltype(teclaX_)>(::dlsym(xtst_, "XTestFakeKeyEvent"));
    // Also catches a library that loaded without the symbol; the destructor still closes it.
    if (!teclaX_) {
        erro_ = QStringLiteral("no XTEST (libXtst.so.6; scripts/setup.sh installs it)");
        return;
    }
    // Xvfb picks a free display and writes its number once it accepts connections.
    MorreComOBench(xvfb_);
    xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("1920x1080x24")});
    QElapsedTimer t;
    t.start();
    QByteArray saida;
    // The number may arrive in pieces, so only the newline marks it complete. The wait also ends
    // after 20 s or when Xvfb exits.
    while (t.elapsed() < 20000 && xvfb_.state() != QProcess::NotRunning && !saida.contains('\n')) {
        xvfb_.waitForReadyRead(200);
        saida += xvfb_.readAllStandardOutput();
    }
    if (!saida.contains('\n')) {
        erro_ = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(xvfb_.readAllStandardError());
        return;
    }
    // Output "99\n" becomes ":99".
    nome_ = QStringLiteral(":") + QString::fromLatin1(saida.trimmed());
    XSetErrorHandler(&IgnoraErro);
    XSetIOErrorHandler(&FimDaTela);
    d_ = XOpenDisplay(nome_.toLatin1().constData());
    if (!d_) {
        erro_ = QStringLiteral("cannot open display ") + nome_;
        return;
    }
    nomeNet_ = XInternAtom(D(d_), "_NET_WM_NAME", False);
    utf8_ = XInternAtom(D(d_), "UTF8_STRING", False);
    // Without a window manager the program's top-level windows are the root's children.
    XSelectInput(D(d_), DefaultRootWindow(D(d_)), SubstructureNotifyMask);
    // The server has taken the root selection before the constructor returns, so no window of a
    // program started later is missed.
    XSync(D(d_), False);
}

TelaX::~TelaX()
{
    // The display closes while its server still runs; the other way round, Xlib would meet a lost
    // connection and FimDaTela would end the process. libXtst is unloaded last, as it can leave
    // hooks that XCloseDisplay calls.
    if (d_)
        XCloseDisplay(D(d_));
    if (xvfb_.state() != QProcess::NotRunning) {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000))
            xvfb_.kill();
        xvfb_.waitForFinished(2000);
    }
    if (xtst_)
        ::dlclose(xtst_);
}

QString TelaX::tituloDe(unsigned long janela)
{
    for (const Atom nome : {Atom(nomeNet_), Atom(XA_WM_NAME)}) {
        Atom tipo = 0;
        int formato = 0;
        unsigned long itens = 0, resto = 0;
        unsigned char* dados = nullptr;
        // The length counts 32-bit units, so at most 4096 bytes of a title are read.
        if (XGetWindowProperty(D(d_), janela, nome, 0, 1024, False, AnyPropertyType, &tipo, &formato, &itens, &resto,
                               &dados)
                == Success
            && dados) {
            QString t;
            if (formato == 8 && itens > 0)
                t = tipo == Atom(utf8_) ? QString::fromUtf8(reinterpret_cast<const char*>(dados), int(itens))
                                        : QString::fromLatin1(reinterpret_cast<const char*>(dados), int(itens));
            XFree(dados);
            if (!t.isEmpty())
                return t;
        }
    }
    return {};
}

void TelaX::mapeou(unsigned long janela)
{
    // the title may come after the map: its changes are followed too
    XSelectInput(D(d_), janela, PropertyChangeMask | StructureNotifyMask);
    // Read after selecting events: a title set in between still brings a PropertyNotify.
    mapeadas_.insert(janela, tituloDe(janela));
}

void TelaX::leEventos(int esperaMs)
{
    Display* d = D(d_);
    // XPending also flushes queued requests, which poll would not; and events already in Xlib's
    // queue would not wake poll.
    if (XPending(d) == 0 && esperaMs > 0) {
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, esperaMs);
    }
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
        case MapNotify:
            // A followed window reports its own map as well; only the root's report counts.
            if (e.xmap.event == DefaultRootWindow(d))
                mapeou(e.xmap.window);
            break;
        case UnmapNotify: mapeadas_.remove(e.xunmap.window); break;
        case DestroyNotify: mapeadas_.remove(e.xdestroywindow.window); break;
        case PropertyNotify:
            // Without the contains test, a late title change would put an unmapped window back
            // through operator[].
            if (mapeadas_.contains(e.xproperty.window)
                && (e.xproperty.atom == Atom(nomeNet_) || e.xproperty.atom == XA_WM_NAME))
                mapeadas_[e.xproperty.window] = tituloDe(e.xproperty.window);
            break;
        default: break;
        }
    }
}

unsigned long TelaX::esperaMapeada(const QString& titulo, std::chrono::milliseconds prazo, const QElapsedTimer& relogio,
                                   qint64* quando)
{
    if (!d_)
        return 0;
    QElapsedTimer t;
    t.start();
    for (;;) {
        leEventos(0);
        for (auto it = mapeadas_.cbegin(); it != mapeadas_.cend(); ++it)
            if (it.value().contains(titulo)) {
                if (quando)
                    *quando = relogio.nsecsElapsed();
                return it.key();
            }
        const qint64 resta = prazo.count() - t.elapsed();
        if (resta <= 0)
            return 0;
        // An event ends the wait early, so the 100 ms slice does not delay the time given in
        // quando. With 70 ms left, it waits 70.
        leEventos(int(std::min<qint64>(resta, 100)));
    }
}

bool TelaX::esperaSair(unsigned long janela, std::chrono::milliseconds prazo)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        leEventos(0);
        // A window that was never in the table counts as gone too.
        if (!mapeadas_.contains(janela))
            return true;
        const qint64 resta = prazo.count() - t.elapsed();
        if (resta <= 0)
            return false;
        leEventos(int(std::min<qint64>(resta, 100)));
    }
}

void TelaX::tecla(unsigned long janela, const char* nome)
{
    // An open display implies teclaX_ was found, since the constructor loads it first.
    if (!d_)
        return;
    Display* d = D(d_);
    XSetInputFocus(d, janela, RevertToPointerRoot, CurrentTime);
    const unsigned int codigo = XKeysymToKeycode(d, XStringToKeysym(nome));
    teclaX_(d, codigo, True, CurrentTime);
    teclaX_(d, codigo, False, CurrentTime);
    // The server has handled the focus and both key events before the caller starts waiting for
    // their effect.
    XSync(d, False);
}

QStringList TelaX::titulos()
{
    // Also drops windows closed since the last call, which a caller may want even without the
    // list.
    leEventos(0);
    QStringList l;
    for (const QString& t : std::as_const(mapeadas_))
        l << (t.isEmpty() ? QStringLiteral("(untitled)") : t);
    return l;
}
