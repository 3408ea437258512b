// The collection plan and the contracted demands, opened from the window registry as
// their openers open them, on a real embedded database: what OK writes (all rows or
// none), what Cancel leaves alone, the settings and the autostart entry in the test's
// own configuration folder, the demands check and values typed into the grid.
#include "JanelasCadastroTeste.h"
#include "PlanoColeta.h"
#include "frmSelEquip.h"
#include "frmSelEquip2.h"
#include "gGrid.h"

#include "shell/Configuracao.h"
#include "shell/Globais.h"
#include "shell/Textos.h"
#include "shell/desktop/AutoInicio.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Each test gets a fresh instance: the database and windows come from the base class, while this
// one redirects the configuration folder and saves the global settings that the dialogs change on
// OK. Tests build rows with equipamento, open a window with abre, act on it, then compare the
// stored rows through planoNoBanco or linha.
class PlanoDemandasTeste : public JanelasCadastroTeste {
protected:
    void SetUp() override
    {
        JanelasCadastroTeste::SetUp();
        configAntes_ = qgetenv("XDG_CONFIG_HOME");
        // Set before any test body runs, so the settings file and the autostart entry are resolved
        // inside the temporary folder rather than in the user's own configuration.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        // The order here must match the indexes read back in TearDown: 0 is vgAutoColeta, 1
        // vgSomenteConsumo, 2 vgSomenteConsED and 3 vgModoTeste.
        globaisAntes_ = {modGeral::vgAutoColeta, modGeral::vgSomenteConsumo, modGeral::vgSomenteConsED,
                         modGeral::vgModoTeste};
        modGeral::vgAutoColeta = modGeral::vgSomenteConsumo = modGeral::vgSomenteConsED = false;
        modGeral::vgModoTeste = false;
    }
    void TearDown() override
    {
        modGeral::vgAutoColeta = globaisAntes_[0];
        modGeral::vgSomenteConsumo = globaisAntes_[1];
        modGeral::vgSomenteConsED = globaisAntes_[2];
        modGeral::vgModoTeste = globaisAntes_[3];
        qputenv("XDG_CONFIG_HOME", configAntes_);
        JanelasCadastroTeste::TearDown();
    }

