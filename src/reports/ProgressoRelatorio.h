#pragma once
// What a report's run shows while it prepares the data, and how it learns that it is to
// stop. Whoever starts the run fills it in (the report dialog, with its progress window);
// the run itself draws nothing and reads no program-wide stop flag, so it runs the same
// without a display. Every member may be empty.
#include <QString>
#include <functional>

namespace modRelat {

struct ProgressoRelatorio {
    std::function<void(const QString&)> texto;    // the step under way
    std::function<void(int)> gauge;               // how much of it is done, in percent
    std::function<void(const QString&)> legenda;  // how much has been read
    std::function<void(bool)> cancelavel;         // whether a cancel can be asked now
    // Lets pending events run (the cancel button); empty: the application's event loop.
    std::function<void()> eventos;
    // The cancel request; empty: none is ever made.
    std::function<bool()> cancelado;

    void deixaEventos() const;
    bool cancelamentoPedido() const { return cancelado && cancelado(); }
    // A checkpoint: the pending events run, then the cancel request is asked.
    bool cancelou() const
    {
        deixaEventos();
        return cancelamentoPedido();
    }
};

// The events and the cancel request of a progress alone, for a step that shows nothing of
// its own.
ProgressoRelatorio SoCancelamento(const ProgressoRelatorio& p);

}  // namespace modRelat
