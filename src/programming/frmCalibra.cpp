/*
 * A calibration dialog that shows two devices' measurements side by side with their comparison,
 * and lets the operator send manual commands, switch banks and follow the frames. The window does
 * no communication itself: its fields are gathered into one settings object for ciclo_, which runs
 * the exchanges. A single-shot timer drives everything: each tick hands over the current fields,
 * runs one step of the cycle, copies its results to the labels and grids, and re-arms itself with
 * the delay the cycle returned. Buttons mostly leave requests with ciclo_ for it to carry out. A
 * negative delay closes the window.
 */
#include "frmCalibra.h"

#include "Banco.h"
#include "Dialogos.h"
#include "Familias.h"
#include "RegistroJanelas.h"
#include "Relogio.h"
#include "ServicosPrincipal.h"
#include "frmTestIU.h"
#include "PortasSeriais.h"
#include "modComm.h"
#include "Internos.h"
#include "Textos.h"
#include "gGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

using namespace Programacao;

namespace {

// Row order of every table here: index 0, 1 and 2 are the rows reached by bookmarks 1, 2 and 3,
// and also the phase indexes used when the measurements are written.
const QString kLegendas[] = {QStringLiteral("R:"), QStringLiteral("S:"), QStringLiteral("T:")};

// The texts for frames, tabs, panels and bank buttons hold several captions each. They are split
// by ItensTexto and picked by position with value(i), which gives an empty caption when an item is
// absent.
constexpr int kTxtComunicacaoAtiva = 21650, kTxtComunicacaoInativa = 21651, kTxtMedicoes = 21652,
              kTxtQuadrosMedicoes = 21654, kTxtAbas = 21655, kTxtPaineis = 21656, kTxtAcionamentos = 21657,
              kTxtDesativar = 21658, kTxtEndereco = 21659;

// One data column of a measurement grid. campo must name a field of the table bound to that grid;
// titulo is read as UTF-8, the other two strings as Latin-1.
struct Coluna {
    const char* campo;
    const char* titulo;
    const char* mascara;  // empty: a text column
    int largura;          // twips
};

// Collects all the properties of a grid in one map, applies them together, then sizes the rows and
// the minimum height. Column 0 is the phase legend, so the given columns start at 1: three columns
// make a grid of four.
void MontaGrade(gGrid* g, const QList<Coluna>& colunas)
{
    QVariantMap p{{QStringLiteral("Cols"), int(colunas.size()) + 1},
                  {QStringLiteral("AllowAddNew"), false},
                  {QStringLiteral("AllowDelete"), false},
                  {QStringLiteral("AllowUpdate"), false},
                  // each row's cells come from the table's fields named by the columns
                  {QStringLiteral("FillType"), int(Tarrow::TipoEnchimento::Automatic)}};
    // Fills in the properties of column c, whose names carry the column number as a suffix, such
    // as "DataField0". It only writes to the map; the grid sees nothing until ReadProperties.
    const auto poe = [&](int c, const QString& campo, const QString& titulo, int tipo, const QString& mascara,
                         int largura) {
        const QString n = QString::number(c);
        p.insert(QStringLiteral("DataField") + n, campo);
        p.insert(QStringLiteral("ColumnCaption") + n, titulo);
        p.insert(QStringLiteral("DataType") + n, tipo);
        p.insert(QStringLiteral("Locked") + n, true);
        // Twips to pixels at 15 twips each, rounded down: 950 becomes 63.
        p.insert(QStringLiteral("ColumnWidth") + n, largura / 15);
        p.insert(QStringLiteral("Mask") + n, mascara);
        p.insert(QStringLiteral("BrowseVisible") + n, 0);
    };
    // the legend column holds "R:", "S:" and "T:" whole, whatever the screen's font
    int legenda = 300;
    // Measured in pixels with a margin of 8, then multiplied by 15 because poe divides by 15
    // again. A legend 16 pixels wide gives 15 * 24 = 360 twips, which beats the starting 300 and
    // comes back as 24 pixels.
    for (const char* l : {"R:", "S:", "T:"})
        legenda = std::max(legenda, 15 * (g->fontMetrics().horizontalAdvance(QLatin1String(l)) + 8));
    poe(0, QStringLiteral("Legenda"), QString(), 0, QString(), legenda);
    for (int i = 0; i < colunas.size(); ++i) {
        const Coluna& k = colunas.at(i);
        const QString m = QString::fromLatin1(k.mascara);
        // A column without a mask is declared as text (type 0), one with a mask as type 1. The + 1
        // skips the legend column.
        poe(i + 1, QString::fromLatin1(k.campo), QString::fromUtf8(k.titulo), m.isEmpty() ? 0 : 1, m, k.largura);
    }
    g->ReadProperties(p);
    // rows 278 twips high, or the font's height where the screen's font is taller
    QTableView* t = g->Grid();
    // 278 / 15 gives 18 pixels; a font 17 pixels high raises the row to 21.
    t->verticalHeader()->setDefaultSectionSize(std::max(278 / 15, t->fontMetrics().height() + 4));
    // the three phases stand whole under the captions, with room for a horizontal bar
    g->setMinimumHeight(t->horizontalHeader()->sizeHint().height() + 3 * t->verticalHeader()->defaultSectionSize()
                        + t->horizontalScrollBar()->sizeHint().height() + 2 * t->frameWidth());
}

}  // namespace

