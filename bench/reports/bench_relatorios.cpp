// Figures of the report engine over a year of one-minute measurement rows (525,600; or as
// many as asked, from 2025-01-01 on, all of them in the report) of one equipment in MEDIDAS, in a measurement-like layout (day groups with averages,
// maxima and sums, landscape): the snapshot read, the first page, the whole pagination,
// a PDF of 1,000 pages and the peak memory. The snapshot reads (the layout's columns, and
// every column of MEDIDAS) are printed beside the engine's own read of the same query in
// the same run, a minimal loop on the client library: only that ratio is comparable
// between runs, the disk's speed swings. Beside the rows' store (ArmazemLinhas.h) the
// process's resident memory and its peak, and what went to the rows' temporary file.
//   bench_relatorios [rows] [--so-leitura] [--teto-mb N]
//     (default 525600 rows; --so-leitura: reads only; --teto-mb: the rows' ceiling in MB)
#include "BancoBench.h"
#include "MemoriaProcesso.h"
#include "Relatorio.h"
#include "shell/Configuracao.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// The raw string needs its J delimiter because the JSON contains a closing parenthesis followed by
// a quote, which would end a plain one. Header, group footer, detail and report footer repeat the
// same x positions to keep the columns aligned, and the rule and the page number both end at x =
// 277. The query must stay ordered by DATA: the group key is the day, such as 2025/03/09, and
// unordered rows would split a day into several groups. FAIXA is a fixed text and does not follow
// the row count.
const char* kLayout = R"J({
  "codigo": "BENCH_MED", "titulo": "Medidas", "orientacao": "paisagem",
  "conjuntos": [{"alias": "Medidas",
    "sql": "SELECT DATA, VR, VS, VT, CR, CS, CT, DEM_ATIVA FROM MEDIDAS WHERE COD_EQUIP = :equip AND DATA BETWEEN :inicio AND :fim ORDER BY DATA"}],
  "formulas": [
    {"nome": "Grupo", "formula": "ToText({Medidas.DATA}, 'yyyy/MM/dd')"},
    {"nome": "CabGrupo", "formula": "'DATA: ' + ToText({Medidas.DATA}, 'dd/MM/yyyy')"},
    {"nome": "FAIXA", "literal": "01/01/2025 a 31/12/2025."}],
  "relatorio": {"conjunto": "Medidas",
    "cabecalhoPagina": {"altura": 12, "elementos": [
      {"tipo": "texto", "x": 0, "y": 0, "largura": 200, "altura": 5, "formula": "{@FAIXA}"},
      {"tipo": "texto", "x": 0, "y": 6, "largura": 35, "altura": 5, "texto": "Data/hora"},
      {"tipo": "texto", "x": 40, "y": 6, "largura": 25, "altura": 5, "texto": "VR", "alinhamento": "direita"},
      {"tipo": "texto", "x": 70, "y": 6, "largura": 25, "altura": 5, "texto": "VS", "alinhamento": "direita"},
      {"tipo": "texto", "x": 100, "y": 6, "largura": 25, "altura": 5, "texto": "VT", "alinhamento": "direita"},
      {"tipo": "texto", "x": 130, "y": 6, "largura": 25, "altura": 5, "texto": "CR", "alinhamento": "direita"},
      {"tipo": "texto", "x": 160, "y": 6, "largura": 25, "altura": 5, "texto": "FP", "alinhamento": "direita"},
      {"tipo": "texto", "x": 190, "y": 6, "largura": 30, "altura": 5, "texto": "Demanda", "alinhamento": "direita"},
      {"tipo": "linha", "x1": 0, "y1": 11.5, "x2": 277, "y2": 11.5}]},
    "grupos": [{"nome": "Dia", "chave": "{@Grupo}",
      "cabecalho": {"altura": 5, "elementos": [{"tipo": "texto", "x": 0, "y": 0, "largura": 80, "altura": 5, "formula": "{@CabGrupo}", "negrito": true}]},
      "rodape": {"altura": 5, "elementos": [
        {"tipo": "texto", "x": 0, "y": 0, "largura": 30, "altura": 5, "texto": "Subtot.:"},
        {"tipo": "texto", "x": 40, "y": 0, "largura": 25, "altura": 5, "formula": "Average({Medidas.VR}, {@Grupo})", "alinhamento": "direita"},
        {"tipo": "texto", "x": 70, "y": 0, "largura": 25, "altura": 5, "formula": "Average({Medidas.VS}, {@Grupo})", "alinhamento": "direita"},
        {"tipo": "texto", "x": 100, "y": 0, "largura": 25, "altura": 5, "formula": "Average({Medidas.VT}, {@Grupo})", "alinhamento": "direita"},
        {"tipo": "texto", "x": 130, "y": 0, "largura": 25, "altura": 5, "formula": "Maximum({Medidas.CR}, {@Grupo})", "alinhamento": "direita"},
        {"tipo": "texto", "x": 190, "y": 0, "largura": 30, "altura": 5, "formula": "Sum({Medidas.DEM_ATIVA}, {@Grupo})", "alinhamento": "direita"}]}}],
    "detalhe": {"altura": 4, "elementos": [
      {"tipo": "texto", "x": 0, "y": 0, "largura": 35, "altura": 4, "formula": "{Medidas.DATA}", "formatoData": "dd/MM/yyyy HH:mm"},
      {"tipo": "texto", "x": 40, "y": 0, "largura": 25, "altura": 4, "formula": "{Medidas.VR}", "alinhamento": "direita"},
      {"tipo": "texto", "x": 70, "y": 0, "largura": 25, "altura": 4, "formula": "{Medidas.VS}", "alinhamento": "direita"},
      {"tipo": "texto", "x": 100, "y": 0, "largura": 25, "altura": 4, "formula": "{Medidas.VT}", "alinhamento": "direita"},
      {"tipo": "texto", "x": 130, "y": 0, "largura": 25, "altura": 4, "formula": "{Medidas.CR}", "alinhamento": "direita"},
      {"tipo": "texto", "x": 160, "y": 0, "largura": 25, "altura": 4, "formula": "{Medidas.VR} / {Medidas.CT}", "alinhamento": "direita", "decimais": 3},
      {"tipo": "texto", "x": 190, "y": 0, "largura": 30, "altura": 4, "formula": "{Medidas.DEM_ATIVA}", "alinhamento": "direita"}]},
    "rodapeRelatorio": {"altura": 5, "elementos": [
      {"tipo": "texto", "x": 0, "y": 0, "largura": 30, "altura": 5, "texto": "Total:"},
      {"tipo": "texto", "x": 40, "y": 0, "largura": 25, "altura": 5, "formula": "Average({Medidas.VR})", "alinhamento": "direita"},
      {"tipo": "texto", "x": 190, "y": 0, "largura": 30, "altura": 5, "formula": "Sum({Medidas.DEM_ATIVA})", "alinhamento": "direita"}]},
    "rodapePagina": {"altura": 6, "elementos": [
      {"tipo": "texto", "x": 230, "y": 1, "largura": 47, "altura": 5, "formula": "'Página ' + ToText(PageNumber, 0)", "alinhamento": "direita"}]}}
})J";