    // One equipment with its plan and demands (Null where a value is not given).
    void equipamento(int codigo, const char* ref, const QVariant& coletaAuto = {}, const QVariant& inter = {},
                     const QVariant& dias = {}, const QVariant& horas = {}, const QVariant& minutos = {},
                     int instala = 0, const QVariant& dem = {}, const QVariant& demPt = {})
    {
        // The serial is 1000 plus the code and the address is the code itself, so rows never clash
        // when the codes differ. A default QVariant is bound as Null, which is how a plan that was
        // never set is made.
        sql(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,MEIO,ENDER,TAXA,COD_INSTALA,COLETA_AUTO,COLETA_INTER,"
                           "COLETA_DIAS,COLETA_HORAS,COLETA_MINUTOS,DEM_CONTRATO,DEM_CONT_PT)"
                           " VALUES (?,?,?,'S',?,4,?,?,?,?,?,?,?,?)"),
            {codigo, QString::fromLatin1(ref), QString::number(1000 + codigo), codigo, instala, coletaAuto, inter, dias,
             horas, minutos, dem, demPt});
    }
    // The plan columns of every equipment, as text, in key order.
    QStringList planoNoBanco()
    {
        QStringList r;
        QSqlQuery q(db());
        q.exec(QStringLiteral("SELECT CODIGO,COLETA_AUTO,COLETA_INTER,COLETA_DIAS,COLETA_HORAS,COLETA_MINUTOS,"
                              "DEM_CONTRATO,DEM_CONT_PT FROM EQUIP ORDER BY CODIGO"));
        while (q.next()) {
            QStringList l;
            // Null is written out as "null" because toString would give an empty text for it, and
            // the tests must tell a value never set from a stored 0. A row never planned reads
            // "3,null,null,null,null,null,null,null".
            for (int i = 0; i < q.record().count(); ++i)
                l << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
            r << l.join(u',');
        }
        return r;
    }
    QString linha(int codigo)
    {
        // The whole first field is compared, so code 1 does not match a row that starts with 10. A
        // code that is not in the table gives an empty string.
        for (const QString& l : planoNoBanco())
            if (l.section(u',', 0, 0) == QString::number(codigo))
                return l;
        return {};
    }
    QByteArray bytes(const QString& arquivo)
    {
        QFile f(arquivo);
        // A file that cannot be opened gives "(none)", which keeps it apart from an empty file
        // when the contents before and after are compared.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }

    // Opened as the openers open them: made by the registry with the inputs as members,
    // shown modal; the first activation runs once the dialog is up.
    template <typename T>
    std::unique_ptr<T> abre(const char* nome, const QVariantMap& membros = {})
    {
        // The cast gives null when the registry makes no window or one of another class, so
        // callers check the result before using it.
        std::unique_ptr<T> d(qobject_cast<T*>(RegistroJanelas::cria(QString::fromLatin1(nome), principal.get(), membros)));
        if (!d)
            return d;
        // Modality has to be set before the window is shown. show() is used instead of exec() so
        // that control comes back and the test can drive the dialog.
        d->setWindowModality(Qt::ApplicationModal);
        d->show();
        // Typing needs an active window: digitaNaCelula sends its keys to whichever widget has the
        // focus, and that is looked up through the application.
        QApplication::setActiveWindow(d.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        QApplication::processEvents();
        return d;
    }
    // Types into a cell as the user would, leaving the editor open.
    void digitaNaCelula(gGrid* g, int linha, int coluna, const QString& texto)
    {
        // Events are processed after each step so that the focus and the current cell have settled
        // before the next one. The row and column must be set before SetFocusMask, which works on
        // the current cell.
        g->setFocus();
        QApplication::processEvents();
        g->setRow(linha);
        g->setCol(coluna);
        QApplication::processEvents();
        g->SetFocusMask();
        QApplication::processEvents();
        // The keys go to the widget that holds the focus after SetFocusMask, not to the grid by
        // name. The text is not committed here; the caller decides what ends the edit, such as
        // Update() or a click on OK.
        QWidget* alvo = QApplication::focusWidget();
        ASSERT_NE(alvo, nullptr);
        QTest::keyClicks(alvo, texto);
    }
    bool mostrouTexto(int numero)
    {
        // Only the beginning is compared, so a message with details added after the resource text
        // still matches. It looks at every dialog recorded, which is why tests that loop over
        // cases call limpa before each one.
        for (const auto& m : dialogos->mostradas())
            if (m.texto.startsWith(TextoRes(numero)))
                return true;
        return false;
    }

    // Lives as long as the fixture, so each test starts with an empty configuration folder, and
    // the folder is removed after TearDown has put the environment back.
    QTemporaryDir config_;
    QByteArray configAntes_;
    std::array<bool, 4> globaisAntes_{};
};

// ------------------------------------------------------------------ the plan

TEST_F(PlanoDemandasTeste, ListaDoPlanoSoComEquipamentosColetaveis)
{
    equipamento(1, "KM4100T", 0);           // register memory
    equipamento(2, "KM4800T", 1);           // no register memory, collected by name
    equipamento(3, "KM5600T");              // neither
    equipamento(4, "KM8100W");              // portable
    equipamento(5, "KM9999X");              // model not in the catalogue
    equipamento(6, "KM7800C", 0);           // named model
    PlanoColeta plano(15);
    ASSERT_TRUE(plano.le(db()));
    QList<int> codigos;
    for (int l = 0; l < plano.lista().linhas(); ++l)
        codigos << plano.lista().valor(l, QStringLiteral("CODIGO")).toInt();
    // The planned one first, then by model and serial.
    EXPECT_EQ(codigos, (QList<int>{2, 1, 6}));
    // A plan never set (Null) comes after the unplanned ones.
    sql(QStringLiteral("UPDATE EQUIP SET COLETA_AUTO=NULL WHERE CODIGO=1"));
    // Reading again replaces the list: code 1, which stood at row 1 while its plan was 0, now
    // falls behind code 6 to row 2.
    ASSERT_TRUE(plano.le(db()));
    EXPECT_EQ(plano.lista().valor(2, QStringLiteral("CODIGO")).toInt(), 1);
    // The same condition selects for the automatic collection.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP E WHERE ") + CondicaoColetaAutomatica(db())),
              3);
}

// The plan window read in Spanish after the collector service (or a Portuguese desktop)
// tried the meters: each row's last result in Spanish with its values, the text an older
// version stored as it stands.
TEST_F(PlanoDemandasTeste, ResultadosDoPlanoNaLinguaDeQuemLe)
{
    // A stored result is either "#number|value|value", turned into the reader's language with the
    // values put in, or plain text, which is shown unchanged. Row 4 is plain text, so its
    // Portuguese wording is expected in both languages.
    const struct {
        int codigo;
        const char* guardado;
        const char* pt;
        const char* es;
    } linhas[] = {
        {1, "#20110", "Coleta Terminada.", "Colecta Terminada."},
        {2, "#22762|001002|KM4130T", "Não foi possível conectar equipamento 001002 - KM4130T",
         "No fue posible conectar el equipo 001002 - KM4130T"},
        {3, "#22760|104", "FALHA NA LEITURA 104", "FALLA EN LA LECTURA 104"},
        {4, "Não foi possível conectar equipamento 1004 - KM4150T", "Não foi possível conectar equipamento 1004 - KM4150T",
         "Não foi possível conectar equipamento 1004 - KM4150T"},
    };
    const char* refs[] = {"KM4100T", "KM4130T", "KM4150T", "KM4100T"};
    for (const auto& l : linhas) {
        // Codes run from 1 to 4 and serve, less one, as the index into both refs and linhas. Every
        // row is planned, so the list is ordered by model and serial: codes 1, 4, 2, 3.
        equipamento(l.codigo, refs[l.codigo - 1], 1, 15, 0, 0, 15);
        sql(QStringLiteral("UPDATE EQUIP SET COLETA_RESULT=?, COLETA_DATA=CURRENT_TIMESTAMP WHERE CODIGO=?"),
            {QString::fromUtf8(l.guardado), l.codigo});
    }
    const int lingua = modGeral::vgLingua;
    for (int base : {0, 30000}) {
        SCOPED_TRACE(base ? "es" : "pt");
        // Set before the window is opened, because each pass reads the results into a new list in
        // the language then in force.
        modGeral::vgLingua = base;
        auto d = abre<frmSelEquip>("frmSelEquip");
        ASSERT_TRUE(d);
        const ListaMemoria& lista = d->plano().lista();
        ASSERT_EQ(lista.linhas(), 4);
        for (int r = 0; r < lista.linhas(); ++r) {
            // The expected text is looked up by code and not by row, since the list order differs
            // from the order of the table above.
            const int codigo = lista.valor(r, QStringLiteral("CODIGO")).toInt();
            ASSERT_TRUE(codigo >= 1 && codigo <= 4);
            const auto& l = linhas[codigo - 1];
            EXPECT_EQ(lista.valor(r, QStringLiteral("COLETA_RESULT")).toString(), QString::fromUtf8(base ? l.es : l.pt))
                << codigo;
        }
        d->botCancelar->click();
    }
    modGeral::vgLingua = lingua;
    // Reading the plan stores nothing: the rows keep what happened.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM EQUIP WHERE COLETA_RESULT STARTING WITH '#'")), 3);
}

