#include "RegraResposta.h"

#include "Quadros.h"

#include <algorithm>
#include <limits>

namespace {

// The longest RTU frame, and what a try keeps of bytes that are no answer before dropping
// the oldest.
constexpr int kMaiorQuadro = 256;
constexpr int kMaiorEntrada = 4 * kMaiorQuadro;
// Requests with tries still owed, and frames seen, kept at most (the oldest go first;
// both also go once past their horizon).
constexpr size_t kMaisPedidos = 64;
constexpr size_t kMaisVistos = 256;
// The answers whose times tell how long the device takes, and the least an answer that
// may be a replay is held beyond that time.
constexpr size_t kLatencias = 16;
constexpr qint64 kMargemRetencaoMs = 20;
// And the line must have been quiet this long since the last bytes came: a late thread or
// device sends its frames in a burst, the replay first.
constexpr qint64 kSilencioRetencaoMs = 30;

bool CrcBom(const QByteArray& q)
{
    const int n = int(q.size());
    if (n < 4)
        return false;
    const long crc = CalculaCRC16(q.left(n - 2));
    return quint8(q[n - 2]) == ((crc >> 8) & 0xFF) && quint8(q[n - 1]) == (crc & 0xFF);
}

bool FuncaoOuExcecao(int fn, int funcao)
{
    return fn == funcao || fn == FuncaoExcecao1(funcao) || fn == FuncaoExcecao2(funcao);
}

// A whole answer to a request of this address, function and byte count (-1: any) at
// offset i: its length, or 0.
int RespostaEm(const QByteArray& buf, int i, quint8 endereco, int funcao, int conta)
{
    if (i + 5 > buf.size() || quint8(buf[i]) != endereco)
        return 0;
    const int fn = quint8(buf[i + 1]);
    if (!FuncaoOuExcecao(fn, funcao))
        return 0;
    if (fn == funcao && conta >= 0 && quint8(buf[i + 2]) != conta)
        return 0;
    const QByteArray resto = buf.mid(i);
    const int n = TamanhoRespostaRtu(resto, funcao);
    if (n < 5 || n > kMaiorQuadro || resto.size() < n)
        return 0;
    return CrcBom(resto.left(n)) ? n : 0;
}

// A whole frame of whatever address and function at offset i: its length, or 0.
int QuadroEm(const QByteArray& buf, int i)
{
    const int resto = int(buf.size()) - i;
    if (resto < 5)
        return 0;
    for (int n : {5, 8, quint8(buf[i + 2]) + 5, 6, 7})
        if (n <= resto && n <= kMaiorQuadro && CrcBom(buf.mid(i, n)))
            return n;
    return 0;
}

int ContaDe(const QByteArray& q) { return q.size() > 2 ? quint8(q[2]) : -1; }

} // namespace

void RegraResposta::esquece()
{
    const qint64 espera = esperaMs_;
    const long ruido = ruido_;
    *this = RegraResposta(espera);
    ruido_ = ruido;
}

bool RegraResposta::formaPropria(const QByteArray& q) const
{
    return q.size() >= 5 && quint8(q[0]) == atual_.endereco && FuncaoOuExcecao(quint8(q[1]), atual_.funcao)
           && (excecao(q) || atual_.conta < 0 || ContaDe(q) == atual_.conta);
}

bool RegraResposta::excecao(const QByteArray& q) const
{
    return q.size() >= 2 && quint8(q[1]) != atual_.funcao;
}

qint64 RegraResposta::janelaCurta() const
{
    return std::min(std::max(esperaMs_, atrasoMaior_) + esperaMs_ / 8, horizonte());
}

// A request of the same address and function whose answer never came may send any answer
// of the shape until the horizon of its last try; one whose answer came sends the same
// bytes again, or an exception it met on a try that went unanswered, until then too, and
// anything of the shape during a short window after its first try (a device whose values
// changed between two tries).
qint64 RegraResposta::bloqueio(const Pedido& p, const QByteArray& q) const
{
    if (p.quadro == atual_.quadro || p.endereco != atual_.endereco || p.funcao != atual_.funcao || !p.devendo())
        return 0;
    const bool exc = excecao(q);
    if (!exc && p.conta >= 0 && ContaDe(q) != p.conta)
        return 0;
    // A frame that took an exception (a busy device) may still send the data of another of
    // its tries, as late as an answer never came.
    if (p.resposta.isEmpty() || excecao(p.resposta) || exc || q == p.resposta)
        return p.envios.back() + horizonte();
    return p.envios.front() + janelaCurta();
}

