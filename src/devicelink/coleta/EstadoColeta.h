#pragma once
// The collection window's rules without its widgets: the equipment list, what can be
// collected from the connected model, the provisional client codes, and the state the
// window's timer tick drives (connect, identify, show the clock, run the collection).
#include "AndamentoColeta.h"
#include "ColetaConsumo.h"
#include "PortaDispositivo.h"
#include "MensagemRes.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <functional>
#include <optional>

class Dialogos;
class Relogio;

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
// A read that failed (ok false, erro why) lists nothing.
QList<ItemEquip> ListaEquipColeta(QSqlDatabase db, bool automatico, bool* ok = nullptr, QSqlError* erro = nullptr);
// Whether the equipment table holds no row at all; ok false (erro why) when it could not
// be read, and then it is not said to be empty.
bool SemEquipamentos(QSqlDatabase db, bool* ok = nullptr, QSqlError* erro = nullptr);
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

// The program's settings a collection reads, handed to it: the collection window reads
// them from the program's settings at every run (a change made meanwhile acts at the next
// one), the collector service from its file.
struct AjustesColeta {
    bool modoTeste = false;       // the test switch: diagnostics, the test pointers
    bool somenteConsumo = false;  // automatic mode: a reading of consumption only
    bool somenteConsED = false;   // automatic mode: consumption and digital inputs only
};
using FonteAjustes = std::function<AjustesColeta()>;

// What the window gives besides the device, the clock and the dialogs; any part may be
// missing.
struct GanchosColeta {
    // The batches of a portable device given clients (frmEspCol); nullopt: cancelled.
    std::function<std::optional<QList<Lote>>(const QList<Lote>&)> especifica;
    // A pause that lets the window's events run (none: no pause).
    std::function<void(std::chrono::milliseconds)> pausa;
    // The automatic cycle's step, at the start of every tick.
    std::function<void()> autoAnalise;
    // Told of what the collection shows while a run is on the stack (status, status
    // panel, progress) and of the attempts of the automatic plan; none: nobody is told.
    AndamentoColeta* andamento = nullptr;
    // The cycle's end (encerra()), before the port closes: the automatic cycle writes the
    // outcome of the attempt under way.
    std::function<void()> aoEncerrar;
    // Before a serial connection: the path of the serial port the link would open when the
    // collector service holds it (none: free, or not this process's to say).
    std::function<std::optional<QString>()> portaDoServico;
    // The stored periods recalculated as the cycle ends (none: every marked equipment's).
    std::function<void(QSqlDatabase)> recalcula;
    // After a connection by hand: the program's selection, now this equipment, is saved
    // for the next start.
    std::function<void()> gravaSelecao;
};

// The cycle of the collection window, by hand or in automatic mode: constructed with the
// device port, the clock and the dialogs (and the database); the window forwards its
// events, shows what this state says and arms its single-shot timer with what tick()
// returns. In automatic mode no box is shown: every message goes to colMensagens (and to
// the status panel, which the automatic cycle keeps as the attempt's result).
class EstadoColeta {
public:
    // The interval of the window's timer.
    static constexpr int kIntervaloMs = 1000;
    // What tick() returns when the window is to close.
    static constexpr int kFechar = -1;

    EstadoColeta(PortaDispositivo& porta, SelecaoDoLink& selecao, ServidorDoLink& servidor, Relogio& relogio,
                 Dialogos& dialogos, std::function<QSqlDatabase()> db, bool automatico = false,
                 GanchosColeta ganchos = {});

    // Events of the window.
    void selecionaEquip(const QString& ref, const QString& serie);
    // The automatic cycle selects by equipment code (the list's text may repeat).
    void selecionaCodigo(qint32 codigo);
    void limpaSelecao();
    // A collection asked for: the result of the one before is forgotten.
    void iniciaColeta(int coletar, bool lerTudo);
    void cancela();
    void fecha();
    // The automatic plan is edited: the running attempt stops until retoma().
    void suspende();
    void retoma();
    // The window goes: the link is closed and the stored periods recalculated (only on a
    // connection that is still open: a closing program may have closed it already).
    void encerra();

    // One tick: the interval until the next, kFechar when the window must unload now.
    int tick();

    // Where the settings come from (none: every setting off).
    void defineAjustes(FonteAjustes f) { m_ajustes = std::move(f); }

    const bool automatico;

