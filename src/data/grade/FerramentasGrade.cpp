#include "FerramentasGrade.h"

#include "Cp1252.h"
#include "Dialogos.h"
#include "Textos.h"
#include "frmGauge.h"
#include "Conversoes.h"
#include "Nativo.h"

#include "platform/Caminhos.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QWheelEvent>

namespace {

QString Atencao() { return TextoRes(44); }

// The gauge over the main window while a tool walks the rows; the window is off meanwhile.
class GaugeAberto
{
public:
    GaugeAberto(GradeDados& g, QWidget* janela, const QString& titulo)
        : principal_(janela ? janela->window() : nullptr), gauge_(principal_)
    {
        gauge_.vgFrmOrigem = &g;
        gauge_.vgTituloOrigem = titulo;
        gauge_.MostraGauge(0);
        if (principal_)
            principal_->setEnabled(false);
        gauge_.setEnabled(true);
    }
    ~GaugeAberto()
    {
        if (principal_)
            principal_->setEnabled(true);
        gauge_.close();
    }
    frmGauge& gauge() { return gauge_; }

private:
    QPointer<QWidget> principal_;
    frmGauge gauge_;
};

} // namespace

MenuPropGrade::MenuPropGrade(QWidget* pai) : QMenu(QStringLiteral("PropGrades"), pai)
{
    setObjectName(QStringLiteral("M_PropGrade"));
    M_Grd_OrdCol = addAction(TextoRes(6816));
    M_Grd_ApgCol = addAction(TextoRes(6817));
    M_Grd_Constroi = addAction(TextoRes(6590));
    M_Grd_Tot = addAction(TextoRes(6595));
    M_Exp_Txt = addAction(TextoRes(6600));
    M_Grd_OrdCol->setObjectName(QStringLiteral("M_Grd_OrdCol"));
    M_Grd_ApgCol->setObjectName(QStringLiteral("M_Grd_ApgCol"));
    M_Grd_Constroi->setObjectName(QStringLiteral("M_Grd_Constroi"));
    M_Grd_Tot->setObjectName(QStringLiteral("M_Grd_Tot"));
    M_Exp_Txt->setObjectName(QStringLiteral("M_Exp_Txt"));
}

int ColunasSelecionadas(const GradeDados& g)
{
    return g.SelStartCol() > -1 ? g.SelEndCol() + 1 - g.SelStartCol() : 0;
}

int ColunasVisiveis(const GradeDados& g)
{
    int n = 0;
    for (int i = 0; i < g.ContaColunas(); ++i)
        n += g.Coluna(i).visivel ? 1 : 0;
    return n;
}

EstadoMenuGrade CalculaMenuGrid(int selecionadas, int visiveis, int colunas, bool temRegistros, int botao,
                                bool ordenacao)
{
    EstadoMenuGrade e;
    if ((botao != 1 && botao != 2) || !(selecionadas > 0 || botao == 2))
        return e;
    e.mostra = true;
    e.ordenar = selecionadas == 1 && ordenacao;
    e.ocultar = selecionadas > 0;
    e.remontar = visiveis != colunas;
    e.totalizar = selecionadas == 1 && temRegistros;
    e.exportar = temRegistros;
    return e;
}

EstadoMenuGrade CalculaMenuGrade(int selecionadas, int visiveis, int colunas, bool temRegistros, int botao,
                                 bool ordenarAntes)
{
    EstadoMenuGrade e;
    if (botao != 2)
        return e;
    e.mostra = true;
    e.ordenar = ordenarAntes;
    e.ocultar = selecionadas > 0;
    e.remontar = visiveis != colunas;
    e.totalizar = selecionadas == 1 && temRegistros;
    e.exportar = temRegistros;
    return e;
}

