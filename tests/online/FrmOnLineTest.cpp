// The on-line window over a real database, offscreen: registration, set-up with
// communication off, pages and closing.
#include "BancoTeste.h"
#include "Globais.h"
#include "ContextoLink.h"
#include "ModelosEquipamento.h"
#include "RegistroJanelas.h"
#include "Textos.h"
#include "IniFile.h"
#include "Instantaneo.h"
#include "VistaOnLine.h"
#include "frmOnLine.h"
#include "SysGraf.h"
#include "QuadroGrafico.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QTableView>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QStyle>
#include <QImage>
#include <cmath>
#include <QComboBox>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

using namespace OnLine;

namespace {

class JanelaOnLine : public TesteComBanco {
protected:
    // The device link this test's windows get.
    std::shared_ptr<ContextoLink> link_ = std::make_shared<ContextoLink>();
    ContextoLink& link() const { return *link_; }
    // A column of an equipment's row as stored.
    QVariant coluna(const char* sql) const
    {
        QSqlQuery q(banco->db());
        return q.exec(QLatin1String(sql)) && q.next() ? q.value(0) : QVariant();
    }
    // The snapshot the window wrote for what it shows, then changed as a test needs (the
    // file as another program left it).
    static void editaInstantaneo(const QString& arquivo, const std::function<void(Instantaneo&)>& muda)
    {
        std::optional<Instantaneo> s = CarregaInstantaneo(arquivo);
        ASSERT_TRUE(s.has_value()) << arquivo.toStdString();
        muda(*s);
        ASSERT_TRUE(SalvaInstantaneo(arquivo, *s));
    }
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_TRUE(banco && banco->ok()) << (banco ? banco->erro().toStdString() : "");
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec("UPDATE OR INSERT INTO DET_EQUIP (REF, TIPOEQUIP, FASE, SAIDAS, RELOGIO, CONSUMOS) "
                           "VALUES ('KM8200R', 0, 3, 0, 1, 'M') MATCHING (REF)"));
        Modelos::Releia(banco->db());
        ASSERT_TRUE(q.exec("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, INTERVALO, DEM_PT, DEM_FPT) "
                           "VALUES (5, 'KM8200R', '777', 'T', 1, 0, 0, 120)"));
        ASSERT_TRUE(q.exec("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER) VALUES (6, 'KM9900Z', '888', 'T', 1)"));
    }
};

TEST_F(JanelaOnLine, RegistradaEMontadaSemComunicacao)
{
    RegistraJanelasOnLine(link_);
    ASSERT_TRUE(RegistroJanelas::existe(QStringLiteral("frmOnLine")));
    frmOnLine j(link_, nullptr, banco->db());
    ASSERT_EQ(VistaOnLine::cbEquip(j)->count(), 2);
    VistaOnLine::cbEquip(j)->setCurrentIndex(0);
    j.show();
    ASSERT_TRUE(j.tickAgora());
    // Communication off: the equipment is set up from its row without a single exchange;
    // the contract spinners show its stored demands (none stored: 1).
    EXPECT_EQ(j.findChild<QSpinBox*>(QStringLiteral("Upd1(1)"))->value(), 1);
    EXPECT_EQ(j.findChild<QSpinBox*>(QStringLiteral("Upd1(2)"))->value(), 120);
    EXPECT_TRUE(link().socketsFechados());
    // The four pages of every device: this model has no outputs and no digital inputs.
    EXPECT_EQ(VistaOnLine::abas(j)->count(), 4);
    for (int k : {2, 3, 0}) {
        VistaOnLine::abas(j)->setCurrentIndex(k);
        EXPECT_EQ(VistaOnLine::paginas(j)->currentIndex(), k);
    }
    // Closing keeps the settings it was set up with: no interval stored gives 60 s.
    QTest::mouseClick(j.findChild<QWidget*>(QStringLiteral("botFechar")), Qt::LeftButton);
    EXPECT_EQ(coluna("SELECT INTERVALO FROM EQUIP WHERE CODIGO = 5").toInt(), 60);
    EXPECT_EQ(coluna("SELECT DEM_PT FROM EQUIP WHERE CODIGO = 5").toInt(), 1);
    EXPECT_EQ(coluna("SELECT DEM_FPT FROM EQUIP WHERE CODIGO = 5").toInt(), 120);
}

