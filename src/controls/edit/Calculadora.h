#pragma once
// The calculator of the Numeric and Spinner pop-up: running value, one pending operation,
// memory, and a display that always shows the running value in the control's format.
#include "FennickExport.h"

#include <QString>

class FENNICK_EXPORT Calculadora {
public:
    // Button indexes: 0 "=", 1 decimal separator, 2..11 digits 0..9, 12 MR, 13 M-, 14 M+,
    // 15 MC, 16 change sign, 17 percent, 18 square root, 19 C, 20 divide, 21 multiply,
    // 22 subtract, 23 add, 24 confirm.
    enum Botao { Igual = 0, Decimal = 1, Digito0 = 2, MR = 12, MMenos = 13, MMais = 14, MC = 15, Sinal = 16,
                 Porcento = 17, Raiz = 18, Limpa = 19, Divide = 20, Multiplica = 21, Subtrai = 22, Soma = 23,
                 Confirma = 24 };

    static QString textoEstouro(); // "Mask Error": the result does not fit the format
    static QString textoErro();    // shown for a division by zero

    // texto: the control's text; formato: "####0.00" style display format.
    void Inicia(const QString& texto, const QString& formato);
    void Pressiona(int botao);
    // Keyboard: key code of the pressed key (numeric keypad codes); -1 when not a calculator key.
    static int BotaoDaTecla(int keyCode);

    QString display() const { return m_display; }
    bool emErro() const { return m_display == textoEstouro() || m_display == textoErro(); }
    bool decimalHabilitado() const { return m_formato.contains(QLatin1Char('.')); }
    bool raizHabilitada() const { return m_x >= 0; }
    bool memoriaHabilitada() const { return m_m != 0; }
    bool somaMemoriaHabilitada() const { return m_x > 0; }
    QString indicadorMemoria() const { return m_m != 0 ? QStringLiteral("M") : QString(); }

    static QString Formata(double v, const QString& formato);

private:
    void Mostra(double v);
    void InicializaDisplay();
    void NovoNumero();
    void TrataNumeros(int botao);
    void Completa(bool porcento);
    double valorDisplay() const;

    double m_x = 0, m_y = 0, m_m = 0;
    int m_pendente = 0;
    bool m_opPressionada = false, m_resultado = false, m_entradaDecimal = false;
    int m_decimaisDigitados = 0, m_contaLimpa = 0;
    QString m_formato, m_display;
};
