// The steps of a collection run around its reading of the memories: the preliminaries of
// a portable device, the closing of a fixed or a portable one (flows, batches, the erase
// of the memory) and the end step that leaves no provisional row.
#include "ColetaModBus.h"
#include "ColunasRegPos.h"

#include "Nativo.h"

#include "Conversoes.h"
#include "Dialeto.h"
#include "Dialogos.h"
#include "TabelasFixas.h"
#include "Textos.h"
#include "Transacoes.h"
#include "Vazao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace Coleta {

namespace {

const QDateTime& Minimo2001()
{
    static const QDateTime d(QDate(2001, 1, 1), QTime(0, 0));
    return d;
}

QVariant NoMinimo2001(const QDateTime& d)
{
    if (!d.isValid() || d < Minimo2001())
        return Minimo2001();
    return d;
}

// Holding registers and coils of a portable device.
constexpr int RegMemoriaCircular = 36;  // 1: the memory is circular (never erased)
constexpr int RegMemoriaModos = 44;     // > 0: the device reports operating modes

constexpr int kTxtTransferenciaCancelada = 21304;
constexpr int kTxtTituloColeta = 1745;
constexpr int BobinaPreparo = 2;        // written ON before a portable memory is read

}  // namespace

// The closing of a fixed device: flows of the digital inputs that have none yet (a device
// flow is never overwritten), no row left with a provisional code, the connection letter of
// the equipment, and the mark that its periods must be recalculated.
void ColetaModBus::fechamento()
{
    if (!conexaoViva())
        return;
    if (m_consumoGravou || PrecisaCalcVazao(m_eq.codigo))
        ProcessaVazao(m_eq.codigo, false);
    // one commit for the rest and the cleaning (each statement that fails is undone
    // alone, as on its own)
    const bool transacao = abreCurta();
    for (const char* t : {"MEDIDAS", "CH", "MOV_ED"}) {
        QSqlQuery u(m_db);
        // the plan named: left to itself, the engine walks the index of the client's code
        // (every site's provisional rows) wherever the index statistics are still those of
        // the database's creation
        if (!u.prepare(QStringLiteral("UPDATE %1 SET CLIENTE='' WHERE CLIENTE>='A00' AND COD_EQUIP=? "
                                      "PLAN (%1 INDEX (IX_%1_EQ_CLIENTE))")
                           .arg(QLatin1String(t))))
            continue;
        u.addBindValue(m_eq.codigo);
        u.exec();
    }
    if (m_gravou && m_ligacao != QLatin1Char(' ')) {
        QSqlQuery u(m_db);
        if (u.prepare(QStringLiteral("UPDATE EQUIP SET LIGACAO=? WHERE CODIGO=?"))) {
            u.addBindValue(QString(m_ligacao));
            u.addBindValue(m_eq.codigo);
            u.exec();
        }
    }
    try {
        MarcaRecalculo(m_eq.codigo);
    } catch (...) {
    }
    fim();
    fechaCurta(transacao);
}

// Before a portable device's memory is read: whether it reports modes (HR 44), coil 2 ON,
// whether its memory is circular (HR 36). Only a memory that is not circular may be erased.
bool ColetaModBus::preliminaresPortatil()
{
    const auto modos = leRegistrador(RegMemoriaModos);
    if (!modos)
        return false;
    const bool temModos = *modos > 0;
    if (!pede(5, BobinaPreparo, 0xFF00))
        return false;
    const auto circular = leRegistrador(RegMemoriaCircular);
    if (!circular)
        return false;
    QSqlQuery u(m_db);
    const bool preparado = u.prepare(QStringLiteral("UPDATE REG_POS SET TEM_MODOS=?, CIRCULAR=? WHERE COD_EQUIP=?"));
    u.addBindValue(temModos ? 1 : 0);
    u.addBindValue(*circular == 1 ? 1 : 0);
    u.addBindValue(m_eq.codigo);
    if (!preparado || !ExecutaInsistindo(u)) {
        falha(u.lastError().text());
        return false;
    }
    m_fatos.temModos = temModos;
    m_apagar = *circular != 1 && !m_op.remota;  // a memory the server collects is never erased here
    return true;
}

