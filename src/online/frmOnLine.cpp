#include "frmOnLine.h"

#include "ModelosEquipamento.h"
#include "EquipamentoEscolhido.h"
#include "Equipamento.h"
#include "platform/Caminhos.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Banco.h"
#include "Configuracao.h"
#include "Globais.h"
#include "Periodos.h"
#include "Dialogos.h"
#include "GraficoOnda.h"
#include "QuadroGrafico.h"
#include "SysGraf.h"
#include "Instantaneo.h"
#include "RegistroJanelas.h"
#include "data/edicao/EscolhaCliente.h"
#include "Sistema.h"
#include "Relogio.h"
#include "Textos.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QImage>
#include <QIntValidator>
#include <QInputDialog>
#include <QStandardPaths>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>

#include "PainelStatus.h"
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace OnLine {

frmOnLine::frmOnLine(std::shared_ptr<ContextoLink> link, QWidget* pai, QSqlDatabase db)
    : QDialog(pai), db_(db.isValid() ? db : modData::vgConexao()), porta_(std::move(link), this)
{
    setObjectName(QStringLiteral("frmOnLine"));
    setWindowTitle(TextoRes(20705));
    setModal(true);
    BancoOnLine banco;
    banco.carregaPonteiras = [this](const QString& ref, const QString& versao) {
        return CarregaPonteirasOnLine(db_, ref, versao);
    };
    banco.carregaDescOcorrencias = [this] { return CarregaDescOcorrencias(db_); };
    banco.carregaConsumo = [this](MonitorMensal& m) {
        m.LoadConsumo(db_, ciclo_->equip().codigo, Relogio::atual().agora());
    };
    banco.salvaConsumo = [this](const MonitorMensal& m) { m.SaveConsumo(db_, ciclo_->equip().codigo); };
    // Settings that did not go in are told, never taken for kept.
    banco.guardaEquip = [this] {
        if (!GuardaEquipamento(db_, *ciclo_))
            Dialogos::atual().erro(TextoRes(21720));
    };
    ciclo_ = std::make_unique<CicloOnLine>(
        porta_, porta_, Relogio::atual(), Dialogos::atual(),
        [this](const QString& ref, const QString& serie) { return CarregaDadosEquip(db_, ref, serie); }, this,
        std::move(banco));
    ciclo_->defineModoTeste(modGeral::vgModoTeste);
    gravador_ = std::make_unique<GravadorBanco>(db_, *ciclo_);
    ciclo_->defineGravador(gravador_.get());
    ciclo_->defineRegistro([this](const QString& s) { porta_.registraLog(s); });
    // The equipment set up becomes the program's selection, with its stored options and
    // the device protocol, as every other window finds them.
    porta_.defineAvisoSelecao([](const SelecaoLink& s) {
        SelecaoParaOPrograma(s);
        modGeral::vgProtocolo = 2;
        CarregaEquipamento({s.ref, s.serie, s.codigo});
    });

    auto* geral = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    auto* lbSerie = new QLabel(TextoRes(1420), this);
    lbSerie->setObjectName(QStringLiteral("lbSerie"));
    cbEquip_ = new QComboBox(this);
    cbEquip_->setObjectName(QStringLiteral("cbEquip"));
    // a fixed pitch, so that the serials and models line up in their columns
    QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixa.setPointSize(8);
    cbEquip_->setFont(fixa);
    ckComm_ = new QCheckBox(TextoRes(20706), this);
    ckComm_->setObjectName(QStringLiteral("ckComm"));
    ckSalvar_ = new QCheckBox(TextoRes(20707), this);
    ckSalvar_->setObjectName(QStringLiteral("ckSalvar"));
    botFechar_ = new QPushButton(TextoRes(1380), this);
    botFechar_->setObjectName(QStringLiteral("botFechar"));
    topo->addWidget(lbSerie);
    topo->addWidget(cbEquip_, 1);
    // The excess-demand lamp: a red disc beside the list while the alarm blinks.
    btAl_ = new QLabel(this);
    btAl_->setObjectName(QStringLiteral("btAl"));
    btAl_->setFixedSize(14, 14);
    btAl_->setStyleSheet(QStringLiteral("background: red; border-radius: 7px"));
    btAl_->hide();
    topo->addWidget(btAl_);
    topo->addWidget(ckComm_);
    topo->addWidget(ckSalvar_);
    topo->addWidget(botFechar_);
    geral->addLayout(topo);
    // The readings' files and pictures on a row of their own: on the first row with the
    // meter's settings the window grew past a 1280-pixel screen in Spanish.
    auto* arquivos = new QHBoxLayout;
    botSalvar_ = new QPushButton(TextoRes(9875), this);
    botSalvar_->setObjectName(QStringLiteral("botSalvar"));
    botSalvar_->setEnabled(false);
    botCarregar_ = new QPushButton(TextoRes(9874), this);
    botCarregar_->setObjectName(QStringLiteral("botCarregar"));
    arquivos->addWidget(botSalvar_);
    arquivos->addWidget(botCarregar_);
    for (int k = 0; k < 2; ++k) {
        botFoto_[k] = new QPushButton(TextoRes(20767 + k), this);
        botFoto_[k]->setObjectName(QStringLiteral("botFoto%1").arg(k));
        connect(botFoto_[k], &QPushButton::clicked, this, [this, k] { botFoto_Click(k == 1); });
        arquivos->addWidget(botFoto_[k]);
    }
    arquivos->addStretch();
    geral->addLayout(arquivos);
    tabStrip1_ = new QTabBar(this);
    tabStrip1_->setObjectName(QStringLiteral("TabStrip1"));
    paginas_ = new QStackedWidget(this);
    paginas_->setObjectName(QStringLiteral("paginas"));
    geral->addWidget(tabStrip1_);
    geral->addWidget(paginas_, 1);
    auto* barra = new QHBoxLayout;
    for (const PainelLink p : {PainelLink::Stat, PainelLink::Prot, PainelLink::Dhc}) {
        // The status panel never widens the window, whatever its message.
        QLabel* l = p == PainelLink::Stat ? new PainelStatus(this) : new QLabel(this);
        l->setObjectName(QStringLiteral("sBar_%1").arg(NomePainel(p)));
        paineis_.insert(p, l);
        barra->addWidget(l, p == PainelLink::Stat ? 3 : 1);
    }
    geral->addLayout(barra);
    DefinePainel(PainelLink::Stat, TextoRes(9917));
    montaPaginas();
    tomaHorarioPonta();

    connect(cbEquip_, &QComboBox::activated, this, &frmOnLine::cbEquip_Click);
    connect(ckComm_, &QCheckBox::toggled, this, [this](bool v) {
        // The recording boxes wait for the set-up of the connection.
        if (v)
            for (QCheckBox* c : {ckSalvar_, ckPulsosSalvar_})
                c->setEnabled(false);
        ciclo_->pedeComunicacao(v);
    });
    connect(ckSalvar_, &QCheckBox::toggled, this, &frmOnLine::ckSalvar_Click);
    connect(tabStrip1_, &QTabBar::currentChanged, this, &frmOnLine::TabStrip1_Click);
    connect(botFechar_, &QPushButton::clicked, this, &frmOnLine::botFechar_Click);
    const QString documentos = Caminhos::documentos();
    const QString filtro = TextoRes(20762) + QStringLiteral(" (*.lon)");
    connect(botSalvar_, &QPushButton::clicked, this, [this, documentos, filtro] {
        const QString nome = QFileDialog::getSaveFileName(
            this, TextoRes(4137) + QLatin1Char(' ') + TextoRes(4139), documentos, filtro);
        if (!nome.isEmpty())
            salvaLeitura(NomeParaSalvar(nome));
    });
    connect(botCarregar_, &QPushButton::clicked, this, [this, documentos, filtro] {
        const QString nome = QFileDialog::getOpenFileName(
            this, TextoRes(4138) + QLatin1Char(' ') + TextoRes(4139), documentos, filtro);
        if (!nome.isEmpty())
            carregaLeitura(nome);
    });
    tmComm_.setSingleShot(true);
    connect(&tmComm_, &QTimer::timeout, this, [this] { tickAgora(); });
    tmBlink_.setInterval(1700);
    connect(&tmBlink_, &QTimer::timeout, this, &frmOnLine::tmBlink_Timer);
    // Enter in a box moves on to the next one and presses no button by itself.
    DialogoSemBotaoPadrao(this);
    EnterNasCaixas(this);
    preencheEquipamentos();
}

frmOnLine::~frmOnLine() { encerra(); }

QLabel* NovoRotulo(QWidget* pai, QMap<QString, QLabel*>& mapa, const QString& nome)
{
    auto* l = new QLabel(pai);
    l->setObjectName(QStringLiteral("CpME_") + nome);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(70);
    mapa.insert(nome, l);
    return l;
}

void frmOnLine::montaPaginas()
{
    QWidget* p1 = montaGrandezas();
    QWidget* p2 = montaOndas();
    // Pages 3, 5, 6: the grids.
    const auto grade = [this](QAbstractTableModel* m) {
        auto* v = new QTableView(paginas_);
        v->setModel(m);
        v->verticalHeader()->hide();
        // each column at least as wide as its heading, in the screen's font
        QHeaderView* h = v->horizontalHeader();
        for (int c = 0; c < m->columnCount(); ++c)
            h->resizeSection(c, std::max(h->sectionSize(c), h->sectionSizeHint(c)));
        return v;
    };
    // A grid with the button that clears the device's record under it.
    // Above it, when the device's record was read.
    const auto gradeApagavel = [this, &grade](QAbstractTableModel* m, QPushButton*& bot, const char* nome,
                                              QLabel*& lida) {
        auto* pagina = new QWidget(paginas_);
        auto* l = new QVBoxLayout(pagina);
        lida = new QLabel(pagina);
        lida->setObjectName(QStringLiteral("%1_Data").arg(QLatin1String(nome)));
        l->addWidget(lida);
        l->addWidget(grade(m), 1);
        bot = new QPushButton(TextoRes(4415), pagina);
        bot->setObjectName(QLatin1String(nome));
        l->addWidget(bot, 0, Qt::AlignLeft);
        return pagina;
    };
    harmonicos_ = new ModeloHarmonicos(*ciclo_, this);
    ocorrencias_ = new ModeloOcorrencias(*ciclo_, this);
    manutencao_ = new ModeloManutencao(*ciclo_, this);

    QWidget* p4 = montaMonitor();
    QWidget* p7 = montaEntradas();
    const QList<QPair<int, QWidget*>> ordem{{20709, p1},           {20710, p2}, {20711, grade(harmonicos_)},
                                            {20712, p4},
                                            {20713, gradeApagavel(ocorrencias_, botApagaOco_, "botApagaOco", lbGradeOco_)},
                                            {20714, gradeApagavel(manutencao_, botApagaManu_, "botApagaManu", lbGradeManut_)},
                                            {20715, p7}};
    connect(botApagaOco_, &QPushButton::clicked, this, [this] { ciclo_->pedeApagaOco(); });
    connect(botApagaManu_, &QPushButton::clicked, this, [this] { ciclo_->pedeApagaManut(); });
    for (int k = 0; k < ordem.size(); ++k) {
        tabStrip1_->addTab(TextoRes(ordem[k].first));
        tabStrip1_->setTabData(k, k + 1);  // the page number the cycle knows
        paginas_->addWidget(ordem[k].second);
    }
}

// One setting changed: the others stay as the cycle has them.
void frmOnLine::ajusta(const std::function<void(AjustesOnLine&)>& muda)
{
    AjustesOnLine a = ciclo_->ajustes();
    muda(a);
    ciclo_->defineAjustes(a);
}

// Page 1: the quantities, phases in columns, the alarm and the banks.
QWidget* frmOnLine::montaGrandezas()
{
    auto* p1 = new QWidget(paginas_);
    auto* g = new QGridLayout(p1);
    const char* fases[] = {"R", "S", "T", "TOT"};
    const int linhas[] = {1, 2, 4, 5, 6, 0};
    // The phase headings align as the figures under them do.
    for (int c = 0; c < 4; ++c) {
        auto* titulo = new QLabel(QLatin1String(fases[c]), p1);
        titulo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(titulo, 0, c + 1);
        lbTit_[size_t(c)] = titulo;
    }
    for (int l = 0; l < 6; ++l) {
        lbME_.insert(linhas[l], new QLabel(TextoRes(20730 + linhas[l]), p1));
        g->addWidget(lbME_.value(linhas[l]), l + 1, 0);
        for (int c = 0; c < 4; ++c) {
            if (c == 3 && (linhas[l] == 1 || linhas[l] == 2))
                continue;
            g->addWidget(NovoRotulo(p1, rotulos_, QLatin1String(fases[c]) + QString::number(linhas[l])), l + 1, c + 1);
        }
    }
    for (int n = 3; n <= 18; ++n) {
        if (n >= 4 && n <= 6)
            continue;
        const int l = 7 + (n == 3 ? 0 : n - 6);
        lbME_.insert(n, new QLabel(TextoRes(20730 + n), p1));
        g->addWidget(lbME_.value(n), l, 0);
        g->addWidget(NovoRotulo(p1, rotulos_, QStringLiteral("R%1").arg(n)), l, 1);
    }
    botAlarme_ = new QPushButton(TextoRes(20725), p1);
    botAlarme_->setObjectName(QStringLiteral("botAlarme"));
    connect(botAlarme_, &QPushButton::clicked, this, [this] { ciclo_->pedeAlarme(); });
    g->addWidget(botAlarme_, 0, 6);
    // The bank buttons: a click asks for the bank's output to be switched over.
    frmCap_ = new QGroupBox(TextoRes(4145), p1);
    frmCap_->setObjectName(QStringLiteral("frm_Cap"));
    auto* gc = new QGridLayout(frmCap_);
    // A bank's button as wide as its number asks: at the style's usual button width the two
    // rows of eight took the window past a 1280-pixel screen.
    const int larguraBanco = fontMetrics().horizontalAdvance(QStringLiteral("16"))
                             + 2 * (style()->pixelMetric(QStyle::PM_ButtonMargin) + style()->pixelMetric(QStyle::PM_DefaultFrameWidth));
    for (int i = 1; i <= 16; ++i) {
        botSD_[size_t(i)] = new QPushButton(QString::number(i), frmCap_);
        botSD_[size_t(i)]->setFixedWidth(larguraBanco);
        botSD_[size_t(i)]->setObjectName(QStringLiteral("botSD(%1)").arg(i));
        botSD_[size_t(i)]->setEnabled(false);
        connect(botSD_[size_t(i)], &QPushButton::clicked, this, [this, i] { ciclo_->pedeBanco(i); });
        gc->addWidget(botSD_[size_t(i)], (i - 1) / 8, (i - 1) % 8);
    }
    frmCap_->hide();
    g->addWidget(frmCap_, 1, 6, 8, 1);
    lbME2_ = lbME_.value(2);
    montaFornecido(p1, g);
    montaX3(g);

    return p1;
}

// Page 2: six wave charts, voltages above and currents below, each under its caption.
QWidget* frmOnLine::montaOndas()
{
    auto* p2 = new QWidget(paginas_);
    auto* g2 = new QVBoxLayout(p2);
    for (int f = 0; f < 2; ++f) {
        auto* quadroFase = new QGroupBox(TextoRes(20769 + f), p2);
        auto* gf = new QGridLayout(quadroFase);
        for (int k = 0; k < 3; ++k) {
            const int n = 3 * f + k;
            QLabel* lb = NovoRotulo(quadroFase, rotulos_, QStringLiteral("onda%1").arg(n + 1));
            lb->setAlignment(Qt::AlignCenter);
            // black, in its wave's colour
            const qint32 bgr = CorOnda(n + 1, 0);
            QPalette cores = lb->palette();
            cores.setColor(QPalette::Window, Qt::black);
            cores.setColor(QPalette::WindowText, QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
            lb->setPalette(cores);
            lb->setAutoFillBackground(true);
            gf->addWidget(lb, 0, k);
            quadros_[size_t(n)] = new QuadroGrafico(quadroFase);
            quadros_[size_t(n)]->setObjectName(QStringLiteral("GR%1").arg(n + 1));
            quadros_[size_t(n)]->setMinimumSize(160, 110);
            gf->addWidget(quadros_[size_t(n)], 1, k);
            gf->setRowStretch(1, 1);
            graficos_[size_t(n)] = std::make_unique<SysGraf>();
            graficos_[size_t(n)]->FormaOnda = true;
            graficos_[size_t(n)]->ElementoFigura = quadros_[size_t(n)];
            graficos_[size_t(n)]->Limpar();
        }
        g2->addWidget(quadroFase, 1);
    }

    return p2;
}

// Page 4: the monitor of the peak and off-peak demand and the month's consumption.
QWidget* frmOnLine::montaMonitor()
{
    auto* p4 = new QWidget(paginas_);
    auto* g4 = new QGridLayout(p4);
    dtPick0_ = new QTimeEdit(QTime(18, 0), p4);
    dtPick1_ = new QTimeEdit(QTime(21, 0), p4);
    upd1_ = new QSpinBox(p4);
    upd2_ = new QSpinBox(p4);
    upd1_->setObjectName(QStringLiteral("Upd1(1)"));
    upd2_->setObjectName(QStringLiteral("Upd1(2)"));
    // The contracts are stored in SMALLINT columns (EQUIP.DEM_PT, DEM_FPT).
    for (QSpinBox* s : {upd1_, upd2_})
        s->setRange(1, std::numeric_limits<qint16>::max());
    ckMonitor_ = new QCheckBox(TextoRes(20726), p4);
    consumoPonta_ = new QLabel(p4);
    consumoFora_ = new QLabel(p4);
    demanda_ = new QLabel(p4);
    g4->addWidget(new QLabel(TextoRes(20727), p4), 0, 0);
    g4->addWidget(dtPick0_, 0, 1);
    g4->addWidget(new QLabel(TextoRes(20728), p4), 1, 0);
    g4->addWidget(dtPick1_, 1, 1);
    rotuloContrato_[0] = new QLabel(TextoRes(376), p4);
    g4->addWidget(rotuloContrato_[0], 2, 0);
    g4->addWidget(upd1_, 2, 1);
    g4->addWidget(consumoPonta_, 2, 2);
    rotuloContrato_[1] = new QLabel(TextoRes(375), p4);
    g4->addWidget(rotuloContrato_[1], 3, 0);
    g4->addWidget(upd2_, 3, 1);
    g4->addWidget(consumoFora_, 3, 2);
    g4->addWidget(ckMonitor_, 4, 0);
    g4->addWidget(demanda_, 4, 1);
    // The month's consumption: its total and its cost at the consumption tariff; the goal.
    const auto rotulo = [p4](const QString& nome) {
        auto* l = new QLabel(p4);
        l->setObjectName(nome);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    consumoPonta_->setObjectName(QStringLiteral("cpLeitura(40)"));
    consumoFora_->setObjectName(QStringLiteral("cpLeitura(50)"));
    consumoTotal_ = rotulo(QStringLiteral("cpLeitura(60)"));
    custoPonta_ = rotulo(QStringLiteral("cpLeitura(41)"));
    custoFora_ = rotulo(QStringLiteral("cpLeitura(51)"));
    custoTotal_ = rotulo(QStringLiteral("cpLeitura(61)"));
    g4->addWidget(new QLabel(TextoRes(21704), p4), 2, 3);
    g4->addWidget(custoPonta_, 2, 4);
    g4->addWidget(new QLabel(TextoRes(21705), p4), 3, 3);
    g4->addWidget(custoFora_, 3, 4);
    g4->addWidget(new QLabel(TextoRes(21703), p4), 5, 1);
    g4->addWidget(consumoTotal_, 5, 2);
    g4->addWidget(new QLabel(TextoRes(21706), p4), 5, 3);
    g4->addWidget(custoTotal_, 5, 4);
    edTarifa_ = new QLineEdit(p4);
    edTarifa_->setObjectName(QStringLiteral("EdBox(10)"));
    edTarifa_->setAlignment(Qt::AlignRight);
    edTarifa_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}([.,]\\d{0,6})?")), edTarifa_));
    g4->addWidget(new QLabel(TextoRes(451), p4), 6, 0);
    g4->addWidget(edTarifa_, 6, 1);
    auto* meta = new QGroupBox(TextoRes(21701), p4);
    auto* gm = new QGridLayout(meta);
    edMetaPonta_ = new QLineEdit(meta);
    edMetaPonta_->setObjectName(QStringLiteral("EdBox(11)"));
    edMetaFora_ = new QLineEdit(meta);
    edMetaFora_->setObjectName(QStringLiteral("EdBox(12)"));
    for (QLineEdit* e : {edMetaPonta_, edMetaFora_}) {
        e->setAlignment(Qt::AlignRight);
        e->setValidator(new QIntValidator(0, 99999, e));
    }
    for (int k = 0; k < 4; ++k)
        cpValor_[size_t(k)] = rotulo(QStringLiteral("cpValor(%1)").arg(k));
    gm->addWidget(new QLabel(TextoRes(458), meta), 0, 0);
    gm->addWidget(edMetaPonta_, 0, 1);
    gm->addWidget(cpValor_[0], 0, 2);
    gm->addWidget(new QLabel(TextoRes(457), meta), 1, 0);
    gm->addWidget(edMetaFora_, 1, 1);
    gm->addWidget(cpValor_[1], 1, 2);
    gm->addWidget(new QLabel(TextoRes(21702), meta), 2, 0);
    gm->addWidget(cpValor_[2], 2, 1);
    gm->addWidget(cpValor_[3], 2, 2);
    g4->addWidget(meta, 7, 0, 1, 5);
    // Leaving a box puts what it holds in force; the costs follow at once.
    const auto tarifaEMetas = [this] {
        const double tarifa = QString(edTarifa_->text()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        ciclo_->defineTarifaEMetas(tarifa, edMetaPonta_->text().toInt(), edMetaFora_->text().toInt());
        mostra();
    };
    for (QLineEdit* e : {edTarifa_, edMetaPonta_, edMetaFora_})
        connect(e, &QLineEdit::editingFinished, this, tarifaEMetas);
    connect(dtPick0_, &QTimeEdit::editingFinished, this, &frmOnLine::DefineHorarioPonta);
    connect(dtPick1_, &QTimeEdit::editingFinished, this, &frmOnLine::DefineHorarioPonta);
    for (int k : {1, 2})
        connect(k == 1 ? upd1_ : upd2_, &QSpinBox::valueChanged, this, [this, k](int v) {
            ajusta([k, v](AjustesOnLine& a) { a.vgDemContrato[size_t(k)] = v; });
            contratoMostrado_[size_t(k)] = v;
        });
    connect(ckMonitor_, &QCheckBox::toggled, this, &frmOnLine::ckMonitor_Click);
    montaMesEProjecao(p4, g4);
    ckMonitor_Click(false);

    return p4;
}

// Page 7: the digital inputs and the recording of their pulses.
QWidget* frmOnLine::montaEntradas()
{
    auto* p7 = new QWidget(paginas_);
    auto* g7 = new QGridLayout(p7);
    for (int k = 0; k < 4; ++k) {
        entradas_[k] = new QLabel(p7);
        entradas_[k]->setObjectName(QStringLiteral("cpLeitura(%1)").arg(k + 5));
        g7->addWidget(new QLabel(TextoRes(20750 + k), p7), k, 0);
        g7->addWidget(entradas_[k], k, 1);
    }
    // The interval between recorded readings: typed (up to four digits) or stepped with its
    // spinner; the box's value is in force at once, brought into 1..3600 when it is left.
    lbCampo_[1] = new QLabel(TextoRes(4265), p7);
    g7->addWidget(lbCampo_[1], 5, 0);
    edBox4_ = new QLineEdit(QStringLiteral("60"), p7);
    edBox4_->setObjectName(QStringLiteral("EdBox(4)"));
    edBox4_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edBox4_));
    edBox4_->setAlignment(Qt::AlignRight);
    upd4_ = new QSpinBox(p7);
    upd4_->setObjectName(QStringLiteral("Upd1(4)"));
    upd4_->setRange(1, 3600);
    upd4_->setValue(60);
    // Only its arrows step it; the box takes the typing.
    upd4_->setFocusPolicy(Qt::NoFocus);
    upd4_->setFixedWidth(upd4_->sizeHint().height());
    auto* intervalo = new QHBoxLayout;
    intervalo->setSpacing(0);
    intervalo->addWidget(edBox4_);
    intervalo->addWidget(upd4_);
    g7->addLayout(intervalo, 5, 1);
    connect(upd4_, &QSpinBox::valueChanged, this, [this](int v) { edBox4_->setText(QString::number(v)); });
    connect(edBox4_, &QLineEdit::textChanged, this, [this](const QString& t) {
        ajusta([&t](AjustesOnLine& a) { a.IntervaloPulsos = t.toInt(); });
    });
    connect(edBox4_, &QLineEdit::editingFinished, this, [this] {
        const int v = std::clamp(edBox4_->text().toInt(), upd4_->minimum(), upd4_->maximum());
        const QSignalBlocker b(upd4_);
        upd4_->setValue(v);
        edBox4_->setText(QString::number(v));
    });
    for (int k = 0; k < 2; ++k) {
        lbEd_[size_t(k)] = new QLabel(TextoRes(389 + k), p7);
        lbEd_[size_t(k)]->setObjectName(QStringLiteral("lbEd(%1)").arg(k));
        g7->addWidget(lbEd_[size_t(k)], 2 * k, 2);
    }
    ckPulsosSalvar_ = new QCheckBox(TextoRes(20707), p7);
    ckPulsosSalvar_->setObjectName(QStringLiteral("ckPulsosSalvar"));
    g7->addWidget(ckPulsosSalvar_, 4, 0, 1, 2);
    connect(ckPulsosSalvar_, &QCheckBox::toggled, this, [this](bool marcado) {
        if (marcado)
            ciclo_->ligaGravacaoPulsos();
        else
            ciclo_->desligaGravacaoPulsos();
    });

    return p7;
}

void frmOnLine::preencheEquipamentos()
{
    cbEquip_->clear();
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("SELECT SERIE, REF FROM EQUIP ORDER BY REF, SERIE")))
        return;
    while (q.next())
        // The four-channel series has no on-line supervision of its own.
        if (!Modelos::PelosSete(q.value(1).toString().trimmed()).quatroCanais())
            cbEquip_->addItem(q.value(0).toString().trimmed().leftJustified(9) + QStringLiteral(" - ")
                              + q.value(1).toString().trimmed().rightJustified(9),
                          QStringList{q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
}

void frmOnLine::cbEquip_Click(int indice)
{
    const QStringList sr = cbEquip_->itemData(indice).toStringList();
    if (sr.size() != 2)
        return;
    ckSalvar_->setChecked(false);
    ckPulsosSalvar_->setChecked(false);
    // Nothing of another equipment is saved or recorded before it is set up.
    for (QWidget* w : std::initializer_list<QWidget*>{botSalvar_, ckSalvar_, ckPulsosSalvar_})
        w->setEnabled(false);
    ciclo_->seleciona(sr.at(0), sr.at(1));
}

namespace {

// The client and place of a portable recording asked on screen: the registries' selection
// dialog on the clients (its new-client button asks the name with this recording's texts)
// and an input box.
class EscolhasJanela : public EscolhasColeta {
public:
    EscolhasJanela(QWidget* janela, QSqlDatabase db) : janela_(janela), db_(std::move(db)) {}
    std::optional<QString> escolheCliente(const QString& atual) override
    {
        const std::function<QString()> novo = [this] { return NovoCliente(db_, *this, Dialogos::atual()); };
        return EscolheClientePorNome(janela_, atual, QVariant::fromValue(novo));
    }
    std::optional<QString> pedeTexto(const QString& prompt, const QString& titulo, const QString& padrao) override
    {
        bool ok = false;
        const QString r = QInputDialog::getText(janela_, titulo, prompt, QLineEdit::Normal, padrao, &ok);
        if (!ok)
            return std::nullopt;
        return r;
    }

private:
    QWidget* janela_;
    QSqlDatabase db_;
};

}  // namespace

void frmOnLine::ckSalvar_Click(bool marcado)
{
    CicloOnLine& c = *ciclo_;
    if (!marcado) {
        c.desligaGravacao();
        coletaPendente_ = false;
        gravador_->encerra();
        return;
    }
    if (!c.equip().portatil || !c.temEquip()) {
        gravador_->encerra();
        c.ligaGravacao();
        return;
    }
    // A portable batch records nothing before its client and place are known; mid-tick
    // the device is busy, so the questions wait for the tick to end.
    if (emTick_)
        coletaPendente_ = true;
    else
        preparaColeta();
}

void frmOnLine::preparaColeta()
{
    coletaPendente_ = false;
    CicloOnLine& c = *ciclo_;
    // The timer waits meanwhile; a close request is kept for the next tick.
    const bool armado = tmComm_.isActive();
    tmComm_.stop();
    emTick_ = true;
    EscolhasJanela escolhas(this, db_);
    GravacaoPortatil coleta(porta_, Dialogos::atual(), c, db_, escolhas, coletaAnterior_);
    // Its steps run one after the other; a pause lets the window's events run.
    for (auto pausa = coleta.tick(); pausa; pausa = coleta.tick())
        if (pausa->count() > 0)
            Aguarda(*pausa);
    emTick_ = false;
    coletaAnterior_.cliente = coleta.clienteOferecido();
    if (const std::optional<DadosColeta>& d = coleta.resultado()) {
        coletaAnterior_ = *d;
        gravador_->iniciaColeta(d->cliente, d->local);
    } else {
        const QSignalBlocker b(ckSalvar_);
        ckSalvar_->setChecked(false);
        gravador_->encerra();
    }
    if (ckComm_->isChecked() != c.comunicacao()) {
        const QSignalBlocker b(ckComm_);
        ckComm_->setChecked(c.comunicacao());
    }
    if (encerrado_)
        return;
    if (c.fechamentoPedido())
        tmComm_.start(0);
    else if (armado)
        tmComm_.start(1400);
}

void frmOnLine::TabStrip1_Click(int indice)
{
    // A controller with "RL" relays has only page 1; families 1 and 2 have no waves.
    const CicloOnLine& c = *ciclo_;
    const int pagina = tabStrip1_->tabData(indice).toInt();
    const bool soPagina1 = c.temEquip() && Modelos::Exato(c.equip().ref.trimmed()).relesRL();
    const bool semOndas = c.temEquip() && (c.equip().tipoEquip == 1 || c.equip().tipoEquip == 2);
    if (pagina != 1 && (soPagina1 || (semOndas && (pagina == 2 || pagina == 3)))) {
        tabStrip1_->setCurrentIndex(0);
        return;
    }
    // Each tab carries the number of its page (1..7).
    paginas_->setCurrentIndex(pagina - 1);
    ciclo_->pedePagina(pagina);
    if (ciclo_->PaginaAtiva() == 3)
        harmonicos_->recarrega();
}

void frmOnLine::botFechar_Click()
{
    ciclo_->fecha();
    // Mid-exchange the running tick returns at once and closes; between ticks, now.
    if (!emTick_)
        encerra();
}

bool frmOnLine::tickAgora()
{
    if (encerrado_)
        return false;
    emTick_ = true;
    const int proximo = ciclo_->tick();
    emTick_ = false;
    if (proximo < 0) {
        encerra();
        return false;
    }
    if (coletaPendente_)
        preparaColeta();
    if (encerrado_)
        return false;
    mostra();
    botSalvar_->setEnabled(ciclo_->temEquip());
    tmComm_.start(proximo);
    return true;
}

void frmOnLine::mostra()
{
    const CicloOnLine& c = *ciclo_;
    // Another equipment (or the same one connected again) starts empty and set up for it.
    if (c.preparacoes() != preparacaoVista_) {
        preparacaoVista_ = c.preparacoes();
        limpaLeituras();
        PreparaTela();
    }
    const QChar sep = locale().decimalPoint().at(0);
    for (auto it = rotulos_.begin(); it != rotulos_.end(); ++it) {
        const Campo k = c.grandezas().campo(it.key());
        if (k.estado != Campo::Intocado)
            it.value()->setText(k.texto(sep));
    }
    if (c.leiturasOnda() != ondasDesenhadas_)
        grafaOndas();
    consumoPonta_->setText(QString::number(c.monitor().consumoPonta(), 'f', 0));
    consumoFora_->setText(QString::number(c.monitor().consumoForaPonta(), 'f', 0));
    // the demand and its post are those of a three-phase meter
    if (c.temEquip() && c.equip().fase == 3)
        demanda_->setText(QString::number(c.demanda().demAtiva, 'f', 1).replace(QLatin1Char('.'), sep));
    const MonitorMensal& m = c.monitor();
    const auto reais = [sep](double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), sep); };
    consumoTotal_->setText(QString::number(m.totalConsumo(), 'f', 0));
    custoPonta_->setText(reais(m.custoPonta()));
    custoFora_->setText(reais(m.custoForaPonta()));
    custoTotal_->setText(reais(m.custoPonta() + m.custoForaPonta()));
    cpValor_[0]->setText(reais(m.custoMetaPonta()));
    cpValor_[1]->setText(reais(m.custoMetaForaPonta()));
    cpValor_[2]->setText(QString::number(m.metaTotal(), 'f', 0));
    cpValor_[3]->setText(reais(m.custoMetaPonta() + m.custoMetaForaPonta()));
    // The boxes take a new value only when it changed (a load, another equipment).
    if (m.tarifaConsumo != tarifaMostrada_) {
        edTarifa_->setText(QString::number(m.tarifaConsumo, 'f', 6).replace(QLatin1Char('.'), sep));
        tarifaMostrada_ = m.tarifaConsumo;
    }
    if (m.metaPonta != metaPontaMostrada_) {
        edMetaPonta_->setText(QString::number(m.metaPonta));
        metaPontaMostrada_ = m.metaPonta;
    }
    if (m.metaForaPonta != metaForaMostrada_) {
        edMetaFora_->setText(QString::number(m.metaForaPonta));
        metaForaMostrada_ = m.metaForaPonta;
    }
    // The contract in force: the equipment's stored one once it is set up, else what was typed.
    const std::array<int, 3>& contrato = c.ajustes().vgDemContrato;
    for (int k : {1, 2}) {
        if (contrato[size_t(k)] == contratoMostrado_[size_t(k)])
            continue;
        QSpinBox* s = k == 1 ? upd1_ : upd2_;
        const QSignalBlocker b(s);
        s->setValue(contrato[size_t(k)]);
        contratoMostrado_[size_t(k)] = contrato[size_t(k)];
    }
    for (size_t k = 0; k < 4; ++k)
        entradas_[k]->setText(c.pulsosErro()[k] ? QStringLiteral("ERR") : locale().toString(qlonglong(std::llround(c.pulsos()[k]))));
    if (ckComm_->isChecked() != c.comunicacao()) {
        const QSignalBlocker b(ckComm_);
        ckComm_->setChecked(c.comunicacao());
    }
    // A reconnection or another equipment ends the recording (and its batch).
    if (ckSalvar_->isChecked() && !c.gravando() && !coletaPendente_) {
        const QSignalBlocker b(ckSalvar_);
        ckSalvar_->setChecked(false);
        gravador_->encerra();
    }
    if (ckPulsosSalvar_->isChecked() && !c.gravandoPulsos()) {
        const QSignalBlocker b(ckPulsosSalvar_);
        ckPulsosSalvar_->setChecked(false);
    }
    mostraBancos();
    const QString formato = QStringLiteral("dd/MM/yyyy  HH:mm:ss");
    lbGradeOco_->setText(c.leituraOcorrencias().toString(formato));
    lbGradeManut_->setText(c.leituraManutencao().toString(formato));
    if (c.PaginaAtiva() == 3)
        harmonicos_->recarrega();
    ocorrencias_->recarrega();
    manutencao_->recarrega();
    if (c.alarmeDemanda() && !tmBlink_.isActive())
        tmBlink_.start();
    mostraAjustes();
    mostraFornecido();
}

