#pragma once
// The laboratory calibrator's arithmetic: the measurements of one device from its input
// registers 1 to 25, the comparison of the device under test with the standard, and the
// text of a manual operation in the calibrator's log.
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace Programacao {

struct EscalaCalibracao {
    bool usaPonteira = true;
    int escalaPonteira = 500;
    double relacaoPotencia = 1.0;
};

struct FaseCalibracao {
    double tensao = 0, corrente = 0;
    double fp = 0;
    QString textoFp;  // a blank and the power factor as the grids show it
    double kw = 0, kvar = 0, kva = 0;
};

// The three phases from the 50 data bytes of a read of input registers 1 to 25; any other
// length is no measurement (nullopt). divisorCorrente: 1, or 2 or 10 for the standard's
// "A / 2" and "A / 10".
std::optional<std::array<FaseCalibracao, 3>> DecodificaMedicoes(const QByteArray& dados, const EscalaCalibracao& e,
                                                                  int divisorCorrente = 1);
double FatorPotencia(quint16 palavra);

// Deviation of the device under test t from the standard s in percent (100 when t is not
// above 0), and its flag: "+" above the limit, ":)" at 0, "-" below the limit (any
// negative deviation too), empty at the limit itself.
float Percentual(double t, double s);
QString MarcaDiferenca(double percentual, double limite);

// The power ratio of a KM7300C "F": primary (registers 59-60) over secondary (58). A
// secondary of 0 gives the ratio 1 and asks for a warning.
struct RelacaoPotencia {
    double valor = 1.0;
    bool aviso = false;
};
RelacaoPotencia CalculaRelacaoPotencia(quint16 secundario, quint32 primario);

// One manual operation as the calibrator logs it.
QString TextoOperacao(const QString& etiqueta, int funcao, int endereco, const QList<quint16>& valores,
                      const QByteArray& resposta);

}  // namespace Programacao