// A table of three fixed rows held in memory as a data source for a grid. The legend becomes field
// 0, ahead of the caller's fields, and each row gets one cell per field: Tensao, Corrente and Fp
// give "R:" followed by three empty cells.
TabelaCalibracao::TabelaCalibracao(QStringList campos) : campos_(std::move(campos))
{
    campos_.prepend(QStringLiteral("Legenda"));
    for (const QString& l : kLegendas) {
        QVariantList linha{l};
        for (int i = 1; i < campos_.size(); ++i)
            linha << QVariant();
        linhas_ << linha;
    }
}

// Index 0 is the legend and -1 an unknown field, so i > 0 keeps the legends from being
// overwritten. An unknown field or a row outside 0 to 2 is ignored silently, so a misspelt field
// name shows up only as an empty column.
void TabelaCalibracao::defineValor(int linha, const QString& campo, const QVariant& v)
{
    const int i = IndiceCampo(campo);
    if (i > 0 && linha >= 0 && linha < 3)
        linhas_[linha][i] = v;
}

// Starts at cell 1 so that the legends survive; the rows themselves are not removed.
void TabelaCalibracao::limpa()
{
    for (auto& l : linhas_)
        for (int i = 1; i < l.size(); ++i)
            l[i] = QVariant();
}

// Bookmarks count from 1 and pos_ from 0. A bookmark outside 1 to 3 is refused and leaves the
// current row where it was.
bool TabelaCalibracao::IrPara(Marca m)
{
    if (m < 1 || m > 3)
        return false;
    pos_ = int(m - 1);
    return true;
}

