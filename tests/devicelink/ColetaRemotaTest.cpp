// Collection through the fake active server on 127.0.0.1 and a real embedded database:
// the order's parameters, the download counts, blocks whole, in pieces, short, silent or
// out of shape, and a remote collection ordered, followed and downloaded from the
// collection state like a direct one.
#include "BancoTeste.h"
#include "ModelosEquipamento.h"
#include "PortaLink.h"
#include "Banco.h"
#include "ColetaModBus.h"
#include "ConsultasTeste.h"
#include "Dialeto.h"
#include "DispositivoDireto.h"
#include "EstadoColeta.h"
#include "Globais.h"
#include "MemoriaSimulada.h"
#include "Relogio.h"
#include "RelogioFixo.h"
#include "Simuladores.h"
#include "Textos.h"
#include "modComm.h"
#include "DialogosRoteiro.h"

#include <algorithm>

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace Coleta;

namespace {

const QDateTime kAgoraRemota(QDate(2024, 6, 1), QTime(12, 0));
const QDateTime kInicioRemota(QDate(2024, 1, 1), QTime(0, 0));
constexpr qint32 kCodRemota = 7;
constexpr int kAmostras = 16;

QSet<QDateTime> Instantes(const QList<QByteArray>& registros)
{
    QSet<QDateTime> s;
    for (const QByteArray& r : registros)
        if (const auto t = InstanteRegistro(r, 1))
            s.insert(*t);
    return s;
}

// A device that must not be asked anything (a download reads the server only): silent.
struct DispositivoMudo : DispositivoDireto {
    DispositivoMudo() { silencioso = true; }
};

EquipColeta EquipRemota()
{
    EquipColeta e;
    e.codigo = kCodRemota;
    e.ref = QStringLiteral("KM8530R");
    e.serie = QStringLiteral("000123");
    e.versao = QStringLiteral("2.10");  // harmonic records of CH_T_R samples
    return e;
}

DetEquipColeta DetRemota()
{
    DetEquipColeta d;
    d.grandQR = 200;
    d.ocorreEI = 300;
    d.ocorreQR = 30;
    d.chEI = 400;
    d.chQR = 20;
    d.chTR = kAmostras;
    return d;
}

class Descarga : public TesteComBanco {
protected:
    // The device link of the test.
    std::shared_ptr<ContextoLink> link_ = std::make_shared<ContextoLink>();
    ContextoLink& link() const { return *link_; }
    void SetUp() override
    {
        TesteComBanco::SetUp();
        relogio = std::make_unique<RelogioFixo>(kAgoraRemota, true);
        ContextoLink& l = link();
        l.reinicia();
        l.servicos.texto = [](int n) { return TextoRes(n); };
        ASSERT_TRUE(servidor.escuta());
        SelecaoLink s = l.selecao();
        s.meio = QStringLiteral("A");
        l.defineSelecao(s);
        ComunicacaoLink c = l.comunicacao();
        c.servAtivo = QStringLiteral("127.0.0.1");
        c.portaAtivo = servidor.porta();
        l.defineComunicacao(c);
        GeradorMedidas g(20240101, kInicioRemota, 900);
        g.tensaoNominal = 127;
        g.correnteMaxima = 40;
        for (int i = 0; i < 120; ++i)
            servidor.remota.medidas.append(RegistroSimulado::Medida(g.proxima()));
        const auto ciclo = RegistroSimulado::Ciclo(kAmostras, {1000, 0, 100});
        for (int i = 0; i < 3; ++i)
            servidor.remota.harmonicos.append(
                RegistroSimulado::Harmonico(kInicioRemota.addSecs(7200 * i), 'R', ciclo));
    }
    void TearDown() override
    {
        link().fechaSockets();
        link().reinicia();
        relogio.reset();
        TesteComBanco::TearDown();
    }
    ResultadoColeta baixa(OpcoesColeta o = {})
    {
        o.remota = true;
        o.descarga = true;
        ColetaModBus run(modData::vgConexao(), dispositivo, EquipRemota(), DetRemota(), o, [] { return kAgoraRemota; });
        run.servidor = [this](const QString& cmd, const QString& extra, int bytes, QString* dados) {
            link().defineBytesRegistro(bytes > 0 ? bytes : 32);
            QString id2 = EquipRemota().serie, ex = extra;
            const int r = ComandoServAtivo(link(), nullptr, EquipRemota().ref, id2, cmd, ex);
            *dados = link().dadosServAtivo();
            return r;
        };
        run.pausa = [this](std::chrono::milliseconds ms) { pausas.append(int(ms.count())); };
        run.progresso = [this](int p) { barra.append(p); };
        run.status = [this](const QString& t) { textos.append(t); };
        run.painel = [this](const MensagemRes& m) { textos.append(m.texto()); };
        return run.executa();
    }
    // The block commands the server received: letter and extra.
    QStringList pedidosDeBloco() const
    {
        QStringList r;
        for (const QByteArray& c : servidor.comandos)
            if (c.at(1) == 'X' || c.at(1) == 'Y')
                r.append(QString::fromLatin1(c.mid(1, 1) + c.mid(20, c.size() - 21)));
        return r;
    }