namespace {

bool TemRegistros(GradeDados& g)
{
    Recordset* rs = g.Dados();
    return rs && rs->IsOpen() && !rs->Vazio();
}

bool Aplica(MenuPropGrade& menu, const EstadoMenuGrade& e, const QPoint& pos)
{
    if (!e.mostra)
        return false;
    menu.M_Grd_OrdCol->setEnabled(e.ordenar);
    menu.M_Grd_ApgCol->setEnabled(e.ocultar);
    menu.M_Grd_Constroi->setEnabled(e.remontar);
    menu.M_Grd_Tot->setEnabled(e.totalizar);
    menu.M_Exp_Txt->setEnabled(e.exportar);
    menu.popup(pos);
    return true;
}

} // namespace

bool MenuGrid(GradeDados& g, MenuPropGrade& menu, int botao, bool ordenacao, const QPoint& pos)
{
    return Aplica(menu,
                  CalculaMenuGrid(ColunasSelecionadas(g), ColunasVisiveis(g), g.ContaColunas(), TemRegistros(g),
                                  botao, ordenacao),
                  pos);
}

bool MenuGrade(GradeDados& g, MenuPropGrade& menu, int botao, const QPoint& pos)
{
    return Aplica(menu,
                  CalculaMenuGrade(ColunasSelecionadas(g), ColunasVisiveis(g), g.ContaColunas(), TemRegistros(g),
                                   botao, menu.M_Grd_OrdCol->isEnabled()),
                  pos);
}

void OcultaColunas(GradeDados& g)
{
    if (g.SelStartCol() < 0) {
        Dialogos::atual().avisa(TextoRes(9575), Atencao());
        return;
    }
    for (int i = g.SelStartCol(); i <= g.SelEndCol() && i < g.ContaColunas(); ++i)
        g.DefineVisivel(i, false);
    g.DefineSelecaoColunas(-1, -1);
}

bool TemFiltro(GradeDados& g)
{
    Recordset* rs = g.Dados();
    return rs && rs->Filtrado();
}

namespace {

// Checks the selection and the type; shows the refusal. -1 when the total cannot run.
int ColunaTotalizavel(GradeDados& g)
{
    if (g.SelEndCol() + 1 - std::abs(g.SelStartCol()) != 1 || g.SelStartCol() < 0
        || g.SelStartCol() >= g.ContaColunas()) {
        Dialogos::atual().avisa(TextoRes(9580), Atencao());
        return -1;
    }
    Recordset* rs = g.Dados();
    const ColunaGrade c = g.Coluna(g.SelStartCol());
    if (!rs || !rs->IsOpen() || rs->IndiceCampo(c.campo) < 0 || !CampoNumerico(c.tipo)) {
        Dialogos::atual().avisa(TextoRes(9585), Atencao());
        return -1;
    }
    return g.SelStartCol();
}

} // namespace

ResultadoTotal SomaColuna(GradeDados& g, Progresso* progresso)
{
    ResultadoTotal r;
    Recordset* rs = g.Dados();
    const int coluna = g.SelStartCol();
    if (!rs || coluna < 0 || coluna >= g.ContaColunas())
        return r;
    r.campo = g.Coluna(coluna).campo.toUpper();
    const int indice = rs->IndiceCampo(r.campo);
    const qint64 total = std::max<qint64>(rs->RecordCount(), 1);
    bool cancelado = false;
    // A paged grid's rows are read once, forward, straight from the engine in the grid's
    // order; the recordset keeps its place and its pages.
    if (const std::unique_ptr<nativo::Leitura> l = LeituraDiretaDasLinhas(*rs)) {
        const int i = indice >= 0 ? l->indice(r.campo) : -1;
        const nativo::Tipo natural = i >= 0 ? l->tipo(i) : nativo::Tipo::Nulo;
        const bool numero = natural == nativo::Tipo::Real || natural == nativo::Tipo::Inteiro;
        qint64 n = 0;
        while (l->proxima()) {
            if (progresso && progresso->cancelado()) {
                cancelado = true;
                break;
            }
            if (i >= 0 && !l->nulo(i))
                r.total += numero ? l->real(i) : l->valor(i).toDouble();
            if (progresso && ++n % 75 == 0)
                progresso->defineProgresso(int(n * 100 / total));
        }
        if (!cancelado && l->erro().isValid()) {
            r.falhou = true;
            r.erro = l->erro().text();
            r.total = 0;
        }
        // the grid ends on a row, as after a walk of its own
        if (rs->bookmark() < 0 && !rs->Vazio())
            rs->MoveFirst();
        r.feito = !cancelado && !r.falhou;
        return r;
    }
    PercorreLinhas(*rs, [&](qint64 n) {
        if (progresso && progresso->cancelado()) {
            cancelado = true;
            return false;
        }
        const QVariant v = rs->Valor(indice);
        if (v.isValid() && !v.isNull())
            r.total += v.toDouble();
        if (progresso && (n + 1) % 75 == 0)
            progresso->defineProgresso(int((n + 1) * 100 / total));
        return true;
    });
    r.feito = !cancelado;
    return r;
}

