// The rule that tells a serial request's own answer, fed timed bytes as a line brings them:
// late answers of earlier requests, repeats, exceptions, cut and garbled frames, noise, and
// two frames' bytes read at one instant (a reading that ran late). An answer is taken only
// when nothing else could have sent it; otherwise the try takes nothing and the request
// is asked again once the line has gone quiet.
#include "Quadros.h"
#include "RegraResposta.h"

#include <gtest/gtest.h>

namespace {

using Decisao = RegraResposta::Decisao;
using Causa = RegraResposta::Causa;

// The wait of the table: an answer given up may come 8 waits later (800 ms), a repeat
// three and a half waits after the bytes it repeats (350 ms).
constexpr qint64 kEspera = 100;

// A read of two input registers of device 1 from reg, and its answer: each register holds
// 0x4000 plus its number, or zero.
QByteArray Leitura(int reg, int quantidade = 2) { return MontaRtu(MontaPdu(PedidoModBus{1, 4, reg, quantidade, {}}, false)); }
QByteArray Resposta(int reg, int quantidade = 2, bool zeros = false, int endereco = 1)
{
    QByteArray pdu = QByteArray(1, char(endereco)) + char(4) + char(2 * quantidade);
    for (int r = reg; r < reg + quantidade; ++r) {
        const int v = zeros ? 0 : 0x4000 + r;
        pdu += char(v >> 8);
        pdu += char(v & 0xFF);
    }
    return MontaRtu(pdu);
}
QByteArray Zeros() { return Resposta(0, 2, true); }
QByteArray Excecao(int codigo) { return MontaRtu(QByteArray::fromHex("0184") + char(codigo)); }
QByteArray CrcRuim(int reg)
{
    QByteArray q = Resposta(reg);
    q[q.size() - 1] = char(q[q.size() - 1] ^ 0x5A);
    return q;
}

struct Passo {
    enum Tipo { Pede, Envia, Chega, Fim, Termina, Quieta, Solta };
    Tipo tipo;
    qint64 em = 0;           // Envia, Chega: the instant; Quieta: the instant expected
    int reg = 0, quantidade = 2;  // Pede
    QByteArray bytes;        // Chega
    Decisao decisao = Decisao::Aguarda;
    Causa causa = Causa::Nenhuma;
    QByteArray tomada;       // Chega that takes: the answer taken (empty: within bytes)
};
Passo Pede(int reg, int quantidade = 2) { return {Passo::Pede, 0, reg, quantidade}; }
Passo Envia(qint64 em) { return {Passo::Envia, em}; }
Passo Chega(qint64 em, const QByteArray& b, Decisao d = Decisao::Aguarda) { return {Passo::Chega, em, 0, 2, b, d}; }
Passo Fim(Causa c) { return {Passo::Fim, 0, 0, 2, {}, Decisao::Aguarda, c}; }
Passo Termina() { return {Passo::Termina}; }
Passo Quieta(qint64 ate) { return {Passo::Quieta, ate}; }
// The try's wait ended: what was held is taken or asked again.
Passo Solta(Decisao d) { return {Passo::Solta, 0, 0, 2, {}, d}; }

// Three tries of the read at reg, none answered in its wait (at 0, 100 and 200 ms).
QList<Passo> TresSemResposta(int reg)
{
    return {Pede(reg), Envia(0), Fim(Causa::SemResposta), Envia(100), Fim(Causa::SemResposta), Envia(200),
            Fim(Causa::SemResposta), Termina()};
}
// The read at reg answered at 5 ms (its first try at 0).
QList<Passo> Respondida(int reg, const QByteArray& resposta)
{
    return {Pede(reg), Envia(0), Chega(5, resposta, Decisao::Toma), Termina()};
}
// The read at reg, its first try lost, its second answered at 105 ms.
QList<Passo> PerdidaERespondida(int reg)
{
    return {Pede(reg), Envia(0), Fim(Causa::SemResposta), Envia(100), Chega(105, Resposta(reg), Decisao::Toma),
            Termina()};
}

// A line shown to replay: the read at 2 met the answer of the read at 0 again before its own.
QList<QList<Passo>> LinhaQueRepete()
{
    return {Respondida(0, Resposta(0)),
            {Pede(2), Envia(10), Chega(12, Resposta(0)), {Passo::Chega, 15, 0, 2, Resposta(2), Decisao::Toma, Causa::Nenhuma, Resposta(2)},
             Termina()}};
}
QList<QList<Passo>> Depois(QList<QList<Passo>> antes, const QList<QList<Passo>>& partes)
{
    antes += partes;
    return antes;
}

struct Caso {
    const char* nome;
    QList<QList<Passo>> partes;
};
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class Regra : public ::testing::TestWithParam<Caso> {};

TEST_P(Regra, TomaSoOQueSoPodeSerDoPedido)
{
    RegraResposta regra(kEspera);
    int n = 0;
    for (const QList<Passo>& parte : GetParam().partes) {
        for (const Passo& p : parte) {
            SCOPED_TRACE(n++);
            switch (p.tipo) {
            case Passo::Pede:
                regra.comeca(Leitura(p.reg, p.quantidade), 2 * p.quantidade);
                break;
            case Passo::Envia:
                regra.enviou(p.em);
                break;
            case Passo::Chega: {
                const Decisao d = regra.chegou(p.bytes, p.em);
                EXPECT_EQ(int(d), int(p.decisao));
                if (d == Decisao::Toma && !p.tomada.isEmpty()) {
                    EXPECT_EQ(regra.tomada(), p.tomada);
                } else if (d == Decisao::Toma) {
                    EXPECT_TRUE(p.bytes.contains(regra.tomada()));
                }
                break;
            }
            case Passo::Fim:
                EXPECT_EQ(int(regra.fimDaEspera()), int(p.causa));
                break;
            case Passo::Termina:
                regra.termina();
                break;
            case Passo::Quieta:
                EXPECT_EQ(regra.quietaAte(), p.em);
                break;
            case Passo::Solta:
                EXPECT_EQ(int(regra.soltaRetida()), int(p.decisao));
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, Regra,
    ::testing::Values(
        // Its own answer, alone, whole or in parts, after noise; noise, cut, garbled.
        Caso{"pontual", {Respondida(0, Resposta(0))}},
        Caso{"em_partes", {{Pede(0), Envia(0), Chega(3, Resposta(0).left(3)), {Passo::Chega, 6, 0, 2, Resposta(0).mid(3), Decisao::Toma, Causa::Nenhuma, Resposta(0)}}}},
        Caso{"ruido_antes", {{Pede(0), Envia(0), Chega(5, QByteArray("\x55\x01\x55") + Resposta(0), Decisao::Toma)}}},
        Caso{"ruido", {{Pede(0), Envia(0), Chega(5, QByteArray(7, char(0x55))), Fim(Causa::Ruido)}}},
        Caso{"cortada", {{Pede(0), Envia(0), Chega(5, Resposta(0).left(4)), Fim(Causa::Cortada)}}},
        Caso{"crc_ruim", {{Pede(0), Envia(0), Chega(5, CrcRuim(0)), Fim(Causa::Crc)}}},
        Caso{"crc_ruim_e_a_propria", {{Pede(0), Envia(0), Chega(5, CrcRuim(0)), Chega(9, Resposta(0), Decisao::Toma)}}},
        Caso{"outro_equipamento", {{Pede(0), Envia(0), Chega(5, Resposta(0, 2, false, 2)), Fim(Causa::Alheia)}}},
        Caso{"nada", {{Pede(0), Envia(0), Fim(Causa::SemResposta)}}},
        Caso{"excecao_propria", {{Pede(0), Envia(0), Chega(5, Excecao(4), Decisao::Toma)}}},
        // Two frames' bytes read at one instant: the same answer twice is the request's;
        // two different answers are two sources.
        Caso{"duas_iguais_de_uma_vez", {{Pede(0), Envia(0), Chega(300, Resposta(0) + Resposta(0), Decisao::Toma)}}},
        Caso{"duas_diferentes_de_uma_vez",
             {{Pede(0), Envia(0), Chega(300, Resposta(2) + Resposta(0), Decisao::PerguntaDeNovo)}}},
        // A replay of the read before beside the request's own: the own answer is the only one
        // nothing else could send.
        Caso{"repeticao_e_propria_de_uma_vez",
             {Respondida(0, Resposta(0)),
              {Pede(2), Envia(10), {Passo::Chega, 300, 0, 2, Resposta(0) + Resposta(2), Decisao::Toma, Causa::Nenhuma, Resposta(2)}}}},
        // A read that never got its answer: any answer of its shape may be its, until its
        // last try's horizon, whatever bytes it brings and however late it is read.
        Caso{"sem_resposta_e_outra_leitura",
             {TresSemResposta(0), {Pede(2), Quieta(1000), Envia(300), Chega(400, Resposta(0), Decisao::PerguntaDeNovo),
                                   Envia(350), Chega(355, Resposta(2), Decisao::PerguntaDeNovo), Quieta(1000),
                                   Envia(1000), Chega(1005, Resposta(2), Decisao::Toma)}}},
        Caso{"sem_resposta_lida_tarde",
             {TresSemResposta(0), {Pede(2), Envia(999), Chega(1700, Resposta(2), Decisao::PerguntaDeNovo)}}},
        // The device 4x late on every try: the answers of the first read come during the
        // quiet of the second, which then asks when nothing of the first can come.
        Caso{"quatro_vezes_tarde",
             {TresSemResposta(0), {Pede(2), Chega(400, Resposta(0)), Chega(500, Resposta(0)), Chega(600, Resposta(0)),
                                   Quieta(1000), Envia(1000), Fim(Causa::SemResposta), Envia(1100),
                                   Chega(1105, Resposta(2), Decisao::Toma)}}},
        // Another frame of another shape is no source.
        Caso{"outra_forma",
             {TresSemResposta(0), {Pede(0, 3), Quieta(0), Envia(300), Chega(305, Resposta(0, 3), Decisao::Toma)}}},
        // The same frame asked again: the late answers of its earlier tries are its own.
        Caso{"mesma_leitura", {TresSemResposta(0), {Pede(0), Quieta(0), Envia(300), Chega(305, Resposta(0), Decisao::Toma)}}},
        // A lost answer whose retry was answered: the next read waits a short window after
        // the lost try, then takes any other answer; the same bytes again are the late one.
        Caso{"perdida_e_outra_leitura",
             {PerdidaERespondida(0), {Pede(2), Quieta(kEspera + kEspera / 8), Envia(112), Chega(117, Resposta(2), Decisao::Toma)}}},
        // Its lost try's late answer comes: the lost read owes nothing more, and an answer of
        // another read of the shape is that read's own, with it or after it; on a line that
        // replays, the copy may be a replay and the lost try's answer still to come.
        Caso{"perdida_e_a_tardia_chega",
             {PerdidaERespondida(0), {Pede(2), Envia(112), Chega(250, Resposta(0)), Chega(255, Resposta(2), Decisao::Toma)}}},
        Caso{"perdida_tardia_e_propria_de_uma_vez",
             {PerdidaERespondida(0), {Pede(2), Envia(112), Chega(250, Resposta(0) + Resposta(2), Decisao::Toma)}}},
        Caso{"perdida_tardia_entre_pedidos",
             {PerdidaERespondida(0), {Pede(2), Chega(108, Resposta(0)), Quieta(0), Envia(108), Chega(113, Resposta(2), Decisao::Toma)}}},
        Caso{"perdida_e_a_tardia_numa_linha_que_repete",
             {Respondida(4, Resposta(4)), {Pede(6), Chega(8, Resposta(4)), Envia(10), Chega(15, Resposta(6), Decisao::Toma), Termina()},
              {Pede(0), Envia(20), Fim(Causa::SemResposta), Envia(120), Chega(125, Resposta(0), Decisao::Toma), Termina()},
              {Pede(2), Envia(132), Chega(270, Resposta(0)), Chega(275, Resposta(2), Decisao::PerguntaDeNovo)}}},
        Caso{"perdida_e_so_a_tardia",
             {PerdidaERespondida(0), {Pede(2), Envia(112), Chega(250, Resposta(0)), Fim(Causa::Duvida)}}},
        Caso{"perdida_e_excecao_tardia",
             {PerdidaERespondida(0), {Pede(2), Envia(112), Chega(150, Excecao(4)), Fim(Causa::Duvida), Quieta(112),
                                      Envia(200), Chega(205, Resposta(2), Decisao::Toma)}}},
        // Equal values: a read answered on its third try, one of its late answers and the
        // next read's own come alike; the one counted as its late answer still leaves it a
        // try owed, so the other is dropped too, and the next try waits until the first read
        // can send those bytes no more (eight waits after its last try), then takes them.
        Caso{"perdida_e_iguais_so_a_tardia",
             {{Pede(0), Envia(0), Fim(Causa::SemResposta), Envia(100), Fim(Causa::SemResposta), Envia(200),
               Chega(205, Zeros(), Decisao::Toma), Termina()},
              {Pede(2), Envia(212), Chega(220, Zeros()), Fim(Causa::Duvida), Quieta(1000), Envia(1000),
               Chega(1005, Zeros(), Decisao::Toma)}}},
        // With one try lost, its late answer counted: the next read's equal answer is held,
        // asked again, and taken when it comes alone again.
        Caso{"perdida_e_iguais_tardia_e_propria",
             {{Pede(0), Envia(0), Fim(Causa::SemResposta), Envia(100), Chega(105, Zeros(), Decisao::Toma), Termina()},
              {Pede(2), Envia(112), Chega(120, Zeros()), Chega(125, Zeros()), Chega(154, {}),
               Chega(155, {}, Decisao::PerguntaDeNovo), Envia(160), Chega(165, Zeros(), Decisao::Toma)}}},
        // The same frame read again later answers the same bytes: its own answer, which says
        // nothing of how late the lost read's device is (the short window stays a wait).
        Caso{"perdida_e_a_mesma_leitura_depois",
             {PerdidaERespondida(0), {Pede(0), Envia(400), Chega(405, Resposta(0), Decisao::Toma), Termina()},
              {Pede(2), Quieta(112)}}},
        // A read took an exception (a busy device) with a try still owed: that try's data may
        // come as late as an answer never given, and is nobody's to take.
        Caso{"excecao_tomada_e_os_dados_da_outra_tentativa",
             {{Pede(0), Envia(0), Fim(Causa::SemResposta), Envia(100), Chega(150, Excecao(6), Decisao::Toma), Termina()},
              {Pede(2), Envia(160), Chega(165, Resposta(0), Decisao::PerguntaDeNovo), Quieta(900)}}},
        Caso{"perdida_alem_do_horizonte", {PerdidaERespondida(0), {Pede(2), Envia(901), Chega(905, Resposta(0), Decisao::Toma)}}},
        Caso{"perdida_antes_da_janela",
             {PerdidaERespondida(0), {Pede(2), Envia(106), Chega(111, Resposta(2), Decisao::PerguntaDeNovo)}}},
        // Equal answers of different reads (zeros, a memory whose records repeat) on a line
        // that never replayed: held while the request's own could still come (twice the
        // device's 5 ms, at least 20 ms more: 25 ms from the try, and 30 ms of a quiet line),
        // then asked again at once; the same bytes alone again are the read's own, however
        // soon after the other they came.
        // (The try whose bytes were asked again had its answer: the next read is not held
        // back by a try owed.)
        Caso{"zeros_logo_depois",
             {Respondida(0, Zeros()),
              {Pede(2), Envia(10), Chega(15, Zeros()), Chega(44, {}), Chega(45, {}, Decisao::PerguntaDeNovo), Envia(50),
               Chega(55, Zeros(), Decisao::Toma), Termina()},
              {Pede(4), Envia(60), Chega(65, Resposta(4), Decisao::Toma)}}},
        Caso{"zeros_no_mesmo_instante",
             {Respondida(0, Zeros()), {Pede(2), Envia(5), Chega(5, Zeros()), Chega(34, {}),
                                       Chega(35, {}, Decisao::PerguntaDeNovo), Envia(40), Chega(45, Zeros(), Decisao::Toma)}}},
        Caso{"igual_a_anterior_no_mesmo_instante",
             {Respondida(0, Resposta(0)), {Pede(2), Envia(5), Chega(5, Resposta(0)), Chega(35, {}, Decisao::PerguntaDeNovo),
                                           Envia(40), Chega(45, Resposta(0), Decisao::Toma)}}},
        Caso{"igual_lida_tarde", {Respondida(0, Zeros()), {Pede(2), Envia(10), Chega(60, Zeros()), Chega(90, {}, Decisao::PerguntaDeNovo),
                                                           Envia(95), Chega(100, Zeros(), Decisao::Toma)}}},
        // The replay came first and the read's own answer later than the hold (a device late
        // once, a line that delivers late): asked again, the read takes its own answer when
        // it comes, and the line is known to replay from then on.
        Caso{"replay_e_a_propria_alem_da_retencao",
             {Respondida(0, Resposta(0)),
              {Pede(2), Envia(10), Chega(12, Resposta(0)), Chega(42, {}, Decisao::PerguntaDeNovo), Envia(50),
               Chega(120, Resposta(2), Decisao::Toma), Termina()},
              {Pede(4), Envia(130), Chega(135, Resposta(0), Decisao::PerguntaDeNovo)}}},
        // The replay read first, the read's own answer behind it in a burst (a late thread):
        // its head holds the replay until the rest comes.
        Caso{"replay_e_a_propria_numa_rajada",
             {Respondida(0, Resposta(0)),
              {Pede(2), Envia(10), Chega(60, Resposta(0)), Chega(62, Resposta(2).left(3)), Chega(100, {}),
               {Passo::Chega, 101, 0, 2, Resposta(2).mid(3), Decisao::Toma, Causa::Nenhuma, Resposta(2)}}}},
        Caso{"retida_e_cabeca_no_fim_da_espera",
             {Respondida(0, Zeros()), {Pede(2), Envia(10), Chega(15, Zeros()), Chega(20, Resposta(2).left(3)),
                                       Solta(Decisao::PerguntaDeNovo)}}},
        Caso{"zeros_mais_tarde", {Respondida(0, Zeros()), {Pede(2), Envia(400), Chega(405, Zeros(), Decisao::Toma)}}},
        // The read before replayed before the request's own answer: the replay is held, the
        // own answer taken when it comes; and the line is known to replay from then on: the
        // next answer equal to another read's is in doubt, asked again once that read's
        // replays are past.
        Caso{"replay_antes_da_propria",
             {Respondida(0, Resposta(0)),
              {Pede(2), Envia(10), Chega(12, Resposta(0)), {Passo::Chega, 15, 0, 2, Resposta(2), Decisao::Toma, Causa::Nenhuma, Resposta(2)},
               Termina()},
              {Pede(4), Envia(20), Chega(25, Resposta(2), Decisao::PerguntaDeNovo), Quieta(365), Envia(365),
               Chega(370, Resposta(4), Decisao::Toma)}}},
        Caso{"copia_entre_pedidos_e_depois_iguais",
             {Respondida(0, Zeros()), {Pede(2), Chega(8, Zeros()), Envia(10), Chega(15, Resposta(2), Decisao::Toma), Termina()},
              {Pede(4), Envia(20), Chega(25, Resposta(2), Decisao::PerguntaDeNovo)}}},
        // Two different copies of other reads' answers: neither is taken.
        Caso{"duas_copias_diferentes",
             {Respondida(0, Resposta(0)), Respondida(2, Resposta(2)),
              {Pede(4), Envia(10), Chega(12, Resposta(0)), Chega(14, Resposta(2), Decisao::PerguntaDeNovo)}}},
        // A line that took four different answers and saw none of them again for three and a
        // half waits does not replay: another read's bytes are then a read's own, taken at
        // once; before that they are held.
        Caso{"sem_replay_provado_toma_iguais_de_uma_vez",
             {Respondida(0, Resposta(0)), Respondida(2, Resposta(2)), Respondida(4, Resposta(4)), Respondida(6, Resposta(6)),
              {Pede(8), Envia(400), Chega(405, Zeros(), Decisao::Toma), Termina()},
              {Pede(10), Envia(410), Chega(415, Zeros(), Decisao::Toma)}}},
        Caso{"sem_replay_ainda_por_provar",
             {Respondida(0, Resposta(0)), Respondida(2, Resposta(2)), Respondida(4, Resposta(4)), Respondida(6, Resposta(6)),
              {Pede(8), Envia(100), Chega(105, Zeros(), Decisao::Toma), Termina()},
              {Pede(10), Envia(110), Chega(115, Zeros())}}},
        // A repeater that echoes the answer before when a request comes, however long ago it
        // came (past a repeat's time and any read's horizon): the echo is in doubt, the
        // device's own answer let come, and the next try's echo, now that answer, taken. With
        // nothing come after the echo, the next try's echo is the same one, in doubt again.
        Caso{"eco_de_uma_tardia_sem_dono_alem_do_horizonte",
             Depois(LinhaQueRepete(), {{Pede(4), Envia(20), Fim(Causa::SemResposta), Envia(120), Fim(Causa::SemResposta),
                                        Envia(220), Fim(Causa::SemResposta), Termina()},
                                       {Pede(6), Chega(400, Resposta(4)), Envia(1400), Chega(1430, Resposta(4), Decisao::PerguntaDeNovo),
                                        Quieta(1425), Chega(1480, Resposta(6)), Envia(1500), Chega(1530, Resposta(6), Decisao::Toma)}})},
        // On a line that never replayed, the same bytes again are a device's answer: a
        // device late on every try sends them try after try.
        Caso{"tardia_sem_dono_numa_linha_que_nao_repetiu",
             {TresSemResposta(4), {Pede(6), Chega(400, Resposta(4)), Envia(1400), Chega(1430, Resposta(4), Decisao::Toma)}}},
        Caso{"eco_alem_da_repeticao_numa_linha_que_repete",
             Depois(LinhaQueRepete(), {Respondida(4, Resposta(4)),
                                       {Pede(6), Envia(600), Chega(630, Resposta(4), Decisao::PerguntaDeNovo), Chega(640, Resposta(6)),
                                        Envia(660), Chega(690, Resposta(6), Decisao::Toma)}})},
        Caso{"eco_de_zeros_e_os_zeros_proprios",
             Depois(LinhaQueRepete(), {Respondida(4, Zeros()),
                                       {Pede(6), Envia(600), Chega(630, Zeros(), Decisao::PerguntaDeNovo), Chega(640, Zeros()),
                                        Envia(660), Chega(690, Zeros(), Decisao::Toma)}})},
        Caso{"eco_de_novo_sem_a_propria",
             Depois(LinhaQueRepete(), {Respondida(4, Resposta(4)),
                                       {Pede(6), Envia(600), Chega(630, Resposta(4), Decisao::PerguntaDeNovo), Envia(660),
                                        Chega(690, Resposta(4), Decisao::PerguntaDeNovo), Chega(700, Resposta(6)), Envia(720),
                                        Chega(750, Resposta(6), Decisao::Toma)}})},
        Caso{"eco_e_a_propria_de_uma_vez",
             Depois(LinhaQueRepete(), {Respondida(4, Resposta(4)),
                                       {Pede(6), Envia(600), Chega(700, Resposta(4) + Resposta(6), Decisao::PerguntaDeNovo),
                                        Envia(720), Chega(750, Resposta(6), Decisao::Toma)}})},
        // The same frame read again after its late answers: they are its own, not an echo.
        Caso{"mesma_leitura_depois_das_tardias",
             {{Pede(0), Envia(0), Fim(Causa::SemResposta), Envia(100), Fim(Causa::SemResposta), Envia(200),
               Chega(250, Resposta(0), Decisao::Toma), Termina()},
              {Pede(0), Chega(350, Resposta(0)), Chega(450, Resposta(0)), Envia(1300), Chega(1350, Resposta(0), Decisao::Toma)}}},
        Caso{"mesma_leitura_depois_de_uma_tardia_sem_dono",
             {TresSemResposta(0), {Pede(0), Chega(400, Resposta(0)), Envia(1400), Chega(1430, Resposta(0), Decisao::Toma)}}},
        // Held, and the wait ended with nothing else: asked again, then taken.
        Caso{"retida_ate_o_fim_da_espera",
             {Respondida(0, Zeros()), {Pede(2), Envia(10), Chega(15, Zeros()), Solta(Decisao::PerguntaDeNovo),
                                       Envia(110), Chega(115, Zeros(), Decisao::Toma)}}},
        Caso{"nada_retido_no_fim_da_espera", {{Pede(0), Envia(0), Solta(Decisao::Aguarda), Fim(Causa::SemResposta)}}},
        Caso{"diferente_logo_depois", {Respondida(0, Resposta(0)), {Pede(2), Envia(10), Chega(15, Resposta(2), Decisao::Toma)}}},
        // A copy that nobody took, seen between the requests, is a late or repeated one.
        Caso{"copia_entre_pedidos",
             {Respondida(0, Zeros()), {Pede(2), Chega(200, Zeros()), Envia(210), Chega(215, Zeros(), Decisao::PerguntaDeNovo),
                                       Quieta(550)}}}),
    [](const auto& i) { return std::string(i.param.nome); });

// A new line forgets what the last one owed.
TEST(RegraLinha, OutraLinhaNadaDeve)
{
    RegraResposta regra(kEspera);
    regra.comeca(Leitura(0), 4);
    regra.enviou(0);
    regra.fimDaEspera();
    regra.termina();
    regra.esquece();
    regra.comeca(Leitura(2), 4);
    EXPECT_EQ(regra.quietaAte(), 0);
    regra.enviou(10);
    EXPECT_EQ(int(regra.chegou(Resposta(2), 15)), int(Decisao::Toma));
}

}  // namespace