    std::unique_ptr<RelogioFixo> relogio;
    ServidorAtivoFalso servidor;
    DispositivoMudo dispositivo;
    QList<int> pausas;
    QList<int> barra;  // the progress bar's values, in percent
    QStringList textos;  // the status line's and status panel's texts, in order
};

TEST(ParametrosRemota, TextoDeCinquentaCaracteres)
{
    EXPECT_EQ(ParametrosColetaRemota(false, 1, 0, 8000, 8001, 500, 8502, 300, 120),
              QStringLiteral("00000001000000008000008001000500008502000300000120"));
    EXPECT_EQ(ParametrosColetaRemota(true, 4, 0, 2000, 8001, 500, 8502, 300, 120).left(14),
              QStringLiteral("01000004000000"));
}

TEST(ContagensDescarga, LidasDoTextoDoServidor)
{
    struct Caso {
        const char* dados;
        bool valido;
        long m, o, h;
    };
    for (const Caso& c : {Caso{"000120 000000 000003", true, 120, 0, 3},
                          Caso{"000120|000000|000003 e mais", true, 120, 0, 3},
                          Caso{"000120 000000 00000", false, 0, 0, 0},
                          Caso{"00012X 000000 000003", false, 0, 0, 0},
                          Caso{"-00012 000000 000003", false, 0, 0, 0}}) {
        const auto r = LeContagensDescarga(QString::fromLatin1(c.dados));
        ASSERT_EQ(r.has_value(), c.valido) << c.dados;
        if (r) {
            EXPECT_EQ(r->medidas, c.m);
            EXPECT_EQ(r->ocorrencias, c.o);
            EXPECT_EQ(r->harmonicos, c.h);
        }
    }
}

// Counts 120 / 0 / 3: the measurements come in blocks of 7 and are all stored and
// acknowledged, the occurrence area is not asked, the harmonic records come until the
// server's end; whole replies or replies cut in pieces store the same rows.
TEST_F(Descarga, ContagensBlocosEPedacos)
{
    for (const bool pedacos : {false, true}) {
        SCOPED_TRACE(pedacos ? "in pieces" : "whole");
        if (pedacos) {
            ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MEDIDAS")));
            ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM CH")));
            servidor.remota.posicao[0] = servidor.remota.posicao[1] = 0;
            servidor.remota.confirmados[0] = servidor.remota.confirmados[1] = 0;
            servidor.remota.fase1 = -1;
            servidor.comandos.clear();
            servidor.chegadasMs.clear();
            servidor.partidaMs = 20;
            servidor.cortes = {5, 6, 60, 150};
            barra.clear();
        }
        const ResultadoColeta r = baixa();
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join(',').toStdString();
        EXPECT_EQ(dispositivo.feitos, 0);
        EXPECT_EQ(Datas("SELECT DATA FROM MEDIDAS WHERE COD_EQUIP=7"), Instantes(servidor.remota.medidas));
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=7"), 120);
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM CH WHERE COD_EQUIP=7"), 3);
        EXPECT_EQ(servidor.remota.confirmados[0], 120);
        const QStringList p = pedidosDeBloco();
        ASSERT_FALSE(p.isEmpty());
        EXPECT_EQ(p.first(), QStringLiteral("X0"));
        EXPECT_EQ(p.at(1), QStringLiteral("Y007"));
        // 17 blocks of 7 and one of 1 (acknowledged with its own count), the end; then
        // the harmonic selector.
        EXPECT_TRUE(p.contains(QStringLiteral("Y001")));
        EXPECT_EQ(p.count(QStringLiteral("X1")), 1);
        // A download leaves the stored positions alone.
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM REG_POS WHERE COD_EQUIP=7 AND GRAND_L=-1"), 1);
        // The bar moves as the measurement records come and is full at the end of each
        // area downloaded (measurements, harmonic records).
        ASSERT_GE(barra.size(), 3) << barra.size();
        EXPECT_GT(barra.first(), 0);
        EXPECT_LT(barra.first(), 100);
        EXPECT_TRUE(std::is_sorted(barra.begin(), barra.end()));
        EXPECT_EQ(barra.count(100), 2);
    }
}

// A block shorter than its count says is not stored nor acknowledged: it is asked again
// with "X" and then stored once.
TEST_F(Descarga, BlocoCurtoPedidoDeNovo)
{
    servidor.remota.harmonicos.clear();
    servidor.remota.blocosCurtos = 1;
    const ResultadoColeta r = baixa();
    ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
    const QStringList p = pedidosDeBloco();
    ASSERT_GE(p.size(), 3);
    EXPECT_EQ(p.mid(0, 3), (QStringList{"X0", "X0", "Y007"}));
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=7"), 120);
    EXPECT_EQ(servidor.remota.confirmados[0], 120);
}

// Five requests in a row without answer end the measurement area without rows, with
// its reason; the harmonic area still comes and the run ends normally.
TEST_F(Descarga, CincoSemRespostaEncerramAArea)
{
    servidor.remota.blocosSemResposta = 5;
    const ResultadoColeta r = baixa();
    ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
    EXPECT_EQ(r.avisos, QStringList{TextoRes(20858)});
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=7"), 0);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM CH WHERE COD_EQUIP=7"), 3);
    EXPECT_EQ(pedidosDeBloco().mid(0, 5), QStringList(5, QStringLiteral("X0")));
    EXPECT_EQ(pausas, QList<int>(4, 250));
}