TEST_F(JanelaOnLine, SemModeloCadastradoNaoConecta)
{
    frmOnLine j(link_, nullptr, banco->db());
    j.show();
    VistaOnLine::cbEquip(j)->setCurrentIndex(1);
    emit VistaOnLine::cbEquip(j)->activated(1);
    j.tickAgora();
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(dialogos->mostradas().last().texto, TextoRes(9965));
    // Nothing is watched: closing stores no settings.
    QTest::mouseClick(j.findChild<QWidget*>(QStringLiteral("botFechar")), Qt::LeftButton);
    EXPECT_FALSE(j.isVisible());
    EXPECT_EQ(coluna("SELECT COUNT(*) FROM EQUIP WHERE INTERVALO = 60").toInt(), 0);
}

TEST_F(JanelaOnLine, FecharEntreTicksFechaJa)
{
    frmOnLine j(link_, nullptr, banco->db());
    j.show();
    j.tickAgora();
    QTest::mouseClick(j.findChild<QWidget*>(QStringLiteral("botFechar")), Qt::LeftButton);
    EXPECT_FALSE(j.isVisible());
    EXPECT_FALSE(j.tickAgora());
}

TEST_F(JanelaOnLine, LeituraSalvaRecarregaComComunicacaoDesligada)
{
    QSqlQuery q(banco->db());
    ASSERT_TRUE(q.exec("UPDATE EQUIP SET X3 = -1 WHERE CODIGO = 5"));
    const QString arquivo = banco->pasta() + QStringLiteral("/leitura");
    {
        frmOnLine j(link_, nullptr, banco->db());
        j.show();
        j.tickAgora();
        ASSERT_TRUE(j.salvaLeitura(NomeParaSalvar(arquivo)));
    }
    // Occurrences and bank counters as the device would have given them.
    editaInstantaneo(arquivo + QStringLiteral(".LON"), [](Instantaneo& lido) {
        lido.codigos = {QStringLiteral("07")};
        lido.numBancos = 1;
        lido.aciona = {12};
        lido.tempo = {34};
    });
    if (HasFatalFailure())
        return;
    // A snapshot edited elsewhere: the file carries the captions as the device showed them.
    IniFile ini(arquivo + QStringLiteral(".LON"));
    ini.escreve(QStringLiteral("GRAND"), QStringLiteral("CpME_R-1"), QStringLiteral("219.5"));
    ini.escreve(QStringLiteral("GRAND"), QStringLiteral("CpME_TOT-0"), QStringLiteral("-0.850"));
    ASSERT_TRUE(ini.grava());
    // Loaded under a comma locale: the figures take the comma, the power factors keep the point.
    struct Localidade {
        Localidade() { QLocale::setDefault(QLocale(QStringLiteral("pt_BR"))); }
        ~Localidade() { QLocale::setDefault(QLocale::c()); }
    } virgula;
    frmOnLine j(link_, nullptr, banco->db());
    j.show();
    VistaOnLine::ckComm(j)->setChecked(true);
    ASSERT_TRUE(j.carregaLeitura(arquivo + QStringLiteral(".LON")));
    // The file's equipment is selected and nothing is asked of the device.
    EXPECT_FALSE(VistaOnLine::ckComm(j)->isChecked());
    EXPECT_EQ(VistaOnLine::cbEquip(j)->currentData().toStringList(),
              (QStringList{QStringLiteral("777"), QStringLiteral("KM8200R")}));
    EXPECT_TRUE(link().socketsFechados());
    EXPECT_EQ(VistaOnLine::rotulo(j, QStringLiteral("R1")), QStringLiteral("219,5"));
    EXPECT_EQ(VistaOnLine::rotulo(j, QStringLiteral("TOT0")), QStringLiteral("-0.850"));
    // The occurrence and maintenance grids (pages 5 and 6) show the file's.
    const auto* ocorrencias = VistaOnLine::grade(j, 4);
    const auto* manutencao = VistaOnLine::grade(j, 5);
    ASSERT_TRUE(ocorrencias && manutencao);
    ASSERT_EQ(ocorrencias->model()->rowCount(), 1);
    EXPECT_EQ(ocorrencias->model()->index(0, 0).data().toString(), QStringLiteral("07"));
    ASSERT_EQ(manutencao->model()->rowCount(), 1);
    EXPECT_EQ(manutencao->model()->index(0, 1).data().toLongLong(), 12);
    EXPECT_EQ(manutencao->model()->index(0, 2).data().toLongLong(), 34);
    // Loading has no side effect on the equipment's settings.
    ASSERT_TRUE(q.exec("SELECT X3 FROM EQUIP WHERE CODIGO = 5") && q.next());
    EXPECT_EQ(q.value(0).toInt(), -1);
    // Another extension is refused with a message of two lines, in the program's language.
    const struct {
        int lingua;
        const char* texto;
        const char* titulo;
    } recusas[] = {
        {0, "Arquivo inválido.\nSomente arquivos de Leitura On-Line (*.lon)", "Atenção"},
        {30000, "Archivo inválido.\nSolamente archivos de Lectura On-Line (*.lon)", "Atención"},
    };
    struct Portugues {
        ~Portugues() { modGeral::vgLingua = 0; }
    } portugues;
    for (const auto& r : recusas) {
        modGeral::vgLingua = r.lingua;
        dialogos->limpa();
        EXPECT_FALSE(j.carregaLeitura(arquivo + QStringLiteral(".txt")));
        ASSERT_EQ(dialogos->mostradas().size(), 1) << r.lingua;
        EXPECT_EQ(dialogos->mostradas()[0].texto, QString::fromUtf8(r.texto));
        EXPECT_EQ(dialogos->mostradas()[0].titulo, QString::fromUtf8(r.titulo));
        EXPECT_EQ(dialogos->mostradas()[0].icone, Dialogos::Critico);
    }
}