// Gives the first field that matches, ignoring case, or -1. Two fields of one table must therefore
// have different names, or the second can't be reached.
int TabelaCalibracao::IndiceCampo(const QString& nome) const
{
    for (int i = 0; i < campos_.size(); ++i)
        if (campos_.at(i).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Fields not listed here are reported as double, so a new text field has to be added to this list.
// The comparison is case-sensitive, unlike IndiceCampo.
QMetaType TabelaCalibracao::TipoCampo(int i) const
{
    static const QStringList textos{QStringLiteral("Legenda"), QStringLiteral("Fp"), QStringLiteral("R1"),
                                    QStringLiteral("R2"), QStringLiteral("R3")};
    return textos.contains(campos_.value(i)) ? QMetaType::fromType<QString>() : QMetaType::fromType<double>();
}

// The row check comes first because pos_ is used as an index without a further test. No current
// row or an index out of range gives an empty value.
QVariant TabelaCalibracao::Valor(int i) const
{
    if (!NoRegistro() || i < 0 || i >= campos_.size())
        return {};
    return linhas_.at(pos_).at(i);
}

// The parameter link is moved into link_ before the body runs and is empty from then on, so the
// body must use link_.
frmCalibra::frmCalibra(std::shared_ptr<ContextoLink> link, QWidget* parent, QSqlDatabase db) : QDialog(parent), link_(std::move(link))
{
    setObjectName(QStringLiteral("frmCalibra"));
    setWindowTitle(TextoRes(21251));
    // Takes the close button off the title bar, leaving botFechar, whose handler lets a running
    // exchange end before the window goes.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    // A number opens the port its row was listed as, wherever that port is now; both lists
    // come from one look at the machine (the ports the program's link finds), so a number
    // is the same port in either. Port 20 is the USB bridge, which the links reach by its
    // serial string, not by name.
    ciclo_ = std::make_unique<CicloCalibrador>(link_, link_, Relogio::atual(), Dialogos::atual(), db, [this](int n) {
        // cbSerial[0] is created only in montaLinhas, so this function can be called only after
        // that. A number outside 1 to kUltimaPortaCom gives an empty path.
        return n >= 1 && n <= kUltimaPortaCom ? CaminhoDaLinha(cbSerial[0], n, PortasDoLink(link_.link())) : QString();
    });

    auto* raiz = new QVBoxLayout(this);
    montaLinhas(raiz);
    auto* abas = SSTab1 = new QTabWidget(this);
    raiz->addWidget(abas);
    montaComandos(abas);
    montaLogs(abas);
    montaAcionamentos(abas);
    botFechar = new QPushButton(TextoRes(21255), this);
    raiz->addWidget(botFechar, 0, Qt::AlignRight);
    sBar = new QStatusBar(this);
    sBar->setSizeGripEnabled(false);
    for (const PainelLink p : {PainelLink::Stat, PainelLink::Prot, PainelLink::Dhc}) {
        auto* l = new QLabel(sBar);
        // mostraPainel finds the label again by this object name, so both places must build it the
        // same way.
        l->setObjectName(QStringLiteral("sBar_%1").arg(NomePainel(p)));
        sBar->addWidget(l, p == PainelLink::Stat ? 2 : 1);
    }
    raiz->addWidget(sBar);
    // Comes after the builders because it connects the widgets they create, and because the
    // starting values they set then raise no reconnect requests.
    ligaSinais();

    Timer1 = new QTimer(this);
    // Single shot, so that a tick can't be due while another is still running: tick arms the timer
    // again only when its work is done.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &frmCalibra::tick);
    TimerTX = new QTimer(this);
    // Refreshes the frame counters on its own, apart from the ticks. tick starts it once the cycle
    // says the counters are on.
    TimerTX->setInterval(900);
    connect(TimerTX, &QTimer::timeout, this, &frmCalibra::mostraContadores);
    desativaPadrao();  // the first tick connects
    Timer1->start(CicloCalibrador::kIntervaloMs);
}

// The two devices' rows: port, rate, address, detection and identity; the communication
// switch, its light and the frame counters.
void frmCalibra::montaLinhas(QVBoxLayout* raiz)
{
    auto* linhas = new QGridLayout;
    // The order is part of the protocol with ciclo_: leCampos passes the list position plus 1.
    // Position 3, 19.200 bps, goes as 4, and 1.200 bps at the end goes as 8, so a new rate can't
    // be inserted in the middle.
    const QStringList velocidades{QStringLiteral("    2.400 bps"), QStringLiteral("    4.800 bps"),
                                  QStringLiteral("    9.600 bps"), QStringLiteral("  19.200 bps"),
                                  QStringLiteral("  38.400 bps"),  QStringLiteral("  57.600 bps"),
                                  QStringLiteral("115.200 bps"),   QStringLiteral("    1.200 bps")};
    const ListaPortas portas(PortasDoLink(link_.link()));
    for (int i = 0; i < 2; ++i) {
        cbSerial[i] = new QComboBox(this);
        PreenchePortasSeriais(cbSerial[i], portas, ListaPortas::PonteUsb);
        // No port is chosen at first. For the second device, desativaPadrao takes this -1 to mean
        // that it takes no part yet.
        cbSerial[i]->setCurrentIndex(-1);
        cbList[i] = new QComboBox(this);
        cbList[i]->addItems(velocidades);
        cbList[i]->setCurrentIndex(3);
        upSlave[i] = new QSpinBox(this);
        upSlave[i]->setRange(1, 192);
        upSlave[i]->setPrefix(TextoRes(kTxtEndereco));
        upSlave[i]->setValue(i == 0 ? 1 : 187);
        botDetecta[i] = new QPushButton(TextoRes(24), this);
        lbIdentifica[i] = new QLabel(this);
        auto* rotulo = new QLabel(ItensTexto(kTxtPapeisCalibrador).value(i), this);
        // Kept so that desativaPadrao can grey the caption together with the rest of the second
        // row.
        if (i == 1)
            Label3 = rotulo;
        linhas->addWidget(rotulo, i, 0);
        linhas->addWidget(cbSerial[i], i, 1);
        linhas->addWidget(botDetecta[i], i, 7);
        linhas->addWidget(cbList[i], i, 2);
        linhas->addWidget(upSlave[i], i, 3);
        linhas->addWidget(lbIdentifica[i], i, 4);
    }
    CheckKM4100T = new QCheckBox(TextoRes(kTxtDesativar), this);
    ckComunicacao = new QCheckBox(TextoRes(kTxtComunicacaoAtiva), this);
    // Set before ligaSinais connects the toggled handler, which therefore doesn't run; that is why
    // the colour is also set by hand below.
    ckComunicacao->setChecked(true);
    ckComunicacao->setStyleSheet(QStringLiteral("color: #00C000"));
    shComm = new QPushButton(this);
    shComm->setFixedSize(18, 18);
    linhas->addWidget(CheckKM4100T, 1, 5);
    linhas->addWidget(ckComunicacao, 0, 5);
    linhas->addWidget(shComm, 0, 6);
    lblTX = new QLabel(QStringLiteral("0"), this);
    lblRX = new QLabel(QStringLiteral("0"), this);
    // Unlike buttons 0 and 1, which each clear a log box, this one resets the frame counters.
    btnClearLog[2] = new QPushButton(QStringLiteral("X"), this);
    auto* contadores = new QHBoxLayout;
    contadores->addWidget(new QLabel(QStringLiteral("TX:"), this));
    contadores->addWidget(lblTX);
    contadores->addWidget(new QLabel(QStringLiteral("RX:"), this));
    contadores->addWidget(lblRX);
    contadores->addWidget(btnClearLog[2]);
    // beside the relay light's column, clear of the detect buttons' own
    linhas->addLayout(contadores, 1, 6);
    raiz->addLayout(linhas);
}

// "Comandos": the manual panel and the measurement grids.
void frmCalibra::montaComandos(QTabWidget* abas)
{
    auto* comandos = new QWidget(abas);
    auto* lc = new QVBoxLayout(comandos);
    auto* painel = new QHBoxLayout;
    // The index fixes the meaning of each field, since leCampos reads them by number: 0 and 1 are
    // the start and quantity of a reading, 2 the write address, 3 and 4 the values, 5 the bit
    // address.
    const auto spin = [&](int i, int min, int max) {
        Upd1[i] = new QSpinBox(comandos);
        Upd1[i]->setRange(min, max);  // a value typed out of range is brought to its limit
        return Upd1[i];
    };
    // Registers the button in botoesComando_, the list marcaComando walks to leave just one in
    // bold. A command button made without this would never lose or gain the mark.
    const auto botao = [&](const QString& t) {
        auto* b = new QPushButton(t, comandos);
        botoesComando_ << b;
        return b;
    };
    const QStringList paineis = ItensTexto(kTxtPaineis);
    auto* leitura = new QGroupBox(paineis.value(0), comandos);
    auto* ll = new QGridLayout(leitura);
    ll->addWidget(spin(0, 0, 65535), 0, 0);
    ll->addWidget(spin(1, 0, 255), 0, 1);
    const char* nomesLeitura[] = {"F1 - Bits", "F3 - Pars", "F4 - Var"};
    for (int i = 0; i < 3; ++i) {
        botLeitura[i] = botao(QLatin1String(nomesLeitura[i]));
        ll->addWidget(botLeitura[i], 1, i);
    }
    auto* escrita = new QGroupBox(paineis.value(1), comandos);
    auto* le = new QGridLayout(escrita);
    le->addWidget(spin(2, 0, 65535), 0, 0);
    le->addWidget(spin(3, -9999, 65535), 0, 1);
    le->addWidget(spin(4, -9999, 65535), 0, 2);
    botEscrita[0] = botao(QStringLiteral("F6 - Reg"));
    botEscrita[1] = botao(QStringLiteral("F16 - Regs"));
    le->addWidget(botEscrita[0], 1, 0);
    le->addWidget(botEscrita[1], 1, 1);
    auto* cmd = new QGroupBox(paineis.value(2), comandos);
    auto* lm = new QGridLayout(cmd);
    lm->addWidget(spin(5, 0, 65535), 0, 0);
    OptCmd[0] = new QRadioButton(QStringLiteral("0xFF00"), cmd);
    OptCmd[1] = new QRadioButton(QStringLiteral("0x00FF"), cmd);
    OptCmd[1]->setChecked(true);
    lm->addWidget(OptCmd[0], 0, 1);
    lm->addWidget(OptCmd[1], 0, 2);
    botComando[0] = botao(QStringLiteral("F5 - Exec"));
    botComando[1] = botao(QStringLiteral("Set Serial"));
    lm->addWidget(botComando[0], 1, 0);
    lm->addWidget(botComando[1], 1, 1);
    painel->addWidget(leitura);
    painel->addWidget(escrita);
    painel->addWidget(cmd);
    lc->addLayout(painel);

    auto* medicoes = new QGroupBox(TextoRes(kTxtMedicoes), comandos);
    auto* lg = new QHBoxLayout(medicoes);
    const QStringList frames = ItensTexto(kTxtQuadrosMedicoes);
    ckd10 = new QCheckBox(QStringLiteral("A / 10"), medicoes);
    ckd2 = new QCheckBox(QStringLiteral("A / 2"), medicoes);
    // Frame 0 is the device under test, 1 the second device and 2 their comparison; mostraMedicoes
    // fills the tables by the same numbers.
    for (int i = 0; i < 3; ++i) {
        auto* f = new QGroupBox(frames.value(i), medicoes);
        auto* lf = new QVBoxLayout(f);
        gGrid1[i] = new gGrid(f);
        gGrid2[i] = new gGrid(f);
        lf->addWidget(gGrid1[i]);
        lf->addWidget(gGrid2[i]);
        if (i == 1) {
            lf->addWidget(ckd10);
            lf->addWidget(ckd2);
        }
        lg->addWidget(f);
        if (i < 2) {
            tab1_[i] = std::make_unique<TabelaCalibracao>(QStringList{"Tensao", "Corrente", "Fp"});
            tab2_[i] = std::make_unique<TabelaCalibracao>(QStringList{"kW", "kVA", "kVAr"});
            MontaGrade(gGrid1[i], {{"Tensao", "V", "999,9", 950}, {"Corrente", "A", "999,99", 950},
                                   {"Fp", "  FP", "", 950}});
            MontaGrade(gGrid2[i], {{"kW", "kW", "9999,9", 950}, {"kVA", "kVA", "9999,9", 950},
                                   {"kVAr", "kVAr", "9999,9", 950}});
        } else {
            // Both verdict columns are captioned "R", but their fields need the separate names R1
            // and R2, as cells are found by field name.
            tab1_[i] = std::make_unique<TabelaCalibracao>(
                QStringList{"DifTensao", "PerceTensao", "R1", "DifCorrente", "PerceCorrente", "R2"});
            tab2_[i] = std::make_unique<TabelaCalibracao>(QStringList{"DifKw", "PerceKw", "R3"});
            MontaGrade(gGrid1[i], {{"DifTensao", "Dif.V", "999,9", 950},
                                   {"PerceTensao", "Dif.%V", "999,99", 940},
                                   {"R1", "R", "", 360},
                                   {"DifCorrente", "A", "999,99", 990},
                                   {"PerceCorrente", "Dif.%A", "999,99", 940},
                                   {"R2", "R", "", 360}});
            MontaGrade(gGrid2[i], {{"DifKw", "Dif.kW", "9999,9", 1180}, {"PerceKw", "Dif.%kW", "999,99", 1300},
                                   {"R3", "R", "", 360}});
        }
        // The grid gets a plain pointer while tab1_ and tab2_ keep ownership, so the destructor
        // has to unbind the grids.
        gGrid1[i]->setDataSource(tab1_[i].get());
        gGrid2[i]->setDataSource(tab2_[i].get());
    }
    lc->addWidget(medicoes);
    abas->addTab(comandos, ItensTexto(kTxtAbas).value(0));
}

// "LOGs": the frames of each device.
void frmCalibra::montaLogs(QTabWidget* abas)
{
    auto* logs = new QWidget(abas);
    auto* lo = new QVBoxLayout(logs);
    for (int i : {1, 0}) {
        txtLog[i] = new QPlainTextEdit(logs);
        txtLog[i]->setReadOnly(true);
        btnClearLog[i] = new QPushButton(QStringLiteral("X"), logs);
        connect(btnClearLog[i], &QPushButton::clicked, txtLog[i], &QPlainTextEdit::clear);
        lo->addWidget(txtLog[i]);
        lo->addWidget(btnClearLog[i]);
    }
    abas->addTab(logs, ItensTexto(kTxtAbas).value(1));
}

// "Acionamentos": the banks and the alarm.
void frmCalibra::montaAcionamentos(QTabWidget* abas)
{
    auto* acion = new QWidget(abas);
    auto* la = new QGridLayout(acion);
    const QStringList acionamentos = ItensTexto(kTxtAcionamentos);
    // Two blocks of eight rows, each with an on and an off column. Bank 10 falls in row 1, columns
    // 2 and 3; row 8 stays free for the alarm.
    for (int n = 1; n <= 16; ++n) {
        botLigarBco[n - 1] = new QPushButton(acionamentos.value(0).arg(n), acion);
        botDesligarBco[n - 1] = new QPushButton(acionamentos.value(1).arg(n), acion);
        la->addWidget(botLigarBco[n - 1], (n - 1) % 8, 2 * ((n - 1) / 8));
        la->addWidget(botDesligarBco[n - 1], (n - 1) % 8, 2 * ((n - 1) / 8) + 1);
        connect(botLigarBco[n - 1], &QPushButton::clicked, this, [this, n] { ciclo_->pedeBanco(n, true); });
        connect(botDesligarBco[n - 1], &QPushButton::clicked, this, [this, n] { ciclo_->pedeBanco(n, false); });
    }
    botLigarAlarme = new QPushButton(acionamentos.value(2), acion);
    botDesligarAlarme = new QPushButton(acionamentos.value(3), acion);
    la->addWidget(botLigarAlarme, 8, 0);
    la->addWidget(botDesligarAlarme, 8, 1);
    connect(botLigarAlarme, &QPushButton::clicked, this, [this] { ciclo_->pedeAlarme(true); });
    connect(botDesligarAlarme, &QPushButton::clicked, this, [this] { ciclo_->pedeAlarme(false); });
    abas->addTab(acion, ItensTexto(kTxtAbas).value(2));
}

void frmCalibra::ligaSinais()
{
    // Requests.
    const int codigos[] = {CicloCalibrador::LeBits, CicloCalibrador::LeParametros, CicloCalibrador::LeVariaveis};
    // codigos is a local array, so the lambda captures it by value to still have it when the
    // button is clicked. Its order must match that of botLeitura.
    for (int i = 0; i < 3; ++i)
        connect(botLeitura[i], &QPushButton::clicked, this, [this, i, codigos] { comando(botLeitura[i], codigos[i]); });
    connect(botEscrita[0], &QPushButton::clicked, this,
            [this] { comando(botEscrita[0], CicloCalibrador::EscreveRegistro); });
    connect(botEscrita[1], &QPushButton::clicked, this,
            [this] { comando(botEscrita[1], CicloCalibrador::EscreveRegistros); });
    connect(botComando[0], &QPushButton::clicked, this, [this] { comando(botComando[0], CicloCalibrador::ExecutaBit); });
    connect(botComando[1], &QPushButton::clicked, this, [this] {
        // Three outcomes: no value leaves the marks as they are, true marks this button, and false
        // clears the mark from all of them.
        const std::optional<bool> aceita = ciclo_->pedeSerie();
        if (!aceita)
            return;
        marcaComando(*aceita ? botComando[1] : nullptr);
    });
    for (int i = 0; i < 2; ++i) {
        // activated is raised by the user's choice and not by a change made in code, so detecta
        // has to call portaEscolhida itself.
        connect(cbSerial[i], &QComboBox::activated, this, [this, i] { portaEscolhida(i); });
        connect(botDetecta[i], &QPushButton::clicked, this, [this, i] { detecta(i); });
        connect(upSlave[i], &QSpinBox::valueChanged, this, [this] { ciclo_->pedeReconectar(); });
    }
    connect(cbList[0], &QComboBox::activated, this, [this] { ciclo_->pedeReconectar(); });
    connect(CheckKM4100T, &QCheckBox::toggled, this, [this] { desativaPadrao(); });
    connect(ckComunicacao, &QCheckBox::toggled, this, [this](bool v) {
        ciclo_->defineComunicacao(v);
        ckComunicacao->setText(TextoRes(v ? kTxtComunicacaoAtiva : kTxtComunicacaoInativa));
        ckComunicacao->setStyleSheet(v ? QStringLiteral("color: #00C000") : QStringLiteral("color: #FF0000"));
        // No command can be given while the communication is off.
        SSTab1->setEnabled(v);
        mostraLampada();
    });
    connect(btnClearLog[2], &QPushButton::clicked, this, [this] {
        ciclo_->zeraContadores();
        mostraContadores();
    });
    // The two divisors exclude each other. Unchecking the other box raises its own toggled with
    // false, which does nothing, so the pair can't loop; both may be off, which means no division.
    connect(ckd10, &QCheckBox::toggled, this, [this](bool v) {
        if (v)
            ckd2->setChecked(false);
    });
    connect(ckd2, &QCheckBox::toggled, this, [this](bool v) {
        if (v)
            ckd10->setChecked(false);
    });
    // The light is also a button: clicking it asks for a new connection.
    connect(shComm, &QPushButton::clicked, this, [this] { ciclo_->pedeReconectar(); });
    connect(botFechar, &QPushButton::clicked, this, [this] {
        // A running exchange ends at its next look at the stop request and its tick closes
        // the window; between ticks the window closes at once.
        ciclo_->pedeFechar();
        // An active timer means the window is between ticks. The pending wait is dropped and a
        // tick queued at once, so that closing still goes through the negative result in tick.
        if (Timer1->isActive()) {
            Timer1->stop();
            QTimer::singleShot(0, this, &frmCalibra::tick);
        }
    });
    ciclo_->defineLog([this](const QString& t) {
        for (QPlainTextEdit* caixa : txtLog) {
            // textCursor returns a copy that is never set back, so the line is added at the end
            // without taking the box to it.
            QTextCursor c = caixa->textCursor();
            c.movePosition(QTextCursor::End);
            c.insertText(t + QLatin1Char('\n'));
        }
    });
}

// The tables are members and are destroyed right after this body, while the grids are child
// widgets deleted later by the base class. Without unbinding, the grids would hold pointers to
// destroyed tables in between.
frmCalibra::~frmCalibra()
{
    for (int i = 0; i < 3; ++i) {
        gGrid1[i]->setDataSource(nullptr);
        gGrid2[i]->setDataSource(nullptr);
    }
}

// Brings the second device's row and the grids that depend on it into line with the check box and
// the chosen port. It needs ciclo_ and the grids to exist, so the constructor calls it last.
void frmCalibra::desativaPadrao()
{
    const bool ativo = !CheckKM4100T->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, cbSerial[1], botDetecta[1], cbList[1], upSlave[1]})
        w->setEnabled(ativo);
    // The second device takes part only if it isn't switched off and has a port. The loop below
    // asks ciclo_ for the result, so this must come first.
    ciclo_->definePadrao(ativo && cbSerial[1]->currentIndex() >= 0);
    for (int i : {1, 2}) {
        gGrid1[i]->setEnabled(ciclo_->padraoAtivo());
        gGrid2[i]->setEnabled(ciclo_->padraoAtivo());
    }
}

