// The storing side of a collection run: the decoded rows of each block and the area's
// position after it, inserted through statements prepared once for the run, every block
// under a savepoint of a group of blocks that commits together.
#include "ColetaModBus.h"
#include "ColunasRegPos.h"

#include "Nativo.h"

#include "Bytes.h"
#include "Conversoes.h"
#include "Dialeto.h"
#include "Transacoes.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Coleta {

// A statement prepared once for the run. It runs only inside the transaction the
// connection has open, so rows and positions always commit (or go back) together.
nativo::Escrita* ColetaModBus::escrita(const QString& sql)
{
    auto it = m_insercoes.find(sql);
    if (it == m_insercoes.end()) {
        auto nova = std::make_shared<nativo::Escrita>(m_db);
        nova->exigeTransacaoAberta(true);
        // a decoded value the column cannot hold (a distortion over a fundamental of
        // nothing) is stored as unknown, never as a wrapped number
        nova->foraDaFaixaComoNulo(true);
        if (!nova->prepara(sql)) {
            m_res.motivo = nova->erro().text();
            return nullptr;
        }
        it = m_insercoes.insert(sql, nova);
    }
    return it.value().get();
}

bool ColetaModBus::insere(const Linha& l, bool* duplicado)
{
    // The table comes from the decoders' fixed set; the values go in bound.
    static const QStringList tabelas{QStringLiteral("MEDIDAS"), QStringLiteral("CH"),
                                     QStringLiteral("MED_CONSUMO"), QStringLiteral("MOV_ED")};
    *duplicado = false;
    const QString tabela = l.tabela.toUpper();
    if (!tabelas.contains(tabela))
        return false;
    QString nomes, marcas;
    for (const auto& c : l.colunas) {
        if (!nomes.isEmpty()) {
            nomes += QLatin1Char(',');
            marcas += QLatin1Char(',');
        }
        nomes += c.first;
        marcas += QLatin1Char('?');
    }
    nativo::Escrita* q = escrita(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, nomes, marcas));
    if (!q)
        return false;
    for (int i = 0; i < l.colunas.size(); ++i)
        q->liga(i, l.colunas.at(i).second);
    if (q->executa())
        return true;
    return falhaInsercao(q, duplicado);
}

// A row already stored (a run stopped after its commit, read again) counts as done.
bool ColetaModBus::falhaInsercao(nativo::Escrita* q, bool* duplicado)
{
    if (ClassificaErro(q->erro()) == TipoErroBanco::Duplicado) {
        *duplicado = true;
        return true;
    }
    m_res.motivo = q->erro().text();
    return false;
}

bool ColetaModBus::insereRegistro(const DecodificadorMedidas::Registro& r, bool* duplicado)
{
    *duplicado = false;
    const int forma = r.texto ? 0 : r.contadores ? 2 : 1;
    nativo::Escrita*& q = m_insereMedida[forma];
    if (!q) {
        // the columns of the decoder's rows, in their order
        QString nomes, marcas;
        for (const auto& c : m_dec->linha(r).colunas) {
            if (!nomes.isEmpty()) {
                nomes += QLatin1Char(',');
                marcas += QLatin1Char(',');
            }
            nomes += c.first;
            marcas += QLatin1Char('?');
        }
        q = escrita(QStringLiteral("INSERT INTO MEDIDAS (%1) VALUES (%2)").arg(nomes, marcas));
        if (!q)
            return false;
    }
    q->ligaInteiro(0, m_dec->codEquip());
    q->ligaTexto(1, m_dec->cliente());
    q->ligaMsecs(2, r.instante);
    q->ligaTexto(3, DecodificadorMedidas::TextoCodigo(r.codigo));
    if (!r.texto) {
        int k = 4;
        for (int g : r.gerac)
            q->ligaInteiro(k++, g);
        q->ligaReal(k++, r.tp);
        q->ligaReal(k++, r.freq);
        for (int f = 0; f < 3; ++f) {
            q->ligaReal(k++, r.v[f]);
            q->ligaReal(k++, r.c[f]);
            q->ligaReal(k++, r.fp[f]);
        }
        if (r.contadores) {
            q->ligaInteiro(k++, r.demAtiva);
            q->ligaInteiro(k++, r.demReativa);
            q->ligaInteiro(k++, r.consAtivo);
            q->ligaInteiro(k++, r.consReativo);
            q->ligaTexto(k++, BitsByte(r.cargas1));
            q->ligaTexto(k++, BitsByte(r.cargas2));
        }
        q->ligaInteiro(k++, r.tn);
        q->ligaTexto(k++, QString(QLatin1Char(r.ligacao)));
        q->ligaInteiro(k++, r.modo);
    }
    if (q->executa())
        return true;
    return falhaInsercao(q, duplicado);
}

