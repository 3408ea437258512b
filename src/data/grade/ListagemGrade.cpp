/*
 * Turns the visible columns of a grid into fixed-width text lines and prints them page by page.
 * The rows are read twice: the ListagemGrade constructor may walk them to measure column widths,
 * then Imprime walks them again to draw each line through Pagina. Both passes use the selected
 * bookmarks when there are some, and PercorreListadas otherwise, so the widths fit the rows that
 * get printed. ImprimeListagem surrounds this with the empty-grid message, the printer choice, the
 * progress window and the error message. A read failure in either pass ends with nothing printed.
 */
#include "ListagemGrade.h"

#include "Captura.h"
#include "Conversoes.h"
#include "Dialogos.h"
#include "Globais.h"
#include "Relogio.h"
#include "Textos.h"
#include "frmGauge.h"
#include "Nativo.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace {

bool NumericaNaListagem(TipoCampo t) { return CampoNumerico(t); }

// Gives the width in characters for kinds that have one by nature; 0 tells the constructor to
// measure the values instead. A text field without a size gets 10.
int LarguraFixa(const ColunaGrade& c)
{
    switch (c.tipo) {
    case TipoCampo::Texto:
    case TipoCampo::TextoFixo:
        return c.tamanho > 0 ? c.tamanho : 10;
    case TipoCampo::TextoLongo:
        return 30;
    case TipoCampo::Data:
        return 10;
    case TipoCampo::Hora:
    case TipoCampo::DataHora:
        return 19;
    default:
        return 0;  // measured from the values
    }
}

QString TituloComSinal(const QString& titulo)
{
    if (titulo.endsWith(QStringLiteral("  /\\")))
        return titulo.left(titulo.size() - 4) + u'-';
    if (titulo.endsWith(QStringLiteral("  \\/")))
        return titulo.left(titulo.size() - 4) + u'+';
    return titulo;
}

// The listed rows of a grid, none selected, with a value getter for each: a paged grid's
// rows (a register query's millions) are read once, forward, straight from the engine in
// the order the grid shows them, the recordset keeping its place and its pages; the rows a
// grid holds itself (or filters) are walked on the grid. porLinha(valor) takes valor(k), the
// value of listing column k, and returns false to stop. False when the engine's read
// failed part way (erro tells why).
template<class PorLinha>
bool PercorreListadas(Recordset& rs, const QList<ColunaListagem>& colunas, PorLinha&& porLinha, QString* erro)
{
    if (const std::unique_ptr<nativo::Leitura> l = LeituraDiretaDasLinhas(rs)) {
        QList<int> indices;
        // Field positions in the direct read are looked up by name, as they need not match those
        // of the recordset. A column with no field gets -1 and yields an empty value.
        for (const ColunaListagem& c : colunas)
            indices << (c.indiceCampo >= 0 ? l->indice(c.def.campo) : -1);
        const auto valor = [&](int k) { return indices[k] >= 0 ? l->valor(indices[k]) : QVariant(); };
        bool segue = true;
        // The flag is tested before proxima(), so once the callback says stop no further row is
        // read.
        while (segue && l->proxima())
            segue = porLinha(valor);
        // the grid ends on a row, as after a walk of its own
        if (rs.bookmark() < 0 && !rs.Vazio())
            rs.MoveFirst();
        // An error counts only when the read ended by itself. A stop asked for by the callback
        // returns true, which lets Imprime tell a cancel from a failure.
        if (segue && l->erro().isValid()) {
            if (erro)
                *erro = l->erro().text();
            return false;
        }
        return true;
    }
    const auto valor = [&](int k) {
        return colunas[k].indiceCampo >= 0 ? rs.Valor(colunas[k].indiceCampo) : QVariant();
    };
    PercorreLinhas(rs, [&](qint64) { return porLinha(valor); });
    return true;
}

} // namespace

