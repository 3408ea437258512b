// The sixteen report items of the real main window over a fresh database: each opens
// "Prepara impressão do relatório" with its title, fields and panel; a report chosen
// while one is open is refused; OCORRE runs from the menu to a preview, "(2)" the
// second time, and an empty range brings the dialog back without a preview.
#include "BancoTeste.h"
#include "Comandos.h"
#include "Principal.h"
#include "RegistroJanelas.h"
#include "frmCRPreview.h"
#include "frmRelatorio.h"
#include "modRelat.h"

#include "data/Dialeto.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "shell/desktop/RegistroLocal.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

void RegistraJanelasRelatorios();

namespace {

class JanelaRelatorioTeste : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        RegistroLocal::instala(&registro);
        modGeral::vgLingua = 0;
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA) "
                                                           "VALUES (7,'KM4300T','00123','S',1,4,0)")));
        ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO TABOCORRE (CODIGO,DESCRICAO) VALUES ('05','Falta')")));
        modGeral::vgRefSel = QStringLiteral("KM4300T");
        modGeral::vgSerieSel = QStringLiteral("00123");
        RegistraJanelasRelatorios();
        principal = std::make_unique<Principal>();
        principal->HabilitaMenus();
        principal->show();
    }
    void TearDown() override
    {
        principal.reset();
        RegistroJanelas::defineAbreRelatorio({});
        RegistroLocal::instala(nullptr);
        TesteComBanco::TearDown();
    }
    static frmRelatorio* Dialogo()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<frmRelatorio*>(w); f && f->isVisible())
                return f;
        return nullptr;
    }
    // Runs `dentro` once the dialog of the item is up; the item's handler returns when
    // the dialog is gone.
    void Abre(const char* item, std::function<void(frmRelatorio*)> dentro)
    {
        bool rodou = false;
        QTimer::singleShot(0, [&] {
            rodou = true;
            dentro(Dialogo());
        });
        principal->executa(*Comando(QString::fromLatin1(item)));
        EXPECT_TRUE(rodou) << item;
        EXPECT_FALSE(modRelat::vgRelEmAndamento) << item;
    }
    int previews() const
    {
        int n = 0;
        for (QMdiSubWindow* s : principal->areaMdi()->subWindowList())
            n += qobject_cast<frmCRPreview*>(s->widget()) != nullptr;
        return n;
    }
    RegistroMemoria registro;
    std::unique_ptr<Principal> principal;
};

TEST_F(JanelaRelatorioTeste, CadaItemAbreSeuDialogo)
{
    struct Caso {
        const char* item;
        int titulo;          // 0: fixed text
        const char* fixo;
        bool custo, inst, hora;
    } casos[] = {
        {"mnuRelCH", 6480, nullptr, false, false, true},
        {"mnuRelConsumos", 6798, nullptr, false, false, true},
        {"mnuRelDemanda", 4380, nullptr, false, false, true},
        {"mnuRelED", 291, nullptr, false, false, true},
        {"mnuRelMed", 296, nullptr, false, false, true},
        {"mnuRelFalta", 6735, nullptr, false, false, false},
        {"mnuRelOcorre", 6505, nullptr, false, false, true},
        {"mnuRelCusto", 6802, nullptr, true, false, true},
        {"menuRelCusto3", 271, nullptr, true, true, true},
        {"menuRelCusto_P", 0, "Custos de Energia da Instalação Estendida", true, true, true},
        {"mnuRelCustoRat", 287, nullptr, true, true, true},
        {"mnuCustoDigital", 6819, nullptr, true, false, false},
        {"mnuCustoInstDigital", 0, "Custo da Instalação de Entradas Digitais", true, true, true},
        {"mnuRelEstat", 6805, nullptr, false, false, true},
        {"mnuRelInstCon", 6806, nullptr, false, true, false},
        {"mnuRelQuali", 6807, nullptr, false, false, true},
    };
    EXPECT_FALSE(principal->acao(QStringLiteral("menuRelCusto_P"))->isEnabled());
    for (const auto& c : casos) {
        EXPECT_TRUE(c.item == QLatin1String("menuRelCusto_P") || principal->acao(QString::fromLatin1(c.item))->isEnabled())
            << c.item;
        dialogos->limpa();
        Abre(c.item, [&](frmRelatorio* f) {
            ASSERT_NE(f, nullptr) << c.item;
            const QString titulo = c.titulo ? TextoRes(c.titulo) : QString::fromUtf8(c.fixo);
            EXPECT_EQ(f->windowTitle(), titulo) << c.item;
            EXPECT_EQ(f->Painel3->isVisible(), c.custo) << c.item;
            EXPECT_EQ(f->Painel2->isVisible(), !c.custo) << c.item;
            EXPECT_EQ(f->frameSel1->isVisible(), c.inst) << c.item;
            EXPECT_EQ(f->EdBox2->isVisible(), c.hora) << c.item;
            // a second report while this one is open is refused
            principal->executa(*Comando(QStringLiteral("mnuRelOcorre")));
            ASSERT_EQ(dialogos->mostradas().size(), 1) << c.item;
            EXPECT_EQ(dialogos->mostradas()[0].texto, TextoRes(8180));
            f->botCancelar->click();
        });
        EXPECT_EQ(Dialogo(), nullptr) << c.item;
    }
}

TEST_F(JanelaRelatorioTeste, OcorrenciasDoMenuAoPreview)
{
    const QDateTime t(QDate(2024, 3, 10), QTime(10, 0, 0));
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO MEDIDAS (COD_EQUIP,CLIENTE,DATA,CODIGO) VALUES (7,'000',?,'05')"),
                           {t}));
    auto preenche = [](frmRelatorio* f, QDate ini) {
        f->DTPick0->setDate(ini);
        f->DTPick1->setDate(QDate(2024, 3, 31));
        f->EdBox2->setText(QStringLiteral("00:00:00"));
        f->EdBox3->setText(QStringLiteral("23:59:59"));
    };
    // an empty range: message with the range text, the dialog comes back, then Cancel
    Abre("mnuRelOcorre", [&](frmRelatorio* f) {
        ASSERT_NE(f, nullptr);
        preenche(f, QDate(2024, 3, 20));
        f->botOK->click();
        ASSERT_FALSE(dialogos->mostradas().isEmpty());
        EXPECT_TRUE(dialogos->mostradas().last().texto.startsWith(TextoRes(5565)));
        EXPECT_TRUE(dialogos->mostradas().last().texto.contains(QStringLiteral("20/03/2024")));
        EXPECT_EQ(Dialogo(), f);
        f->botCancelar->click();
    });
    EXPECT_EQ(previews(), 0);
    for (int vez = 1; vez <= 2; ++vez) {
        Abre("mnuRelOcorre", [&](frmRelatorio* f) {
            ASSERT_NE(f, nullptr);
            preenche(f, QDate(2024, 3, 1));
            f->botOK->click();
        });
        ASSERT_EQ(previews(), vez);
    }
    QStringList legendas;
    for (QMdiSubWindow* s : principal->areaMdi()->subWindowList())
        legendas << s->widget()->windowTitle();
    legendas.sort();
    EXPECT_EQ(legendas, (QStringList{TextoRes(6505), TextoRes(6505) + QStringLiteral("(2)")}));
}

}  // namespace
