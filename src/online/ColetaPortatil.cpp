/*
 * Prepares a portable collection by settling which client and location it belongs to, once the
 * device's own recording is known to be off. PreparaColetaPortatil runs the steps in order:
 * recording check, client choice, lookup in CLIENTES, location. The first step that fails, is
 * cancelled or meets a close request ends it with nullopt. Device exchanges go through
 * PortaDispositivo, the user's choices through EscolhasColeta, and bFechar and ckComm are state
 * shared with the polling cycle.
 */
#include "ColetaPortatil.h"

#include "Cadeias.h"
#include "Dialogos.h"
#include "PortaDispositivo.h"
#include "Textos.h"

#include <QSqlQuery>
#include <QVariant>

namespace OnLine {

EscolhasColeta::~EscolhasColeta() = default;

QString CodigoClienteEscolhido(const QString& retorno)
{
    // "042)" from the new-client call-back, "042" or "***" from the list.
    const QString ultimos = retorno.right(4);
    // "042)" has four characters, so its first three give "042"; "042" is shorter and is taken
    // whole. A longer text ending in "042)" gives the same code.
    QString codigo = ultimos.size() == 4 ? ultimos.left(3) : retorno;
    while (codigo.endsWith(QLatin1Char(' ')))
        codigo.chop(1);
    return codigo;
}

namespace {

enum class Resultado { Ok, Falhou, Parado };

// One request, up to three attempts; a stop or close request after any of them ends it.
Resultado TresTentativas(CicloOnLine& ciclo, PortaDispositivo& porta, int funcao, long inicio, long quantidade,
                         const QList<long>& valores, RespostaModBus* resposta)
{
    PoliticaTentativas politica = PoliticaTentativas::Vezes(3);
    politica.pararDepois = true;
    // A read (function 3) that comes back without data counts as a failed attempt; other functions
    // only need an answer that did not fail.
    politica.aceita = [funcao](const RespostaModBus& r) { return !r.falhou() && (funcao != 3 || !r.dados.isEmpty()); };
    RespostaModBus r;
    const FimTentativas fim = Tenta(politica, [&] { return porta.parar() || ciclo.bFechar; }, [&](int) {
        r = porta.troca(PedidoModBus{porta.enderecoDispositivo(), funcao, inicio, quantidade, valores}, false);
        porta.bombeia();
        return Julga(politica, r, 0);
    });
    // Tested before the result, so a stop request is not reported to the user as a communication
    // failure.
    if (fim.parado)
        return Resultado::Parado;
    if (!fim.aceita)
        return Resultado::Falhou;
    if (resposta)
        *resposta = r;
    return Resultado::Ok;
}

// Always returns false, so a caller can return it directly as its own refusal. ckComm is cleared
// only after the message is dismissed.
bool SemComunicacao(CicloOnLine& ciclo, PortaDispositivo& porta)
{
    porta.mostraFalha();
    Dialogos::atual().pergunta(TextoRes(1490), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(330));
    ciclo.ckComm = false;
    return false;
}

// The device's own recording: false when recording here must stay off.
bool ParaRegistroDoEquipamento(CicloOnLine& ciclo, PortaDispositivo& porta, EscolhasColeta& escolhas)
{
    RespostaModBus r;
    switch (TresTentativas(ciclo, porta, 3, 46, 1, {}, &r)) {
    case Resultado::Parado:
        return false;
    case Resultado::Falhou:
        return SemComunicacao(ciclo, porta);
    case Resultado::Ok:
        break;
    }
    // High byte first: 0x00 0x01 gives 1. The quint8 casts keep bytes above 0x7F from being
    // sign-extended. Fewer than two bytes give 0, which counts as not recording.
    const int valor = r.dados.size() >= 2 ? (quint8(r.dados.at(0)) << 8) | quint8(r.dados.at(1)) : 0;
    if (valor != 1)
        return true;
    if (Dialogos::atual().pergunta(TextoRes(4142) + QStringLiteral("\r\n") + TextoRes(4143), Dialogos::SimNao,
                                   Dialogos::Pergunta, TextoRes(330), Dialogos::Nenhuma, Dialogos::Nao)
        != Dialogos::Sim)
        return false;
    // Function 5 is the Modbus single-coil write, and 0xFF00 is its value for on.
    switch (TresTentativas(ciclo, porta, 5, 2, 0, {0xFF00}, nullptr)) {
    case Resultado::Parado:
        return false;
    case Resultado::Falhou:
        return SemComunicacao(ciclo, porta);
    case Resultado::Ok:
        break;
    }
    GravaMLog(QStringLiteral("ON-LINE DESATIVA REGISTRO: OK"));
    if (JanelaLink* p = ciclo.painel())
        p->DefinePainel(QStringLiteral("stat"), TextoRes(4130));
    escolhas.aguarda(1200);
    return true;
}

// A failed query and an unknown code both give nullopt.
std::optional<QString> ClienteExistente(QSqlDatabase db, const QString& codigo)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE CODIGO = ?"));
    q.addBindValue(codigo);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toString().trimmed();
}

std::optional<QString> PedeLocal(EscolhasColeta& escolhas, const QString& anterior)
{
    // Rejected text becomes the next default, so the user corrects it instead of retyping.
    QString padrao = anterior;
    for (;;) {
        const std::optional<QString> r = escolhas.pedeTexto(TextoRes(1371), TextoRes(3285), padrao);
        if (!r)
            return std::nullopt;
        const QString local = r->trimmed();
        padrao = local;
        // At most 14 characters pass, counted after trimming.
        if (local.size() >= 15) {
            Dialogos::atual().pergunta(TextoRes(3290), Dialogos::SoOk, Dialogos::Critico, TextoRes(3285));
            continue;
        }
        if (!NomeValido(local)) {
            Dialogos::atual().pergunta(TextoRes(1372), Dialogos::SoOk, Dialogos::Critico, TextoRes(3285));
            continue;
        }
        if (local.isEmpty())
            return std::nullopt;
        return local;
    }
}

}  // namespace

std::optional<DadosColeta> PreparaColetaPortatil(CicloOnLine& ciclo, PortaDispositivo& porta, QSqlDatabase db,
                                                 EscolhasColeta& escolhas, const DadosColeta& anterior)
{
    if (!ParaRegistroDoEquipamento(ciclo, porta, escolhas))
        return std::nullopt;
    Dialogos::atual().pergunta(TextoRes(4136), Dialogos::SoOk, Dialogos::Informacao, TextoRes(405));
    const std::optional<QString> escolha = escolhas.escolheCliente(anterior.cliente);
    // The close flag may be set while a dialog is open, so it is checked again after each choice.
    if (!escolha || ciclo.bFechar)
        return std::nullopt;
    const QString codigo = CodigoClienteEscolhido(*escolha);
    if (codigo.isEmpty() || codigo == QLatin1String("***"))
        return std::nullopt;
    const std::optional<QString> cliente = ClienteExistente(db, codigo);
    if (!cliente)
        return std::nullopt;
    const std::optional<QString> local = PedeLocal(escolhas, anterior.local);
    if (!local || ciclo.bFechar)
        return std::nullopt;
    return DadosColeta{*cliente, *local};
}

}  // namespace OnLine