// Chooses the columns and fixes their widths. With a null or closed recordset it stops early,
// leaving no columns and vazia_ true, which Imprime takes as nothing to print.
ListagemGrade::ListagemGrade(GradeDados& g) : grade_(g)
{
    Recordset* rs = g.Dados();
    if (!rs || !rs->IsOpen())
        return;
    const int n = g.ContaColunas();
    const int inicio = std::max(g.SelStartCol(), 0);
    // A column selection is cut to the grid: 2 to 9 in a grid of 6 columns gives 2 to 5. With a
    // start of -1 every column is taken, and hidden ones are dropped in the loop.
    const int fim = g.SelStartCol() >= 0 ? std::min(g.SelEndCol(), n - 1) : n - 1;
    for (int i = inicio; i <= fim; ++i) {
        const ColunaGrade c = g.Coluna(i);
        if (!c.visivel)
            continue;
        ColunaListagem col;
        col.def = c;
        col.indiceCampo = rs->IndiceCampo(c.campo);
        col.numerica = NumericaNaListagem(c.tipo);
        col.largura = LarguraFixa(c);
        colunas_ << col;
    }
    selecionadas_ = g.SelBookmarks();
    vazia_ = rs->Vazio();

    // Widths of the measured kinds: the widest value among the rows that will be printed.
    QList<int> medidas;
    for (int k = 0; k < colunas_.size(); ++k)
        if (colunas_[k].largura == 0) {
            // Measured columns start at 10 characters and only grow, so short values still get a
            // readable column.
            colunas_[k].largura = 10;
            medidas << k;
        }
    if (!medidas.isEmpty() && !vazia_) {
        auto mede = [&](const auto& valor) {
            for (int k : medidas) {
                ColunaListagem& c = colunas_[k];
                const int t = int(TextoListagem(valor(k), c.def.tipo).size());
                c.largura = std::max(c.largura, t);
            }
            return true;
        };
        if (!selecionadas_.isEmpty()) {
            const auto valor = [&](int k) { return rs->Valor(colunas_[k].indiceCampo); };
            // Measuring moves the recordset, so its place is kept and restored afterwards. A
            // bookmark that can't be reached is skipped here and in printing alike.
            const Recordset::Bookmark atual = rs->bookmark();
            for (Recordset::Bookmark b : selecionadas_)
                if (rs->IrPara(b))
                    mede(valor);
            if (atual >= 0)
                rs->IrPara(atual);
        } else if (!PercorreListadas(*rs, colunas_, mede, &erro_)) {
            // The widths are incomplete at this point; Imprime checks the flag and refuses to
            // print with them.
            falhou_ = true;
        }
    }
    // The title is counted with its sort mark still on: "UF" plus the four-character mark makes
    // the width at least 6, though only "UF-" is printed. The caption is therefore never cut.
    for (ColunaListagem& c : colunas_)
        c.largura = std::max(c.largura, int(c.def.titulo.size()));
}

// Unlike linha(), this adds no leading blank; Pagina::cabecalho puts it in front, so that captions
// stand over their values.
QString ListagemGrade::linhaCabecalho() const
{
    QString linha;
    for (const ColunaListagem& c : colunas_) {
        const QString titulo = TituloComSinal(c.def.titulo).left(c.largura);
        linha += (c.def.alinhamento == 1 ? AlinhaDireita(titulo, c.largura) : AlinhaEsquerda(titulo, c.largura))
                 + u' ';
    }
    return linha;
}

QPageLayout::Orientation ListagemGrade::orientacao() const
{
    // Each column takes its width plus one blank: ten columns of 10 make 110 characters and stay
    // portrait, while one more character turns the page.
    return linhaCabecalho().size() < 111 ? QPageLayout::Portrait : QPageLayout::Landscape;
}

QString ListagemGrade::linhaRegistro(const Recordset& rs) const
{
    return linha([&](int k) {
        return colunas_[k].indiceCampo >= 0 ? rs.Valor(colunas_[k].indiceCampo) : QVariant();
    });
}

QString ListagemGrade::linha(const std::function<QVariant(int coluna)>& valor) const
{
    QString linha(1, u' ');
    for (int k = 0; k < colunas_.size(); ++k) {
        const ColunaListagem& c = colunas_[k];
        const QString texto = TextoListagem(valor(k), c.def.tipo);
        // AlinhaDireita and AlinhaEsquerda get the same width the header used, so both lines
        // advance by largura + 1 per column. The side comes from the field kind here, but from the
        // column's alignment in the header.
        linha += (c.numerica ? AlinhaDireita(texto, c.largura) : AlinhaEsquerda(texto, c.largura)) + u' ';
    }
    return linha;
}

QFont ListagemGrade::fonte(qreal pontos, bool negrito)
{
    // Courier New where it exists; its metric twin on a free desktop.
    QFont f;
    f.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    // The hint and the fixed pitch steer Qt to another monospaced font when neither family is
    // installed; the columns line up only if all characters are equally wide.
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
}

