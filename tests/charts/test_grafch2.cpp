// The momentary harmonic screen over a real database: opened through the window
// registry, the bars of the row on view, the navigator over the period's rows, the
// phase choice, and the picture the main window prints and saves.
#include "BancoTeste.h"
#include "Dialeto.h"
#include "Equipamento.h"
#include "Globais.h"
#include "Harmonicas.h"
#include "ModelosEquipamento.h"
#include "RegistroJanelas.h"
#include "RespondeConfig.h"
#include "frmCnfRel.h"
#include "frmGrafCH2.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QValueAxis>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

void RegistraJanelasGraficos();

namespace {

class TelaCH2 : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        modGeral::vgLingua = 0;
        dialogos->defineSemRoteiro(Dialogos::Ok);
        QSqlDatabase db = banco->db();
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LIGACAO,VFASES,PROTOCOLO) "
                                                  "VALUES (9,'KM4300T','H9','Y','1111','N')")));
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LIGACAO,VFASES,PROTOCOLO) "
                                                  "VALUES (10,'KM7400C','H10','Y','1111','S')")));
        // One cycle of 512 samples, 1500 counts around 2048, with a 4 % third and a
        // 3 % fifth harmonic, through the same routine the collection uses.
        std::vector<double> onda(512);
        for (int i = 0; i < 512; ++i) {
            const double w = 2 * M_PI * i / 512;
            onda[size_t(i)] = 2048 + 1500 * (std::sin(w) + 0.04 * std::sin(3 * w) + 0.03 * std::sin(5 * w));
        }
        std::vector<float> h;
        const float thd = GeraCH(onda, h);
        auto dois = [](double v) { return std::round(v * 100) / 100; };
        thd_ = dois(thd);
        h3_ = dois(h[2]);
        h5_ = dois(h[4]);
        // Three rows of equipment 9 on 1 March 2024; the middle one is the wave above.
        const QDateTime t0(QDate(2024, 3, 1), QTime(10, 0));
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA,CHC_TR,CHC_3R,CHC_5R,CHC_TS,CHV_TR,"
                                             "CHC_49R) VALUES (?,'',?,?,?,?,?,?,?)")));
        const double linhas[3][6] = {{1, 1, 1, 2, 0.4, 0}, {thd_, h3_, h5_, 0.3, 0.2, 0}, {12.5, 3, 2, 1, 1, 0.7}};
        for (int i = 0; i < 3; ++i) {
            q.addBindValue(9);
            q.addBindValue(t0.addSecs(i * 900));
            for (double v : linhas[i])
                q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        modGeral::vgRefSel = QStringLiteral("KM4300T");
        modGeral::vgSerieSel = QStringLiteral("H9");
        modGeral::vgDataMov = QDate(2024, 3, 1);
        modGeral::vgHoraMov = QTime();
    }
    void TearDown() override
    {
        modGeral::vgCancelar = false;
        TesteComBanco::TearDown();
    }

    std::unique_ptr<frmGrafCH2> abre()
    {
        RegistraJanelasGraficos();
        std::unique_ptr<frmGrafCH2> t(dynamic_cast<frmGrafCH2*>(RegistroJanelas::cria(QStringLiteral("frmGrafCH2"), nullptr)));
        if (!t)
            return t;
        t->setAttribute(Qt::WA_DeleteOnClose, false);
        t->resize(900, 650);
        t->show();
        QApplication::processEvents();
        return t;
    }
    // Value of a bar: set by caption, category by index.
    static double barra(frmGrafCH2& t, const QString& conjunto, int linha)
    {
        for (QBarSet* s : t.barras->barSets())
            if (s->label() == conjunto)
                return s->at(linha);
        return -1;
    }
    static QStringList conjuntos(frmGrafCH2& t)
    {
        QStringList r;
        for (QBarSet* s : t.barras->barSets())
            r << s->label();
        return r;
    }
    double thd_ = 0, h3_ = 0, h5_ = 0;
};