qint64 RegraResposta::bloqueioTotal(const Pedido& p) const
{
    if (p.quadro == atual_.quadro || p.endereco != atual_.endereco || p.funcao != atual_.funcao || !p.devendo())
        return 0;
    if (p.conta >= 0 && atual_.conta >= 0 && p.conta != atual_.conta)
        return 0;
    return p.resposta.isEmpty() || excecao(p.resposta) ? p.envios.back() + horizonte()
                                                        : p.envios.front() + janelaCurta();
}

// Another frame that got its answer sends the same bytes again, or an exception, late.
bool RegraResposta::explica(const Pedido& p, const QByteArray& q) const
{
    return !p.resposta.isEmpty() && (excecao(q) || q == p.resposta);
}

RegraResposta::Origem RegraResposta::origem(const QByteArray& q, qint64 envio, QByteArray* dono) const
{
    Origem o = Origem::Livre;
    QList<QByteArray> explicam;
    for (const Pedido& p : passados_) {
        if (bloqueio(p, q) <= envio)
            continue;
        if (!explica(p, q))
            return Origem::Duvida;
        o = Origem::Explicada;
        explicam.append(p.quadro);
        if (dono)
            *dono = p.quadro;
    }
    // The same bytes seen lately for another frame are held against the request three and
    // a half waits from when they were seen when they are a copy nobody took (a late answer
    // that came in another's try or between tries, however far a device's queue pushed it)
    // or the answer of a frame that still owes tries (its copies may follow). The answer
    // another read took, owing nothing, is either this read's own with the same values (a
    // memory whose records repeat, blocks never written) or a replay of that read's: held
    // a while on a line that never replayed, in doubt on one that did.
    bool igual = false;
    for (const Quadro& v : vistos_recentes_) {
        if (v.bytes != q || !outroQuadro(v) || v.em + repeticao() <= envio || explicam.contains(v.dono))
            continue;
        const bool deQuemDeve = std::any_of(passados_.begin(), passados_.end(), [&](const Pedido& p) {
            return bloqueio(p, q) > 0 && (p.resposta.isEmpty() || p.resposta == q || excecao(q));
        });
        if (v.dono.isEmpty() || deQuemDeve)
            return Origem::Duvida;
        igual = true;
    }
    if (o != Origem::Explicada && ecoDuvidoso(q))
        return Origem::Duvida;
    if (igual && o == Origem::Livre)
        return repete_ ? Origem::Duvida : Origem::Igual;
    return o;
}

bool RegraResposta::doProprioQuadro(const QList<QByteArray>& de) const
{
    return !de.isEmpty() && std::all_of(de.begin(), de.end(), [&](const QByteArray& f) { return f == atual_.quadro; });
}

bool RegraResposta::ecoDuvidoso(const QByteArray& q) const
{
    return repete_ && !eco_.isEmpty() && q == eco_;
}

bool RegraResposta::copiaDeTomada(const QByteArray& q) const
{
    if (q.size() < 3)
        return false;
    // An answer of the request's own shape after its first try may be its own.
    if (!atual_.envios.isEmpty() && formaPropria(q))
        return false;
    // A request of q's shape that owes tries may still send its answer.
    const bool devida = std::any_of(passados_.begin(), passados_.end(), [&](const Pedido& p) {
        return p.devendo() && p.endereco == quint8(q[0]) && FuncaoOuExcecao(quint8(q[1]), p.funcao);
    });
    if (devida)
        return false;
    return std::any_of(vistos_recentes_.begin(), vistos_recentes_.end(),
                       [&](const Quadro& v) { return !v.dono.isEmpty() && v.bytes == q; });
}

