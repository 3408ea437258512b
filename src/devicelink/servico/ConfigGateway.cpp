/*
 * Drives the network setup of a gateway over ModBus TCP: finds it, reads its settings, writes
 * edited ones and records where it ended up. Control runs through tick(), which acts on the flags
 * bBuscar, bReceber and bEnviar in that order; a successful search raises the reading, and a write
 * that gets past its dialogs raises a new search. Each request goes through pede() to whatever end
 * point the shared link selection names, so the selection has to be moved before a request is
 * meant for another address. The identity read by the search decides later whether writing is
 * allowed and which TBGATEWAY row is used.
 */
#include "ConfigGateway.h"
#include "PortaDispositivo.h"

#include "Configuracao.h"
#include "Conversoes.h"
#include "Dialogos.h"
#include "Familias.h"
#include "ModelosEquipamento.h"
#include "Textos.h"
#include "TextosServico.h"
#include "TrataErro.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
constexpr int kTxtLendoParametros = 1775, kTxtLeituraParametrosOk = 5210, kTxtEscrevendo = 5220,
              kTxtEscritaOk = 5225, kTxtKm5600Detectado = 9797, kTxtProcurando = 9798, kTxtTentando = 9799,
              kTxtIpInvalido = 9787, kTxtOctetoInvalido = 9788, kTxtRoteadorInvalido = 9789, kTxtPortaAlta = 228;
constexpr int kTxtSoKm5600 = 20862, kTxtConfirma = 20863, kTxtFalhaEscrita = 20864, kTxtNaoConfirmou = 20865,
              kTxtRecusaRegistro = 20866, kTxtSemResposta = 20867, kTxtErroGravacao = 20868;
// The device identified itself as a gateway of the model catalogue.
bool EGateway(const QString& ref) { return Modelos::Exato(ref.trimmed()).gateway(); }
// Field i of the form lives in holding register 3 + i: the first address octet (field 0) in
// register 3, the port (field 12) in register 15. Reading, writing and confirming all rely on this
// mapping.
constexpr int kPrimeiroRegistro = 3;
// How long the gateway is given: after a busy answer, after a write, and the tries to
// confirm the write at its new address.
constexpr std::chrono::milliseconds kPausaGatewayOcupado{1700}, kPausaAposEscrita{2000};
constexpr int kTentativasConfirmacao = 3;

QString pontuado(const long* o)
{
    return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

// Moves the port to another TCP end point of the same device: the connection is renewed.
void ApontaTcpGateway(ConexaoDispositivo& c, SelecaoDoLink& p, const QString& ip, int porta)
{
    c.renovaConexao();
    // The selection is copied and only its medium, address and port are replaced, so whatever else
    // it holds stays as it was.
    SelecaoLink s = p.selecao();
    s.meio = QStringLiteral("T");
    s.ip = ip;
    s.porta = porta;
    p.defineSelecao(s);
}

}  // namespace

// The stop request lives in the link, not in this object, so one left over from earlier use is
// cleared here; otherwise it would end this object's first exchanges. Both candidatos and foco may
// be empty functions and are tested before they are called.
ConfigGateway::ConfigGateway(PortaDispositivo& porta, SelecaoDoLink& selecao, ModoDoLink& modo, Relogio& relogio,
                             Dialogos& dialogos, QSqlDatabase db, Candidatos candidatos, Foco foco)
    : porta_(porta), selecao_(selecao), modo_(modo), relogio_(relogio), dialogos_(dialogos), db_(db),
      foco_(std::move(foco)), candidatos_(std::move(candidatos))
{
    porta_.defineParar(false);
}

// Only asks for the end: the link's stop request cuts short an exchange or pause in progress, and
// the flag makes tick() return -1 once the running step has unwound.
void ConfigGateway::fecha()
{
    bFechar = true;
    porta_.defineParar(true);
}

// Drops the gateway's connection, so that the next user of the link does not carry on over it.
void ConfigGateway::encerra() { porta_.renovaConexao(); }