// Blocks whose count is not a number, or a server without counts: nothing stored, the
// area (or the download) ends with its reason and nothing is acknowledged.
TEST_F(Descarga, ServidorForaDoFormato)
{
    servidor.resposta = [](const QString& letra, const QByteArray&) -> QByteArray {
        return letra == QLatin1String("X") ? QByteArray("@DK|A0x") + QByteArray(64, 'z') : QByteArray();
    };
    ResultadoColeta r = baixa();
    EXPECT_EQ(r.estado, ResultadoColeta::Concluida);
    EXPECT_EQ(r.avisos, (QStringList{TextoRes(20859), TextoRes(20859)}));
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS"), 0);
    EXPECT_EQ(servidor.remota.confirmados[0], 0);

    servidor.resposta = nullptr;
    servidor.remota.respostaW = "@DS|000120 0000xx 000003";
    servidor.comandos.clear();
    servidor.chegadasMs.clear();
    textos.clear();
    r = baixa();
    EXPECT_TRUE(r.semDescarga);
    EXPECT_EQ(r.estado, ResultadoColeta::Concluida);
    EXPECT_TRUE(pedidosDeBloco().isEmpty());
    // nothing downloaded: the run does not say that a collection ended
    EXPECT_FALSE(textos.contains(TextoRes(20110))) << textos.join(u'|').toStdString();
    EXPECT_FALSE(textos.contains(TextoRes(20109))) << textos.join(u'|').toStdString();
}

