#include "Transacoes.h"

#include "Configuracao.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <dlfcn.h>
#include <ibase.h>
#include <mutex>
#include <vector>

namespace {

std::atomic<int> espera{modGeral::kEsperaBloqueioPadrao};
std::atomic<quint64> comEspera{0};

// The engine's transaction element (database, parameter block) for isc_start_multiple.
struct ElementoTransacao {
    isc_db_handle* banco;
    long tamanho;
    const char* parametros;
};

// Where each attachment made through the (exported) attach routine keeps its handle, and
// where the transaction begun on that very variable keeps its own: a driver begins its
// transaction with the handle it attached with, while a statement's own transaction is
// begun on a copy of it.
struct AnexoConhecido {
    isc_db_handle* banco;
    isc_tr_handle* transacao;
};
std::mutex mutexAnexos;
std::vector<AnexoConhecido>& anexos()
{
    static std::vector<AnexoConhecido> v;
    return v;
}

template <typename F>
F Proxima(const char* nome)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}

}  // namespace

namespace modData {

quint32 TransacaoDoDriver(quint32 anexo)
{
    if (anexo == 0)
        return 0;
    std::lock_guard<std::mutex> trava(mutexAnexos);
    for (const AnexoConhecido& a : anexos())
        if (*a.banco == anexo)
            return a.transacao ? quint32(*a.transacao) : 0;
    return 0;
}

void DefineEsperaBloqueio(int segundos) { espera = std::max(1, segundos); }

int EsperaBloqueio() { return espera; }

quint64 TransacoesComEspera() { return comEspera; }

}  // namespace modData

// Takes the place of the client library's routine for every caller in the process
// (the executable exports it, see CMakeLists.txt); the work is done by
// isc_start_multiple, which is what the library's own routine calls.
extern "C" ISC_STATUS isc_start_transaction(ISC_STATUS* situacao, isc_tr_handle* transacao, short quantos, ...)
{
    const quint32 segundos = quint32(espera.load());
    const char padrao[] = {isc_tpb_version3,
                           isc_tpb_write,
                           isc_tpb_concurrency,
                           isc_tpb_wait,
                           isc_tpb_lock_timeout,
                           4,
                           char(segundos & 0xff),
                           char((segundos >> 8) & 0xff),
                           char((segundos >> 16) & 0xff),
                           char((segundos >> 24) & 0xff)};
    std::vector<ElementoTransacao> elementos(size_t(std::max<short>(quantos, 0)));
    bool usouPadrao = false;
    va_list args;
    va_start(args, quantos);
    for (ElementoTransacao& e : elementos) {
        e.banco = va_arg(args, isc_db_handle*);
        e.tamanho = va_arg(args, int);
        e.parametros = va_arg(args, const char*);
        if (e.tamanho == 0 || !e.parametros) {  // the engine's defaults, with the bounded wait
            e.tamanho = long(sizeof padrao);
            e.parametros = padrao;
            usouPadrao = true;
        }
    }
    va_end(args);
    const ISC_STATUS r = isc_start_multiple(situacao, transacao, quantos, elementos.data());
    if (r == 0 && usouPadrao)
        ++comEspera;
    if (r == 0 && quantos == 1) {
        std::lock_guard<std::mutex> trava(mutexAnexos);
        for (AnexoConhecido& a : anexos())
            if (a.banco == elementos[0].banco)
                a.transacao = transacao;
    }
    return r;
}

// The client library's attach and detach, through which the program learns where a
// driver keeps its attachment (see TransacaoDoDriver).
extern "C" ISC_STATUS isc_attach_database(ISC_STATUS* situacao, short tamanho, const ISC_SCHAR* nome,
                                          isc_db_handle* banco, short tamanhoDpb, const ISC_SCHAR* dpb)
{
    using Funcao = ISC_STATUS (*)(ISC_STATUS*, short, const ISC_SCHAR*, isc_db_handle*, short, const ISC_SCHAR*);
    static const Funcao original = Proxima<Funcao>("isc_attach_database");
    const ISC_STATUS r = original(situacao, tamanho, nome, banco, tamanhoDpb, dpb);
    if (r == 0 && banco) {
        std::lock_guard<std::mutex> trava(mutexAnexos);
        auto& v = anexos();
        v.erase(std::remove_if(v.begin(), v.end(), [banco](const AnexoConhecido& a) { return a.banco == banco; }),
                v.end());
        v.push_back({banco, nullptr});
    }
    return r;
}

extern "C" ISC_STATUS isc_detach_database(ISC_STATUS* situacao, isc_db_handle* banco)
{
    using Funcao = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*);
    static const Funcao original = Proxima<Funcao>("isc_detach_database");
    {
        std::lock_guard<std::mutex> trava(mutexAnexos);
        auto& v = anexos();
        v.erase(std::remove_if(v.begin(), v.end(), [banco](const AnexoConhecido& a) { return a.banco == banco; }),
                v.end());
    }
    return original(situacao, banco);
}
