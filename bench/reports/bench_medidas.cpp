// Figures of the measurement and demand preparation over a year of one-minute
// measurement rows (525,600) of one three-phase equipment: rows per second of each mode
// (goal: each under 8 s, one forward pass over MEDIDAS, one transaction), printed beside
// the engine's own figure in the same run: a native read of the same query.
//   bench_medidas [rows] [--resumo file]   (default 525600)
// Under callgrind the instructions of each part are dumped apart (the program's own native
// read of the query, the reference's read, the MED and DEMANDA rows built in memory), to be
// set beside each other:
//   valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=cg.%p bench_medidas 50000
// (callgrind_annotate each dump part for its total; its name is the part's.)
// --resumo writes a digest of every column of the rows of each mode (SHA-1 of the values in
// full precision): the work table's and the rows the report is handed, to compare the
// results of two builds.
#include "BancoBench.h"
#include "FaixaRelatorio.h"
#include "FormulasMedidas.h"
#include "FormulasRelatorio.h"
#include "LeituraDiretaMedidas.h"
#include "ReferenciaMedidas.h"
#include "RelMedidas.h"
#include "Pipeline.h"
#include "motor/InstantaneoRelatorio.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <memory>
#include <vector>

// Each part's instructions dumped apart under callgrind: the macros come with valgrind
// (its package installs the header). Built where it is not installed, they do nothing and
// callgrind counts the whole run.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(nome) ((void)(nome))
#endif

