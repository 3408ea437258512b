#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "Ambiente.h"
#include "Sistema.h"
#include "clsMascara.h"

namespace {
// A data-entry window with a box array "EdBox".
struct Janela {
    QWidget w;
    QList<QLineEdit*> EdBox;
    explicit Janela(int caixas)
    {
        w.setObjectName(QStringLiteral("frmTeste"));
        auto* l = new QVBoxLayout(&w);
        for (int i = 0; i < caixas; ++i) {
            auto* e = new QLineEdit(&w);
            e->setObjectName(QStringLiteral("EdBox_%1").arg(i));
            l->addWidget(e);
            EdBox << e;
        }
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
};
}  // namespace

TEST(JanelasMascara, TheBoxOfTheFocusedIndexTakesTheKeys)
{
    LocalidadeFixa local(QStringLiteral("pt_BR"));
    Janela j(2);
    clsMascara vgMascara;
    vgMascara.Inicializa(QStringLiteral("EdBox"));
    vgMascara.Mascara(0, QStringLiteral("99:99:99"), 10);
    vgMascara.Mascara(1, QStringLiteral("999,99"), 6);
    j.EdBox[0]->setMaxLength(8);

    vgMascara.setControle(j.EdBox[0]);
    EXPECT_EQ(vgMascara.NControle(), 0);
    for (char k : QByteArrayLiteral("123456a7")) EXPECT_EQ(vgMascara.AscTecla(&j.w, k), 0);
    EXPECT_EQ(j.EdBox[0]->text(), QStringLiteral("12:34:56"));
    EXPECT_EQ(vgMascara.AscTecla(&j.w, 13), 13);

    j.EdBox[1]->setProperty("Index", 1);
    vgMascara.setControle(j.EdBox[1]);
    for (char k : QByteArrayLiteral("12.3")) vgMascara.AscTecla(&j.w, k);
    EXPECT_EQ(j.EdBox[1]->text(), QStringLiteral("12,3"));
    EXPECT_EQ(vgMascara.CodTecla(&j.w, 65), 65);

    j.EdBox[1]->clear();
    vgMascara.AjustaMascara(j.EdBox[1]);
    EXPECT_EQ(j.EdBox[1]->text(), QStringLiteral("0"));

    // Selecting the whole text on focus: the next key replaces it.
    vgMascara.setControle(j.EdBox[0]);
    EXPECT_TRUE(j.EdBox[0]->hasSelectedText());
    vgMascara.AscTecla(&j.w, '9');
    EXPECT_EQ(j.EdBox[0]->text(), QStringLiteral("9"));
}

TEST(JanelasTeclas, EnterBecomesTabAndDownMovesOn)
{
    Janela j(3);
    j.EdBox[0]->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(j.EdBox[0]->hasFocus());
    int tecla = 13;
    EnterParaTab(tecla);
    EXPECT_EQ(tecla, 0);
    QApplication::processEvents();
    EXPECT_TRUE(j.EdBox[1]->hasFocus());
    tecla = 65;
    EnterParaTab(tecla);
    EXPECT_EQ(tecla, 65);

    clsMascara m;
    m.Inicializa(QStringLiteral("EdBox"));
    m.Mascara(2, QString(), 10);
    m.setControle(j.EdBox[1]);
    EXPECT_EQ(m.CodTecla(&j.w, 40), 0);
    QApplication::processEvents();
    EXPECT_TRUE(j.EdBox[2]->hasFocus());
    m.setControle(j.EdBox[2]);
    EXPECT_EQ(m.CodTecla(&j.w, 38), 0);
    QApplication::processEvents();
    EXPECT_TRUE(j.EdBox[1]->hasFocus());

    // Without a handler from the record framework, keys pass unchanged.
    tecla = 27;
    TeclaFormulario(tecla, j.EdBox[1]);
    EXPECT_EQ(tecla, 27);
    DefineTeclaFormulario([](int& t, QWidget*) { t = 0; });
    TeclaFormulario(tecla, j.EdBox[1]);
    EXPECT_EQ(tecla, 0);
    DefineTeclaFormulario({});
}

TEST(JanelasListas, WindowsByNameCaptionAndOwner)
{
    QMdiArea principal;
    principal.setWindowTitle(QStringLiteral("Quelmar"));
    auto* filha = new QWidget;
    filha->setObjectName(QStringLiteral("frmColeta"));
    filha->setWindowTitle(QStringLiteral("Relatório de Medições (1)"));
    principal.addSubWindow(filha);
    auto* outra = new QWidget;
    outra->setWindowTitle(QStringLiteral("Relatório de Medições (2)"));
    principal.addSubWindow(outra);
    principal.show();

    EXPECT_TRUE(FormCarregado(QStringLiteral("FRMCOLETA")));
    EXPECT_FALSE(FormCarregado(QStringLiteral("frmOnLine")));
    EXPECT_EQ(ContaJanelasFilhas(QStringLiteral("Relatório de Medições"), &principal), 4);  // sub-windows and contents
    EXPECT_EQ(ContaJanelasFilhas(QStringLiteral("relatório"), &principal), 0);
    EXPECT_EQ(ProcuraJanela(QStringLiteral("QUELMAR")), &principal);
    EXPECT_EQ(ProcuraJanela(QStringLiteral("Nenhuma")), nullptr);

    QWidget dona;
    QWidget avulsa;
    avulsa.setWindowTitle(QStringLiteral("Avulsa"));
    EXPECT_EQ(DefineJanelaDona(&avulsa, &dona), nullptr);
    EXPECT_EQ(avulsa.parentWidget(), &dona);
    EXPECT_TRUE(avulsa.isWindow());
    EXPECT_EQ(DefineJanelaDona(&avulsa, nullptr), &dona);
}

TEST(JanelasListas, ComboListWidensToItsLongestItem)
{
    QComboBox combo;
    EXPECT_EQ(AdicionaItemLista(&combo, QStringLiteral("a"), 7), 0);
    const int estreita = combo.property("larguraLista").toInt();
    EXPECT_EQ(AdicionaItemLista(&combo, QStringLiteral("um item bem mais comprido que o primeiro")), 1);
    const int larga = combo.property("larguraLista").toInt();
    EXPECT_GT(larga, estreita);
    EXPECT_EQ(combo.view()->minimumWidth(), larga);
    EXPECT_EQ(AdicionaItemLista(&combo, QStringLiteral("b"), QStringLiteral("x")), 2);
    EXPECT_EQ(combo.property("larguraLista").toInt(), larga);
    EXPECT_EQ(combo.itemData(0).toInt(), 7);
    EXPECT_FALSE(combo.itemData(2).isValid());
}