TEST_F(JanelaOnLine, FotosDaGuiaVisivelEDeTodasAsGuias)
{
    frmOnLine j(link_, nullptr, banco->db());
    j.resize(900, 600);
    j.show();
    j.tickAgora();
    VistaOnLine::abas(j)->setCurrentIndex(2);
    const QString pasta = banco->pasta();

    // The visible page only; the extension the user typed is replaced.
    EXPECT_EQ(j.fotoGuias(pasta + QStringLiteral("/guia.xyz"), false),
              QStringList{pasta + QStringLiteral("/guia.bmp")});
    EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("/guia2.bmp")));

    // Every page, one bitmap each, in tab order; the page shown before comes back.
    const QStringList todas = j.fotoGuias(pasta + QStringLiteral("/todas"), true);
    ASSERT_EQ(todas.size(), VistaOnLine::abas(j)->count());
    QList<QImage> fotos;
    for (int k = 0; k < todas.size(); ++k) {
        EXPECT_EQ(todas[k], pasta + QStringLiteral("/todas") + (k ? QString::number(k + 1) : QString())
                                + QStringLiteral(".bmp"));
        QImage img;
        ASSERT_TRUE(img.load(todas[k], "BMP")) << todas[k].toStdString();
        fotos.append(img);
    }
    EXPECT_EQ(VistaOnLine::abas(j)->currentIndex(), 2);
    EXPECT_EQ(VistaOnLine::paginas(j)->currentIndex(), 2);
    // Each picture shows its own page, not the one that was visible.
    EXPECT_NE(fotos[0], fotos[1]);
    EXPECT_EQ(fotos[2], QImage(pasta + QStringLiteral("/guia.bmp")));

    // A picture that cannot be written is reported, not counted.
    dialogos->limpa();
    EXPECT_TRUE(j.fotoGuias(pasta + QStringLiteral("/nao/existe/foto"), false).isEmpty());
    EXPECT_EQ(dialogos->mostradas().size(), 1);
}

