// The report run on our layout engine: the layout of the code, its formula fields, the
// typed selection, the data sets as prepared queries, and a new preview per run.
#include "Globais.h"
#include "Pipeline.h"
#include "TabelaRelatorios.h"
#include "frmCRPreview.h"
#include "motor/Relatorio.h"

#include <QMdiSubWindow>

namespace modRelat {

namespace {

class MotorPadrao : public MotorRelatorio {
public:
    bool abre(const QString& codigo, QString* erro) override
    {
        motor::ErroAbertura e;
        rel_ = motor::Relatorio::Abre(codigo, &e);
        if (!rel_ && erro)
            *erro = e.ausente ? QString() : e.mensagem;
        codigo_ = codigo;
        return rel_ != nullptr;
    }
    QStringList formulas() const override { return rel_->nomesFormulas(); }
    bool defineFormula(const Formula& f, QString* erro) override
    {
        if (f.literal) {
            if (rel_->defineLiteral(f.nome, f.texto))
                return true;
            if (erro)
                *erro = QStringLiteral("{@%1}").arg(f.nome);
            return false;
        }
        QString e;
        if (rel_->defineFormula(f.nome, f.texto, &e))
            return true;
        if (erro)
            *erro = QStringLiteral("{@%1} ").arg(f.nome) + e;
        return false;
    }
    void defineTitulo(const QString& titulo) override
    {
        titulo_ = titulo;
        rel_->defineTitulo(titulo);
    }
    void defineSelecao(const std::optional<SelecaoRelatorio>& s) override
    {
        if (s)
            rel_->defineSelecao({s->codEquip, s->inicio, s->fim, s->cliente});
    }
    void defineDados(const QList<ConsultaRelatorio>& consultas, int) override
    {
        // the data sets in the layout's order take the prepared texts in order
        const QStringList conjuntos = rel_->conjuntos();
        for (int i = 0; i < consultas.size() && i < conjuntos.size(); ++i)
            rel_->defineConsulta(conjuntos[i], motor::Consulta{consultas[i].sql, {}, consultas[i].valores});
    }
    bool defineLinhas(const QStringList& colunas, const QList<QVariantList>& linhas) override
    {
        const QStringList conjuntos = rel_->conjuntos();
        return !conjuntos.isEmpty() && rel_->defineLinhas(conjuntos.first(), motor::Linhas{colunas, linhas});
    }
    bool defineTabela(std::shared_ptr<const motor::TabelaInstantaneo> tabela) override
    {
        const QStringList conjuntos = rel_->conjuntos();
        return !conjuntos.isEmpty() && rel_->defineTabela(conjuntos.first(), std::move(tabela));
    }
    std::optional<QSet<QString>> colunasUsadas() const override
    {
        const QStringList conjuntos = rel_->conjuntos();
        if (conjuntos.isEmpty())
            return std::nullopt;
        return rel_->colunasUsadas(conjuntos.first());
    }
    bool defineImagem(const QString& nome, const QImage& imagem) override { return rel_->defineImagem(nome, imagem); }
    QWidget* dispara(QWidget* principal) override
    {
        int abertas = 0;
        if (principal)
            for (auto* p : principal->findChildren<frmCRPreview*>())
                if (p->property("tituloRelatorio").toString() == titulo_)
                    ++abertas;
        auto* janela = new frmCRPreview(principal);
        janela->pReport = std::move(rel_);
        janela->pNomeRel = codigo_;
        // a saved PDF is named after the report asked for, not the layout chosen for it
        if (const LinhaRelatorio* linha = LinhaDoRelatorio(codigo_))
            janela->pRelatorio = linha->codigo;
        janela->vgTextoFaixa = modGeral::vgTextoFaixa;
        if (!janela->DisparaRelatorio()) {
            delete janela;
            return nullptr;
        }
        janela->setProperty("tituloRelatorio", titulo_);
        janela->setWindowTitle(LegendaPreview(titulo_, abertas));
        frmCRPreview::MostraNaPrincipal(janela, principal);
        return janela;
    }

private:
    std::unique_ptr<motor::Relatorio> rel_;
    QString codigo_, titulo_;
};

}  // namespace

std::unique_ptr<MotorRelatorio> CriaMotorPadrao() { return std::make_unique<MotorPadrao>(); }

}  // namespace modRelat