namespace {

// Keeps the vertical position on the page and breaks pages. The painter must already be active on
// the printer when this is built, and cabecalho() must be called once before the first linha(), as
// it sets the font and counts the first page. Painter and printer are held by reference.
class Pagina
{
public:
    Pagina(QPainter& p, QPrinter& impressora, const QString& titulo, const QString& cabecalho,
           const QDateTime& agora, const QString& aplicativo)
        : p_(p), impressora_(impressora), titulo_(titulo), cabecalho_(cabecalho), agora_(agora),
          aplicativo_(aplicativo)
    {
        const QRect area = p.viewport();
        largura_ = area.width();
        altura_ = area.height();
        margemDireita_ = impressora.resolution() / 12;  // 120 twips
        // Metrics are taken for the printer, not the screen, so heights are in the same dots as
        // the viewport.
        const QFontMetrics fm(ListagemGrade::fonte(), &impressora);
        alturaLinha_ = fm.height();
        ascendenteLinha_ = fm.ascent();
    }

    void cabecalho()
    {
        // Beginning the painter already opened the first page, so only later headers ask for a new
        // one.
        if (paginas_ > 0)
            impressora_.newPage();
        ++paginas_;
        y_ = 0;
        const QFont normal = ListagemGrade::fonte(8.25, true);
        const QFont grande = ListagemGrade::fonte(12, true);
        p_.setFont(normal);
        direita(TextoRes(21610) + QString::number(paginas_));
        direita(agora_.toString(QStringLiteral("dd/MM/yy")) + u' ' + agora_.toString(QStringLiteral("HH:mm:ss")));
        p_.setFont(grande);
        esquerda(QStringLiteral(" ") + aplicativo_ + QStringLiteral(" (") + titulo_.toUpper() + u')');
        const int traco = std::max(1, QFontMetrics(grande, &impressora_).horizontalAdvance(u'-'));
        // A width of 9600 dots with an 80-dot dash gives 120 - 2 = 118 dashes; with the leading
        // blank, one character stays free on the right.
        esquerda(QStringLiteral(" ") + QString(std::max(0, largura_ / traco - 2), u'-'));
        p_.setFont(normal);
        esquerda(QStringLiteral(" ") + cabecalho_);
        // Leaves the listing font set, because linha() draws with whatever font is current.
        p_.setFont(ListagemGrade::fonte());
    }

    // A row in the listing's font; a new page (with its header) when it does not fit.
    void linha(const QString& texto)
    {
        // With a page of 1000 dots and lines of 30, a row at 960 ends at 990 and fits; the next
        // would end at 1020, so it goes to a new page.
        if (y_ + alturaLinha_ > altura_)
            cabecalho();
        p_.drawText(0, y_ + ascendenteLinha_, texto);
        y_ += alturaLinha_;
    }

    int paginas() const { return paginas_; }

private:
    void esquerda(const QString& texto)
    {
        const QFontMetrics fm(p_.font(), &impressora_);
        p_.drawText(0, y_ + fm.ascent(), texto);
        y_ += fm.height();
    }
    void direita(const QString& texto)
    {
        const QFontMetrics fm(p_.font(), &impressora_);
        p_.drawText(largura_ - margemDireita_ - fm.horizontalAdvance(texto), y_ + fm.ascent(), texto);
        y_ += fm.height();
    }

    QPainter& p_;
    QPrinter& impressora_;
    QString titulo_, cabecalho_;
    QDateTime agora_;
    QString aplicativo_;
    int largura_ = 0, altura_ = 0, margemDireita_ = 0, y_ = 0, paginas_ = 0;
    int alturaLinha_ = 0, ascendenteLinha_ = 0;
};

} // namespace

