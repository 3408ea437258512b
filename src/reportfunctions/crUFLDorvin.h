#pragma once
// Run-time interface of a formula function library. The report layer loads a library
// whose name starts with "crUFL" (QLibrary), resolves the plain C symbol CRUFL_ENTRADA and
// finds the functions by name in the table it returns. When UFPrefixFunctions of an
// instance is false the layouts call them by their bare names.
#include "crUFLDorvinGlobal.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

// Argument and result kinds, one letter each.
#define CRUFL_BOOLEANO 'B' // bool; any non-zero number counts as true
#define CRUFL_LONG 'L'     // 32-bit signed integer
#define CRUFL_DOUBLE 'D'   // double
#define CRUFL_DATA 'T'     // QDateTime or QDate, or a day-first date text
#define CRUFL_TEXTO 'S'    // QString; other values are converted to text
#define CRUFL_VARIANT 'V'  // any value, taken as it comes

#define CRUFL_ENTRADA "crUFLFuncoes"

extern "C" {

struct crUFLFuncao
{
    const char* nome;       // the bare name, as the layouts write it
    const char* argumentos; // one kind letter per argument, in order
    char resultado;         // kind letter of the result
    // Calls the function on an instance. `argumentos` holds one value per argument, in and
    // out: each is converted to its kind on the way in and holds the value the function
    // left in it on the way out. Returns 0, or an error number with its text in *erro
    // (5 invalid call, 6 overflow, 13 type mismatch, 94 invalid use of Null).
    int (*chama)(void* instancia, QVariant* argumentos, QVariant* resultado, QString* erro);
};

struct crUFLBiblioteca
{
    int versao;         // layout of this table; this header describes 1
    const char* nome;   // the library's name, prefix included
    void* (*criaInstancia)(void);
    void (*liberaInstancia)(void* instancia);
    bool (*leUFPrefixFunctions)(const void* instancia);
    void (*defineUFPrefixFunctions)(void* instancia, bool valor);
    int quantidade;
    const crUFLFuncao* funcoes;
};

typedef const crUFLBiblioteca* (*crUFLFuncoesProc)(void);

CRUFLDORVIN_EXPORT const crUFLBiblioteca* crUFLFuncoes(void);
}
