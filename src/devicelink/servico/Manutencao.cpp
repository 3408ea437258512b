#include "Manutencao.h"
#include "PortaDispositivo.h"

#include "Cadeias.h"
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
constexpr int kTxtProt = 109, kTxtNaoConectou = 123, kTxtSemEndereco1 = 1450,
              kTxtSemEndereco2 = 1455, kTxtDataHora = 1470, kTxtConectando = 1480, kTxtSemComunicacao = 1490,
              kTxtErroTitulo = 1505, kTxtIdConcluida = 1510, kTxtLendoId = 1515,
              kTxtExecutando = 4125;
constexpr int kTxtRecusado = 20860, kTxtSemLinha = 20861;
constexpr int kTicksIdentificacao = 20;
constexpr std::chrono::milliseconds kPausaExecutado{1200};

const QString kLocal = QStringLiteral("frmManut, tmComm_Timer");

bool falhaSqlManut(const QSqlQuery& q)
{
    DefineErro(q.lastError().nativeErrorCode().toInt(), q.lastError().text(), QStringLiteral("Banco de dados"));
    return false;
}
}  // namespace

EstadoManut::EstadoManut(PortaDispositivo& porta, SelecaoDoLink& selecao, Relogio& relogio, Dialogos& dialogos,
                         QSqlDatabase db, Painel painel)
    : porta_(porta), selecao_(selecao), relogio_(relogio), dialogos_(dialogos), db_(db), painel_(std::move(painel))
{
    porta_.defineParar(false);
}

QString EstadoManut::linhaEquip(const Equip& e)
{
    return e.serie.leftJustified(9, QLatin1Char(' '), true) + QStringLiteral(" - ") +
           e.ref.rightJustified(9, QLatin1Char(' '), true);
}

bool EstadoManut::carregaEquipamentos()
{
    equips_.clear();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT SERIE, REF FROM EQUIP ORDER BY REF, SERIE")))
        return falhaSqlManut(q);
    while (q.next())
        equips_.append({q.value(0).toString(), q.value(1).toString()});
    return !equips_.isEmpty();
}

int EstadoManut::indiceDe(const QString& ref, const QString& serie) const
{
    for (int i = 0; i < equips_.size(); ++i)
        if (equips_[i].ref == ref && equips_[i].serie == serie)
            return i;
    return -1;
}

void EstadoManut::trocaEquip(int indice)
{
    // The list is disabled while a service runs.
    if (indice < 0 || indice >= equips_.size() || executando_)
        return;
    indiceTroca_ = indice;
    porta_.defineParar(true);
    bTrocaEquip = true;
}

void EstadoManut::executa(int bobina)
{
    iBobina = bobina;
    bExecutar = true;
}

void EstadoManut::fecha()
{
    bFechar = true;
    porta_.defineParar(true);
}

void EstadoManut::encerra() { porta_.fecha(); }

void EstadoManut::carregaServicos()
{
    servicos_.clear();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT DESCRICAO, ENDER FROM CMD_EQUIP WHERE REF = ? ORDER BY REF, DESCRICAO"));
    q.addBindValue(sRef_);
    if (!q.exec()) {
        falhaSqlManut(q);
        TrataErro(kLocal);
        return;
    }
    while (q.next())
        servicos_.append({q.value(0).toString(), q.value(1).toInt()});
}

// An equipment change: the line closed, the rows read, the serial line opened.
EstadoManut::Troca EstadoManut::trocaAgora()
{
    porta_.fecha();
    porta_.defineParar(false);
    const Equip e = equips_.value(indiceTroca_);
    sSerie_ = e.serie.trimmed();
    sRef_ = e.ref.trimmed();
    // The selection follows the steps: what a missing row leaves is what was read before it.
    SelecaoLink s = selecao_.selecao();
    s.ref = sRef_;
    s.serie = sSerie_;
    selecao_.defineSelecao(s);

    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CODIGO, MEIO, ENDER, TAXA, IP, PORTA, LOCALIZACAO FROM EQUIP "
                             "WHERE REF = ? AND SERIE = ?"));
    q.addBindValue(sRef_);
    q.addBindValue(sSerie_);
    if (!q.exec() || !q.next()) {
        dialogos_.pergunta(TextoRes(kTxtSemLinha).arg(sSerie_, sRef_), Dialogos::SoOk, Dialogos::Critico,
                           TextoRes(kTxtAtencao));
        return Troca::Fecha;
    }
    s.codigo = q.value(0).toInt();
    s.meio = q.value(1).toString();
    s.ender = q.value(2).toInt();
    const int taxa = NumInt(q.value(3));
    s.ip = q.value(4).toString();
    s.porta = int(NumLng(q.value(5)));
    localizacao_ = q.value(6).toString();
    selecao_.defineSelecao(s);
    meio_ = s.meio;
    if (s.ender == 0 && s.meio != QLatin1String("A"))
        dialogos_.pergunta(TextoRes(kTxtSemEndereco1) + sSerie_ + QStringLiteral(" - ") + sRef_ +
                                       TextoRes(kTxtSemEndereco2),
                                   Dialogos::SoOk, Dialogos::Critico, TextoRes(kTxtAtencao));

    const Modelos::Modelo modelo = Modelos::DoBanco(db_)->exato(sRef_);
    if (!modelo.linha()) {
        dialogos_.pergunta(TextoRes(kTxtSemLinha).arg(sSerie_, sRef_), Dialogos::SoOk, Dialogos::Critico,
                           TextoRes(kTxtAtencao));
        return Troca::Fecha;
    }
    s.tipoEquip = modelo.familia();
    s.velocidade = taxa != 0 ? taxa : modelo.velocidade();
    selecao_.defineSelecao(s);
    temRelogio = modelo.relogio();

    mostra(PainelLink::Prot, TextoRes(kTxtProt) + (meio_ == QLatin1String("S")   ? QStringLiteral("SERIAL")
                                                         : meio_ == QLatin1String("T") ? QStringLiteral("TCP/IP")
                                                                                       : QStringLiteral("CENTRAL")));
    carregaServicos();
    ++versaoEquip_;

    if (meio_ == QLatin1String("S")) {
        // The console's serial line is the one configured, not a port a search found since.
        selecao_.voltaPortaConfigurada();
        // Not opened: this tick asks the device nothing; the next ones go on with this
        // equipment (its identification reports the line at its turn).
        if (!porta_.conecta()) {
            porta_.status(TextoRes(kTxtNaoConectou));
            bTrocaEquip = false;
            return Troca::FimDoTick;
        }
    }
    bRelogioOk = false;
    mostra(PainelLink::Dhc, temRelogio ? TextoRes(kTxtDataHora) : QString());
    iTick = 0;
    bTrocaEquip = false;
    porta_.status(TextoRes(kTxtConectando) + sSerie_ + QStringLiteral(" - ") + sRef_);
    GravaSelecao();
    return Troca::Segue;
}

