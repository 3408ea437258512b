#include "Transacoes.h"

#include "Configuracao.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <ibase.h>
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

}  // namespace

namespace modData {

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
    return r;
}
