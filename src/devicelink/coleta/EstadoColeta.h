#pragma once
// The collection window's rules without its widgets: the equipment list, what can be
// collected from the connected model, the provisional client codes, and the state the
// window's timer tick drives (connect, identify, show the clock, run the collection).
#include "ColetaConsumo.h"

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
    qint32 codigo = 0;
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

// The tick of the collection window, by hand or in automatic mode. The link, the clock
// and the boxes come in through the services; the window only shows what this state says.
// In automatic mode no box is shown: every message goes to colMensagens (and to the status
// panel, which the automatic cycle keeps as the attempt's result).
class EstadoColeta {
public:
    struct Servicos {
        std::function<QSqlDatabase()> db;
        std::function<bool()> conecta;                 // opens the link of the selected equipment
        std::function<bool(QString& versao)> identifica;
        // Reads the device clock into the link (vgDataHoraEquip); false when unreadable.
        std::function<bool()> leRelogio;
        // Sets the device clock to the computer's.
        std::function<bool()> acertaRelogio;
        std::function<void()> fechaLink;
        std::function<void(const QString& texto, const QString& titulo, int icone)> mensagem;
        // A Yes/No question; true for Yes.
        std::function<bool(const QString& texto, const QString& titulo)> pergunta;
        std::function<DispositivoColeta*()> dispositivo;
        std::function<QDateTime()> agora;
        // The batches of a portable device given clients (frmEspCol); nullopt: cancelled.
        std::function<std::optional<QList<Lote>>(const QList<Lote>&)> especifica;
        // One active-server command for the named device: result code and reply data.
        std::function<int(const QString& ref, const QString& serie, const QString& comando, const QString& extra,
                          int bytesRegistro, QString* dados)>
            servAtivo;
        // A pause that lets the window's events run (tests: none).
        std::function<void(int ms)> pausa;
        // The automatic cycle's step, at the start of every tick.
        std::function<void()> autoAnalise;
    };

    explicit EstadoColeta(Servicos s, bool automatico = false)
        : automatico(automatico), m_s(std::move(s))
    {
    }

    // Events of the window.
    void selecionaEquip(const QString& ref, const QString& serie);
    // The automatic cycle selects by equipment code (the list's text may repeat).
    void selecionaCodigo(qint32 codigo);
    void limpaSelecao();
    void iniciaColeta(int coletar, bool lerTudo);
    void cancela();
    void fecha();

    // One tick; false when the window must unload now.
    bool tick();

    const bool automatico;
    // What the window shows.
    QString status;                // lbStatus
    QString painelStat;            // status bar "stat"
    QString painelDhc;             // status bar "dhc" (set only for remote devices)
    bool botColetarHabilitado = false;
    bool coletando = false;
    QList<QPair<QString, int>> itensColetar;
    std::optional<ResultadoColeta> ultimo;
    bool conectado = false;
    bool pronto = false;           // the device may be addressed now
    EquipColeta equip;
    QString meio;                  // medium of the connected equipment
    QString localizacao;           // where the connected equipment is (EQUIP.LOCALIZACAO)
    // Automatic mode: the message lines of the attempts, and the plan's size for the
    // status line.
    QStringList colMensagens;
    int nProgramados = 0;

    bool cancelar() const { return m_cancelar; }
    bool fechar() const { return m_fechar; }
    bool coletar() const { return m_coletar; }
    void defineColetar(bool c) { m_coletar = c; }
    bool trocaEquip() const { return m_trocaEquip; }
    void defineCancelar(bool c) { m_cancelar = c; }

private:
    void avisa(const QString& texto, const QString& titulo, int icone);
    void afirmaIdentidade() const;
    bool leModo4();
    int pedeServidor(const QString& comando, QString* dados);
    void statusServidor();
    void despachaRemota();
    void executaColeta(bool remota, bool descarga);
    QString textoStatusAuto() const;
    void coletaConsumo(Coletor coletor);

    Servicos m_s;
    bool m_trocaEquip = false;
    bool m_cancelar = false;
    bool m_fechar = false;
    bool m_coletar = false;
    int m_coletarItem = 0;
    bool m_lerTudo = false;
    int m_iTick = 0;
    QString m_ref, m_serie;
    qint32 m_codigo = 0;
    int m_ender = 0;
    std::optional<DetEquipColeta> m_det;
    QDateTime m_proximaLeitura;  // manual Kron/ABB logging: the next reading
};

}  // namespace Coleta
