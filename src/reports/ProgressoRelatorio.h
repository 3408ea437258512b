#pragma once
// What a report's run shows while it prepares the data, and how it learns that it is to
// stop. Whoever starts the run fills it in (the report dialog, with its progress window);
// the run itself draws nothing and reads no program-wide stop flag, so it runs the same
// without a display. Every member may be empty.
#include <QDateTime>
#include <QString>
#include <functional>

namespace modRelat {

struct ProgressoRelatorio {
    std::function<void(const QString&)> texto;    // the step under way
    std::function<void(int)> gauge;               // how much of it is done, in percent
    std::function<void(const QString&)> legenda;  // how much has been read
    std::function<void(bool)> cancelavel;         // whether a cancel can be asked now
    // The second bar, counting the equipment of an installation: value of maximo.
    std::function<void(int valor, int maximo)> equipamentos;
    // Back to the message lines alone: the bars and the Cancel button out of sight.
    std::function<void()> soMensagens;
    // The gauge across the window's width, where no second bar stands beside it.
    std::function<void()> gaugeLargo;
    // The run's title, named by the text a preparation leaves when it ends.
    QString titulo;
    // Lets pending events run (the cancel button); empty: the application's event loop.
    std::function<void()> eventos;
    // The cancel request; empty: none is ever made.
    std::function<bool()> cancelado;

    void deixaEventos() const;

    // Each of these does nothing when its member is empty.
    void mostraTexto(const QString& t) const
    {
        if (texto)
            texto(t);
    }
    void mostraGauge(int v) const
    {
        if (gauge)
            gauge(v);
    }
    void mostraLegenda(const QString& t) const
    {
        if (legenda)
            legenda(t);
    }
    void permiteCancelar(bool b) const
    {
        if (cancelavel)
            cancelavel(b);
    }
    void contaEquipamento(int valor, int maximo) const
    {
        if (equipamentos)
            equipamentos(valor, maximo);
    }
    void alargaGauge() const
    {
        if (gaugeLargo)
            gaugeLargo();
    }
    // "n regs." in the first line: how many records were read so far.
    void mostraLidos(qint64 n) const;
    // A computation over the records starts: "Calculando Medidas..." in the second line,
    // the gauge shown from 0 and Cancel enabled.
    void iniciaCalculo() const;
    // On every way out of a preparation that read with the gauge: the gauge full,
    // "Preparando <titulo>..." and Cancel disabled.
    struct FimDoCalculo {
        const ProgressoRelatorio& g;
        ~FimDoCalculo();
    };
    // What every way out of a preparation leaves: "Preparando <titulo>..." in the first line
    // and Cancel disabled, unless the caller goes on with more equipment.
    void terminaPreparacao(bool manterCancelar = false) const;
    bool cancelamentoPedido() const { return cancelado && cancelado(); }
    // A checkpoint: the pending events run, then the cancel request is asked.
    bool cancelou() const
    {
        deixaEventos();
        return cancelamentoPedido();
    }
};

// How far a read in time order has come through its period, in percent, from the instant of
// the last record read: what the gauge shows for a read whose number of records is not known
// beforehand (counting them would read the period twice). It never goes back (records of a
// second client start the period again).
class PosicaoNoPeriodo {
public:
    PosicaoNoPeriodo(const QDateTime& inicio, const QDateTime& fim);
    // `msecs`: the record's wall-clock instant taken as UTC.
    int percentual(qint64 msecs);
    int percentual(const QDateTime& instante);

private:
    qint64 inicio_, duracao_;
    int ultimo_ = 0;
};

}  // namespace modRelat
