/*
 * Prepares a portable recording one step per tick: passo_ selects the step, and a step answers
 * with a pause before the next one or leaves through termina. The path runs from the device's own
 * recording to the client and then the place, and only the place step fills resultado_. Since
 * termina switches the cycle's recording on only when resultado_ is filled, every earlier exit
 * leaves it off. Device requests share tresTentativas, which tells a stop from a failure so that
 * only a failure is shown to the user.
 */
#include "GravacaoPortatil.h"

#include "Cadeias.h"
#include "ClientesBanco.h"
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
    // Only a text of four or more characters loses its last one: "042)" gives "042" and "7  )"
    // gives "7" once the blanks go, while "042" has three characters and is taken whole. A plain
    // code must therefore have at most three characters.
    QString codigo = ultimos.size() == 4 ? ultimos.left(3) : retorno;
    while (codigo.endsWith(QLatin1Char(' ')))
        codigo.chop(1);
    return codigo;
}

QString NovoCliente(QSqlDatabase db, EscolhasColeta& escolhas, Dialogos& dialogos)
{
    // The prompt and title offered by the client rules are ignored; only their default text is
    // used. A refused name becomes the next default, so the user corrects it instead of retyping
    // it. Cancelling and a blank name both come back as empty text.
    const Cadastro::PedeTexto pede = [&](const QString&, const QString&, const QString& padrao) {
        QString nome = padrao;
        for (;;) {
            const std::optional<QString> r = escolhas.pedeTexto(TextoRes(3305), TextoRes(3310), nome);
            if (!r)
                return QString();
            nome = r->trimmed();
            if (nome.size() < 54)
                return nome;
            dialogos.erro(TextoRes(3315), TextoRes(3320));
        }
    };
    return Cadastro::NovoCliente(db, pede, dialogos);
}

namespace {

// Gives the code as the table stores it, without outer blanks. A failed query and a missing row
// both give nullopt.
std::optional<QString> ClienteDaColeta(QSqlDatabase db, const QString& codigo)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT CODIGO FROM CLIENTES WHERE CODIGO = ?"));
    q.addBindValue(codigo);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return q.value(0).toString().trimmed();
}

}  // namespace

GravacaoPortatil::GravacaoPortatil(PortaDispositivo& porta, Dialogos& dialogos, CicloOnLine& ciclo, QSqlDatabase db,
                               EscolhasColeta& escolhas, DadosColeta anterior)
    : porta_(porta), dialogos_(dialogos), ciclo_(ciclo), db_(std::move(db)), escolhas_(escolhas),
      anterior_(std::move(anterior)), clienteOferecido_(anterior_.cliente)
{
}

std::optional<std::chrono::milliseconds> GravacaoPortatil::tick()
{
    switch (passo_) {
    case Passo::Registro:
        return registroDoEquipamento();
    case Passo::Cliente:
        return cliente();
    case Passo::Local:
        return local();
    case Passo::Fim:
        break;
    }
    return std::nullopt;
}

// One request, up to three attempts; a stop or close request after any of them ends it.
GravacaoPortatil::Resultado GravacaoPortatil::tresTentativas(int funcao, long inicio, long quantidade,
                                                         const QList<long>& valores, RespostaModBus* resposta)
{
    PoliticaTentativas politica = PoliticaTentativas::Vezes(3);
    politica.pararDepois = true;
    // A reading (function 3) without data counts as a failed attempt, since the caller needs the
    // bytes; other functions pass as soon as the reply has not failed.
    politica.aceita = [funcao](const RespostaModBus& r) { return !r.falhou() && (funcao != 3 || !r.dados.isEmpty()); };
    RespostaModBus r;
    const FimTentativas fim = Tenta(politica, [this] { return porta_.parar() || ciclo_.fechamentoPedido(); }, [&](int) {
        r = porta_.troca(PedidoModBus{porta_.enderecoDispositivo(), funcao, inicio, quantidade, valores}, false);
        porta_.bombeia();
        return Julga(politica, r);
    });
    // A stop is looked at before acceptance, so it wins even when the last reply was good.
    if (fim.parado)
        return Resultado::Parado;
    if (!fim.aceita)
        return Resultado::Falhou;
    if (resposta)
        *resposta = r;
    return Resultado::Ok;
}

GravacaoPortatil::Pausa GravacaoPortatil::semComunicacao()
{
    // resultado_ is still empty in the step that calls this, so termina also switches recording
    // off.
    porta_.mostraFalha();
    dialogos_.pergunta(TextoRes(1490), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(330));
    ciclo_.pedeComunicacao(false);
    return termina();
}

