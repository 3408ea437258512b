#include "Familias.h"
#include "Quadros.h"
#include "Tentativas.h"

#include <QRegularExpression>

namespace {

// A clock read back after setting may differ by the time the writes took.
constexpr qint64 kToleranciaRelogioS = 5;

constexpr int kTxtNaoCorresponde = 1500;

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

RespostaModBus pede(TrocaDispositivo& porta, int funcao, long inicio, long quantidade, const QList<long>& valores = {})
{
    return porta.troca(PedidoModBus{porta.enderecoDispositivo(), funcao, inicio, quantidade, valores}, false);
}

RespostaModBus leRelogio(TrocaDispositivo& porta, long familia)
{
    switch (familia) {
    case 2:
        return pede(porta, 3, 128, 4);
    case 3: {
        // Up to three reads: any answer ends them, an exception too; so does the stop
        // request, looked at after each read.
        RespostaModBus r;
        PoliticaTentativas politica = PoliticaTentativas::Vezes(3);
        politica.pararDepois = true;
        Tenta(politica, [&] { return porta.parar(); }, [&](int) {
            r = pede(porta, 3, 300, 9);
            return r.estado != RespostaModBus::Falha ? ResultadoTentativa::Aceita : ResultadoTentativa::Repete;
        });
        return r;
    }
    default:
        return pede(porta, 3, 22, 6);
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

// Bytes of the clock registers of a family.
int bytesRelogio(long familia) { return familia == 2 ? 8 : familia == 3 ? 18 : 12; }

} // namespace

QDateTime DataHoraDoEquipamento(const QString& texto) { return leDataHora(texto); }

RespostaModBus PedidoIdentificacao(TrocaDispositivo& porta, long familia)
{
    switch (familia) {
    case 1: return pede(porta, 3, 80, 1);
    case 2: return pede(porta, 4, 0, 2);
    case 3: return pede(porta, 3, 0, 6);
    default: return pede(porta, 17, 0, 0);
    }
}

std::optional<RespostaModBus> TentaIdentificacao(TrocaDispositivo& porta, long familia, int tentativas,
                                                 const std::function<void(const RespostaModBus&)>& aCada,
                                                 const std::function<void()>& renova)
{
    RespostaModBus r;
    bool parado = false;
    Tenta(PoliticaTentativas::Vezes(tentativas), {}, [&](int) {
        r = PedidoIdentificacao(porta, familia);
        if (aCada)
            aCada(r);
        porta.bombeia();
        if (porta.parar()) {
            parado = true;
            return ResultadoTentativa::Termina;
        }
        if (!r.falhou())
            return ResultadoTentativa::Aceita;
        if (renova)
            renova();
        return ResultadoTentativa::Repete;
    });
    if (parado)
        return std::nullopt;
    return r;
}

bool ConfereIdentidade(long familia, const RespostaModBus& r, const QString& ref, const QString& serie)
{
    if (r.falhou())
        return false;  // an exception answer is no identification
    const bool selecionado = !ref.isEmpty() && !serie.isEmpty();
    const QByteArray& d = r.dados;
    switch (familia) {
    case 1:
        return d.size() >= 2;
    case 2: {
        if (d.size() < 4)
            return false;
        bool ok = false;
        const qint64 numero = serie.trimmed().toLongLong(&ok);
        if (!ok)
            return false;  // no number selected: nothing to compare with
        const qint64 lido = (qint64(quint8(d[0])) << 24) | (quint8(d[1]) << 16) | (quint8(d[2]) << 8) | quint8(d[3]);
        return lido == numero;
    }
    case 3:
        if (d.size() < 12)
            return false;
        return !selecionado || serieFamilia3(d) == serie.trimmed();
    default:
        if (d.size() < 20 || !imprimivel(d.left(20)))
            return false;
        if (!selecionado)
            return true;
        return QString::fromLatin1(d.mid(0, 7)).trimmed() == ref.trimmed()
            && QString::fromLatin1(d.mid(14, 6)).trimmed() == serie.trimmed();
    }
}

QString VersaoDaResposta(long familia, const QByteArray& d)
{
    switch (familia) {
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

QString SerieDaResposta(long familia, const QByteArray& d)
{
    return familia == 3 ? serieFamilia3(d) : QString::fromLatin1(d.mid(14, 6));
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

LeituraRelogio LeRelogioFamilia(TrocaDispositivo& porta, long familia)
{
    LeituraRelogio l;
    l.resposta = leRelogio(porta, familia);
    if (familia <= 1) {
        porta.bombeia();
        if (porta.parar()) {
            l.parado = true;
            return l;
        }
    }
    if (!l.resposta.falhou() && l.resposta.dados.size() >= bytesRelogio(familia))
        l.texto = TextoRelogio(familia, l.resposta.dados);
    return l;
}

AcertoRelogio AcertaRelogioFamilia(TrocaDispositivo& porta, long familia, const QDateTime& hora)
{
    const QList<long> v = ValoresRelogio(familia, hora);
    AcertoRelogio a;
    // falha: the answer that failed, for the failure text.
    RespostaModBus& falha = a.falha;
    if (familia == 2) {
        falha = pede(porta, 16, 128, 4, v);
        a.ok = falha.estado == RespostaModBus::Ok;
    } else if (familia == 3) {
        a.ok = Tenta(PoliticaTentativas::Vezes(6), [&] { return porta.parar(); }, [&](int) {
                   falha = pede(porta, 16, 300, 7, v);
                   return falha.estado == RespostaModBus::Ok ? ResultadoTentativa::Aceita : ResultadoTentativa::Repete;
               }).aceita;
    } else {
        // One register at a time: day 1 first, then year, month and day, so that no
        // step leaves an impossible date (31 February) in the device.
        const QList<QPair<long, long>> escritas{{22, 1}, {24, v[2]}, {23, v[1]}, {22, v[0]},
                                                {25, v[3]}, {26, v[4]}, {27, v[5]}};
        a.ok = true;
        for (const auto& [reg, valor] : escritas) {
            falha = pede(porta, 6, reg, 0, {valor});
            if (falha.estado != RespostaModBus::Ok) {
                a.ok = false;
                break;
            }
        }
        // The device may refuse a field silently: read it back.
        if (a.ok) {
            falha = leRelogio(porta, familia);
            const QString texto = TextoRelogio(familia, falha.dados);
            if (!falha.falhou() && falha.dados.size() >= bytesRelogio(familia))
                a.texto = texto;
            const QDateTime lido = leDataHora(texto);
            a.ok = !falha.falhou() && lido.isValid() && std::abs(lido.secsTo(hora)) <= kToleranciaRelogioS;
            if (!a.ok && !falha.falhou()) {
                falha.codigoErro = kErroDadosInvalidos;
                a.releituraDiferente = true;
            }
        }
    }
    if (a.ok)
        a.falha = {};
    return a;
}

QString TextoOutroEquipamento(const std::function<QString(int)>& texto, const QString& ref, const QString& serie)
{
    const auto t = [&](int n) { return texto ? texto(n) : QString(); };
    return t(kTxtNaoCorresponde) + QStringLiteral("\n\n") + t(kTxtRotuloRef) + ref + QLatin1Char('\n') + t(kTxtRotuloSerie)
           + serie;
}

QString TextoPainelRelogio(const QDateTime& t)
{
    if (t.isValid() && t > QDateTime(QDate(1990, 1, 1), QTime(0, 0)))
        return t.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    return QStringLiteral("--/--/---- --:--");
}