// One button pressed on the same three starting rows. esperado holds the rows in the format of
// planoNoBanco, read from the database after OK.
struct CasoBotao {
    const char* nome;
    int linhaAtual;    // current grid row for the copy
    const char* acao;  // "marca", "desmarca", "copia"
    QStringList esperado;
};

TEST_F(PlanoDemandasTeste, MarcarDesmarcarECopiarGravadosPeloOK)
{
    // code, auto, inter, days, hours, minutes, demands
    const QList<CasoBotao> casos = {
        {"mark all raises a short interval, keeps days and hours", 0, "marca",
         {"1,1,60,0,1,0,null,null", "2,1,15,2,3,15,null,null", "3,1,15,0,0,15,null,null"}},
        {"unmark all keeps the intervals (a missing one stored as the minimum)", 0, "desmarca",
         {"1,0,60,0,1,0,null,null", "2,0,15,2,3,0,null,null", "3,0,15,0,0,0,null,null"}},
        {"copy the first row to all", 0, "copia",
         {"1,1,60,0,1,0,null,null", "2,1,60,0,1,0,null,null", "3,1,60,0,1,0,null,null"}},
        {"copy an unplanned row to all", 1, "copia",
         {"1,0,15,2,3,0,null,null", "2,0,15,2,3,0,null,null", "3,0,15,2,3,0,null,null"}},
    };
    for (const CasoBotao& c : casos) {
        sql(QStringLiteral("DELETE FROM EQUIP"));
        // Code 2 has interval 0 beside 2 days and 3 hours. Marking looks at the interval, not at
        // the days and hours, so it stores 15 with 15 minutes instead of 2*1440 + 3*60 = 3060. The
        // list order is codes 1, 2, 3: planned, unplanned, Null.
        equipamento(1, "KM4100T", 1, 60, 0, 1, 0);
        equipamento(2, "KM4130T", 0, 0, 2, 3, 0);
        equipamento(3, "KM4150T"); // never planned: every plan column Null
        dialogos->limpa();
        auto d = abre<frmSelEquip>("frmSelEquip");
        ASSERT_TRUE(d) << c.nome;
        ASSERT_EQ(d->plano().lista().linhas(), 3) << c.nome;
        // The copy takes the current grid row as its source, so the row is chosen before the
        // button is pressed. Row 1 is code 2, whose plan is off, and copying it switches the
        // others off as well.
        d->grid->setRow(c.linhaAtual);
        QApplication::processEvents();
        if (QString::fromLatin1(c.acao) == QLatin1String("marca"))
            d->botMarca0->click();
        else if (QString::fromLatin1(c.acao) == QLatin1String("desmarca"))
            d->botMarca1->click();
        else {
            // The answer is queued before the click because the question is asked and answered
            // inside click(), before it returns.
            dialogos->responde(Dialogos::Sim);
            d->botCopiar->click();
            EXPECT_TRUE(mostrouTexto(471)) << c.nome;
        }
        QTest::mouseClick(d->botOK, Qt::LeftButton);
        EXPECT_TRUE(d->pOk) << c.nome;
        EXPECT_FALSE(d->isVisible()) << c.nome;
        EXPECT_EQ(planoNoBanco(), c.esperado) << c.nome;
    }
}

TEST_F(PlanoDemandasTeste, CopiaRecusadaNaoMudaNada)
{
    // Both rows already have intervals that match their parts and lie above the minimum, so OK
    // writes them back unchanged. A row with Null values would be turned into zeros and hide
    // whether the copy was refused.
    equipamento(1, "KM4100T", 1, 60, 0, 1, 0);
    equipamento(2, "KM4130T", 0, 30, 0, 0, 30);
    auto d = abre<frmSelEquip>("frmSelEquip");
    ASSERT_TRUE(d);
    dialogos->responde(Dialogos::Nao);
    d->botCopiar->click();
    d->botOK->click();
    EXPECT_EQ(planoNoBanco(), (QStringList{"1,1,60,0,1,0,null,null", "2,0,30,0,0,30,null,null"}));
}