// Rows of the picture holding a trace pixel (a colour, not the black background, the white
// of a chart never cleared nor the greys of the frame): last row - first row + 1.
int AlturaDoTraco(const QImage& figura)
{
    const QImage img = figura.convertToFormat(QImage::Format_RGB32);
    int primeira = -1, ultima = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* linha = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = linha[x];
            if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c))
                continue;
            if (primeira < 0)
                primeira = y;
            ultima = y;
            break;
        }
    }
    return primeira < 0 ? 0 : ultima - primeira + 1;
}

// Columns of the picture holding a trace pixel: last column - first column + 1.
int LarguraDoTraco(const QImage& figura)
{
    const QImage img = figura.convertToFormat(QImage::Format_RGB32);
    int primeira = -1, ultima = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y) {
            const QRgb c = img.pixel(x, y);
            if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c))
                continue;
            if (primeira < 0)
                primeira = x;
            ultima = x;
            break;
        }
    return primeira < 0 ? 0 : ultima - primeira + 1;
}

TEST_F(JanelaOnLine, OndasDoArquivoDesenhadasNosGraficos)
{
    const QString arquivo = banco->pasta() + QStringLiteral("/ondas");
    {
        frmOnLine j(link_, nullptr, banco->db());
        j.show();
        j.tickAgora();
        ASSERT_TRUE(j.salvaLeitura(NomeParaSalvar(arquivo)));
    }
    editaInstantaneo(arquivo + QStringLiteral(".LON"), [](Instantaneo& lido) {
        QList<double> seno;
        for (int i = 0; i < 120; ++i)
            seno.append(2048 + 1500 * std::sin(i * 2 * M_PI / 120));
        lido.ondas[0] = lido.ondas[4] = seno;
    });
    if (HasFatalFailure())
        return;
    frmOnLine j(link_, nullptr, banco->db());
    j.show();
    ASSERT_TRUE(j.carregaLeitura(arquivo + QStringLiteral(".LON")));
    // Only the waves the file holds are drawn, each over its own samples.
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(AlturaDoTraco(VistaOnLine::quadro(j, n)->grab().toImage()) > 0, n == 1 || n == 5) << n;
    // The 120 samples of a wave span the picture: read as fewer points of a longer chart,
    // the trace would stop short.
    EXPECT_GT(LarguraDoTraco(VistaOnLine::quadro(j, 1)->grab().toImage()) * 2, VistaOnLine::quadro(j, 1)->grab().toImage().width());
    EXPECT_TRUE(VistaOnLine::rotulo(j, QStringLiteral("onda1")).contains(QStringLiteral("Vac")));
}

TEST_F(JanelaOnLine, OndasDesenhadasComAAmplitudeDasAmostras)
{
    const QString arquivo = banco->pasta() + QStringLiteral("/amplitudes");
    frmOnLine j(link_, nullptr, banco->db());
    j.show();
    j.tickAgora();
    ASSERT_TRUE(j.salvaLeitura(NomeParaSalvar(arquivo)));
    VistaOnLine::abas(j)->setCurrentIndex(1);
    // One amplitude per chart, around the middle of the raw scale 0..4096.
    const double amplitudes[6] = {1500, 500, 0, 1000, 250, 2000};
    editaInstantaneo(arquivo + QStringLiteral(".LON"), [&amplitudes](Instantaneo& lido) {
        for (int n = 1; n <= 6; ++n) {
            QList<double>& seno = lido.ondas[size_t(n - 1)];
            for (int i = 0; i < 64; ++i)
                seno.append(std::round(2048 + amplitudes[n - 1] * std::sin(i * 2 * M_PI / 64)));
        }
    });
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(j.carregaLeitura(arquivo + QStringLiteral(".LON")));
    ASSERT_TRUE(j.tickAgora());
    for (int n = 1; n <= 6; ++n) {
        const QImage figura = VistaOnLine::quadro(j, n)->grab().toImage();
        ASSERT_GT(figura.height(), 50) << n;
        // 64 samples a wave: each chart draws them all, across its width.
        EXPECT_GT(LarguraDoTraco(figura) * 2, figura.width()) << n;
        // The vertical extent follows the peak-to-peak amplitude over the scale (with the
        // scale's headroom at most 10 %), give or take the line's width.
        const double a = amplitudes[n - 1];
        const double h = figura.height();
        const int altura = AlturaDoTraco(figura);
        EXPECT_GE(altura, int(2 * a / (4096 * 1.1) * h) - 1) << n;
        EXPECT_LE(altura, int(2 * a / 4096 * h) + 4) << n;
    }
}