bool RegraResposta::formaRecente(const QByteArray& q) const
{
    return std::any_of(formas_.begin(), formas_.end(), [&](const Forma& f) {
        return q.size() > 2 && quint8(q[0]) == f.endereco && quint8(q[1]) == f.funcao
               && (f.conta < 0 || ContaDe(q) == f.conta);
    });
}

// Frames seen since the request's first try, or during a try of its frame, may be its own.
bool RegraResposta::outroQuadro(const Quadro& v) const
{
    return v.dono != atual_.quadro && v.durante != atual_.quadro && v.ordem < ordemInicio_;
}

void RegraResposta::anotaVisto(const QByteArray& q, qint64 em, const QByteArray& dono)
{
    // The late answer of a request that got its own tells how late the device can be; not
    // the same bytes during a later request of that frame, which may be that request's own.
    const bool mesmoQuadroEmCurso = emPedido_ && inicioPedido_ >= 0;
    for (const Pedido& p : passados_)
        if (p.devendo() && !p.resposta.isEmpty() && p.resposta == q
            && !(mesmoQuadroEmCurso && p.quadro == atual_.quadro))
            atrasoMaior_ = std::max(atrasoMaior_, std::min(em - p.envios.front(), horizonte()));
    ultimoDaLinha_ = {q, ordem_, false, {}};
    if (!dono.isEmpty())
        ultimoDaLinha_.de.append(dono);
    if (emTentativa_)
        ultimoDaLinha_.de.append(atual_.quadro);
    for (const Pedido& p : passados_)
        if (p.resposta == q
            || (p.resposta.isEmpty() && p.devendo() && q.size() > 2 && quint8(q[0]) == p.endereco
                && FuncaoOuExcecao(quint8(q[1]), p.funcao) && (p.conta < 0 || ContaDe(q) == p.conta)))
            ultimoDaLinha_.de.append(p.quadro);
    vistos_recentes_.push_back({q, em, dono, emTentativa_ ? atual_.quadro : QByteArray(), ordem_++});
    if (vistos_recentes_.size() > kMaisVistos)
        vistos_recentes_.pop_front();
}

void RegraResposta::contaCopia(const QByteArray& q)
{
    // On a line that replays, a copy may be a replay and the earlier try's own answer
    // still to come.
    if (repete_ || excecao(q))
        return;
    for (Pedido& p : passados_)
        if (p.devendo() && !p.resposta.isEmpty() && p.resposta == q && p.quadro != atual_.quadro) {
            ++p.copias;
            return;
        }
}

void RegraResposta::esqueceVencidos(qint64 agora)
{
    std::erase_if(passados_, [&](const Pedido& p) { return p.envios.back() + horizonte() < agora; });
    std::erase_if(vistos_recentes_, [&](const Quadro& v) { return v.em + repeticao() < agora; });
    std::erase_if(formas_, [&](const Forma& f) { return f.ate < agora; });
}

void RegraResposta::comeca(const QByteArray& quadro, int conta)
{
    if (emPedido_)
        termina();
    atual_ = Pedido{};
    atual_.quadro = quadro;
    atual_.endereco = quadro.isEmpty() ? 0 : quint8(quadro[0]);
    atual_.funcao = quadro.size() > 1 ? quint8(quadro[1]) : 0;
    atual_.conta = conta;
    emPedido_ = true;
    emTentativa_ = false;
    inicioPedido_ = -1;
    ordemInicio_ = std::numeric_limits<long>::max();
    tomada_.clear();
    retida_.clear();
    aConfirmar_.clear();
    duvidosos_.clear();
    duvidas_ = 0;
    atrasadas_ = 0;
    buf_.clear();
    restante_.clear();
    eco_.clear();
    houveEco_ = false;
}

qint64 RegraResposta::quietaAte() const
{
    qint64 ate = 0;
    for (const Pedido& p : passados_) {
        ate = std::max(ate, bloqueioTotal(p));
        for (const QByteArray& q : duvidosos_)
            ate = std::max(ate, bloqueio(p, q));
    }
    for (const Quadro& v : vistos_recentes_)
        if (outroQuadro(v) && duvidosos_.contains(v.bytes))
            ate = std::max(ate, v.em + repeticao());
    // After an echo the device's own answer is let come, so that the next echo is its.
    if (houveEco_ && !atual_.envios.isEmpty())
        ate = std::max(ate, atual_.envios.back() + retencao());
    return ate;
}