ResultadoTotal TotalizaColuna(GradeDados& g, QWidget* janela, const QString& titulo)
{
    if (ColunaTotalizavel(g) < 0)
        return {};
    ResultadoTotal r;
    {
        GaugeAberto gauge(g, janela, titulo);
        r = SomaColuna(g, &gauge.gauge());
    }
    if (r.feito)
        Dialogos::atual().informa(TextoRes(9595) + r.campo + QStringLiteral(":\n\n") + FormataMilhares(r.total, 2),
                                  Atencao());
    else if (r.falhou)
        Dialogos::atual().erro(TextoRes(21614) + QStringLiteral("\n\n") + r.erro, Atencao());
    return r;
}

QList<int> ColunasExportadas(const GradeDados& g)
{
    QList<int> colunas;
    for (int i = std::max(g.SelStartCol(), 0); i < g.ContaColunas(); ++i)
        if (g.Coluna(i).visivel)
            colunas << i;
    return colunas;
}

namespace {

// "dd/MM/yyyy HH:mm:ss" of a stored wall-clock time, as written (no time zone asked);
// false for a year outside 1..9999.
bool AnexaDataHora(QByteArray& linha, qint64 msecs)
{
    constexpr qint64 kDia = 86400000;
    const qint64 dias = msecs >= 0 ? msecs / kDia : -((-msecs + kDia - 1) / kDia);
    const qint64 noDia = msecs - dias * kDia;
    const QDate data = QDate(1970, 1, 1).addDays(dias);
    if (!data.isValid() || data.year() < 1 || data.year() > 9999)
        return false;
    const qint64 s = noDia / 1000;
    char t[22];
    const auto dois = [&t](int p, int v) {
        t[p] = char('0' + v / 10);
        t[p + 1] = char('0' + v % 10);
    };
    t[0] = '"';
    dois(1, data.day());
    t[3] = '/';
    dois(4, data.month());
    t[6] = '/';
    dois(7, data.year() / 100);
    dois(9, data.year() % 100);
    t[11] = ' ';
    dois(12, int(s / 3600));
    t[14] = ':';
    dois(15, int(s / 60 % 60));
    t[17] = ':';
    dois(18, int(s % 60));
    t[20] = '"';
    linha.append(t, 21);
    return true;
}

// One field of the export as the general path writes it from the driver's value: the
// kinds read straight from the engine's buffers where their text is the same, the rest
// from the value the driver would give.
void AnexaCampoNativo(QByteArray& linha, const nativo::Leitura& l, int coluna, nativo::Tipo natural, TipoCampo tipo)
{
    if (coluna < 0 || l.nulo(coluna)) {
        linha += "\"\"";
        return;
    }
    const auto anexa = [&linha](const QString& texto) { linha += ParaCp1252(CampoCsv(texto)); };
    const auto anexaAscii = [&linha](const QString& texto) {
        linha += '"';
        linha += texto.toLatin1();
        linha += '"';
    };
    if (tipo == TipoCampo::Inteiro && natural == nativo::Tipo::Inteiro) {
        linha += '"';
        linha += QByteArray::number(l.inteiro(coluna));
        linha += '"';
    } else if (CampoNumerico(tipo) && tipo != TipoCampo::Inteiro
               && (natural == nativo::Tipo::Real || natural == nativo::Tipo::Inteiro)) {
        anexaAscii(TextoDeNumero(natural == nativo::Tipo::Real ? l.real(coluna) : double(l.inteiro(coluna)),
                                 SeparadorExportacao(tipo)));
    } else if (tipo == TipoCampo::DataHora && natural == nativo::Tipo::DataHora) {
        if (!AnexaDataHora(linha, l.msecs(coluna)))
            anexa(TextoExportacao(l.valor(coluna), tipo));
    } else if ((tipo == TipoCampo::Texto || tipo == TipoCampo::TextoFixo) && natural == nativo::Tipo::Texto) {
        // plain ASCII is the same in every encoding: its bytes go as stored
        const QByteArrayView bruto = l.textoBruto(coluna);
        if (!bruto.isNull() && std::all_of(bruto.begin(), bruto.end(), [](char c) { return uchar(c) < 0x80; })) {
            linha += '"';
            for (char c : bruto) {
                if (c == '"')
                    linha += '"';
                linha += c;
            }
            linha += '"';
        } else {
            anexa(l.texto(coluna));
        }
    } else {
        anexa(TextoExportacao(l.valor(coluna), tipo));
    }
}

}  // namespace

