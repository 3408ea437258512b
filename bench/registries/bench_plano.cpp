// Figure of the automatic-collection plan's OK on an embedded database in a temporary
// folder: 2,000 equipment the collection can take (and some it cannot), the list read as
// the dialog reads it, every row given a plan of its own, and the plan written back in one
// transaction (goal < 1 s). Exits non-zero when the rows read back are not those written.
//   bench_plano [equipamentos]       (default 2000)
#include "PlanoColeta.h"

#include "Banco.h"
#include "BancoBench.h"
#include "Dialogos.h"
#include "Estrutura.h"
#include "Globais.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

constexpr int kPortateis = 50;  // equipment of a portable model: outside the plan, untouched
constexpr int kMinimo = 15;

// Equipment made by the engine itself, codes from primeiro on, each with its REG_POS row.
void Gera(QSqlDatabase db, const QString& ref, int primeiro, int quantos)
{
    QSqlQuery q(db);
    db.transaction();
    if (!q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                               "WHILE (I < %1) DO BEGIN "
                               "INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, COLETA_AUTO) VALUES (%2 + :I, '%3', "
                               "LPAD(CAST(%2 + :I AS VARCHAR(9)), 9, '0'), 'S', 0); "
                               "INSERT INTO REG_POS (COD_EQUIP) VALUES (%2 + :I); "
                               "I = I + 1; END END")
                    .arg(quantos)
                    .arg(primeiro)
                    .arg(ref)))
        FalhaBench("equipment not made", q.lastError());
    db.commit();
}

struct Plano {
    int coletaAuto, inter, dias, horas, minutos;
    bool operator==(const Plano&) const = default;
};

// The plan every row is given in the grid: a different interval per row, some of them short.
Plano PlanoDaLinha(int codigo)
{
    const int dias = codigo % 3, horas = codigo % 24, minutos = codigo % 60;
    IntervaloColeta i = CalculaIntervalo(dias, horas, minutos, codigo % 7 != 0, kMinimo);
    return {i.coletaAuto, i.intervalo, i.dias, i.horas, i.minutos};
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AmbienteBench ambiente;

    const int quantos = app.arguments().size() > 1 ? app.arguments().at(1).toInt() : 2000;
    if (quantos < 1) {
        std::fprintf(stderr, "usage: bench_plano [equipment]\n");
        return 2;
    }
    int erros = 0;
    {
        QSqlDatabase db = NovoBancoBench(ambiente.arquivo(QStringLiteral("plano.fdb")));
        // A model that collects register memory, and a portable one the plan leaves out.
        Gera(db, QStringLiteral("KM4100T"), 1, quantos);
        Gera(db, QStringLiteral("KM8100W"), quantos + 1, kPortateis);

        PlanoColeta plano(kMinimo);
        QSqlError erro;
        QElapsedTimer t;
        t.start();
        if (!plano.le(db, &erro))
            FalhaBench("plan list not read", erro);
        const double msLe = Ms(t);
        if (plano.lista().linhas() != quantos) {
            std::fprintf(stderr, "  WRONG: the plan lists %d equipment, expected %d\n", plano.lista().linhas(),
                         quantos);
            return 1;
        }
        for (int l = 0; l < plano.lista().linhas(); ++l) {
            const int codigo = plano.lista().valor(l, QStringLiteral("CODIGO")).toInt();
            const int dias = codigo % 3, horas = codigo % 24, minutos = codigo % 60;
            plano.gravaLinha(l, codigo % 7 != 0, dias, horas, minutos);
        }

        t.restart();
        const bool gravou = plano.grava(db, &erro);
        const double msGrava = Ms(t);
        std::printf("plan of %d equipment: list read %.1f ms; OK write %.1f ms (goal < 1000)%s\n", quantos, msLe,
                    msGrava, msGrava < 1000 ? "" : " MISSED");
        if (!gravou)
            FalhaBench("plan not written", erro);

        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT CODIGO, REF, COLETA_AUTO, COLETA_INTER, COLETA_DIAS, COLETA_HORAS, "
                                   "COLETA_MINUTOS FROM EQUIP")))
            FalhaBench("read back failed", q.lastError());
        int lidos = 0;
        while (q.next()) {
            ++lidos;
            const int codigo = q.value(0).toInt();
            const Plano gravado{q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt(),
                                q.value(6).toInt()};
            const bool portatil = q.value(1).toString() == QLatin1String("KM8100W");
            const bool nulos = q.value(3).isNull() && q.value(4).isNull();
            if (portatil ? !(gravado.coletaAuto == 0 && nulos) : gravado != PlanoDaLinha(codigo)) {
                if (++erros <= 5)
                    std::fprintf(stderr, "  WRONG: equipment %d holds %d/%d/%d/%d/%d\n", codigo, gravado.coletaAuto,
                                 gravado.inter, gravado.dias, gravado.horas, gravado.minutos);
            }
        }
        if (lidos != quantos + kPortateis) {
            std::fprintf(stderr, "  WRONG: %d EQUIP rows read back, expected %d\n", lidos, quantos + kPortateis);
            ++erros;
        }
        if (erros == 0)
            std::printf("rows checked: every equipment holds the plan written, the portable ones are untouched\n");
        else
            std::printf("rows checked: %d faults\n", erros);
        q = QSqlQuery();
        db = QSqlDatabase();
        FechaBanco();
    }
    return erros == 0 ? 0 : 1;
}
