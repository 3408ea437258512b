#pragma once
// The register map of a device programme and the two transfers over it: reading the
// programme into the form's values and sending the form's values to the device.
//
// Every exchange goes through the device port (the program's link; the one fake port in
// the tests). An answer counts only when it is what was asked:
// a write needs its OK, a read exactly two bytes per register asked; an exception answer
// is a refusal, never a value nor a write. The transfers change only the values they are
// given; storing them is the caller's, and only after a transfer that ended well.
#include "FormaModelo.h"
#include "Programa.h"
#include "PortaDispositivo.h"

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

// The rule of a programme exchange: up to n tries while nothing comes back; a refusal is
// an answer (trying again would get the same one); the stop and close requests are looked
// at after each try.
PoliticaTentativas RegraPrograma(int tentativas);

// One exchange of a programme transfer on the selected device: function 6 carries its one
// value in the values, not in the quantity; the window's events run after it, and a link
// that brought nothing is opened afresh by the next try. sensivel keeps values out of the
// communication log.
RespostaModBus TrocaPrograma(PortaDispositivo& porta, int funcao, long inicio, long quantidade,
                             const QList<long>& valores = {}, bool sensivel = false);

// What a send asks about the address field beyond the device: another equipment on the bus
// uses it (the field is skipped with a message), the operator's consent to write a new
// address, and the device that took it (the port asks it there from then on).
class PerguntasEndereco
{
public:
    virtual ~PerguntasEndereco() = default;
    virtual bool enderecoEmUso(int endereco) = 0;
    virtual void avisaEnderecoEmUso(int endereco) = 0;
    virtual bool confirmaNovoEndereco(int endereco) = 0;
    virtual void enderecoMudou(int endereco) { Q_UNUSED(endereco) }
};

struct ResultadoTransferencia {
    bool concluida = false;  // every step ended well
    bool parada = false;     // a stop or close request ended it
    int registroFalho = -1;  // the register whose exchange failed
    RespostaModBus::Estado estadoFalha = RespostaModBus::Falha;
};

// Reads the programme of every model but the KM7800C into v.
ResultadoTransferencia LeProgramaEquip(PortaDispositivo& porta, const DadosModelo& d, const EstadoForma& f,
                                       ValoresForma& v, const QDate& hoje, const Tentativas& t = {});
// Sends v to every model but the KM7800C; a new address is asked of q.
ResultadoTransferencia EnviaProgramaEquip(PortaDispositivo& porta, PerguntasEndereco& q, const DadosModelo& d,
                                          const EstadoForma& f, const ValoresForma& v, int enderecoAtual,
                                          const Tentativas& t = {});

// Item data of cbBaudRate.
const QList<int>& VelocidadesSerie();

}  // namespace Programacao