ResultadoExportacao GravaTxt(GradeDados& g, QIODevice& saida, Progresso* progresso)
{
    ResultadoExportacao r;
    Recordset* rs = g.Dados();
    if (!rs || !rs->IsOpen())
        return r;
    const QList<int> colunas = ColunasExportadas(g);
    QList<ColunaGrade> defs;
    QList<int> indices;
    QStringList cabecalho;
    for (int i : colunas) {
        const ColunaGrade c = g.Coluna(i);
        QString titulo = c.titulo;
        titulo.remove(u'/');
        titulo.remove(u'\\');
        cabecalho << CampoCsv(titulo.trimmed());
        defs << c;
        indices << rs->IndiceCampo(c.campo);
    }
    auto grava = [&](const QString& linha) {
        const QByteArray bytes = ParaCp1252(linha + QStringLiteral("\r\n"));
        if (saida.write(bytes) != bytes.size())
            r.falhou = true;
    };
    grava(cabecalho.join(u','));
    const qint64 total = std::max<qint64>(rs->RecordCount(), 1);

    // Paged rows (a register query's millions) are read once, forward, straight from the
    // engine, in the order the grid shows them; the recordset keeps its place and pages.
    if (const std::unique_ptr<nativo::Leitura> leitura = LeituraDiretaDasLinhas(*rs)) {
        nativo::Leitura& l = *leitura;
        QList<int> colunasLidas;
        QList<nativo::Tipo> naturais;
        for (const ColunaGrade& c : defs) {
            colunasLidas << l.indice(c.campo);
            naturais << (colunasLidas.last() >= 0 ? l.tipo(colunasLidas.last()) : nativo::Tipo::Nulo);
        }
        constexpr qsizetype kBloco = 1 << 16;
        QByteArray bloco;
        bloco.reserve(2 * kBloco);
        const auto esvazia = [&] {
            if (saida.write(bloco) != bloco.size())
                r.falhou = true;
            bloco.resize(0);  // the room stays for the next block
        };
        while (!r.falhou && l.proxima()) {
            if (progresso && progresso->cancelado()) {
                r.cancelado = true;
                break;
            }
            for (int k = 0; k < defs.size(); ++k) {
                if (k > 0)
                    bloco += ',';
                AnexaCampoNativo(bloco, l, colunasLidas[k], naturais[k], defs[k].tipo);
            }
            bloco += "\r\n";
            ++r.gravados;
            if (bloco.size() >= kBloco)
                esvazia();
            if (progresso && r.gravados % 75 == 0)
                progresso->defineProgresso(int(r.gravados * 100 / total));
        }
        if (!r.falhou && l.erro().isValid())
            r.falhou = true;
        if (!r.falhou && !bloco.isEmpty())
            esvazia();
        // the grid ends on a row, as after a walk of its own
        if (rs->bookmark() < 0 && !rs->Vazio())
            rs->MoveFirst();
        return r;
    }

    QStringList campos;
    PercorreLinhas(*rs, [&](qint64 n) {
        if (progresso && progresso->cancelado()) {
            r.cancelado = true;
            return false;
        }
        campos.clear();
        for (int k = 0; k < defs.size(); ++k)
            campos << CampoCsv(TextoExportacao(indices[k] >= 0 ? rs->Valor(indices[k]) : QVariant(), defs[k].tipo));
        grava(campos.join(u','));
        ++r.gravados;
        if (progresso && r.gravados % 75 == 0)
            progresso->defineProgresso(int(r.gravados * 100 / total));
        return !r.falhou;
    });
    return r;
}

