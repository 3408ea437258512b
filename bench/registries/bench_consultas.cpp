// Figures of the register query grids over paged rows on an embedded database:
// MEDIDAS and CH with one equipment holding 10^4, 10^5 and 10^6 rows (two more equipment
// in the same tables), each size measured in a process of its own so that its peak
// memory can be compared: open and first screen, jump to the last row, the count,
// a walk over every row (as the tools do on a filtered grid), the total tool, the export to
// a file and the listing to a PDF beside the engine's own read of the same rows (the
// listing also beside Qt's PDF writer drawing the same lines), and a sort by a column. The listing runs up to
// 100,000 rows (Qt's PDF writer draws some 2,500 MEDIDAS and 700 full CH lines a second:
// 10^6 rows would take the better part of an hour); QUELMAR_BENCH_LISTAGEM=1 runs it at
// every size.
//   bench_consultas [linhas ...]          (default 10000 100000 1000000)
#include "Banco.h"
#include "DialogoImpressao.h"
#include "BancoBench.h"
#include "Dialogos.h"
#include "Estrutura.h"
#include "FerramentasGrade.h"
#include "Globais.h"
#include "GradeTabela.h"
#include "ListagemGrade.h"
#include "Recordset.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrinter>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <cstdio>

namespace {

constexpr int kOutros = 50000;  // rows of each of the two other equipment

// Rows made by the engine itself, one statement per table and equipment.
void Gera(QSqlDatabase db, const QString& tabela, int equip, int linhas)
{
    const QString colunas = tabela == QLatin1String("CH")
                                ? QStringLiteral("CHV_TR, CHV_TS, CHV_TT")
                                : QStringLiteral("CODIGO, TP, VR, CR");
    const QString valores = tabela == QLatin1String("CH")
                                ? QStringLiteral("MOD(:I, 97) / 10.0, MOD(:I, 89) / 10.0, MOD(:I, 83) / 10.0")
                                : QStringLiteral("'01', MOD(:I, 1000), 220 + MOD(:I, 13), MOD(:I * 7, 501) / 10.0");
    QSqlQuery q(db);
    db.transaction();
    const bool ok = q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                          "WHILE (I < %1) DO BEGIN "
                                          "INSERT INTO %2 (COD_EQUIP, CLIENTE, DATA, %3) VALUES (%4, 'C01', "
                                          "DATEADD(15 * :I MINUTE TO TIMESTAMP '1990-01-01 00:00:00'), %5); "
                                          "I = I + 1; END END")
                               .arg(linhas).arg(tabela, colunas).arg(equip).arg(valores));
    if (!ok) {
        std::fprintf(stderr, "rows not made: %s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
    db.commit();
}

int Cria(const QString& caminho, int linhas)
{
    modGeral::vgServidorBanco.clear();
    modGeral::vgCaminhoBanco = caminho;
    QString motivo;
    if (!CriaBancoFDB(&motivo)) {
        std::fprintf(stderr, "creation failed: %s\n", qPrintable(motivo));
        return 1;
    }
    QSqlDatabase db = ConectaBench(caminho);
    if (!ExecutaAdaptacao(db, ScriptFonte(), QStringLiteral("000.000.000"), true, nullptr).completo) {
        std::fprintf(stderr, "structure script failed\n");
        return 1;
    }
    QElapsedTimer t;
    t.start();
    for (const QString& tabela : {QStringLiteral("MEDIDAS"), QStringLiteral("CH")}) {
        Gera(db, tabela, 2, kOutros);
        Gera(db, tabela, 1, linhas);
        Gera(db, tabela, 3, kOutros);
    }
    std::printf("  made %d rows of equipment 1 and %d of two others in MEDIDAS and CH: %.1f s\n", linhas, kOutros,
                Ms(t) / 1000);
    db = QSqlDatabase();
    FechaBanco();
    return 0;
}

int Mede(const QString& caminho, const QString& tabela, int linhas)
{
    QSqlDatabase db = ConectaBench(caminho);
    const QVariantList parametros{1, QDateTime(QDate(1989, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0))};
    Recordset rs;
    GradeTabela grade;
    grade.resize(1000, 700);
    QElapsedTimer t;
    t.start();
    if (!rs.OpenPaginado(db, tabela, QStringLiteral("COD_EQUIP = ? AND DATA BETWEEN ? AND ?"), parametros)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(rs.UltimoErro().text()));
        return 1;
    }
    const double abre = Ms(t);
    grade.defineDados(&rs);
    grade.show();
    grade.viewport()->repaint();
    QApplication::processEvents();
    const double primeiras = Ms(t);

    t.restart();
    rs.MoveLast();
    const QVariant ultima = rs.Valor(QStringLiteral("DATA"));
    const double fim = Ms(t);

    t.restart();
    const qint64 contagem = rs.RecordCount();
    const double conta = Ms(t);

    t.restart();
    grade.MostraAtual();
    grade.viewport()->repaint();
    QApplication::processEvents();
    const double gradeFim = Ms(t);

    t.restart();
    double soma = 0;
    const QString somada = tabela == QLatin1String("CH") ? QStringLiteral("CHV_TR") : QStringLiteral("TP");
    const int tp = rs.IndiceCampo(somada);
    const qint64 visitadas = PercorreLinhas(rs, [&](qint64) {
        soma += rs.Valor(tp).toDouble();
        return true;
    });
    const double percorre = Ms(t);

    // The export tool over every row, to a file, beside the engine's own read of the same
    // rows in the same order (the ratio is what compares between runs and machines). In
    // turns, twice each, so that both find the file as warm: the best of each.
    const long picoAntes = PicoKb();
    {
        // the high-water mark starts again from what the process holds now
        QFile marca(QStringLiteral("/proc/self/clear_refs"));
        if (marca.open(QIODevice::WriteOnly))
            marca.write("5");
    }
    const QString chave = tabela == QLatin1String("CH") ? QStringLiteral("COD_EQUIP, DATA")
                                                         : QStringLiteral("COD_EQUIP, DATA, CODIGO");
    const QString mesmas = QStringLiteral("SELECT * FROM %1 WHERE COD_EQUIP = ? AND DATA BETWEEN ? AND ? ORDER BY %2")
                               .arg(tabela, chave);
    ResultadoExportacao exportados;
    double exporta = 1e18, leitura = 1e18;
    qint64 lidas = 0, bytes = 0;
    for (int volta = 0; volta < 2; ++volta) {
        double ms = 0;
        lidas = direto::LeTudo(db, mesmas, parametros, &ms);
        leitura = std::min(leitura, ms);
        QTemporaryFile arquivo;
        if (!arquivo.open()) {
            std::fprintf(stderr, "no temporary file\n");
            return 1;
        }
        t.restart();
        exportados = GravaTxt(grade, arquivo, nullptr);
        exporta = std::min(exporta, Ms(t));
        bytes = arquivo.size();
    }
    const long picoExporta = PicoKb();

    // The listing of every row to a PDF (the grid's print command, less the time in the
    // printer dialog), beside the same engine read: the read, the line texts and the drawing.
    // The total tool over the same column (the grid's rows read from the engine).
    for (int k = 0; k < grade.ContaColunas(); ++k)
        if (grade.Coluna(k).campo.compare(somada, Qt::CaseInsensitive) == 0)
            grade.DefineSelecaoColunas(k, k);
    t.restart();
    const ResultadoTotal totalizado = SomaColuna(grade, nullptr);
    const double totaliza = Ms(t);
    grade.DefineSelecaoColunas(-1, -1);

    ResultadoListagem listados;
    double lista = 0;
    // The listing's first pass alone, without drawing: every row read from the engine and
    // the widths of the columns measured from their texts.
    t.restart();
    const ListagemGrade medida(grade);
    const double mede = Ms(t);
    const bool comListagem = linhas <= 100000 || qEnvironmentVariableIntValue("QUELMAR_BENCH_LISTAGEM") == 1;
    if (comListagem) {
        QTemporaryFile pdf(QDir::temp().filePath(QStringLiteral("listagem-XXXXXX.pdf")));
        if (!pdf.open()) {
            std::fprintf(stderr, "no temporary file\n");
            return 1;
        }
        // The print command, its printer the PDF file typed in the print dialog; the time
        // the dialog stays up is not the listing's.
        RespondeImpressao impressao(pdf.fileName());
        QElapsedTimer dialogo;
        double noDialogo = 0;
        impressao.aoAbrir = [&dialogo](QDialog&) { dialogo.start(); };
        impressao.aoConfirmar = [&] { noDialogo = Ms(dialogo); };
        t.restart();
        listados = ImprimeListagem(grade, tabela, nullptr);
        lista = Ms(t) - noDialogo;
    }
    const long picoLista = PicoKb();

    // Its reference: Qt's PDF writer drawing the same lines on the same pages in the same
    // font, the texts made before the clock (the listing's lines of the grid's rows, page
    // by page as the listing breaks them): no listing can pass that.
    double desenho = 0;
    qint64 desenhadas = 0;
    if (comListagem) {
        const ListagemGrade l(grade);
        QStringList linhasTexto;
        linhasTexto.reserve(int(contagem));
        PercorreLinhas(rs, [&](qint64) {
            linhasTexto << l.linhaRegistro(rs);
            return true;
        });
        QTemporaryFile pdf(QDir::temp().filePath(QStringLiteral("referencia-XXXXXX.pdf")));
        if (!pdf.open())
            return 1;
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf.fileName());
        impressora.setPageOrientation(l.orientacao());
        const QString cabecalho = l.linhaCabecalho();
        t.restart();
        QPainter p(&impressora);
        const QFont fonte = ListagemGrade::fonte();
        const QFontMetrics fm(fonte, &impressora);
        const int altura = p.viewport().height();
        int y = altura;  // a page header first
        for (const QString& linha : linhasTexto) {
            if (y + fm.height() > altura) {
                if (desenhadas > 0)
                    impressora.newPage();
                p.setFont(ListagemGrade::fonte(8.25, true));
                p.drawText(0, fm.ascent(), cabecalho);
                p.setFont(fonte);
                y = 4 * fm.height();
            }
            p.drawText(0, y + fm.ascent(), linha);
            y += fm.height();
            ++desenhadas;
        }
        p.end();
        desenho = Ms(t);
    }

    t.restart();
    rs.Sort(QStringLiteral("DATA DESC"));
    grade.Religa();
    grade.viewport()->repaint();
    QApplication::processEvents();
    const double ordena = Ms(t);

    std::printf("  %-7s %8d rows: open and first screen %.1f ms (goal < 300, open %.1f); jump to the last row %.1f ms "
                "(goal < 1000, last %s); count %.1f ms (%lld); grid to the end with the count %.1f ms; walk of every "
                "row %.0f ms (%lld rows); sort by DATA DESC and first screen %.1f ms; peak RSS %ld kB\n",
                qPrintable(tabela), linhas, primeiras, abre, fim, qPrintable(ultima.toDateTime().toString(Qt::ISODate)), conta,
                static_cast<long long>(contagem), gradeFim, percorre, static_cast<long long>(visitadas), ordena,
                PicoKb());
    std::printf("  %-7s %8d rows: the total tool over every row %.0f ms, %.0f rows/s: %.2fx the engine's read (sum %s the "
                "grid walk's)\n",
                qPrintable(tabela), linhas, totaliza, contagem / (totaliza / 1000), (contagem / totaliza) / (lidas / leitura),
                totalizado.feito && totalizado.total == soma ? "equal to" : "NOT EQUAL to");
    std::printf("  %-7s %8d rows: the listing's measuring pass over every row (%d columns) %.0f ms, %.0f rows/s: %.2fx the "
                "engine's read\n",
                qPrintable(tabela), linhas, int(medida.colunas().size()), mede, contagem / (mede / 1000),
                (contagem / mede) / (lidas / leitura));
    std::printf("  %-7s %8d rows: export to a file %lld rows, %.1f MiB, %.0f ms, %.0f rows/s; the engine's read of the "
                "same rows %lld, %.0f ms, %.0f rows/s: %.2fx (goal >= 0.5x); peak RSS %ld kB before them, %ld kB "
                "during them\n",
                qPrintable(tabela), linhas, static_cast<long long>(exportados.gravados), bytes / 1048576.0,
                exporta, exportados.gravados / (exporta / 1000), static_cast<long long>(lidas), leitura,
                lidas / (leitura / 1000), (exportados.gravados / exporta) / (lidas / leitura), picoAntes, picoExporta);
    if (comListagem)
        std::printf("  %-7s %8d rows: listing to a PDF %lld rows, %d pages, %.0f ms, %.0f rows/s%s; Qt's PDF writer drawing "
                "the same lines made beforehand %lld, %.0f ms, %.0f rows/s: %.2fx; the engine's read alone %.2fx; "
                "peak RSS %ld kB\n",
                qPrintable(tabela), linhas, static_cast<long long>(listados.registros), listados.paginas, lista,
                listados.registros / (lista / 1000), listados.impresso ? "" : " (NOT PRINTED)",
                static_cast<long long>(desenhadas), desenho, desenhadas / (desenho / 1000),
                (listados.registros / lista) / (desenhadas / desenho), (listados.registros / lista) / (lidas / leitura),
                picoLista);
    std::fflush(stdout);
    grade.defineDados(nullptr);
    rs.Close();
    db = QSqlDatabase();
    FechaBanco();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;

    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("cria"))
        return Cria(args.value(2), args.value(3).toInt());
    if (args.value(1) == QLatin1String("mede"))
        return Mede(args.value(2), args.value(3), args.value(4).toInt());

    QList<int> tamanhos;
    for (int i = 1; i < args.size(); ++i)
        tamanhos << args[i].toInt();
    if (tamanhos.isEmpty())
        tamanhos = {10000, 100000, 1000000};
    auto filho = [&](const QStringList& a) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), a);
        p.waitForFinished(-1);
        return p.exitCode() == 0;
    };
    for (int n : tamanhos) {
        const QString arquivo = ambiente.arquivo(QStringLiteral("consultas_%1.fdb").arg(n));
        std::printf("%d rows:\n", n);
        std::fflush(stdout);
        if (!filho({QStringLiteral("cria"), arquivo, QString::number(n)}))
            return 1;
        for (const QString& tabela : {QStringLiteral("MEDIDAS"), QStringLiteral("CH")})
            if (!filho({QStringLiteral("mede"), arquivo, tabela, QString::number(n)}))
                return 1;
        QFile::remove(arquivo);
    }
    return 0;
}
