#pragma once
// The one-second cycle of the programming window as a plain class: identification of the
// chosen device, the clock check, and the read, send and clock requests with the copies
// they leave. The window's buttons only make the requests; each tick() serves them and
// says when the next one is due. The device comes in as the port, the stored programme and
// the address questions through small interfaces, so the cycle runs without a window.
#include "FormaModelo.h"
#include "MapaRegistros.h"
#include "Programa.h"

#include <QDateTime>
#include <chrono>
#include <optional>

class Dialogos;
class Relogio;

namespace Programacao {

// The equipment's stored programme: the copy a complete read or send leaves.
class ProgramaGravado
{
public:
    virtual ~ProgramaGravado() = default;
    virtual bool programaGravadoVazio() = 0;
    virtual void gravaPrograma(const QString& texto) = 0;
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
    // The window's tick interval.
    static constexpr int kIntervaloMs = 1000;

    // forma: the window's form state, whose shown fields the transfers visit. intervalo:
    // the one tick() gives (the window's timer's).
    CicloProgramacao(PortaDispositivo& porta, SelecaoDoLink& selecao, Relogio& relogio, Dialogos& dialogos,
                     ProgramaGravado& gravado, PerguntasEndereco& perguntas, const EstadoForma& forma,
                     std::chrono::milliseconds intervalo = std::chrono::milliseconds(kIntervaloMs));

    // A new selection: forgets the device's version and the clock question.
    void seleciona(const DadosModelo& d, int tipoEquip, bool temRelogio);
    // The stored programme or a file filled the form; a complete copy frees the send
    // (never for the KM7800C, whose copy keeps only four lists).
    void copiaCarregada(bool completa);

    // Serves the requests; the interval until the next tick, -1 once the link is closed
    // for the window to close.
    int tick();

    // The communication switch as the window has it; a refused identification turns it off.
    void pedeComunicacao(bool ligada) { comunicacao_ = ligada; }
    bool comunicacao() const { return comunicacao_; }
    // Requests served by the next tick, in this order: read, send, set the clock. A read or
    // send asked for forgets how the last one ended: its result is that of the one asked.
    void pedeReceber();
    void pedeEnviar();
    void pedeAcertaRelogio() { bAcertaRelogio = true; }
    bool leituraPedida() const { return bReceber; }
    bool envioPedido() const { return bEnviar; }
    // The window closes: the next tick closes the link.
    void pedeFechar() { bFechar = true; }

    const DadosModelo& dados() const { return d_; }
    bool selecionado() const { return !d_.ref.isEmpty() && !d_.serie.isEmpty(); }
    bool envioLiberado() const { return envioLiberado_; }
    int contador() const { return contador_; }
    // The last tick found the device without an address (shown as the link's failure)
    // and did nothing else.
    bool semEndereco() const { return semEndereco_; }
    // The programme: what a read fills and a send sends.
    const ValoresForma& valores() const { return valores_; }
    // A stored copy or a file takes its place.
    void defineValores(const ValoresForma& v) { valores_ = v; }
    // The form's edits.
    template <class Edicao>
    void alteraValores(Edicao&& edita)
    {
        edita(valores_);
    }
    // The device clock as last read (none: not read, or unreadable).
    const std::optional<QDateTime>& relogioEquipamento() const { return relogioEquipamento_; }
    // How the last read and send ended (nullopt until one was served), for the window's texts.
    const std::optional<ResultadoTransferencia>& ultimaLeitura() const { return ultimaLeitura_; }
    const std::optional<ResultadoTransferencia>& ultimoEnvio() const { return ultimoEnvio_; }

private:
    bool bReceber = false, bEnviar = false, bAcertaRelogio = false;
    bool bFechar = false;

    void atende();
    bool identifica();
    void verificaRelogio();
    void esquece();

    PortaDispositivo& porta_;
    SelecaoDoLink& selecao_;
    Relogio& relogio_;
    Dialogos& dlg_;
    ProgramaGravado& gravado_;
    PerguntasEndereco& perguntas_;
    const EstadoForma& forma_;
    std::chrono::milliseconds intervalo_;
    bool comunicacao_ = false;
    ValoresForma valores_ = ValoresForma::Iniciais();
    std::optional<QDateTime> relogioEquipamento_;
    std::optional<ResultadoTransferencia> ultimaLeitura_, ultimoEnvio_;
    DadosModelo d_;
    int tipoEquip_ = 0;
    bool temRelogio_ = false;
    int contador_ = 0;
    bool tickDeSelecao_ = false;
    bool perguntouRelogio_ = false;
    bool envioLiberado_ = false;
    bool semEndereco_ = false;
};

}  // namespace Programacao
