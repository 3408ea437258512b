#pragma once
// The register map of a device programme and the two transfers over it: reading the
// programme into the form's values and sending the form's values to the device.
//
// Every exchange goes through a Canal (the device link in the program, the same link
// against the simulator in the tests). An answer counts only when it is what was asked:
// a write needs its OK, a read exactly two bytes per register asked; an exception answer
// is a refusal, never a value nor a write. The transfers change only the values they are
// given; storing them is the caller's, and only after a transfer that ended well.
#include "FormaModelo.h"
#include "Programa.h"
#include "modComm.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

namespace Programacao {

// A field of the Tag rule: TxBox(indice) (or EdBox when edBox) read and written at
// registro; registro 0: the Tag of TxBox(91)/(92), set by the model.
struct CampoTag {
    int indice;
    int registro;
    bool edBox = false;
};
// The fields of the Tag rule in visiting order.
const QList<CampoTag>& CamposTag();
// The register of a Tag field for the model's channel Tags.
int RegistroDoCampo(const CampoTag& c, const EstadoForma& f);

// How many times each kind of exchange is tried while the device gives no answer.
struct Tentativas {
    int leitura = 30;   // reads with tries
    int unico = 9;      // single-register writes
    int registro = 30;  // register-by-register runs
    int tag = 15;       // fields of the Tag rule
};

class Canal
{
public:
    virtual ~Canal() = default;
    Tentativas tentativas;
    // One exchange; sensivel keeps values out of the communication log.
    virtual RespostaModBus comando(int funcao, long inicio, long quantidade, const QList<long>& valores = {},
                                   bool sensivel = false) = 0;
    // Status texts of the transfer ("stat" panel).
    virtual void status(const QString& texto) { Q_UNUSED(texto) }
    // The failure as the link shows it; the pause after it belongs to the caller.
    virtual void falha() {}
    // The stop and close requests, tested after each exchange.
    virtual bool parar() { return false; }
    // Address field: another equipment on the bus uses it (the field is skipped with a
    // message), and the operator's consent to write a new address.
    virtual bool enderecoEmUso(int endereco) { Q_UNUSED(endereco) return false; }
    virtual void avisaEnderecoEmUso(int endereco) { Q_UNUSED(endereco) }
    virtual bool confirmaNovoEndereco(int endereco) { Q_UNUSED(endereco) return true; }
    // The device took a new address: later exchanges go to it.
    virtual void mudaEndereco(int endereco) { Q_UNUSED(endereco) }
    // Pause between writes.
    virtual void pausa(int ms) { Q_UNUSED(ms) }
};

// The device link with the window's link state (JanelaLink, vgEnder).
class CanalLink : public Canal
{
public:
    explicit CanalLink(JanelaLink* janela) : janela_(janela) {}
    RespostaModBus comando(int funcao, long inicio, long quantidade, const QList<long>& valores,
                           bool sensivel) override;
    void falha() override;
    bool parar() override;
    void mudaEndereco(int endereco) override;
    void pausa(int ms) override;

private:
    JanelaLink* janela_;
};

struct ResultadoTransferencia {
    bool concluida = false;  // every step ended well
    bool parada = false;     // a stop or close request ended it
    int registroFalho = -1;  // the register whose exchange failed
    RespostaModBus::Estado estadoFalha = RespostaModBus::Falha;
};

// Reads the programme of every model but the KM7800C into v.
ResultadoTransferencia LeProgramaEquip(Canal& c, const DadosModelo& d, const EstadoForma& f, ValoresForma& v,
                                       const QDate& hoje);
// Sends v to every model but the KM7800C.
ResultadoTransferencia EnviaProgramaEquip(Canal& c, const DadosModelo& d, const EstadoForma& f,
                                          const ValoresForma& v, int enderecoAtual);

// Item data of cbBaudRate.
const QList<int>& VelocidadesSerie();

}  // namespace Programacao