bool ColetaModBus::gravaPosicao(AreaColeta a, const PosicaoSalva& p)
{
    // A portable device's memory is erased once its batches are stored, and read whole
    // otherwise: a position kept would skip, at the next run, records whose rows were not
    // kept (an assignment cancelled, a batch without client, the erase refused).
    if (p.endereco < 0 || !m_gravou || m_det.portatil)
        return true;
    const bool medidas = a == AreaColeta::Medidas;
    // 0: the read position only; 1: with the device's pointer; 2: the pass goes on to
    // the end of the ring at the next run
    const int forma = p.comPonteiro ? 1 : p.passoPorTerminar ? 2 : 0;
    QString& sql = m_sqlPosicao[int(a)][forma];
    if (sql.isEmpty()) {
        const QString x = QString::fromLatin1(Prefixo(a));
        QStringList sets{x + QStringLiteral("_L=?"), x + QStringLiteral("_DT=?"), x + QStringLiteral("_MDT=?")};
        if (medidas)
            sets << QStringLiteral("BGRAND_L=?");
        if (forma == 1) {
            sets << x + QStringLiteral("_P=?") << x + QStringLiteral("_DTP=?");
            if (medidas)
                sets << QStringLiteral("BGRAND_P=?");
        } else if (forma == 2) {
            sets << x + QStringLiteral("_P=?");
        }
        sql = QStringLiteral("UPDATE REG_POS SET %1 WHERE COD_EQUIP=?").arg(sets.join(QLatin1Char(',')));
    }
    nativo::Escrita* u = escrita(sql);
    if (!u)
        return false;
    // dates before 2001 (or none) are kept as 01/01/2001
    static const qint64 ms2001 = MsParede(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    const auto noMinimo = [](qint64 ms) { return ms == kSemInstante || ms < ms2001 ? ms2001 : ms; };
    int k = 0;
    u->ligaInteiro(k++, p.endereco);
    u->ligaMsecs(k++, noMinimo(MsParede(p.instante)));
    if (m_dec->ultimoInstanteMs() == kSemInstante)
        u->ligaNulo(k++);
    else
        u->ligaMsecs(k++, m_dec->ultimoInstanteMs());
    if (medidas)
        u->ligaInteiro(k++, p.banco);
    if (forma == 1) {
        u->ligaInteiro(k++, p.escrita);
        u->ligaMsecs(k++, noMinimo(MsParede(p.dtEscrita)));
        if (medidas)
            u->ligaInteiro(k++, p.bancoEscrita);
    } else if (forma == 2) {
        u->ligaInteiro(k++, -1);
    }
    u->ligaInteiro(k, m_eq.codigo);
    // The row is also the periods' mark that other workstations set (an archive, a
    // recalculation): one that met it held runs again once that one committed, which the
    // group's read-committed transaction allows.
    for (int tentativa = 1;; ++tentativa) {
        if (u->executa())
            return true;
        if (tentativa >= kTentativasPosicao || ClassificaErro(u->erro()) != TipoErroBanco::Bloqueio)
            break;
    }
    m_res.motivo = u->erro().text();
    return false;
}

// One block: its rows and the area's position after it commit together, so an
// interrupted run leaves either both or neither.
bool ColetaModBus::abreBloco()
{
    if (!m_grupoAberto) {
        modData::LeituraConfirmada confirmada;
        if (!m_db.transaction())
            return false;
        m_grupoAberto = true;
        m_grupoRegistros = 0;
        m_grupoLinhas = 0;
        m_grupoDesde = m_dev.monotonicoMs();
        // The clock the group's records are judged by (none may be dated beyond it plus
        // 0.9 day): read once a group, which lasts a couple of seconds.
        m_agoraGrupo = m_agora();
    }
    // The first block of a group needs no savepoint: undoing it is undoing the group.
    m_savepoint = m_grupoRegistros > 0;
    if (!m_savepoint)
        return true;
    if (!m_ponto)
        m_ponto = escrita(QStringLiteral("SAVEPOINT BLOCO"));
    nativo::Escrita* s = m_ponto;
    if (s && s->executa())
        return true;
    if (s)
        m_res.motivo = s->erro().text();
    m_savepoint = false;
    return false;
}

// Commits the open group: every block in it, rows and positions alike.
bool ColetaModBus::fechaGrupo()
{
    if (!m_grupoAberto)
        return true;
    m_grupoAberto = false;
    if (!m_db.commit()) {
        m_falhou = true;
        m_res.motivo = m_db.lastError().text();
        anotaErroBanco(m_res.motivo);
        m_db.rollback();
        m_sequenciaGrupo.clear();
        m_grupoLinhas = 0;
        return false;
    }
    m_grupoRegistros = 0;
    m_sequencia += m_sequenciaGrupo;
    m_sequenciaGrupo.clear();
    m_res.linhas += m_grupoLinhas;
    m_grupoLinhas = 0;
    return true;
}

bool ColetaModBus::gravaBloco(AreaColeta a, const QList<QByteArray>& registros, const PosicaoSalva& p)
{
    const QString motivoAntes = m_res.motivo;
    if (!abreBloco()) {
        // the savepoint's own error when it failed, else the transaction's
        const QString motivo = m_res.motivo != motivoAntes ? m_res.motivo : m_db.lastError().text();
        m_res.motivo = motivoAntes;
        if (m_grupoAberto)
            fechaGrupo();
        falha(motivo);
        m_falhou = true;
        return false;
    }
    const QDateTime agora = m_agoraGrupo;
    int linhas = 0;
    const qsizetype sequenciaAntes = m_sequenciaGrupo.size();
    bool ok = a == AreaColeta::Harmonicos ? gravaHarmonicos(registros, agora, &linhas)
                                          : gravaRegistros(a == AreaColeta::Medidas, registros, agora, &linhas);
    const bool gravouAntes = m_gravou;
    if (ok && linhas > 0)
        m_gravou = true;
    if (ok)
        ok = gravaPosicao(a, p);
    if (!ok) {
        // Only this block goes back; the blocks before it in the group are kept.
        QSqlQuery volta(m_db);
        if (!m_savepoint || !volta.exec(QStringLiteral("ROLLBACK TO SAVEPOINT BLOCO"))) {
            m_grupoAberto = false;
            m_db.rollback();
            m_grupoLinhas = 0;
        }
        m_gravou = gravouAntes;
        m_sequenciaGrupo.resize(sequenciaAntes);
        const QString motivo = m_res.motivo;
        fechaGrupo();
        m_res.motivo.clear();
        falha(motivo);
        m_falhou = true;
        m_res.motivo = motivo;
        return false;
    }
    m_grupoLinhas += linhas;
    m_grupoRegistros += int(registros.size());
    if (m_grupoRegistros >= kRegistrosPorGrupo || m_dev.monotonicoMs() - m_grupoDesde >= kMsPorGrupo) {
        if (!fechaGrupo()) {
            m_gravou = gravouAntes;
            return false;
        }
    }
    return true;
}

// The harmonic records of a block: decoded and joined into rows by instant, the rows
// inserted; false when an insert failed (linhas: the rows stored before).
bool ColetaModBus::gravaHarmonicos(const QList<QByteArray>& registros, const QDateTime& agora, int* linhas)
{
    QList<GrupoCH> grupos;
    for (const QByteArray& r : registros) {
        bool aceito = false;
        const auto g = DecodificaHarmonica(r, m_modelo.nAmostras, agora, &aceito);
        if (!g)
            continue;
        if (!aceito) {
            m_res.datasInvalidas = true;
            continue;
        }
        grupos.append(*g);
    }
    bool duplicado = false;
    for (const Linha& l : JuntaHarmonicas(m_eq.codigo, m_cliente, grupos)) {
        if (!insere(l, &duplicado))
            return false;
        if (duplicado && !completaHarmonica(l))
            return false;
        const QDateTime t = l.valor(QStringLiteral("DATA")).toDateTime();
        if (!m_dec->ultimoInstante().isValid() || t > m_dec->ultimoInstante())
            m_dec->defineUltimoInstante(t);
        ++*linhas;
    }
    return true;
}

// Another record of the same instant made the row: fill in this group, on this run's own
// row only.
bool ColetaModBus::completaHarmonica(const Linha& l)
{
    QStringList sets;
    QVariantList vals;
    for (const auto& c : l.colunas) {
        const QString n = c.first.toUpper();
        if (n == QLatin1String("COD_EQUIP") || n == QLatin1String("CLIENTE") || n == QLatin1String("DATA"))
            continue;
        sets << n + QStringLiteral("=?");
        vals << c.second;
    }
    // the same writer as the row's insert: each harmonic rounded in decimal at its
    // column's scale, one the column cannot hold stored as unknown
    nativo::Escrita* u = escrita(QStringLiteral("UPDATE CH SET %1 WHERE COD_EQUIP=? AND DATA=? AND CLIENTE=?")
                                     .arg(sets.join(QLatin1Char(','))));
    if (!u)
        return false;
    int k = 0;
    for (const QVariant& v : vals)
        u->liga(k++, v);
    u->ligaInteiro(k++, m_eq.codigo);
    u->liga(k++, l.valor(QStringLiteral("DATA")));
    u->ligaTexto(k, m_cliente);
    if (!u->executa()) {
        m_res.motivo = u->erro().text();
        return false;
    }
    return true;
}

// The measurement or occurrence records of a block: decoded one by one, each row bound
// into its insert; the portable measurement rows kept in the order the device recorded
// them. false when an insert failed (linhas: the rows stored before).
bool ColetaModBus::gravaRegistros(bool medidas, const QList<QByteArray>& registros, const QDateTime& agora,
                                  int* linhas)
{
    bool duplicado = false;
    DecodificadorMedidas::Registro reg;
    for (const QByteArray& r : registros) {
        m_dec->decodifica(r, medidas, agora, reg);
        if (reg.resultado != DecodificadorMedidas::Resultado::Linha)
            continue;
        if (!insereRegistro(reg, &duplicado))
            return false;
        if (!reg.texto)
            m_ligacao = QLatin1Char(reg.ligacao);
        if (medidas && m_det.portatil && !duplicado)
            m_sequenciaGrupo.append({DeMsParede(reg.instante), DecodificadorMedidas::TextoCodigo(reg.codigo),
                                     reg.texto ? QString() : QString(QLatin1Char(reg.ligacao))});
        ++*linhas;
    }
    return true;
}

}  // namespace Coleta
