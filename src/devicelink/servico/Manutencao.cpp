#include "Manutencao.h"
#include "PortaDispositivo.h"

#include "Cadeias.h"
#include "Conversoes.h"
#include "Configuracao.h"
#include "Dialogos.h"
#include "Textos.h"
#include "TextosServico.h"
#include "TrataErro.h"
#include "modComm.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
constexpr int kTxtProt = 109, kTxtNaoConectou = 123, kTxtSemEndereco1 = 1450,
              kTxtSemEndereco2 = 1455, kTxtDataHora = 1470, kTxtConectando = 1480, kTxtSemComunicacao = 1490,
              kTxtNaoCorresponde = 1500, kTxtErroTitulo = 1505, kTxtIdConcluida = 1510, kTxtLendoId = 1515,
              kTxtExecutando = 4125;
constexpr int kTxtRecusado = 20860, kTxtSemLinha = 20861;
constexpr int kTicksIdentificacao = 20;
constexpr int kPausaExecutadoMs = 1200;

const QString kLocal = QStringLiteral("frmManut, tmComm_Timer");

bool falhaSql(const QSqlQuery& q)
{
    DefineErro(q.lastError().nativeErrorCode().toInt(), q.lastError().text(), QStringLiteral("Banco de dados"));
    return false;
}
}  // namespace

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
        return falhaSql(q);
    while (q.next())
        equips_.append({q.value(0).toString(), q.value(1).toString()});
    return !equips_.isEmpty();
}

int EstadoManut::indiceSelecionado() const
{
    const ContextoLink& l = Link();
    for (int i = 0; i < equips_.size(); ++i)
        if (equips_[i].ref == l.vgRefSel && equips_[i].serie == l.vgSerieSel)
            return i;
    return -1;
}

void EstadoManut::trocaEquip(int indice)
{
    // The list is disabled while a service runs.
    if (indice < 0 || indice >= equips_.size() || executando_)
        return;
    indiceTroca_ = indice;
    Link().vgAbortar = true;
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
    Link().vgAbortar = true;
}

void EstadoManut::carregaServicos()
{
    servicos_.clear();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT DESCRICAO, ENDER FROM CMD_EQUIP WHERE REF = ? ORDER BY REF, DESCRICAO"));
    q.addBindValue(sRef);
    if (!q.exec()) {
        falhaSql(q);
        TrataErro(kLocal);
        return;
    }
    while (q.next())
        servicos_.append({q.value(0).toString(), q.value(1).toInt()});
}

// Steps 2.1-2.9 of an equipment change. False when the window must close (a row is missing).
bool EstadoManut::trocaAgora(bool& mudou)
{
    ContextoLink& l = Link();
    FechaPorta();
    l.Wsk().fecha();
    l.vgAbortar = false;
    const Equip e = equips_.value(indiceTroca_);
    sSerie = e.serie.trimmed();
    sRef = e.ref.trimmed();
    l.vgRefSel = sRef;
    l.vgSerieSel = sSerie;

    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CODIGO, MEIO, ENDER, TAXA, IP, PORTA, LOCALIZACAO FROM EQUIP "
                             "WHERE REF = ? AND SERIE = ?"));
    q.addBindValue(sRef);
    q.addBindValue(sSerie);
    if (!q.exec() || !q.next()) {
        Dialogos::atual().pergunta(TextoRes(kTxtSemLinha).arg(sSerie, sRef), Dialogos::SoOk, Dialogos::Critico,
                                   TextoRes(kTxtAtencao));
        return false;
    }
    l.vgCodEquip = q.value(0).toInt();
    l.vgMeio = q.value(1).toString();
    l.vgEnder = q.value(2).toInt();
    const int taxa = NumInt(q.value(3));
    l.vgIP = q.value(4).toString();
    l.vgPorta = int(NumLng(q.value(5)));
    localizacao_ = q.value(6).toString();
    if (l.vgEnder == 0 && l.vgMeio != QLatin1String("A"))
        Dialogos::atual().pergunta(TextoRes(kTxtSemEndereco1) + sSerie + QStringLiteral(" - ") + sRef +
                                       TextoRes(kTxtSemEndereco2),
                                   Dialogos::SoOk, Dialogos::Critico, TextoRes(kTxtAtencao));

    QSqlQuery d(db_);
    d.setForwardOnly(true);
    d.prepare(QStringLiteral("SELECT TIPOEQUIP, VELOC, RELOGIO FROM DET_EQUIP WHERE REF = ?"));
    d.addBindValue(sRef);
    if (!d.exec() || !d.next()) {
        Dialogos::atual().pergunta(TextoRes(kTxtSemLinha).arg(sSerie, sRef), Dialogos::SoOk, Dialogos::Critico,
                                   TextoRes(kTxtAtencao));
        return false;
    }
    l.vgTipoEquip = d.value(0).toInt();
    l.vgVelocidade = taxa != 0 ? taxa : NumInt(d.value(1));
    temRelogio = d.value(2).toInt() != 0;

    painel(QStringLiteral("prot"), TextoRes(kTxtProt) + (l.vgMeio == QLatin1String("S")   ? QStringLiteral("SERIAL")
                                                          : l.vgMeio == QLatin1String("T") ? QStringLiteral("TCP/IP")
                                                                                           : QStringLiteral("CENTRAL")));
    carregaServicos();
    ++versaoEquip_;

    if (l.vgMeio == QLatin1String("S")) {
        l.vgPortaSerial = NumInt(LeConfig(QStringLiteral("Comunicação"), QStringLiteral("Serial"), QStringLiteral("2")));
        if (!Conectar(janela_, true)) {
            painel(QStringLiteral("stat"), TextoRes(kTxtNaoConectou));
            bTrocaEquip = false;
            return true;
        }
    }
    bRelogioOk = false;
    painel(QStringLiteral("dhc"), temRelogio ? TextoRes(kTxtDataHora) : QString());
    iTick = 0;
    bTrocaEquip = false;
    painel(QStringLiteral("stat"), TextoRes(kTxtConectando) + sSerie + QStringLiteral(" - ") + sRef);
    GravaSelecao();
    mudou = true;
    return true;
}