TEST_F(PlanoDemandasTeste, CancelarDepoisDeMarcarCopiarEEditarNaoGravaNada)
{
    equipamento(1, "KM4100T", 1, 60, 0, 1, 0);
    equipamento(2, "KM4130T", 0, 0, 2, 3, 0);
    equipamento(3, "KM4150T");
    // One setting is switched on and saved first, so that there is a file to compare and a true
    // value that checking ckConsED below would clear if Cancel stored it.
    modGeral::vgSomenteConsumo = true;
    GravaConfiguracao();
    const QStringList bancoAntes = planoNoBanco();
    const QByteArray configAntes = bytes(ArquivoConfiguracao());
    ASSERT_NE(configAntes, QByteArray("(none)"));

    auto d = abre<frmSelEquip>("frmSelEquip");
    ASSERT_TRUE(d);
    d->botMarca0->click();
    dialogos->responde(Dialogos::Sim);
    d->botCopiar->click();
    // Column 4 is the days. Update() then commits the open editor, so the 7 is in the list in
    // memory when Cancel is pressed and the test covers more than an abandoned editor.
    digitaNaCelula(d->grid, 1, 4, QStringLiteral("7"));
    d->grid->Update();
    EXPECT_EQ(d->plano().lista().valor(1, QStringLiteral("COLETA_DIAS")).toInt(), 7);
    d->ckAutoStart->setChecked(true);
    d->ckConsED->setChecked(true);
    QTest::mouseClick(d->botCancelar, Qt::LeftButton);

    EXPECT_FALSE(d->pOk);
    EXPECT_FALSE(d->isVisible());
    // The dialog is destroyed before anything is compared, so a write made while it closes or is
    // deleted would be seen too.
    d.reset();
    EXPECT_EQ(planoNoBanco(), bancoAntes);
    EXPECT_EQ(bytes(ArquivoConfiguracao()), configAntes);
    EXPECT_TRUE(modGeral::vgSomenteConsumo);
    EXPECT_FALSE(modGeral::vgSomenteConsED);
    EXPECT_FALSE(modGeral::vgAutoColeta);
    EXPECT_FALSE(QFile::exists(ArquivoAutoInicio(QStringLiteral("Quelmar"))));
}

// One text typed into one cell of a single row. Column 3 is the "Coletar?" mark, 4 the days and 6
// the minutes.
struct CasoDigitado {
    const char* nome;
    int coluna;
    QString texto;
    bool testeModo;
    QString esperado; // the row as stored
};

TEST_F(PlanoDemandasTeste, IntervaloDigitadoEOKClicadoDiretoEGravado)
{
    const QList<CasoDigitado> casos = {
        {"three minutes", 6, QStringLiteral("3"), false, "1,1,15,0,0,15,null,null"},
        {"three minutes in test mode", 6, QStringLiteral("3"), true, "1,1,5,0,0,5,null,null"},
        {"one day", 4, QStringLiteral("1"), false, "1,1,1440,1,0,0,null,null"},
        {"thirty days", 4, QStringLiteral("30"), false, "1,1,43200,30,0,0,null,null"},
        {"Coletar? cleared with the space bar", 3, QStringLiteral(" "), false, "1,0,15,0,0,15,null,null"},
    };
    for (const CasoDigitado& c : casos) {
        sql(QStringLiteral("DELETE FROM EQUIP"));
        // The row starts with interval 15 but 0 minutes. Typing 3 minutes gives a total under the
        // minimum, so both interval and minutes are stored as 15, or as 5 in test mode; 1 day
        // gives 1440 and 30 days 43200. Clearing the mark also leaves 15 in the minutes.
        equipamento(1, "KM4100T", 1, 15, 0, 0, 0);
        // Set before the window is opened, so that the plan is built and edited under the minimum
        // of the mode being tested.
        modGeral::vgModoTeste = c.testeModo;
        auto d = abre<frmSelEquip>("frmSelEquip");
        ASSERT_TRUE(d) << c.nome;
        digitaNaCelula(d->grid, 0, c.coluna, c.texto);
        // A real mouse press is sent while the cell editor is still open. click() would only
        // trigger the button, without the mouse events through which a user leaves the editor.
        QTest::mouseClick(d->botOK, Qt::LeftButton);
        EXPECT_TRUE(d->pOk) << c.nome;
        EXPECT_EQ(linha(1), c.esperado) << c.nome;
    }
}

TEST_F(PlanoDemandasTeste, IntervaloMaximoNaoVoltaA16Bits)
{
    equipamento(1, "KM4100T", 1, 15, 0, 0, 15);
    auto d = abre<frmSelEquip>("frmSelEquip");
    ASSERT_TRUE(d);
    // The largest two-digit values: 99*1440 + 99*60 + 99 = 142560 + 5940 + 99 = 148599 minutes.
    // Cut to 16 bits this would read 17527.
    d->plano().gravaLinha(0, true, 99, 99, 99);
    d->botOK->click();
    EXPECT_EQ(linha(1), "1,1,148599,99,99,99,null,null");
    // Read back into a new plan as the collection will.
    auto d2 = abre<frmSelEquip>("frmSelEquip");
    ASSERT_TRUE(d2);
    EXPECT_EQ(d2->plano().lista().valor(0, QStringLiteral("COLETA_INTER")).toInt(), 148599);
}

