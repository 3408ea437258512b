#pragma once
// Tile of one device with up to four channels (pulse inputs, or the energy channels of a
// multi-channel meter). Passive like the consumption tile; channels are numbered 1 to 4.
#include "ucPainelConsumo.h"

#include <array>

namespace OnLine {

class ucPainelDigital : public QWidget {
public:
    static constexpr int kAmarelo = 0xFFFF, kVermelho = 0xFF, kPreto = 0, kBranco = 0xFFFFFF;

    explicit ucPainelDigital(QWidget* pai = nullptr, FabricaTemporizador fabrica = FabricaQTimer());
    ~ucPainelDigital() override;

    // Public members, in the order of the tile's interface. Indexes outside 1..4 are ignored.
    void SetPortaView(int index, bool Visible);
    void SetDigits(int index, int NumDigits);
    void SetDescED(int index, const QString& text);
    void SetK(int index, bool Ativar);
    void SetPortaEnabled(int index, bool Ativar);
    void SetPnBackColor(int newActiveColor, int newInactiveColor);
    void SetNormalColor(int index, int cor);
    void SetAlarmeColor(int index, int cor);
    void SetActive();
    void SetInactive();
    void SetFail();
    void SetAlarmOn(int index);
    void SetAlarmOff(int index);
    void SetGrandeza(int index, const QString& Grandeza);
    void SetDivisor(int index, int Divisor);
    void setIdEquip(qint32 v) { idEquip_ = v; }
    void setMedida(int index, double nConsumo);
    void setDiaMedida(int index, double nDiaConsumo);
    void SetDescription(const QString& Ref, const QString& Serie, const QString& Localizacao);
    void ChangeView(bool bDia);

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // One channel as painted, plus its own settings.
    struct Canal {
        int luzAcesa = 0;
        bool emAlarme = false;
        bool mostraK = false;
        int divisor = 1;
        int corNormal = 0, corAlarme = 0;

        RotuloValor valor, diaRot;
        bool kVisivel = false;
        int kCor = kBranco;
        QString grandeza = QStringLiteral("kWh");
        bool grandezaVisivel = true;
        QString desc;
        double descTamanho = 8.25;
        bool descVisivel = true;
        int luz = 0xC0C0;
        bool luzVisivel = true;
        int lampada = 0;
        bool lampadaVisivel = true;

        // The channel's controls, named as in the design with the channel number: lbConsumo(1)...
        RotuloDigitos *lbConsumo = nullptr, *lbDiaConsumo = nullptr, *lblK = nullptr;
        QLabel *lbKw = nullptr, *lblEdDesc = nullptr;
        LuzRedonda *shLuz = nullptr, *shAlarme = nullptr;
    };

    Canal* c(int index);
    void timerLuz();
    void timerAtivo();
    void timerAlarme();
    QString mostra(const Canal& k, double v) const;
    // The box and the channels' controls show what the tile holds.
    void mudou();

    int corCaixaAtiva_ = 0x404000, corCaixaInativa_ = 0x808080, corAtivo_ = 0x8000, corInativo_ = 0x4000;
    qint32 idEquip_ = 0;
    int caixa_ = 0x808080;
    QWidget* cxEquip_;
    QLabel *lbEquip_, *lbLocaliza_;
    bool vistaDia_ = false;
    std::array<Canal, 4> canais_;
    std::unique_ptr<Temporizador> tLuz_, tAtivo_, tAlarme_;
};

} // namespace OnLine
