// Collection through the active server: the order that makes the server collect the
// device on its own, and the download of what it collected, block by block, stored as if
// it had been read from the device. The server's link is clear text without
// authentication, so its blocks are checked as strictly as the device's answers.
#include "ColetaModBus.h"

#include "Dialogos.h"
#include "Textos.h"

#include <QSqlError>

#include <algorithm>

namespace Coleta {

namespace {

constexpr int kTxtSolicitandoRemota = 20854;
constexpr int kTxtRemotaIniciada = 20855;
constexpr int kTxtSolicitandoDescarga = 20856;
constexpr int kTxtDescarga = 20857;
constexpr int kTxtServidorNaoRespondeu = 20858;
constexpr int kTxtBlocoForaDoFormato = 20859;
constexpr int kTxtOcioso = 20129;

constexpr int kPedidosServidor = 3;      // "T" and "W"
constexpr int kPedidosBloco = 5;         // block requests in a row without answer
constexpr std::chrono::milliseconds kPausaSemResposta(250);

bool SoDigitos(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

QString ParametrosColetaRemota(bool bancos, int nBancos, int grandEI, int grandQR, int ocorreEI,
                               int ocorreQR, int chEI, int chQR, int nAmostras)
{
    const auto seis = [](int v) { return QStringLiteral("%1").arg(qBound(0, v, 999999), 6, 10, QLatin1Char('0')); };
    return (bancos ? QStringLiteral("01") : QStringLiteral("00")) + seis(nBancos) + seis(grandEI) + seis(grandQR)
           + seis(ocorreEI) + seis(ocorreQR) + seis(chEI) + seis(chQR) + seis(nAmostras);
}

std::optional<ContagensDescarga> LeContagensDescarga(const QString& dados)
{
    if (dados.size() < 20)
        return std::nullopt;
    const QString m = dados.mid(0, 6), o = dados.mid(7, 6), h = dados.mid(14, 6);
    if (!SoDigitos(m) || !SoDigitos(o) || !SoDigitos(h))
        return std::nullopt;
    return ContagensDescarga{m.toLong(), o.toLong(), h.toLong()};
}

// The server collects the memory with the geometry of this run; the run ends here.
bool ColetaModBus::ordenaRemota()
{
    mostra(TextoRes(kTxtSolicitandoRemota));
    const QString parametros =
        ParametrosColetaRemota(m_bancos > 1, m_bancos > 1 ? m_bancos : 1, m_det.grandEI, m_grandQR,
                               m_det.ocorreEI, m_det.ocorreQR, m_det.chEI, m_det.chQR, m_modelo.nAmostras);
    int r = 3;
    if (servidor) {
        const FimTentativas fim = Tenta(PoliticaTentativas::Vezes(kPedidosServidor), [this] { return m_dev.parar(); },
                                        [&](int) {
                                            QString dados;
                                            r = servidor(QStringLiteral("T"), parametros, 0, &dados);
                                            return r == 1 ? ResultadoTentativa::Aceita : ResultadoTentativa::Repete;
                                        });
        if (fim.parado)
            m_cancelado = true;
    }
    mostra(TextoRes(kTxtOcioso));
    if (r == 1) {
        m_res.estado = ResultadoColeta::Concluida;
        m_res.remotaIniciada = true;
        if (!m_op.automatico)
            caixas().informa(TextoRes(kTxtRemotaIniciada), TextoRes(20118));
        return true;
    }
    m_res.estado = m_cancelado ? ResultadoColeta::Cancelada : ResultadoColeta::Falhou;
    m_res.motivo = TextoRes(kTxtServidorNaoRespondeu);
    return false;
}

bool ColetaModBus::descargaRemota()
{
    mostra(TextoRes(kTxtSolicitandoDescarga));
    int r = 3;
    QString dados;
    if (servidor) {
        const FimTentativas fim = Tenta(PoliticaTentativas::Vezes(kPedidosServidor), [this] { return m_dev.parar(); },
                                        [&](int) {
                                            r = servidor(QStringLiteral("W"), QString(), 0, &dados);
                                            return r == 1 ? ResultadoTentativa::Aceita : ResultadoTentativa::Repete;
                                        });
        if (fim.parado) {
            m_cancelado = true;
            return false;
        }
    }
    const auto contagens = r == 1 ? LeContagensDescarga(dados) : std::nullopt;
    if (!contagens) {
        // Nothing to download now; the window asks the server's state again later.
        m_res.semDescarga = true;
        return false;
    }
    m_dec = std::make_unique<DecodificadorMedidas>(m_eq.codigo, m_cliente, m_eq.ref, m_modelo, m_fatos,
                                                   m_det.eveStart);
    // An area that came to its end leaves the bar full.
    const auto baixa = [this](AreaColeta a, long contagem) {
        if (!descarregaArea(a, contagem))
            return false;
        if (progresso)
            progresso(100);
        return true;
    };
    if (contagens->medidas > 0 && m_grandQR >= 1 && (m_op.coletar == 0 || m_op.coletar == 1))
        if (!baixa(AreaColeta::Medidas, contagens->medidas))
            return false;
    if (contagens->ocorrencias > 0 && m_det.ocorreQR >= 1 && (m_op.coletar == 0 || m_op.coletar == 2))
        if (!baixa(AreaColeta::Ocorrencias, contagens->ocorrencias))
            return false;
    if (contagens->harmonicos > 0 && m_det.chQR >= 1 && m_modelo.nAmostras >= 1
        && (m_op.coletar == 0 || m_op.coletar == 3))
        if (!baixa(AreaColeta::Harmonicos, contagens->harmonicos))
            return false;
    return true;
}

// One area from the server's blocks: "X" asks the current block, "Y" acknowledges the
// block stored before and asks the next. A block is taken only whole (its count times the
// area's record length), every record of it is decoded, and it is acknowledged only once
// its rows are committed. False when the run must stop (stop request, storage failure);
// an area that ends early for the server's sake leaves its reason in the warnings.
bool ColetaModBus::descarregaArea(AreaColeta a, long contagem)
{
    const bool medidas = a == AreaColeta::Medidas;
    const int bytes = a == AreaColeta::Harmonicos ? 2 * (m_modelo.nAmostras + 4) : 32;
    // The server has one selector for occurrences and harmonic records.
    const QString seletor = medidas ? QStringLiteral("0") : QStringLiteral("1");
    const long limite = medidas ? long(m_grandQR) * std::max(m_bancos, 1) + 50 : contagem + 50;
    m_dec->iniciaArea();
    const int i = int(a);
    m_dec->defineUltimoInstante(m_pos[i].mDt.isValid() ? m_pos[i].mDt : QDateTime(QDate(1980, 1, 1), QTime(0, 0)));

    long recebidos = 0;
    long blocos = 0;
    int anterior = -1;  // records of the block stored last; -1: ask with "X"
    // A block unanswered is asked again with "X" after a pause, up to kPedidosBloco times.
    PoliticaTentativas politica = PoliticaTentativas::Vezes(kPedidosBloco);
    politica.entreTentativas = [&](int) {
        anterior = -1;
        if (pausa)
            pausa(kPausaSemResposta);
    };
    for (;;) {
        int r = 3;
        QString dados;
        const FimTentativas fim = Tenta(politica, [this] { return m_dev.parar(); }, [&](int) {
            mostra(TextoRes(kTxtDescarga));
            dados.clear();
            const QString extra =
                anterior < 0 ? seletor : seletor + QStringLiteral("%1").arg(anterior, 2, 10, QLatin1Char('0'));
            r = servidor ? servidor(anterior < 0 ? QStringLiteral("X") : QStringLiteral("Y"), extra, bytes, &dados)
                         : 3;
            return r == 3 ? ResultadoTentativa::Repete : ResultadoTentativa::Aceita;
        });
        if (fim.parado) {
            m_cancelado = true;
            return false;
        }
        if (!fim.aceita) {
            m_res.avisos.append(TextoRes(kTxtServidorNaoRespondeu));
            return true;
        }
        if (r != 7)
            return true;  // 8: the area has no more
        // One character, the count in two digits, then count × the record length.
        const QString n = dados.mid(1, 2);
        if (dados.size() < 3 || !SoDigitos(n) || dados.size() - 3 != n.toInt() * bytes) {
            m_res.avisos.append(TextoRes(kTxtBlocoForaDoFormato));
            return true;
        }
        const int registros = n.toInt();
        QList<QByteArray> lista;
        const QByteArray corpo = dados.mid(3).toLatin1();
        for (int k = 0; k < registros; ++k)
            lista.append(corpo.mid(k * bytes, bytes));
        if (!lista.isEmpty()) {
            // Committed before it is acknowledged (with the next request): no transaction
            // stays open while the exchange with the server lets other windows work.
            if (!gravaBloco(a, lista, PosicaoSalva{}) || !fechaGrupo()) {
                if (!m_falhou)
                    falha(m_res.motivo);
                m_falhou = true;
                return false;
            }
        }
        anterior = registros;
        recebidos += registros;
        ++blocos;
        if (medidas ? recebidos % 7 == 0 : blocos % (a == AreaColeta::Ocorrencias ? 5 : 10) == 0) {
            // The bar: the measurement records received, or the blocks of the other areas
            // (one record each), of the server's count.
            if (progresso && contagem > 0)
                progresso(int(std::min<qint64>(qint64(medidas ? recebidos : blocos) * 100 / contagem, 100)));
            mostraGravando(a, m_res.linhas);
        }
        if (recebidos > limite || registros == 0)
            return true;
    }
}

}  // namespace Coleta
