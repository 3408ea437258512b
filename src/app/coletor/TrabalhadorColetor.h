#pragma once
// The collector service's worker of one communication line (see ServicoColetor.h): the
// plan's meters of its line collected one after another by the collection driver, each
// attempt's start and end in the journal and told to the main process, on its standard
// output, with its signs of life; the main process's word (its line's meters) read on its
// standard input. It shows nothing: the link's status texts (what a window's panels show)
// go nowhere; the driver tells it how each attempt began and ended (its result and the
// result its plan row keeps).
#include "AndamentoColeta.h"
#include "ConfigColetor.h"
#include "ContextoLink.h"
#include "ServicoColetor.h"
#include "TentativaInterrompida.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace Coleta {
class CicloColeta;
}

namespace Coletor {

class TrabalhadorColetor : private Coleta::AndamentoColeta {
public:
    TrabalhadorColetor(ConfigColetor config, OpcoesServico opcoes);
    ~TrabalhadorColetor() override;
    TrabalhadorColetor(const TrabalhadorColetor&) = delete;
    TrabalhadorColetor& operator=(const TrabalhadorColetor&) = delete;

    // Runs until SIGTERM or SIGINT (or a fault no retry mends); the program's exit status.
    int executa();

private:
    void defineSerial(ComunicacaoLink& c);
    void lePlano();
    void sinalDeVida();
    bool leDoPrincipal();
    void soltaPortaOciosa(Coleta::EtapaPlano etapa);
    void encerraColeta();

    // What the collection tells: a long run's progress gives signs of life, a tick's end
    // looks after the plan and the database, an attempt's start and end are journalled.
    void andamento(const Coleta::QuadroColeta& q) override;
    void tickTerminado(const Coleta::QuadroColeta& q, Coleta::EtapaPlano etapa, int proximo) override;
    void tentativaIniciada(const Coleta::TentativaPlano& t) override;
    void tentativaTerminada(const Coleta::FimTentativa& f) override;

    ConfigColetor m_config;
    OpcoesServico m_opcoes;
    DialogosDiario m_dialogos;
    BancoServico m_banco;
    std::shared_ptr<ContextoLink> m_link;
    std::unique_ptr<Coleta::CicloColeta> m_ciclo;
    QString m_equipAtual;  // REF/SÉRIE of the attempt running
    qint64 m_ultimaReleitura = 0;
    QString m_causaPlano;  // why the plan's last reading failed (empty: it did not)
    int m_saida = kSaidaOk;
    // When it last told the main process it lives, its note of the attempt under way and
    // when that note was last written, what the main process sent unread.
    qint64 m_ultimoSinal = 0;
    std::optional<NotaTentativa> m_nota;
    qint64 m_notaGravada = 0;
    QByteArray m_entrada;
};

}  // namespace Coletor
