// Figures of the statistics preparation over a year of one-minute measurement rows
// (525,600) of one equipment with every item ticked, and of the consolidated installation
// over 30 days of one-minute rows for 10 and 50 equipment (one ordered read of each). The
// statistics' figure is printed beside the engine's own in the same run: a native read of
// the query the preparation reads.
//   bench_estatistica [rows] [days] [--resumo file]   (defaults 525600 and 30)
// --resumo writes the statistics rows in full precision, to compare the results of two builds
// (and the consolidated installation's rows into file.inst10 and file.inst50). Each
// preparation's figure is printed beside a native read of the rows it reads, and their ratio.
#include "BancoBench.h"
#include "LeituraDiretaMedidas.h"
#include "ConsumoInstalacao.h"
#include "Estatistica.h"

#include "Equipamento.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlRecord>
#include <QSqlQuery>
#include <cstdio>

namespace {

void Registros(QSqlDatabase& db, qint32 cod, int linhas)
{
    QSqlQuery q(db);
    db.transaction();
    const bool ok = q.exec(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
        "INSERT INTO MEDIDAS (COD_EQUIP, CLIENTE, DATA, CODIGO, VR, VS, VT, CR, CS, CT, FPR, FPS, FPT, LIGACAO) "
        "VALUES (%2, 'C01', DATEADD(:I MINUTE TO TIMESTAMP '2025-01-01 00:00:00'), '01', 220 + MOD(:I, 13), "
        "219 + MOD(:I, 7), 221 - MOD(:I, 5), MOD(:I * 7, 501) / 10.0, MOD(:I * 3, 401) / 10.0, MOD(:I, 50), "
        "IIF(MOD(:I, 3) = 0, -0.85, 0.92), 0.9, 0.95, 'Y'); I = I + 1; END END")
                               .arg(linhas)
                               .arg(cod));
    if (!ok)
        FalhaBench("rows", q.lastError());
    db.commit();
}

// The rows of a query in full precision, one line each, into a file.
bool Resumo(QSqlDatabase& db, const QString& sql, const QString& arquivo)
{
    QSqlQuery r(db);
    r.setForwardOnly(true);
    if (!r.exec(sql))
        FalhaBench("digest", r.lastError());
    QByteArray texto;
    while (r.next()) {
        for (int i = 0; i < r.record().count(); ++i) {
            const QVariant v = r.value(i);
            texto += v.isNull() ? QByteArray("N")
                     : v.typeId() == QMetaType::Double ? QByteArray::number(v.toDouble(), 'g', 17)
                     : v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODateWithMs).toUtf8()
                                                           : v.toString().toUtf8();
            texto += '|';
        }
        texto += '\n';
    }
    QFile f(arquivo);
    return f.open(QIODevice::WriteOnly) && f.write(texto) == texto.size();
}

