#pragma once
// The collector service's main process: a worker process a communication line of the plan
// (see ServicoColetor.h). It alone talks to systemd: it starts and stops the workers as the
// plan changes, tells each its line's meters, starts again one that died or went silent,
// lets go of the database when a restore asks for it, and hands a SIGTERM on to them.
#include "ConfigColetor.h"
#include "ServicoColetor.h"

#include <QList>
#include <QString>
#include <map>
#include <memory>

namespace Coletor {

class SupervisorColetor {
public:
    SupervisorColetor(ConfigColetor config, OpcoesServico opcoes);
    ~SupervisorColetor();
    SupervisorColetor(const SupervisorColetor&) = delete;
    SupervisorColetor& operator=(const SupervisorColetor&) = delete;

    // Runs until SIGTERM or SIGINT (or a fault no retry mends); the program's exit status.
    int executa();

private:
    struct Trabalhador;
    void atualizaLinhas();
    void iniciaTrabalhador(Trabalhador& t);
    void trabalhadorTerminou(const QString& linha, int status, bool normal);
    void encerraLinhas();
    void notificaLinhas();
    void recebeDoTrabalhador(Trabalhador& t);
    void vigiaTrabalhadores();
    void ultimaDoPlano();
    void vigiaBanco();

    ConfigColetor m_config;
    OpcoesServico m_opcoes;
    DialogosDiario m_dialogos;
    BancoServico m_banco;
    int m_saida = kSaidaOk;
    std::map<QString, std::unique_ptr<Trabalhador>> m_trabalhadores;
    bool m_parando = false;
    bool m_planoPerdido = false;
    // The last attempt a worker ended, as its journal line said it.
    QString m_ultimaColeta;
    // The database let go: the workers ended, the connection closed.
    bool m_largado = false;
};

}  // namespace Coletor