void frmOnLine::mostraBancos()
{
    const CicloOnLine& c = *ciclo_;
    // a model whose outputs are the "RL" relays shows them whatever its bank count
    const bool reles = c.temEquip() && Modelos::Exato(c.equip().ref.trimmed()).relesRL();
    frmCap_->setVisible(c.temEquip() && (reles || c.equip().saidas > 0));
    frmCap_->setTitle(reles ? QStringLiteral("RL") : TextoRes(4145));
    for (int i = 1; i <= 16; ++i) {
        QPushButton* b = botSD_[size_t(i)];
        b->setEnabled(c.botSDEnabled()[size_t(i)]);
        // A bank switched on shows yellow.
        const QString cor = c.botSDTag()[size_t(i)] == QLatin1String("1") ? QStringLiteral("background: #FFFF00")
                                                                           : QString();
        if (b->styleSheet() != cor)
            b->setStyleSheet(cor);
    }
}

void frmOnLine::grafaOndas()
{
    const CicloOnLine& c = *ciclo_;
    ondasDesenhadas_ = c.leiturasOnda();
    const QChar sep = locale().decimalPoint().at(0);
    const bool tri = c.equip().fase == 3;
    for (int n = 1; n <= 6; ++n) {
        // Only the phase R waves carry a title, and only on three-phase devices.
        const QString titulo = tri ? TextoRes(n % 3 == 1 ? 1270 : n % 3 == 2 ? 1275 : 1260) : QString();
        rotulos_.value(QStringLiteral("onda%1").arg(n))
            ->setText(TituloOnda(titulo, n, c.ValorEficaz()[size_t(n)], sep));
        if (!c.ondasLidas()[size_t(n - 1)])
            continue;
        // Currents draw their own sample count, never more than the samples read.
        const int pontos = n <= 3 ? c.PontosTensao() : c.PontosCorrente();
        GrafaOnda(*graficos_[size_t(n - 1)], tracos_[size_t(n - 1)], n, c.ondas()[size_t(n - 1)], pontos);
    }
}

