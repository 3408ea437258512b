#pragma once
// The gateways recorded in TBGATEWAY (or one reached through an external address):
// test them, have them rebuild their device lists, write the list of the devices behind
// them and register those devices as ModBus TCP equipment.
#include "PortaDispositivo.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

class Dialogos;
class Relogio;

class QualificaGateway {
public:
    static constexpr int kUnidade = 250;
    static constexpr int kIntervaloMs = 1000;

    // Clears the stop request: the window starts with the link free.
    QualificaGateway(PortaDispositivo& porta, SelecaoDoLink& selecao, ModoDoLink& modo, Relogio& relogio,
                     Dialogos& dialogos, QSqlDatabase db);

    struct Gateway {
        QString serie, descricao, ip, ipExterno;
        int porta = 0, portaExterna = 0;
        bool marcado = false;
        QString resultado;  // " - OK", " - Falha" after a test
    };
    // A device found behind a gateway, with the address it is reached at.
    struct Dispositivo {
        QString ref, serie;
        int ender = 0;
        QString ip;
        int porta = 0;
    };

    // The save dialog of the list (title, starting folder, filter); empty when cancelled.
    using EscolheArquivo = std::function<QString(const QString&, const QString&, const QString&)>;
    void defineEscolheArquivo(EscolheArquivo f) { escolheArquivo_ = std::move(f); }
    // The recorded gateways, as the list shows them.
    const QList<Gateway>& gateways() const { return gateways_; }
    // The user ticked or cleared a row: the commands go to the ticked ones.
    void marca(int i, bool marcado);
    // The external address is tested too.
    void defineExterno(bool ativo) { bExterno = ativo; }
    // The external address as typed (address, port).
    void defineEnderecoExterno(const QString& ip, const QString& porta);
    // The command queued or running (-1: none).
    int iComando() const { return iComando_; }
    bool botoesHabilitados() const { return botoesHabilitados_; }

    bool EncheLista();
    QString linhaLista(int i) const;
    // A button asks for a command; refused (with the box) while one is queued or running.
    void pedeComando(int indice);
    // One tick: the queued command; the interval to the next, -1 when the window is to close.
    int tick();
    // Fechar: the exchange under way stops and the next tick closes.
    void fecha();
    // The control box: the next tick closes.
    void pedeFechar() { bFechar = true; }
    // The window closes: the socket is closed.
    void encerra();

    void TestaIPs();
    void ResetaLista();
    void GeraLista();
    void Remove();

    // The registration of the devices found, for the last list.
    const QList<Dispositivo>& encontrados() const { return encontrados_; }
    // Clears the address of the devices registered at each gateway's address and
    // registers the devices found, in one transaction. False (nothing kept) on failure.
    bool registra(const QList<Dispositivo>& dispositivos);

private:
    // The list's file as the operator names it (".TXT" added); empty when none was named.
    QString arquivoDaLista();
    void ofereceCadastro(const QList<Dispositivo>& achados);
    bool bExterno = false;
    bool bFechar = false;
    EscolheArquivo escolheArquivo_;
    QList<Gateway> gateways_;
    QString ipExterno_;
    QString portaExterna_;
    QString sDescExterno_;
    int iComando_ = -1;
    bool botoesHabilitados_ = true;

    struct Alvo {
        int indice;  // -1: the external address
        QString ip;
        int porta;
    };
    bool alvos(QList<Alvo>& r);
    void painel(int texto);
    void ocupado();
    RespostaModBus pede(const Alvo& a, int unidade, int funcao, long inicio, long quantidade,
                        const QList<long>& valores = {});
    bool parado() const;

    PortaDispositivo& porta_;
    SelecaoDoLink& selecao_;
    ModoDoLink& modo_;
    Relogio& relogio_;
    Dialogos& dialogos_;
    QSqlDatabase db_;
    QList<Dispositivo> encontrados_;
};
