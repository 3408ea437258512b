#include "Transacoes.h"

#include "Configuracao.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <ibase.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<int> espera{modGeral::kEsperaBloqueioPadrao};
thread_local int leituraConfirmada = 0;
thread_local int anexoComEventos = 0;

// The engine's transaction element (database, parameter block) for isc_start_multiple.
struct ElementoTransacao {
    isc_db_handle* banco;
    long tamanho;
    const char* parametros;
};

// The attachments made through the (exported) attach routine, as values: the handle, the
// place its owner keeps it (compared, never read: a Qt driver can be deleted without
// detaching, and the place freed with it), and the transaction begun on that very
// place, which is the driver's own (QSqlDatabase::transaction()): a statement's own
// transaction is begun on a copy of the handle. The driver's transaction is forgotten
// when it commits or rolls back, as the driver forgets it, and the entry when the
// attachment detaches. Each attachment gets a number of its own (numero). The list is never
// destroyed: a driver may detach after the other statics ended.
struct AnexoConhecido {
    const isc_db_handle* local;
    isc_db_handle banco;
    isc_tr_handle transacao;
    quint64 numero;
};
std::atomic<quint64> ultimoAnexo{0};
std::mutex mutexAnexos;
std::vector<AnexoConhecido>& anexos()
{
    static auto* const v = new std::vector<AnexoConhecido>;
    return *v;
}

std::atomic<void (*)(quint32)> avisoDesanexo{nullptr};

// Every transaction begun through the start routine on one database (a driver's own and
// each statement's), with the attachment it runs on, until it commits or rolls back. Never
// destroyed, as the list above.
struct TransacaoAberta {
    isc_db_handle banco;
    isc_tr_handle transacao;
};
std::vector<TransacaoAberta>& abertas()
{
    static auto* const v = new std::vector<TransacaoAberta>;
    return *v;
}

// The transaction *transacao ends (by the caller's commit or rollback, whatever the
// outcome: the driver drops its handle either way).
void TerminaTransacao(const isc_tr_handle* transacao)
{
    if (!transacao || !*transacao)
        return;
    std::lock_guard<std::mutex> trava(mutexAnexos);
    for (AnexoConhecido& a : anexos())
        if (a.transacao == *transacao)
            a.transacao = 0;
    auto& v = abertas();
    const isc_tr_handle t = *transacao;
    v.erase(std::remove_if(v.begin(), v.end(), [t](const TransacaoAberta& a) { return a.transacao == t; }), v.end());
}

// The transactions still open on the attachment anexo, taken off the list.
std::vector<isc_tr_handle> TiraAbertas(isc_db_handle anexo)
{
    std::vector<isc_tr_handle> r;
    std::lock_guard<std::mutex> trava(mutexAnexos);
    auto& v = abertas();
    for (const TransacaoAberta& a : v)
        if (a.banco == anexo)
            r.push_back(a.transacao);
    v.erase(std::remove_if(v.begin(), v.end(), [anexo](const TransacaoAberta& a) { return a.banco == anexo; }),
            v.end());
    return r;
}

// The engine's call chamada: on a thread of its own while an AnexoComEventos lives on the
// main thread that makes it, that thread running its events until it returns; else as it is.
// (Only an attachment: while one ends, its connection still says it is open to whatever the
// events run.)
template <typename F>
ISC_STATUS ComEventos(const F& chamada)
{
    if (anexoComEventos == 0 || !QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return chamada();
    ISC_STATUS r = 0;
    QEventLoop laco;
    std::thread fio([&] {
        r = chamada();
        QMetaObject::invokeMethod(&laco, [&laco] { laco.quit(); }, Qt::QueuedConnection);
    });
    laco.exec();
    fio.join();
    return r;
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
        if (a.banco == anexo)
            return quint32(a.transacao);
    return 0;
}

void AoDesanexar(void (*aviso)(quint32 anexo)) { avisoDesanexo = aviso; }

quint32 HandleDaConexao(const QSqlDatabase& db)
{
    static_assert(sizeof(isc_db_handle) == sizeof(quint32));
    if (!db.isValid() || !db.isOpen() || !db.driver() || db.driverName() != QLatin1String("QIBASE"))
        return 0;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || h.metaType().sizeOf() != sizeof(isc_db_handle))
        return 0;
    isc_db_handle banco = 0;
    std::memcpy(&banco, h.constData(), sizeof banco);
    return quint32(banco);
}