QStringList frmOnLine::fotoGuias(const QString& nome, bool todas)
{
    QString base = nome;
    const QFileInfo fi(nome);
    if (!fi.suffix().isEmpty())
        base.chop(fi.suffix().size() + 1);
    const int lembrada = tabStrip1_->currentIndex();
    QList<QImage> fotos;
    for (int k = 0; k < tabStrip1_->count(); ++k) {
        if (!todas && k != lembrada)
            continue;
        if (todas)
            tabStrip1_->setCurrentIndex(k);
        fotos.append(grab().toImage());
    }
    tabStrip1_->setCurrentIndex(lembrada);
    QStringList gravados;
    for (int k = 0; k < fotos.size(); ++k) {
        const QString arquivo = base + (k == 0 ? QString() : QString::number(k + 1)) + QStringLiteral(".bmp");
        if (fotos[k].save(arquivo, "BMP"))
            gravados.append(arquivo);
        else
            Dialogos::atual().erro(TextoRes(20763) + QStringLiteral("\n") + arquivo, TextoRes(330));
    }
    return gravados;
}

void frmOnLine::botFoto_Click(bool todas)
{
    const QString documentos = Caminhos::documentos();
    const QString nome = QFileDialog::getSaveFileName(
        this, TextoRes(20760) + QLatin1Char(' ') + TextoRes(20762) + QStringLiteral(" (bitmap)"), documentos,
        QStringLiteral("Bitmap (*.bmp)"));
    if (!nome.isEmpty())
        fotoGuias(nome, todas);
}

