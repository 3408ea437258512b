/* Loaded before the C library by a test (LD_PRELOAD): kills its process at a rename
 * chosen by QUELMAR_MATA_RENOMEACAO, "antes:N" (as the Nth rename is asked, before it is
 * done) or "depois:N" (once it is done), so that a run stops between two renames for sure. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int contagem = 0;

static void talvez_mata(int depois)
{
    const char* pedido = getenv("QUELMAR_MATA_RENOMEACAO");
    if (!pedido)
        return;
    const int quando_depois = strncmp(pedido, "depois:", 7) == 0;
    const char* n = strchr(pedido, ':');
    if (n && quando_depois == depois && atoi(n + 1) == contagem)
        kill(getpid(), SIGKILL);
}

int rename(const char* de, const char* para)
{
    int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    ++contagem;
    talvez_mata(0);
    const int r = real(de, para);
    talvez_mata(1);
    return r;
}

int renameat(int d1, const char* de, int d2, const char* para)
{
    int (*real)(int, const char*, int, const char*) = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    ++contagem;
    talvez_mata(0);
    const int r = real(d1, de, d2, para);
    talvez_mata(1);
    return r;
}

int renameat2(int d1, const char* de, int d2, const char* para, unsigned int f)
{
    int (*real)(int, const char*, int, const char*, unsigned int) =
        (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
    ++contagem;
    talvez_mata(0);
    const int r = real(d1, de, d2, para, f);
    talvez_mata(1);
    return r;
}
