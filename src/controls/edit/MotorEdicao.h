#pragma once
// The edit engine of gMask: applies one key to a text box's text, caret and selection
// against the compiled mask. Pure: the widget feeds it and shows the result.
#include "FennickExport.h"
#include "Mascara.h"

#include <QString>

struct FENNICK_EXPORT CaixaTexto {
    QString texto;
    int selStart = 0;  // caret
    int selLength = 0;
};

struct FENNICK_EXPORT ContextoMotor {
    int maxLength = 0;            // of the active box; 0 means 32000
    bool memo = false;            // the memo box takes keys as they are
    bool somenteNavegacao = false;
    bool desabilitado = false;
    QString areaTransferencia;    // clipboard text for Ctrl+V
};

struct FENNICK_EXPORT ResultadoMotor {
    enum Mover { Nenhum, Proximo, Anterior };
    int tecla = 0;                // key the box must still receive
    bool bip = false;             // a refused separator, sign or digit
    Mover mover = Nenhum;         // focus move asked by Enter, Up or Down
    bool copiar = false;          // the selection goes to the clipboard
    QString copiado;
};

namespace MotorEdicao {
// Own codes besides character codes.
constexpr int Delete = -7;
constexpr int Acima = -2;
constexpr int Abaixo = -1;

FENNICK_EXPORT ResultadoMotor Executa(int codigo, int tecla, CaixaTexto& cx, MascaraCompilada& m, TipoDeCampo tipo,
                                      const ContextoMotor& ctx);
} // namespace MotorEdicao
