// Documents read from a real embedded database: the selection bound, the snapshot kept
// per document, failures reported with the statement.
#include "Apoio.h"
#include "BancoTeste.h"
#include "LayoutRelatorio.h"
#include "Textos.h"
#include "frmCRPreview.h"

#include "DialogoImpressao.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QSpinBox>
#include <QSqlError>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtMath>
#include <QSet>
#include <QSqlQuery>

namespace {

// What the preview shows: the page drawn at the zoom, the page number in its box, the count
// of pages beside it.
QWidget* PaginaDesenhada(frmCRPreview& janela)
{
    auto* rolagem = janela.findChild<QScrollArea*>();
    return rolagem ? rolagem->widget() : nullptr;
}

bool Deitada(frmCRPreview& janela) { return PaginaDesenhada(janela)->width() > PaginaDesenhada(janela)->height(); }

int PaginaNaCaixa(frmCRPreview& janela) { return janela.findChild<QSpinBox*>(QStringLiteral("numPagina"))->value(); }

// The count of pages once the last one was asked for ("/ 12"; "/ 12+" while the pages are
// still being laid out reads 0).
int TotalDePaginas(frmCRPreview& janela)
{
    janela.findChild<QToolButton*>(QStringLiteral("botUltima"))->click();
    const QString t = janela.findChild<QLabel*>(QStringLiteral("lblTotalPaginas"))->text();
    return t.startsWith(QStringLiteral("/ ")) ? t.mid(2).toInt() : 0;
}

void Clica(frmCRPreview& janela, const char* botao)
{
    janela.findChild<QToolButton*>(QString::fromLatin1(botao))->click();
}

class DocumentoBanco : public TesteComBanco {
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        ASSERT_TRUE(banco->ok()) << banco->erro().toStdString();
        executa("CREATE TABLE MOTOR_MEDIDAS (COD_EQUIP INTEGER, DATA TIMESTAMP, VALOR NUMERIC(15,2), "
                "CLIENTE VARCHAR(60))");
    }
    void executa(const char* sql)
    {
        QSqlQuery q(banco->db());
        ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
    }
    // `n` rows of one equipment on 2026-03-01 from 00:00, a minute apart, value = base + i.
    void preenche(int equip, int n, double base, const QString& cliente = {})
    {
        QSqlDatabase db = banco->db();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO MOTOR_MEDIDAS (COD_EQUIP, DATA, VALOR, CLIENTE) VALUES (?, ?, ?, ?)"));
        for (int i = 0; i < n; ++i) {
            q.addBindValue(equip);
            q.addBindValue(QDateTime(QDate(2026, 3, 1), QTime(0, 0)).addSecs(60 * i));
            q.addBindValue(base + i);
            q.addBindValue(cliente);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        db.commit();
    }
    static motor::SelecaoRegistros Dia(int equip)
    {
        return {equip, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)),
                std::nullopt};
    }
};

QString TotalDe(motor::Documento& doc)
{
    const QStringList t = TextosEmOrdem(doc.pagina(doc.totalPaginas() - 1));
    const qsizetype k = t.indexOf(QStringLiteral("Total:"));
    return k >= 0 ? t.value(k + 1) : QString();
}

TEST_F(DocumentoBanco, SelecaoTipadaLigadaAoSqlDoLayout)
{
    preenche(1, 10, 1);
    preenche(2, 5, 100);
    auto r = AbreTeste();
    ASSERT_TRUE(r);
    r->defineSelecao(Dia(1));
    motor::ErroDados e;
    auto doc = r->leDados(banco->db(), &e);
    ASSERT_TRUE(doc) << e.descricao.toStdString();
    EXPECT_EQ(doc->registrosLidos(), 10);
    EXPECT_EQ(TotalDe(*doc), QStringLiteral("55,00"));

    r->defineSelecao(Dia(3));
    doc = r->leDados(banco->db(), &e);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->registrosLidos(), 0);
}

TEST_F(DocumentoBanco, DoisDocumentosDoMesmoCodigoGuardamSuasLinhas)
{
    preenche(1, 10, 1);
    auto r1 = AbreTeste();
    r1->defineSelecao(Dia(1));
    auto primeiro = r1->leDados(banco->db());
    ASSERT_TRUE(primeiro);
    primeiro->pagina(0);

    // The work table is emptied and filled again for a second run of the same code.
    executa("DELETE FROM MOTOR_MEDIDAS");
    preenche(1, 4, 1000);
    auto r2 = AbreTeste();
    r2->defineSelecao(Dia(1));
    auto segundo = r2->leDados(banco->db());
    ASSERT_TRUE(segundo);

    // Both re-paginated (a printer set-up, a zoom): each keeps its own rows.
    for (auto* d : {primeiro.get(), segundo.get()})
        d->defineOrientacao(motor::Orientacao::Paisagem);
    EXPECT_EQ(primeiro->registrosLidos(), 10);
    EXPECT_EQ(TotalDe(*primeiro), QStringLiteral("55,00"));
    EXPECT_EQ(segundo->registrosLidos(), 4);
    EXPECT_EQ(TotalDe(*segundo), QStringLiteral("4006,00"));
    // A formula changed on the report after the reading does not reach its document.
    r1->defineLiteral(QStringLiteral("Titulo"), QStringLiteral("Outro"));
    EXPECT_TRUE(TextosEmOrdem(primeiro->pagina(0)).contains(QStringLiteral("Medidas")));
}

