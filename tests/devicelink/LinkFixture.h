#pragma once
// A fresh link for each test: default state, scripted messages, a private log folder,
// and the simulator's bridge backend. The test's windows and ports share it (link_).
#include "JanelaMemoria.h"
#include "Simuladores.h"
#include "PortaLink.h"
#include "PortasSeriais.h"
#include "Relogio.h"
#include "modComm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

struct MensagemVista {
    QString texto, titulo;
    int icone;
};

// The machine's serial ports as a test has them (the link's port list): a list, or one the
// test makes at each look; in COM order, as the system's.
struct PortasDoTeste : CatalogoPortas {
    std::function<QList<PortaSistema>()> lista;
    QList<PortaSistema> portas() const override
    {
        return lista ? NumeraPortasSeriais(lista()) : QList<PortaSistema>{};
    }
};

class LinkTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ContextoLink& l = link();
        ASSERT_TRUE(logs.isValid());
        l.servicos.pastaLogs = [this] { return logs.path(); };
        l.servicos.separadorDecimal = [] { return QLatin1Char(','); };
        l.servicos.mensagem = [this](const QString& t, const QString& ti, int i) { mensagens.append({t, ti, i}); };
        l.servicos.bip = [this] { ++bips; };
        hid = std::make_shared<BackendHidFalso>();
        l.servicos.hid = hid;
        l.servicos.idsPonte = {kIdCp2110};
    }
    void TearDown() override
    {
        FechaPorta(link());
        link().fechaSockets();
        link().reinicia();
    }

    ContextoLink& link() const { return *link_; }

    // The lines of today's communication log, time stamps cut off.
    QStringList linhasLog() const
    {
        QFile f(ArquivoMLog(link(), QDate::currentDate(), false));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList r;
        for (const QByteArray& b : f.readAll().split('\n'))
            if (b.size() > 13)
                r.append(QString::fromLatin1(b.mid(13)).trimmed());
        return r;
    }
    void limpaLog() { QFile::remove(ArquivoMLog(link(), QDate::currentDate(), false)); }

    // A request to the selected device through the program's port over the test's link,
    // as a window makes one (quiet: no beep or box when the end point is not reached).
    RespostaModBus pede(int endereco, int funcao, long inicio, long quantidade, const QList<long>& valores = {},
                        bool silencioso = false)
    {
        const ModoTrocaNoEscopo modo(portaDoLink, {.silencioso = silencioso});
        return portaDoLink.troca(PedidoModBus{endereco, funcao, inicio, quantidade, valores}, false);
    }

    std::shared_ptr<ContextoLink> link_ = std::make_shared<ContextoLink>();
    QTemporaryDir logs;
    QList<MensagemVista> mensagens;
    int bips = 0;
    std::shared_ptr<BackendHidFalso> hid;
    JanelaLinkMemoria janela;
    // The program's port over the link, with this status bar.
    PortaLink portaDoLink{link_, &janela};
};

// Points the link at a device as a window does: its selection so changed.
inline void mudaSelecao(ContextoLink& l, const std::function<void(SelecaoLink&)>& muda)
{
    SelecaoLink s = l.selecao();
    muda(s);
    l.defineSelecao(s);
}

// Points the link at a device on this medium, the rest of its selection kept.
inline void defineMeio(ContextoLink& l, const QString& meio)
{
    mudaSelecao(l, [&](SelecaoLink& s) { s.meio = meio; });
}

// The settings' serial port (by its identity, when given), the link's other settings kept.
inline void definePortaSerial(ContextoLink& l, int numero, const QString& identidade = {})
{
    ComunicacaoLink c = l.comunicacao();
    c.portaSerial = numero;
    c.idPortaSerial = identidade;
    l.defineComunicacao(c);
}

// The settings' active server, the link's other settings kept.
inline void defineServAtivo(ContextoLink& l, const QString& servidor, qint32 porta)
{
    ComunicacaoLink c = l.comunicacao();
    c.servAtivo = servidor;
    c.portaAtivo = porta;
    c.portaSerial = l.portaSerial();
    c.idPortaSerial = l.idPortaSerial();
    l.defineComunicacao(c);
}

// The settings' framing over TCP (RTU frames or ModBus TCP), the link's other settings
// and the serial port it is on kept.
inline void defineTcpDireto(ContextoLink& l, bool rtu)
{
    ComunicacaoLink c = l.comunicacao();
    c.tcpDireto = rtu;
    c.portaSerial = l.portaSerial();
    c.idPortaSerial = l.idPortaSerial();
    l.defineComunicacao(c);
}

// Selects a device at that port of 127.0.0.1 as the device of the link.
inline void usaTcpEm(ContextoLink& l, quint16 porta, bool rtu)
{
    mudaSelecao(l, [&](SelecaoLink& sel) {
        sel.meio = QStringLiteral("T");
        sel.ip = QStringLiteral("127.0.0.1");
        sel.porta = porta;
    });
    defineTcpDireto(l, rtu);
}

// Selects the TCP simulator as the device of the link.
inline void usaTcp(ContextoLink& l, const SimuladorTcp& s, bool rtu) { usaTcpEm(l, s.porta(), rtu); }

inline QByteArray hex(const char* s) { return QByteArray::fromHex(QByteArray(s).replace(' ', "")); }

// The simulator's faults as one adjustment sets them.
inline FalhasSimulador comFalhas(const std::function<void(FalhasSimulador&)>& ajusta)
{
    FalhasSimulador x;
    ajusta(x);
    return x;
}
