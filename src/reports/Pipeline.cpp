#include "Pipeline.h"

#include "Dialogos.h"
#include "Equipamento.h"
#include "Globais.h"
#include "QualidadeEnergia.h"
#include "Sistema.h"
#include "Textos.h"
#include "Tarifas.h"
#include "TrataErro.h"
#include "Vazao.h"
#include "frmAdapta.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPointer>

namespace modRelat {

MotorRelatorio::~MotorRelatorio() = default;
bool MotorRelatorio::defineLinhas(const QStringList&, const QList<QVariantList>&) { return false; }
bool MotorRelatorio::defineImagem(const QString&, const QImage&) { return false; }
bool MotorRelatorio::defineTabela(std::shared_ptr<const motor::TabelaInstantaneo>) { return false; }
std::optional<QSet<QString>> MotorRelatorio::colunasUsadas() const { return std::nullopt; }

namespace {

FabricaMotor& Fabrica()
{
    static FabricaMotor f;
    return f;
}

QHash<QString, Preparacao>& Preparacoes()
{
    static QHash<QString, Preparacao> p;
    return p;
}

// The selection globals a run may change on its way, put back on every way out.
class GuardaSelecao {
public:
    explicit GuardaSelecao(EstadoRelatorio& r)
        : r_(r), cod_(modGeral::vgCodEquip), ref_(modGeral::vgRefSel), serie_(modGeral::vgSerieSel),
          local_(r.vgLocalizacao), integra_(modEquipamento::vgIntegra)
    {
    }
    ~GuardaSelecao()
    {
        modGeral::vgCodEquip = cod_;
        modGeral::vgRefSel = ref_;
        modGeral::vgSerieSel = serie_;
        r_.vgLocalizacao = local_;
        // the cost preparations integrate over their own window
        if (CodigoDeCusto(r_.vgNomeRel))
            modEquipamento::vgIntegra = integra_;
    }

private:
    EstadoRelatorio& r_;
    qint32 cod_;
    QString ref_, serie_, local_;
    qint16 integra_;
};

QString Versao()
{
    return QStringLiteral("%1.%2.%3").arg(QUELMAR_VERSAO_MAIOR).arg(QUELMAR_VERSAO_MENOR).arg(QUELMAR_VERSAO_REVISAO);
}

// Main-report record sets handed to the preview, by code.
int QtdFirstRel(const QString& n)
{
    if (n == QLatin1String("OCORRE") || n == QLatin1String("CONS_INST"))
        return 2;
    if (n == QLatin1String("FALTA"))
        return -1;
    return 1;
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

}  // namespace

void DefineFabricaMotor(FabricaMotor f) { Fabrica() = std::move(f); }

void RegistraPreparacao(const QString& codigo, Preparacao p) { Preparacoes().insert(codigo, std::move(p)); }

QString LegendaPreview(const QString& titulo, int abertas)
{
    return abertas > 0 ? titulo + u'(' + QString::number(abertas + 1) + u')' : titulo;
}

FimRelatorio ExecutaRelatorio(ExecucaoRelatorio& x, Dialogos& dialogos)
{
    EstadoRelatorio& r = x.r;
    if (!VerFaixa(r, x.entrada, dialogos))
        return FimRelatorio::Mantido;
    // the quality report's invoice and tap multiplier (Cancel keeps the dialog)
    if (r.vgNomeRel == QLatin1String("RELQUALI") && !PedeDadosQuali(r, dialogos))
        return FimRelatorio::Mantido;
    MontaTextoFaixa(r, x.entrada);
    AtualizaFaixa(r, x.tensao, x.estat, dialogos);
    if (x.oculta)
        x.oculta();

    GuardaSelecao guarda(r);
    QString titulo = r.vgTitulo;
    if (r.vgNomeRel == QLatin1String("CH"))
        titulo += modGeral::vgFaixa.value(6).toInt() == 0 ? QStringLiteral("(V)") : QStringLiteral("(C)");

    // progress window while the data are prepared
    std::unique_ptr<frmAdapta> progresso;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        progresso = std::make_unique<frmAdapta>(x.principal);
        progresso->Label1->setText(TextoRes(553) + titulo + QStringLiteral("]..."));
        progresso->Label2->setText(TextoRes(554));
        progresso->show();
    }
    auto segunda = [&](int n) {
        if (progresso)
            progresso->Label2->setText(TextoRes(n));
    };

    if (x.escolheVariante)
        r.vgNomeRel = x.escolheVariante(r.vgNomeRel);
    const QString codigo = r.vgNomeRel;

    std::unique_ptr<MotorRelatorio> motor = Fabrica() ? Fabrica()() : CriaMotorPadrao();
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
    if (modGeral::vgCancelar)
        return FimRelatorio::Falha;

    // preparation of the code's data
    if (codigo == QLatin1String("ENTPULSO")) {
        if (PrecisaCalcVazao(modGeral::vgCodEquip))
            ProcessaVazao(modGeral::vgCodEquip, false);
    } else if (codigo != QLatin1String("OCORRE")) {
        const auto p = Preparacoes().constFind(codigo);
        if (p == Preparacoes().constEnd()) {
            ErroMotor(dialogos, 5590, TextoRes(5575) + codigo + TextoRes(5595), {});
            return FimRelatorio::ErroMotor;
        }
        CarregaEquipamento();
        // The code's own formulas are defined again after the preparation (with what it
        // found); defined now as well, the columns they read count among those the
        // report uses when a preparation builds its rows in memory.
        for (const Formula& f : FormulasDoRelatorio(codigo, r, Versao()))
            motor->defineFormula(f, nullptr);
        if (!(*p)(r, *motor) || modGeral::vgCancelar)
            return FimRelatorio::Falha;
    }
    segunda(557);
    segunda(558);

    motor->defineDados(r.vgSql, QtdFirstRel(codigo));
    motor->defineSelecao(r.vgSelecao);
    QList<Formula> formulas = TraduzRelatorio(codigo);
    formulas << FormulasDoRelatorio(codigo, r, Versao()) << PreencheCabecalho(r);
    for (const Formula& f : formulas) {
        if (!motor->defineFormula(f, &erro)) {
            ErroMotor(dialogos, 5590, TextoRes(5575) + codigo + TextoRes(5595), erro);
            return FimRelatorio::Falha;
        }
    }
    segunda(591);
    progresso.reset();
    QWidget* w = motor->dispara(x.principal);
    if (x.preview)
        *x.preview = w;
    if (!w)
        return FimRelatorio::Falha;
    return FimRelatorio::Mostrado;
}

}  // namespace modRelat