// The mode object must be a named local that outlives the troca call; as a temporary it would be
// gone before the request is sent. The final false leaves the values readable in the communication
// log.
RespostaModBus ConfigGateway::pede(int funcao, long inicio, long quantidade, const QList<long>& valores,
                                   bool silencioso)
{
    ModoDoLink::ModoTroca m;
    m.silencioso = silencioso;
    const ModoTrocaNoEscopo modo(modo_, m);
    return porta_.troca(PedidoModBus{kUnidade, funcao, inicio, quantidade, valores}, false);
}

// Events are pumped before the pause so that the busy text reaches the window first; the pause
// then gives the gateway 1.7 seconds before anything else is asked.
void ConfigGateway::ocupado()
{
    painel(TextoRes(kTxtOcupado));
    porta_.bombeia();
    porta_.pausa(kPausaGatewayOcupado);
}

// A failed request: busy is shown and paused, anything else reported. True when it failed.
bool ConfigGateway::lidaFalha(const RespostaModBus& r)
{
    // Any ModBus exception counts as busy here, whatever its code. EnviaCnf does not use this
    // routine for its register writes, because there an exception means that the value was
    // refused.
    if (r.estado == RespostaModBus::Excecao) {
        ocupado();
        return true;
    }
    if (r.estado == RespostaModBus::Falha) {
        porta_.mostraFalha();
        return true;
    }
    return false;
}

// Runs one pass and returns the delay until the next, or -1 to stop. bFechar is tested again
// before each step because the step before it may have pumped events and let the window close.
int ConfigGateway::tick()
{
    // An ending program closes the window: the exchanges stop at once (abortado).
    if (Dialogos::encerramentoPedido())
        bFechar = true;
    if (!bFechar) {
        // BuscaIP clears its own flag, and only on success, so a failed search is repeated on the
        // next pass. The other two flags are cleared here whatever the outcome: a failed reading
        // or writing is not retried by itself.
        if (bBuscar && !bFechar)
            BuscaIP();
        if (bReceber && !bFechar) {
            RecebeCnf();
            bReceber = false;
        }
        if (bEnviar && !bFechar) {
            EnviaCnf();
            bEnviar = false;
        }
    }
    return bFechar || Dialogos::encerramentoPedido() ? -1 : kIntervaloMs;
}

// Tries each candidate address with a quiet one-register read and keeps the first that answers,
// then asks that device for its identity and MAC. Leaving early keeps bBuscar set, so the next
// tick starts again from the first candidate.
void ConfigGateway::BuscaIP()
{
    titulo_ = TextoRes(kTxtKm5600Detectado);
    painel(TextoRes(kTxtProcurando));
    bDetectado = false;
    SelecaoLink tcp = selecao_.selecao();
    tcp.meio = QStringLiteral("T");
    selecao_.defineSelecao(tcp);
    lbEquip0_.clear();
    // A value no real candidate can equal, so the first one is always tried. Only neighbours are
    // compared: A, A, B tries A once, while A, B, A tries it twice.
    EnderecoGateway anterior{QStringLiteral("\x01"), -1};
    bool achou = false;
    for (const EnderecoGateway& c : candidatos_ ? candidatos_() : QList<EnderecoGateway>{}) {
        if (c == anterior)
            continue;
        anterior = c;
        lbEquip1_ = TextoRes(kTxtTentando) + c.ip + QLatin1Char(':') + QString::number(c.porta) + QStringLiteral("...");
        porta_.bombeia();
        ApontaTcpGateway(porta_, selecao_, c.ip, c.porta);
        const RespostaModBus r = pede(3, 2, 1, {}, true);
        // Tested before the answer is looked at: an exchange cut short by the stop must not be
        // taken for a missing gateway, nor lead to the next address.
        if (parado())
            return;
        // An exception still proves that something answers at this address, so the search does not
        // move on to the others; it waits and begins again on the next tick.
        if (r.estado == RespostaModBus::Excecao) {
            ocupado();
            return;
        }
        if (r.estado != RespostaModBus::Falha) {
            achou = true;
            break;
        }
    }
    if (!achou)
        return;  // the next tick searches again
    const SelecaoLink achado = selecao_.selecao();
    GravaConfig(kSecaoGateway, QStringLiteral("IP"), achado.ip);
    GravaConfig(kSecaoGateway, QStringLiteral("PORTA"), QString::number(achado.porta));
    programacaoHabilitada_ = true;
    bBuscar = false;
    bReceber = true;
    bDetectado = true;
    // Cleared before the identity is asked for, so that if the request fails EnviaCnf finds an
    // empty reference and refuses to write, instead of using the identity of a gateway found
    // earlier.
    sRef_.clear();
    sSerie_.clear();
    sMac_.clear();

    const RespostaModBus id = pede(17, 0, 0);
    if (!lidaFalha(id)) {
        sRef_ = QString::fromLatin1(id.dados.mid(0, 7));
        sSerie_ = QString::fromLatin1(id.dados.mid(14, 6));
        lbEquip0_ = TextoRes(kTxtRotuloRef) + sRef_ + QStringLiteral(" - ") + TextoRes(kTxtRotuloSerie) + sSerie_;
    }
    const RespostaModBus mac = pede(3, 16, 6);
    // Six registers make 12 bytes, and each register carries one MAC byte in its low half, hence
    // the odd offsets 1, 3 ... 11 below. A shorter answer leaves the MAC empty.
    if (!lidaFalha(mac) && mac.dados.size() >= 12) {
        QStringList p;
        for (int i = 0; i < 6; ++i)
            p << HexZeros(quint8(mac.dados[2 * i + 1]), 2);
        sMac_ = p.join(QLatin1Char('-'));
        lbEquip1_ = QStringLiteral("MAC: ") + sMac_;
        porta_.bip();
    }
}