// Shared by the user's choice and by detection. A new port for device 0 clears the command mark;
// for device 1 it may be the first port chosen, so its active state is worked out again.
void frmCalibra::portaEscolhida(int i)
{
    ciclo_->trocaPorta(i);
    if (i == 0)
        marcaComando(nullptr);
    else
        desativaPadrao();
}

// Passes the identity of the current choice to the main window's detection and selects the port
// that comes back. Without a main window service nothing happens.
void frmCalibra::detecta(int i)
{
    ServicosPrincipal* principal = ServicosDaPrincipal();
    if (!principal)
        return;
    const QString porta = principal->DetectaPorta(this, EscolhaDaLista(cbSerial[i]).identidade);
    // Nothing found or picked, or a port the list does not hold: the choice stays as it was.
    if (!EscolhePortaPorIdentidade(cbSerial[i], porta))
        return;
    portaEscolhida(i);
}

void frmCalibra::mostraLampada()
{
    // Indexed by the lamp state, which must stay within 0 to 3. State 0 has an empty style, so the
    // button keeps its normal look.
    const char* cores[] = {"", "background: #FF0000", "background: #FFFF00", "background: #00FF00"};
    shComm->setStyleSheet(QLatin1String(cores[int(ciclo_->lampada())]));
}

void frmCalibra::mostraContadores()
{
    lblTX->setText(QString::number(ciclo_->nContTx()));
    lblRX->setText(QString::number(ciclo_->nContRx()));
}