// The closing of a portable device: the rows split into batches, the batches offered for
// assignment, the assigned ones stored under their clients. The memory may be erased only
// when every batch was stored or discarded.
void ColetaModBus::fechamentoPortatil()
{
    m_podeApagar = false;
    QString erro;
    if (m_eq.modo4) {
        if (!loteHarmonicos())
            return;
    } else if (!m_sequencia.isEmpty()) {
        mostra(TextoRes(20801));
        const Separacao sep = SeparaLotes(m_sequencia, m_det.eveStart, m_det.eveEnd,
                                          m_dec ? m_dec->eventos() : QList<DecodificadorMedidas::TextoEvento>{});
        if (!m_db.transaction()) {
            falha(m_db.lastError().text());
            return;
        }
        if (!sep.lotes.isEmpty())
            mostra(TextoRes(20802));
        if (!GravaSeparacao(m_db, m_eq.codigo, m_sequencia, sep, &erro) || !m_db.commit()) {
            if (erro.isEmpty())
                erro = m_db.lastError().text();
            m_db.rollback();
            falha(erro);
            m_falhou = true;
            return;
        }
        m_lotes = sep.lotes;
    }
    if (m_op.modoTeste && !m_op.automatico) {
        const auto hora = [](qint64 ms) { return SegundosParaHora(qint32(std::max<qint64>(ms, 0) / 1000)); };
        caixas().informa(TextoRes(21300) + QStringLiteral("\r\n") + hora(m_fimMs - m_inicioMs)
                                      + QStringLiteral("\r\n\r\n") + TextoRes(21301) + QStringLiteral("\r\n")
                                      + hora(m_dev.monotonicoMs() - m_fimMs),
                                  TextoRes(21303));
    }
    if (m_lotes.isEmpty()) {
        if (m_gravou && !m_op.automatico)
            caixas().avisa(TextoRes(20803), TextoRes(330));
        m_podeApagar = true;
        return;
    }
    // Unattended runs show no window: the batches stay unassigned and the memory is kept.
    const bool janela = especifica && !m_op.automatico;
    const auto escolhidos = janela ? especifica(m_lotes) : std::nullopt;
    if (!escolhidos || escolhidos->size() != m_lotes.size()) {
        // the rows go with the end step, the memory is kept
        if (janela || m_op.automatico)
            transferenciaCancelada();
        return;
    }
    for (int i = 0; i < m_lotes.size(); ++i) {
        m_lotes[i].escolhido = escolhidos->at(i).escolhido.trimmed();
        m_lotes[i].local = escolhidos->at(i).local;
    }
    mostra(TextoRes(20804));
    if (!GravaAtribuicao(m_db, m_eq.codigo, m_lotes, &erro)) {
        falha(erro);
        m_falhou = true;
        return;
    }
    try {
        MarcaRecalculo(m_eq.codigo);
    } catch (...) {
    }
    mostra(QString());
    m_podeApagar = LotesResolvidos(m_lotes);
}

// The batches were not given their clients: nothing of them is kept, and the run says so.
// By hand the run then ends as cancelled, so that the memory is not offered for erasing.
void ColetaModBus::transferenciaCancelada()
{
    if (m_op.automatico) {
        m_res.avisos.append(TextoRes(kTxtTransferenciaCancelada));
        return;
    }
    caixas().avisa(TextoRes(kTxtTransferenciaCancelada), TextoRes(kTxtTituloColeta));
    m_cancelado = true;
}

// A recording of harmonics only (mode 4) has no events to split it: it is one batch, from
// its first to its last harmonic instant, given the provisional code 'A01'. The occurrences
// of that period go with it (they would otherwise be lost with the provisional rows).
bool ColetaModBus::loteHarmonicos()
{
    mostra(TextoRes(20801));
    QSqlQuery q(m_db);
    const bool preparado = q.prepare(QStringLiteral("SELECT MIN(DATA), MAX(DATA) FROM CH WHERE COD_EQUIP=? "
                                                    "AND CLIENTE='A00' AND DATA IS NOT NULL"));
    q.addBindValue(m_eq.codigo);
    if (!preparado || !q.exec()) {
        falha(q.lastError().text());
        m_falhou = true;
        return false;
    }
    if (!q.next() || q.value(0).isNull())
        return true;
    Lote l;
    l.inicio = q.value(0).toDateTime();
    l.fim = q.value(1).toDateTime();
    l.provisorio = QStringLiteral("A01");
    l.ligacao = m_ligacao == QLatin1Char(' ') ? QString() : QString(m_ligacao);
    q.finish();
    if (!m_db.transaction()) {
        falha(m_db.lastError().text());
        m_falhou = true;
        return false;
    }
    for (const char* sql : {"UPDATE CH SET CLIENTE=? WHERE CLIENTE='A00' AND DATA BETWEEN ? AND ? AND COD_EQUIP=?",
                            "UPDATE MEDIDAS SET CLIENTE=? WHERE CLIENTE='A00' AND DATA BETWEEN ? AND ? "
                            "AND COD_EQUIP=? AND CODIGO<>'54'"}) {
        QSqlQuery u(m_db);
        const bool preparado = u.prepare(QLatin1String(sql));
        u.addBindValue(l.provisorio);
        u.addBindValue(l.inicio);
        u.addBindValue(l.fim);
        u.addBindValue(m_eq.codigo);
        if (!preparado || !u.exec()) {
            const QString motivo = u.lastError().text();
            m_db.rollback();
            falha(motivo);
            m_falhou = true;
            return false;
        }
    }
    if (!m_db.commit()) {
        const QString motivo = m_db.lastError().text();
        m_db.rollback();
        falha(motivo);
        m_falhou = true;
        return false;
    }
    try {
        MarcaRecalculo(m_eq.codigo);
    } catch (...) {
    }
    m_lotes = {l};
    return true;
}