ResultadoExportacao ExportaTxt(GradeDados& g, QString& vgNomeTxt, QWidget* janela, const QString& titulo)
{
    ResultadoExportacao r;
    Recordset* rs = g.Dados();
    if (!rs || !rs->IsOpen() || rs->Vazio())
        return r;
    QString sugestao = vgNomeTxt;
    // The program folder is read-only here: the first export goes to the documents folder.
    if (sugestao.isEmpty())
        sugestao = Caminhos::documentos();
    const QString filtro = TextoRes(9620).section(u'|', 0, 0);
    const QString arquivo = QFileDialog::getSaveFileName(janela, TextoRes(9615), sugestao, filtro, nullptr,
                                                         QFileDialog::DontConfirmOverwrite);
    if (arquivo.isEmpty())
        return r;
    if (QFileInfo::exists(arquivo)
        && Dialogos::atual().pergunta(TextoRes(9625), Dialogos::SimNao, Dialogos::Pergunta, Atencao())
               != Dialogos::Sim)
        return r;
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Dialogos::atual().erro(TextoRes(9145) + u'"' + arquivo + u'"', Atencao());
        r.falhou = true;
        return r;
    }
    {
        GaugeAberto gauge(g, janela, titulo);
        r = GravaTxt(g, f, &gauge.gauge());
    }
    f.close();
    if (r.falhou || f.error() != QFileDevice::NoError) {
        r.falhou = true;
        Dialogos::atual().erro(TextoRes(9145) + u'"' + arquivo + u'"', Atencao());
        return r;
    }
    Dialogos::atual().informa(TextoRes(r.cancelado ? 1080 : 1070) + QStringLiteral("\n\n") + TextoRes(9630)
                                  + FormataMilhares(double(r.gravados), 0),
                              TextoRes(9615));
    vgNomeTxt = arquivo;
    return r;
}

int LinhasRoda(int delta)
{
    // 3 rows per notch, toward the user (negative delta) scrolling down; a fast turn
    // sends several notches at once and scrolls as many.
    return -delta * 3 / 120;
}

namespace {

class FiltroRoda : public QObject
{
public:
    FiltroRoda(QWidget* controle, GradeDados* g) : QObject(controle), grade_(g) {}
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() != QEvent::Wheel || !grade_)
            return false;
        resto_ += static_cast<QWheelEvent*>(ev)->angleDelta().y();
        const int linhas = LinhasRoda(resto_);
        if (linhas != 0) {
            resto_ += linhas * 120 / 3;  // what was used of the accumulated delta
            grade_->Scroll(0, linhas);
        }
        return true;
    }
    GradeDados* grade_;
    int resto_ = 0;
};

QHash<QWidget*, FiltroRoda*>& filtros()
{
    static QHash<QWidget*, FiltroRoda*> f;
    return f;
}

} // namespace

void InstalaRodaMouse(QWidget* controle, GradeDados* g)
{
    if (!controle)
        return;
    RemoveRodaMouse(controle);
    auto* f = new FiltroRoda(controle, g);
    controle->installEventFilter(f);
    filtros().insert(controle, f);
    QObject::connect(controle, &QObject::destroyed, [controle] { filtros().remove(controle); });
}

void RemoveRodaMouse(QWidget* controle)
{
    if (FiltroRoda* f = filtros().take(controle)) {
        controle->removeEventFilter(f);
        delete f;
    }
}