// Fills the form fields from the gateway and adds the external address stored for its serial
// number. A failed or short answer leaves the fields as they were.
void ConfigGateway::RecebeCnf()
{
    painel(TextoRes(kTxtLendoParametros));
    porta_.bombeia();
    const RespostaModBus r = pede(3, kPrimeiroRegistro, kCampos);
    if (lidaFalha(r) || r.dados.size() < 2 * kCampos)
        return;
    for (int i = 0; i < kCampos; ++i) {
        // Registers arrive high byte first: 0x1F 0x90 is 8080, shown as "08080" in the port field,
        // and 0x00 0x0A is 10, shown as "010" in an octet field. The quint8 casts stop bytes above
        // 127 from being taken as negative.
        const int v = (quint8(r.dados[2 * i]) << 8) | quint8(r.dados[2 * i + 1]);
        campos_.campo[i] = i == 12 ? QString::number(v).rightJustified(5, QLatin1Char('0'))
                                   : QString::number(v).rightJustified(3, QLatin1Char('0'));
    }
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT IPDNS_EX, PORTAEX FROM TBGATEWAY WHERE SERIE = ?"));
    q.addBindValue(sSerie_);
    if (!q.exec()) {
        // The gateway's values are read; only the external access stored for it is not.
        DefineErro(q.lastError().nativeErrorCode().toInt(), q.lastError().text(), QStringLiteral("Banco de dados"));
        TrataErro(QStringLiteral("frmGateway, RecebeCnf"));
    } else if (q.next() && campos_.ipExterno.isEmpty()) {
        // Reached only while the external address is empty, so one already present is not
        // overwritten by the stored one.
        campos_.ipExterno = q.value(0).toString();
        campos_.portaExterna = QString::number(NumLng(q.value(1)));
    }
    // The octets go through numbers to lose their zero padding; comparing "010" with a stored "10"
    // would report a difference where there is none.
    const QString local = QStringLiteral("%1.%2.%3.%4")
                              .arg(NumInt(campos_.campo[0]))
                              .arg(NumInt(campos_.campo[1]))
                              .arg(NumInt(campos_.campo[2]))
                              .arg(NumInt(campos_.campo[3]));
    if (campos_.ipExterno != local)
        campos_.externo = true;
    painel(TextoRes(kTxtLeituraParametrosOk));
}