TEST_F(JanelaOnLine, TitulosDasFasesSobreOsValores)
{
    frmOnLine j(link_, nullptr, banco->db());
    j.resize(1100, 560);
    j.show();
    j.tickAgora();
    QWidget* pagina = VistaOnLine::paginas(j)->widget(0);
    ASSERT_TRUE(pagina->isVisible());
    // Where a label's text is drawn, in the page's coordinates.
    const auto areaDoTexto = [pagina](const QLabel* l) {
        const QRect r = l->style()->itemTextRect(l->fontMetrics(), l->contentsRect(), int(l->alignment()), true,
                                                 l->text());
        return QRect(l->mapTo(pagina, r.topLeft()), r.size());
    };
    const struct {
        const char* fase;
        const char* valor;  // a label of the column and a text it shows
        const char* texto;
    } colunas[] = {{"R", "R1", "220.0"}, {"S", "S2", "50.00"}, {"T", "T0", "-0.800"}, {"TOT", "TOT4", "26.4"}};
    for (const auto& c : colunas) {
        QLabel* titulo = nullptr;
        for (QLabel* l : pagina->findChildren<QLabel*>())
            if (l->text() == QLatin1String(c.fase))
                titulo = l;
        auto* valor = pagina->findChild<QLabel*>(QStringLiteral("CpME_") + QLatin1String(c.valor));
        ASSERT_TRUE(titulo && valor) << c.fase;
        valor->setText(QLatin1String(c.texto));
        // The heading sits over the figures of its column.
        const QRect t = areaDoTexto(titulo), v = areaDoTexto(valor);
        EXPECT_GE(t.center().x(), v.left()) << c.fase;
        EXPECT_LE(t.center().x(), v.right()) << c.fase;
        EXPECT_LT(t.bottom(), v.top()) << c.fase;
    }
}