namespace {

// One line per column: name, rows and the digest of its values in order.
QByteArray Resumo(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        FalhaBench("digest", q.lastError());
    const QSqlRecord r = q.record();
    std::vector<std::unique_ptr<QCryptographicHash>> h;
    for (int i = 0; i < r.count(); ++i)
        h.push_back(std::make_unique<QCryptographicHash>(QCryptographicHash::Sha1));
    qint64 n = 0;
    while (q.next()) {
        ++n;
        for (int i = 0; i < r.count(); ++i) {
            const QVariant v = q.value(i);
            QByteArray t;
            if (v.isNull())
                t = "N";
            else if (v.typeId() == QMetaType::Double)
                t = QByteArray::number(v.toDouble(), 'g', 17);
            else if (v.typeId() == QMetaType::QDateTime)
                t = v.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
            else
                t = v.toString().toUtf8();
            h[size_t(i)]->addData(t + '|');
        }
    }
    QByteArray saida;
    for (int i = 0; i < r.count(); ++i)
        saida += r.fieldName(i).toUtf8() + ' ' + QByteArray::number(n) + ' ' + h[size_t(i)]->result().toHex() + '\n';
    return saida;
}

// The same digest of the rows handed to the report in memory, value by value as the
// driver's values print.
QByteArray ResumoTabela(const motor::TabelaInstantaneo& t)
{
    QByteArray saida;
    for (const motor::ColunaPtr& c : t.colunas) {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (qint64 i = 0; i < t.linhas; ++i) {
            const motor::Valor v = c->valor(i);
            QByteArray x;
            switch (v.tipo) {
            case motor::Valor::Nulo: x = "N"; break;
            case motor::Valor::Numero:
            case motor::Valor::Logico: x = QByteArray::number(v.numero, 'g', 17); break;
            case motor::Valor::DataHora: {
                const QDateTime u = QDateTime::fromMSecsSinceEpoch(v.msecs, Qt::UTC);
                x = QDateTime(u.date(), u.time()).toString(Qt::ISODateWithMs).toUtf8();
                break;
            }
            case motor::Valor::Texto: x = v.texto.toUtf8(); break;
            }
            h.addData(x + '|');
        }
        saida += c->nome.toUtf8() + ' ' + QByteArray::number(t.linhas) + ' ' + h.result().toHex() + '\n';
    }
    return saida;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;
    int linhas = 525600;
    QString resumo;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--resumo") && i + 1 < argc)
            resumo = QString::fromLocal8Bit(argv[++i]);
        else
            linhas = a.toInt();
    }
    QByteArray resumos;

    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("bench.fdb")));
    PreencheMedidasPorMinuto(db, linhas,
                             QStringLiteral("COD_EQUIP, CLIENTE, DATA, CODIGO, VR, VS, VT, CR, CS, CT, FPR, FPS, FPT, "
                                            "FREQ, TP, LIGACAO, CARGAS1, CARGAS2, TN, MODO"),
                             QStringLiteral("1, '000', DATEADD(:I MINUTE TO TIMESTAMP '2025-01-01 00:00:00'), IIF(MOD(:I, "
                                            "10007) = 0, '05', '01'), 220 + MOD(:I, 13), 219 + MOD(:I, 7), 221 - MOD(:I, "
                                            "5), MOD(:I * 7, 501) / 10.0, MOD(:I * 3, 401) / 10.0, MOD(:I, 50), -0.85, "
                                            "0.9, 0.95, 60, 1, 'Y', IIF(MOD(:I, 3) = 0, '10101010', '11110000'), "
                                            "IIF(MOD(:I, 5) = 0, NULL, '00001111'), MOD(:I, 4), MOD(:I, 3)"));
    QElapsedTimer t;
    t.start();
    // the engine's own figure: a native read of the preparation's query, every column into a number
    CALLGRIND_TOGGLE_COLLECT;
    const double direto = LeituraDiretaMedidas(db, QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                               QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("leitura-do-programa");
    // the same rows read by Firebird's own interface alone, on an attachment of its own: the
    // computation's columns, then with the extra fields' columns too (as a layout that
    // shows them has the preparation read)
    for (const bool extras : {false, true}) {
        referencia::LeitorMedidas ref(ambiente.arquivo(QStringLiteral("bench.fdb")).toStdString());
        t.restart();
        CALLGRIND_TOGGLE_COLLECT;
        const referencia::LeituraMedidas l = ref.le(1, "2025-01-01 00:00:00", "2026-01-01 00:00:00", extras);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(extras ? "referencia+extras" : "referencia");
        std::printf("reference%s: Firebird's interface alone, %lld rows in %.0f ms [%g]\n", extras ? " with the extra columns" : "",
                    l.linhas, Ms(t), l.soma);
    }
    for (bool demanda : {false, true}) {
        modRelat::PedidoMedidas p;
        p.codEquip = 1;
        p.inicio = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        p.fim = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        p.demanda = demanda;
        p.trifasico = true;
        p.integra = 15;
        p.pt = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QString(), QString()};
        p.vSel = QString(32, u'1');
        p.titulo = QStringLiteral("Bench");
        // the columns the report's layout reads, with the formulas the run defines
        std::optional<QSet<QString>> usadas;
        {
            const QString codigo = demanda ? QStringLiteral("DEMANDA1") : QStringLiteral("MED1");
            std::unique_ptr<modRelat::MotorRelatorio> m = modRelat::CriaMotorPadrao();
            QString erro;
            if (!m->abre(codigo, &erro)) {
                std::fprintf(stderr, "layout %s: %s\n", qPrintable(codigo), qPrintable(erro));
                return 1;
            }
            modRelat::EntradaFormMed e;
            e.vSel = p.vSel;
            e.trifasico = true;
            const modRelat::MapaFormulas mapa = modRelat::CriaFormMed(e, false, demanda);
            const QStringList nomes = m->formulas();
            for (auto it = mapa.cbegin(); it != mapa.cend(); ++it)
                if (modRelat::BuscaFormula(nomes, it.key()) > 0)
                    m->defineFormula(modRelat::Expressao(it.key(), it.value()), nullptr);
            for (const modRelat::Formula& f : modRelat::FormulasDoRelatorio(codigo, modRelat::EstadoRelatorio{}, {}))
                m->defineFormula(f, nullptr);
            usadas = m->colunasUsadas();
        }
        // the program's path: the rows the report shows, built in memory from one read,
        // only the columns its layout reads
        std::shared_ptr<const motor::TabelaInstantaneo> tabela;
        {
            t.restart();
            CALLGRIND_TOGGLE_COLLECT;
            tabela = modRelat::TabelaRMed(p, ambiente.dialogos(), {}, usadas);
            CALLGRIND_TOGGLE_COLLECT;
            CALLGRIND_DUMP_STATS_AT(demanda ? "DEMANDA" : "MED");
            const double ms = Ms(t);
            if (!tabela) {
                std::fprintf(stderr, "in-memory preparation failed\n");
                return 1;
            }
            std::printf("%s: the report's %lld rows x %d columns (those its layout reads) in memory in %.0f ms (goal < 8000 ms; peak %ld KiB); "
                        "%.2f x the direct read\n",
                        demanda ? "DEMANDA" : "MED", static_cast<long long>(tabela->linhas), int(tabela->colunas.size()),
                        ms, PicoKb(), direto > 0 ? ms / direto : 0.0);
        }
        // the computation alone over the same read
        {
            t.restart();
            modRelat::LeitorMedidas leitor(db, p.codEquip, p.inicio, p.fim);
            if (!leitor.abre()) {
                std::fprintf(stderr, "read failed\n");
                return 1;
            }
            modRelat::CalculoMedidas calculo(p, modRelat::CodigosDoEquipamento(p.codEquip));
            modRelat::RegistroMed r;
            modRelat::LinhaMed l;
            qint64 n = 0;
            while (leitor.proximo(r))
                n += calculo.linha(r, l) ? 1 : 0;
            const double ms = Ms(t);
            std::printf("%s: %lld rows computed in memory in %.0f ms; %.1f x the direct read\n", demanda ? "DEMANDA" : "MED",
                        static_cast<long long>(n), ms, direto > 0 ? ms / direto : 0.0);
        }
        t.restart();
        if (!modRelat::Cria_RMed(p, ambiente.dialogos())) {
            std::fprintf(stderr, "preparation failed\n");
            return 1;
        }
        const double ms = Ms(t);
        QSqlQuery q(db);
        const qint64 escritas = q.exec(QStringLiteral("SELECT COUNT(*) FROM TMP_REL_MED")) && q.next() ? q.value(0).toLongLong() : -1;
        std::printf("%s: %lld rows written to the work table in %.0f ms (%.0f rows/s, peak %ld KiB); "
                    "%.1f x the direct read\n",
                    demanda ? "DEMANDA" : "MED", static_cast<long long>(escritas), ms,
                    ms > 0 ? linhas / (ms / 1000.0) : 0.0, PicoKb(), direto > 0 ? ms / direto : 0.0);
        if (!resumo.isEmpty()) {
            resumos += (demanda ? "DEMANDA\n" : "MED\n") +
                       Resumo(db, QStringLiteral("SELECT * FROM TMP_REL_MED ORDER BY COD_EQUIP,CLIENTE,DATA,CODIGO"));
            // the rows the report shows (a build with the work table digested its join with
            // MEDIDAS: SELECT T.*,M.GERAC_R,…,M.MODO … ORDER BY T.CLIENTE,T.DATA,T.CODIGO)
            resumos += (demanda ? "DEMANDA-REL\n" : "MED-REL\n") + ResumoTabela(*tabela);
        }
    }
    if (!resumo.isEmpty()) {
        QFile f(resumo);
        if (!f.open(QIODevice::WriteOnly) || f.write(resumos) != resumos.size())
            return 1;
    }
    return 0;
}