// A meter behind the relay with 50 measurements, registered as equipment 7 on medium "A";
// the server collects from its memory.
struct MedidorRemoto {
    DispositivoSimulado dev{0, 1};
    MemoriaSimulada mem{dev};
    ServidorAtivoFalso& servidor;
    explicit MedidorRemoto(ServidorAtivoFalso& s) : servidor(s)
    {
        servidor.remota = {};
        dev.modelo = QStringLiteral("KM8530R");
        dev.versao = QStringLiteral("2.30");
        dev.serie = QStringLiteral("000123");
        mem.defineMedidas(0, 200);
        mem.defineOcorrencias(300, 30);
        mem.defineHarmonicos(400, 20, kAmostras);
        mem.defineFatos(220, 100, 1);
        GeradorMedidas g(20240101, kInicioRemota, 900);
        g.tensaoNominal = 127;
        g.correnteMaxima = 40;
        g.escalaCorrente = 0.2;
        mem.gravaMedidas(g, 50);
        servidor.dispositivo = &dev;
        servidor.memoria = &mem;
        EXPECT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("UPDATE DET_EQUIP SET GRAND_EI=0, GRAND_QR=200, OCORRE_EI=300, OCORRE_QR=30, "
                                              "CH_EI=400, CH_QR=20, CH_T_R=16 WHERE REF='KM8530R'")));
        Modelos::Releia(modData::vgConexao());
        EXPECT_TRUE(ExecutaSQL(modData::vgConexao(),
                               QStringLiteral("INSERT INTO EQUIP (CODIGO, REF, SERIE, MEIO, ENDER) "
                                              "VALUES (7, 'KM8530R', '000123', 'A', 1)")));
    }
    ~MedidorRemoto()
    {
        servidor.dispositivo = nullptr;
        servidor.memoria = nullptr;
    }
    QSet<QDateTime> medidas() const
    {
        QSet<QDateTime> s;
        for (int a = 0; a <= 200; ++a)
            if (const auto t = InstanteRegistro(mem.registro(AreaMemoria::Medidas, a), 1))
                s.insert(*t);
        return s;
    }
};

// The questions (Yes/No) and the messages the collection showed, answered Yes.
struct Conversa {
    QStringList perguntas, mensagens;
    explicit Conversa(const DialogosRoteiro& d) : caixas(d) {}
    void atualiza()
    {
        perguntas.clear();
        mensagens.clear();
        for (const auto& m : caixas.mostradas())
            (m.botoes == Dialogos::SimNao ? perguntas : mensagens).append(m.texto);
    }
    const DialogosRoteiro& caixas;
};

