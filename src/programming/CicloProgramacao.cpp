#include "CicloProgramacao.h"

#include "BancoPrograma.h"
#include "Dialogos.h"
#include "Familias.h"
#include "KM7800C.h"
#include "Relogio.h"
#include "TextoRegistros.h"
#include "Textos.h"

namespace Programacao {

namespace {
constexpr int kCiclo = 20;
constexpr int kTentativasIdentificacao = 30;
constexpr int kTxtVersaoMinima = 21642;
constexpr int kTxtSemComunicacao = 1490;
const QString kFormatoRelogio = QStringLiteral("dd/MM/yyyy  hh:mm:ss");
}  // namespace

Identidade LeIdentidade(const QByteArray& dados)
{
    const QString t = QString::fromLatin1(dados);
    return {t.mid(0, 7).trimmed(), t.mid(9, 4).trimmed(), t.mid(14, 6).trimmed()};
}

bool IdentidadeConfere(const Identidade& id, const QString& ref, const QString& serie)
{
    return id.ref == ref.left(7).trimmed() && id.serie == serie.trimmed();
}

bool RelogioDiferente(const QDateTime& pc, const std::optional<QDateTime>& eq)
{
    if (!eq || !eq->isValid() || *eq <= QDateTime(QDate(1990, 1, 1), QTime(0, 0)))
        return true;
    // The device keeps whole seconds: the computer's time is compared in whole seconds too,
    // or a device 101 s ahead would pass for 100 s whenever the milliseconds are past zero.
    QDateTime p = pc;
    p.setTime(QTime(pc.time().hour(), pc.time().minute(), pc.time().second()));
    return std::llabs(eq->secsTo(p)) > 100;
}

CicloProgramacao::CicloProgramacao(PortaDispositivo& porta, SelecaoDoLink& selecao, Relogio& relogio,
                                   Dialogos& dialogos, ProgramaGravado& gravado, PerguntasEndereco& perguntas, const EstadoForma& forma,
                                   std::chrono::milliseconds intervalo)
    : porta_(porta), selecao_(selecao), relogio_(relogio), dlg_(dialogos), gravado_(gravado), perguntas_(perguntas), forma_(forma),
      intervalo_(intervalo)
{
}

void CicloProgramacao::pedeReceber()
{
    bReceber = true;
    ultimaLeitura_.reset();
}

void CicloProgramacao::pedeEnviar()
{
    bEnviar = true;
    ultimoEnvio_.reset();
}

void CicloProgramacao::seleciona(const DadosModelo& d, int tipoEquip, bool temRelogio)
{
    d_ = d;
    d_.versao.clear();
    d_.qtdModos = d_.qtdModosMed = 0;
    tipoEquip_ = tipoEquip;
    temRelogio_ = temRelogio;
    contador_ = 0;
    tickDeSelecao_ = true;
    perguntouRelogio_ = false;
    envioLiberado_ = false;
    bReceber = bEnviar = false;
    relogioEquipamento_.reset();
    ultimaLeitura_.reset();
    ultimoEnvio_.reset();
}

void CicloProgramacao::copiaCarregada(bool completa)
{
    if (completa && !d_.km7800c())
        envioLiberado_ = true;
}

void CicloProgramacao::esquece()
{
    d_.ref.clear();
    d_.serie.clear();
    comunicacao_ = false;
}

bool CicloProgramacao::identifica()
{
    porta_.status(TextoRes(1515));
    // The family's identification; the failure was shown by the link.
    const PortaDispositivo::Identificacao id = porta_.identifica();
    if (!id.ok) {
        // A stop request (the window closing, another choice) ended it: nothing was refused.
        if (porta_.parar())
            return false;
        // Nothing answered: no device to name. Family 3 tells only that it is another
        // device, under the program's title.
        if (!id.respondeu) {
            porta_.status(TextoRes(kTxtSemComunicacao));
            dlg_.pergunta(TextoRes(kTxtSemComunicacao), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(330));
        } else if (tipoEquip_ == 3)
            dlg_.pergunta(TextoRes(1500), Dialogos::SoOk);
        else
            dlg_.pergunta(TextoOutroEquipamento(TextoRes, {}, {}), Dialogos::SoOk, Dialogos::Exclamacao,
                          TextoRes(1505));
        esquece();
        return false;
    }
    const QString versao = id.versao;
    if (!VersaoProgramavel(tipoEquip_, versao)) {
        dlg_.pergunta(TextoRes(kTxtVersaoMinima).arg(versao.left(4), versao.mid(4, 2)),
                      Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(330));
        esquece();
        return false;
    }
    d_.versao = versao;
    if (!d_.km7800c()) {
        // The model's own identification, while it answers nothing; each try lets the
        // window's events run.
        const auto pede = [this](int funcao, long inicio, long quantidade) {
            const RespostaModBus r =
                porta_.troca(PedidoModBus{porta_.enderecoDispositivo(), funcao, inicio, quantidade, {}}, false);
            porta_.bombeia();
            return r;
        };
        PoliticaTentativas politica = PoliticaTentativas::Vezes(kTentativasIdentificacao);
        politica.pararDepois = true;
        politica.aceita = [](const RespostaModBus& r) { return r.estado == RespostaModBus::Dados; };
        RespostaModBus r;
        const FimTentativas fim = Tenta(politica, [this] { return porta_.parar(); }, [&](int) {
            r = pede(17, 0, 0);
            return Julga(politica, r);
        });
        if (fim.parado)
            return false;
        if (!fim.aceita) {
            contador_ = 0;
            porta_.mostraFalha();
            dlg_.pergunta(TextoRes(kTxtSemComunicacao), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(330));
            comunicacao_ = false;
            return false;
        }
        const Identidade lida = LeIdentidade(r.dados);
        // The version goes on to the probe table: only a plain version text is taken.
        if (!IdentidadeConfere(lida, d_.ref, d_.serie) || !IdentificacaoValida(lida.versao)) {
            dlg_.pergunta(TextoOutroEquipamento(TextoRes, lida.ref, lida.serie),
                          Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(1505));
            esquece();
            return false;
        }
        d_.versao = lida.versao;
        const auto leQtd = [&](long reg) {
            const RespostaModBus q = pede(3, reg, 1);
            return q.estado == RespostaModBus::Dados && q.dados.size() == 2 ? int(PalavrasDe(q.dados).at(0)) : 0;
        };
        d_.qtdModos = leQtd(44);
        if (porta_.parar())
            return false;
        d_.qtdModosMed = leQtd(2143);
        if (porta_.parar())
            return false;
    }
    // done only once the model's own identification and its counts are in
    porta_.status(TextoRes(1510));
    return true;
}

void CicloProgramacao::verificaRelogio()
{
    relogioEquipamento_ = porta_.leRelogio();
    const QDateTime pc = relogio_.agora();
    // An unreadable clock was shown by the link; only a clock that was read is compared.
    if (!relogioEquipamento_.has_value())
        return;
    if (!RelogioDiferente(pc, relogioEquipamento_) || perguntouRelogio_)
        return;
    // Asked once per selection: the answer stands until another device is chosen.
    perguntouRelogio_ = true;
    const QString eq = relogioEquipamento_->isValid() ? relogioEquipamento_->toString(kFormatoRelogio)
                                                     : QStringLiteral("--/--/---- --:--");
    const QString texto = TextoRes(1575) + QStringLiteral("\n\n") + TextoRes(1565) + pc.toString(kFormatoRelogio) +
                          QStringLiteral("\n") + TextoRes(760) + eq + QStringLiteral("\n\n") + TextoRes(1580);
    if (dlg_.pergunta(texto, Dialogos::SimNao, Dialogos::Pergunta, TextoRes(330), Dialogos::Nenhuma, Dialogos::Nao)
        == Dialogos::Sim)
        bAcertaRelogio = true;
}

int CicloProgramacao::tick()
{
    semEndereco_ = false;
    if (bFechar) {
        porta_.fecha();
        return -1;
    }
    // Address 0 is no device on a bus (the active server finds its own).
    if (comunicacao_ && porta_.enderecoDispositivo() == 0 && selecao_.selecao().meio != QLatin1String("A")) {
        semEndereco_ = true;
        porta_.mostraFalha();
        porta_.pausa(std::chrono::milliseconds(1000));
        return int(intervalo_.count());
    }
    atende();
    return int(intervalo_.count());
}

void CicloProgramacao::atende()
{
    if (!selecionado())
        return;
    if (!comunicacao_) {
        contador_ = 0;
        return;
    }
    contador_ = contador_ % kCiclo + 1;
    if (porta_.parar())
        return;
    const bool selecao = tickDeSelecao_;
    tickDeSelecao_ = false;
    if (contador_ == 1 && !identifica())
        return;
    if (temRelogio_ && (selecao || contador_ == kCiclo))
        verificaRelogio();
    const auto grava = [this] {
        gravado_.gravaPrograma(MontaTextoPrograma(ItensPrograma(valores_, d_.km7800c(), relogio_.agora())));
    };
    if (bReceber) {
        bReceber = false;
        const ResultadoTransferencia r = d_.km7800c()
                                             ? LeProgramaKM7800C(porta_, valores_)
                                             : LeProgramaEquip(porta_, d_, forma_, valores_, relogio_.hoje());
        ultimaLeitura_ = r;
        valores_.versao = d_.versao;
        // Only a complete read is a programme worth keeping, and it frees the send.
        if (r.concluida) {
            envioLiberado_ = true;
            if (gravado_.programaGravadoVazio())
                grava();
        }
    }
    if (bEnviar) {
        bEnviar = false;
        if (envioLiberado_) {
            const ResultadoTransferencia r =
                d_.km7800c() ? EnviaProgramaKM7800C(porta_, valores_)
                             : EnviaProgramaEquip(porta_, perguntas_, d_, forma_, valores_, porta_.enderecoDispositivo());
            ultimoEnvio_ = r;
            if (r.concluida)
                grava();
        }
    }
    if (bAcertaRelogio) {
        bAcertaRelogio = false;
        porta_.acertaRelogio();
        relogioEquipamento_ = porta_.leRelogio();
    }
}

}  // namespace Programacao
