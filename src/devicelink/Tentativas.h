#pragma once
// The retry policy of device requests: how a request is tried again, the verdict on each
// try and the one loop that runs the tries. It knows no port: the caller gives the try,
// the stop request and the verdict.
#include "MotorModBus.h"

#include <chrono>
#include <functional>

// How a request is tried again. The engine's own tries on the line come first; the
// policy repeats the whole request.
struct PoliticaTentativas {
    int tentativas = 1;
    // Between tries (a pause that the stop request ends).
    std::chrono::milliseconds pausa{0};
    // The stop request is looked at after each try (and ends the tries whatever it gave)
    // instead of before it.
    bool pararDepois = false;
    // An exception answer ends the tries (the device refused it); busy (exception 6) has
    // its own switch, since a busy device may well answer the next try.
    bool excecaoTermina = false;
    bool ocupadoTermina = false;
    // What counts as an answer; by default anything but a failure or an exception.
    std::function<bool(const RespostaModBus&)> aceita;
    // Ends the tries at once after a failed one (the answer carries its error code).
    std::function<bool(const RespostaModBus&)> desiste;
    // After a failed try that another follows (tentativa counts from 1).
    std::function<void(int tentativa)> entreTentativas;

    static PoliticaTentativas Vezes(int n)
    {
        PoliticaTentativas p;
        p.tentativas = n;
        return p;
    }
};

// The verdict on one try of a policy.
enum class ResultadoTentativa { Aceita, Repete, Termina };

struct FimTentativas {
    bool aceita = false;
    bool parado = false;  // the stop request ended them
    int feitas = 0;
};

// Runs tries under a policy: parar() is asked before each (after each with pararDepois),
// uma(n) makes try n (from 1) and judges it; the pause between tries ends on parar(). The
// one loop of retries; callers give the try and the verdict.
FimTentativas Tenta(const PoliticaTentativas& politica, const std::function<bool()>& parar,
                    const std::function<ResultadoTentativa(int tentativa)>& uma);

// The verdict of a policy on a ModBus answer.
ResultadoTentativa Julga(const PoliticaTentativas& politica, const RespostaModBus& r);
