#pragma once
// The shell's global state: start-up flags, switches, settings loaded by LeConfiguracao
// and the current selection. One definition for the whole program (Globais.cpp). The
// receive buffers of the device link live in its engine (MotorModBus).
#include <QDate>
#include <QTime>
#include <QString>
#include <QStringList>
#include <array>

namespace modGeral {

// Start-up and run state.
extern QString vgAplicativo;      // application title, "Quelmar"; also names the error log
extern int vgLingua;              // language base of the text table: 0 Portuguese, 30000 Spanish
extern bool vgIniciado;           // start-up finished once (set again after a restore)
extern bool vgBancoAberto;
extern QString vgSepDecimal;      // the user's decimal separator ("," or ".")
extern bool vgImpressoraOk;
extern bool vgWin9x;              // always false here; kept for code that tests it
extern bool vgModoTeste, vgModoSetup, vgModoCalibra, vgModoInter;  // command-line switches
extern QStringList vgClausulasSQL;  // " SELECT ", " FROM ", ... index 0 to 7

// Stop requests: vgAbortar ends waits of windows that talk to devices; vgCancelar is the
// cancel request of long jobs (progress window, closing the main window).
extern bool vgAbortar;
extern bool vgCancelar;
extern bool vgQuerCancelar;

// Section "Seleção" / "Comunicação".
extern QString vgSenhaOperador;  // scrambled form, as stored
extern int vgPortaSerial;        // -1 search, 1..19 COMn, 20 USB-HID bridge
// The identity of the port vgPortaSerial was chosen as (its /dev/serial/by-id link, else
// its device path): what the link opens. Empty for the search and the bridge, and for a
// number kept alone; whoever sets vgPortaSerial sets it too.
extern QString vgIdPortaSerial;
extern bool vgFluxo;
extern int vgDelayRs485;
extern bool vgTcpDireto;
extern QString vgServAtivo;
extern qint32 vgPortaAtivo;

// Section "Geral" (database values are read by start-up pass by pass).
extern QString vgUsuarioBanco;
extern QString vgSenhaBanco;  // clear text in memory only; stored scrambled; never logged
extern QString vgServidorBanco;
extern QString vgCaminhoBanco;
extern int vgTipoBanco;
extern bool vgAutoColeta;
extern bool vgSomenteConsumo;
extern bool vgSomenteConsED;

// Company row CNF_EMP.
extern QString vgEmpresa, vgCnpj, vgInscEst, vgEndereco, vgCep, vgCidade, vgUF, vgFone;

// Section "Faixa": query period and filters (cells 0..14; the report dialog owns the rest).
extern QStringList vgFaixa;
extern QDate vgDataMov;
// The time of day of that start: kept for this session only (the settings keep the date).
extern QTime vgHoraMov;
extern QString vgTextoFaixa;

// Section "CNF_REL".
extern double vgSetP;      // power-factor set point as a fraction (0.95)
extern double vgAdicKVAr;
extern std::array<QString, 5> vgPT;  // 1..4: peak-time window limits "hh:mm:ss"
extern int vgCHInit;
extern int vgTamFonte;

// Section "Select": the selected equipment (the windows read and set its reference, serial
// number and code through EquipamentoDoPrograma.h).
extern QString vgRefSel;
extern QString vgSerieSel;
extern int vgProtocolo;
extern int vgVelocidade;
extern qint32 vgCodEquip;

// Section "CNF_PNED": digital-input panel, indexed [input 1..4][variable 1..2] (0 unused).
using PainelInt = std::array<std::array<qint32, 3>, 5>;
extern std::array<int, 5> vgPnVarSel;
extern std::array<bool, 3> vgPnFocar;  // 1 error, 2 alarm
extern std::array<std::array<QString, 3>, 5> vgPnNomeVar;
extern PainelInt vgPnUnidade, vgPnVlrMin, vgPnVlrMax, vgPnVlrAlm, vgPnCor;
extern qint32 vgPnAlarmeKwh;

}  // namespace modGeral
