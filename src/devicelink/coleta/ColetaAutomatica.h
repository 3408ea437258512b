#pragma once
// The automatic collection without its window: the plan of the equipment marked for it,
// the cycle that takes the oldest due equipment, follows its attempt and writes the
// outcome back to EQUIP and REG_POS. The plan and the window's list come from the same
// eligibility rule as the plan dialog, and an attempt is followed by its own equipment
// code, whatever other windows select meanwhile.
#include "EstadoColeta.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace Coleta {

struct LinhaPrograma {
    qint32 codEquip = 0;
    QString ref, serie;
    int intervalo = 15;   // minutes
    QDateTime dtColeta;   // DataNuncaColetada() when never collected automatically
    QString msg;           // the last result as stored (MensagemRes::guarda)
    bool alterada = false; // to be written by the next GravaPrograma
    QString linhaCom;      // the communication line it is reached through (LinhaComunicacao)
};

// The date of an equipment never collected automatically.
QDateTime DataNuncaColetada();

// The equipment the automatic collection can take, for the window's list (with codes).
// A read that failed (ok false, erro why) lists nothing.
QList<ItemEquip> ListaEquipAutomatica(QSqlDatabase db, bool* ok = nullptr, QSqlError* erro = nullptr);

// The communication line an equipment is reached through, as the link points at it: the
// serial line ("S": the serial port or the USB bridge the link searches for), a TCP
// address ("T:host:port", a gateway's address too, whatever the unit behind it) or the
// active server ("A"). Two equipments of one line cannot be talked to at once.
QString LinhaComunicacao(const QString& meio, const QString& ip, int porta);
// The lines of the equipment the automatic plan holds, in the plan's order, each once;
// nothing when the database could not be read (ok false).
QStringList LinhasDoPlano(QSqlDatabase db, bool* ok = nullptr);
// The same, with the codes of each line's equipment.
struct LinhaDoPlano {
    QString linha;
    QList<qint32> codigos;
};
// Nothing when the database could not be read to the end (ok false, erro says why).
QList<LinhaDoPlano> PlanoPorLinha(QSqlDatabase db, bool* ok = nullptr, QSqlError* erro = nullptr);

// What the tray icon of the automatic collection shows in a tick: collecting, four turning
// frames and the program's icon, one a tick; closing after a cancel, the window's icon;
// waiting for a due equipment, the waiting icon; idle, the main window's icon.
struct QuadroBandeja {
    enum Icone { Coletando, Programa, Janela, Espera, Principal };
    Icone icone = Principal;
    int quadro = 0;       // Coletando: the frame 0..3
    int proximo = 0;      // the frame of the next tick
    QString dica;
};
QuadroBandeja EscolheQuadroBandeja(int iEstadoAuto, int quadro);

class ColetaAutomatica {
public:
    // Pauses of the cycle (the window's yielding wait; tests move a clock); none: no pause.
    using Pausa = std::function<void(std::chrono::milliseconds)>;

    ColetaAutomatica(EstadoColeta& estado, std::function<QSqlDatabase()> db, bool modoTeste, Pausa pausa = {});

    // (Re)reads the plan; false when the database could not be read (erroLeitura says why;
    // the plan is then empty).
    bool CarregaPrograma();
    const QSqlError& erroLeitura() const { return m_erroLeitura; }
    // Only the equipment of one communication line (LinhaComunicacao) from the next
    // CarregaPrograma on; empty: all of them.
    void defineLinha(const QString& linha) { m_linha = linha; }
    const QString& linhaCom() const { return m_linha; }
    // The plan read by these equipment codes alone (the line's, as a reader of the whole
    // plan found them) from the next CarregaPrograma on; none: the whole plan is read.
    void defineCodigos(std::optional<QList<qint32>> codigos) { m_codigos = std::move(codigos); }
    // One step of the cycle (start of every tick, and the start button).
    void AutoAnalise();
    // Writes the rows changed since the last call; false when a write failed.
    bool GravaPrograma();
    // The start button: the cycle starts again from idle.
    void inicia();
    // The cycle ends (the window closes, the program or the service stops) between two of
    // its steps: the attempt under way gets its outcome in EQUIP and REG_POS as the next
    // step would have written it, the result of a run that ended first or, for one the end
    // stopped (or that had not begun), the cancel's; no row keeps the start's mark.
    void encerra();

    int nProgramados() const { return int(m_programa.size()); }
    const LinhaPrograma* linha(qint32 codEquip) const;

    // What the window shows.
    // 0 idle, 1 waiting for a due equipment, 2 collecting, 3 closing after a cancel.
    int iEstadoAuto() const { return m_iEstadoAuto; }
    EtapaPlano etapa() const { return EtapaPlano(m_iEstadoAuto); }
    const QList<LinhaPrograma>& programa() const { return m_programa; }
    const QString& lbLocal() const { return m_lbLocal; }  // the wait text
    bool lbLocalVisivel() const { return m_lbLocalVisivel; }
    bool botSelEqHabilitado() const { return m_botSelEqHabilitado; }
    qint32 codAtual() const { return m_codAtual; }      // the equipment of the running attempt

private:
    void analise();
    void inicioAtendido(LinhaPrograma& l);
    bool elegivel(qint32 codEquip);
    bool reserva(LinhaPrograma& l, const QDateTime& agora);
    LinhaPrograma* linhaAtual();
    void fechaAposCancelar();
    // The attempt under way is over (its row written): who follows the collection is told
    // how it ended.
    void terminaTentativa();

    EstadoColeta& m_estado;
    std::function<QSqlDatabase()> m_db;
    bool m_modoTeste;
    Pausa m_pausa;
    int m_iEstadoAuto = 0;
    QList<LinhaPrograma> m_programa;
    QString m_lbLocal;
    bool m_lbLocalVisivel = false;
    bool m_botSelEqHabilitado = true;
    qint32 m_codAtual = 0;
    TentativaPlano m_tentativa;  // the attempt under way, as it began
    QString m_linha;
    std::optional<QList<qint32>> m_codigos;
    QSqlError m_erroLeitura;
};

}  // namespace Coleta