void RegraResposta::enviou(qint64 em)
{
    if (inicioPedido_ < 0) {
        inicioPedido_ = em;
        ordemInicio_ = ordem_;
    }
    esqueceVencidos(em);
    ruido_ += buf_.size();
    buf_.clear();
    atual_.envios.append(em);
    // Four different answers taken, and none of them seen again for as long as a repeat
    // could come: the line does not replay (a repeater repeats every answer).
    if (!repete_ && !semReplay_ && distintas_.size() >= kDistintasParaProva
        && distintas_.back() + repeticao() <= em)
        semReplay_ = true;
    // What an echoing repeater may send first in this try: the line's last frame, when it
    // came before the request began or was met as an echo since.
    if (ultimoDaLinha_.ordem >= 0 && (ultimoDaLinha_.ordem < ordemInicio_ || ultimoDaLinha_.eco)
        && !doProprioQuadro(ultimoDaLinha_.de)) {
        eco_ = ultimoDaLinha_.bytes;
        ecoDe_ = ultimoDaLinha_.de;
    } else {
        eco_.clear();
    }
    tardiaNaTentativa_ = false;
    explicadas_.clear();
    retida_.clear();
    formas_.push_back({atual_.endereco, atual_.funcao, atual_.conta, em + horizonte()});
    if (formas_.size() > kMaisVistos)
        formas_.pop_front();
    emTentativa_ = true;
}