TEST_F(PlanoDemandasTeste, OKGravaTodasAsLinhasOuNenhuma)
{
    // The successful pass runs first and the table is rebuilt for each one, so the trigger made
    // for the failing pass cannot affect it.
    for (const bool falha : {false, true}) {
        modGeral::vgSomenteConsumo = false;
        sql(QStringLiteral("DELETE FROM EQUIP"));
        equipamento(1, "KM4100T", 0, 60, 0, 1, 0);
        equipamento(2, "KM4130T", 0, 60, 0, 1, 0);
        equipamento(3, "KM4150T"); // Null plan: stored as zeros and the minimum interval
        if (falha) {
            // The exception must exist before the trigger that names it, and for the same reason
            // they are dropped in the opposite order. Code 3 has a Null plan and is last in the
            // list, so the refusal is not met on the first row.
            sql(QStringLiteral("CREATE EXCEPTION EX_PLANO 'recusado'"));
            sql(QStringLiteral("CREATE TRIGGER TR_PLANO FOR EQUIP BEFORE UPDATE AS BEGIN "
                               "IF (NEW.CODIGO=3) THEN EXCEPTION EX_PLANO; END"));
        }
        const QStringList antes = planoNoBanco();
        const QByteArray configAntes = bytes(ArquivoConfiguracao());
        dialogos->limpa();
        auto d = abre<frmSelEquip>("frmSelEquip");
        ASSERT_TRUE(d);
        // Two hours give an interval of 120 and one day gives 1440. The edits are made in the list
        // directly, without the grid, since only the writing is tested here.
        d->plano().gravaLinha(0, true, 0, 2, 0);
        d->plano().gravaLinha(1, true, 1, 0, 0);
        d->ckSomenteConsumo->setChecked(true);
        d->botOK->click();
        if (!falha) {
            EXPECT_TRUE(d->pOk);
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(planoNoBanco(), (QStringList{"1,1,120,0,2,0,null,null", "2,1,1440,1,0,0,null,null",
                                                   "3,0,15,0,0,0,null,null"}));
            EXPECT_TRUE(modGeral::vgSomenteConsumo);
            EXPECT_EQ(LeConfig(QStringLiteral("Geral"), QStringLiteral("SomenteConsumo")), "1");
            EXPECT_FALSE(mostrouTexto(9982));
        } else {
            // Shown, nothing written, the dialog stays with the user's edits.
            EXPECT_TRUE(mostrouTexto(9982));
            EXPECT_FALSE(d->pOk);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(planoNoBanco(), antes);
            EXPECT_EQ(bytes(ArquivoConfiguracao()), configAntes);
            EXPECT_FALSE(modGeral::vgSomenteConsumo);
            // The interval of 120 is still in the list after the failed write, so the user can try
            // OK again without typing it anew.
            EXPECT_EQ(d->plano().lista().valor(0, QStringLiteral("COLETA_INTER")).toInt(), 120);
            sql(QStringLiteral("DROP TRIGGER TR_PLANO"));
            sql(QStringLiteral("DROP EXCEPTION EX_PLANO"));
            modGeral::vgSomenteConsumo = false;
        }
    }
}

struct CasoAutoInicio {
    const char* nome;
    bool marcado;
    bool existiaAntes;
    bool bloqueado; // a file stands where the autostart folder goes
    bool existeDepois;
    bool avisa;
};

