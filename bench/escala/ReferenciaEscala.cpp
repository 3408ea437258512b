/*
 * Times the Firebird engine doing index statistics, a backup and a restore, with nothing of the
 * program in between. Each public function takes its own master interface and status and turns
 * steady-clock intervals into seconds. For the copies, Pedido encodes a service request and
 * Servico runs it until its output ends, so the clock stops only when the work is done. The status
 * wrapper throws on engine errors, and the catch blocks print them and end the process.
 */
#include "ReferenciaEscala.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace referencia {

namespace {

using Firebird::FbException;
using Firebird::IMaster;
using Firebird::ThrowStatusWrapper;
using Relogio = std::chrono::steady_clock;

double Segundos(Relogio::time_point desde)
{
    return std::chrono::duration<double>(Relogio::now() - desde).count();
}

// std::exit runs the registered exit handlers but does not unwind the stack, so attachments still
// open are left to the end of the process.
[[noreturn]] void Falha(IMaster* m, const char* oque, const FbException& e)
{
    char t[1024];
    m->getUtilInterface()->formatStatus(t, sizeof t, e.getStatus());
    std::fprintf(stderr, "reference, %s: %s\n", oque, t);
    std::exit(1);
}

// Starts a service action and reads its output to the end: the service has then ended.
void Servico(IMaster* m, ThrowStatusWrapper& st, const std::vector<unsigned char>& pedido)
{
    Firebird::IXpbBuilder* spb = m->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
    spb->insertString(&st, isc_spb_user_name, "SYSDBA");
    Firebird::IService* svc =
        m->getDispatcher()->attachServiceManager(&st, "service_mgr", spb->getBufferLength(&st), spb->getBuffer(&st));
    // The attach call reads the builder's own buffer, so the builder can go only after it.
    spb->dispose();
    svc->start(&st, unsigned(pedido.size()), pedido.data());
    // each query waits for the next line of the output; an empty one ends it
    std::vector<unsigned char> buf(16 * 1024);
    const unsigned char item = isc_info_svc_line;
    for (;;) {
        svc->query(&st, 0, nullptr, 1, &item, unsigned(buf.size()), buf.data());
        // A reply is the item code, a length of two bytes with the low one first, then the text:
        // bytes 5 and 1 mean 5 + 256 = 261 characters. A zero length or another code ends the
        // loop.
        if (buf[0] != isc_info_svc_line || (unsigned(buf[1]) | unsigned(buf[2]) << 8) == 0)
            break;
    }
    svc->detach(&st);
}

// For a restore, banco is the database to be made and fbk the source; for a backup, banco is the
// source.
std::vector<unsigned char> Pedido(IMaster* m, ThrowStatusWrapper& st, bool backup, const std::string& banco,
                                  const std::string& fbk)
{
    Firebird::IXpbBuilder* b = m->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::SPB_START, nullptr, 0);
    b->insertTag(&st, backup ? isc_action_svc_backup : isc_action_svc_restore);
    b->insertString(&st, isc_spb_dbname, banco.c_str());
    b->insertString(&st, isc_spb_bkp_file, fbk.c_str());
    // Asks for a new database and not a replacement, so the restore fails when the target file
    // exists.
    if (!backup)
        b->insertInt(&st, isc_spb_options, isc_spb_res_create);
    // Servico learns of the end from the output lines, so both actions must produce them.
    b->insertTag(&st, isc_spb_verbose);
    const unsigned char* p = b->getBuffer(&st);
    // The bytes are copied because the buffer belongs to the builder, disposed of just below.
    std::vector<unsigned char> v(p, p + b->getBufferLength(&st));
    b->dispose();
    return v;
}

}  // namespace

// The figure covers attaching, listing the names, the statements, the commit and the detach.
double EstatisticasIndices(const std::string& banco)
{
    IMaster* m = Firebird::fb_get_master_interface();
    ThrowStatusWrapper st(m->getStatus());
    const auto inicio = Relogio::now();
    try {
        Firebird::IXpbBuilder* dpb = m->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        Firebird::IAttachment* att =
            m->getDispatcher()->attachDatabase(&st, banco.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();
        Firebird::ITransaction* tra = att->startTransaction(&st, 0, nullptr);
        // the names first, then one statement each
        std::vector<std::string> nomes;
        {
            // The cast makes the column a VARCHAR, which arrives as a two-byte length followed by
            // the bytes; the fetch loop relies on that layout.
            const char* sql = "SELECT CAST(TRIM(RDB$INDEX_NAME) AS VARCHAR(63) CHARACTER SET UTF8) FROM RDB$INDICES "
                              "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0";
            Firebird::IStatement* s = att->prepare(&st, tra, 0, sql, 3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
            Firebird::IMessageMetadata* meta = s->getOutputMetadata(&st);
            std::vector<unsigned char> msg(meta->getMessageLength(&st));
            const unsigned valor = meta->getOffset(&st, 0);
            Firebird::IResultSet* rs = s->openCursor(&st, tra, nullptr, nullptr, meta, 0);
            while (rs->fetchNext(&st, msg.data()) == Firebird::IStatus::RESULT_OK) {
                unsigned short n;
                // Copied byte by byte because the offset in a plain byte buffer promises no
                // alignment for a short.
                std::memcpy(&n, msg.data() + valor, 2);
                nomes.emplace_back(reinterpret_cast<const char*>(msg.data() + valor + 2), n);
            }
            rs->close(&st);
            s->free(&st);
            meta->release();
        }
        for (const std::string& n : nomes) {
            // The quotes keep the name exactly as the catalogue has it; dialect 3, passed below,
            // reads them as an identifier.
            const std::string sql = "SET STATISTICS INDEX \"" + n + "\"";
            att->execute(&st, tra, 0, sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
        }
        tra->commit(&st);
        att->detach(&st);
    } catch (const FbException& e) {
        Falha(m, "index statistics", e);
    }
    st.dispose();
    return Segundos(inicio);
}

CopiaMotor BackupERestauro(const std::string& banco, const std::string& fbk, const std::string& novo)
{
    IMaster* m = Firebird::fb_get_master_interface();
    ThrowStatusWrapper st(m->getStatus());
    CopiaMotor r;
    // Clears a leftover of an earlier run; a missing file is no error here, since the result is
    // not looked at.
    std::remove(fbk.c_str());
    try {
        auto inicio = Relogio::now();
        Servico(m, st, Pedido(m, st, true, banco, fbk));
        r.backup = Segundos(inicio);
        // The clock starts again only after the backup service has ended, so the restore reads a
        // finished file and neither time includes the other.
        inicio = Relogio::now();
        Servico(m, st, Pedido(m, st, false, novo, fbk));
        r.restauro = Segundos(inicio);
    } catch (const FbException& e) {
        Falha(m, "backup and restore", e);
    }
    st.dispose();
    return r;
}

}  // namespace referencia
