#pragma once
// The collection window's rules without its widgets: the equipment list, what can be
// collected from the connected model, the provisional client codes, and the state the
// window's timer tick drives (connect, identify, show the clock, run the collection).
#include "ColetaModBus.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace Coleta {

// One item of the equipment list: the serial left-aligned in 9, " - ", the model right-
// aligned in 9.
struct ItemEquip {
    QString texto;
    QString ref, serie;
};
// The equipment whose models collect registers; in manual mode without the equipment of
// the automatic plan. One query over EQUIP and DET_EQUIP, ordered by model and serial.
QList<ItemEquip> ListaEquipColeta(QSqlDatabase db, bool automatico);
QString TextoItemEquip(const QString& serie, const QString& ref);

// What can be collected from a model: (text, item data) in list order.
struct ContextoColetar {
    QString ref, serie, meio;
    long familia = 0;
    bool modo4 = false;
    bool tcpDireto = false;
};
QList<QPair<QString, int>> PreencheColetar(const ContextoColetar& c);

// The next provisional batch code: the letter first (A00 → B00 … Z00), then the middle
// character (Z00 → Z10 … Z90 → Z:0).
QString ProximoCliente(const QString& cliente);

// The tick of the collection window in manual mode. The link, the clock and the boxes
// come in through the services; the window only shows what this state says.
class EstadoColeta {
public:
    struct Servicos {
        std::function<QSqlDatabase()> db;
        std::function<bool()> conecta;                 // opens the link of the selected equipment
        std::function<bool(QString& versao)> identifica;
        std::function<bool()> leRelogio;
        std::function<void()> fechaLink;
        std::function<void(const QString& texto, const QString& titulo, int icone)> mensagem;
        std::function<DispositivoColeta*()> dispositivo;
        std::function<QDateTime()> agora;
    };

    explicit EstadoColeta(Servicos s) : m_s(std::move(s)) {}

    // Events of the window.
    void selecionaEquip(const QString& ref, const QString& serie);
    void iniciaColeta(int coletar, bool lerTudo);
    void cancela();
    void fecha();

    // One tick; false when the window must unload now.
    bool tick();

    // What the window shows.
    QString status;                // lbStatus
    QString painelStat;            // status bar "stat"
    bool botColetarHabilitado = false;
    bool coletando = false;
    QList<QPair<QString, int>> itensColetar;
    std::optional<ResultadoColeta> ultimo;
    bool conectado = false;
    EquipColeta equip;

    bool cancelar() const { return m_cancelar; }
    bool fechar() const { return m_fechar; }

private:
    Servicos m_s;
    bool m_trocaEquip = false;
    bool m_cancelar = false;
    bool m_fechar = false;
    bool m_coletar = false;
    int m_coletarItem = 0;
    bool m_lerTudo = false;
    int m_iTick = 0;
    QString m_ref, m_serie;
    std::optional<DetEquipColeta> m_det;
};

}  // namespace Coleta
