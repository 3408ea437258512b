#pragma once
// The polling cycle shared by the two installation panels as a plain state machine: the
// window forwards its events (first activation, installation chosen, settings page, close)
// and arms a single-shot timer with the interval tick() returns. One device per tick, pass
// after pass; a device that fails is marked and skipped until the next rebuild. Every
// device exchange goes through the device port, what is shown goes to VistaPainel, "now" comes
// from the clock and messages go to the dialogs the window passes in.
#include "CicloOnLine.h"
#include "ModelosEquipamento.h"
#include "ConfigPainel.h"
#include "PainelDia.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class Dialogos;
class Relogio;

namespace OnLine {

enum class TipoPainel { Consumo, Digital };

// One row of the installation's device list, with the day values as last written.
struct EquipPainel {
    int codigo = 0;
    QString ref, serie, localizacao;
    QString meio = QStringLiteral("S");
    int ender = 0, taxa = 0, veloc = 0, porta = 0, tipoEquip = 0;
    bool relogio = false;
    QString ip;
    std::array<QString, 4> descEd;
    DiaEquip dia;

    // A KM4800 model: four channels (on the consumption panel, a digital-input tile).
    bool km4800() const { return Modelos::PelosSete(ref).quatroCanais(); }
    // Channels a digital-input tile shows for this device on the digital-input panel.
    int canaisDigitais() const { return Modelos::Exato(ref).entradasDigitais() == 4 ? 4 : 2; }
    // The device as the link's selection, every field from its own rows.
    SelecaoLink selecao() const;
};

// The installations, by description: (code, description).
QList<QPair<int, QString>> CarregaInstalacoes(QSqlDatabase db);
// The panel's device list of an installation (bound code), in polling order.
std::vector<EquipPainel> CarregaEquipPainel(QSqlDatabase db, TipoPainel tipo, int codInstala);

// What one read of a device gave.
struct LeituraPainel {
    bool ok = false;
    Leituras4 valor;        // shown per channel; none: the channel is blank
    Leituras4 contaDia;     // what the day counts on per channel (energy, or volume)
    std::array<int, 4> divisor{1, 1, 1, 1};
    std::array<int, 4> tipoCanal{};
};

// How one channel is to be shown.
struct CanalExibido {
    bool habilitado = false;
    double valor = 0, dia = 0;
    bool alarme = false;
    std::optional<bool> vistaDia;   // ChangeView asked by this channel, if any
    bool mostraK = false;
    int divisor = 1;
    QString grandeza;
};

struct ExibicaoEquip {
    std::array<CanalExibido, 4> canais;
    bool alarme() const
    {
        for (const CanalExibido& c : canais)
            if (c.alarme)
                return true;
        return false;
    }
};

// The part of a panel that is its own: how it reads a device, where its day values live,
// how a reading is shown.
class LeitorPainel {
public:
    virtual ~LeitorPainel();
    virtual TipoPainel tipo() const = 0;
    // The device's reading; versao is the firmware version it answered at this poll.
    virtual LeituraPainel le(PortaDispositivo& porta, const EquipPainel& e, const QString& versao) = 0;
    virtual ExibicaoEquip exibe(const EquipPainel& e, const LeituraPainel& l, const ResultadoDia& dia) const = 0;
    // Stores the last readings (and the day's first ones when they changed) in one bound
    // UPDATE of the device's EQUIP row; a channel without reading is stored as Null. When
    // the UPDATE fails, erro (if given) gets the database's text.
    bool grava(QSqlDatabase db, const EquipPainel& e, const LeituraPainel& l, const ResultadoDia& dia,
               QString* erro = nullptr) const;
    // Whether the window comes forward on a device's first failure, and on an alarm.
    virtual bool focaErro() const { return false; }
    virtual bool focaAlarme() const = 0;
    // Where the status texts of the reads go (the status panel); none: not shown.
    void defineStatus(std::function<void(const QString&)> f) { status_ = std::move(f); }

protected:
    void status(int texto) const;

private:
    std::function<void(const QString&)> status_;
};

// Reads with up to `tentativas` attempts (pausa apart, events pumped between); stops on
// the stop request or an unavailable active server. nullopt when no valid answer of the
// asked size came; interrompida, when given, tells whether that stop ended the attempts.
std::optional<QByteArray> LeRegistros(TrocaDispositivo& porta, int funcao, long inicio, long quantidade, int tentativas,
                                      std::chrono::milliseconds pausa = std::chrono::milliseconds(0),
                                      bool* interrompida = nullptr);

// Energy meters: one counter, or four channels of a KM4800 meter.
class LeitorConsumo : public LeitorPainel {
public:
    // alarmeKwh: the daily threshold; 0 no alarm.
    explicit LeitorConsumo(qint32 alarmeKwh = 0) : alarmeKwh_(alarmeKwh) {}
    TipoPainel tipo() const override { return TipoPainel::Consumo; }
    LeituraPainel le(PortaDispositivo& porta, const EquipPainel& e, const QString& versao) override;
    ExibicaoEquip exibe(const EquipPainel& e, const LeituraPainel& l, const ResultadoDia& dia) const override;
    // A day over the threshold always brings the window forward.
    bool focaAlarme() const override { return true; }
    // The threshold the user saved, taken by the next reading shown.
    void defineAlarmeKwh(qint32 kwh) { alarmeKwh_ = kwh; }
    qint32 alarmeKwh() const { return alarmeKwh_; }