RegraResposta::Decisao RegraResposta::chegou(const QByteArray& bytes, qint64 em)
{
    vistos_.clear();
    buf_ += bytes;
    if (!emTentativa_) {
        // Between tries: whole frames are seen (a later request may meet their repeats),
        // nothing is taken; what can start no frame is noise.
        int i = 0, fim = 0;
        while (i < buf_.size()) {
            const int n = QuadroEm(buf_, i);
            if (n == 0) {
                ++i;
                continue;
            }
            ruido_ += i - fim;
            const QByteArray q = buf_.mid(i, n);
            if (emPedido_ && (formaPropria(q) || formaRecente(q)))
                ++atrasadas_;
            if (copiaDeTomada(q))
                repete_ = true;
            vistos_.append({Visto::Alheio, q});
            anotaVisto(q, em, {});
            contaCopia(q);
            i += n;
            fim = i;
        }
        buf_.remove(0, fim);
        if (buf_.size() > kMaiorQuadro) {
            ruido_ += buf_.size() - kMaiorQuadro;
            buf_ = buf_.right(kMaiorQuadro);
        }
        return Decisao::Aguarda;
    }
    if (!bytes.isEmpty())
        ultimaChegada_ = em;
    // During a try: the answers of the request's shape wherever they start; what comes
    // before each is another's frame or noise.
    QList<QByteArray> candidatas;
    for (int i = 0; i < buf_.size();) {
        int n = RespostaEm(buf_, i, atual_.endereco, atual_.funcao, atual_.conta);
        if (n > 0) {
            candidatas.append(buf_.mid(i, n));
        } else if ((n = QuadroEm(buf_, i)) > 0) {
            // The answer of another request of this device and function: a late one.
            if (formaRecente(buf_.mid(i, n))) {
                ++atrasadas_;
                tardiaNaTentativa_ = true;
            }
            if (copiaDeTomada(buf_.mid(i, n)))
                repete_ = true;
            vistos_.append({Visto::Alheio, buf_.mid(i, n)});
            anotaVisto(buf_.mid(i, n), em, {});
        } else {
            ++i;
            continue;
        }
        ruido_ += i;
        buf_.remove(0, i + n);
        i = 0;
    }
    if (buf_.size() > kMaiorEntrada) {
        ruido_ += buf_.size() - kMaiorEntrada;
        buf_ = buf_.right(kMaiorEntrada);
    }
    const qint64 envio = atual_.envios.back();
    if (candidatas.isEmpty()) {
        // The held answer is taken once nothing else came for as long as the device
        // ever took, on a line that never replayed.
        if (!retida_.isEmpty() && podeSoltar(em))
            return solta();
        return Decisao::Aguarda;
    }
    // The late answers of frames that got theirs are dropped (and the try goes on); two
    // different answers left, or one that could be another's, are in doubt. Another read's
    // answer owing nothing is held while the request's own may still come.
    QList<QByteArray> proprias, iguais;
    if (!retida_.isEmpty())
        iguais.append(retida_);
    bool duvida = false;
    for (const QByteArray& q : candidatas) {
        // The bytes held in an earlier try and asked again, come again: a replay comes once,
        // so they are the read's own.
        if (!aConfirmar_.isEmpty() && q == aConfirmar_ && !repete_) {
            if (!proprias.contains(q))
                proprias.append(q);
            continue;
        }
        QByteArray dono;
        const Origem o = origem(q, envio, &dono);
        if (o == Origem::Explicada) {
            ++atrasadas_;
            tardiaNaTentativa_ = true;
            if (!excecao(q) && !explicadas_.contains(q))
                explicadas_.append(q);
            vistos_.append({Visto::Duvidoso, q});
            anotaVisto(q, em, dono);
            contaCopia(q);
            continue;
        }
        if (o == Origem::Igual) {
            if (!iguais.contains(q))
                iguais.append(q);
            continue;
        }
        duvida = duvida || o == Origem::Duvida || (!proprias.isEmpty() && q != proprias.first());
        proprias.append(q);
    }
    // Another answer beside a copy of another read's: that copy was a replay.
    if (!iguais.isEmpty() && (!proprias.isEmpty() || iguais.size() > 1))
        repete_ = true;
    // On a line shown not to replay, another read's bytes are this read's own with the same
    // values.
    if (proprias.isEmpty() && iguais.size() == 1 && semReplay_ && !repete_)
        return toma(iguais, em, false);
    if (proprias.isEmpty() && iguais.size() == 1 && !repete_) {
        if (retida_.isEmpty()) {
            retida_ = iguais.first();
            retidaEm_ = em;
            retidaAte_ = envio + retencao();
        }
        return podeSoltar(em) ? solta() : Decisao::Aguarda;
    }
    // The copies are a replay's: seen, nobody's.
    for (const QByteArray& q : iguais) {
        vistos_.append({Visto::Duvidoso, q});
        anotaVisto(q, q == retida_ ? retidaEm_ : em, {});
    }
    retida_.clear();
    if (proprias.isEmpty() && iguais.isEmpty())
        return Decisao::Aguarda;
    if (!duvida && !proprias.isEmpty())
        return toma(proprias, em, false);
    ++duvidas_;
    for (const QByteArray& q : proprias) {
        vistos_.append({Visto::Duvidoso, q});
        const bool eco = ecoDuvidoso(q);
        anotaVisto(q, em, {});
        if (eco) {
            ultimoDaLinha_.eco = true;
            ultimoDaLinha_.de = ecoDe_;
            houveEco_ = true;
        }
    }
    for (const QByteArray& q : proprias + iguais)
        if (!duvidosos_.contains(q))
            duvidosos_.append(q);
    emTentativa_ = false;
    return Decisao::PerguntaDeNovo;
}

RegraResposta::Decisao RegraResposta::toma(const QList<QByteArray>& proprias, qint64 em, bool retida)
{
    tomada_ = proprias.first();
    atual_.resposta = tomada_;
    if (!semReplay_ && distintas_.size() < kDistintasParaProva && !respostasDistintas_.contains(tomada_)) {
        respostasDistintas_.append(tomada_);
        distintas_.push_back(em);
    }
    // The bytes asked again came alone again: the try they were held in had its answer. A
    // different answer shows they were a replay, and that try's own answer is still owed.
    if (!aConfirmar_.isEmpty() && tomada_ == aConfirmar_)
        ++atual_.copias;
    else if (!aConfirmar_.isEmpty())
        repete_ = true;
    // How long the device takes, from the last answers taken as they came (a reading that
    // ran late once ages out).
    if (!retida && !atual_.envios.isEmpty()) {
        latencias_.push_back(std::clamp(em - atual_.envios.back(), qint64(0), esperaMs_));
        if (latencias_.size() > kLatencias)
            latencias_.pop_front();
    }
    for (const QByteArray& q : proprias) {
        vistos_.append({Visto::Proprio, q});
        anotaVisto(q, em, atual_.quadro);
    }
    emTentativa_ = false;
    return Decisao::Toma;
}