// CPU time of the whole process (the embedded engine's threads too), in ms.
double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // User and system time are added, seconds and microseconds apart: 2 s and 500,000 µs give
    // 2,500 ms. The figure counts from the start of the process, so callers subtract an earlier
    // reading, and with several threads busy the difference can exceed the elapsed time.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Prints the memory held at this moment beside the peak. Nothing in this program resets the peak,
// so it also covers the filling of the table and the comparison reads, not just the step named in
// quando.
void ImprimeArmazem(const char* quando)
{
    std::printf("%s: resident %ld KiB (peak %ld KiB), %lld KiB in the rows' temporary file\n", quando,
                ResidenteKb(), PicoKb(), ArquivoDeLinhasKb());
}

}  // namespace

// Fills MEDIDAS, compares the program's read with the engine's for two column lists, then takes
// the full layout through read, first page, pagination, a middle page and PDF. The order matters,
// since each figure is meant to hold only the work its step adds. The speed goal is printed but
// not enforced; the exit code reports failed steps only.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;
    const int linhas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 525600;

    const bool soLeitura = app.arguments().contains(QStringLiteral("--so-leitura"));
    // the store reads its ceiling from the settings when a report first keeps rows
    if (const qsizetype i = app.arguments().indexOf(QStringLiteral("--teto-mb")); i > 0 && i + 1 < argc)
        GravaConfig(QStringLiteral("Relatorios"), QStringLiteral("LinhasEmMemoriaMB"), app.arguments()[i + 1]);
    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("bench.fdb")));
    // The two lists are matched by position, so a column added to one needs its expression at the
    // same place in the other. For :I = 1500 the row is dated 2025-01-02 01:00 with VR 225, VS
    // 221, VT 221, DEM_ATIVA 50.0 and CONS_ATIVO 2250. Each column in the "todas" list below is
    // filled here.
    PreencheMedidasPorMinuto(db, linhas,
                             QStringLiteral("COD_EQUIP, CLIENTE, DATA, CODIGO, VR, VS, VT, CR, CS, CT, DEM_ATIVA, "
                                            "GERAC_R, GERAC_S, GERAC_T, TP, FREQ, FPR, FPS, FPT, DEM_REATIVA, "
                                            "CONS_ATIVO, CONS_REATIVO, CARGAS1, CARGAS2, TN, LIGACAO, MODO"),
                             QStringLiteral("1, 'C01', DATEADD(:I MINUTE TO TIMESTAMP '2025-01-01 00:00:00'), '01', "
                                            "220 + MOD(:I, 13), 219 + MOD(:I, 7), 221 - MOD(:I, 5), MOD(:I * 7, "
                                            "501) / 10.0, MOD(:I * 3, 401) / 10.0, MOD(:I, 50), MOD(:I, 1000) / 10.0, "
                                            "MOD(:I, 2), 0, 1, 1, 59.9 + MOD(:I, 3) / 10.0, 0.92, -0.871, 0.999, "
                                            "MOD(:I, 777) / 10.0, :I * 1.5, :I * 0.25, '10101010', NULL, MOD(:I, 4), "
                                            "'E', MOD(:I, 3)"));
    // The report's period: every row filled (a year ends at 2026-01-01 00:00, as it always did).
    const QDateTime inicio(QDate(2025, 1, 1), QTime(0, 0)), fim = inicio.addSecs(qint64(linhas) * 60);
    QElapsedTimer t;
    t.start();
    {
        // The snapshot read against the engine's own read of the same query, twice each
        // in turns (the best of each), for the layout's columns and for all of MEDIDAS.
        const QDateTime de = inicio, ate = fim;
        const QString colunas8 = QStringLiteral("DATA, VR, VS, VT, CR, CS, CT, DEM_ATIVA");
        const QString todas = QStringLiteral(
            "COD_EQUIP, CLIENTE, DATA, CODIGO, GERAC_R, GERAC_S, GERAC_T, TP, FREQ, VR, CR, FPR, VS, CS, FPS, VT, CT, "
            "FPT, DEM_ATIVA, DEM_REATIVA, CONS_ATIVO, CONS_REATIVO, CARGAS1, CARGAS2, TN, LIGACAO, MODO");
        // The first pass reads 8 columns and the second all 27, which shows how the cost grows
        // with the width of the row.
        for (const QString& cols : {colunas8, todas}) {
            const QString sqlProg = QStringLiteral("SELECT %1 FROM MEDIDAS WHERE COD_EQUIP = :equip AND DATA BETWEEN "
                                                   ":inicio AND :fim ORDER BY DATA")
                                        .arg(cols);
            // The same query as sqlProg with positional markers, so the values passed to LeTudo
            // must keep the order equipment, start, end. A change to one query must be made in the
            // other, or the ratio compares different work.
            const QString sqlDireto = QStringLiteral("SELECT %1 FROM MEDIDAS WHERE COD_EQUIP = ? AND DATA BETWEEN ? AND "
                                                     "? ORDER BY DATA")
                                          .arg(cols);
            QByteArray elementos;
            // Builds one detail text per column, such as the formula {M.VR} for VR, so that the
            // layout uses each column the query selects. The split relies on the lists being
            // separated by exactly a comma and one space.
            for (const QString& c : cols.split(QStringLiteral(", ")))
                elementos += (elementos.isEmpty() ? "" : ",")
                             + QStringLiteral(R"({"tipo": "texto", "x": 0, "y": 0, "largura": 10, "altura": 4, "formula": "{M.%1}"})")
                                   .arg(c)
                                   .toUtf8();
            // The query is pasted into the JSON without escaping, so it must not contain double
            // quotes or backslashes.
            const QByteArray layout = R"({"codigo": "BENCH_L", "titulo": "L", "conjuntos": [{"alias": "M", "sql": ")" + sqlProg.toUtf8()
                                      + R"("}], "relatorio": {"conjunto": "M", "detalhe": {"altura": 4, "elementos": [)"
                                      + elementos + "]}}}";
            // The starting values are far above any real time, so the first lap replaces them all.
            double melhorProg = 1e18, melhorDireto = 1e18, cpuProg = 1e18, cpuDireto = 1e18;
            qint64 nProg = 0, nDireto = 0;
            for (int volta = 0; volta < 2; ++volta) {
                // A new report is opened on each lap, before the clocks start, so parsing the
                // layout is not timed and the second lap does not reuse the first one's report
                // object.
                auto r = motor::Relatorio::AbreTexto(layout, QStringLiteral("BENCH_L.json"));
                if (!r) {
                    std::fprintf(stderr, "layout of the read failed\n");
                    return 1;
                }
                // Equipment 1 is the COD_EQUIP of the filled rows, and the dates are the same two
                // given to the direct read.
                r->defineSelecao({1, de, ate, {}});
                double cpu0 = CpuMs();
                t.restart();
                motor::ErroDados e;
                auto d = r->leDados(db, &e);
                if (!d) {
                    std::fprintf(stderr, "%s\n", qPrintable(e.descricao));
                    return 1;
                }
                melhorProg = std::min(melhorProg, Ms(t));
                cpuProg = std::min(cpuProg, CpuMs() - cpu0);
                nProg = d->registrosLidos();
                // Frees the program's rows before the engine's read begins, so the two results are
                // not held together. The CPU reading is taken again after this, which keeps the
                // cost of freeing out of both figures.
                d.reset();
                double ms = 0;
                cpu0 = CpuMs();
                // The elapsed time comes back through ms, while the CPU time is the difference
                // around the whole call.
                nDireto = direto::LeTudo(db, sqlDireto, {1, de, ate}, &ms);
                cpuDireto = std::min(cpuDireto, CpuMs() - cpu0);
                melhorDireto = std::min(melhorDireto, ms);
            }
            // The best times are divided, so 900 ms against 600 ms prints 1.50x. Both row counts
            // are shown because the ratio means something only when they are equal.
            std::printf("snapshot read, %d columns: program %lld rows in %.0f ms, engine directly %lld rows in %.0f ms: "
                        "%.2fx (goal <= 1.5x); process CPU %.0f / %.0f ms: %.2fx\n",
                        int(cols.split(QStringLiteral(", ")).size()), nProg, melhorProg, nDireto, melhorDireto,
                        melhorProg / melhorDireto, cpuProg, cpuDireto, cpuProg / cpuDireto);
        }
        // Leaves before the full layout is opened, so with --so-leitura only the two comparison
        // lines are printed.
        if (soLeitura)
            return 0;
    }

    motor::ErroAbertura ea;
    auto rel = motor::Relatorio::AbreTexto(kLayout, QStringLiteral("BENCH_MED.json"), &ea);
    if (!rel) {
        std::fprintf(stderr, "%s\n", qPrintable(ea.mensagem));
        return 1;
    }
    rel->defineSelecao({1, inicio, fim, {}});

    t.restart();
    motor::ErroDados ed;
    auto doc = rel->leDados(db, &ed);
    if (!doc) {
        std::fprintf(stderr, "%s\n", qPrintable(ed.descricao));
        return 1;
    }
    const double leitura = Ms(t);
    std::printf("snapshot read: %lld rows in %.0f ms (peak %ld KiB)\n", doc->registrosLidos(), leitura, PicoKb());

    t.restart();
    // Asked for before totalPaginas, so that this time is the wait for one page and not for the
    // whole pagination.
    const motor::Pagina primeira = doc->pagina(0);
    std::printf("first page: %.1f ms (%lld texts)\n", Ms(t), qint64(primeira.textos.size()));

    t.restart();
    // This call is the work being timed, so it must stay between the restart and the print. Its
    // result also sets the middle page and the PDF's range below.
    const int paginas = doc->totalPaginas();
    std::printf("full pagination: %d pages in %.0f ms\n", paginas, Ms(t));
    ImprimeArmazem("after the pagination");

    t.restart();
    // Page indexes start at 0, so with 1,001 pages this asks for index 500. It comes after the
    // pagination, to measure going back to a page already passed.
    const motor::Pagina meio = doc->pagina(paginas / 2);
    std::printf("a middle page again: %.1f ms\n", Ms(t));

    const QString pdf = ambiente.arquivo(QStringLiteral("r.pdf"));
    t.restart();
    {
        // The inner block ends the writer's life before the size is read: QPdfWriter completes the
        // file when it is destroyed, and that work belongs in the PDF's time.
        QPdfWriter w(pdf);
        w.setResolution(300);
        // First and last are indexes and the last is included: 12,000 pages print 0 to 999, and a
        // report of 40 pages prints 0 to 39.
        if (!doc->imprime(w, 0, qMin(paginas, 1000) - 1)) {
            std::fprintf(stderr, "pdf failed\n");
            return 1;
        }
    }
    std::printf("PDF of %d pages: %.0f ms, %lld KiB\n", qMin(paginas, 1000), Ms(t), QFileInfo(pdf).size() / 1024);
    std::printf("peak memory: %ld KiB\n", PicoKb());
    ImprimeArmazem("at the end");
    // Besides using the middle page, this checks it: a page without a positive number makes the
    // run fail even though all the figures were printed.
    return meio.numero > 0 ? 0 : 1;
}
