// The equipment's address and demand-period fields the programming window writes, on a
// real embedded database: an address its SMALLINT column cannot hold is refused and the
// stored one stays, never wrapped into another (40000 would read back as -25536).
#include "BancoPrograma.h"
#include "BancoTeste.h"
#include "Dialeto.h"
#include "ValoresExatos.h"

#include <gtest/gtest.h>

using namespace Programacao;

namespace {

class ExatidaoPrograma : public TesteComBanco
{
protected:
    QString ender()
    {
        return ValoresExatos::Guardado(banco->db(), QStringLiteral("EQUIP"), QStringLiteral("ENDER"),
                                       QStringLiteral("CODIGO=5"));
    }
};

TEST_F(ExatidaoPrograma, EnderecoForaDaFaixaRecusado)
{
    ASSERT_TRUE(ExecutaSQL(banco->db(), QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, ENDER) "
                                                       "VALUES (5, 'KM8700R', '000123', 1)")));
    struct Caso {
        int endereco;
        bool gravado;
        const char* guardado;
    };
    for (const Caso& c : {Caso{247, true, "247"}, Caso{40000, false, "247"}, Caso{-32769, false, "247"},
                          Caso{32767, true, "32767"}}) {
        SCOPED_TRACE(c.endereco);
        EXPECT_EQ(GravaEndereco(banco->db(), 5, c.endereco), c.gravado);
        EXPECT_EQ(ender(), QString::fromLatin1(c.guardado));
    }
}

}  // namespace