qint64 RegraResposta::retencao() const
{
    const qint64 lat = latencias_.empty() ? esperaMs_ : *std::max_element(latencias_.begin(), latencias_.end());
    return std::min(esperaMs_, lat + std::max(lat, kMargemRetencaoMs));
}

RegraResposta::Decisao RegraResposta::soltaRetida()
{
    vistos_.clear();
    return solta();
}

bool RegraResposta::cabecaPropriaPendente() const
{
    for (int i = 0; i < buf_.size(); ++i)
        if (quint8(buf_[i]) == atual_.endereco
            && (i + 1 == buf_.size() || FuncaoOuExcecao(quint8(buf_[i + 1]), atual_.funcao)))
            return true;
    return false;
}

bool RegraResposta::podeSoltar(qint64 em) const
{
    return em >= retidaAte_ && em >= ultimaChegada_ + kSilencioRetencaoMs && !cabecaPropriaPendente();
}

RegraResposta::Decisao RegraResposta::solta()
{
    if (retida_.isEmpty())
        return Decisao::Aguarda;
    const QByteArray q = retida_;
    retida_.clear();
    // Nothing else came while the read's own answer could: the held bytes are another
    // read's replay or this read's own with the same values; which, no instant can tell (a
    // device or a line may be late once). The read is asked again at once: the same bytes
    // alone again are its own, another answer of its shape shows they were a replay.
    if (!repete_ && !cabecaPropriaPendente()) {
        if (q == aConfirmar_)
            return toma({q}, retidaEm_, true);
        aConfirmar_ = q;
        vistos_.append({Visto::Duvidoso, q});
        emTentativa_ = false;
        return Decisao::PerguntaDeNovo;
    }
    ++duvidas_;
    vistos_.append({Visto::Duvidoso, q});
    anotaVisto(q, retidaEm_, {});
    if (!duvidosos_.contains(q))
        duvidosos_.append(q);
    emTentativa_ = false;
    return Decisao::PerguntaDeNovo;
}

RegraResposta::Causa RegraResposta::fimDaEspera()
{
    // A try that met only another read's late answer, its own perhaps among them with the
    // same values: the next waits until that read can send those bytes no more.
    for (const QByteArray& q : std::as_const(explicadas_))
        if (!duvidosos_.contains(q))
            duvidosos_.append(q);
    explicadas_.clear();
    const bool alheia = std::any_of(vistos_recentes_.begin(), vistos_recentes_.end(),
                                    [&](const Quadro& v) { return v.em >= atual_.envios.back(); });
    emTentativa_ = false;
    restante_ = buf_;
    buf_.clear();
    // The request's head: the rest of it never came, or its CRC does not match.
    for (int i = 0; i + 1 < restante_.size(); ++i) {
        if (quint8(restante_[i]) != atual_.endereco || !FuncaoOuExcecao(quint8(restante_[i + 1]), atual_.funcao))
            continue;
        const QByteArray resto = restante_.mid(i);
        if (!excecao(resto) && atual_.conta >= 0 && resto.size() > 2 && ContaDe(resto) != atual_.conta)
            continue;
        ruido_ += i;
        restante_ = resto;
        const int n = TamanhoRespostaRtu(resto, atual_.funcao);
        return n >= 5 && resto.size() >= n ? Causa::Crc : Causa::Cortada;
    }
    ruido_ += restante_.size();
    if (!restante_.isEmpty())
        return Causa::Ruido;
    if (tardiaNaTentativa_)
        return Causa::Duvida;
    return alheia ? Causa::Alheia : Causa::SemResposta;
}

void RegraResposta::termina()
{
    if (!emPedido_)
        return;
    emPedido_ = false;
    emTentativa_ = false;
    if (atual_.devendo()) {
        passados_.push_back(atual_);
        if (passados_.size() > kMaisPedidos)
            passados_.pop_front();
    }
}
