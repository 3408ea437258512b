#include "frmSelReg2.h"

#include "FerramentasGrade.h"
#include "GradeTabela.h"
#include "OrdemGrade.h"
#include "platform/Dialogos.h"
#include "shell/Conversoes.h"
#include "shell/Textos.h"
#include "shell/desktop/RegistroLocal.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

frmSelReg2::frmSelReg2(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("frmSelReg2"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(TextoRes(469));
    setFont(QFont(QStringLiteral("Arial"), 9));
    grid_ = new GradeTabela(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setSectionsClickable(true);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { ordenaColuna(c); });
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { seleciona(); });
    botSelecionar = new QPushButton(TextoRes(6220), this);
    botTodos = new QPushButton(TextoRes(473), this);
    botNenhum = new QPushButton(TextoRes(472), this);
    botNovoReg = new QPushButton(TextoRes(6215), this);
    botCancelar = new QPushButton(TextoRes(3050), this);
    for (auto [b, nome] : {std::pair{botSelecionar, "botSelecionar"}, std::pair{botTodos, "botTodos"},
                           std::pair{botNenhum, "botNenhum"}, std::pair{botNovoReg, "botNovoReg"},
                           std::pair{botCancelar, "botCancelar"}})
        b->setObjectName(QLatin1String(nome));
    botSelecionar->setDefault(true);
    botTodos->setVisible(false);
    botNenhum->setVisible(false);
    botNovoReg->setVisible(false);
    auto* botoes = new QHBoxLayout;
    for (QPushButton* b : {botSelecionar, botTodos, botNenhum, botNovoReg, botCancelar})
        botoes->addWidget(b);
    auto* l = new QVBoxLayout(this);
    l->addWidget(grid_);
    l->addLayout(botoes);
    connect(botSelecionar, &QPushButton::clicked, this, [this] { seleciona(); });
    connect(botTodos, &QPushButton::clicked, this, [this] { todos(); });
    connect(botNenhum, &QPushButton::clicked, this, [this] { nenhum(); });
    connect(botNovoReg, &QPushButton::clicked, this, [this] { novoRegistro(); });
    connect(botCancelar, &QPushButton::clicked, this, [this] { cancela(); });
    InstalaRodaMouse(grid_->viewport(), grid_);
}

frmSelReg2::~frmSelReg2()
{
    RemoveRodaMouse(grid_->viewport());
    sel_.gravaOrdem();
}

bool frmSelReg2::PrepSelecao(QSqlDatabase Conexao, const QString& NomeTabela, const QString& Ordenacao,
                             const QList<CondicaoSelecao>& Filtro, const QString& ValorSelecionado, bool Nenhum,
                             bool Todos, const QStringList& Titulos, const QStringList& Campos)
{
    if (Todos)
        botTodos->setVisible(true);
    if (Nenhum)
        botNenhum->setVisible(true);
    setWindowTitle(TituloPesq + TextoRes(21583));
    titulos_ = Titulos;
    if (!sel_.abre(Conexao, NomeTabela, Ordenacao, Filtro, Campos)) {
        botSelecionar->setEnabled(false);
        return false;
    }
    Recordset& rs = sel_.lista();
    QList<ColunaGrade> colunas;
    const QFontMetrics fm(font());
    for (int i = 0; i < sel_.campos().size(); ++i) {
        ColunaGrade c;
        c.campo = sel_.campos().at(i);
        const int indice = rs.IndiceCampo(c.campo);
        c.tamanho = rs.FieldSize(indice);
        c.tipo = TipoDoCampo(rs.FieldType(indice), c.tamanho);
        c.alinhamento = CampoNumerico(c.tipo) ? 1 : 0;
        c.titulo = Titulos.value(i);
        const QString x = QStringLiteral("XXXX");
        c.largura = std::max(fm.horizontalAdvance(c.titulo + x),
                             fm.horizontalAdvance(QString(std::min(c.tamanho, 60), QLatin1Char('X')) + x));
        colunas << c;
    }
    grid_->defineDados(&rs, colunas);
    marcaTitulos();
    if (rs.Vazio()) {
        botSelecionar->setEnabled(false);
        return true;
    }
    sel_.localiza(ValorSelecionado);
    grid_->MostraAtual();
    botSelecionar->setFocus();
    return true;
}

void frmSelReg2::marcaTitulos()
{
    const int ordenada = sel_.colunaOrdenada();
    for (int i = 0; i < grid_->ContaColunas(); ++i) {
        QString t = titulos_.value(i);
        if (i == ordenada)
            t += sel_.descendente() ? SetaDescendente : SetaAscendente;
        grid_->DefineTitulo(i, t);
    }
}

void frmSelReg2::ordenaColuna(int coluna)
{
    sel_.ordenaPor(coluna);
    grid_->Religa();
    marcaTitulos();
    grid_->MostraAtual();
}

void frmSelReg2::seleciona()
{
    Recordset& rs = sel_.lista();
    if (!rs.IsOpen() || rs.Vazio() || rs.Bof() || rs.Eof()) {
        Selecionou = false;
        return;
    }
    RegistroSelecionado = rs.Valor(sel_.campos().first()).toString();
    clCampos.clear();
    for (const QString& c : sel_.campos())
        clCampos << rs.Valor(c);
    Selecionou = true;
    hide();
    done(QDialog::Accepted);
}

void frmSelReg2::nenhum()
{
    RegistroSelecionado = QStringLiteral("***");
    Selecionou = true;
    done(QDialog::Accepted);
}

void frmSelReg2::todos()
{
    RegistroSelecionado.clear();
    Selecionou = true;
    done(QDialog::Accepted);
}

void frmSelReg2::novoRegistro()
{
    const QString r = ProcRec ? ProcRec() : QString();
    RegistroSelecionado = r;
    if (r.isEmpty())
        return;
    Selecionou = true;
    done(QDialog::Accepted);
}

void frmSelReg2::cancela()
{
    Selecionou = false;
    done(QDialog::Rejected);
}

void frmSelReg2::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!primeiraVez_)
        return;
    primeiraVez_ = false;
    RegistroLocal& reg = RegistroLocal::atual();
    if (reg.le(QStringLiteral("Geral"), QStringLiteral("SelRegOG"), QStringLiteral("0")) != u"1") {
        Dialogos::atual().pergunta(TextoRes(489), Dialogos::SoOk, Dialogos::Informacao, TextoRes(315));
        reg.grava(QStringLiteral("Geral"), QStringLiteral("SelRegOG"), QStringLiteral("1"));
    }
}