bool frmOnLine::salvaLeitura(const QString& arquivo)
{
    const Instantaneo s = InstantaneoDoCiclo(
        *ciclo_, Relogio::atual().agora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    if (SalvaInstantaneo(arquivo, s))
        return true;
    Dialogos::atual().erro(TextoRes(20763) + QStringLiteral("\n") + arquivo, TextoRes(330));
    return false;
}

bool frmOnLine::carregaLeitura(const QString& arquivo)
{
    const std::optional<QString> nome = NomeParaCarregar(arquivo);
    if (!nome) {
        Dialogos::atual().erro(TextoRes(9764) + QStringLiteral("\n") + TextoRes(9911) + TextoRes(4139)
                                   + QStringLiteral(" (*.lon)"),
                               TextoRes(330));
        return false;
    }
    const std::optional<Instantaneo> s = CarregaInstantaneo(*nome);
    if (!s) {
        Dialogos::atual().erro(TextoRes(20763) + QStringLiteral("\n") + *nome, TextoRes(330));
        return false;
    }
    // Communication off first; the equipment is then set up without talking to it.
    ckComm_->setChecked(false);
    ckSalvar_->setChecked(false);
    ckPulsosSalvar_->setChecked(false);
    ciclo_->pedeComunicacao(false);
    int achado = -1;
    for (int i = 0; i < cbEquip_->count(); ++i) {
        const QStringList sr = cbEquip_->itemData(i).toStringList();
        if (sr.value(0) == s->serie.trimmed() && sr.value(1) == s->ref.trimmed())
            achado = i;
    }
    if (achado < 0) {
        Dialogos::atual().erro(TextoRes(6295), TextoRes(330));
        return false;
    }
    cbEquip_->setCurrentIndex(achado);
    cbEquip_Click(achado);
    porta_.defineParar(false);
    if (!tickAgora())
        return false;
    const QChar sep = locale().decimalPoint().at(0);
    for (const auto& [chave, valor] : s->grand) {
        QString n = chave.mid(5);
        n.remove(QLatin1Char('-'));
        if (QLabel* l = rotulos_.value(n)) {
            // The power factors (row 0) keep their point, as on a live reading.
            const bool fp = n.size() >= 2 && n.endsWith(QLatin1Char('0')) && !n.at(n.size() - 2).isDigit();
            QString t = valor;
            l->setText(fp ? t : t.replace(QLatin1Char('.'), sep));
        }
    }
    ciclo_->mostraInstantaneo(*s);
    lbGradeOco_->setText(s->ocorreData);
    lbGradeManut_->setText(s->bancosData);
    {
        const QSignalBlocker b(ckX_);
        ckX_->setChecked(s->ckX);
    }
    grafaOndas();
    harmonicos_->recarrega();
    ocorrencias_->recarrega();
    manutencao_->recarrega();
    demanda_->setText(s->demKW);
    DefinePainel(PainelLink::Stat, TextoRes(20765) + s->dataCol);
    return true;
}

// Every other tick the alarm shows and beeps; on the ticks between, the lamp goes out (the
// status text stays until the cycle writes another).
void frmOnLine::tmBlink_Timer()
{
    piscando_ = !piscando_ && ciclo_->alarmeDemanda();
    if (!piscando_) {
        botAlarme_->setStyleSheet(QString());
        btAl_->hide();
        if (!ciclo_->alarmeDemanda())
            tmBlink_.stop();
        return;
    }
    DefinePainel(PainelLink::Stat, TextoRes(4795));
    botAlarme_->setStyleSheet(QStringLiteral("background: red"));
    btAl_->show();
    QApplication::beep();
    Aguarda(std::chrono::milliseconds(400));
}

void frmOnLine::DefinePainel(PainelLink painel, const QString& texto)
{
    if (QLabel* l = paineis_.value(painel))
        l->setText(texto);
}

QString frmOnLine::Painel(PainelLink painel) const
{
    const QLabel* l = paineis_.value(painel);
    return l ? l->text() : QString();
}

void frmOnLine::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The last equipment used is selected; the first tick sets it up without talking.
    if (cbEquip_->count() > 0 && !ciclo_->temEquip() && !ciclo_->reconexaoPedida()) {
        const EquipamentoEscolhido sel = EquipamentoDoPrograma();
        int k = 0;
        for (int i = 0; i < cbEquip_->count(); ++i) {
            const QStringList sr = cbEquip_->itemData(i).toStringList();
            if (sr.value(0) == sel.serie.trimmed() && sr.value(1) == sel.ref.trimmed())
                k = i;
        }
        cbEquip_->setCurrentIndex(k);
        cbEquip_Click(k);
    }
    if (!tmComm_.isActive() && !emTick_)
        tmComm_.start(1200);
}