TEST_F(TelaCH2, OpensThroughTheRegistryOnTheRememberedEquipmentsFirstRow)
{
    auto t = abre();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->windowTitle(), QStringLiteral("Gráfico - Harmônicos - Momentâneo"));
    EXPECT_EQ(t->vgTipo, 12);
    EXPECT_EQ(t->Tag, QStringLiteral("1"));
    EXPECT_EQ(t->Adodc1->text(), QStringLiteral(" 01/03/2024 10:00:00  (1/3)"));
    EXPECT_EQ(conjuntos(*t), (QStringList{"Corrente R", "Corrente S", "Corrente T", "Tensão R", "Tensão S", "Tensão T"}));
    EXPECT_EQ(t->eixoX->count(), 25);
    EXPECT_DOUBLE_EQ(t->eixoY->max(), 5);
    EXPECT_DOUBLE_EQ(barra(*t, "Corrente S", 0), 2);
    EXPECT_NEAR(barra(*t, "Tensão R", 0), 0.4, 1e-6);
    EXPECT_TRUE(t->isEnabled());
}

// The equipment list offers the models whose row in the database keeps harmonic contents
// in memory: the database's row decides, whatever the shipped one says.
TEST_F(TelaCH2, TheListOffersOnlyModelsWithHarmonicMemory)
{
    struct Caso {
        const char* linha;
        bool listado;
    } casos[] = {{"", true}, {"UPDATE DET_EQUIP SET CH_EI=0, CH_QR=0 WHERE REF='KM4100T'", false}};
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LIGACAO,VFASES,PROTOCOLO) "
                                                       "VALUES (11,'KM4100T','H11','Y','1111','N')")));
    for (const Caso& c : casos) {
        if (*c.linha) {
            ASSERT_TRUE(ExecutaSQL(banco->db(), QString::fromLatin1(c.linha)));
            Modelos::Releia(banco->db());
        }
        auto t = abre();
        ASSERT_TRUE(t);
        QStringList itens;
        for (int i = 0; i < t->cbEquip->count(); ++i)
            itens << t->cbEquip->itemText(i).simplified();
        EXPECT_TRUE(itens.contains(QStringLiteral("H9 - KM4300T"))) << itens.join(u'|').toStdString();
        EXPECT_EQ(itens.contains(QStringLiteral("H11 - KM4100T")), c.listado) << c.linha << ": "
                                                                               << itens.join(u'|').toStdString();
    }
}

TEST_F(TelaCH2, EachMoveRedrawsTheBarsOfTheRowItLandsOn)
{
    EXPECT_NEAR(thd_, 5.00, 0.005);
    EXPECT_NEAR(h3_, 4.00, 0.005);
    EXPECT_NEAR(h5_, 3.00, 0.005);
    auto t = abre();
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->botAnterior->isEnabled());
    t->botProximo->click();
    EXPECT_EQ(t->Adodc1->text(), QStringLiteral(" 01/03/2024 10:15:00  (2/3)"));
    EXPECT_NEAR(barra(*t, "Corrente R", 0), 5.00, 1e-4);
    EXPECT_NEAR(barra(*t, "Corrente R", 1), 4.00, 1e-4);
    EXPECT_NEAR(barra(*t, "Corrente R", 2), 3.00, 1e-4);
    EXPECT_DOUBLE_EQ(t->eixoY->min(), 0);
    EXPECT_DOUBLE_EQ(t->eixoY->max(), 5);
    EXPECT_TRUE(t->botAnterior->isEnabled());

    t->botUltimo->click();
    EXPECT_EQ(t->Adodc1->text(), QStringLiteral(" 01/03/2024 10:30:00  (3/3)"));
    EXPECT_DOUBLE_EQ(barra(*t, "Corrente R", 0), 12.5);
    EXPECT_NEAR(barra(*t, "Corrente R", 24), 0.7, 1e-6);
    EXPECT_DOUBLE_EQ(t->eixoY->max(), 20);
    EXPECT_FALSE(t->botProximo->isEnabled());

    t->botPrimeiro->click();
    EXPECT_EQ(t->Adodc1->text(), QStringLiteral(" 01/03/2024 10:00:00  (1/3)"));
    EXPECT_FALSE(t->botPrimeiro->isEnabled());
    EXPECT_TRUE(t->botProximo->isEnabled());
    EXPECT_DOUBLE_EQ(barra(*t, "Corrente R", 0), 1);
}