TEST_F(DocumentoBanco, ConsultaPreparadaComValoresLigados)
{
    const QString cliente = QStringLiteral("O'Brien'+{@X}");
    preenche(1, 3, 1, cliente);
    preenche(1, 2, 50, QStringLiteral("Outro"));
    auto r = AbreTeste();
    motor::Consulta c;
    c.sql = QStringLiteral("SELECT DATA, VALOR FROM MOTOR_MEDIDAS WHERE CLIENTE = :cli ORDER BY DATA");
    c.nomeados.insert(QStringLiteral(":cli"), cliente);
    ASSERT_TRUE(r->defineConsulta(QStringLiteral("medidas"), c));
    auto doc = r->leDados(banco->db());
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->registrosLidos(), 3);
    EXPECT_EQ(TotalDe(*doc), QStringLiteral("6,00"));
}

struct CasoFalha {
    const char* nome;
    const char* sql;
};

class FalhaDeLeitura : public DocumentoBanco, public ::testing::WithParamInterface<CasoFalha> {};

TEST_P(FalhaDeLeitura, DizConjuntoEConsulta)
{
    auto r = AbreTeste();
    motor::Consulta c;
    c.sql = QString::fromUtf8(GetParam().sql);
    r->defineConsulta(QStringLiteral("Medidas"), c);
    motor::ErroDados e;
    EXPECT_FALSE(r->leDados(banco->db(), &e));
    EXPECT_EQ(e.conjunto, QStringLiteral("Medidas"));
    EXPECT_EQ(e.sql, c.sql);
    EXPECT_FALSE(e.descricao.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Casos, FalhaDeLeitura,
                         ::testing::Values(CasoFalha{"TabelaInexistente", "SELECT DATA, VALOR FROM NAO_EXISTE"},
                                           CasoFalha{"ColunaAusente", "SELECT DATA FROM MOTOR_MEDIDAS"},
                                           CasoFalha{"Sintaxe", "SELEC DATA, VALOR FROM MOTOR_MEDIDAS"}),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(DocumentoBanco, PreviewMostraPrimeiraPaginaEm100PorCento)
{
    preenche(1, 300, 1);
    frmCRPreview janela;
    janela.pReport = AbreTeste();
    janela.pReport->defineSelecao(Dia(1));
    janela.pNomeRel = QStringLiteral("MOTOR_TESTE");
    ASSERT_TRUE(janela.DisparaRelatorio(banco->db()));
    EXPECT_EQ(janela.property("vgCaracteristica").toInt(), 7);
    auto* zoom = janela.findChild<QComboBox*>(QStringLiteral("comboZoom"));
    ASSERT_TRUE(zoom && PaginaDesenhada(janela));
    EXPECT_EQ(zoom->currentText(), QStringLiteral("100 %"));
    // an A4 page standing, at its size in millimetres on this screen
    const double pontosPorMm = PaginaDesenhada(janela)->logicalDpiX() / 25.4;
    EXPECT_EQ(PaginaDesenhada(janela)->size(), QSize(qCeil(210 * pontosPorMm), qCeil(297 * pontosPorMm)));
    EXPECT_EQ(PaginaNaCaixa(janela), 1);
    Clica(janela, "botProxima");
    Clica(janela, "botProxima");
    EXPECT_EQ(PaginaNaCaixa(janela), 3);
    janela.irParaPagina(10000);
    const int ultima = PaginaNaCaixa(janela);
    EXPECT_EQ(TotalDePaginas(janela), ultima);
    EXPECT_GT(ultima, 3);
    Clica(janela, "botProxima");
    EXPECT_EQ(PaginaNaCaixa(janela), ultima);
    Clica(janela, "botPrimeira");
    EXPECT_EQ(PaginaNaCaixa(janela), 1);

    // The page stays as the layout has it whatever the printer set-up does: neither the
    // report's name nor the set-up's call changes it.
    janela.pNomeRel = QStringLiteral("MED1");
    QMetaObject::invokeMethod(&janela, "CnfPrint");
    EXPECT_FALSE(Deitada(janela));
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

// Every layout the program carries previews in the orientation its own file gives (read
// here from the file itself), on a page of that shape, and keeps it through the printer
// set-up's call.
TEST_F(DocumentoBanco, CadaLayoutNaOrientacaoDoSeuArquivo)
{
    ASSERT_TRUE(AbreTeste());  // the layouts' resource is loaded
    const QStringList arquivos = QDir(QStringLiteral(":/relatorios")).entryList({QStringLiteral("*.json")});
    ASSERT_FALSE(arquivos.isEmpty());
    for (const QString& arquivo : arquivos) {
        const std::string nome = arquivo.toStdString();
        QFile f(QStringLiteral(":/relatorios/") + arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
        const QString texto = QJsonDocument::fromJson(f.readAll()).object().value(u"orientacao").toString();
        ASSERT_TRUE(texto == QLatin1String("paisagem") || texto == QLatin1String("retrato")) << nome;
        const bool paisagem = texto == QLatin1String("paisagem");

        frmCRPreview janela;
        motor::ErroAbertura erro;
        janela.pReport = motor::Relatorio::Abre(QFileInfo(arquivo).completeBaseName(), &erro);
        ASSERT_TRUE(janela.pReport) << nome << ": " << erro.mensagem.toStdString();
        // one row in every data set, with the columns the layout declares and reads
        const motor::Layout& layout = janela.pReport->layout();
        for (const motor::Conjunto& c : layout.conjuntos) {
            QSet<QString> colunas = janela.pReport->colunasUsadas(c.alias);
            for (const QString& d : c.colunas)
                colunas.insert(d);
            motor::Linhas l;
            l.colunas = colunas.values();
            l.colunas.sort();
            l.linhas << QVariantList(l.colunas.size(), 0);
            ASSERT_TRUE(janela.pReport->defineLinhas(c.alias, l)) << nome;
        }
        ASSERT_TRUE(janela.DisparaRelatorio(banco->db())) << nome;
        EXPECT_EQ(Deitada(janela), paisagem) << nome;
        QMetaObject::invokeMethod(&janela, "CnfPrint");
        EXPECT_EQ(Deitada(janela), paisagem) << nome;
    }
    EXPECT_TRUE(dialogos->mostradas().isEmpty());
}

TEST_F(DocumentoBanco, PreviewSemRegistrosAvisaComAFaixa)
{
    frmCRPreview janela;
    janela.pReport = AbreTeste();
    janela.pReport->defineSelecao(Dia(1));
    janela.pReport->defineTitulo(QStringLiteral("Medidas"));
    janela.vgTextoFaixa = QStringLiteral("01/03/2026 a 01/03/2026");
    EXPECT_FALSE(janela.DisparaRelatorio(banco->db()));
    ASSERT_EQ(dialogos->mostradas().size(), 1);
    const Dialogos::Mensagem& m = dialogos->mostradas().first();
    EXPECT_EQ(m.texto, TextoRes(5565) + QStringLiteral("\n\n01/03/2026 a 01/03/2026"));
    EXPECT_EQ(m.titulo, QStringLiteral("Medidas"));
    EXPECT_EQ(m.icone, Dialogos::Exclamacao);
}

TEST_F(DocumentoBanco, PreviewComConsultaQuebradaMostraErroEConsulta)
{
    frmCRPreview janela;
    janela.pReport = AbreTeste();
    motor::Consulta c;
    c.sql = QStringLiteral("SELECT DATA, VALOR FROM NAO_EXISTE");
    janela.pReport->defineConsulta(QStringLiteral("Medidas"), c);
    EXPECT_FALSE(janela.DisparaRelatorio(banco->db()));
    ASSERT_EQ(dialogos->mostradas().size(), 2);
    EXPECT_TRUE(dialogos->mostradas()[0].texto.startsWith(TextoRes(198)));
    EXPECT_EQ(dialogos->mostradas()[1].texto, TextoRes(203) + u'\n' + c.sql);
    EXPECT_EQ(dialogos->mostradas()[1].icone, Dialogos::Critico);
}

int PaginasDoPdf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    if (!p.waitForFinished(30000))
        return -1;
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (l.startsWith(QStringLiteral("Pages:")))
            return l.mid(6).trimmed().toInt();
    return -1;
}

TEST_F(DocumentoBanco, PreviewNaAreaMdiImprimeTodasAsPaginas)
{
    preenche(1, 150, 1);
    QMainWindow principal;
    auto* mdi = new QMdiArea(&principal);
    principal.setCentralWidget(mdi);
    principal.resize(1000, 700);
    principal.show();
    auto* janela = new frmCRPreview(&principal);
    janela->pReport = AbreTeste();
    janela->pReport->defineSelecao(Dia(1));
    ASSERT_TRUE(janela->DisparaRelatorio(banco->db()));
    frmCRPreview::MostraNaPrincipal(janela, &principal);
    ASSERT_EQ(mdi->subWindowList().size(), 1);
    EXPECT_EQ(mdi->subWindowList().first()->widget(), janela);
    EXPECT_EQ(janela->findChild<QComboBox*>(QStringLiteral("comboZoom"))->currentText(), QStringLiteral("100 %"));
    const int total = TotalDePaginas(*janela);
    ASSERT_GT(total, 1);

    // Printing goes through the print dialog; here printing to a file.
    QTemporaryDir dir;
    const QString impresso = dir.filePath(QStringLiteral("impresso.pdf"));
    {
        RespondeImpressao impressao(impresso);
        EXPECT_TRUE(janela->imprime());
        EXPECT_EQ(impressao.abertos, 1);
    }
    const QString salvo = dir.filePath(QStringLiteral("salvo.pdf"));
    EXPECT_TRUE(janela->salvaPdf(salvo));
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    EXPECT_EQ(PaginasDoPdf(impresso), total);
    EXPECT_EQ(PaginasDoPdf(salvo), total);
}

}  // namespace
