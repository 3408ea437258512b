#pragma once
// The one fake device port as the on-line tests use it: reads answer zeros of the asked
// length (or what a test put in), writes answer as scripted, every exchange is logged;
// the identity check and the device clock answer as the test sets them here.
#include "DispositivoFalso.h"
#include "CicloOnLine.h"
#include "Relogio.h"

class PortaFalsa : public DispositivoFalso {
public:
    bool identidadeOk = true;
    QString versao = QStringLiteral("2.00");
    qint64 desvioRelogioS = 0;  // until the clock is set

    // The device clock runs with relogio (out by desvioRelogioS until it is set).
    explicit PortaFalsa(const Relogio& relogio = Relogio::atual())
    {
        horaEquipamento = [this, &relogio] {
            return std::optional<QDateTime>(relogio.agora().addSecs(acertos ? 0 : desvioRelogioS));
        };
    }
    Identificacao identifica() override
    {
        Identificacao id = DispositivoFalso::identifica();
        id.ok = identidadeOk;
        id.versao = versao;
        return id;
    }

    static RespostaModBus Falha() { return RespostaModBus{}; }
    static RespostaModBus Excecao(int codigo) { return excecaoDe(codigo); }
};

inline OnLine::DadosEquip EquipTeste(int familia = 0)
{
    OnLine::DadosEquip e;
    e.codigo = 7;
    e.ref = QStringLiteral("KM8200R");
    e.serie = QStringLiteral("123456");
    e.meio = QStringLiteral("T");
    e.ender = 1;
    e.tipoEquip = familia;
    e.relogio = true;
    e.fase = 3;
    e.intervalo = 5;
    e.consumos = true;
    e.alarmesP = true;
    return e;
}