// The four cases share one configuration folder, so each has to clear what the one before it left.
// A failed autostart entry must not hold back the plan or the setting: OK still succeeds and only
// message 9983 is added.
TEST_F(PlanoDemandasTeste, EntradaDeAutoInicioNaPastaDoTeste)
{
    const QList<CasoAutoInicio> casos = {
        {"checked writes the entry", true, false, false, true, false},
        {"cleared removes it", false, true, false, false, false},
        {"cleared without an entry", false, false, false, false, false},
        {"cannot be written: shown, plan still stored", true, false, true, false, true},
    };
    const QString entrada = ArquivoAutoInicio(QStringLiteral("Quelmar"));
    // Checked before anything is deleted: the lines below remove the autostart folder with all its
    // contents, which must be the one in the temporary folder.
    ASSERT_TRUE(entrada.startsWith(config_.path())) << entrada.toStdString();
    const QString pasta = config_.path() + QStringLiteral("/autostart");
    for (const CasoAutoInicio& c : casos) {
        // The last case leaves a plain file at this path and the others may leave a folder, so
        // both kinds are removed.
        QDir(pasta).removeRecursively();
        QFile::remove(pasta);
        if (c.existiaAntes) {
            ASSERT_TRUE(DefineAutoInicio(true, QStringLiteral("Quelmar"), QStringLiteral("/bin/true")));
        }
        if (c.bloqueado) {
            // Opening for writing creates an empty file, closed at the end of this block. With a
            // file in its place the folder cannot be made, so the entry cannot be written.
            QFile f(pasta);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        sql(QStringLiteral("DELETE FROM EQUIP"));
        equipamento(1, "KM4100T", 0, 60, 0, 1, 0);
        // The checkbox takes its first state from this global, so it is set to agree with the
        // entry before the window is opened.
        modGeral::vgAutoColeta = c.existiaAntes;
        dialogos->limpa();
        auto d = abre<frmSelEquip>("frmSelEquip");
        ASSERT_TRUE(d) << c.nome;
        EXPECT_EQ(d->ckAutoStart->isChecked(), c.existiaAntes) << c.nome;
        d->ckAutoStart->setChecked(c.marcado);
        d->plano().gravaLinha(0, true, 0, 1, 0);
        d->botOK->click();
        EXPECT_TRUE(d->pOk) << c.nome;
        EXPECT_EQ(linha(1), "1,1,60,0,1,0,null,null") << c.nome;
        EXPECT_EQ(modGeral::vgAutoColeta, c.marcado) << c.nome;
        // The setting follows the checkbox even when the entry could not be written, as in the
        // blocked case, where "1" is stored and no entry exists.
        EXPECT_EQ(LeConfig(QStringLiteral("Geral"), QStringLiteral("AutoColStartP")), c.marcado ? "1" : "0") << c.nome;
        EXPECT_EQ(QFile::exists(entrada), c.existeDepois) << c.nome;
        EXPECT_EQ(mostrouTexto(9983), c.avisa) << c.nome;
        if (c.existeDepois) {
            const QByteArray texto = bytes(entrada);
            // Exec is compared with what LinhaExec makes of the program path, while TryExec holds
            // the plain path. The line breaks on both sides of TryExec make sure the whole line
            // matches and not just its beginning.
            EXPECT_TRUE(texto.contains("Exec=" + LinhaExec({QCoreApplication::applicationFilePath()}).toUtf8()))
                << texto.toStdString();
            // the desktop passes over it once the program is gone
            EXPECT_TRUE(texto.contains("\nTryExec=" + QCoreApplication::applicationFilePath().toUtf8() + "\n"))
                << texto.toStdString();
        }
    }
    QFile::remove(pasta);
}

TEST_F(PlanoDemandasTeste, CaixasSomenteSeExcluem)
{
    equipamento(1, "KM4100T");
    modGeral::vgSomenteConsumo = true;
    modGeral::vgSomenteConsED = true;
    auto d = abre<frmSelEquip>("frmSelEquip");
    ASSERT_TRUE(d);
    // Both on in the settings: the digital-input one stands.
    EXPECT_FALSE(d->ckSomenteConsumo->isChecked());
    EXPECT_TRUE(d->ckConsED->isChecked());
    // Checking one box clears the other, but clearing it does not bring the other back, so both
    // may be off.
    d->ckSomenteConsumo->setChecked(true);
    EXPECT_FALSE(d->ckConsED->isChecked());
    d->ckSomenteConsumo->setChecked(false);
    EXPECT_FALSE(d->ckConsED->isChecked());
}

TEST_F(PlanoDemandasTeste, UltimaColetaVaziaMostraTracos)
{
    equipamento(1, "KM4100T", 1, 60, 0, 1, 0);
    // Column 9 shows this value as day, month, year and time without seconds. Code 2 has no date
    // and no plan, so it comes second, at row 1.
    sql(QStringLiteral("UPDATE EQUIP SET COLETA_DATA=? WHERE CODIGO=1"), {QDateTime(QDate(2026, 3, 4), QTime(5, 6))});
    equipamento(2, "KM4130T");
    auto d = abre<frmSelEquip>("frmSelEquip");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->grid->modelo()->celula(0, 9).toString(), "04/03/2026 05:06");
    // The marker the dialog writes for a row never collected, blanks included.
    EXPECT_EQ(d->grid->modelo()->celula(1, 9).toString(), "    -- --    ");
    // The same cell is read through the model index as well, since that is the path by which a
    // view gets its text; the blanks must survive there too.
    EXPECT_EQ(d->grid->modelo()->index(1, 9).data().toString(), "    -- --    ");
}

TEST_F(PlanoDemandasTeste, ColunasCentradasDepoisDoTipo)
{
    equipamento(1, "KM4100T", 1, 60, 0, 1, 0);
    auto d = abre<frmSelEquip>("frmSelEquip");
    ASSERT_TRUE(d);
    // "Coletar?", "Meio" and "Última Coleta" centred; numbers right; texts left.
    const int direita = int(Qt::AlignRight | Qt::AlignVCenter);
    const int esquerda = int(Qt::AlignLeft | Qt::AlignVCenter);
    const int centro = int(Qt::AlignHCenter | Qt::AlignVCenter);
    // One entry for each of the ten columns, in grid order. Each is checked twice: by the
    // alignment the model gives to the view and by the column's own Alignment(), where 2 stands
    // for centred.
    const QList<int> esperado = {direita, esquerda, esquerda, centro,   direita,
                                 direita, direita,  centro,   esquerda, centro};
    ASSERT_EQ(d->grid->Cols(), esperado.size());
    for (int c = 0; c < esperado.size(); ++c) {
        EXPECT_EQ(d->grid->modelo()->index(0, c).data(Qt::TextAlignmentRole).toInt(), esperado[c]) << c;
        EXPECT_EQ(d->grid->Columns(c).Alignment() == 2, esperado[c] == centro) << c;
    }
    // A refresh of the rows (marking all) keeps the centring.
    d->botMarca0->click();
    EXPECT_EQ(d->grid->modelo()->index(0, 3).data(Qt::TextAlignmentRole).toInt(), centro);
}