// Puts b in bold and all the other command buttons in normal weight; nullptr clears the mark
// everywhere.
void frmCalibra::marcaComando(QPushButton* b)
{
    for (QPushButton* x : botoesComando_) {
        QFont f = x->font();
        f.setBold(x == b);
        x->setFont(f);
    }
}

// One manual command at a time: while one is pending, the click is ignored and the mark stays on
// the earlier button. The fields are read before the request so that it goes out with what is on
// the screen now.
void frmCalibra::comando(QPushButton* b, int codigo)
{
    if (ciclo_->iComando() != CicloCalibrador::Nenhum)
        return;
    leCampos();
    marcaComando(ciclo_->pedeComando(codigo) ? b : nullptr);
}

// Builds the complete settings from the widgets and replaces those of ciclo_. It runs before every
// tick and every manual command, so a changed field counts from the next of these.
void frmCalibra::leCampos()
{
    AjustesCalibrador a;
    for (int i = 0; i < 2; ++i) {
        a.enlaces[size_t(i)].porta = PortaEscolhida(cbSerial[i]);
        a.enlaces[size_t(i)].velocidade = cbList[i]->currentIndex() + 1;
        a.enlaces[size_t(i)].endereco = upSlave[i]->value();
    }
    a.leituraInicio = Upd1[0]->value(), a.leituraQtd = Upd1[1]->value();
    a.escritaEndereco = Upd1[2]->value(), a.valor1 = Upd1[3]->value(), a.valor2 = Upd1[4]->value();
    a.bitEndereco = Upd1[5]->value();
    a.bitFF00 = OptCmd[0]->isChecked();
    // With A / 10 checked the divisor is 10, with A / 2 it is 2, and with neither it is 1.
    a.divisorPadrao = ckd10->isChecked() ? 10 : ckd2->isChecked() ? 2 : 1;
    ciclo_->defineAjustes(a);
}

