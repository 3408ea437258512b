// A year of one-minute measurement rows (525,600) of one three-phase equipment through the
// measurement (MED1), demand (DEMANDA1) and statistics (ESTAT) reports, from the main
// window's report menu to a PDF each, with the time of each run (OK to preview) and of its
// PDF. The text of each PDF (pdftotext -layout) is written beside it, so two builds'
// outputs can be compared with diff. Beside the process's peak, the peak of the rows in
// memory (the rows' store, ArmazemLinhas.h) during each run.
//   bench_pdf_ano <output folder> [rows] [--teto-mb N]
//     (default 525600 rows; --teto-mb: the rows' ceiling in MB instead of the setting's)
#include "BancoBench.h"
#include "Comandos.h"
#include "Principal.h"
#include "frmCRPreview.h"
#include "frmRelatorio.h"
#include "MemoriaProcesso.h"
#include "data/Equipamento.h"
#include "platform/Relogio.h"
#include "RelogioFixo.h"
#include "shell/Configuracao.h"
#include "shell/Globais.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <cstdio>

void RegistraJanelasRelatorios();

namespace {

// Returns the first visible report dialog among the top-level widgets, or null. Hidden ones are
// skipped, so after OK is pressed a non-null result means the dialog refused to close.
frmRelatorio* DialogoAbertoAno()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmRelatorio*>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// Walks the MDI sub-windows in Qt's default order, which is creation order, and keeps the last
// match, so the result is the newest preview still open. It is null when no sub-window holds a
// preview.
frmCRPreview* UltimoPreviewAno(const Principal& principal)
{
    frmCRPreview* ultimo = nullptr;
    for (QMdiSubWindow* s : principal.areaMdi()->subWindowList())
        if (auto* p = qobject_cast<frmCRPreview*>(s->widget()))
            ultimo = p;
    return ultimo;
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform name while QApplication is constructed, so the variable has to be set
    // first. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_pdf_ano <output folder> [rows]\n");
        return 2;
    }
    AmbienteBench ambiente;
    const QString saida = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(saida);
    // An argument starting with a dash is taken as an option and not as the row count, so "folder
    // --teto-mb 64" still fills 525,600 rows.
    const int linhas = argc > 2 && argv[2][0] != '-' ? QString::fromLocal8Bit(argv[2]).toInt() : 525600;
    // the store reads its ceiling from the settings when a report first keeps rows
    if (const qsizetype i = app.arguments().indexOf(QStringLiteral("--teto-mb")); i > 0 && i + 1 < argc)
        GravaConfig(QStringLiteral("Relatorios"), QStringLiteral("LinhasEmMemoriaMB"), app.arguments()[i + 1]);

    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("bench.fdb")));
    {
        QSqlQuery q(db);
        // CODIGO 1 is the COD_EQUIP of the rows filled below, and REF and SERIE are the same texts
        // put in vgRefSel and vgSerieSel. Change them together.
        if (!q.exec(QStringLiteral("INSERT INTO EQUIP (CODIGO,REF,SERIE,LOCALIZACAO,MEIO,ENDER,TAXA,COD_INSTALA,INTEGRA,"
                                   "LIGACAO) VALUES (1,'KM4100T','00101','Quadro','S',1,4,0,15,'Y')")))
            FalhaBench("equipment", q.lastError());
    }
    PreencheMedidasPorMinuto(db, linhas,
                             QStringLiteral("COD_EQUIP, CLIENTE, DATA, CODIGO, VR, VS, VT, CR, CS, CT, FPR, FPS, FPT, "
                                            "FREQ, TP, LIGACAO, DEM_ATIVA, DEM_REATIVA, CONS_ATIVO, CONS_REATIVO, CARGAS1, "
                                            "CARGAS2, TN, MODO"),
                             QStringLiteral("1, '000', DATEADD(:I MINUTE TO TIMESTAMP '2025-01-01 00:00:00'), IIF(MOD(:I, "
                                            "10007) = 0, '05', IIF(MOD(:I, 10007) = 3, '06', '01')), 220 + MOD(:I, 13), "
                                            "219 + MOD(:I, 7), 221 - MOD(:I, 5), MOD(:I * 7, 501) / 10.0, MOD(:I * 3, "
                                            "401) / 10.0, MOD(:I, 50), IIF(MOD(:I, 17) = 0, 0.85, -0.85), 0.9 + MOD(:I, "
                                            "9) / 100.0, 0.95, 60, 1, 'Y', MOD(:I, 1000) / 10.0, MOD(:I, 777) / 10.0, :I "
                                            "* 1.5, :I * 0.25, IIF(MOD(:I, 3) = 0, '10101010', '11110000'), "
                                            "IIF(MOD(:I, 5) = 0, NULL, '00001111'), MOD(:I, 4), MOD(:I, 3)"));

    modGeral::vgEmpresa = QStringLiteral("Empresa");
    modGeral::vgEndereco = QStringLiteral("Rua 1");
    modGeral::vgCidade = QStringLiteral("Cidade");
    modGeral::vgUF = QStringLiteral("SP");
    modGeral::vgTamFonte = 1;
    modGeral::vgSetP = 0.92;
    modGeral::vgPT = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QString(), QString()};
    modGeral::vgRefSel = QStringLiteral("KM4100T");
    modGeral::vgSerieSel = QStringLiteral("00101");
    modGeral::vgLingua = 0;
    // The clock is pinned just after the year of data, so the real date of the run does not make
    // two builds' outputs differ.
    RelogioFixo relogio(QDateTime(QDate(2026, 1, 2), QTime(8, 0, 0)), true);
    RegistraJanelasRelatorios();
    Principal principal;
    principal.HabilitaMenus();
    principal.show();

    // One report to run: item names the menu command, nome is both the name the preview must carry
    // and the base of the output files, and itens holds the numbers to tick, counted as the loop
    // over the list does.
    struct Caso {
        const char* item;
        const char* nome;
        QList<int> itens;  // ticked quantities or statistics items
    } casos[] = {
        {"mnuRelMed", "MED1", {1, 2, 3, 4, 5, 6, 8, 12, 15}},
        {"mnuRelDemanda", "DEMANDA1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 12}},
        {"mnuRelEstat", "ESTAT", {1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 18}},
    };
    int falhas = 0;
    for (const Caso& c : casos) {
        modEquipamento::MontaDescricoes();
        ambiente.dialogos().limpa();
        const bool estat = QByteArray(c.item) == "mnuRelEstat";
        QElapsedTimer t;
        // each report's own peak
        ZeraPicoProcesso();
        const long rssAntes = PicoKb();  // the peak just reset: what is resident now
        // Queued before executa because that call does not return while the dialog is open: the
        // dialog's own event loop runs this lambda, which fills the fields and presses OK. If no
        // dialog is visible it returns early and the timer stays invalid.
        QTimer::singleShot(0, [&] {
            frmRelatorio* f = DialogoAbertoAno();
            if (!f)
                return;
            f->DTPick0->setDate(QDate(2025, 1, 1));
            f->DTPick1->setDate(QDate(2025, 12, 31));
            f->EdBox2->setText(QStringLiteral("00:00:00"));
            f->EdBox3->setText(QStringLiteral("23:59:59"));
            QListWidget* lista = estat ? f->lsEstat : f->lsCampos;
            for (int i = 0; i < lista->count(); ++i) {
                QListWidgetItem* it = lista->item(i);
                // Statistics items are numbered by position, so row 0 is item 1, while quantities
                // carry their number in the item's user data. Numbers not in the case's list are
                // unticked, so the dialog's default ticks do not change the run.
                const int n = estat ? i + 1 : it->data(Qt::UserRole).toInt();
                it->setCheckState(c.itens.contains(n) ? Qt::Checked : Qt::Unchecked);
            }
            if (!estat)
                for (int i = 0; i < 4; ++i)
                    if (f->ckFase[i]->isEnabled())
                        f->ckFase[i]->setChecked(true);
            // Started only now, so building and filling the dialog stay out of the "OK to preview"
            // time.
            t.start();
            f->botOK->click();
            // A dialog still visible after OK would keep executa waiting, so it is cancelled and
            // the missing preview is counted as a failure below.
            if (DialogoAbertoAno())
                DialogoAbertoAno()->botCancelar->click();
        });
        principal.executa(*Comando(QString::fromLatin1(c.item)));
        const double msRun = t.isValid() ? Ms(t) : 0;
        // Read before the PDF is made, to keep the run's peak apart from the peak of run and PDF
        // together, which is read when the line is printed.
        const long picoRun = PicoKb();
        for (const auto& m : ambiente.dialogos().mostradas())
            std::fprintf(stderr, "%s: message: %s\n", c.nome, qPrintable(m.texto));
        frmCRPreview* p = UltimoPreviewAno(principal);
        // The name is compared too, so a preview of another report does not pass for this one. A
        // failure is counted and the next report still runs.
        if (!p || p->pNomeRel != QLatin1String(c.nome)) {
            std::fprintf(stderr, "%s: no preview\n", c.nome);
            ++falhas;
            continue;
        }
        const QString pdf = QDir(saida).filePath(QString::fromLatin1(c.nome) + QStringLiteral(".pdf"));
        t.restart();
        if (!p->salvaPdf(pdf)) {
            std::fprintf(stderr, "%s: PDF failed\n", c.nome);
            ++falhas;
            continue;
        }
        const double msPdf = Ms(t);
        QProcess texto;
        texto.setStandardOutputFile(QDir(saida).filePath(QString::fromLatin1(c.nome) + QStringLiteral(".txt")));
        // The final "-" sends the text to standard output, which is redirected to the .txt file.
        // The wait has no time limit, as a year of rows makes a long text.
        texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        texto.waitForFinished(-1);
        std::printf("%s: OK to preview %.0f ms, PDF %.0f ms (resident before %ld KiB, peak of the run %ld KiB, of the "
                    "run and PDF %ld KiB; %lld KiB in the rows' temporary file)\n",
                    c.nome, msRun, msPdf, rssAntes, picoRun, PicoKb(), ArquivoDeLinhasKb());
        std::fflush(stdout);
        // The parent is the MDI sub-window, and deleting it deletes the preview with it. Otherwise
        // the next case could find this preview, and its memory would count in that report's
        // figures.
        delete p->parentWidget();
    }
    return falhas ? 1 : 0;
}
