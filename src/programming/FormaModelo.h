#pragma once
// The programming window's shape for one device: model family, which pages are shown,
// which fields are visible and enabled, and the limits that depend on the model, its
// serial and what the device reported at identification. Plain data, no widgets: the
// window copies this state onto its controls.
#include "ModelosEquipamento.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace Programacao {

constexpr int kNumAbas = 13;

// What the database and the device tell about the chosen equipment.
struct DadosModelo {
    QString ref;         // model code, e.g. "KM7300C"
    QString serie;       // serial number
    QString versao;      // firmware version; empty until identified
    QString meio;        // "S" serial, "T" TCP/IP, "A" central
    QString localizacao;
    int saidas = 0;      // DET_EQUIP.SAIDAS
    bool relogio = false;
    bool alarmesp = false;
    bool portatil = false;
    int qtdModos = 0;     // holding register 44 at identification
    int qtdModosMed = 0;  // holding register 2143 at identification

    // The model catalogue's model whose code is ref itself, and the one of ref's first
    // seven characters (the rules of the form take one or the other, as written).
    Modelos::Modelo modelo() const { return Modelos::Exato(ref); }
    Modelos::Modelo modeloDosSete() const { return Modelos::PelosSete(ref); }

    bool serieA() const;   // the integrator's variant with a serial ending in "A"
    bool serieF() const;   // the variant with a serial ending in "F": TP as two voltages
    bool km7700c() const;  // probe current x20, CT ratio in steps of 5, neutral CT
    bool km7800c() const;  // its own register map and programme
    bool km4800() const;   // the four-channel series
};

struct Familia {
    int iFamilia = 0;
    int iTiposLigacao = 2;
};
// The model's programming form, by the whole code (the catalogue's FormaProgramacao).
Familia DefineFamilia(const QString& ref);

// Firmware versions compared part by part as numbers ("8.10" above "8.02", "10.0" above
// "9.9"); an empty version is below every other.
int ComparaVersao(const QString& a, const QString& b);

// A family-3 device must run at least this firmware to be programmed.
bool VersaoProgramavel(int tipoEquip, const QString& versao);

struct EstadoCampo {
    bool visivel = true;
    bool habilitado = true;
};

struct Limite {
    int min = 0;
    int max = 0;
    int passo = 1;
};

// The form-state model. Control names follow the window: "TxBox(56)", "Upd1(12)",
// "cbModo", "FrameD(0)"… A control that no rule touched is visible and enabled.
class EstadoForma
{
public:
    EstadoForma();

    std::array<bool, kNumAbas> abas{};
    int abaAtual = 0;
    QString tagTxBox91 = QStringLiteral("55");
    QString tagTxBox92 = QStringLiteral("56");
    QString legendaAba4;  // set when the banks page is shown with its own caption
    QString legendaCorrenteMinima;  // lbCampo(50), set by the measurement mode
    QString legendaCampo13;         // lbCampo(13), replaced by the model rules
    QString legendaLocal;           // lbLocal: the equipment's location
    int modoMedicao = 0;            // cbMed position: 0 "Modo TC", 1 "Modo IU"
    QList<QList<int>> listasValores; // item i belongs to Upd1(i); see MontaListasValores
    QString painelProt;   // the medium's status panel
    QStringList ligacoes; // items of cbTipoLigacao
    bool botReceber = false, botSalvar = false, botCarregar = false;
    bool temRelogio = false;
    // KM7800C lists that decide pages 9 and 12: cbTipoCh(7) control type, cbTipoCh(4) protocol.
    int tipoControle = 0;
    int protocoloServidor = 0;

    bool visivel(const QString& controle) const;
    bool habilitado(const QString& controle) const;
    void defineVisivel(const QString& controle, bool v);
    void defineHabilitado(const QString& controle, bool v);
    void defineVisivel(const QStringList& controles, bool v);
    void defineHabilitado(const QStringList& controles, bool v);

    std::optional<Limite> limite(const QString& spin) const;
    void defineLimite(const QString& spin, int min, int max);
    void defineMinimo(const QString& spin, int min);
    void defineMaximo(const QString& spin, int max);
    void definePasso(const QString& spin, int passo);

    // Shown pages in ascending order.
    QList<int> abasVisiveis() const;

    // True when the control lies on a shown page (false when it lies on none).
    bool AbaVisivel(const QString& controle) const;

private:
    QHash<QString, EstadoCampo> campos_;
    QHash<QString, Limite> limites_;
};

// The page on which a control lies, through its panel; nullopt for controls outside any
// panel (page 10's TxBox(73), the frames of pages 11 and 12) and for unknown controls.
std::optional<int> PaginaDoControle(const QString& controle);

// The model's pages, channel page and banks page; selects a shown page.
void ConfiguraAbas(const DadosModelo& d, EstadoForma& f);
// Fields enabled and visible by model, serial, firmware and registers 44/2143.
void HabilitaCamposModelo(const DadosModelo& d, EstadoForma& f);
// The KM7800C control-type and protocol lists: pages 9 and 12 and the fields of "Controle".
void AplicaTipoControle(EstadoForma& f, int tipo);
void AplicaProtocoloServidor(EstadoForma& f, int protocolo);

}  // namespace Programacao
