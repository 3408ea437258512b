#include "frmConfig.h"

#include "devicelink/PortasSeriais.h"
#include "devicelink/modComm.h"
#include "platform/Dialogos.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "shell/TrataErro.h"

#include <algorithm>

#include <QCheckBox>
#include <QValidator>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace modGeral;

namespace {

QLineEdit* Caixa(QWidget* pai, int indice, int tamanho, QMap<int, QLineEdit*>& mapa)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(QStringLiteral("EdBox%1").arg(indice));
    if (tamanho > 0)
        e->setMaxLength(tamanho);
    mapa.insert(indice, e);
    return e;
}

// The closed box draws its row's text one pixel inside each side of its text field and
// cuts what does not fit. Its own minimum width is reckoned once, from the rows it had
// then (none before the list is filled), and a layout squeezes it to that: the box is
// kept as wide as its longest row takes, and the dialog grows to hold it.
void LarguraDaLinhaMaisLonga(QComboBox* c)
{
    int texto = 0;
    for (int i = 0; i < c->count(); ++i)
        texto = std::max(texto, c->fontMetrics().horizontalAdvance(c->itemText(i)));
    QStyleOptionComboBox o;
    o.initFrom(c);
    // The frame and the arrow around the field take the same width whatever the box's.
    o.rect = QRect(0, 0, texto + 200, c->sizeHint().height());
    const QRect campo = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
    c->setMinimumWidth(texto + 2 + o.rect.width() - campo.width());
}

// The delay box takes up to four digits as typed; leaving it, the number read is limited
// to 1..6000 (a typed 0 becomes 1, 9000 becomes 6000) instead of going back to the value
// it had.
class CaixaAtraso : public QSpinBox {
public:
    explicit CaixaAtraso(QWidget* pai) : QSpinBox(pai)
    {
        setRange(1, 6000);
        lineEdit()->setMaxLength(4);
    }

protected:
    QValidator::State validate(QString& texto, int&) const override
    {
        if (texto.isEmpty())
            return QValidator::Intermediate;
        if (texto.size() > 4 || !std::all_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.isDigit(); }))
            return QValidator::Invalid;
        const int v = texto.toInt();
        return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }
    void fixup(QString& texto) const override { texto = QString::number(ConfigLogica::LimitaAtraso(texto)); }
};

} // namespace