int EstadoManut::tick()
{
    // An ending program closes the window.
    if (bFechar || Dialogos::encerramentoPedido())
        return -1;
    const bool troca = bTrocaEquip;
    const Troca t = troca ? trocaAgora() : Troca::Segue;
    if (t == Troca::Fecha)
        return -1;
    if (t == Troca::FimDoTick)
        return proximo();
    // the tick of a change reads the clock whatever the tick count
    const bool mudou = troca;

    if (sSerie_.trimmed().isEmpty() || sRef_.trimmed().isEmpty())
        return proximo();
    iTick = iTick % kTicksIdentificacao + 1;
    porta_.bombeia();
    if (bFechar)
        return -1;
    const int ender = porta_.enderecoDispositivo();
    if (ender == 0 && meio_ != QLatin1String("A")) {
        porta_.mostraFalha();
        return proximo();
    }

    if (iTick == 1) {
        porta_.status(TextoRes(kTxtLendoId));
        // Up to three identifications while nothing comes; a refusal is an answer.
        RespostaModBus r;
        PoliticaTentativas politica = PoliticaTentativas::Vezes(3);
        politica.pararDepois = true;
        const FimTentativas fim = Tenta(politica, [&] { return porta_.parar() || bFechar; }, [&](int) {
            r = porta_.troca(PedidoModBus{ender, 17, 0, 0, {}}, false);
            porta_.bombeia();
            return r.estado != RespostaModBus::Falha ? ResultadoTentativa::Aceita : ResultadoTentativa::Repete;
        });
        if (fim.parado)
            return proximo();
        if (r.estado == RespostaModBus::Falha) {
            iTick = 0;
            porta_.mostraFalha();
            dialogos_.pergunta(TextoRes(kTxtSemComunicacao), Dialogos::SoOk, Dialogos::Exclamacao,
                               TextoRes(kTxtAtencao));
            return proximo();
        }
        const QString ref = QString::fromLatin1(r.dados.mid(0, 7));
        const QString serie = QString::fromLatin1(r.dados.mid(14, 6));
        if (serie.trimmed() != sSerie_ || ref.trimmed() != sRef_) {
            dialogos_.pergunta(TextoOutroEquipamento(TextoRes, ref, serie),
                               Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(kTxtErroTitulo));
            sRef_.clear();
            sSerie_.clear();
            return proximo();
        }
        porta_.status(TextoRes(kTxtIdConcluida));
    }
    // The port shows the clock it read (its clock panel).
    if ((mudou || iTick == kTicksIdentificacao) && temRelogio)
        bRelogioOk = porta_.leRelogio().has_value();
    if (bExecutar)
        executaComando();
    return proximo();
}

void EstadoManut::executaComando()
{
    executando_ = true;
    porta_.status(TextoRes(kTxtExecutando));
    const RespostaModBus r = porta_.troca(PedidoModBus{porta_.enderecoDispositivo(), 5, iBobina, 0, {0xFF00}}, false);
    porta_.bombeia();
    if (!bFechar) {
        if (r.estado == RespostaModBus::Falha) {
            porta_.mostraFalha();
        } else if (r.estado == RespostaModBus::Excecao) {
            // The device refused the service: say so, with its code.
            porta_.status(TextoRes(kTxtRecusado).arg(r.codigoExcecao));
        } else {
            porta_.status(TextoRes(kTxtExecutado));
            porta_.bombeia();
            porta_.pausa(kPausaExecutado);
        }
    }
    bExecutar = false;
    executando_ = false;
}