    // What the window shows.
    const QString& status() const { return m_status; }                   // lbStatus
    const QString& painelStat() const { return m_painelStat; }           // the status panel
    // The status panel as what happened (its text's number and values): what an attempt
    // of the plan stores as its result, for each reader to see in their language.
    const MensagemRes& resultadoStat() const { return m_resultadoStat; }
    // The clock panel: the clock of the equipment chosen as last read (empty before a
    // read, "- -" for a device behind the active server).
    const QString& painelDhc() const { return m_painelDhc; }
    int progresso() const { return m_progresso; }                        // of the area being read, 0 … 100
    // The status line, the status panel and the progress as they are now.
    QuadroColeta quadro() const { return {m_status, m_resultadoStat, m_progresso}; }
    // Who is told of what the collection does (none: nobody).
    AndamentoColeta* andamentoColeta() const { return m_ganchos.andamento; }
    bool botColetarHabilitado() const { return m_botColetarHabilitado; }
    bool coletando() const { return m_coletando; }
    const QList<QPair<QString, int>>& itensColetar() const { return m_itensColetar; }
    const std::optional<ResultadoColeta>& ultimo() const { return m_ultimo; }
    bool conectado() const { return m_conectado; }
    bool pronto() const { return m_pronto; }                             // the device may be addressed now
    const EquipColeta& equip() const { return m_equip; }
    const QString& meio() const { return m_meio; }                       // medium of the connected equipment
    // Where the equipment chosen is (EQUIP.LOCALIZACAO), also when it did not connect.
    const QString& localizacao() const { return m_localizacao; }
    // An equipment of the register is chosen (its row was read).
    bool temEquip() const { return m_equip.codigo != 0; }
    // Automatic mode: the message lines of the attempts, and the plan's size for the
    // status line.
    const QStringList& colMensagens() const { return m_colMensagens; }
    int nProgramados() const { return m_nProgramados; }
    // The pointer and date labels (RotuloTeste), filled with the test switch only; shown
    // for the equipment read directly (not behind the active server).
    const std::array<QString, kRotulosTeste>& rotulosTeste() const { return m_rotulosTeste; }
    bool mostraRotulosTeste() const { return m_conectado && m_meio != QLatin1String("A"); }

    // The automatic cycle's side: the plan's size, its lines, and the texts it puts in
    // the status line and the status panel (the panel's text is the attempt's result).
    void defineProgramados(int n) { m_nProgramados = n; }
    // The status line shows the plan's size.
    void mostraProgramados() { m_status = textoStatusAuto(); }
    void anotaMensagem(const QString& linha) { m_colMensagens.append(linha); }
    void limpaMensagens() { m_colMensagens.clear(); }
    void defineStatus(const QString& texto) { m_status = texto; }
    void definePainelStat(const MensagemRes& m)
    {
        m_resultadoStat = m;
        m_painelStat = m.texto();
    }

    // The cycle's clock (the automatic plan dates its attempts by it).
    Relogio& relogio() const { return m_relogio; }

    bool cancelar() const { return m_cancelar; }
    bool fechar() const { return m_fechar; }
    bool coletar() const { return m_coletar; }
    void defineColetar(bool c) { m_coletar = c; }
    bool trocaEquip() const { return m_trocaEquip; }
    void defineCancelar(bool c) { m_cancelar = c; }

private:
    void defineStatDoFim(const ResultadoColeta& r);
    void avisa(const MensagemRes& texto, const QString& titulo, int icone);
    // The status panel, as text and as what happened.
    void defineStat(const MensagemRes& m) { definePainelStat(m); }
    void leRelogio();
    void andamento(const QString* status = nullptr);
    void afirmaIdentidade() const;
    bool leModo4();
    int pedeServidor(const QString& comando, QString* dados);
    void statusServidor();
    void despachaRemota();
    // soConsumoED: only the consumption and digital-input memory.
    void executaColeta(bool remota, bool descarga, bool soConsumoED = false);
    QString textoStatusAuto() const;
    void coletaConsumo(Coletor coletor);
    void mensagem(const QString& texto, const QString& titulo, int icone);
    bool pergunta(const QString& texto, const QString& titulo);
    int comandoServidor(const QString& ref, const QString& serie, const QString& comando, const QString& extra,
                        int bytesRegistro, QString* dados);
    bool conecta();
    std::optional<int> trocaEquipamento();
    bool identifica();
    void despachaColeta();
    void lePonteirosTeste();

    PortaDispositivo& m_porta;
    SelecaoDoLink& m_selecao;
    ServidorDoLink& m_servidor;
    Relogio& m_relogio;
    Dialogos& m_dialogos;
    std::function<QSqlDatabase()> m_db;
    GanchosColeta m_ganchos;
    FonteAjustes m_ajustes;
    AjustesColeta ajustes() const { return m_ajustes ? m_ajustes() : AjustesColeta{}; }
    QString m_status;
    QString m_painelStat;
    MensagemRes m_resultadoStat;
    QString m_painelDhc;
    int m_progresso = 0;
    bool m_botColetarHabilitado = false;
    bool m_coletando = false;
    QList<QPair<QString, int>> m_itensColetar;
    std::optional<ResultadoColeta> m_ultimo;
    bool m_conectado = false;
    bool m_pronto = false;
    EquipColeta m_equip;
    QString m_meio;
    QString m_localizacao;
    QStringList m_colMensagens;
    int m_nProgramados = 0;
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
    std::array<QString, kRotulosTeste> m_rotulosTeste;
};

}  // namespace Coleta