quint64 AnexoDaConexao(const QSqlDatabase& db)
{
    const isc_db_handle banco = HandleDaConexao(db);
    if (banco == 0)
        return 0;
    std::lock_guard<std::mutex> trava(mutexAnexos);
    for (const AnexoConhecido& a : anexos())
        if (a.banco == banco)
            return a.numero;
    return 0;
}

// Left to the client library's own list of providers, a database name the embedded engine
// cannot open (a missing database, a folder in its place) is offered to this machine's
// server as well, with the caller's credentials; the server refuses the login and, after a
// few refusals from this machine (every program and test on it counts), answers only 8 s
// later, which stalled the first start before its question to create the database. A
// name with a server or a protocol in it ("host:path", "host/port:path", "inet://…")
// holds a colon; a block of another version, or one that sets the providers itself, is
// left as it is.
QByteArray ParametrosDeAnexo(const QByteArray& nome, const QByteArray& dpb)
{
    if (nome.isEmpty() || nome.contains(':'))
        return dpb;
    QByteArray r = dpb.isEmpty() ? QByteArray(1, char(isc_dpb_version1)) : dpb;
    if (r.at(0) != char(isc_dpb_version1))
        return dpb;
    for (qsizetype i = 1; i + 1 < r.size(); i += 2 + quint8(r.at(i + 1)))
        if (r.at(i) == char(isc_dpb_config))
            return dpb;
    static const QByteArray kSoEmbutido = QByteArrayLiteral("Providers=Engine12");
    r += char(isc_dpb_config);
    r += char(kSoEmbutido.size());
    r += kSoEmbutido;
    return r;
}

void DefineEsperaBloqueio(int segundos) { espera = std::max(1, segundos); }

int EsperaBloqueio() { return espera; }

AnexoComEventos::AnexoComEventos() { ++anexoComEventos; }
AnexoComEventos::~AnexoComEventos() { --anexoComEventos; }

LeituraConfirmada::LeituraConfirmada() { ++leituraConfirmada; }
LeituraConfirmada::~LeituraConfirmada() { --leituraConfirmada; }

QByteArray ParametrosTransacao()
{
    const quint32 segundos = quint32(espera.load());
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3)).append(char(isc_tpb_write));
    // bookkeeping writes read what other workstations committed; the rest sees a snapshot
    if (leituraConfirmada > 0)
        tpb.append(char(isc_tpb_read_committed)).append(char(isc_tpb_rec_version));
    else
        tpb.append(char(isc_tpb_concurrency));
    tpb.append(char(isc_tpb_wait)).append(char(isc_tpb_lock_timeout)).append(char(4));
    for (int deslocamento : {0, 8, 16, 24})
        tpb.append(char((segundos >> deslocamento) & 0xff));
    return tpb;
}

}  // namespace modData

// Takes the place of the client library's routine for every caller in the process
// (the executable exports it, see CMakeLists.txt); the work is done by
// isc_start_multiple, which is what the library's own routine calls.
extern "C" ISC_STATUS isc_start_transaction(ISC_STATUS* situacao, isc_tr_handle* transacao, short quantos, ...)
{
    const QByteArray padrao = modData::ParametrosTransacao();
    std::vector<ElementoTransacao> elementos(size_t(std::max<short>(quantos, 0)));
    va_list args;
    va_start(args, quantos);
    for (ElementoTransacao& e : elementos) {
        e.banco = va_arg(args, isc_db_handle*);
        e.tamanho = va_arg(args, int);
        e.parametros = va_arg(args, const char*);
        if (e.tamanho == 0 || !e.parametros) {  // the engine's defaults, with the bounded wait
            e.tamanho = long(padrao.size());
            e.parametros = padrao.constData();
        }
    }
    va_end(args);
    const ISC_STATUS r = isc_start_multiple(situacao, transacao, quantos, elementos.data());
    if (r == 0 && quantos == 1 && elementos[0].banco) {
        std::lock_guard<std::mutex> trava(mutexAnexos);
        for (AnexoConhecido& a : anexos())
            if (a.local == elementos[0].banco && a.banco == *elementos[0].banco)
                a.transacao = *transacao;
        abertas().push_back({*elementos[0].banco, *transacao});
    }
    return r;
}

