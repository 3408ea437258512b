#pragma once
// The collection as the user runs it, apart from the query windows (the two subsystems
// name different things "Coleta"): a simulated meter on 127.0.0.1 holding a run of
// 15-minute records, and Serviço › Coleta de Registros collecting it.
#include <QDateTime>
#include <QString>
#include <memory>

class Principal;

namespace escala {

// A KM8530R-type meter (the model and serial it is registered with) listening for
// ModBus TCP on 127.0.0.1, with `registros` measurements every 15 minutes from inicio.
class MedidorSimulado
{
public:
    MedidorSimulado(const QString& modelo, const QString& serie, const QDateTime& inicio, int registros);
    ~MedidorSimulado();
    quint16 porta() const;

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

struct TemposColeta {
    double janela = -1;     // menu item to the window up with its list
    double pronta = -1;     // the meter chosen to the window ready to collect
    double registros = -1;  // Coletar to the end of the run
    double fecha = -1;      // Fechar to the window gone (its periods recalculated)
};

// Opens the collection window from the menu, chooses the meter of code `codigo`,
// collects and closes the window.
TemposColeta ColetaPelaJanela(Principal* p, int codigo);

}  // namespace escala