frmConfig::frmConfig(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(TextoRes(10));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* raiz = new QHBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    raiz->addWidget(SSTab1);
    auto* botoes = new QVBoxLayout;
    botOk = new QPushButton(TextoRes(42), this);
    botOk->setDefault(true);
    botCancelar = new QPushButton(TextoRes(41), this);
    botoes->addWidget(botOk);
    botoes->addWidget(botCancelar);
    botoes->addStretch();
    raiz->addLayout(botoes);
    // A fixed dialog: its size follows its contents, the user does not resize it.
    raiz->setSizeConstraint(QLayout::SetFixedSize);

    // Tab 0: company and language.
    auto* geral = new QWidget;
    auto* gl = new QVBoxLayout(geral);
    Frame2 = new QGroupBox(TextoRes(38), geral);
    auto* f2 = new QFormLayout(Frame2);
    f2->addRow(TextoRes(40), Caixa(Frame2, 3, 40, EdBox));
    cbLingua = new QComboBox(Frame2);
    f2->addRow(TextoRes(39), cbLingua);
    auto* Frame1 = new QGroupBox(TextoRes(14), geral);
    auto* f1 = new QFormLayout(Frame1);
    f1->addRow(TextoRes(18), Caixa(Frame1, 8, 53, EdBox));
    f1->addRow(TextoRes(16), Caixa(Frame1, 6, 18, EdBox));
    f1->addRow(TextoRes(17), Caixa(Frame1, 7, 16, EdBox));
    f1->addRow(TextoRes(19), Caixa(Frame1, 11, 26, EdBox));
    f1->addRow(TextoRes(21), Caixa(Frame1, 13, 2, EdBox));
    f1->addRow(TextoRes(15), Caixa(Frame1, 10, 8, EdBox));
    f1->addRow(TextoRes(20), Caixa(Frame1, 12, 18, EdBox));
    gl->addWidget(Frame2);
    gl->addWidget(Frame1);
    SSTab1->addTab(geral, TextoRes(11));

    // Tab 1: database.
    auto* banco = new QWidget;
    auto* bl = new QVBoxLayout(banco);
    FrameArquivo = new QGroupBox(TextoRes(29), banco);
    auto* fa = new QFormLayout(FrameArquivo);
    fa->addRow(TextoRes(34), Caixa(FrameArquivo, 4, 0, EdBox));
    fa->addRow(TextoRes(37), Caixa(FrameArquivo, 2, 0, EdBox));
    fa->addRow(TextoRes(36), Caixa(FrameArquivo, 0, 40, EdBox));
    fa->addRow(TextoRes(35), Caixa(FrameArquivo, 1, 40, EdBox));
    EdBox[1]->setEchoMode(QLineEdit::Password);
    connect(EdBox[1], &QLineEdit::textEdited, this, [this] { senhaDigitada_ = true; });
    cbTpBanco = new QComboBox(FrameArquivo);
    cbTpBanco->addItems({QStringLiteral("Oracle"), QStringLiteral("Firebird"), QStringLiteral("SQL Server")});
    cbTpBanco->setEnabled(false);
    fa->addRow(TextoRes(33), cbTpBanco);
    botPadrao = new QPushButton(TextoRes(30), FrameArquivo);
    fa->addRow(botPadrao);
    // The operators' log limit: shown, never enabled.
    ckLimite = new QCheckBox(TextoRes(31), FrameArquivo);
    auto* limite = new QHBoxLayout;
    limite->addWidget(ckLimite);
    limite->addWidget(Caixa(FrameArquivo, 9, 2, EdBox));
    EdBox[9]->setText(QStringLiteral("03"));
    EdBox[9]->setMaximumWidth(EdBox[9]->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    limite->addWidget(new QLabel(TextoRes(32), FrameArquivo));
    limite->addStretch();
    ckLimite->setEnabled(false);
    EdBox[9]->setEnabled(false);
    fa->addRow(limite);
    bl->addWidget(FrameArquivo);
    SSTab1->addTab(banco, TextoRes(13));

    // Tab 2: communication.
    auto* com = new QWidget;
    auto* cl = new QVBoxLayout(com);
    Frame3 = new QGroupBox(TextoRes(22), com);
    auto* f3 = new QFormLayout(Frame3);
    cbSerial = new QComboBox(Frame3);
    cbSerial->setToolTip(TextoRes(21562));
    // Wide enough for the device behind each port.
    cbSerial->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    botDetecta = new QPushButton(TextoRes(24), Frame3);
    auto* linhaSerial = new QHBoxLayout;
    linhaSerial->addWidget(cbSerial);
    linhaSerial->addWidget(botDetecta);
    f3->addRow(TextoRes(27), linhaSerial);
    Upd1 = new CaixaAtraso(Frame3);
    Upd1->setObjectName(QStringLiteral("Upd1"));
    Upd1->setAlignment(Qt::AlignRight);
    f3->addRow(TextoRes(28), Upd1);
    ckFluxo = new QCheckBox(TextoRes(25), Frame3);
    ckTcpDireto = new QCheckBox(TextoRes(23), Frame3);
    f3->addRow(ckFluxo);
    f3->addRow(ckTcpDireto);
    auto* ativo = new QHBoxLayout;
    ativo->addWidget(Caixa(Frame3, 15, 0, EdBox));
    ativo->addWidget(Caixa(Frame3, 14, 5, EdBox));
    EdBox[15]->setEnabled(false);
    EdBox[14]->setEnabled(false);
    f3->addRow(TextoRes(26), ativo);
    cl->addWidget(Frame3);
    SSTab1->addTab(com, TextoRes(12));

    cbLingua->addItems({TextoRes(7), TextoRes(8)});

    // The input masks of the box array. A box whose mask is empty takes any text as typed,
    // so only the boxes with a mask hand their keys to it.
    vgMascara.Inicializa(QStringLiteral("EdBox"));
    const struct {
        int indice;
        const char* mascara;
        int tipo;
    } mascaras[] = {{3, "", 10},  {2, "", 10},         {4, "", 10}, {0, "", 10},  {1, "", 10},
                    {8, "", 10},  {6, "99.999.999/9999-99", 10},   {11, "", 10}, {13, "@!", 10},
                    {7, "@!", 10}, {10, "99999999", 10}, {12, "", 10}, {15, "", 10}, {14, "99999", 3}};
    for (const auto& m : mascaras) {
        vgMascara.Mascara(m.indice, QLatin1String(m.mascara), m.tipo);
        if (*m.mascara)
            EdBox[m.indice]->installEventFilter(this);
    }

    connect(botOk, &QPushButton::clicked, this, &frmConfig::ok);
    connect(botCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(botPadrao, &QPushButton::clicked, this, &frmConfig::padrao);
    connect(botDetecta, &QPushButton::clicked, this, [this] {
        if (detectaPorta)
            EscolhePortaPorIdentidade(cbSerial, detectaPorta(EscolhaDaLista(cbSerial).identidade));
    });
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int aba) {
        if (primeira_)
            return;
        if (pSoBanco) {
            if (aba != 1)
                SSTab1->setCurrentIndex(1);
        } else if (aba == 1) {
            Dialogos::atual().pergunta(TextoRes(56), Dialogos::SoOk, Dialogos::Exclamacao, TextoRes(44));
        }
    });
}

bool frmConfig::eventFilter(QObject* o, QEvent* e)
{
    auto* caixa = qobject_cast<QLineEdit*>(o);
    // The mask applies a typed key to the box itself.
    if (caixa && vgMascara.TrataEvento(this, caixa, e) == clsMascara::Efeito::TeclaConsumida)
        return true;
    return QDialog::eventFilter(o, e);
}