void frmOnLine::encerra()
{
    if (encerrado_)
        return;
    encerrado_ = true;
    tmComm_.stop();
    tmBlink_.stop();
    porta_.fecha();
    porta_.defineParar(false);
    // The peak window as the pickers left it is the program's.
    DefineHorarioPonta();
    GravaSelecao();
    // The watched equipment keeps its settings and month figures; the stored periods of
    // what was recorded are brought up to date.
    // A window that outlives the connection (the program ending) has nothing to write to.
    const bool aberto = db_.isValid() && db_.isOpen();
    if (aberto && ciclo_)
        ciclo_->guardaEquipamento();
    if (aberto)
        RecalcPeriodos(db_);
    if (isVisible())
        done(QDialog::Accepted);
}

void frmOnLine::closeEvent(QCloseEvent* e)
{
    if (emTick_) {
        ciclo_->fecha();
        e->ignore();
        return;
    }
    encerra();
    QDialog::closeEvent(e);
}

void frmOnLine::reject() { botFechar_Click(); }

}  // namespace OnLine

void RegistraJanelasOnLine(const std::shared_ptr<ContextoLink>& link)
{
    RegistroJanelas::registra(QStringLiteral("frmOnLine"),
                              [link](QWidget* p, const QVariantMap&) -> QWidget* { return new OnLine::frmOnLine(link, p); });
}