// Returns the first refusal found, with the index of the field to focus; an empty text means that
// the values are accepted. The first octet of the address and of the router (fields 0 and 4) must
// be 10 to 192, the other octets 0 to 255, the port 500 to 60000.
ConfigGateway::Recusa ConfigGateway::valida() const
{
    const int primeiro = NumInt(campos_.campo[0]);
    if (primeiro < 10 || primeiro > 192)
        return {TextoRes(kTxtIpInvalido), 0};
    for (int i = 0; i < 12; ++i)
        if (NumLng(campos_.campo[i]) > 255 || NumLng(campos_.campo[i]) < 0)
            return {TextoRes(kTxtOctetoInvalido), i};
    const int roteador = NumInt(campos_.campo[4]);
    if (roteador < 10 || roteador > 192)
        return {TextoRes(kTxtRoteadorInvalido), 4};
    const long porta = NumLng(campos_.campo[12]);
    if (porta < 500 || porta > 60000)
        return {TextoRes(kTxtPortaInvalida), 12};
    // The external port is a TCP port the qualification connects to, kept in an INTEGER
    // column: one past 65535 is refused here, never cut on its way there. Left empty, the
    // gateway's own port stands for it.
    if (campos_.externo) {
        const QString ex = campos_.portaExterna.trimmed();
        bool numero = false;
        const qlonglong portaExterna = ex.toLongLong(&numero);
        if (!ex.isEmpty() && (!numero || portaExterna < 0 || portaExterna > 65535))
            return {TextoRes(kTxtPortaInvalida), kCampoPortaExterna};
    }
    return {};
}