void frmConfig::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (primeira_)
        primeiraAtivacao();
}

void frmConfig::primeiraAtivacao()
{
    const DadosConfig d = ConfigLogica::DosGlobais();
    cbTpBanco->setCurrentIndex(1);
    FrameArquivo->setTitle(TextoRes(49));
    // The ports of the machine with their devices; the stored choice even when its port
    // is gone.
    PreenchePortasSeriais(cbSerial, ListaPortas(link ? PortasDoLink(*link) : PortasSeriaisDoSistema()),
                          ListaPortas::Automatica | ListaPortas::PonteUsb, {d.portaSerial, d.identidadePorta},
                          TextoRes(50));
    LarguraDaLinhaMaisLonga(cbSerial);
    EdBox[2]->setText(d.caminho);
    EdBox[4]->setText(d.servidor);
    EdBox[0]->setText(d.usuario);
    // The stored password is never shown; typing one replaces it.
    EdBox[1]->clear();
    EdBox[1]->setPlaceholderText(QStringLiteral("••••••"));
    EdBox[8]->setText(d.endereco);
    EdBox[6]->setText(d.cnpj);
    EdBox[11]->setText(d.cidade);
    EdBox[13]->setText(d.uf);
    EdBox[7]->setText(d.inscEst);
    EdBox[10]->setText(d.cep);
    EdBox[12]->setText(d.fone);
    EdBox[15]->setText(vgServAtivo);
    EdBox[14]->setText(QString::number(vgPortaAtivo));
    const bool normal = !pSoBanco;
    SSTab1->setCurrentIndex(normal ? 0 : 1);
    Frame2->setEnabled(normal);
    if (normal) {
        EdBox[3]->setText(d.empresa);
        ckFluxo->setChecked(d.fluxo);
        Upd1->setValue(d.atrasoRs485);
        ckTcpDireto->setChecked(d.tcpDireto);
    }
    cbLingua->setCurrentIndex(d.linhaLingua);
    Frame3->setEnabled(normal);
    primeira_ = false;
}

DadosConfig frmConfig::dados() const
{
    DadosConfig d;
    d.empresa = EdBox[3]->text();
    d.endereco = EdBox[8]->text();
    d.cnpj = EdBox[6]->text();
    d.inscEst = EdBox[7]->text();
    d.cidade = EdBox[11]->text();
    d.uf = EdBox[13]->text();
    d.cep = EdBox[10]->text();
    d.fone = EdBox[12]->text();
    d.linhaLingua = cbLingua->currentIndex();
    d.servidor = EdBox[4]->text();
    d.caminho = EdBox[2]->text();
    d.usuario = EdBox[0]->text();
    if (senhaDigitada_)
        d.senhaDigitada = EdBox[1]->text();
    const PortaGuardada porta = EscolhaDaLista(cbSerial);
    d.portaSerial = porta.numero;
    d.identidadePorta = porta.identidade;
    d.fluxo = ckFluxo->isChecked();
    d.atrasoRs485 = ConfigLogica::LimitaAtraso(QString::number(Upd1->value()));
    d.tcpDireto = ckTcpDireto->isChecked();
    return d;
}

void frmConfig::padrao()
{
    if (Dialogos::atual().pergunta(TextoRes(43), Dialogos::SimNao, Dialogos::Pergunta, TextoRes(44)) != Dialogos::Sim)
        return;
    DadosConfig d = dados();
    ConfigLogica::Padrao(d);
    EdBox[4]->setText(d.servidor);
    EdBox[2]->setText(d.caminho);
}

void frmConfig::ok()
{
    const DadosConfig d = dados();
    if (const auto erro = ConfigLogica::Valida(d, pSoBanco)) {
        Dialogos::atual().pergunta(TextoRes(*erro), Dialogos::SoOk, Dialogos::Critico, TextoRes(44));
        (*erro == 52 ? EdBox[4] : *erro == ConfigLogica::kSenhaInvalida ? EdBox[1] : EdBox[3])->setFocus();
        return;
    }
    bool gravou = false;
    const bool feito = ExecutaPassos(TextoRes(55), {
        [&] { ConfigLogica::Aplica(d, pSoBanco); },
        [&] {
            if (!pSoBanco && gravaEmpresa)
                gravaEmpresa();
        },
        [&] { gravou = ConfigLogica::Grava(pSoBanco); },
    });
    if (!feito)
        return;
    // The change would be lost: say so and stay open, so that the user can fix the folder
    // and press OK again, or cancel.
    if (!gravou) {
        Dialogos::atual().pergunta(TextoRes(ConfigLogica::kGravacaoFalhou) + ArquivoConfiguracao(), Dialogos::SoOk,
                                   Dialogos::Critico, TextoRes(44));
        return;
    }
    // The link works with the new communication settings (a port it found gives way to the
    // one chosen here).
    if (!pSoBanco && link)
        link->defineComunicacao(ConfigLogica::ComunicacaoDoLink());
    aceito_ = true;
    accept();
}