// ------------------------------------------------------------------ both dialogs

TEST_F(PlanoDemandasTeste, ListaVaziaAvisaEFechaSemOk)
{
    equipamento(1, "KM5600T"); // not collectable, and in installation 0
    for (const char* nome : {"frmSelEquip", "frmSelEquip2"}) {
        dialogos->limpa();
        // Both windows are given installation 7 and find nothing for different reasons: the plan
        // because the model is not collectable, the demands because the equipment belongs to
        // installation 0.
        std::unique_ptr<QDialog> d(qobject_cast<QDialog*>(
            RegistroJanelas::cria(QString::fromLatin1(nome), principal.get(), {{QStringLiteral("vgInstala"), 7}})));
        ASSERT_TRUE(d) << nome;
        // The opener's modal loop must end by itself; the timer only stops a hang.
        QTimer::singleShot(10000, d.get(), [&] { d->done(99); });
        const int r = d->exec();
        EXPECT_EQ(r, int(QDialog::Rejected)) << nome;
        EXPECT_TRUE(mostrouTexto(9981)) << nome;
        ASSERT_EQ(dialogos->mostradas().size(), 1) << nome;
        EXPECT_EQ(dialogos->mostradas().first().titulo, TextoRes(1460)) << nome;
        // pOk is a member of each window's own class and not of QDialog, so the name decides which
        // type to cast to.
        const bool ok = QString::fromLatin1(nome) == QLatin1String("frmSelEquip") ? static_cast<frmSelEquip*>(d.get())->pOk
                                                                                 : static_cast<frmSelEquip2*>(d.get())->pOk;
        EXPECT_FALSE(ok) << nome;
    }
    EXPECT_EQ(linha(1), "1,null,null,null,null,null,null,null");
}

// ------------------------------------------------------------------ the demands

struct CasoDemandas {
    const char* nome;
    bool ponta;
    // With ponta off, demTotal is the only total. With ponta on it limits the peak demands and
    // demTotalFp the off-peak ones: in the last case 200 + 200 = 400 fits in 500 and 50 + 50 = 100
    // just fits in 100.
    int demTotal, demTotalFp;
    QList<QPair<int, int>> demandas; // per equipment: DEM_CONTRATO, DEM_CONT_PT
    bool avisa;
    int colunas;
};

TEST_F(PlanoDemandasTeste, SomaDasDemandasAvisaMasGrava)
{
    const QList<CasoDemandas> casos = {
        {"single demand equal to the total", false, 300, 0, {{100, 0}, {200, 0}}, false, 5},
        {"single demand above the total", false, 300, 0, {{100, 0}, {201, 0}}, true, 5},
        {"single group ignores the peak column", false, 300, 0, {{100, 999}, {200, 999}}, false, 5},
        {"off-peak equal, peak equal", true, 300, 300, {{150, 100}, {150, 200}}, false, 6},
        {"off-peak 301 against 300", true, 300, 300, {{150, 100}, {151, 200}}, true, 6},
        {"peak 301 against 300", true, 300, 300, {{150, 100}, {150, 201}}, true, 6},
        {"off-peak held against its own total", true, 100, 500, {{200, 50}, {200, 50}}, false, 6},
    };
    for (const CasoDemandas& c : casos) {
        sql(QStringLiteral("DELETE FROM EQUIP"));
        // The peak demand starts at 5 so that a single group can be seen to leave it alone: the
        // 999 given in the third case is neither added up nor stored.
        equipamento(1, "KM4100T", 0, {}, {}, {}, {}, 7, 0, 5);
        equipamento(2, "KM4130T", 1, {}, {}, {}, {}, 7, 0, 5);
        equipamento(3, "KM4150T", 0, {}, {}, {}, {}, 8, 40, 40); // another installation
        dialogos->limpa();
        auto d = abre<frmSelEquip2>("frmSelEquip2", {{QStringLiteral("vgInstala"), 7},
                                                     {QStringLiteral("vgPonta"), c.ponta},
                                                     {QStringLiteral("vgDemTotal"), c.demTotal},
                                                     {QStringLiteral("vgDemTotalFp"), c.demTotalFp}});
        ASSERT_TRUE(d) << c.nome;
        ASSERT_EQ(d->demandas()->lista().linhas(), 2) << c.nome;
        EXPECT_EQ(d->grid->Cols(), c.colunas) << c.nome;
        EXPECT_EQ(d->grid->ColumnCaption(4), c.ponta ? "Demanda F.Ponta" : "Demanda") << c.nome;
        // Planned equipment first: code 2, then 1.
        d->demandas()->gravaLinha(0, c.demandas[1].first, c.demandas[1].second);
        d->demandas()->gravaLinha(1, c.demandas[0].first, c.demandas[0].second);
        d->botOK->click();
        EXPECT_EQ(mostrouTexto(9984), c.avisa) << c.nome;
        EXPECT_TRUE(d->pOk) << c.nome;
        EXPECT_FALSE(d->isVisible()) << c.nome;
        // The peak column is written only when ponta is on; otherwise the 5 it started with must
        // still be there.
        const QString pt1 = c.ponta ? QString::number(c.demandas[0].second) : QStringLiteral("5");
        const QString pt2 = c.ponta ? QString::number(c.demandas[1].second) : QStringLiteral("5");
        EXPECT_EQ(linha(1), QStringLiteral("1,0,null,null,null,null,%1,%2").arg(c.demandas[0].first).arg(pt1)) << c.nome;
        EXPECT_EQ(linha(2), QStringLiteral("2,1,null,null,null,null,%1,%2").arg(c.demandas[1].first).arg(pt2)) << c.nome;
        // Code 3 belongs to installation 8, so it is not in the list and must keep its 40 and 40.
        EXPECT_EQ(linha(3), "3,0,null,null,null,null,40,40") << c.nome;
    }
}