// Checks, confirms, writes register by register, makes the gateway apply the settings, verifies
// them at the new address and only then touches the database and the saved settings. Leaving at
// one of the opening dialogs raises no search, so the typed fields are not read over.
void ConfigGateway::EnviaCnf()
{
    Dialogos& d = dialogos_;
    // Only a gateway that identified itself as one is programmed.
    if (!bDetectado || !EGateway(sRef_) || sSerie_.trimmed().isEmpty()) {
        d.pergunta(TextoRes(kTxtSoKm5600), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(kTxtAtencao));
        return;
    }
    const Recusa rec = valida();
    if (!rec.texto.isEmpty()) {
        d.pergunta(rec.texto, Dialogos::SoOk, Dialogos::Critico, TextoRes(kTxtAtencao));
        if (foco_)
            foco_(rec.campo);
        return;
    }
    QList<long> valores;
    for (int i = 0; i < kCampos; ++i)
        valores << NumLng(campos_.campo[i]);
    // A notice only: port 8080 brings it up and the write still goes on to the confirmation.
    if (valores[12] > 600)
        d.pergunta(TextoRes(kTxtPortaAlta), Dialogos::SoOk, Dialogos::Critico, TextoRes(kTxtAtencao));
    if (d.pergunta(TextoRes(kTxtConfirma).arg(sSerie_.trimmed()), Dialogos::SimNao, Dialogos::Pergunta,
                   TextoRes(kTxtAtencao), Dialogos::Nao, Dialogos::Nao) != Dialogos::Sim)
        return;

    painel(TextoRes(kTxtEscrevendo));
    porta_.bombeia();
    const QString ipNovo = pontuado(valores.constData());
    const int portaNova = int(valores[12]);
    const EnderecoGateway novo{ipNovo, portaNova};

    // Registers that found no gateway before it moved to its new address are written
    // again there; a refusal or a register still unwritten stops the write.
    QList<int> pendentes;
    QStringList falhas;
    bool trocou = false;
    auto escreve = [&](int i) { return pede(6, kPrimeiroRegistro + i, 0, {valores[i]}); };
    // The loop ends at the first entry in falhas. A register without an answer may only be put in
    // pendentes, which does not stop it, since the gateway may be about to turn up at its new
    // address.
    for (int i = 0; i < kCampos && falhas.isEmpty(); ++i) {
        const RespostaModBus r = escreve(i);
        if (parado())
            return;
        if (r.estado == RespostaModBus::Excecao) {
            falhas << TextoRes(kTxtRecusaRegistro).arg(kPrimeiroRegistro + i).arg(r.codigoExcecao);
        } else if (r.estado == RespostaModBus::Falha) {
            const int reg = kPrimeiroRegistro + i;
            // Silence at registers 9 to 11 is read, once, as the gateway having moved. If 7, 8 and
            // 9 get no answer, fields 4, 5 and 6 are pending; all three are written again at the
            // new address and the loop goes on there with register 10.
            if (reg >= 9 && reg <= 11 && !trocou) {
                // The gateway has taken its new address already: go on there.
                trocou = true;
                ApontaTcpGateway(porta_, selecao_, novo.ip, novo.porta);
                pendentes << i;
                const QList<int> refazer = pendentes;
                pendentes.clear();
                for (int j : refazer) {
                    const RespostaModBus rj = escreve(j);
                    if (parado())
                        return;
                    if (rj.estado == RespostaModBus::Excecao)
                        falhas << TextoRes(kTxtRecusaRegistro).arg(kPrimeiroRegistro + j).arg(rj.codigoExcecao);
                    else if (rj.estado == RespostaModBus::Falha)
                        falhas << TextoRes(kTxtSemResposta).arg(kPrimeiroRegistro + j);
                }
            } else if (reg < 12) {
                pendentes << i;
            } else {
                porta_.mostraFalha();
                falhas << TextoRes(kTxtSemResposta).arg(reg);
            }
        }
    }
    // What is still pending was never written: registers whose silence was not followed by a move,
    // or that stayed silent after it. With only register 5 unanswered, for example, no move
    // happens and it is reported here.
    for (int j : pendentes)
        falhas << TextoRes(kTxtSemResposta).arg(kPrimeiroRegistro + j);
    if (!falhas.isEmpty()) {
        d.pergunta(TextoRes(kTxtFalhaEscrita) + QStringLiteral("\n\n") + falhas.join(QLatin1Char('\n')),
                   Dialogos::SoOk, Dialogos::Critico, TextoRes(kTxtAtencao));
        // The gateway may now be at either address with part of the values, so it has to be found
        // and read again before another write.
        bBuscar = true;
        return;
    }

    // The gateway takes the settings; it may restart before it answers.
    const RespostaModBus c = pede(5, 0, 0, {0xFF00});
    // Only an exception stops here. A missing answer is let through, because a restart looks the
    // same; the confirmation below decides.
    if (c.estado == RespostaModBus::Excecao) {
        d.pergunta(TextoRes(kTxtFalhaEscrita) + QStringLiteral("\n\n") +
                       TextoRes(kTxtRecusaRegistro).arg(QStringLiteral("coil 0")).arg(c.codigoExcecao),
                   Dialogos::SoOk, Dialogos::Critico, TextoRes(kTxtAtencao));
        bBuscar = true;
        return;
    }
    ApontaTcpGateway(porta_, selecao_, novo.ip, novo.porta);
    if (!confirmaNoNovoEndereco(valores)) {
        if (!bFechar)
            d.pergunta(TextoRes(kTxtNaoConfirmou).arg(novo.ip).arg(novo.porta), Dialogos::SoOk, Dialogos::Critico,
                       TextoRes(kTxtAtencao));
        bBuscar = true;
        return;
    }
    // By now the gateway already runs on the new values. A database failure does not undo that; it
    // only skips saving the addresses and the success message.
    if (!gravaTabela(valores, ipNovo, portaNova)) {
        bBuscar = true;
        return;
    }
    const SelecaoLink atual = selecao_.selecao();
    GravaConfig(kSecaoGateway, QStringLiteral("IP"), atual.ip);
    GravaConfig(kSecaoGateway, QStringLiteral("PORTA"), QString::number(atual.porta));
    GravaConfig(kSecaoGateway, QStringLiteral("IP2"), ipNovo);
    GravaConfig(kSecaoGateway, QStringLiteral("PORTA2"), QString::number(portaNova));
    porta_.renovaConexao();
    painel(TextoRes(kTxtEscritaOk));
    bBuscar = true;
}