namespace {

ResultadoListagem Imprime(const ListagemGrade& listagem, Recordset* rs, QPrinter& impressora, const QString& titulo,
                          const QDateTime& agora, Progresso* progresso, const QString& aplicativo)
{
    ResultadoListagem r;
    if (!rs || !rs->IsOpen() || listagem.vazia() || listagem.colunas().isEmpty())
        return r;
    if (listagem.falhou()) {
        r.falhou = true;
        r.erro = listagem.erro();
        return r;
    }
    QPainter p;
    // No job was started, so the result goes back with impresso, cancelado and falhou all false.
    if (!p.begin(&impressora))
        return r;
    Pagina pagina(p, impressora, titulo, listagem.linhaCabecalho(), agora, aplicativo);
    pagina.cabecalho();
    // Kept at 1 or more because it divides the percentage below.
    const qint64 total = listagem.selecionadas().isEmpty() ? std::max<qint64>(rs->RecordCount(), 1)
                                                           : listagem.selecionadas().size();
    int ultimo = -1;
    auto imprime = [&](const QString& linha) {
        pagina.linha(linha);
        ++r.registros;
        const int pct = int(r.registros * 100 / total);
        // Progress is passed on only when the whole percentage changes: 1000 rows give 101 calls,
        // from 0 to 100, instead of 1000.
        if (progresso && pct != ultimo) {
            ultimo = pct;
            progresso->defineProgresso(pct);
        }
    };
    if (!listagem.selecionadas().isEmpty()) {
        const Recordset::Bookmark atual = rs->bookmark();
        for (Recordset::Bookmark b : listagem.selecionadas())
            if (rs->IrPara(b))
                imprime(listagem.linhaRegistro(*rs));
        if (atual >= 0)
            rs->IrPara(atual);
        // For selected rows the cancel is looked at once, after all of them are drawn; the job can
        // still be aborted below.
        r.cancelado = progresso && progresso->cancelado();
    } else {
        const bool lidas = PercorreListadas(*rs, listagem.colunas(), [&](const auto& valor) {
            // Asked before each row, so a cancelled row is neither drawn nor counted.
            if (progresso && progresso->cancelado()) {
                r.cancelado = true;
                return false;
            }
            imprime(listagem.linha(valor));
            return true;
        }, &r.erro);
        r.falhou = !lidas;
    }
    if (r.cancelado || r.falhou) {
        // The job is thrown away: nothing reaches the printer, no partial file is left (a
        // listing the engine failed to read in full is not printed as if it were whole).
        impressora.abort();
        p.end();
        // Only PDF output with a file name leaves a file behind to delete; a real printer has
        // none.
        if (impressora.outputFormat() == QPrinter::PdfFormat && !impressora.outputFileName().isEmpty())
            QFile::remove(impressora.outputFileName());
        r.paginas = pagina.paginas();
        return r;
    }
    // The blank line and the count go through linha() too, so they may open one more page; the
    // pages are counted after them.
    pagina.linha(QString());
    pagina.linha(TextoRes(21611) + QString::number(r.registros) + TextoRes(1085));
    r.paginas = pagina.paginas();
    r.impresso = p.end();
    return r;
}

} // namespace

ResultadoListagem ImprimeListagem(GradeDados& g, const QString& titulo, frmGauge* gauge)
{
    ResultadoListagem r;
    Recordset* rs = g.Dados();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Every exit below must call this once: it undoes the one wait cursor still set, puts the
    // recordset on its first row and closes the progress window.
    auto fecha = [&] {
        if (rs && rs->IsOpen() && !rs->Vazio())
            rs->MoveFirst();
        QApplication::restoreOverrideCursor();
        if (gauge)
            gauge->close();
    };
    if (!rs || !rs->IsOpen() || rs->Vazio()) {
        Dialogos::atual().avisa(TextoRes(21612), TextoRes(44));
        fecha();
        return r;
    }
    // Built before the printer is set up, because the page orientation depends on the header's
    // length.
    const ListagemGrade listagem(g);
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setDocName(titulo);
    impressora.setPageOrientation(listagem.orientacao());
    // Whether a printer exists is asked now, not at start-up: one may have been added.
    if (!ImpressoraDisponivel())
        PreparaSaidaPdf(impressora, titulo);
    // The wait cursor is lifted while the user chooses a printer, then set again so that fecha()
    // has one to restore.
    QApplication::restoreOverrideCursor();
    const bool escolhida = EscolheImpressora(impressora, gauge ? gauge->parentWidget() : nullptr);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!escolhida) {
        fecha();
        return r;
    }
    if (gauge) {
        gauge->vgFrmOrigem = &g;
        gauge->MostraGauge(0);
    }
    const QString aplicativo = modGeral::vgAplicativo.isEmpty() ? QStringLiteral("Quelmar") : modGeral::vgAplicativo;
    r = Imprime(listagem, rs, impressora, titulo, Relogio::atual().agora(), gauge, aplicativo);
    fecha();
    // Shown after fecha(), so neither the wait cursor nor the progress window is in the way of the
    // message.
    if (r.falhou)
        Dialogos::atual().erro(TextoRes(21613) + QStringLiteral("\n\n") + r.erro, TextoRes(44));
    return r;
}
