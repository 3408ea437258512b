#include "Filhos.h"

#include <csignal>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

void MorreComOTeste(QProcess& processo)
{
    const pid_t pai = ::getpid();
    processo.setChildProcessModifier([pai] {
        // between fork and exec: system calls only
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != pai)
            ::_exit(127);  // the starter is already gone
    });
}

namespace {

// Kills each decimal pid in buf[0, n); a number the buffer cut short (inteira false
// and no separator after it) is left alone.
void MataLista(const char* buf, ssize_t n, bool inteira)
{
    long pid = 0;
    bool numero = false;
    for (ssize_t i = 0; i <= n; ++i) {
        if (i == n && !inteira)
            break;
        const char c = i < n ? buf[i] : ' ';
        if (c >= '0' && c <= '9') {
            pid = pid * 10 + (c - '0');
            numero = true;
        } else {
            if (numero && pid > 0)
                ::kill(pid_t(pid), SIGKILL);
            pid = 0;
            numero = false;
        }
    }
}

}  // namespace

void EncerraFilhos()
{
    // The children of every thread: /proc/self/task/<tid>/children.
    const int tarefas = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tarefas < 0)
        return;
    alignas(8) char entradas[4096];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, tarefas, entradas, sizeof entradas);
        if (n <= 0)
            break;
        for (long pos = 0; pos < n;) {
            struct Entrada {
                unsigned long long ino;
                long long off;
                unsigned short reclen;
                unsigned char type;
                char name[1];
            };
            const auto* e = reinterpret_cast<const Entrada*>(entradas + pos);
            pos += e->reclen;
            if (e->name[0] < '0' || e->name[0] > '9')
                continue;
            char caminho[64] = "/proc/self/task/";
            size_t k = 16;
            for (const char* p = e->name; *p && k < sizeof caminho - 10; ++p)
                caminho[k++] = *p;
            for (const char* p = "/children"; *p; ++p)
                caminho[k++] = *p;
            caminho[k] = '\0';
            const int f = ::open(caminho, O_RDONLY | O_CLOEXEC);
            if (f < 0)
                continue;
            char lista[4096];
            ssize_t lidos = 0, r;
            while (lidos < ssize_t(sizeof lista) && (r = ::read(f, lista + lidos, sizeof lista - lidos)) > 0)
                lidos += r;
            ::close(f);
            MataLista(lista, lidos, lidos < ssize_t(sizeof lista));
        }
    }
    ::close(tarefas);
}