modRelat::PedidoMedidas Base()
{
    modRelat::PedidoMedidas m;
    m.pt = {QString(), QStringLiteral("18:00:00"), QStringLiteral("21:00:00"), QString(), QString()};
    m.vSel = QString(32, u'0');
    m.trifasico = true;
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;
    QStringList posicionais;
    QString resumo;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--resumo") && i + 1 < argc)
            resumo = QString::fromLocal8Bit(argv[++i]);
        else
            posicionais << a;
    }
    const int linhas = posicionais.size() > 0 ? posicionais[0].toInt() : 525600;
    const int dias = posicionais.size() > 1 ? posicionais[1].toInt() : 30;

    QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("bench.fdb")));
    modEquipamento::MontaDescricoes();
    QElapsedTimer t;
    t.start();
    Registros(db, 1, linhas);
    std::printf("ESTAT: %d rows in MEDIDAS: %.1f s\n", linhas, Ms(t) / 1000.0);
    // the engine's own figure: a native read of the preparation's query, every column into a number
    const double direto = LeituraDiretaMedidas(db, QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                               QDateTime(QDate(2025, 1, 1), QTime(0, 0)).addSecs(qint64(linhas) * 60));

    modRelat::PedidoEstatistica p;
    p.codEquip = 1;
    p.ref = QStringLiteral("KM4100T");
    p.inicio = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    p.fim = p.inicio.addSecs(qint64(linhas) * 60);
    p.vEstat = QStringLiteral("1111111111111111111");
    p.vFases = QStringLiteral("1111");
    p.desc = modEquipamento::vgDescEstat;
    p.base = Base();
    ambiente.dialogos().respondeTexto(QStringLiteral("100"));
    // where the time goes: the stages the preparation reports
    modRelat::ProgressoRelatorio g;
    QElapsedTimer etapa;
    QString anterior;
    g.texto = [&](const QString& texto) {
        if (texto != anterior)
            std::printf("  %.0f ms: %s\n", Ms(etapa), qPrintable(texto));
        anterior = texto;
    };
    g.eventos = [] {};
    t.restart();
    etapa.start();
    if (!modRelat::Cria_REstat(p, ambiente.dialogos(), g)) {
        std::fprintf(stderr, "statistics failed\n");
        return 1;
    }
    const double estat = Ms(t);
    std::printf("ESTAT preparation, every item: %.0f ms (peak %ld KiB); %.1f x the direct read\n", estat, PicoKb(),
                direto > 0 ? estat / direto : 0.0);
    if (!resumo.isEmpty() && !Resumo(db, QStringLiteral("SELECT * FROM TMP_REL_ESTAT"), resumo))
        return 1;

    QSqlQuery q(db);
    q.exec(QStringLiteral("INSERT INTO INSTALACAO (COD_INSTALA, DESC_INSTALA) VALUES (1, 'Bench')"));
    int equipamentos = 0;
    for (int n : {10, 50}) {
        t.restart();
        for (; equipamentos < n; ++equipamentos) {
            q.prepare(QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER, TAXA, COD_INSTALA) "
                                     "VALUES (?, 'KM4100T', ?, 'S', 1, 4, 1)"));
            q.addBindValue(100 + equipamentos);
            q.addBindValue(QStringLiteral("%1").arg(equipamentos, 5, 10, QLatin1Char('0')));
            if (!q.exec())
                FalhaBench("equipment", q.lastError());
            Registros(db, 100 + equipamentos, dias * 1440);
        }
        std::printf("CONS_INST: %d equipment x %d days of rows: %.1f s\n", n, dias, Ms(t) / 1000.0);
        modRelat::PedidoConsumoInstalacao c;
        c.codInstala = 1;
        c.descInstala = QStringLiteral("Bench");
        c.inicio = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        c.fim = c.inicio.addDays(dias);
        c.base = Base();
        // the reference: a native read of the same rows, every equipment's in the order the
        // preparation reads them
        double lidoInst = 0;
        {
            t.restart();
            double soma = 0;
            qint64 linhasLidas = 0;
            for (int e = 0; e < n; ++e)
                linhasLidas += LeMedidasNativo(db, 100 + e, c.inicio, c.fim, soma);
            lidoInst = Ms(t);
            std::printf("direct: native read of the %d equipment's rows, %lld rows in %.0f ms [%g]\n", n,
                        static_cast<long long>(linhasLidas), lidoInst, soma);
        }
        t.restart();
        if (!modRelat::CriaRLocalCons(c, ambiente.dialogos())) {
            std::fprintf(stderr, "installation failed\n");
            return 1;
        }
        const double inst = Ms(t);
        std::printf("CONS_INST preparation, %d equipment: %.0f ms (peak %ld KiB); %.1f x the direct read\n", n, inst,
                    PicoKb(), lidoInst > 0 ? inst / lidoInst : 0.0);
        if (!resumo.isEmpty() && !Resumo(db, QStringLiteral("SELECT * FROM TMP_REL_INSTALA ORDER BY DATA"),
                                         resumo + QStringLiteral(".inst%1").arg(n)))
            return 1;
    }
    return 0;
}