// Returns true only when a gateway with the same serial number answers at the new address and
// reads back every value as written. The selection must already point there.
bool ConfigGateway::confirmaNoNovoEndereco(const QList<long>& valores)
{
    // The device restarts on its new address: every try waits for it first. An answer
    // that failed is tried again on a new connection; another device there, or values
    // that differ, end the tries.
    PoliticaTentativas politica = PoliticaTentativas::Vezes(kTentativasConfirmacao);
    politica.pausa = kPausaAposEscrita;
    porta_.pausa(kPausaAposEscrita);
    const FimTentativas fim = Tenta(politica, [&] { return parado(); }, [&](int) {
        const RespostaModBus id = pede(17, 0, 0, {}, true);
        if (id.falhou()) {
            // The next try must not reuse a connection that has just failed, as the restarting
            // gateway no longer knows it.
            porta_.renovaConexao();
            return ResultadoTentativa::Repete;
        }
        if (QString::fromLatin1(id.dados.mid(14, 6)).trimmed() != sSerie_.trimmed() ||
            !EGateway(QString::fromLatin1(id.dados.mid(0, 7))))
            return ResultadoTentativa::Termina;  // another device answers there
        const RespostaModBus r = pede(3, kPrimeiroRegistro, kCampos);
        if (r.falhou() || r.dados.size() < 2 * kCampos)
            return ResultadoTentativa::Repete;
        for (int i = 0; i < kCampos; ++i)
            if (((quint8(r.dados[2 * i]) << 8) | quint8(r.dados[2 * i + 1])) != valores[i])
                return ResultadoTentativa::Termina;
        return ResultadoTentativa::Aceita;
    });
    return fim.aceita;
}

// Updates the gateway's row, keyed by reference and serial number, or inserts it when the update
// touches none, in one transaction. It shows its own error box, so the caller only has to stop on
// false.
bool ConfigGateway::gravaTabela(const QList<long>& valores, const QString& ipLocal, int portaLocal)
{
    // Without a separate external access, the local address and port are stored as the external
    // ones too, so those columns are filled either way.
    const QString ex = campos_.externo ? campos_.ipExterno : ipLocal;
    const qint32 portaEx = campos_.externo ? NumLng(campos_.portaExterna) : portaLocal;
    QSqlDatabase db = db_;
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE TBGATEWAY SET IP1 = ?, IP2 = ?, IP3 = ?, IP4 = ?, PORTA = ?, IPDNS_EX = ?, "
                             "PORTAEX = ? WHERE REF = ? AND SERIE = ?"));
    for (int i = 0; i < 4; ++i)
        q.addBindValue(int(valores[i]));
    q.addBindValue(portaLocal);
    q.addBindValue(ex);
    q.addBindValue(portaEx);
    q.addBindValue(sRef_.trimmed());
    q.addBindValue(sSerie_.trimmed());
    bool ok = q.exec();
    if (ok && q.numRowsAffected() == 0) {
        q.prepare(QStringLiteral("INSERT INTO TBGATEWAY (REF, SERIE, IP1, IP2, IP3, IP4, PORTA, IPDNS_EX, PORTAEX) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        q.addBindValue(sRef_.trimmed());
        q.addBindValue(sSerie_.trimmed());
        for (int i = 0; i < 4; ++i)
            q.addBindValue(int(valores[i]));
        q.addBindValue(portaLocal);
        q.addBindValue(ex);
        q.addBindValue(portaEx);
        ok = q.exec();
    }
    if (ok)
        ok = db.commit();
    if (!ok) {
        const QString erro = q.lastError().text();
        db.rollback();
        dialogos_.pergunta(TextoRes(kTxtErroGravacao) + QStringLiteral("\n") + erro, Dialogos::SoOk,
                                   Dialogos::Critico, TextoRes(kTxtAtencao));
    }
    return ok;
}
