// The split of a portable recording into batches, on rows given in the order the device
// recorded them.
#include "ColetaPortatil.h"

#include <gtest/gtest.h>

using namespace Coleta;

namespace {

const QString kInicio = QStringLiteral("26");
const QString kFim = QStringLiteral("27");

struct Caso {
    const char* nome;
    // Codes of the rows, one every 15 minutes from 10:00 unless minutos gives the minute.
    QStringList codigos;
    QList<int> minutos;
    QList<QPair<int, QString>> textos;  // row of a text record, its text
    // Expected batches: provisional code, first and last row, place, rows (text records
    // excluded).
    struct Esperado {
        QString codigo;
        int primeira, ultima;
        QString local;
        QList<int> linhas;
    };
    QList<Esperado> lotes;
    QList<int> postos;  // text records set aside
};

QDateTime Hora(int minuto) { return QDateTime(QDate(2024, 3, 1), QTime(10, 0)).addSecs(60 * minuto); }

}  // namespace

TEST(SeparaLotes, Casos)
{
    const Caso casos[] = {
        {"dois_lotes_a_partir_de_A01",
         {kInicio, "01", "01", kFim, kInicio, "01", kFim},
         {},
         {},
         {{"B01", 0, 3, "", {0, 1, 2, 3}}, {"C01", 4, 6, "", {4, 5, 6}}},
         {}},
        {"lote_so_de_eventos_nao_oferecido",
         {kInicio, "30", "31", kFim, kInicio, "01", kFim},
         {},
         {},
         {{"C01", 4, 6, "", {4, 5, 6}}},
         {}},
        {"texto_apos_o_fim_nomeia_o_lote_fechado",
         {kInicio, "01", kFim, "54", kInicio, "01", "54", "01", kFim},
         {},
         {{3, "LOJA CENTRO"}, {6, "FABRICA"}},
         {{"B01", 0, 2, "LOJA CENTRO", {0, 1, 2}}, {"C01", 4, 8, "FABRICA", {4, 5, 7, 8}}},
         {6}},
        {"relogio_acertado_entre_lotes_periodos_sobrepostos",
         {kInicio, "01", "01", kFim, kInicio, "01", "01", kFim},
         {0, 15, 30, 45, 5, 20, 35, 40},
         {},
         {{"B01", 0, 3, "", {0, 1, 2, 3}}, {"C01", 4, 7, "", {4, 5, 6, 7}}},
         {}},
        {"sem_evento_de_inicio",
         {"01", "01", "01"},
         {},
         {},
         {{"A01", 0, 2, "", {0, 1, 2}}},
         {}},
        // Periodic rows after an end event with no new start make a batch of their own
        // with a code of its own.
        {"medidas_apos_o_fim_sem_novo_inicio",
         {kInicio, "01", kFim, "01", "01"},
         {},
         {},
         {{"B01", 0, 2, "", {0, 1, 2}}, {"C01", 3, 4, "", {3, 4}}},
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QList<LinhaPortatil> linhas;
        for (int i = 0; i < c.codigos.size(); ++i)
            linhas.append({Hora(c.minutos.isEmpty() ? 15 * i : c.minutos.at(i)), c.codigos.at(i), QStringLiteral("Y")});
        QList<DecodificadorMedidas::TextoEvento> textos;
        for (const auto& t : c.textos)
            textos.append({linhas.at(t.first).data, t.second});
        const Separacao s = SeparaLotes(linhas, kInicio, kFim, textos);
        ASSERT_EQ(s.lotes.size(), c.lotes.size());
        for (int i = 0; i < c.lotes.size(); ++i) {
            SCOPED_TRACE(i);
            const Lote& l = s.lotes.at(i);
            const auto& e = c.lotes[i];
            EXPECT_EQ(l.provisorio, e.codigo);
            EXPECT_EQ(l.inicio, linhas.at(e.primeira).data);
            EXPECT_EQ(l.fim, linhas.at(e.ultima).data);
            EXPECT_EQ(l.local, e.local);
            EXPECT_EQ(l.linhas, e.linhas);
            EXPECT_EQ(l.ligacao, QStringLiteral("Y"));
        }
        EXPECT_EQ(s.textos, c.postos);
    }
}