// The whole remote path from the collection state, by hand: the server is idle, so the
// start orders a remote collection with the geometry read from the device through the
// relay; the status follows it; once ready, the download is accepted and the rows equal
// the device's records, as a direct collection stores them.
TEST_F(Descarga, OrdenadaAcompanhadaEBaixada)
{
    MedidorRemoto m(servidor);
    m.dev.defineRelogio(kAgoraRemota);
    PortaLink link(link_, nullptr, [] { return false; });
    dialogos->defineSemRoteiro(Dialogos::Sim);
    Conversa c(*dialogos);
    EstadoColeta e(link, link, link, *relogio, *dialogos, [] { return modData::vgConexao(); });
    e.selecionaEquip(QStringLiteral("KM8530R"), QStringLiteral("000123"));
    ASSERT_EQ(e.tick(), EstadoColeta::kIntervaloMs);
    c.atualiza();
    ASSERT_TRUE(e.botColetarHabilitado()) << e.painelStat().toStdString() << " " << c.mensagens.join(';').toStdString();
    e.iniciaColeta(0, false);
    ASSERT_EQ(e.tick(), EstadoColeta::kIntervaloMs);
    ASSERT_TRUE(e.ultimo().has_value());
    EXPECT_TRUE(e.ultimo()->remotaIniciada) << e.ultimo()->motivo.toStdString();
    ASSERT_EQ(servidor.remota.parametrosT.size(), 1);
    EXPECT_EQ(servidor.remota.parametrosT.first(), "00000001000000000200000300000030000400000020000120");
    ASSERT_FALSE(dialogos->mostradas().isEmpty());
    EXPECT_EQ(dialogos->mostradas().last().texto, TextoRes(20855));
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS"), 0);

    // Followed: the tenth tick asks the state; the server is still collecting.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(e.tick(), EstadoColeta::kIntervaloMs);
    EXPECT_EQ(e.status(), TextoRes(20843) + QStringLiteral("45%)"));

    // Ready: the next state request finds the collection done and offers the download.
    e.iniciaColeta(0, false);
    for (int i = 0; i < 25 && c.perguntas.isEmpty(); ++i) {
        ASSERT_EQ(e.tick(), EstadoColeta::kIntervaloMs);
        c.atualiza();
    }
    ASSERT_EQ(c.perguntas.size(), 1);
    EXPECT_TRUE(c.perguntas.first().startsWith(TextoRes(20847))) << c.perguntas.first().toStdString();
    EXPECT_TRUE(c.perguntas.first().contains(TextoRes(20848) + QStringLiteral("50\r\n")));
    ASSERT_EQ(e.ultimo()->estado, ResultadoColeta::Concluida) << e.ultimo()->motivo.toStdString();
    EXPECT_EQ(m.medidas().size(), 50);
    EXPECT_EQ(Datas("SELECT DATA FROM MEDIDAS WHERE COD_EQUIP=7"), m.medidas());
    EXPECT_EQ(servidor.remota.confirmados[0], 50);
}

// A model without a measurement memory behind the server: no remote collection is
// ordered (the order belongs to the measurement stage); its other areas are read from the
// device through the relay and the run ends as a collection by hand does.
TEST_F(Descarga, SemMemoriaDeMedidasLidaPeloRele)
{
    MedidorRemoto m(servidor);
    m.dev.defineRelogio(kAgoraRemota);
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("UPDATE DET_EQUIP SET GRAND_QR=0 WHERE REF='KM8530R'")));
    Modelos::Releia(modData::vgConexao());
    for (int i = 0; i < 5; ++i) {
        ValoresMedida v;
        v.codigo = 30;
        v.instante = kInicioRemota.addSecs(450 + 3600 * i);
        v.tensao[0] = v.tensao[1] = v.tensao[2] = 127;
        m.mem.grava(AreaMemoria::Ocorrencias, RegistroSimulado::Medida(v));
    }
    PortaLink link(link_, nullptr, [] { return false; });
    dialogos->defineSemRoteiro(Dialogos::Sim);
    EstadoColeta e(link, link, link, *relogio, *dialogos, [] { return modData::vgConexao(); });
    e.selecionaEquip(QStringLiteral("KM8530R"), QStringLiteral("000123"));
    ASSERT_EQ(e.tick(), EstadoColeta::kIntervaloMs);
    ASSERT_TRUE(e.botColetarHabilitado()) << e.painelStat().toStdString();
    e.iniciaColeta(0, false);
    for (int i = 0; i < 5 && !e.ultimo(); ++i)
        ASSERT_EQ(e.tick(), EstadoColeta::kIntervaloMs);
    ASSERT_TRUE(e.ultimo().has_value()) << e.painelStat().toStdString();
    EXPECT_EQ(e.ultimo()->estado, ResultadoColeta::Concluida) << e.ultimo()->motivo.toStdString();
    EXPECT_FALSE(e.ultimo()->remotaIniciada);
    EXPECT_TRUE(servidor.remota.parametrosT.isEmpty());
    int ocorrencias = 0, medidas = 0;
    for (const auto& l : m.mem.leituras) {
        ocorrencias += l.first >= 300 && l.first < 330 ? 1 : 0;
        medidas += l.first < 200 ? 1 : 0;
    }
    EXPECT_GT(ocorrencias, 0);
    EXPECT_EQ(medidas, 0);
}