// The device's own recording: stopped when the user asks, else recording here stays off.
GravacaoPortatil::Pausa GravacaoPortatil::registroDoEquipamento()
{
    RespostaModBus r;
    switch (tresTentativas(3, 46, 1, {}, &r)) {
    case Resultado::Parado:
        return termina();
    case Resultado::Falhou:
        return semComunicacao();
    case Resultado::Ok:
        break;
    }
    // The register comes high byte first: bytes 00 01 give (0 << 8) | 1 = 1. The quint8 casts keep
    // a byte of 0x80 or more from turning negative, and a reply shorter than two bytes reads as 0,
    // as if the device were not recording.
    const int valor = r.dados.size() >= 2 ? (quint8(r.dados.at(0)) << 8) | quint8(r.dados.at(1)) : 0;
    // Set before the question and the stop command, so both ways forward lead to the client; the
    // exits overwrite it with Fim in termina.
    passo_ = Passo::Cliente;
    if (valor != 1)
        return std::chrono::milliseconds(0);
    if (dialogos_.pergunta(TextoRes(4142) + QStringLiteral("\r\n") + TextoRes(4143), Dialogos::SimNao,
                           Dialogos::Pergunta, TextoRes(330), Dialogos::Nenhuma, Dialogos::Nao)
        != Dialogos::Sim)
        return termina();
    // In Modbus, function 5 writes a single coil and 0xFF00 is its "on" value, so this switches on
    // coil 2.
    switch (tresTentativas(5, 2, 0, {0xFF00}, nullptr)) {
    case Resultado::Parado:
        return termina();
    case Resultado::Falhou:
        return semComunicacao();
    case Resultado::Ok:
        break;
    }
    ciclo_.registraLog(QStringLiteral("ON-LINE DESATIVA REGISTRO: OK"));
    if (JanelaLink* p = ciclo_.painel())
        p->DefinePainel(PainelLink::Stat, TextoRes(4130));
    return kPausaAposParar;
}

GravacaoPortatil::Pausa GravacaoPortatil::cliente()
{
    dialogos_.pergunta(TextoRes(4136), Dialogos::SoOk, Dialogos::Informacao, TextoRes(405));
    const std::optional<QString> escolha = escolhas_.escolheCliente(anterior_.cliente);
    // The dialog may stay open for long, so a close request made meanwhile is checked before the
    // choice is used.
    if (!escolha || ciclo_.fechamentoPedido())
        return termina();
    const QString codigo = CodigoClienteEscolhido(*escolha);
    if (codigo == QLatin1String("***"))
        clienteOferecido_ = codigo;
    if (codigo.isEmpty() || codigo == QLatin1String("***"))
        return termina();
    const std::optional<QString> c = ClienteDaColeta(db_, codigo);
    if (!c)
        return termina();
    // Kept before the place is asked, so giving up there still offers this client next time.
    cliente_ = clienteOferecido_ = *c;
    passo_ = Passo::Local;
    return std::chrono::milliseconds(0);
}

// The place: asked again while it is too long or not a valid name; blank gives up.
GravacaoPortatil::Pausa GravacaoPortatil::local()
{
    QString padrao = anterior_.local;
    for (;;) {
        // The whole dialogue happens within one tick. Each refused text returns as the default of
        // the next box, and 14 characters is the longest place accepted.
        const std::optional<QString> r = escolhas_.pedeTexto(TextoRes(1371), TextoRes(3285), padrao);
        if (!r)
            return termina();
        const QString local = r->trimmed();
        padrao = local;
        if (local.size() >= 15) {
            dialogos_.pergunta(TextoRes(3290), Dialogos::SoOk, Dialogos::Critico, TextoRes(3285));
            continue;
        }
        if (!NomeValido(local)) {
            dialogos_.pergunta(TextoRes(1372), Dialogos::SoOk, Dialogos::Critico, TextoRes(3285));
            continue;
        }
        if (local.isEmpty() || ciclo_.fechamentoPedido())
            return termina();
        resultado_ = DadosColeta{cliente_, local};
        return termina();
    }
}

GravacaoPortatil::Pausa GravacaoPortatil::termina()
{
    passo_ = Passo::Fim;
    if (resultado_) {
        // A new batch counts its readings from now, whatever was recording before.
        ciclo_.desligaGravacao();
        ciclo_.ligaGravacao();
    } else {
        ciclo_.desligaGravacao();
    }
    return std::nullopt;
}

}  // namespace OnLine
