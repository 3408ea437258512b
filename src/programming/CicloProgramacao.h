#pragma once
// The one-second cycle of the programming window as a plain class: identification of the
// chosen device, the clock check, and the read, send and clock requests with the copies
// they leave. The window's buttons only set the requests; each tick() serves them. The
// device, the stored programme and the messages come in through interfaces, so the cycle
// runs without a window.
#include "FormaModelo.h"
#include "MapaRegistros.h"
#include "Programa.h"

#include <QDateTime>
#include <optional>

class Dialogos;
class Relogio;

namespace Programacao {

class OperacoesCiclo
{
public:
    virtual ~OperacoesCiclo() = default;
    // The family's identification (LeIdentificacao): false when the device is not the one
    // chosen; versao gets what it reports.
    virtual bool identifica(QString& versao) = 0;
    virtual RespostaModBus comando(int funcao, long inicio, long quantidade) = 0;
    virtual std::optional<QDateTime> leRelogio() = 0;  // nullopt: not read
    virtual bool acertaRelogio() = 0;
    virtual ResultadoTransferencia le(const DadosModelo& d, ValoresForma& v) = 0;
    virtual ResultadoTransferencia envia(const DadosModelo& d, const ValoresForma& v) = 0;
    virtual bool programaGravadoVazio() = 0;
    virtual void gravaPrograma(const ValoresForma& v) = 0;
    virtual bool parar() { return false; }
    virtual void status(const QString& texto) { Q_UNUSED(texto) }
};

// What the 17 answer tells: model in characters 1 to 7, version in 10 to 13, serial in
// 15 to 20.
struct Identidade {
    QString ref, versao, serie;
};
Identidade LeIdentidade(const QByteArray& dados);
bool IdentidadeConfere(const Identidade& id, const QString& ref, const QString& serie);

// The device clock needs setting when it is no valid time after 1990 or is more than 100 s
// away from the computer's.
bool RelogioDiferente(const QDateTime& pc, const std::optional<QDateTime>& equipamento);

class CicloProgramacao
{
public:
    CicloProgramacao(OperacoesCiclo& op, Dialogos& dialogos, Relogio& relogio);

    // A new selection: forgets the device's version and the clock question.
    void seleciona(const DadosModelo& d, int tipoEquip, bool temRelogio);
    // The stored programme or a file filled the form; a complete copy frees the send
    // (never for the KM7800C, whose copy keeps only four lists).
    void copiaCarregada(bool completa);

    void tick();

    bool comunicacao = false;
    bool bReceber = false, bEnviar = false, bAcertaRelogio = false;

    const DadosModelo& dados() const { return d_; }
    bool selecionado() const { return !d_.ref.isEmpty() && !d_.serie.isEmpty(); }
    bool envioLiberado() const { return envioLiberado_; }
    int contador() const { return contador_; }
    ValoresForma valores = ValoresForma::Vazia();
    std::optional<QDateTime> relogioEquipamento;
    // How the last read and send ended (nullopt until one was served), for the window's texts.
    std::optional<ResultadoTransferencia> ultimaLeitura, ultimoEnvio;

private:
    bool identifica();
    void verificaRelogio();
    void esquece();

    OperacoesCiclo& op_;
    Dialogos& dlg_;
    Relogio& relogio_;
    DadosModelo d_;
    int tipoEquip_ = 0;
    bool temRelogio_ = false;
    int contador_ = 0;
    bool tickDeSelecao_ = false;
    bool perguntouRelogio_ = false;
    bool envioLiberado_ = false;
};

}  // namespace Programacao
