#pragma once
// Text numbers that several of the link's support windows show alike, and the
// configuration section of the gateway (kSecaoGateway, beside the link's services).
#include "ContextoLink.h"

#include <QString>

constexpr int kTxtAtencao = 44;
constexpr int kTxtFechar = 1380;
constexpr int kTxtIpExterno = 219;
constexpr int kTxtExecutado = 4130;
constexpr int kTxtPorta = 9724;
constexpr int kTxtAguardando = 9731;
constexpr int kTxtOcupado = 9735;
constexpr int kTxtPortaInvalida = 9790;
constexpr int kTxtStatus = 9917;
// The labels of a device's address and of a port in the gateway's lists and boxes.
constexpr int kTxtRotuloEndereco = 21643;
constexpr int kTxtRotuloPorta = 21645;