// A reading wanted instead of the memory (automatic mode with the setting "consumption
// only") of a meter behind the active server: read through the relay, one reading stored,
// and no remote collection ordered.
TEST_F(Descarga, LeituraDeConsumoPeloServidor)
{
    MedidorRemoto m(servidor);
    m.dev.defineRelogio(kAgoraRemota);
    PortaLink link(link_, nullptr, [] { return false; });
    dialogos->defineSemRoteiro(Dialogos::Sim);
    EstadoColeta e(link, link, link, *relogio, *dialogos, [] { return modData::vgConexao(); }, true);
    e.defineAjustes([] { return AjustesColeta{false, true, false}; });
    e.selecionaEquip(QStringLiteral("KM8530R"), QStringLiteral("000123"));
    e.iniciaColeta(0, false);
    for (int i = 0; i < 3 && !e.ultimo(); ++i)
        ASSERT_EQ(e.tick(), EstadoColeta::kIntervaloMs);
    ASSERT_TRUE(e.ultimo().has_value()) << e.painelStat().toStdString();
    EXPECT_EQ(e.ultimo()->estado, ResultadoColeta::Concluida) << e.ultimo()->motivo.toStdString();
    EXPECT_FALSE(e.ultimo()->remotaIniciada);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MED_CONSUMO WHERE COD_EQUIP=7"), 1);
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS"), 0);
    EXPECT_TRUE(servidor.remota.parametrosT.isEmpty());
}

// A collection the server holds ready is offered for download under a title in the
// program's language, as the question itself is.
TEST_F(Descarga, OfertaDeDescargaNaLinguaDoPrograma)
{
    struct LinguaDeVolta {
        ~LinguaDeVolta() { modGeral::vgLingua = 0; }
    } volta;
    MedidorRemoto m(servidor);
    PortaLink link(link_, nullptr, [] { return false; });
    dialogos->defineSemRoteiro(Dialogos::Nao);
    const struct {
        int lingua;
        const char* titulo;
    } casos[] = {{0, "Download"}, {30000, "Descarga"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.lingua);
        modGeral::vgLingua = c.lingua;
        GeradorMedidas g(20240101, kInicioRemota, 900);
        servidor.remota.medidas = {RegistroSimulado::Medida(g.proxima()), RegistroSimulado::Medida(g.proxima())};
        servidor.remota.estado = ColetaRemotaFalsa::Pronta;
        dialogos->limpa();
        EstadoColeta e(link, link, link, *relogio, *dialogos, [] { return modData::vgConexao(); });
        e.selecionaEquip(QStringLiteral("KM8530R"), QStringLiteral("000123"));
        ASSERT_EQ(e.tick(), EstadoColeta::kIntervaloMs);
        QList<Dialogos::Mensagem> perguntas;
        for (const auto& x : dialogos->mostradas())
            if (x.botoes == Dialogos::SimNao)
                perguntas.append(x);
        ASSERT_EQ(perguntas.size(), 1);
        EXPECT_TRUE(perguntas.first().texto.startsWith(TextoRes(20847))) << perguntas.first().texto.toStdString();
        EXPECT_EQ(perguntas.first().titulo.toStdString(), c.titulo);
    }
}

