#include "Percurso.h"

#include "Registros.h"
#include "PortaDispositivo.h"

#include <algorithm>

namespace Coleta {

AcessoPercurso::~AcessoPercurso() = default;

namespace {

const QDateTime& Inicio2001()
{
    static const QDateTime d(QDate(2001, 1, 1), QTime(0, 0));
    return d;
}

const QDateTime& Data1980()
{
    static const QDateTime d(QDate(1980, 1, 1), QTime(0, 0));
    return d;
}

// Instants from the table and from the device compared to the second, whatever time
// zone setting (Qt::TimeSpec) each side carries.
bool MesmoInstante(const QDateTime& a, const QDateTime& b)
{
    return a.date() == b.date() && a.time().hour() == b.time().hour()
           && a.time().minute() == b.time().minute() && a.time().second() == b.time().second();
}

// The tries of a request of k records at an address, until one gives at least a record
// of the area; encolhe: each failed try asks one record fewer (down to one).
// cabe: whether the records of an answer fit the block asked for; one that does not is a
// failed try, never kept.
FimTentativas TentaLeitura(AcessoPercurso& acesso, const PoliticaTentativas& politica, const GeometriaArea& g,
                           int endereco, int& k, bool encolhe, std::optional<QByteArray>& dados,
                           const std::function<bool(const QByteArray&, int)>& cabe = {})
{
    return Tenta(politica, [&acesso] { return acesso.parar(); }, [&](int) {
        const RespostaLeitura r = acesso.le(endereco, k * g.registrosPorRegistro);
        if (r.ok && r.dados.size() >= g.bytesRegistro()) {
            if (!cabe || cabe(r.dados, k)) {
                dados = r.dados;
                return ResultadoTentativa::Aceita;
            }
            acesso.blocoNaoConfere(endereco);
        }
        if (r.desiste)
            return ResultadoTentativa::Termina;
        if (encolhe)
            k = std::max(1, k - 1);
        return ResultadoTentativa::Repete;
    });
}

}  // namespace

PercursoMemoria::PercursoMemoria(const GeometriaArea& g, const PosicaoArea& p, int escrita,
                                 int bancoEscrita, const OpcoesPercurso& o, AcessoPercurso& acesso)
    : m_g(g), m_p(p), m_o(o), m_a(acesso), m_escrita(escrita), m_bancoEscrita(bancoEscrita),
      m_limite(escrita)
{
    if (m_g.bancos < 1)
        m_g.bancos = 1;
    if (m_g.bancos == 1)
        m_bancoEscrita = 0;
}

std::optional<QDateTime> PercursoMemoria::InstantePosicao(const QByteArray& rec, bool substitui)
{
    if (substitui) {
        if (RegistroApagado(rec))
            return Inicio2001();
        bool zeros = rec.size() >= 7;
        for (int i = 1; i < 7 && i < rec.size(); ++i)
            zeros = zeros && rec.at(i) == 0;
        if (zeros)
            return Inicio2001();
    }
    auto t = InstanteRegistro(rec, 1);
    if (t && substitui && *t < Inicio2001())
        t = Inicio2001();
    return t;
}

std::optional<QByteArray> PercursoMemoria::leComRegra(int endereco, int registros)
{
    std::optional<QByteArray> dados;
    Tenta(PoliticaTentativas::Vezes(m_o.tentativasPosicao), [this] { return m_a.parar(); }, [&](int) {
        const RespostaLeitura r = m_a.le(endereco, registros);
        if (r.ok && !r.dados.isEmpty()) {
            dados = r.dados;
            return ResultadoTentativa::Aceita;
        }
        return r.desiste ? ResultadoTentativa::Termina : ResultadoTentativa::Repete;
    });
    if (dados)
        return dados;
    if (!m_a.parar())
        m_falha = QStringLiteral("leitura %1").arg(endereco);
    return std::nullopt;
}

bool PercursoMemoria::inicioMedidas()
{
    const int lido = std::max(m_p.lido, m_g.ei);
    const int bancoLido = std::max(m_p.bancoLido, 0);
    const QDateTime dtLido = m_p.dtLido.isValid() ? m_p.dtLido : Data1980();
    const QDateTime dtEscritaAntes = m_p.dtEscrita.isValid() ? m_p.dtEscrita : Data1980();
    const bool bancos = m_g.bancos > 1;
    m_prox = m_g.ei;
    m_banco = 0;
    m_novo = true;

    m_a.lendo(lido, bancoLido, true);
    if (bancos && !m_a.selecionaBanco(bancoLido))
        return false;
    const auto recLido = leComRegra(lido, m_g.registrosPorRegistro);
    if (!recLido)
        return false;
    m_a.registroDaPosicao(0, *recLido, InstantePosicao(*recLido, true));
    if (const auto t = InstantePosicao(*recLido, true)) {
        if (MesmoInstante(*t, dtLido)) {
            m_prox = lido;
            m_banco = bancoLido;
            // No write pointer stored since the last position: the pass that stored it
            // was stopped before the end of the ring, and goes on there.
            m_continuaPasso = m_p.escrita < m_g.ei;
            m_ateEscrita = !m_continuaPasso
                           && ((lido < m_escrita && m_bancoEscrita == bancoLido) || bancoLido < m_bancoEscrita);
        } else {
            // Overwritten or erased since: the area is read from its start.
            m_prox = m_g.ei;
            m_banco = 0;
            m_ateEscrita = false;
        }
    } else {
        if (m_escrita < lido) {
            m_prox = m_g.ei;
            m_banco = 0;
        } else {
            m_prox = lido;
            m_banco = bancoLido;
        }
        m_ateEscrita = true;
    }

    m_a.lendo(m_escrita, m_bancoEscrita, false);
    if (bancos && !m_a.selecionaBanco(m_bancoEscrita))
        return false;
    const auto recEscrita = leComRegra(m_escrita, m_g.registrosPorRegistro);
    if (!recEscrita)
        return false;
    m_a.registroDaPosicao(1, *recEscrita, InstantePosicao(*recEscrita, true));
    if (const auto t = InstantePosicao(*recEscrita, true)) {
        if (MesmoInstante(*t, dtEscritaAntes) && m_escrita == m_p.escrita
            && m_bancoEscrita == m_p.bancoEscrita)
            m_novo = false;
        else
            m_dtEscrita = *t;
    }

    m_prox = std::max(std::min(m_g.ei + m_g.qr, m_prox), m_g.ei);
    if (m_o.lerTudo) {
        m_prox = m_g.ei;
        m_banco = 0;
        m_ateEscrita = false;
    } else {
        m_banco = std::max(std::min(m_banco, m_g.bancos - 1), 0);
    }
    m_bancoPendente = bancos;
    return true;
}

bool PercursoMemoria::inicioSimples()
{
    const bool harmonicos = m_o.area == AreaColeta::Harmonicos;
    m_novo = true;
    if (m_p.lido >= m_g.ei) {
        const QDateTime dtLido = m_p.dtLido.isValid() ? m_p.dtLido : Data1980();
        const QDateTime dtEscritaAntes = m_p.dtEscrita.isValid() ? m_p.dtEscrita : Data1980();
        m_a.lendo(m_p.lido, 0, true);
        const auto recLido = leComRegra(m_p.lido, harmonicos ? 64 : m_g.registrosPorRegistro);
        if (!recLido)
            return false;
        m_a.registroDaPosicao(0, *recLido, InstantePosicao(*recLido, false));
        if (const auto t = InstantePosicao(*recLido, false)) {
            if (MesmoInstante(*t, dtLido)) {
                m_prox = m_p.lido;
                m_continuaPasso = m_p.escrita < m_g.ei;
                m_ateEscrita = !m_continuaPasso && m_escrita >= m_p.lido;
            } else {
                m_prox = m_g.ei;
                m_ateEscrita = false;
            }
        } else {
            m_prox = m_escrita < m_p.lido ? m_g.ei : m_p.lido;
            m_ateEscrita = true;
        }
        m_a.lendo(m_escrita, 0, false);
        const auto recEscrita = leComRegra(m_escrita, harmonicos ? 32 : m_g.registrosPorRegistro);
        if (!recEscrita)
            return false;
        const auto t = InstantePosicao(*recEscrita, false);
        m_a.registroDaPosicao(1, *recEscrita, t);
        if (t && MesmoInstante(*t, dtEscritaAntes) && m_escrita == m_p.escrita)
            m_novo = false;
        else if (t)
            m_dtEscrita = *t;
    } else {
        // No position yet: the whole ring, up to its end. The device's write address is
        // still the one stored afterwards, so the next run starts from the newest record.
        m_prox = m_g.ei;
        m_limite = m_g.ei + m_g.qr;
        m_ateEscrita = true;
        // The write address holds the newest harmonic record: erased there, the device
        // has recorded none yet, and the rest of the ring is not read.
        if (harmonicos && !m_o.lerTudo) {
            m_a.lendo(m_escrita, 0, false);
            const auto recEscrita = leComRegra(m_escrita, 32);
            if (!recEscrita)
                return false;
            m_nadaGravado = RegistroApagado(*recEscrita);
        }
    }
    m_prox = std::max(std::min(m_g.ei + m_g.qr, m_prox), m_g.ei);
    if (m_o.lerTudo) {
        m_prox = m_g.ei;
        m_ateEscrita = false;
    }
    return true;
}

PercursoMemoria::Fim PercursoMemoria::executa()
{
    if (m_o.area == AreaColeta::Harmonicos && m_g.bancos > 1)
        return lacoBancosHarmonicos();
    const bool ok = m_o.area == AreaColeta::Medidas ? inicioMedidas() : inicioSimples();
    if (!ok)
        return m_falha.isEmpty() ? Fim::Parado : Fim::Falhou;
    // The operator who asks for the whole memory gets it even when nothing is new.
    if (!m_novo && !m_o.lerTudo)
        return Fim::SemNovidade;
    m_novo = true;
    if (m_nadaGravado)
        return descarrega(true) ? Fim::Terminou : Fim::Falhou;
    return laco();
}

void PercursoMemoria::anota(int endereco, int banco, const QDateTime& instante)
{
    if (endereco == m_escrita && banco == m_bancoEscrita && !m_dtEscrita.isValid())
        m_dtEscrita = instante;
    // Past the write address the ring holds older records: the position stays on the
    // newest one, so the next run finds it unchanged and reads only what came after.
    if (m_passouEscrita)
        return;
    PosicaoSalva p;
    p.endereco = endereco;
    p.banco = banco;
    p.instante = instante;
    m_candidata = p;
    if (endereco == m_escrita && banco == m_bancoEscrita)
        m_passouEscrita = true;
}

bool PercursoMemoria::descarrega(bool comPonteiro)
{
    const bool mudou = m_candidata
                       && (!m_salva || m_salva->endereco != m_candidata->endereco
                           || m_salva->banco != m_candidata->banco);
    if (m_pendentes.isEmpty() && !comPonteiro && !mudou)
        return true;
    PosicaoSalva p = m_candidata.value_or(PosicaoSalva{});
    if (!m_candidata && comPonteiro && m_o.area != AreaColeta::Medidas) {
        // Nothing in the area carried an instant: the next run starts at the write address
        // instead of reading the whole empty ring again.
        p.endereco = m_escrita;
        p.banco = 0;
        p.instante = m_dtEscrita;
    }
    p.comPonteiro = comPonteiro;
    p.passoPorTerminar = !comPonteiro && passoPorTerminar();
    p.escrita = m_escrita;
    p.bancoEscrita = m_bancoEscrita;
    p.dtEscrita = m_dtEscrita;
    const bool ok = m_a.grava(m_pendentes, p);
    m_pendentes.clear();
    m_pedidosPendentes = 0;
    if (!ok) {
        if (m_falha.isEmpty())
            m_falha = QStringLiteral("gravacao");
        return false;
    }
    m_salva = p;
    return true;
}

// The walk ends where a stop found it: what was read is stored first.
PercursoMemoria::Fim PercursoMemoria::parado()
{
    return descarrega(false) ? Fim::Parado : Fim::Falhou;
}

// The walk ends on a failed request: what was read before it is stored.
PercursoMemoria::Fim PercursoMemoria::falhou(const QString& motivo)
{
    m_falha = motivo;
    descarrega(false);
    return Fim::Falhou;
}

// A request's tries are over: a Fim when they gave nothing (a stop, or a failure at the
// address).
std::optional<PercursoMemoria::Fim> PercursoMemoria::semDados(bool parou, bool leu, int endereco)
{
    if (parou)
        return parado();
    if (leu)
        return std::nullopt;
    if (m_a.parar())
        return parado();
    return falhou(QStringLiteral("leitura %1").arg(endereco));
}

// Selects the bank m_banco; a Fim when the walk ends there.
std::optional<PercursoMemoria::Fim> PercursoMemoria::selecionaBanco()
{
    if (m_a.selecionaBanco(m_banco))
        return std::nullopt;
    if (m_a.parar())
        return parado();
    return falhou(QStringLiteral("banco %1").arg(m_banco));
}

// The banked harmonic memory of a KM8700R in mode 4 (a portable recording of harmonics
// only) is read whole, bank after bank from the start of the ring, with no position check:
// the recording is taken as a whole and the memory erased afterwards. The last bank is
// not read (the device keeps it apart from the recording).
PercursoMemoria::Fim PercursoMemoria::lacoBancosHarmonicos()
{
    const int bytes = m_g.bytesRegistro();
    const PoliticaTentativas politica = PoliticaTentativas::Vezes(std::max(1, m_o.tentativas));
    for (m_banco = 0; m_banco < m_g.bancos - 1; ++m_banco) {
        if (m_a.parar())
            return parado();
        if (const auto fim = selecionaBanco())
            return *fim;
        for (int a = m_g.ei; a <= m_g.ei + m_g.qr; ++a) {
            int k = 1;
            std::optional<QByteArray> dados;
            m_a.lendo(a, m_banco, false);
            const FimTentativas tentativas = TentaLeitura(m_a, politica, m_g, a, k, false, dados);
            if (const auto fim = semDados(tentativas.parado, dados.has_value(), a))
                return *fim;
            dados = dados->left(bytes);
            ++m_lidos;
            // The banks read, all but the last.
            m_a.avancou(m_lidos, (m_g.bancos - 1) * (m_g.qr + 1));
            if (const auto inst = InstanteRegistro(*dados, 1)) {
                m_pendentes.append(*dados);
                PosicaoSalva p;
                p.endereco = a;
                p.banco = m_banco;
                p.instante = *inst;
                m_candidata = p;
            }
            if (++m_pedidosPendentes >= std::max(1, m_o.pedidosPorGravacao) && !descarrega(false))
                return Fim::Falhou;
        }
    }
    return descarrega(true) ? Fim::Terminou : Fim::Falhou;
}

int PercursoMemoria::registrosDoPedido(int porPedido)
{
    const int n = m_pedidosBloco++;
    if (!m_o.servidorAtivo || porPedido <= 1)
        return porPedido;
    return n < 7 ? n + 1 : 3 + (n - 7) % 5;
}

PercursoMemoria::Fim PercursoMemoria::laco()
{
    const bool medidas = m_o.area == AreaColeta::Medidas;
    const int porPedido = medidas && !m_o.umPorPedido ? std::max(1, m_o.registrosPorPedido) : 1;
    for (;;) {
        if (m_a.parar())
            return parado();
        if (m_bancoPendente) {
            if (const auto fim = selecionaBanco())
                return *fim;
            m_bancoPendente = false;
        }
        int k = 0;
        QByteArray dados;
        m_a.lendo(m_prox, m_banco, false);
        if (const auto fim = leBloco(porPedido, k, dados))
            return *fim;
        const int n = std::min<int>(k, dados.size() / m_g.bytesRegistro());
        const Bloco bloco = percorreBloco(dados, n);
        m_lidos += n;
        m_a.avancou(m_lidos, m_g.qr * m_g.bancos);
        ++m_pedidosPendentes;
        ++m_pedidosOcorre;
        if (bloco.fimArea || (medidas ? avancaMedidas(n, bloco) : avancaSimples()))
            return descarrega(true) ? Fim::Terminou : Fim::Falhou;
        if (m_pedidosPendentes >= std::max(1, m_o.pedidosPorGravacao) && !descarrega(false))
            return Fim::Falhou;
    }
}

// One block request at m_prox with its tries: a failed block is asked again one record
// shorter, and the active server's relay is told of every failed try that another follows.
// k: the records of the request that answered; a Fim when the walk ends here.
std::optional<PercursoMemoria::Fim> PercursoMemoria::leBloco(int porPedido, int& k, QByteArray& dados)
{
    k = std::max(1, std::min(registrosDoPedido(porPedido), m_g.ei + m_g.qr - m_prox + 1));
    PoliticaTentativas politica = PoliticaTentativas::Vezes(std::max(1, m_o.tentativas));
    politica.entreTentativas = [&](int) {
        if (m_o.servidorAtivo)
            m_a.tentativaFalhou();
    };
    std::optional<QByteArray> lidos;
    const FimTentativas tentativas = TentaLeitura(m_a, politica, m_g, m_prox, k, true, lidos,
                                                  [this](const QByteArray& d, int n) { return cabe(d, n); });
    if (const auto fim = semDados(tentativas.parado, lidos.has_value(), m_prox))
        return fim;
    dados = *lidos;
    return std::nullopt;
}

// Whether the records of a block read at m_prox fit where they were asked: no record with
// an instant is one the walk has already read at another address. An answer to another
// request of the same shape (a late answer, a repeat) holds the records of that request's
// addresses, read before or read since; a memory never holds one record twice.
bool PercursoMemoria::cabe(const QByteArray& dados, int k) const
{
    const int bytes = m_g.bytesRegistro();
    const int n = std::min<int>(k, int(dados.size() / bytes));
    for (int i = 0; i < n; ++i) {
        const QByteArray rec = dados.mid(i * bytes, bytes);
        if (!InstanteRegistroMs(rec, 1))
            continue;
        const auto visto = m_vistos.constFind(rec);
        if (visto != m_vistos.constEnd() && *visto != Lugar(m_banco, m_prox + i))
            return false;
    }
    return true;
}

void PercursoMemoria::anotaVisto(const QByteArray& rec, int banco, int endereco)
{
    if (InstanteRegistroMs(rec, 1))
        m_vistos.insert(rec, Lugar(banco, endereco));
}

// The n records of a block read at m_prox: those with an instant wait to be stored and
// move the position; an erased one may end the area, jump over a long run of erased
// records, or move to the next bank.
PercursoMemoria::Bloco PercursoMemoria::percorreBloco(const QByteArray& dados, int n)
{
    const bool medidas = m_o.area == AreaColeta::Medidas;
    const bool bancos = m_g.bancos > 1;
    const int bytes = m_g.bytesRegistro();
    const int bancoBloco = m_banco;
    Bloco b;
    int ultimoA = -1;
    qint64 ultimoMs = 0;
    for (int i = 0; i < n; ++i) {
        const QByteArray rec = dados.mid(i * bytes, bytes);
        const int a = m_prox + i;
        const auto inst = InstanteRegistroMs(rec, 1);
        if (!inst) {
            if (m_o.area == AreaColeta::Harmonicos || m_o.lerTudo)
                continue;
            if (!medidas) {
                // The first erased record at or past the write address: nothing newer.
                if (a >= m_escrita && (m_ateEscrita || m_continuaPasso)) {
                    b.fimArea = true;
                    break;
                }
                continue;
            }
            if (bancos) {
                ++m_vazios;
                const bool ultimo = bancoBloco >= m_g.bancos - 1;
                if (m_vazios > 255 && !ultimo && !b.saltoBanco) {
                    m_banco = bancoBloco + 1;
                    m_bancoPendente = true;
                    m_vazios = 0;
                    b.saltoBanco = true;
                } else if (m_vazios > 255 || (a >= m_escrita && ultimo && m_ateEscrita)) {
                    if (m_a.gravou() || !m_pendentes.isEmpty()) {
                        b.fimArea = true;
                        break;
                    }
                    m_vazios = 0;
                    b.saltoFim = true;
                    break;
                }
            } else {
                if (a >= m_escrita && (m_ateEscrita || m_continuaPasso)) {
                    b.fimArea = true;
                    break;
                }
                // Each erased record counts one; a long run of them is jumped over.
                if (++m_vazios > 255) {
                    m_vazios = 0;
                    b.extra = 256 - n;
                    break;
                }
            }
            continue;
        }
        m_vazios = 0;
        anotaVisto(rec, bancoBloco, a);
        m_pendentes.append(rec);
        if (a == m_escrita && bancoBloco == m_bancoEscrita)
            anota(a, bancoBloco, DeMsParede(*inst));
        else {
            ultimoA = a;
            ultimoMs = *inst;
        }
    }
    if (ultimoA >= 0)
        anota(ultimoA, bancoBloco, DeMsParede(ultimoMs));
    return b;
}

// The measurement ring after a block of n records: the next address and bank, the wraps;
// true when the walk has read all it is to read.
bool PercursoMemoria::avancaMedidas(int n, const Bloco& b)
{
    const bool bancos = m_g.bancos > 1;
    const int fimAnel = m_g.ei + m_g.qr;
    bool sai = false;
    if (b.saltoBanco) {
        m_prox = m_g.ei;
        m_lidosVolta = 0;
    } else if (b.saltoFim) {
        m_prox = fimAnel + 1;
        m_lidosVolta = m_g.qr + 1;
    } else {
        m_prox += n + b.extra;
        m_lidosVolta += n + b.extra;
    }
    if (m_lidosVolta > m_g.qr) {
        // A whole ring read in this bank.
        if (!bancos) {
            sai = true;
        } else if (m_banco >= m_g.bancos - 1) {
            if (m_ateEscrita) {
                sai = true;
            } else {
                m_banco = 0;
                m_prox = m_g.ei;
                m_bancoPendente = true;
                m_lidosVolta = 0;
                m_ateEscrita = true;
            }
        } else {
            ++m_banco;
            m_prox = m_g.ei;
            m_bancoPendente = true;
            m_lidosVolta = 0;
        }
    }
    if (!sai && m_ateEscrita) {
        if (m_o.lerTudo)
            sai = true;
        else if (m_prox > m_limite && m_banco == m_bancoEscrita)
            sai = true;
    }
    if (!sai && m_prox > fimAnel) {
        m_prox = m_g.ei;
        if (bancos) {
            if (++m_banco > m_g.bancos - 1) {
                m_banco = 0;
                m_ateEscrita = true;
            }
            m_bancoPendente = true;
            m_lidosVolta = 0;
        } else {
            m_ateEscrita = true;
        }
    }
    if (m_lidos > m_g.qr * m_g.bancos + 50)
        sai = true;
    return sai;
}

// The occurrence and harmonic rings (one record a request) after a block: the next
// address and the wrap; true when the walk has read all it is to read.
bool PercursoMemoria::avancaSimples()
{
    ++m_prox;
    if (m_pedidosOcorre > m_g.qr || (m_ateEscrita && m_prox > m_limite))
        return true;
    if (m_prox > m_g.ei + m_g.qr) {
        m_prox = m_g.ei;
        m_ateEscrita = true;
    }
    return false;
}

}  // namespace Coleta
