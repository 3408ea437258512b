#pragma once
// The user-output simulator window: port, frame options and the start/stop button. Its
// single-shot timer runs CicloIU::tick() and is armed again with the interval the tick
// returns; the window only copies its controls into the cycle and shows the status and
// the lamp.
#include "FrameIU.h"

#include <QDialog>
#include <memory>

class ContextoLink;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

class frmTestIU : public QDialog
{
    Q_OBJECT
public:
    explicit frmTestIU(std::shared_ptr<ContextoLink> link, QWidget* parent = nullptr);
    ~frmTestIU() override;

    QComboBox* cbSerial = nullptr;
    QPushButton* botDetecta = nullptr;
    QComboBox* cbModo = nullptr;
    QButtonGroup* opPt = nullptr;
    QButtonGroup* opQt = nullptr;
    QCheckBox *ckTR = nullptr, *ckL = nullptr, *ckC = nullptr, *ckRD = nullptr;
    QCheckBox *ckIncKwh = nullptr, *ckkVArh = nullptr;
    QPushButton* botCmd = nullptr;
    QPushButton* botFechar = nullptr;
    QLabel* lbStatus = nullptr;
    QFrame* shp = nullptr;
    QTimer* Timer1 = nullptr;

private:
    std::shared_ptr<ContextoLink> link_;
    void tick();
    void leOpcoes();

    std::unique_ptr<Programacao::PortaIUSerial> porta_;
    std::unique_ptr<Programacao::CicloIU> ciclo_;
};
