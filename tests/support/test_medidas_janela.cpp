// The window measures find what a user sees cut or crowded, and only that: each kind of
// control laid out once roomy and once too tight for what it shows.
#include "MedidasJanela.h"

#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QStandardItemModel>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One row of the table: cria makes the control with the window as its parent, the test holds it to
// largura pixels, and cortado says whether TextosCortados must then report anything. Only the
// presence of a finding is compared, not its wording.
struct Caso {
    const char* nome;
    // builds the control inside the window, held to largura pixels (a grid: its column)
    std::function<QWidget*(QWidget* janela)> cria;
    int largura;
    bool cortado;
};
// GoogleTest finds this by argument-dependent lookup, so a failing case shows its name instead of
// the bytes of the struct.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

QWidget* Rotulo(QWidget* j) { return new QLabel(QStringLiteral("Demanda Contratada Fuera de Punta (kW) :"), j); }
// The first item added to an empty combo box becomes the current one, so the long text is the one
// on display.
QWidget* Lista(QWidget* j)
{
    auto* c = new QComboBox(j);
    c->addItems({QStringLiteral("123456    -   KM4300T"), QStringLiteral("1")});
    return c;
}
// The box stays empty: the limit of five characters is all that tells how much it has to show.
QWidget* Caixa(QWidget* j)
{
    auto* e = new QLineEdit(j);
    e->setMaxLength(5);
    return e;
}
// The fixed format keeps the text at ten characters whatever the locale.
QWidget* Data(QWidget* j)
{
    auto* d = new QDateEdit(QDate(2024, 6, 30), j);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}
// The view does not own its model, so the model hangs from the window too. The header is much
// longer than the cell's six digits.
QWidget* Grade(QWidget* j)
{
    auto* m = new QStandardItemModel(1, 1, j);
    m->setHorizontalHeaderLabels({QStringLiteral("Última Recolección")});
    m->setItem(0, 0, new QStandardItem(QStringLiteral("123456")));
    auto* v = new QTableView(j);
    v->setModel(m);
    return v;
}
QWidget* Caixinha(QWidget* j) { return new QCheckBox(QStringLiteral("Solamente Consumos + ED"), j); }
QWidget* Botao(QWidget* j) { return new QPushButton(QStringLiteral("Graba la foto de todas las pestañas"), j); }

class Medidas : public ::testing::TestWithParam<Caso> {};

TEST_P(Medidas, CortadoSoQuandoNaoCabe)
{
    const Caso& c = GetParam();
    QDialog janela;
    auto* l = new QGridLayout(&janela);
    QWidget* w = c.cria(&janela);
    if (auto* v = qobject_cast<QTableView*>(w)) {
        // A table is tightened by its column. The view stays at least 60 pixels wider, so a column
        // of 40 gets a view of 100 or more.
        v->setColumnWidth(0, c.largura);
        v->setMinimumWidth(c.largura + 60);
    } else {
        // Minimum and maximum both become largura, so the layout cannot stretch a tight control.
        w->setFixedWidth(c.largura);
    }
    l->addWidget(w, 0, 0);
    janela.show();
    // The layout gives the controls their final geometry when the window is shown, so measuring
    // comes after this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    const QStringList achados = MedidasJanela::TextosCortados(&janela);
    EXPECT_EQ(!achados.isEmpty(), c.cortado) << achados.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Controles, Medidas,
    ::testing::Values(Caso{"RotuloInteiro", Rotulo, 600, false}, Caso{"RotuloCortado", Rotulo, 80, true},
                      Caso{"ListaInteira", Lista, 400, false}, Caso{"ListaCortada", Lista, 79, true},
                      Caso{"CaixaComCincoAlgarismos", Caixa, 120, false}, Caso{"CaixaEstreita", Caixa, 26, true},
                      Caso{"DataInteira", Data, 200, false}, Caso{"DataCortada", Data, 50, true},
                      Caso{"GradeInteira", Grade, 300, false}, Caso{"GradeCortada", Grade, 40, true},
                      Caso{"CaixinhaInteira", Caixinha, 400, false}, Caso{"CaixinhaCortada", Caixinha, 60, true},
                      Caso{"BotaoInteiro", Botao, 500, false}, Caso{"BotaoCortado", Botao, 90, true}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

// Two controls of one window over each other are found; side by side they are not.
TEST(MedidasSobreposicao, SoControlesUmSobreOOutro)
{
    for (const bool junto : {false, true}) {
        QDialog janela;
        janela.resize(400, 100);
        auto* a = new QPushButton(QStringLiteral("Detectar"), &janela);
        auto* b = new QLabel(QStringLiteral("RX:"), &janela);
        a->setGeometry(10, 10, 100, 30);
        // The button covers x from 10 to 109: a label at 60 lies inside it, one at 120 leaves a
        // gap of 10 pixels.
        b->setGeometry(junto ? 60 : 120, 10, 40, 30);
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
        EXPECT_EQ(MedidasJanela::ControlesSobrepostos(&janela).isEmpty(), !junto) << junto;
    }
}

// A window larger than its screen, frame included, is found; one that fits is not.
TEST(MedidasTela, JanelaMaiorQueATela)
{
    const QSize tela = QGuiApplication::primaryScreen()->availableGeometry().size();
    for (const bool maior : {false, true}) {
        QDialog janela;
        // At the full available width the contents leave no room for a frame. A minimum size,
        // unlike a plain resize, also holds when the window is first shown.
        janela.setMinimumSize(maior ? tela.width() : tela.width() / 2, 100);
        janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
        EXPECT_EQ(MedidasJanela::ForaDaArea(&janela).isEmpty(), !maior) << maior;
    }
}

}  // namespace