// Unattended, the same path shows no box and asks nothing: the order, the "still
// collecting" answer and the download each leave a line, and the ready collection is
// downloaded.
TEST_F(Descarga, AutomaticaSemCaixas)
{
    MedidorRemoto m(servidor);
    m.dev.defineRelogio(kAgoraRemota);
    PortaLink link(link_, nullptr, [] { return false; });
    dialogos->defineSemRoteiro(Dialogos::Sim);
    Conversa c(*dialogos);
    EstadoColeta e(link, link, link, *relogio, *dialogos, [] { return modData::vgConexao(); }, true);
    const int caixas = int(dialogos->mostradas().size());
    e.selecionaEquip(QStringLiteral("KM8530R"), QStringLiteral("000123"));
    e.iniciaColeta(0, false);
    ASSERT_EQ(e.tick(), EstadoColeta::kIntervaloMs);
    ASSERT_TRUE(e.ultimo().has_value());
    EXPECT_TRUE(e.ultimo()->remotaIniciada) << e.painelStat().toStdString();
    EXPECT_FALSE(e.coletar());
    e.iniciaColeta(0, false);
    ASSERT_EQ(e.tick(), EstadoColeta::kIntervaloMs);
    EXPECT_EQ(e.colMensagens().last(), TextoRes(20852));
    EXPECT_FALSE(e.coletar());
    e.iniciaColeta(0, false);
    ASSERT_EQ(e.tick(), EstadoColeta::kIntervaloMs);
    EXPECT_FALSE(e.coletar());
    EXPECT_EQ(e.colMensagens().last(), TextoRes(20110));
    EXPECT_EQ(Datas("SELECT DATA FROM MEDIDAS WHERE COD_EQUIP=7"), m.medidas());
    c.atualiza();
    EXPECT_TRUE(c.perguntas.isEmpty());
    EXPECT_TRUE(c.mensagens.isEmpty());
    EXPECT_EQ(int(dialogos->mostradas().size()), caixas);
}

// The test switch shows how long a download took, by hand only; without it, or in
// automatic mode, no box.
TEST_F(Descarga, DuracaoComChaveDeTeste)
{
    struct Caso {
        const char* nome;
        bool modoTeste, automatico, caixa;
    };
    for (const Caso& c : {Caso{"sem_chave", false, false, false}, Caso{"com_chave", true, false, true},
                          Caso{"automatica", true, true, false}}) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM MEDIDAS")));
        ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("DELETE FROM CH")));
        servidor.remota.posicao[0] = servidor.remota.posicao[1] = 0;
        servidor.remota.confirmados[0] = servidor.remota.confirmados[1] = 0;
        servidor.remota.fase1 = -1;
        dialogos->limpa();
        OpcoesColeta o;
        o.modoTeste = c.modoTeste;
        o.automatico = c.automatico;
        const ResultadoColeta r = baixa(o);
        ASSERT_EQ(r.estado, ResultadoColeta::Concluida) << r.motivo.toStdString();
        QStringList caixas;
        for (const auto& m : dialogos->mostradas())
            if (m.titulo == QLatin1String("Ok"))
                caixas.append(m.texto);
        EXPECT_EQ(caixas, c.caixa ? QStringList{TextoRes(21302) + QStringLiteral("\r\n00:00:00")} : QStringList{});
    }
}

// The database refuses a row of the eighth block: the seven blocks before it were
// acknowledged and stay stored, the refused block is neither kept nor acknowledged, and
// the run fails with the database's reason.
TEST_F(Descarga, FalhaDoBancoGuardaOQueFoiConfirmado)
{
    const QString instante = kInicioRemota.addSecs(900 * 50).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(), QStringLiteral("CREATE EXCEPTION E_TESTE_RECUSA 'linha recusada'")));
    ASSERT_TRUE(ExecutaSQL(modData::vgConexao(),
                           QStringLiteral("CREATE TRIGGER T_TESTE_RECUSA FOR MEDIDAS BEFORE INSERT AS BEGIN "
                                          "IF (NEW.DATA = CAST('%1' AS TIMESTAMP)) THEN EXCEPTION E_TESTE_RECUSA; END")
                               .arg(instante)));
    const ResultadoColeta r = baixa();
    EXPECT_EQ(r.estado, ResultadoColeta::Falhou);
    EXPECT_TRUE(r.motivo.contains(QStringLiteral("E_TESTE_RECUSA"))) << r.motivo.toStdString();
    EXPECT_EQ(Conta("SELECT COUNT(*) FROM MEDIDAS WHERE COD_EQUIP=7"), 49);
    EXPECT_EQ(servidor.remota.confirmados[0], 49);
}

}  // namespace
