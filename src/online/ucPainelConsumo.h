#pragma once
// Tile of one energy meter on the consumption panel: a passive display told what to show by
// its host; its three timers animate the state (activity light, 3-second switch to active,
// alarm lamp). Colours are kept as 0x00BBGGRR.
#include "TemporizadorPainel.h"

#include <QLabel>
#include <QString>
#include <QWidget>

namespace OnLine {

// A value label as painted: caption, back and digit colours, shown or not, digit size (pt).
struct RotuloValor {
    QString texto;
    int fundo = 0x4000;
    int digitos = 0;
    bool visivel = true;
    double tamanho = 30;
};

// Shows a number formatted "0" (whole, rounded half away from zero, no separators).
QString FormataInteiro(double v);
// Shows a number formatted "0.0".
QString FormataUmaCasa(double v);

// A value label of a tile: its caption in seven-segment digits, back colour the palette's
// Window, digits its WindowText, digit size its font's point size. Clicks go to the tile.
// A label without a box is transparent and unframed (the digital tile's "k").
class RotuloDigitos : public QLabel {
public:
    RotuloDigitos(const QString& nome, QWidget* pai, bool caixa = true);
    void mostra(const RotuloValor& r);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool caixa_;
};

// A plain caption of a tile (transparent, clicks go to the tile).
QLabel* NovoRotulo(const QString& nome, QWidget* pai, const QRectF& lugar, int corBGR, const QFont& fonte,
                   Qt::Alignment alinhamento);

// The tile's box: fills the tile with its palette's Window colour.
QWidget* NovaCaixa(QWidget* pai);
void PintaCaixa(QWidget* caixa, int bgr);

// A round light or lamp of a tile, filled with the palette's Window colour.
class LuzRedonda : public QWidget {
public:
    LuzRedonda(const QString& nome, QWidget* pai, int borda, int larguraBorda);
    void pinta(int bgr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor borda_;
    int larguraBorda_;
};

class ucPainelConsumo : public QWidget {
public:
    static constexpr int kAmarelo = 0xFFFF, kVermelho = 0xFF, kVerde = 0xFF00, kPreto = 0;

    explicit ucPainelConsumo(QWidget* pai = nullptr, FabricaTemporizador fabrica = FabricaQTimer());
    ~ucPainelConsumo() override;

    // Public members, in the order of the tile's interface.
    void SetPnBackColor(int newActiveColor, int newInactiveColor);
    void SetActive();
    void SetInactive();
    void SetFail();
    void SetAlarmOn();
    void SetAlarmOff();
    void ChangeView(bool bDia);
    void SetGrandeza(const QString& Grandeza);
    void setIdEquip(qint32 v) { idEquip_ = v; }
    void setConsumo(double nConsumo);
    void setDiaConsumo(double nConsumoDia);
    void SetDescription(const QString& Ref, const QString& Serie, const QString& Localizacao);

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void timerLuz();
    void timerAtivo();
    void timerAlarme();
    void mudou();

    int corCaixaAtiva_ = 0x404000, corCaixaInativa_ = 0x808080, corAtivo_ = 0x8000, corInativo_ = 0x4000;
    qint32 idEquip_ = 0;
    int luzAcesa_ = 0;

    int caixa_ = 0x808080;
    RotuloValor consumoRot_, diaRot_;
    int luz_ = 0xC0C0;
    bool alarmeVisivel_ = false;
    int alarmeCor_ = kVermelho;

    QWidget* cxEquip_;
    QLabel *lbEquip_, *lbKw_, *lbLocaliza_;
    RotuloDigitos *lbConsumo_, *lbDiaConsumo_;
    LuzRedonda *shLuz_, *shAlarme_;
    std::unique_ptr<Temporizador> tLuz_, tAtivo_, tAlarme_;
};

} // namespace OnLine
