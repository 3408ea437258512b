#include "modComm.h"

// Texts of the resource table used by the transaction.
namespace {

constexpr int kTxtAtencao = 44;
constexpr int kTxtRedeDesconectada = 191;
constexpr int kTxtEquipOcupado = 192;
constexpr int kTxtConexaoIndisponivel = 193;
constexpr int kTxtNaoLocalizado = 194;
constexpr int kTxtFalhaConexao = 196;
constexpr int kTxtConexaoPerdida = 197;
constexpr int kTxtSemResposta = 6920;
constexpr int kTxtFuncaoDiferente = 6925;
constexpr int kTxtEquipDiferente = 6930;
constexpr int kTxtCrcDiferente = 6935;
constexpr int kTxtDadosInvalidos = 6940;
constexpr int kTxtErroCrc = 6950;
constexpr int kTxtRespostaInvalida = 6955;
constexpr int kTxtConectandoIp = 9888;
constexpr int kTxtNaoAlcancaIp = 9889;

constexpr int kEsperaSerialMs = 2000;
constexpr int kEsperaModbusTcpMs = 3000;
constexpr int kEsperaRtuTcpMs = 4000;
constexpr int kEsperaServAtivoMs = 8000;
constexpr int kConexaoTcpMs = 9000;
constexpr qint64 kOciosoTcpMs = 10000;
constexpr qint64 kOciosoSessaoMs = 9000;

ContextoLink& L() { return Link(); }
QString T(int n) { return Link().texto(n); }

void erro(int codigo, int texto)
{
    L().vgCodErro = codigo;
    L().vgTextoErro = texto ? T(texto) : QString();
}

void painel(JanelaLink* form, const QString& chave, const QString& texto)
{
    if (form)
        form->DefinePainel(chave, texto);
}

void aviso(int texto)
{
    if (L().servicos.mensagem)
        L().servicos.mensagem(T(texto), T(kTxtAtencao), kIconeExclamacao);
}

// Hexadecimal dump for the log with the bytes [de, ate) masked: values of a sensitive
// transaction never reach the file.
QString hexLog(const QByteArray& q, int de = 0, int ate = 0)
{
    if (ate <= de)
        return ConvHLinha(q);
    QString s;
    for (int i = 0; i < q.size(); ++i)
        s += (i >= de && i < ate) ? QStringLiteral("** ") : ConvHLinha(q.mid(i, 1));
    return s;
}

qint64 desdeUltimoTcp()
{
    const qint64 u = L().vgHoraUltimoTcp;
    return u < 0 ? std::numeric_limits<qint64>::max() : L().agoraMs() - u;
}

struct Analise {
    RespostaModBus r;
    bool termina = false;  // no further attempt
};

// The checks of an answer: head, exception forms, length by function and (RTU) CRC.
// q runs from the address byte; with CRC it ends with the two CRC bytes.
Analise analisa(const QByteArray& q, const PedidoModBus& p, const QByteArray& pdu, bool comCrc, bool tcp)
{
    Analise a;
    const int fe1 = FuncaoExcecao1(p.funcao), fe2 = FuncaoExcecao2(p.funcao);
    erro(0, 0);
    if (q.isEmpty()) {
        erro(kErroSemResposta, kTxtSemResposta);
        GravaMLog(T(kTxtSemResposta));
        return a;
    }
    if (q.size() < 2 || quint8(q[0]) != quint8(p.endereco)) {
        GravaMLog(T(kTxtEquipDiferente) + HexZeros(p.endereco, 2) + QStringLiteral("<-")
                  + HexZeros(quint8(q[0]), 2) + QStringLiteral(")"));
        erro(kErroRespostaInvalida, kTxtRespostaInvalida);
        return a;
    }
    const int fn = quint8(q[1]);
    if (fn != p.funcao && fn != fe1 && fn != fe2) {
        GravaMLog(T(kTxtFuncaoDiferente) + HexZeros(p.funcao, 2) + QStringLiteral("<-") + HexZeros(fn, 2)
                  + QStringLiteral(")"));
        erro(kErroRespostaInvalida, kTxtRespostaInvalida);
        return a;
    }
    if (tcp)
        L().vgHoraUltimoTcp = L().agoraMs();

    const QByteArray corpo = comCrc ? q.left(q.size() - 2) : q;
    auto crcBom = [&]() {
        if (!comCrc)
            return true;
        const long crc = CalculaCRC16(corpo);
        const int b1 = quint8(q[q.size() - 2]), b2 = quint8(q[q.size() - 1]);
        if (b1 == ((crc >> 8) & 0xFF) && b2 == (crc & 0xFF))
            return true;
        erro(kErroCrc, kTxtErroCrc);
        GravaMLog(T(kTxtCrcDiferente) + HexZeros(crc, 4) + QStringLiteral("<-") + HexZeros(b1, 2)
                  + HexZeros(b2, 2) + QStringLiteral(")"));
        return false;
    };

    if (fn != p.funcao) {
        // Either exception form: address, function byte, exception code (and CRC).
        if (corpo.size() < 3 || (comCrc && q.size() < 5))
            return a;
        if (!crcBom())
            return a;
        a.termina = true;
        a.r.codigoExcecao = quint8(corpo[2]);
        L().vgCodErro = a.r.codigoExcecao;
        L().vgTextoErro.clear();
        // The standard form is kept apart ("-2") but stays a failed exchange.
        a.r.estado = fn == fe1 ? RespostaModBus::Falha : RespostaModBus::Excecao;
        return a;
    }

    bool valido = false;
    bool semCodigo = false;
    switch (p.funcao) {
    case 1: case 3: case 4: case 17: {
        if (corpo.size() < 3)
            break;
        const int conta = quint8(corpo[2]);
        if ((p.funcao == 3 || p.funcao == 4) && conta != 2 * p.quantidade)
            break;
        if (corpo.size() < conta + 3)
            break;
        valido = true;
        a.r.estado = RespostaModBus::Dados;
        a.r.dados = corpo.mid(3, conta);
        break;
    }
    case 5: case 6:
        valido = corpo.size() >= (p.funcao == 5 && !tcp ? 6 : 5);
        a.r.estado = RespostaModBus::Ok;
        break;
    case 16:
        if (corpo.size() >= 6) {
            valido = corpo.mid(2, 4) == pdu.mid(2, 4);
            semCodigo = !valido;  // a wrong echo only invalidates the answer
        }
        a.r.estado = RespostaModBus::Ok;
        break;
    default:
        valido = corpo.size() >= 2;
        a.r.estado = RespostaModBus::Ok;
        break;
    }
    if (!valido) {
        a.r = RespostaModBus{};
        if (!semCodigo)
            erro(kErroDadosInvalidos, kTxtDadosInvalidos);
        return a;
    }
    if (!crcBom()) {
        a.r = RespostaModBus{};
        return a;
    }
    a.termina = true;
    return a;
}

// Byte range of the values of a request frame, for masking.
QPair<int, int> faixaValores(const PedidoModBus& p, const QByteArray& pdu, bool fabricante16, int cabecalho)
{
    const int n = int(p.valores.size());
    if (n == 0)
        return {0, 0};
    const int de = int(pdu.size()) - 2 * n - (fabricante16 && p.funcao == 16 ? 1 : 0);
    return {cabecalho + de, cabecalho + de + 2 * n};
}

RespostaModBus ramoSerial(const PedidoModBus& p, bool sensivel)
{
    ContextoLink& l = L();
    const bool hid = l.vgUsaHid;
    Transporte* t = nullptr;
    if (hid) {
        AbreHid(l.vgHidSerial, l.vgHidHandle);
        t = &l.Hid();
    } else {
        const int parada = (l.vgTipoEquip == 1 || l.vgTipoEquip == 2) ? 2 : 1;
        l.Serial().configura(BaudDaVelocidade(l.vgVelocidade), parada);
        t = &l.Serial();
    }
    l.vgFuncaoExcecao1 = FuncaoExcecao1(p.funcao);
    l.vgFuncaoExcecao2 = FuncaoExcecao2(p.funcao);
    const bool fabricante16 = l.vgTipoEquip == 0;
    const QByteArray pdu = MontaPdu(p, fabricante16);
    const QByteArray quadro = MontaRtu(pdu);
    const auto mascara = sensivel ? faixaValores(p, pdu, fabricante16, 0) : QPair<int, int>{0, 0};

    // The data bytes of a sensitive read are masked, whatever carried them; an answer
    // that did not complete has no CRC to leave in clear, so all after its head is masked.
    const bool dadosSensiveis = sensivel && (p.funcao == 3 || p.funcao == 4);
    auto hexRecebido = [&](const QByteArray& q, bool completa) {
        return dadosSensiveis ? hexLog(q, 3, int(q.size()) - (completa ? 2 : 0)) : hexLog(q);
    };
    RespostaModBus r;
    QByteArray recebidoHid;
    for (int tentativa = 1; tentativa <= 3; ++tentativa) {
        if (!hid)
            PausaLink(10);
        if (l.abortado())
            return RespostaModBus{};
        if (tentativa == 2)
            Bombeia();
        // Stale input of an earlier exchange would be taken for this answer.
        l.vgBufferSerial.clear();
        l.vgQuadroCompleto = false;
        t->descartaEntrada();
        t->envia(quadro);
        if (++l.vgContTx > 9990) {
            l.vgContTx = 0;
            l.vgContRx = 0;
        }
        GravaMLog(QStringLiteral("Snd: ") + hexLog(quadro, mascara.first, mascara.second));
        l.vgCodErro = 0;
        if (!hid)
            PausaLink(50);  // RS-485 turn-around
        int tamanho = 0;
        const FimEspera fim = EsperaLink(
            kEsperaSerialMs,
            [&] {
                const QByteArray novo = t->leDisponivel(hid ? 10 : 0);
                if (!novo.isEmpty()) {
                    l.vgBufferSerial += novo;
                    if (hid)
                        recebidoHid += novo;
                }
                tamanho = TamanhoRespostaRtu(l.vgBufferSerial, p.funcao);
                l.vgQuadroCompleto = tamanho > 0 && l.vgBufferSerial.size() >= tamanho;
                return l.vgQuadroCompleto;
            },
            t, 10);
        if (fim == FimEspera::Abortado)
            return RespostaModBus{};
        if (l.vgBufferSerial.isEmpty()) {
            erro(kErroSemResposta, kTxtSemResposta);
            GravaMLog(T(kTxtSemResposta));
            continue;
        }
        if (!hid)
            GravaMLog(QStringLiteral("Rcv: ")
                      + hexRecebido(l.vgBufferSerial, l.vgQuadroCompleto && l.vgBufferSerial.size() == tamanho));
        if (!l.vgQuadroCompleto && !hid)
            continue;
        const QByteArray q = l.vgQuadroCompleto ? l.vgBufferSerial.left(tamanho) : l.vgBufferSerial;
        Analise a = analisa(q, p, pdu, true, false);
        r = a.r;
        if (!r.falhou())
            ++l.vgContRx;
        if (a.termina)
            break;
    }
    if (hid && !recebidoHid.isEmpty())
        GravaMLog(QStringLiteral("Rcv: ")
                  + hexRecebido(recebidoHid, l.vgQuadroCompleto && recebidoHid == l.vgBufferSerial
                                                 && recebidoHid.size() == TamanhoRespostaRtu(recebidoHid, p.funcao)));
    return r;
}

// Connects the socket to the device; false when stopped or not reached in time.
bool conectaTcp(JanelaLink* form, bool* abortado)
{
    ContextoLink& l = L();
    TransporteTcp& w = l.Wsk();
    const QString antigo = form ? form->Painel(QStringLiteral("stat")) : QString();
    painel(form, QStringLiteral("stat"), T(kTxtConectandoIp) + l.vgIP + QStringLiteral("..."));
    w.fecha();
    if (l.vgPorta < 1 || l.vgPorta > 65535) {
        painel(form, QStringLiteral("stat"), antigo);
        return false;
    }
    w.conecta(l.vgIP, quint16(l.vgPorta));
    Bombeia();
    // A refused connection ends the wait at once instead of running out the time.
    const FimEspera fim = EsperaLink(kConexaoTcpMs, [&] { return w.conectado() || w.fechado(); }, &w);
    painel(form, QStringLiteral("stat"), antigo);
    if (fim == FimEspera::Abortado) {
        if (abortado)
            *abortado = true;
        return false;
    }
    return w.conectado();
}

// Opens (or renews) the relay of the active server for the selected device. Returns
// false when the transaction must end; leaves the address the server reported.
bool renovaSessao(JanelaLink* form, bool silencioso, int* endereco)
{
    ContextoLink& l = L();
    QString serie = l.vgSerieSel, extra;
    const int res = ComandoServAtivo(form, l.vgRefSel, serie, QString(), extra);
    switch (res) {
    case 1:
        *endereco = l.vgEnder;
        l.EstadoLink.RefSessao = l.vgRefSel;
        l.EstadoLink.SerieSessao = l.vgSerieSel;
        return true;
    case 0:
        if (l.abortado())
            return false;
        PausaLink(1000);
        if (!silencioso)
            aviso(kTxtRedeDesconectada);
        PausaLink(1000);
        l.vgCodErro = kErroServAtivo;
        return false;
    case 4:
        if (!silencioso)
            aviso(kTxtEquipOcupado);
        PausaLink(1000);
        painel(form, QStringLiteral("stat"), T(kTxtConexaoIndisponivel));
        PausaLink(1000);
        l.vgCodErro = kErroServAtivo;
        return false;
    case 2:
        if (!silencioso)
            aviso(kTxtNaoLocalizado);
        PausaLink(1000);
        painel(form, QStringLiteral("stat"), T(kTxtFalhaConexao));
        PausaLink(1000);
        l.vgCodErro = kErroServAtivo;
        return false;
    default:
        painel(form, QStringLiteral("stat"), T(kTxtConexaoPerdida));
        PausaLink(300);
        return false;
    }
}

RespostaModBus ramoTcp(JanelaLink* form, PedidoModBus p, bool silencioso, int modo, bool sensivel)
{
    ContextoLink& l = L();
    const bool ativo = l.vgMeio == QLatin1String("A");
    const bool rtu = ativo || (modo == 0 ? l.vgTcpDireto : modo == 1);
    if (l.EstadoLink.IdTransacao > 60000)
        l.EstadoLink.IdTransacao = 0;
    ++l.EstadoLink.IdTransacao;
    const quint16 id = quint16(l.EstadoLink.IdTransacao);
    TransporteTcp& w = l.Wsk();

    if (ativo) {
        PausaLink(100);
        if (l.EstadoLink.RefSessao != l.vgRefSel || l.EstadoLink.SerieSessao != l.vgSerieSel || !w.conectado()
            || desdeUltimoTcp() > kOciosoSessaoMs) {
            if (!renovaSessao(form, silencioso, &p.endereco))
                return RespostaModBus{};
        } else {
            p.endereco = l.vgEnder;
        }
    } else {
        if (desdeUltimoTcp() > kOciosoTcpMs) {
            w.fecha();
            Bombeia();
        }
        if (!(w.conectado() && w.hostRemoto() == l.vgIP && w.portaRemota() == l.vgPorta)) {
            bool parado = false;
            if (!conectaTcp(form, &parado)) {
                if (parado)
                    return RespostaModBus{};
                if (!silencioso && l.servicos.bip)
                    l.servicos.bip();
                painel(form, QStringLiteral("stat"), T(kTxtNaoAlcancaIp) + l.vgIP);
                Bombeia();
                PausaLink(2000);
                return RespostaModBus{};
            }
        }
        l.vgHoraUltimoTcp = l.agoraMs();
    }

    const int limite = ativo ? kEsperaServAtivoMs : rtu ? kEsperaRtuTcpMs : kEsperaModbusTcpMs;
    QByteArray pdu, resposta;
    bool completa = false;
    for (int tentativa = 1; tentativa <= 3 && !completa; ++tentativa) {
        if (tentativa > 1) {
            w.fecha();
            if (ativo) {
                QString serie = l.vgSerieSel, extra;
                ComandoServAtivo(form, l.vgRefSel, serie, QString(), extra);
            } else {
                conectaTcp(form, nullptr);
            }
            if (l.abortado())
                return RespostaModBus{};
        }
        l.vgFuncaoExcecao1 = FuncaoExcecao1(p.funcao);
        l.vgFuncaoExcecao2 = FuncaoExcecao2(p.funcao);
        pdu = MontaPdu(p, false);
        const QByteArray quadro = rtu ? MontaRtu(pdu) : MontaMbap(id, pdu);
        l.vgBufferTcp.clear();
        w.descartaEntrada();
        w.envia(quadro);
        const auto mascara = sensivel ? faixaValores(p, pdu, false, rtu ? 0 : 6) : QPair<int, int>{0, 0};
        GravaMLog(QStringLiteral("Snd: ") + hexLog(quadro, mascara.first, mascara.second));
        PausaLink(rtu ? 11 : 1);
        Bombeia();
        const FimEspera fim = EsperaLink(
            limite,
            [&] {
                l.vgBufferTcp += w.leDisponivel(0);
                if (rtu) {
                    const int n = TamanhoRespostaRtu(l.vgBufferTcp, p.funcao);
                    if (n > 0 && l.vgBufferTcp.size() >= n) {
                        resposta = l.vgBufferTcp.left(n);
                        return true;
                    }
                    return false;
                }
                // ModBus TCP: answers of other transactions (a late duplicate) are
                // skipped, and logged once each.
                for (;;) {
                    const int n = TamanhoQuadroMbap(l.vgBufferTcp);
                    if (n == 0 || l.vgBufferTcp.size() < n)
                        return false;
                    const int recebido = PalavraBE(l.vgBufferTcp, 1);
                    if (recebido == id) {
                        resposta = l.vgBufferTcp.left(n);
                        return true;
                    }
                    const QByteArray outro = l.vgBufferTcp.left(n);
                    if (outro != l.EstadoLink.UltimoTiLogado) {
                        GravaMLog(QStringLiteral("TI Diferente (") + HexZeros(id, 4) + QStringLiteral("<-")
                                  + HexZeros(recebido, 4) + QStringLiteral(")"));
                        l.EstadoLink.UltimoTiLogado = outro;
                    }
                    l.vgBufferTcp.remove(0, n);
                }
            },
            &w, 10);
        if (fim == FimEspera::Abortado)
            return RespostaModBus{};
        completa = fim == FimEspera::Pronto;
    }
    // The values of a sensitive read never reach the log: a complete answer keeps its head
    // and CRC in clear, an answer cut short only its head.
    const bool dadosSensiveis = sensivel && (p.funcao == 3 || p.funcao == 4);
    const int cab = rtu ? 3 : 9;
    const int fimMascara = !dadosSensiveis ? 0
                           : completa      ? int(resposta.size()) - (rtu ? 2 : 0)
                                           : int(l.vgBufferTcp.size());
    GravaMLog(QStringLiteral("Rcv: ") + hexLog(l.vgBufferTcp, dadosSensiveis ? cab : 0, fimMascara));
    if (!completa) {
        if (l.vgBufferTcp.isEmpty())
            Bombeia();
        erro(kErroSemResposta, kTxtSemResposta);
        return RespostaModBus{};
    }
    if (rtu)
        Bombeia();
    return analisa(rtu ? resposta : resposta.mid(6), p, pdu, rtu, true).r;
}

} // namespace

QByteArray RespostaModBus::texto() const
{
    switch (estado) {
    case Dados: return dados;
    case Ok: return QByteArrayLiteral("OK");
    case Excecao: return QByteArrayLiteral("-2");
    case Falha: break;
    }
    return QByteArrayLiteral("-1");
}

RespostaModBus ComandoModBus(JanelaLink* form, int endereco, int funcao, long inicio, long quantidade,
                             const QList<long>& valores, bool silencioso, bool, int modo, bool sensivel)
{
    ContextoLink& l = L();
    l.vgCodErro = 0;
    l.vgTextoErro.clear();
    PedidoModBus p{endereco, funcao, inicio, quantidade, valores};
    if (l.vgMeio == QLatin1String("S"))
        return ramoSerial(p, sensivel);
    return ramoTcp(form, p, silencioso, modo, sensivel);
}