// Erases the memory areas of a portable device. The stored positions go back to the ring
// starts first: should an erase coil be refused, the next run reads the whole memory.
void ColetaModBus::apaga()
{
    if (!m_op.automatico
        && caixas().perguntaSimNao(TextoRes(20806), TextoRes(20805), Dialogos::Sim, Dialogos::Nao)
               != Dialogos::Sim)
        return;
    struct Area {
        AreaColeta area;
        int coletar;
        int bobina;
    };
    const Area areas[] = {{AreaColeta::Medidas, 1, 10}, {AreaColeta::Ocorrencias, 2, 100},
                          {AreaColeta::Harmonicos, 3, 1000}};
    QList<Area> escolhidas;
    for (const Area& a : areas)
        if (m_lida[int(a.area)] || m_op.coletar == 0 || m_op.coletar == a.coletar)
            escolhidas.append(a);
    const QDateTime d2001(QDate(2001, 1, 1), QTime(0, 0));
    for (const Area& a : escolhidas) {
        const QString x = QString::fromLatin1(Prefixo(a.area));
        const QVariant escrita = NoMinimo2001(m_dtEscrita[int(a.area)]);
        QString sql;
        QVariantList vals;
        if (a.area == AreaColeta::Medidas) {
            sql = QStringLiteral("UPDATE REG_POS SET GRAND_L=-1, GRAND_P=-1, BGRAND_L=-1, BGRAND_P=-1, "
                                 "GRAND_DT=?, GRAND_DTP=?, GRAND_MDT=? WHERE COD_EQUIP=?");
            vals = {d2001, escrita, QDateTime(QDate(1980, 1, 1), QTime(0, 0))};
        } else {
            sql = QStringLiteral("UPDATE REG_POS SET %1_L=-1, %1_P=-1, %1_DT=?, %1_DTP=?, %1_MDT=? WHERE COD_EQUIP=?")
                      .arg(x);
            vals = {escrita, escrita, d2001};
        }
        QSqlQuery u(m_db);
        const bool preparado = u.prepare(sql);
        for (const QVariant& v : vals)
            u.addBindValue(v);
        u.addBindValue(m_eq.codigo);
        if (!preparado || !u.exec()) {
            falha(u.lastError().text());
            return;
        }
    }
    mostra(TextoRes(20807));
    for (const Area& a : escolhidas)
        if (!pede(5, a.bobina, 0xFF00))
            return;
    mostra(TextoRes(20808));
}

// A connection that cannot prepare a statement any more (the engine shut down, as on a
// signal) takes nothing else: every later statement would fail the same way.
bool ColetaModBus::conexaoViva()
{
    if (!m_db.isOpen())
        return false;
    QSqlQuery q(m_db);
    return q.prepare(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
}

void ColetaModBus::fim()
{
    if (!conexaoViva())
        return;
    // one commit for both, or with the statements around it (each statement that fails
    // is undone alone, as on its own)
    const bool transacao = abreCurta();
    for (const char* t : {"MEDIDAS", "CH"}) {
        QSqlQuery d(m_db);
        // the plan named, as in the closing's update
        if (!d.prepare(QStringLiteral("DELETE FROM %1 WHERE CLIENTE>='A00' AND COD_EQUIP=? PLAN (%1 INDEX (IX_%1_EQ_CLIENTE))")
                           .arg(QLatin1String(t))))
            continue;
        d.addBindValue(m_eq.codigo);
        d.exec();
    }
    fechaCurta(transacao);
}

// A transaction for a few statements that commit together; none when one is open (they
// then go with it).
bool ColetaModBus::abreCurta()
{
    if (nativo::TransacaoAberta(m_db))
        return false;
    // read committed, as the groups: a mark that met the row held runs again
    modData::LeituraConfirmada confirmada;
    return m_db.transaction();
}

void ColetaModBus::fechaCurta(bool abriu)
{
    if (abriu && !m_db.commit())
        m_db.rollback();
}

}  // namespace Coleta
