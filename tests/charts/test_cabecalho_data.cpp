// The date and time in a chart's heading follow the program's language, not the
// regional settings of the machine.
#include "BancoTeste.h"
#include "GravadorPintura.h"
#include "Globais.h"
#include "frmGrafMed.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

class CabecalhoGrafico : public TesteComBanco {
protected:
    void TearDown() override
    {
        modGeral::vgLingua = 0;
        QLocale::setDefault(QLocale::c());
        TesteComBanco::TearDown();
    }
    // The texts the heading of the window's first chart draws.
    static QStringList TextosDoCabecalho(TelaGrafico& t)
    {
        GravadorPintura gravador{900, 500};
        QPainter p(&gravador);
        p.scale(1.0 / 15, 1.0 / 15);
        t.grafico(1).PintarEm(p, QSizeF(900 * 15, 500 * 15), true);
        p.end();
        QStringList r;
        for (const OperacaoPintura& o : gravador.ops())
            if (o.tipo == OperacaoPintura::Texto)
                r << o.texto;
        return r;
    }
};

TEST_F(CabecalhoGrafico, DataNaLinguaDoPrograma)
{
    // A machine on the C locale (English month/day order) and on the other language's.
    const struct {
        const char* local;
        int lingua;
        const char* formato;  // the date as the program's language writes it
    } casos[] = {
        {"C", 0, "dd/MM/yyyy"},
        {"C", 30000, "d/M/yy"},
        {"en_US", 30000, "d/M/yy"},
        {"es_ES", 0, "dd/MM/yyyy"},
    };
    for (const auto& c : casos) {
        QLocale::setDefault(QLocale(QLatin1String(c.local)));
        modGeral::vgLingua = c.lingua;
        frmGrafMed t;
        const QDate antes = QDate::currentDate();
        const QStringList textos = TextosDoCabecalho(t);
        const QDate depois = QDate::currentDate();
        const bool temData = textos.contains(antes.toString(QLatin1String(c.formato)))
                             || textos.contains(depois.toString(QLatin1String(c.formato)));
        EXPECT_TRUE(temData) << c.local << " " << c.lingua << ": " << textos.join(QLatin1String(" | ")).toStdString();
    }
}

}  // namespace
