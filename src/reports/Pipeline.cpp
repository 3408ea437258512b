#include "Pipeline.h"

#include "Dialogos.h"
#include "Equipamento.h"
#include "Textos.h"

namespace modRelat {

MotorRelatorio::~MotorRelatorio() = default;
bool MotorRelatorio::defineLinhas(const QStringList&, const QList<QVariantList>&) { return false; }
bool MotorRelatorio::defineImagem(const QString&, const QImage&) { return false; }
bool MotorRelatorio::defineTabela(std::shared_ptr<const motor::TabelaInstantaneo>) { return false; }
std::optional<QSet<QString>> MotorRelatorio::colunasUsadas() const { return std::nullopt; }

namespace {

QString Versao()
{
    return QStringLiteral("%1.%2.%3").arg(QUELMAR_VERSAO_MAIOR).arg(QUELMAR_VERSAO_MENOR).arg(QUELMAR_VERSAO_REVISAO);
}

void ErroMotor(Dialogos& d, int mensagem, const QString& extra, const QString& causa)
{
    QString t = TextoRes(mensagem);
    if (!extra.isEmpty())
        t += u'\n' + extra;
    if (!causa.isEmpty())
        t += QStringLiteral("\n(") + causa + u')';
    d.pergunta(t, Dialogos::SoOk, Dialogos::Critico, TextoRes(44));
}

FimRelatorio Executa(ExecucaoRelatorio& x, const LinhaRelatorio* linha, Dialogos& dialogos)
{
    EstadoRelatorio& r = x.r;
    if (!VerFaixa(r, x.entrada, dialogos))
        return FimRelatorio::Mantido;
    r.vgEscolha.integra = qint16(x.integra.count());
    // the report's question (the quality report's invoice and tap multiplier): Cancel
    // keeps the dialog
    if (linha && linha->pergunta && !linha->pergunta(r, dialogos))
        return FimRelatorio::Mantido;
    MontaTextoFaixa(r, x.entrada);
    if (x.estat)
        MarcaEstatisticas(*x.estat, dialogos);

    QString titulo = r.vgTitulo;
    if (linha && linha->tensaoOuCorrente)
        titulo += r.tensao ? QStringLiteral("(V)") : QStringLiteral("(C)");
    if (x.confirmada)
        x.confirmada(titulo);
    // the preparations end naming the dialog's title
    ProgressoRelatorio progresso = x.progresso;
    progresso.titulo = r.vgTitulo;
    auto etapa = [&](int n) {
        if (progresso.texto)
            progresso.texto(TextoRes(n));
    };

    if (x.escolheVariante)
        r.vgNomeRel = x.escolheVariante(r.vgNomeRel);
    const QString codigo = r.vgNomeRel;

    std::unique_ptr<MotorRelatorio> motor = CriaMotorPadrao();
    QString erro;
    if (!motor->abre(codigo, &erro)) {
        if (erro.isEmpty())  // no layout of this code or variant
            ErroMotor(dialogos, 5590, TextoRes(5575) + codigo + TextoRes(5595), {});
        else
            ErroMotor(dialogos, 5590, erro, {});
        return FimRelatorio::ErroMotor;
    }
    motor->defineTitulo(titulo);
    if (BuscaFormula(motor->formulas(), QStringLiteral("TITULO")) > 0)
        motor->defineFormula(Literal(QStringLiteral("TITULO"), titulo), nullptr);
    if (progresso.cancelamentoPedido())
        return FimRelatorio::Falha;

    // preparation of the report's data
    if (!linha) {
        ErroMotor(dialogos, 5590, TextoRes(5575) + codigo + TextoRes(5595), {});
        return FimRelatorio::ErroMotor;
    }
    if (linha->preparacao) {
        if (linha->preparaComFormulas) {
            // the equipment's selections; its row's integration interval too, unless the
            // report integrates over its own window
            CarregaEquipamento({r.vgEscolha.ref, r.vgEscolha.serie, r.vgEscolha.codEquip}, !linha->integracaoPropria);
            // The report's own formulas are defined again after the preparation (with what
            // it found); defined now as well, the columns they read count among those the
            // report uses when a preparation builds its rows in memory.
            for (const Formula& f : FormulasDoRelatorio(*linha, r, Versao()))
                motor->defineFormula(f, nullptr);
        }
        if (!linha->preparacao(r, *motor, progresso) || progresso.cancelamentoPedido())
            return FimRelatorio::Falha;
    }
    etapa(557);
    etapa(558);

    motor->defineDados(r.vgSql, linha->conjuntosPrincipais);
    motor->defineSelecao(r.vgSelecao);
    QList<Formula> formulas = TraduzRelatorio(*linha);
    formulas << FormulasDoRelatorio(*linha, r, Versao()) << PreencheCabecalho(r);
    for (const Formula& f : formulas) {
        if (!motor->defineFormula(f, &erro)) {
            ErroMotor(dialogos, 5590, TextoRes(5575) + codigo + TextoRes(5595), erro);
            return FimRelatorio::Falha;
        }
    }
    if (progresso.soMensagens)
        progresso.soMensagens();
    etapa(591);
    if (x.preparada)
        x.preparada();
    QWidget* w = motor->dispara(x.principal);
    if (x.preview)
        *x.preview = w;
    if (!w)
        return FimRelatorio::Falha;
    return FimRelatorio::Mostrado;
}

}  // namespace

QString LegendaPreview(const QString& titulo, int abertas)
{
    return abertas > 0 ? titulo + u'(' + QString::number(abertas + 1) + u')' : titulo;
}

FimRelatorio ExecutaRelatorio(ExecucaoRelatorio& x, Dialogos& dialogos)
{
    return Executa(x, LinhaDoRelatorio(x.r.vgNomeRel), dialogos);
}

}  // namespace modRelat