// A cancel an earlier run left set on another screen (a chart build cancelled) is not this
// screen's: it opens on its first row's bars, and a move draws the row it lands on.
TEST_F(TelaCH2, ACancelLeftSetElsewhereDoesNotEmptyTheChart)
{
    modGeral::vgCancelar = true;
    auto t = abre();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Tag, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(barra(*t, "Corrente S", 0), 2);
    t->botProximo->click();
    EXPECT_EQ(t->Tag, QStringLiteral("1"));
    EXPECT_NEAR(barra(*t, "Corrente R", 1), 4.00, 1e-4);
}

TEST_F(TelaCH2, PeriodWithoutRowsAndReversedPeriod)
{
    auto t = abre();
    ASSERT_TRUE(t);
    t->DTPick[0]->setDate(QDate(2024, 3, 2));
    t->DTPick[1]->setDate(QDate(2024, 3, 2));
    t->botExecutar_Click();
    EXPECT_EQ(t->Tag, QStringLiteral("SD"));
    // No row to show: the caption names the field only and no move is offered.
    EXPECT_EQ(t->Adodc1->text(), QStringLiteral("Data/hora"));
    EXPECT_FALSE(t->botPrimeiro->isEnabled());
    EXPECT_FALSE(t->botAnterior->isEnabled());
    EXPECT_FALSE(t->botProximo->isEnabled());
    EXPECT_FALSE(t->botUltimo->isEnabled());
    EXPECT_TRUE(t->isEnabled());

    // a start moved carries the end with it: the end is put before the start
    t->DTPick[1]->setDate(QDate(2024, 3, 1));
    t->botExecutar_Click();
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(dialogos->mostradas().last().texto, QStringLiteral("Período Inválido"));
}

// The screen opens on the start of the period queried last, at its time of day; a query
// keeps its start for the next screen. Moving the start date carries the end at the
// length queried last; leaving the start time does as well.
TEST_F(TelaCH2, TheStartOfTheLastQueryAndTheEndFollowingTheStart)
{
    modGeral::vgHoraMov = QTime(10, 15);
    auto t = abre();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->EdBox3->text(), QStringLiteral("10:15:00"));
    EXPECT_EQ(t->Adodc1->text(), QStringLiteral(" 01/03/2024 10:15:00  (1/2)"));

    // the period queried: 10:15:00 to 23:59:59
    struct Caso {
        const char* nome;
        std::function<void(frmGrafCH2&)> muda;
        QDate fim;
        QString horaFim;
    };
    const Caso casos[] = {
        {"start date", [](frmGrafCH2& w) { w.DTPick[0]->setDate(QDate(2024, 3, 2)); }, QDate(2024, 3, 2),
         QStringLiteral("23:59:59")},
        {"start time left",
         [](frmGrafCH2& w) {
             w.EdBox3->setText(QStringLiteral("20:15:00"));
             QFocusEvent sai(QEvent::FocusOut, Qt::TabFocusReason);
             QApplication::sendEvent(w.EdBox3, &sai);
         },
         QDate(2024, 3, 3), QStringLiteral("09:59:59")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.muda(*t);
        QApplication::processEvents();
        EXPECT_EQ(t->DTPick[1]->date(), c.fim);
        EXPECT_EQ(t->EdBox4->text(), c.horaFim);
    }

    t->DTPick[0]->setDate(QDate(2024, 3, 1));
    t->EdBox3->setText(QStringLiteral("10:30:00"));
    t->botExecutar_Click();
    EXPECT_EQ(modGeral::vgDataMov, QDate(2024, 3, 1));
    EXPECT_EQ(modGeral::vgHoraMov, QTime(10, 30));
}

