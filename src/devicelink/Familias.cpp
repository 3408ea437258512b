#include "modComm.h"
#include "Tentativas.h"

#include <QRegularExpression>

namespace {

constexpr int kTxtIdentificacaoConcluida = 1510;
constexpr int kTxtAtualizandoRelogio = 6970;
constexpr int kTxtRelogioAcertado = 7010;
constexpr int kTxtLendoRelogio = 7020;
constexpr int kTxtRelogioLido = 7030;
// A clock read back after setting may differ by the time the writes took.
constexpr qint64 kToleranciaRelogioS = 5;

void mostraEstado(JanelaLink* form, int texto)
{
    if (form)
        form->DefinePainel(QStringLiteral("stat"), Link().texto(texto));
}

int byteEm(const QByteArray& d, int i) { return i < d.size() ? quint8(d[i]) : 0; }

// Text fields of an identification end up in the database and on screen.
bool imprimivel(const QByteArray& s)
{
    for (char c : s)
        if (quint8(c) < 0x20 || quint8(c) > 0x7E)
            return false;
    return true;
}

QString serieFamilia3(const QByteArray& d)
{
    return QStringLiteral("%1").arg(GeraLongLE(d.mid(4, 4)), 8, 10, QLatin1Char('0'));
}

bool selecionado()
{
    return !Link().vgRefSel.isEmpty() && !Link().vgSerieSel.isEmpty();
}

RespostaModBus leRelogioFamilia()
{
    ContextoLink& l = Link();
    switch (l.vgTipoEquip) {
    case 2:
        return ComandoModBus(nullptr, l.vgEnder, 3, 128, 4);
    case 3: {
        // Up to three reads: any answer ends them, an exception too; so does the stop
        // request, looked at after each read.
        RespostaModBus r;
        PoliticaTentativas politica = PoliticaTentativas::Vezes(3);
        politica.pararDepois = true;
        Tenta(politica, [&] { return l.abortado(); }, [&](int) {
            r = ComandoModBus(nullptr, l.vgEnder, 3, 300, 9);
            return r.estado != RespostaModBus::Falha ? ResultadoTentativa::Aceita : ResultadoTentativa::Repete;
        });
        return r;
    }
    default:
        return ComandoModBus(nullptr, l.vgEnder, 3, 22, 6);
    }
}

// Reads a clock text of the families (d/m/yy or dd/mm/yyyy and h:m:s); two-digit years
// are of this century.
QDateTime leDataHora(const QString& texto)
{
    const QStringList partes = texto.trimmed().split(QRegularExpression(QStringLiteral("[/ :]")), Qt::SkipEmptyParts);
    if (partes.size() < 5)
        return {};
    int v[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < partes.size() && i < 6; ++i) {
        bool ok = false;
        v[i] = partes[i].toInt(&ok);
        if (!ok)
            return {};
    }
    const int ano = v[2] < 100 ? 2000 + v[2] : v[2];
    const QDate d(ano, v[1], v[0]);
    const QTime t(v[3], v[4], v[5]);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

} // namespace

QDateTime DataHoraDoEquipamento(const QString& texto) { return leDataHora(texto); }

RespostaModBus PedidoIdentificacao(bool silencioso)
{
    ContextoLink& l = Link();
    switch (l.vgTipoEquip) {
    case 1: return ComandoModBus(nullptr, l.vgEnder, 3, 80, 1, {}, silencioso);
    case 2: return ComandoModBus(nullptr, l.vgEnder, 4, 0, 2, {}, silencioso);
    case 3: return ComandoModBus(nullptr, l.vgEnder, 3, 0, 6, {}, silencioso);
    default: return ComandoModBus(nullptr, l.vgEnder, 17, 0, 0, {}, silencioso);
    }
}

std::optional<RespostaModBus> TentaIdentificacao(int tentativas,
                                                 const std::function<void(const RespostaModBus&)>& aCada)
{
    ContextoLink& l = Link();
    RespostaModBus r;
    bool parado = false;
    Tenta(PoliticaTentativas::Vezes(tentativas), {}, [&](int) {
        r = PedidoIdentificacao(false);
        if (aCada)
            aCada(r);
        Bombeia();
        if (l.abortado()) {
            parado = true;
            return ResultadoTentativa::Termina;
        }
        if (!r.falhou())
            return ResultadoTentativa::Aceita;
        // A socket that brought no identification is opened afresh by the next try.
        if (!l.Wsk().fechado())
            l.Wsk().fecha();
        return ResultadoTentativa::Repete;
    });
    if (parado)
        return std::nullopt;
    return r;
}

bool ConfereIdentidade(const RespostaModBus& r)
{
    ContextoLink& l = Link();
    if (r.falhou())
        return false;  // an exception answer is no identification
    const QByteArray& d = r.dados;
    switch (l.vgTipoEquip) {
    case 1:
        return d.size() >= 2;
    case 2: {
        if (d.size() < 4)
            return false;
        bool ok = false;
        const qint64 serie = l.vgSerieSel.trimmed().toLongLong(&ok);
        if (!ok)
            return false;  // no number selected: nothing to compare with
        const qint64 lido = (qint64(quint8(d[0])) << 24) | (quint8(d[1]) << 16) | (quint8(d[2]) << 8) | quint8(d[3]);
        return lido == serie;
    }
    case 3:
        if (d.size() < 12)
            return false;
        return !selecionado() || serieFamilia3(d) == l.vgSerieSel.trimmed();
    default:
        if (d.size() < 20 || !imprimivel(d.left(20)))
            return false;
        if (!selecionado())
            return true;
        return QString::fromLatin1(d.mid(0, 7)).trimmed() == l.vgRefSel.trimmed()
            && QString::fromLatin1(d.mid(14, 6)).trimmed() == l.vgSerieSel.trimmed();
    }
}

QString VersaoDaResposta(const QByteArray& d)
{
    switch (Link().vgTipoEquip) {
    case 0:
        return QString::fromLatin1(d.mid(9, 4));
    case 3:
        return QStringLiteral("%1%2")
            .arg(PalavraBE(d, 1), 4, 10, QLatin1Char('0'))
            .arg(PalavraBE(d, 5), 2, 10, QLatin1Char('0'));
    default:
        return {};
    }
}

QString SerieDaResposta(const QByteArray& d)
{
    return Link().vgTipoEquip == 3 ? serieFamilia3(d) : QString::fromLatin1(d.mid(14, 6));
}

bool LeIdentificacao(JanelaLink* form, QString& versao)
{
    ContextoLink& l = Link();
    l.vgVersao.clear();
    const std::optional<RespostaModBus> resposta = TentaIdentificacao(3, [&](const RespostaModBus& r) {
        if (l.vgTipoEquip == 0)
            versao = QString::fromLatin1(r.dados.mid(9, 4));
    });
    if (!resposta)
        return false;
    const RespostaModBus& r = *resposta;
    if (r.falhou()) {
        MostraFalha(form, r);
        return false;
    }
    if (!ConfereIdentidade(r))
        return false;
    l.vgVersao = VersaoDaResposta(r.dados);
    if (l.vgTipoEquip == 0 || l.vgTipoEquip == 3)
        versao = l.vgVersao;
    mostraEstado(form, kTxtIdentificacaoConcluida);
    return true;
}

QString TextoRelogio(long familia, const QByteArray& d)
{
    auto dec = [](int v) { return QString::number(v); };
    auto hex = [](int v) { return QString::number(v, 16).toUpper(); };
    switch (familia) {
    case 2:
        return hex(byteEm(d, 5)) + '/' + hex(byteEm(d, 6)) + '/' + hex(byteEm(d, 7)) + ' ' + hex(byteEm(d, 3)) + ':'
            + hex(byteEm(d, 2)) + ':' + hex(byteEm(d, 1));
    case 3: {
        auto dois = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        const int ano = PalavraBE(d, 6) + 1900;
        return dois(byteEm(d, 7)) + '/' + dois(byteEm(d, 9) + 1) + '/' + QStringLiteral("%1").arg(ano, 4, 10, QLatin1Char('0'))
            + ' ' + dois(byteEm(d, 5)) + ':' + dois(byteEm(d, 3)) + ':' + dois(byteEm(d, 1));
    }
    default:
        return dec(byteEm(d, 1)) + '/' + dec(byteEm(d, 3)) + '/' + dec(byteEm(d, 5)) + ' ' + dec(byteEm(d, 7)) + ':'
            + dec(byteEm(d, 9)) + ':' + dec(byteEm(d, 11));
    }
}

bool LeRelogio(JanelaLink* form)
{
    ContextoLink& l = Link();
    mostraEstado(form, kTxtLendoRelogio);
    const RespostaModBus r = leRelogioFamilia();
    if (l.vgTipoEquip <= 1) {
        Bombeia();
        if (l.abortado())
            return false;
    }
    const int precisa = l.vgTipoEquip == 2 ? 8 : l.vgTipoEquip == 3 ? 18 : 12;
    if (r.falhou() || r.dados.size() < precisa) {
        MostraFalha(form, r);
        return false;
    }
    l.vgDataHoraEquip = TextoRelogio(l.vgTipoEquip, r.dados);
    mostraEstado(form, kTxtRelogioLido);
    return true;
}

QList<long> ValoresRelogio(long familia, const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    const int semana0 = d.dayOfWeek() % 7;  // 0 = Sunday
    switch (familia) {
    case 2: {
        auto dois = [](int v) { return QStringLiteral("%1").arg(v % 100, 2, 10, QLatin1Char('0')); };
        const QString s = QStringLiteral("00") + dois(h.second()) + dois(h.minute()) + dois(h.hour())
            + dois(semana0 + 1) + dois(d.day()) + dois(d.month()) + dois(d.year() % 100);
        QList<long> v;
        for (int i = 0; i < 4; ++i)
            v.append(s.mid(4 * i, 4).toLong(nullptr, 16));
        return v;
    }
    case 3:
        return {h.second(), h.minute(), h.hour(), d.day(), d.month() - 1, d.year() - 1900, semana0};
    default:
        return {d.day(), d.month(), d.year() % 100, h.hour(), h.minute(), h.second()};
    }
}

bool AcertaRelogio(JanelaLink* form)
{
    ContextoLink& l = Link();
    mostraEstado(form, kTxtAtualizandoRelogio);
    const QDateTime t = (l.servicos.agora ? l.servicos.agora() : QDateTime::currentDateTime()).addSecs(1);
    const QList<long> v = ValoresRelogio(l.vgTipoEquip, t);
    bool ok = false;
    // The answer that failed, for the failure text.
    RespostaModBus falha;
    if (l.vgTipoEquip == 2) {
        falha = ComandoModBus(nullptr, l.vgEnder, 16, 128, 4, v);
        ok = falha.estado == RespostaModBus::Ok;
    } else if (l.vgTipoEquip == 3) {
        ok = Tenta(PoliticaTentativas::Vezes(6), [&] { return l.abortado(); }, [&](int) {
                 falha = ComandoModBus(nullptr, l.vgEnder, 16, 300, 7, v);
                 return falha.estado == RespostaModBus::Ok ? ResultadoTentativa::Aceita : ResultadoTentativa::Repete;
             }).aceita;
    } else {
        // One register at a time: day 1 first, then year, month and day, so that no
        // step leaves an impossible date (31 February) in the device.
        const QList<QPair<long, long>> escritas{{22, 1}, {24, v[2]}, {23, v[1]}, {22, v[0]},
                                                {25, v[3]}, {26, v[4]}, {27, v[5]}};
        ok = true;
        for (const auto& [reg, valor] : escritas) {
            falha = ComandoModBus(nullptr, l.vgEnder, 6, reg, 0, {valor});
            if (falha.estado != RespostaModBus::Ok) {
                ok = false;
                break;
            }
        }
        // The device may refuse a field silently: read it back.
        if (ok) {
            falha = leRelogioFamilia();
            const QDateTime lido = leDataHora(TextoRelogio(l.vgTipoEquip, falha.dados));
            ok = !falha.falhou() && lido.isValid() && std::abs(lido.secsTo(t)) <= kToleranciaRelogioS;
            if (!ok && !falha.falhou()) {
                falha.codigoErro = kErroDadosInvalidos;
                falha.textoErro = l.texto(6940);
            }
        }
    }
    if (!ok) {
        MostraFalha(form, falha);
        return false;
    }
    mostraEstado(form, kTxtRelogioAcertado);
    Bombeia();
    PausaLink(std::chrono::milliseconds(500));
    return true;
}