EstadoManut::Fim EstadoManut::tick()
{
    ContextoLink& l = Link();
    // An ending program closes the window.
    if (bFechar || Dialogos::encerramentoPedido())
        return Fim::Descarrega;
    bool mudou = false;
    if (bTrocaEquip && !trocaAgora(mudou))
        return Fim::Descarrega;
    if (bTrocaEquip)
        return bFechar ? Fim::Descarrega : Fim::Continua;  // the serial connection failed

    if (sSerie.trimmed().isEmpty() || sRef.trimmed().isEmpty())
        return bFechar ? Fim::Descarrega : Fim::Continua;
    iTick = iTick % kTicksIdentificacao + 1;
    Bombeia();
    if (bFechar)
        return Fim::Descarrega;
    if (l.vgEnder == 0 && l.vgMeio != QLatin1String("A")) {
        MostraFalha(janela_);
        return bFechar ? Fim::Descarrega : Fim::Continua;
    }

    if (iTick == 1) {
        painel(QStringLiteral("stat"), TextoRes(kTxtLendoId));
        // Up to three identifications while nothing comes; a refusal is an answer.
        RespostaModBus r;
        PoliticaTentativas politica = PoliticaTentativas::Vezes(3);
        politica.pararDepois = true;
        const FimTentativas fim = Tenta(politica, [&] { return l.abortado() || bFechar; }, [&](int) {
            r = ComandoModBus(janela_, l.vgEnder, 17, 0, 0);
            Bombeia();
            return r.estado != RespostaModBus::Falha ? ResultadoTentativa::Aceita : ResultadoTentativa::Repete;
        });
        if (fim.parado)
            return bFechar ? Fim::Descarrega : Fim::Continua;
        if (r.estado == RespostaModBus::Falha) {
            iTick = 0;
            MostraFalha(janela_);
            Dialogos::atual().pergunta(TextoRes(kTxtSemComunicacao), Dialogos::SoOk, Dialogos::Exclamacao,
                                       TextoRes(kTxtAtencao));
            return bFechar ? Fim::Descarrega : Fim::Continua;
        }
        const QString ref = QString::fromLatin1(r.dados.mid(0, 7));
        const QString serie = QString::fromLatin1(r.dados.mid(14, 6));
        if (serie.trimmed() != sSerie || ref.trimmed() != sRef) {
            Dialogos::atual().pergunta(TextoRes(kTxtNaoCorresponde) + QStringLiteral("\n\nREF: ") + ref +
                                           QStringLiteral("\nSÉRIE: ") + serie,
                                       Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(kTxtErroTitulo));
            sRef.clear();
            sSerie.clear();
            return bFechar ? Fim::Descarrega : Fim::Continua;
        }
        painel(QStringLiteral("stat"), TextoRes(kTxtIdConcluida));
    }
    if ((mudou || iTick == kTicksIdentificacao) && temRelogio)
        bRelogioOk = LeRelogio(janela_);
    if (bRelogioOk && temRelogio)
        MostraDataHora(janela_, l.vgDataHoraEquip);
    if (bExecutar)
        executaComando();
    return bFechar ? Fim::Descarrega : Fim::Continua;
}

void EstadoManut::executaComando()
{
    ContextoLink& l = Link();
    executando_ = true;
    painel(QStringLiteral("stat"), TextoRes(kTxtExecutando));
    const RespostaModBus r = ComandoModBus(janela_, l.vgEnder, 5, iBobina, 0, {0xFF00});
    Bombeia();
    if (!bFechar) {
        if (r.estado == RespostaModBus::Falha) {
            MostraFalha(janela_);
        } else if (r.estado == RespostaModBus::Excecao) {
            // The device refused the service: say so, with its code.
            painel(QStringLiteral("stat"), TextoRes(kTxtRecusado).arg(r.codigoExcecao));
        } else {
            painel(QStringLiteral("stat"), TextoRes(kTxtExecutado));
            Bombeia();
            PausaLink(kPausaExecutadoMs);
        }
    }
    bExecutar = false;
    executando_ = false;
}
