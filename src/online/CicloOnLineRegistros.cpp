// The on-line cycle's reads of the device's own records: its occurrences and its banks'
// switching counters, and its clock.
#include "CicloOnLine.h"

#include "Conversoes.h"
#include "Dialogos.h"
#include "Relogio.h"
#include "Textos.h"

#include <algorithm>

namespace OnLine {

// The first request asks how many codes are held and the following ones fetch them from 10001 on.
// When the count cannot be read, page 5 shows the link failure and ends with the placeholder list,
// while on other pages the list of the last read stays as it was.
CicloOnLine::Passo CicloOnLine::leOcorrencias()
{
    status(4745);
    const RespostaModBus c = troca(4, 10000, 1);
    if (porta_.parar())
        return Passo::Fim;
    QStringList codigos;
    // Each register carries one code in its low byte, hence the odd positions, and 255 closes the
    // block: bytes 00 07 00 12 00 FF give "07" and "18". Only the block at hand ends there; a
    // later block is still requested.
    const auto analisa = [&codigos](const QByteArray& d) {
        for (int p = 1; p + 1 <= d.size(); p += 2) {
            const int codigo = quint8(d.at(p));
            if (codigo == 255)
                break;
            codigos.append(QStringLiteral("%1").arg(codigo, 2, 10, QLatin1Char('0')));
        }
    };
    if (!valida(c)) {
        if (PaginaAtiva_ != 5)
            return Passo::Segue;
        porta_.mostraFalha();
    } else {
        leituraOco_ = relogio_.agora();
        const int n = quint8(c.dados.at(c.dados.size() - 1));
        if (n >= 1) {
            // Over this link the codes come in blocks of 25, four at most: 60 codes are asked as
            // 25, 25 and 10, and the fourth pass computes -15 and leaves the loop. A failed block
            // is skipped and the next one still read.
            if (porta_.rtuSobreTcp() && n >= 25) {
                for (int j = 1; j <= 4; ++j) {
                    const int qtd = std::min(25, n - 25 * (j - 1));
                    if (qtd < 1)
                        break;
                    RespostaModBus r;
                    const Lido l = le(r, 4, 10001 + 25 * (j - 1), qtd, false);
                    if (l == Lido::Parado)
                        return Passo::Fim;
                    if (l == Lido::Ok) {
                        status(4605);
                        analisa(r.dados);
                    }
                }
            } else {
                RespostaModBus r;
                const Lido l = le(r, 4, 10001, n, false);
                if (l == Lido::Parado)
                    return Passo::Fim;
                if (l == Lido::Ok) {
                    status(4605);
                    analisa(r.dados);
                }
            }
        }
    }
    if (codigos.isEmpty())
        codigos = {QStringLiteral("00"), QStringLiteral("  ")};
    CodOcorrencia_ = codigos;
    return Passo::Segue;
}

CicloOnLine::Passo CicloOnLine::leManutencao()
{
    if (!bTemSaidas || NumBancos_ < 1)
        return Passo::Segue;
    status(4760);
    RespostaModBus a, t;
    if (const Lido l = le(a, 4, 10101, NumBancos_, false); l != Lido::Ok)
        return l == Lido::Parado ? Passo::Fim : Passo::Segue;
    leituraManut_ = relogio_.agora();
    // The bound on the answer's size keeps a short answer from being read past its end; banks it
    // does not cover keep their earlier count. The list must already hold NumBancos_ entries,
    // since indexing does not grow it.
    for (int k = 0; k < NumBancos_ && 2 * k + 1 < a.dados.size(); ++k)
        AcionamentosBanco_[k] = U16(a.dados, 2 * k + 1);
    if (const Lido l = le(t, 4, 10117, NumBancos_, false); l != Lido::Ok)
        return l == Lido::Parado ? Passo::Fim : Passo::Segue;
    for (int k = 0; k < NumBancos_ && 2 * k + 1 < t.dados.size(); ++k)
        TempoBanco_[k] = U16(t.dados, 2 * k + 1);
    status(4605);
    return Passo::Segue;
}

void CicloOnLine::relogio()
{
    if (!equip_.relogio)
        return;
    const std::optional<QDateTime> lido = porta_.leRelogio();
    if (!lido)
        return;
    porta_.bombeia();
    if (porta_.parar())
        return;
    const QDateTime agora = relogio_.agora();
    // Up to 100 seconds either way is tolerated without a question. An invalid date goes on to the
    // question, which then shows an empty device time.
    if (lido->isValid() && std::llabs(lido->secsTo(agora)) <= 100)
        return;
    const QString formato = QStringLiteral("dd/MM/yyyy  HH:mm:ss");
    const QString texto = TextoRes(1575) + QStringLiteral("\n\n") + TextoRes(1565) + agora.toString(formato)
                          + QStringLiteral("\n") + TextoRes(760) + (lido->isValid() ? lido->toString(formato) : QString())
                          + QStringLiteral("\n\n") + TextoRes(1580);
    if (dialogos_.pergunta(texto, Dialogos::SimNao, Dialogos::Pergunta, TextoRes(330), Dialogos::Nenhuma, Dialogos::Nao)
        != Dialogos::Sim)
        return;
    porta_.acertaRelogio();
    porta_.leRelogio();
}

}  // namespace OnLine