// The screen set up for each model as the cycle connects it (communication off): the pages
// it may show, the phase columns and waves of a single-phase device, the "Medidas X 3" box,
// the alarm button of a device whose alarm output can be commanded; nothing of the
// equipment shown before stays on screen.
TEST_F(JanelaOnLine, TelaPreparadaPorModelo)
{
    struct Caso {
        const char* ref;
        int familia, fase, saidas, alarmesP;
        int x3;
        QList<int> paginas;    // the page of each tab
        QList<int> semPagina;  // tabs that go back to page 1
        bool fasesST, ckX, ckXMarcado, alarme;
        // the page it opens on, the one before left on its last tab: the same page when the
        // new one has it among the first four, else page 1
        int aberta;
    };
    const Caso casos[] = {
        {"KM1100M", 1, 3, 0, 0, 0, {1, 2, 3, 4}, {1, 2}, true, false, false, false, 1},
        {"KM7800C", 3, 3, 0, 0, 0, {1, 2, 3, 4}, {1, 2, 3}, true, false, false, false, 1},
        {"KM2100M", 0, 1, 2, 1, -1, {1, 2, 3, 4, 5}, {}, false, true, true, true, 1},
        {"KM7600C", 0, 1, 0, 0, -1, {1, 2, 3, 4}, {}, false, true, false, false, 1},
        {"KM7300C", 0, 3, 16, 1, 0, {1, 2, 3, 4, 5, 6}, {}, true, false, false, false, 4},
        {"KM7200C", 0, 3, 4, 1, 0, {1, 2, 3, 4, 5, 6}, {}, true, false, false, true, 1},
        {"KM4300T", 0, 3, 0, 1, 0, {1, 2, 3, 4, 7}, {}, true, false, false, true, 1},
    };
    QSqlQuery q(banco->db());
    int codigo = 20;
    for (const Caso& c : casos) {
        q.prepare(QStringLiteral("UPDATE OR INSERT INTO DET_EQUIP (REF, TIPOEQUIP, FASE, SAIDAS, ALARMESP, CONSUMOS) "
                                 "VALUES (?, ?, ?, ?, ?, 'M') MATCHING (REF)"));
        for (const QVariant& v : {QVariant(QLatin1String(c.ref)), QVariant(c.familia), QVariant(c.fase), QVariant(c.saidas),
                                  QVariant(c.alarmesP)})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << c.ref;
        q.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, X3, LOCALIZACAO) "
                                 "VALUES (?, ?, ?, 'T', 1, ?, 'Sala 2')"));
        for (const QVariant& v : {QVariant(codigo), QVariant(QLatin1String(c.ref)), QVariant(QString::number(codigo)),
                                  QVariant(c.x3)})
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << c.ref;
        ++codigo;
    }
    // The digital inputs by their names, the unnamed one by its number.
    ASSERT_TRUE(q.exec("UPDATE EQUIP SET DESC_ED1 = 'Água fria' WHERE REF = 'KM4300T'"));
    // The four-channel series is not supervised here: it is not offered.
    ASSERT_TRUE(q.exec("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER) VALUES (30, 'KM4800T', '30', 'T', 1)"));
    Modelos::Releia(banco->db());
    frmOnLine j(link_, nullptr, banco->db());
    // The list by model, then serial.
    QStringList lista;
    for (int i = 0; i < VistaOnLine::cbEquip(j)->count(); ++i)
        lista << VistaOnLine::cbEquip(j)->itemData(i).toStringList().join(QLatin1Char('/'));
    EXPECT_EQ(lista.join(QLatin1Char(' ')).toStdString(),
              "20/KM1100M 22/KM2100M 26/KM4300T 25/KM7200C 24/KM7300C 23/KM7600C 21/KM7800C 777/KM8200R 888/KM9900Z");
    j.show();
    // The first equipment, read from a snapshot: its figures are on screen.
    const QString arquivo = banco->pasta() + QStringLiteral("/anterior");
    ASSERT_TRUE(j.tickAgora());
    ASSERT_TRUE(j.salvaLeitura(NomeParaSalvar(arquivo)));
    IniFile ini(arquivo + QStringLiteral(".LON"));
    ini.escreve(QStringLiteral("GRAND"), QStringLiteral("CpME_R-1"), QStringLiteral("219.5"));
    ASSERT_TRUE(ini.grava());
    ASSERT_TRUE(j.carregaLeitura(arquivo + QStringLiteral(".LON")));
    ASSERT_EQ(VistaOnLine::rotulo(j, QStringLiteral("R1")), QStringLiteral("219.5"));
    codigo = 20;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ref);
        const QString serie = QString::number(codigo++);
        int k = -1;
        for (int i = 0; i < VistaOnLine::cbEquip(j)->count(); ++i)
            if (VistaOnLine::cbEquip(j)->itemData(i).toStringList().value(0) == serie)
                k = i;
        ASSERT_GE(k, 0);
        VistaOnLine::cbEquip(j)->setCurrentIndex(k);
        emit VistaOnLine::cbEquip(j)->activated(k);
        ASSERT_TRUE(j.tickAgora());
        EXPECT_EQ(VistaOnLine::paginas(j)->currentIndex(), c.aberta - 1);
        EXPECT_EQ(VistaOnLine::abas(j)->tabData(VistaOnLine::abas(j)->currentIndex()).toInt(), c.aberta);
        EXPECT_TRUE(VistaOnLine::rotulo(j, QStringLiteral("R1")).isEmpty()) << "the previous equipment's figure stays";
        EXPECT_EQ(j.windowTitle(), TextoRes(4515) + QLatin1Char(' ') + serie + QStringLiteral(" - ") + QLatin1String(c.ref)
                                       + QStringLiteral(" (Sala 2)"));
        QList<int> paginas;
        for (int aba = 0; aba < VistaOnLine::abas(j)->count(); ++aba)
            paginas << VistaOnLine::abas(j)->tabData(aba).toInt();
        EXPECT_EQ(paginas, c.paginas);
        for (int aba = 0; aba < VistaOnLine::abas(j)->count(); ++aba) {
            VistaOnLine::abas(j)->setCurrentIndex(aba);
            const bool sem = c.semPagina.contains(aba);
            EXPECT_EQ(VistaOnLine::paginas(j)->currentIndex(), sem ? 0 : c.paginas.value(aba) - 1) << aba;
            EXPECT_EQ(VistaOnLine::abas(j)->currentIndex(), sem ? 0 : aba) << aba;
        }
        VistaOnLine::abas(j)->setCurrentIndex(0);
        EXPECT_EQ(j.findChild<QLabel*>(QStringLiteral("CpME_S1"))->isVisible(), c.fasesST);
        EXPECT_EQ(j.findChild<QLabel*>(QStringLiteral("CpME_TOT4"))->isVisible(), c.fasesST);
        EXPECT_EQ(j.findChild<QCheckBox*>(QStringLiteral("ckX"))->isEnabled(), c.ckX);
        EXPECT_EQ(j.findChild<QCheckBox*>(QStringLiteral("ckX"))->isChecked(), c.ckXMarcado);
        EXPECT_EQ(j.findChild<QWidget*>(QStringLiteral("botAlarme"))->isEnabled(), c.alarme);
        if (c.paginas.contains(7)) {
            EXPECT_EQ(j.findChild<QLabel*>(QStringLiteral("lbEd(0)"))->text(), QStringLiteral("Água fria"));
            EXPECT_EQ(j.findChild<QLabel*>(QStringLiteral("lbEd(1)"))->text(), TextoRes(390));
        }
        VistaOnLine::abas(j)->setCurrentIndex(VistaOnLine::abas(j)->count() - 1);
    }
    // The last one's box ticked: stored in its row, and in its snapshots.
    QCheckBox* ckX = j.findChild<QCheckBox*>(QStringLiteral("ckX"));
    VistaOnLine::cbEquip(j)->setCurrentIndex(VistaOnLine::cbEquip(j)->findText(QStringLiteral("22"), Qt::MatchStartsWith));
    emit VistaOnLine::cbEquip(j)->activated(VistaOnLine::cbEquip(j)->currentIndex());
    ASSERT_TRUE(j.tickAgora());
    ASSERT_TRUE(ckX->isChecked());
    ckX->click();
    EXPECT_EQ(coluna("SELECT X3 FROM EQUIP WHERE CODIGO = 22").toInt(), 0);
    ASSERT_TRUE(j.salvaLeitura(NomeParaSalvar(arquivo)));
    EXPECT_FALSE(CarregaInstantaneo(arquivo + QStringLiteral(".LON"))->ckX);
    ckX->click();
    EXPECT_EQ(coluna("SELECT X3 FROM EQUIP WHERE CODIGO = 22").toInt(), -1);
    ASSERT_TRUE(j.salvaLeitura(NomeParaSalvar(arquivo)));
    EXPECT_TRUE(CarregaInstantaneo(arquivo + QStringLiteral(".LON"))->ckX);
}

}  // namespace
