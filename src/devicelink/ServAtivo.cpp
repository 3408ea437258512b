#include "modComm.h"
#include "ContextoLinkInterno.h"

#include "Conversoes.h"
#include "Cp1252.h"


namespace {

constexpr int kTxtConectandoServidor = 184;
constexpr std::chrono::milliseconds kConexaoServidor{3000};
constexpr std::chrono::milliseconds kRespostaServidor{2000};
// The replies carry no end mark. A reply whose code and fields announce its length is
// read to that length; the others (an id or a list of the server's own length) are taken
// once their shortest form is in and the server has been quiet this long.
constexpr int kSilencioFimRespostaMs = 40;
// The record counts of a "W" answer: three of 6 digits, each after a separator.
constexpr int kTamanhoContagensW = 20;
constexpr int kTamanhoIdRede = 32;

bool conectadoAoServidor(TransporteTcp& w, const ContextoLink& l)
{
    const ComunicacaoLink& c = l.comunicacao();
    return w.conectado() && w.hostRemoto() == c.servAtivo && w.portaRemota() == quint16(c.portaAtivo);
}

// A network id comes from the server and ends up in the equipment table: only short,
// printable text is taken.
bool idRedeValido(const QString& id)
{
    if (id.isEmpty() || id.size() > kTamanhoIdRede)
        return false;
    for (QChar c : id)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

int numero3(const QString& s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString aposBarra(const QString& resposta)
{
    const int i = resposta.indexOf(QLatin1Char('|'));
    return i < 0 ? resposta : resposta.mid(i + 1);
}

// Shortest reply of a code for the command: replies that repeat the network id are not
// read before the whole id is in.
int tamanhoMinimo(const QByteArray& buf, const QString& cmd, const QString& idRede)
{
    const QByteArray codigo = buf.mid(1, 2);
    static const QList<QByteArray> comId{"BK", "BN", "RK", "KK", "RN"};
    if (comId.contains(codigo) && cmd != QLatin1String("C"))
        return std::max(6, 3 + int(ParaCp1252(idRede).size()));
    return 6;
}

} // namespace

int TamanhoRespostaServAtivo(const QByteArray& buf, const QString& comando, int bytesRegistro)
{
    if (buf.size() < 3)
        return 0;
    const QByteArray codigo = buf.mid(1, 2);
    // Replies whose data nothing reads, or fixed: "@", the code and three characters.
    static const QList<QByteArray> fixas{"AX", "NX", "SO", "TK", "KN", "WT"};
    if (fixas.contains(codigo))
        return 6;
    const bool barra = buf.size() > 3 && buf[3] == '|';
    if (buf.size() > 3 && !barra)
        return -1;
    if (codigo == "DS" && comando == QLatin1String("W"))
        return barra ? 4 + kTamanhoContagensW : 0;
    if (codigo == "DK") {
        // "|", one character and the record count in two digits, then the records.
        if (buf.size() < 7)
            return 0;
        bool ok = false;
        const int registros = buf.mid(5, 2).toInt(&ok);
        if (!ok || registros < 0 || bytesRegistro <= 0)
            return -1;
        return 7 + registros * bytesRegistro;
    }
    return -1;
}

QByteArray QuadroServAtivo(const QString& id, const QString& id2, const QString& comando, const QString& extra)
{
    const QString cmd = comando.isEmpty() ? QStringLiteral("C") : comando.left(1);
    QString q = QStringLiteral("@") + cmd;
    static const QString comDispositivo = QStringLiteral("CSTWXY");
    if (comDispositivo.contains(cmd)) {
        q += AlinhaEsquerda(id, 9) + AlinhaEsquerda(id2, 9);
        if (cmd != QLatin1String("C"))
            q += extra;
    } else {
        q += AlinhaEsquerda(id, kTamanhoIdRede);
        if (cmd == QLatin1String("A"))
            q += id2;
    }
    return ParaCp1252(q + QStringLiteral("#"));
}

QuadrosServAtivo::QuadrosServAtivo(const QString& comando, const QString& idRede, int bytesRegistro)
    : cmd_(comando.isEmpty() ? QStringLiteral("C") : comando.left(1)), idRede_(idRede.trimmed()),
      bytesRegistro_(bytesRegistro)
{
}

QByteArray QuadrosServAtivo::monta(const QString& id, const QString& id2, const QString& extra) const
{
    return QuadroServAtivo(id, id2, cmd_, extra);
}

bool QuadrosServAtivo::inteira(QByteArray& buf, qint64 quietoMs, int* tamanho) const
{
    // Anything before the reply mark is not part of the reply.
    const int arroba = buf.indexOf('@');
    if (arroba < 0)
        buf.clear();
    else if (arroba > 0)
        buf.remove(0, arroba);
    const int n = TamanhoRespostaServAtivo(buf, cmd_, bytesRegistro_);
    if (tamanho)
        *tamanho = std::max(n, 0);
    if (n >= 0)
        return n > 0 && buf.size() >= n;
    if (buf.size() < tamanhoMinimo(buf, cmd_, idRede_))
        return false;
    return quietoMs >= kSilencioFimRespostaMs;
}

QuadrosServAtivo::Resposta QuadrosServAtivo::interpreta(const QByteArray& bytes) const
{
    // Latin-1 keeps every byte of a download block as it came.
    const QString resposta = QString::fromLatin1(bytes);
    const QString codigo = resposta.mid(1, 2);
    const QString resto = resposta.mid(3);
    const QString& cmd = cmd_;
    const QString& idRede = idRede_;
    Resposta r;
    int& res = r.resultado;
    if (codigo == QLatin1String("AK")) {
        res = 1;
        r.endereco = numero3(resposta.mid(3, 3));
        QString gprs = resposta.mid(6);
        while (!gprs.isEmpty() && gprs.back().isSpace())
            gprs.chop(1);
        if (!idRedeValido(gprs))
            gprs.clear();
        r.idRede = gprs;
    } else if (codigo == QLatin1String("AX")) {
        res = 4;
    } else if (codigo == QLatin1String("BK")) {
        res = (cmd == QLatin1String("B") || cmd == QLatin1String("A")) ? (resto == idRede ? 1 : 2) : 3;
    } else if (codigo == QLatin1String("BN")) {
        res = cmd == QLatin1String("B") ? (resto == idRede ? 0 : 2) : 3;
    } else if (codigo == QLatin1String("RK")) {
        if (cmd == QLatin1String("K")) {
            res = resto == idRede ? 1 : 2;
        } else if (cmd == QLatin1String("R")) {
            if (resto.left(idRede.size()) == idRede) {
                r.dados = resto.mid(idRede.size());
                res = 1;
            } else {
                res = 2;
            }
        }
    } else if (codigo == QLatin1String("KK")) {
        res = cmd == QLatin1String("K") ? (resto == idRede ? 1 : 2) : 3;
    } else if (codigo == QLatin1String("KN")) {
        res = cmd == QLatin1String("K") ? 2 : 3;
    } else if (codigo == QLatin1String("RN")) {
        res = cmd == QLatin1String("R") ? (resto == idRede ? 1 : 2) : 3;
    } else if (codigo == QLatin1String("WT")) {
        res = 0;
        r.endereco = numero3(resposta.mid(3, 3));
    } else if (codigo == QLatin1String("NX")) {
        res = 2;
    } else if (codigo == QLatin1String("SK")) {
        res = 6;
        r.dados = aposBarra(resposta);
    } else if (codigo == QLatin1String("SB")) {
        res = 5;
        r.dados = aposBarra(resposta);
    } else if (codigo == QLatin1String("SO")) {
        res = 1;
    } else if (codigo == QLatin1String("TK")) {
        res = 1;
    } else if (codigo == QLatin1String("DS")) {
        res = 1;
        r.dados = aposBarra(resposta);
    } else if (codigo == QLatin1String("DK")) {
        res = 7;
        r.dados = aposBarra(resposta);
    } else if (codigo == QLatin1String("DE")) {
        res = 8;
        r.dados = aposBarra(resposta);
    }
    return r;
}

int ComandoServAtivo(ContextoLink& l, JanelaLink* form, const QString& id, QString& id2, const QString& comando, QString& extra)
{
    TransporteTcp& w = l.Socket(ContextoLink::MotorLink::ServAtivo);
    const QString cmd = comando.isEmpty() ? QStringLiteral("C") : comando.left(1);
    Estado(l).vgDadosServAtivo.clear();
    auto fim = [&](int r) {
        Estado(l).vgResultServAtivo = r;
        return r;
    };

    if (w.conectado()) {
        Bombeia();
        PausaLink(l, std::chrono::milliseconds(50));
    }
    if (!conectadoAoServidor(w, l)) {
        const QString antigo = form ? form->Painel(PainelLink::Stat) : QString();
        if (form)
            form->DefinePainel(PainelLink::Stat, l.texto(kTxtConectandoServidor));
        w.fecha();
        Bombeia();
        const ComunicacaoLink& c = l.comunicacao();
        if (c.portaAtivo >= 1 && c.portaAtivo <= 65535)
            w.conecta(c.servAtivo, quint16(c.portaAtivo));
        PausaLink(l, std::chrono::milliseconds(50));
        Bombeia();
        const FimEspera f =
            EsperaLink(l, kConexaoServidor, [&] { return w.conectado() || w.fechado(); }, &w);
        if (form)
            form->DefinePainel(PainelLink::Stat, antigo);
        if (f == FimEspera::Abortado)
            return 0;
    }
    if (!w.conectado())
        return fim(3);

    // The relay's engine carries the command on the socket and gathers the reply.
    const QuadrosServAtivo quadros(comando, id, Estado(l).vgBytesRegistroDescarga);
    MotorModBus& m = l.Motor(ContextoLink::MotorLink::ServAtivo);
    Estado(l).vgGprsId.clear();
    int tamanho = 0;
    const FimEspera f = m.trocaBruta(
        quadros.monta(id, id2, extra), kRespostaServidor,
        [&](QByteArray& buf, qint64 quieto) { return quadros.inteira(buf, quieto, &tamanho); },
        [&] {
            l.marcaTrafego(ContextoLink::MotorLink::ServAtivo);
            if (cmd != QLatin1String("C"))
                Estado(l).vgGprsId = id;
        });
    if (f == FimEspera::Abortado)
        return 0;
    if (f != FimEspera::Pronto)
        return fim(3);

    const QuadrosServAtivo::Resposta r =
        quadros.interpreta(tamanho > 0 ? m.buffer().left(tamanho) : m.buffer());
    l.marcaTrafego(ContextoLink::MotorLink::ServAtivo);
    if (r.endereco)
        Estado(l).vgEnder = *r.endereco;
    if (r.idRede) {
        Estado(l).vgGprsId = *r.idRede;
        if (!r.idRede->isEmpty() && l.servicos.equip)
            l.servicos.equip->gravaGprsId(Estado(l).vgCodEquip, *r.idRede);
    }
    if (!r.dados.isEmpty())
        Estado(l).vgDadosServAtivo = r.dados;
    return fim(r.resultado);
}