void frmCalibra::tick()
{
    // Needed when the tick was queued by the close button or otherwise didn't come from this
    // timer. It also leaves the timer inactive during the exchange, which is how the close handler
    // knows that one is running.
    Timer1->stop();
    leCampos();
    const int proximo = ciclo_->tick();
    // A negative result is the cycle's order to close. Returning here keeps the timer from being
    // armed again.
    if (proximo < 0) {
        TimerTX->stop();
        accept();
        return;
    }
    for (int i = 0; i < 2; ++i)
        lbIdentifica[i]->setText(ciclo_->lbIdentifica[i]);
    // the device's clock as last read, and why the last manual command failed
    if (!ciclo_->relogioEquipamento.isEmpty())
        mostraPainel(PainelLink::Dhc, TextoPainelRelogio(DataHoraDoEquipamento(ciclo_->relogioEquipamento)));
    // Written on every tick, so an empty failure text also wipes the previous message.
    mostraPainel(PainelLink::Stat, ciclo_->falhaComando);
    mostraLampada();
    // Checked first because starting a running timer would restart its interval, and ticks coming
    // faster than 900 ms could then hold it back for good.
    if (ciclo_->contadoresLigados && !TimerTX->isActive())
        TimerTX->start();
    mostraMedicoes();
    Timer1->start(proximo);
}