TEST_F(PlanoDemandasTeste, DemandaDigitadaEOKClicadoDiretoEGravada)
{
    for (const bool ponta : {false, true}) {
        sql(QStringLiteral("DELETE FROM EQUIP"));
        equipamento(1, "KM4100T", 1, {}, {}, {}, {}, 7, 10, 10);
        dialogos->limpa();
        auto d = abre<frmSelEquip2>("frmSelEquip2", {{QStringLiteral("vgInstala"), 7},
                                                     {QStringLiteral("vgPonta"), ponta},
                                                     {QStringLiteral("vgDemTotal"), 300},
                                                     {QStringLiteral("vgDemTotalFp"), 300}});
        ASSERT_TRUE(d);
        // The peak column exists only with ponta on, as the sixth one. The 301 typed is one above
        // the total of 300, so the warning also shows that the open editor was committed before
        // the sums were checked.
        const int coluna = ponta ? 5 : 4;
        digitaNaCelula(d->grid, 0, coluna, QStringLiteral("301"));
        QTest::mouseClick(d->botOK, Qt::LeftButton);
        EXPECT_TRUE(d->pOk) << ponta;
        EXPECT_TRUE(mostrouTexto(9984)) << ponta;
        // Only the column typed into changes; the other keeps its 10.
        EXPECT_EQ(linha(1), ponta ? "1,1,null,null,null,null,10,301" : "1,1,null,null,null,null,301,10") << ponta;
    }
}

TEST_F(PlanoDemandasTeste, DemandasCancelarOuFalhaNaoGravam)
{
    struct Caso { const char* nome; bool falha; };
    for (const Caso c : {Caso{"cancel", false}, Caso{"a refused row", true}}) {
        sql(QStringLiteral("DELETE FROM EQUIP"));
        equipamento(1, "KM4100T", 1, {}, {}, {}, {}, 7, 10, 10);
        equipamento(2, "KM4130T", 0, {}, {}, {}, {}, 7); // Null demands
        if (c.falha) {
            sql(QStringLiteral("CREATE EXCEPTION EX_DEM 'recusado'"));
            // The trigger refuses code 2, which is second in the list because it is unplanned. The
            // 50 given to code 1 must therefore not stay stored either.
            sql(QStringLiteral("CREATE TRIGGER TR_DEM FOR EQUIP BEFORE UPDATE AS BEGIN "
                               "IF (NEW.CODIGO=2) THEN EXCEPTION EX_DEM; END"));
        }
        // Taken after the rows are made, so the Null demands of code 2 are part of the comparison:
        // a cancelled or failed OK must not turn them into 0.
        const QStringList antes = planoNoBanco();
        dialogos->limpa();
        auto d = abre<frmSelEquip2>("frmSelEquip2", {{QStringLiteral("vgInstala"), 7},
                                                     {QStringLiteral("vgDemTotal"), 300}});
        ASSERT_TRUE(d) << c.nome;
        d->demandas()->gravaLinha(0, 50, 0);
        if (c.falha) {
            d->botOK->click();
            EXPECT_TRUE(mostrouTexto(9982)) << c.nome;
            EXPECT_TRUE(d->isVisible()) << c.nome;
            sql(QStringLiteral("DROP TRIGGER TR_DEM"));
            sql(QStringLiteral("DROP EXCEPTION EX_DEM"));
        } else {
            d->botCancelar->click();
            EXPECT_FALSE(d->isVisible()) << c.nome;
        }
        EXPECT_FALSE(d->pOk) << c.nome;
        EXPECT_EQ(planoNoBanco(), antes) << c.nome;
    }
    // With nothing in the way, a Null demand is stored as 0.
    auto d = abre<frmSelEquip2>("frmSelEquip2", {{QStringLiteral("vgInstala"), 7}, {QStringLiteral("vgDemTotal"), 300}});
    ASSERT_TRUE(d);
    d->botOK->click();
    EXPECT_EQ(linha(2), "2,0,null,null,null,null,0,null");
}

} // namespace
