#pragma once
// Waits and pauses that keep the event loop running. They know nothing of the program's
// link: whoever waits gives the stop request that ends the wait at once.
#include <QtGlobal>

#include <chrono>
#include <functional>

class Transporte;

// How a wait ended.
enum class FimEspera { Pronto, Tempo, Abortado };

// Waits up to limite for pronto() (null: only the time or the stop request ends it). The
// stop request parado() (null: none) and pronto() are polled every intervalo (zero or
// less: the normal 10 ms), and at once when the carrier fonte signals input.
FimEspera Espera(std::chrono::milliseconds limite, const std::function<bool()>& pronto,
                 const std::function<bool()>& parado, Transporte* fonte = nullptr,
                 std::chrono::milliseconds intervalo = std::chrono::milliseconds(10));

// A pause that ends at once on the stop request parado() (null: none).
void Pausa(std::chrono::milliseconds duracao, const std::function<bool()>& parado);

// Milliseconds of the steady clock the waits run on.
qint64 MonotonicoMs();

// Lets other handlers run.
void Bombeia();
