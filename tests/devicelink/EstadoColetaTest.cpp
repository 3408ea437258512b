// The collection window's rules without widgets: what can be collected from a model and
// the provisional batch codes.
#include "EstadoColeta.h"

#include <gtest/gtest.h>

using namespace Coleta;

TEST(EstadoColeta, ProximoCliente)
{
    // The first character that is not Z moves to the next character code and the rest stays: A01
    // gives B01, Z80 gives Z90. There is no carry past 9, so the ASCII character after it, a
    // colon, follows.
    const std::pair<const char*, const char*> casos[] = {
        {"A00", "B00"}, {"A01", "B01"}, {"Y00", "Z00"}, {"Z00", "Z10"}, {"Z10", "Z20"}, {"Z80", "Z90"}, {"Z90", "Z:0"},
        {"ZY0", "ZZ0"}, {"ZZ0", "ZZ1"}, {"ZZ9", "ZZ:"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ProximoCliente(QString::fromLatin1(c.first)), QString::fromLatin1(c.second)) << c.first;
}

TEST(EstadoColeta, PreencheColetar)
{
    struct Caso {
        const char* nome;
        const char* ref;
        const char* serie;
        const char* meio;
        long familia;
        bool modo4;
        bool tcpDireto;
        QList<int> itens;
    };
    // Item 4 needs both the D suffix and the right model: 1234D yields it on KM8530R but not on
    // KM7300C. The two T rows differ only in tcpDireto, so that flag, not the carrier letter,
    // removes item 3.
    const Caso casos[] = {
        {"completo", "KM8530R", "1234", "S", 0, false, false, {0, 1, 2, 3}},
        {"consumo_e_ed", "KM8530R", "1234D", "S", 0, false, false, {0, 1, 2, 3, 4}},
        {"serie_d_de_outro_modelo", "KM7300C", "1234D", "S", 0, false, false, {0, 1, 2, 3}},
        {"modo4_sem_grandezas", "KM8700R", "1", "S", 0, true, false, {0, 2, 3}},
        {"rtu_sobre_tcp_sem_harmonicos", "KM8530R", "1", "T", 0, false, true, {0, 1, 2}},
        {"modbus_tcp_com_harmonicos", "KM8530R", "1", "T", 0, false, false, {0, 1, 2, 3}},
        {"familia_1_so_consumo", "KM8530R", "1", "S", 1, false, false, {0}},
        {"familia_2_so_consumo", "KM8530R", "1", "S", 2, false, false, {0}},
    };
    for (const Caso& c : casos) {
        ContextoColetar x;
        x.ref = QString::fromLatin1(c.ref);
        x.serie = QString::fromLatin1(c.serie);
        x.meio = QString::fromLatin1(c.meio);
        x.familia = c.familia;
        x.modo4 = c.modo4;
        x.tcpDireto = c.tcpDireto;
        QList<int> dados;
        for (const auto& i : PreencheColetar(x))
            dados << i.second;
        // List equality also compares order, so the items must come in the listed sequence.
        EXPECT_EQ(dados, c.itens) << c.nome;
    }
}

TEST(EstadoColeta, TextoDoItem)
{
    EXPECT_EQ(TextoItemEquip(QStringLiteral("123"), QStringLiteral("KM8530R")), QStringLiteral("123       -   KM8530R"));
    // Ten characters of serial, the dash and three spaces make 14; K brings 15, so reaching 21
    // takes six more positions of padding.
    EXPECT_EQ(TextoItemEquip(QStringLiteral("1234567890"), QStringLiteral("K")).size(), 21);
}