    // Whether the counter of this model and firmware is scaled by the transformer ratio.
    static bool Escala(const QString& ref, const QString& versao);

private:
    qint32 alarmeKwh_;
};

// Pulse inputs: volume or flow per input, range and daily limits.
class LeitorMedida : public LeitorPainel {
public:
    explicit LeitorMedida(ConfigPainelED cfg = {}) : cfg_(std::move(cfg)) {}
    TipoPainel tipo() const override { return TipoPainel::Digital; }
    LeituraPainel le(PortaDispositivo& porta, const EquipPainel& e, const QString& versao) override;
    ExibicaoEquip exibe(const EquipPainel& e, const LeituraPainel& l, const ResultadoDia& dia) const override;
    // As the settings page says.
    bool focaErro() const override { return cfg_.focar[1]; }
    bool focaAlarme() const override { return cfg_.focar[2]; }
    // The settings page the user saved, taken by the next reading shown.
    void defineConfig(const ConfigPainelED& cfg) { cfg_ = cfg; }
    const ConfigPainelED& config() const { return cfg_; }

    // Unit text of an input's selected variable.
    QString unidade(int entrada) const;

private:
    ConfigPainelED cfg_;
};

// What the window shows; indices are positions in the device list.
class VistaPainel {
public:
    virtual ~VistaPainel();
    // Hides the tiles and lays out one per device (none: an empty area).
    virtual void monta(const std::vector<EquipPainel>& equips) = 0;
    virtual void ativa(int indice) = 0;
    virtual void falha(int indice) = 0;
    virtual void exibe(int indice, const ExibicaoEquip& ex) = 0;
    virtual void info(const QString& texto) = 0;
    virtual void painel(PainelLink qual, const QString& texto) = 0;
    // Brings the window to the front and the tile into view.
    virtual void traz(int indice) = 0;
};

class CicloPainel {
public:
    static constexpr int kIntervaloMs = 500;

    // Where clock settings are logged.
    using Registro = std::function<void(const QString&)>;

    // registraLog: none, not logged.
    CicloPainel(PortaDispositivo& porta, SelecaoDoLink& selecao, Relogio& relogio, Dialogos& dialogos,
                LeitorPainel& leitor, VistaPainel& vista, QSqlDatabase db, Registro registraLog = {});

    // The window's events. Each returns the timer interval to arm (0: leave it off).
    int ativa();                           // first activation
    int selecionaInstalacao(int codigo);   // 0: none
    void mostraConfiguracao();             // the settings page is shown: polling stops
    int escondeConfiguracao();             // left by either button: rebuild and poll again
    // A close request: true when the window may close now; otherwise the next tick closes it.
    bool pedeFechar(bool porCodigo);

    // One tick: polls at most one device. Returns the next interval, 0 to leave the timer
    // off, or -1 when the window must close.
    int tick();

private:
    // The window's load asks for a first rebuild: the first tick finds no installation
    // chosen and leaves the timer off.
    bool bRecarregar = true, bFechar = false;

    void recarrega();
    void poll();
    void avanca() { ++indice_; }
    void falhou(int i, const EquipPainel& e);
    void acertaRelogio(const EquipPainel& e);

    PortaDispositivo& porta_;
    SelecaoDoLink& selecao_;
    Relogio& relogio_;
    Dialogos& dialogos_;
    LeitorPainel& leitor_;
    VistaPainel& vista_;
    QSqlDatabase db_;
    Registro registraLog_;
    QSet<int> semEndereco_;
    int codInstala_ = 0;
    std::vector<EquipPainel> equips_;
    QList<int> falhas_;
    int indice_ = 0;
    bool configurando_ = false, temEquip_ = false;
    bool timerLigado_ = false;
};

} // namespace OnLine