// A portable meter: the client chosen last (here or on another screen) is chosen again
// with its collections listed, the collection prompt selected; a client chosen here is the
// one remembered.
TEST_F(TelaCH2, APortableMeterOpensOnTheRememberedClient)
{
    QSqlDatabase db = banco->db();
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LIGACAO,VFASES,PROTOCOLO) "
                                              "VALUES (12,'KM8700R','P12','Y','1111','N')")));
    for (const char* c : {"001", "002"}) {
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO CLIENTES (CODIGO,NOME) VALUES (?,?)"),
                               {QString::fromLatin1(c), QStringLiteral("Cliente ") + QLatin1String(c)}));
        ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO COLETAS (COD_EQUIP,CLIENTE,LOCAL,DATA,DATA2,LIGACAO) "
                                                  "VALUES (12,?,'Forno',?,?,'Y')"),
                               {QString::fromLatin1(c), QDateTime(QDate(2024, 3, 1), QTime(6, 0)),
                                QDateTime(QDate(2024, 3, 1), QTime(18, 0))}));
    }
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA,CHC_TR) VALUES (12,'001',?,3)"),
                           {QDateTime(QDate(2024, 3, 1), QTime(12, 0))}));
    modGeral::vgRefSel = QStringLiteral("KM8700R");
    modGeral::vgSerieSel = QStringLiteral("P12");
    struct Caso {
        const char* lembrado;
        int cliente;   // the item chosen
        int coletas;   // items of the collection list
    } casos[] = {{"002", 2, 2}, {"", 0, 0}, {"009", 0, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lembrado);
        modGeral::vgFaixa = QStringList(15, QString());
        modGeral::vgFaixa[7] = QString::fromLatin1(c.lembrado);
        auto t = abre();
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->cbCliente->isVisibleTo(t.get()));
        EXPECT_EQ(t->cbCliente->currentIndex(), c.cliente);
        EXPECT_EQ(t->cbColeta->count(), c.coletas);
        EXPECT_EQ(t->cbColeta->currentIndex(), c.coletas ? 0 : -1);
        EXPECT_EQ(t->Tag, QStringLiteral("SD"));
        t->cbCliente->setCurrentIndex(1);
        EXPECT_EQ(modGeral::vgFaixa.at(7), QStringLiteral("001"));
        EXPECT_EQ(t->cbColeta->count(), 2);
    }
}

// A read of the selection that fails is reported under the screen's name and the
// procedure's; the screen goes on with the equipment chosen, without that read's rows.
TEST_F(TelaCH2, ASelectionReadThatFailsIsReported)
{
    QSqlDatabase db = banco->db();
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LIGACAO,VFASES,PROTOCOLO) "
                                              "VALUES (12,'KM8700R','P12','Y','1111','N')")));
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("INSERT INTO CH (COD_EQUIP,CLIENTE,DATA,CHC_TR) VALUES (12,'001',?,3)"),
                           {QDateTime(QDate(2024, 3, 1), QTime(12, 0))}));
    ASSERT_TRUE(ExecutaSQL(db, QStringLiteral("DROP TABLE COLETAS")));
    modGeral::vgRefSel = QStringLiteral("KM8700R");
    modGeral::vgSerieSel = QStringLiteral("P12");
    auto t = abre();
    ASSERT_TRUE(t);
    int relatos = 0;
    for (const auto& m : dialogos->mostradas())
        relatos += m.texto.contains(QStringLiteral("frmGrafCH2, cbEquip_Click")) ? 1 : 0;
    EXPECT_EQ(relatos, 1);
    EXPECT_EQ(modGeral::vgCodEquip, 12);
    EXPECT_EQ(t->cbCliente->count(), 1);
    EXPECT_EQ(t->Tag, QStringLiteral("SD"));
}

TEST_F(TelaCH2, ModelAndPhaseChoiceDecideTheBarSets)
{
    // A KM7400C over the first protocol: currents only, up to the 7th.
    modGeral::vgRefSel = QStringLiteral("KM7400C");
    modGeral::vgSerieSel = QStringLiteral("H10");
    auto t = abre();
    ASSERT_TRUE(t);
    EXPECT_EQ(conjuntos(*t), (QStringList{"Corrente R", "Corrente S", "Corrente T"}));
    EXPECT_EQ(t->eixoX->categories(), (QStringList{"Tot", "3", "5", "7"}));

    // Leaving S out in the settings dialog takes effect at once.
    RespondeConfig resposta([](frmCnfRel& d) {
        d.ckFase[1]->setChecked(false);
        d.botOk->click();
    });
    t->botConfig->click();
    EXPECT_EQ(resposta.vezes(), 1);
    EXPECT_EQ(modEquipamento::vgVFases.left(3), QStringLiteral("101"));
    EXPECT_EQ(conjuntos(*t), (QStringList{"Corrente R", "Corrente T"}));
}

TEST_F(TelaCH2, PictureForTheMainWindowsPrintAndSave)
{
    auto t = abre();
    ASSERT_TRUE(t);
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("ch2.bmp"));
    ASSERT_TRUE(t->SalvaFigura(bmp));
    QImageReader r(bmp);
    EXPECT_EQ(r.format(), QByteArray("bmp"));
    EXPECT_GT(r.size().width(), 100);
}

}  // namespace