extern "C" ISC_STATUS isc_commit_transaction(ISC_STATUS* situacao, isc_tr_handle* transacao)
{
    using Funcao = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*);
    static const Funcao original = Proxima<Funcao>("isc_commit_transaction");
    TerminaTransacao(transacao);
    return original(situacao, transacao);
}

extern "C" ISC_STATUS isc_rollback_transaction(ISC_STATUS* situacao, isc_tr_handle* transacao)
{
    using Funcao = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*);
    static const Funcao original = Proxima<Funcao>("isc_rollback_transaction");
    TerminaTransacao(transacao);
    return original(situacao, transacao);
}

// The client library's attach and detach, through which the program learns where a
// driver keeps its attachment (see TransacaoDoDriver); a database on this machine's files
// is attached by the embedded engine alone (see ParametrosDeAnexo).
extern "C" ISC_STATUS isc_attach_database(ISC_STATUS* situacao, short tamanho, const ISC_SCHAR* nome,
                                          isc_db_handle* banco, short tamanhoDpb, const ISC_SCHAR* dpb)
{
    using Funcao = ISC_STATUS (*)(ISC_STATUS*, short, const ISC_SCHAR*, isc_db_handle*, short, const ISC_SCHAR*);
    static const Funcao original = Proxima<Funcao>("isc_attach_database");
    const QByteArray parametros = modData::ParametrosDeAnexo(
        nome ? QByteArray(nome, tamanho > 0 ? tamanho : qsizetype(std::strlen(nome))) : QByteArray(),
        dpb && tamanhoDpb > 0 ? QByteArray(dpb, tamanhoDpb) : QByteArray());
    const auto anexa = [&] {
        return original(situacao, tamanho, nome, banco, short(parametros.size()),
                        parametros.isEmpty() ? nullptr : parametros.constData());
    };
    const ISC_STATUS r = ComEventos(anexa);
    if (r == 0 && banco) {
        std::lock_guard<std::mutex> trava(mutexAnexos);
        auto& v = anexos();
        const isc_db_handle novo = *banco;
        v.erase(std::remove_if(v.begin(), v.end(),
                               [banco, novo](const AnexoConhecido& a) { return a.local == banco || a.banco == novo; }),
                v.end());
        v.push_back({banco, novo, 0, ++ultimoAnexo});
    }
    return r;
}

extern "C" ISC_STATUS isc_detach_database(ISC_STATUS* situacao, isc_db_handle* banco)
{
    using Funcao = ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*);
    static const Funcao original = Proxima<Funcao>("isc_detach_database");
    const isc_db_handle anexo = banco ? *banco : 0;
    // the program's own statements on the attachment end first: the engine refuses to
    // detach one with transactions open
    if (auto aviso = avisoDesanexo.load(); aviso && anexo)
        aviso(quint32(anexo));
    {
        // the caller lets go of its handle whatever the engine answers
        std::lock_guard<std::mutex> trava(mutexAnexos);
        auto& v = anexos();
        v.erase(std::remove_if(v.begin(), v.end(), [anexo](const AnexoConhecido& a) { return a.banco == anexo; }),
                v.end());
    }
    ISC_STATUS proprio[ISC_STATUS_LENGTH] = {};
    ISC_STATUS* s = situacao ? situacao : proprio;
    ISC_STATUS r = original(s, banco);
    // A Qt connection closes without ending its queries, and forgets its attachment
    // whatever the engine answers: a query still holding its transaction (a SELECT not
    // read to its end, a QSqlQuery that outlives the close) made the engine refuse, and
    // the attachment stayed in the engine, the database open and its locks held, until the
    // process ended (and the engine's own tear-down at exit then ran after libraries it
    // needs were gone). What is still open on it is rolled back, as the engine does for a
    // lost connection, and the detach made again; the query's later commit of its
    // forgotten handle is refused by the engine and changes nothing.
    if (r != 0 && s[1] == isc_open_trans && anexo) {
        using Desfaz = ISC_STATUS (*)(ISC_STATUS*, isc_tr_handle*);
        static const Desfaz desfaz = Proxima<Desfaz>("isc_rollback_transaction");
        for (isc_tr_handle t : TiraAbertas(anexo)) {
            ISC_STATUS st[ISC_STATUS_LENGTH] = {};
            desfaz(st, &t);
        }
        r = original(s, banco);
    }
    TiraAbertas(anexo);  // forgotten with the attachment, as the caller forgets it
    return r;
}
