#include "ReferenciaMedidas.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace referencia {

namespace {

using Firebird::FbException;
using Firebird::IMaster;
using Firebird::ThrowStatusWrapper;

const char* const kColunas =
    "SELECT CLIENTE,COD_EQUIP,DATA,CODIGO,VR,CR,FPR,VS,CS,FPS,VT,CT,FPT,DEM_ATIVA,DEM_REATIVA,CONS_ATIVO,"
    "CONS_REATIVO,GERAC_R,GERAC_S,GERAC_T";
const char* const kExtras = ",TP,FREQ,TN,MODO,CARGAS1,CARGAS2,LIGACAO";
const char* const kResto = " FROM MEDIDAS WHERE DATA BETWEEN ? AND ? AND COD_EQUIP=? ORDER BY CLIENTE,DATA,CODIGO";

[[noreturn]] void Falha(IMaster* m, const char* oque, const FbException& e)
{
    char t[1024];
    m->getUtilInterface()->formatStatus(t, sizeof t, e.getStatus());
    std::fprintf(stderr, "reference, %s: %s\n", oque, t);
    std::exit(1);
}

double Escala(int escala)
{
    double f = 1;
    for (int i = 0; i < -escala; ++i)
        f /= 10;
    return f;
}

struct Coluna {
    unsigned tipo, deslocamento, nulo;
    double fator;
};

}  // namespace

struct LeitorMedidas::Dados {
    IMaster* m = Firebird::fb_get_master_interface();
    ThrowStatusWrapper st{m->getStatus()};
    Firebird::IAttachment* att = nullptr;
};

LeitorMedidas::LeitorMedidas(const std::string& banco) : d(new Dados)
{
    try {
        Firebird::IXpbBuilder* dpb = d->m->getUtilInterface()->getXpbBuilder(&d->st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&d->st, isc_dpb_user_name, "SYSDBA");
        d->att = d->m->getDispatcher()->attachDatabase(&d->st, banco.c_str(), dpb->getBufferLength(&d->st),
                                                       dpb->getBuffer(&d->st));
        dpb->dispose();
    } catch (const FbException& e) {
        Falha(d->m, "attach", e);
    }
}

LeitorMedidas::~LeitorMedidas()
{
    try {
        if (d->att)
            d->att->detach(&d->st);
    } catch (const FbException&) {
    }
    d->st.dispose();
    delete d;
}

LeituraMedidas LeitorMedidas::le(int cod, const std::string& inicio, const std::string& fim, bool extras)
{
    const std::string consulta = std::string(kColunas) + (extras ? kExtras : "") + kResto;
    LeituraMedidas r;
    ThrowStatusWrapper& st = d->st;
    try {
        Firebird::ITransaction* tra = d->att->startTransaction(&st, 0, nullptr);
        Firebird::IStatement* s = d->att->prepare(&st, tra, 0, consulta.c_str(), 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        // the bounds as texts, the equipment as an integer: the engine converts them
        Firebird::IMetadataBuilder* b = d->m->getMetadataBuilder(&st, 3);
        for (unsigned i = 0; i < 2; ++i) {
            b->setType(&st, i, SQL_TEXT);
            b->setLength(&st, i, 19);
            b->setCharSet(&st, i, 0);
        }
        b->setType(&st, 2, SQL_LONG);
        b->setLength(&st, 2, 4);
        Firebird::IMessageMetadata* entrada = b->getMetadata(&st);
        b->release();
        std::vector<unsigned char> in(entrada->getMessageLength(&st));
        std::memcpy(in.data() + entrada->getOffset(&st, 0), inicio.data(), 19);
        std::memcpy(in.data() + entrada->getOffset(&st, 1), fim.data(), 19);
        std::memcpy(in.data() + entrada->getOffset(&st, 2), &cod, 4);
        for (unsigned i = 0; i < 3; ++i)
            std::memset(in.data() + entrada->getNullOffset(&st, i), 0, 2);

        Firebird::IMessageMetadata* saida = s->getOutputMetadata(&st);
        std::vector<Coluna> colunas;
        for (unsigned i = 0, n = saida->getCount(&st); i < n; ++i)
            colunas.push_back({saida->getType(&st, i) & ~1u, saida->getOffset(&st, i), saida->getNullOffset(&st, i),
                               Escala(saida->getScale(&st, i))});
        std::vector<unsigned char> msg(saida->getMessageLength(&st));
        Firebird::IResultSet* rs = s->openCursor(&st, tra, entrada, in.data(), saida, 0);
        while (rs->fetchNext(&st, msg.data()) == Firebird::IStatus::RESULT_OK) {
            for (const Coluna& c : colunas) {
                short nulo;
                std::memcpy(&nulo, msg.data() + c.nulo, 2);
                if (nulo)
                    continue;
                const unsigned char* p = msg.data() + c.deslocamento;
                switch (c.tipo) {
                case SQL_VARYING: {
                    unsigned short n;
                    std::memcpy(&n, p, 2);
                    r.soma += n;
                    break;
                }
                case SQL_SHORT: {
                    short v;
                    std::memcpy(&v, p, 2);
                    r.soma += v * c.fator;
                    break;
                }
                case SQL_LONG: {
                    int v;
                    std::memcpy(&v, p, 4);
                    r.soma += v * c.fator;
                    break;
                }
                case SQL_INT64: {
                    long long v;
                    std::memcpy(&v, p, 8);
                    r.soma += double(v) * c.fator;
                    break;
                }
                case SQL_DOUBLE: {
                    double v;
                    std::memcpy(&v, p, 8);
                    r.soma += v;
                    break;
                }
                case SQL_TIMESTAMP: {
                    ISC_TIMESTAMP v;
                    std::memcpy(&v, p, sizeof v);
                    r.soma += double(v.timestamp_date) * 86400000.0 + v.timestamp_time / 10.0;
                    break;
                }
                default:
                    r.soma += 1;
                    break;
                }
            }
            ++r.linhas;
        }
        rs->close(&st);
        s->free(&st);
        saida->release();
        entrada->release();
        tra->commit(&st);
    } catch (const FbException& e) {
        Falha(d->m, "read", e);
    }
    return r;
}

}  // namespace referencia