// A panel without a label in the status bar is ignored.
void frmCalibra::mostraPainel(PainelLink painel, const QString& texto)
{
    if (auto* l = sBar->findChild<QLabel*>(QStringLiteral("sBar_%1").arg(NomePainel(painel))))
        l->setText(texto);
}

// Clears each table before filling it, so a device without a measurement, or a phase that is no
// longer read, shows blank cells instead of old values.
void frmCalibra::mostraMedicoes()
{
    for (int l = 0; l < 2; ++l) {
        tab1_[l]->limpa(), tab2_[l]->limpa();
        const auto& m = ciclo_->medicoes[l];
        if (m) {
            // Only device 0 can be limited to one phase, when its link isn't three-phase; rows S
            // and T then stay blank. Device 1 is shown with three.
            const int fases = l == 0 && !ciclo_->enlace[0].trifasico ? 1 : 3;
            for (int f = 0; f < fases; ++f) {
                const FaseCalibracao& x = (*m)[f];
                tab1_[l]->defineValor(f, QStringLiteral("Tensao"), x.tensao);
                tab1_[l]->defineValor(f, QStringLiteral("Corrente"), x.corrente);
                tab1_[l]->defineValor(f, QStringLiteral("Fp"), x.textoFp);
                tab2_[l]->defineValor(f, QStringLiteral("kW"), x.kw);
                tab2_[l]->defineValor(f, QStringLiteral("kVA"), x.kva);
                tab2_[l]->defineValor(f, QStringLiteral("kVAr"), x.kvar);
            }
        }
    }
    tab1_[2]->limpa(), tab2_[2]->limpa();
    if (const auto& c = ciclo_->comparacao) {
        for (int f = 0; f < 3; ++f) {
            const ComparacaoFase& x = (*c)[f];
            // An invalid phase keeps the blank cells left by limpa.
            if (!x.valida)
                continue;
            tab1_[2]->defineValor(f, QStringLiteral("DifTensao"), x.difTensao);
            // The conversion makes the cell hold a double, the type TipoCampo reports for this
            // field.
            tab1_[2]->defineValor(f, QStringLiteral("PerceTensao"), double(x.perceTensao));
            tab1_[2]->defineValor(f, QStringLiteral("R1"), x.r1);
            tab1_[2]->defineValor(f, QStringLiteral("DifCorrente"), x.difCorrente);
            tab1_[2]->defineValor(f, QStringLiteral("PerceCorrente"), double(x.perceCorrente));
            tab1_[2]->defineValor(f, QStringLiteral("R2"), x.r2);
        }
        // The kW comparison is read from entry 0 alone and shown in the first row, so it sits
        // outside the loop over the phases.
        tab2_[2]->defineValor(0, QStringLiteral("DifKw"), (*c)[0].difKw);
        tab2_[2]->defineValor(0, QStringLiteral("PerceKw"), double((*c)[0].perceKw));
        tab2_[2]->defineValor(0, QStringLiteral("R3"), (*c)[0].r3);
    }
    // the device under test's grids and the comparison's on light yellow; each grid on
    // its second row
    for (int i = 0; i < 3; ++i) {
        if (i != 1)
            for (gGrid* g : {gGrid1[i], gGrid2[i]}) {
                QPalette cor = g->Grid()->palette();
                cor.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xC0));
                g->Grid()->setPalette(cor);
            }
        gGrid1[i]->setBookmark(2);
        gGrid2[i]->setBookmark(2);
        gGrid1[i]->Refresh();
        gGrid2[i]->Refresh();
    }
}

// Registers how to create the two windows by name. The lambdas hold their own copy of the shared
// pointer, which keeps the link context alive as long as they are registered. The database
// connection is fetched when the window is opened, not at registration.
void RegistraJanelasCalibracao(const std::shared_ptr<ContextoLink>& link)
{
    RegistroJanelas::registra(QStringLiteral("frmCalibra"), [link](QWidget* p, const QVariantMap&) -> QWidget* {
        return new frmCalibra(link, p, modData::vgConexao());
    });
    RegistroJanelas::registra(QStringLiteral("frmTestIU"),
                              [link](QWidget* p, const QVariantMap&) -> QWidget* { return new frmTestIU(link, p); });
}
