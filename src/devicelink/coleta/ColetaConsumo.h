#pragma once
// The consumption collectors: instead of downloading a memory they read the present
// energy registers of a meter and store one reading in MED_CONSUMO (and, for the pulse
// inputs of a KM4800T, in MOV_ED). Coleta_ConsumoModBus serves the maker's models,
// Coleta_Kron the Kron meters (family 2), Coleta_ABB the ABB meters (family 1).
// Counters are unsigned 32-bit and products are kept in 64 bits: a counter past 2^31 is
// stored as read, never as 0. A value whose reading failed fails the reading.
#include "ColetaModBus.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace Coleta {

// Which collector a run uses.
enum class Coletor { Memoria, ConsumoModBus, Kron, ABB };
// familia: protocol family; soConsumo: only consumption is wanted (automatic settings).
Coletor EscolheColetor(const QString& ref, long familia, bool soConsumo);

// How a collection request is carried out: a consumption collector (coletor not Memoria),
// or the memory run: whole, only its consumption and digital-input area, or through the
// active server (status, order, download).
struct Despacho {
    enum Caminho { Leitura, MemoriaConsumoED, Remota, Memoria };
    Coletor coletor = Coletor::Memoria;
    Caminho caminho = Memoria;
};
// The settings "consumption only" and "consumption and digital inputs only" act in
// automatic mode only; the first wins. With the second, the models that keep a consumption
// and digital-input area read only that area; every other model gives one reading. The
// readings of other makers and of the counter-only models come before the medium: an
// active server relays them like any request.
Despacho EscolheDespacho(const QString& ref, const QString& serie, long familia, const QString& meio,
                         bool automatico, bool somenteConsumo, bool somenteConsED);

class ColetaConsumo {
public:
    ColetaConsumo(QSqlDatabase db, PortaDispositivo& dispositivo, const EquipColeta& equip, long familia,
                  std::function<QDateTime()> agora);

    std::function<void(const QString&)> status;

    // Concluida: one reading stored. Falhou: nothing stored, motivo says why (code 503 when
    // the active server was unavailable). Cancelada: stopped, nothing stored.
    ResultadoColeta Coleta_ConsumoModBus();
    ResultadoColeta Coleta_Kron();
    ResultadoColeta Coleta_ABB();
    // The collector of the choice (not Memoria).
    ResultadoColeta executa(Coletor c);

private:
    // A read with up to `tentativas` tries; nullopt on failure or stop (m_res tells which).
    std::optional<QByteArray> le(int funcao, int inicio, int quantidade, int tentativas, bool paraNo503);
    bool insere(const QString& tabela, const QList<QPair<QString, QVariant>>& colunas);
    ResultadoColeta sucesso();
    ResultadoColeta falhou(const QString& motivo = {});
    ResultadoColeta energias(int inicio, int registros, bool abb);

    QSqlDatabase m_db;
    PortaDispositivo& m_dev;
    EquipColeta m_eq;
    long m_familia;
    std::function<QDateTime()> m_agora;
    ResultadoColeta m_res;
};

}  // namespace Coleta
