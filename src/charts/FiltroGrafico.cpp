#include "FiltroGrafico.h"

#include "Banco.h"
#include "Conversoes.h"
#include "EquipamentoDoPrograma.h"
#include "Globais.h"
#include "Periodos.h"
#include "Textos.h"
#include "TrataErro.h"
#include "Dialogos.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

namespace filtroGrafico {

void criaEquipamento(QWidget* pai, QComboBox*& equip, QLabel*& local)
{
    equip = new QComboBox(pai);
    equip->setObjectName(QStringLiteral("cbEquip"));
    equip->setFont(QFont(QStringLiteral("Liberation Mono"), 8));
    local = new QLabel(TextoRes(1415), pai);
    local->setAlignment(Qt::AlignCenter);
}

void listaEquipamentos(QComboBox* equip, QSqlQuery& q, bool ok,
                      const std::function<void(const QSqlQuery& q, QVariantMap& dados)>& dados,
                      const std::function<bool(const Modelos::Modelo&)>& modelo)
{
    equip->clear();
    // The program's choice when it has registers to show, else the equipment collected last.
    const EquipamentoEscolhido programa = EquipamentoDoPrograma();
    const EquipamentoProposto proposto = EquipamentoComRegistros(modData::vgConexao(), programa.ref, programa.serie);
    int lembrado = -1, doPrograma = -1;
    while (ok && q.next()) {
        const QString ref = q.value(0).toString(), serie = q.value(1).toString();
        if (modelo && !modelo(Modelos::Exato(ref)))
            continue;
        QVariantMap m{{QStringLiteral("codigo"), q.value(2)}, {QStringLiteral("ref"), ref},
                      {QStringLiteral("serie"), serie}};
        if (dados)
            dados(q, m);
        equip->addItem(AlinhaEsquerda(serie, 9) + QStringLiteral(" - ") + AlinhaDireita(ref, 9), m);
        if (serie == proposto.serie && ref == proposto.ref)
            lembrado = equip->count() - 1;
        if (serie == programa.serie && ref == programa.ref)
            doPrograma = equip->count() - 1;
    }
    if (equip->count() > 0)
        equip->setCurrentIndex(lembrado >= 0 ? lembrado : doPrograma >= 0 ? doPrograma : 0);
}

void criaPeriodo(QWidget* pai, QDateEdit* (&datas)[2], QLineEdit*& horaIni, QLineEdit*& horaFim,
                 QComboBox*& cliente, QComboBox*& coleta)
{
    for (int i = 0; i < 2; ++i) {
        datas[i] = new QDateEdit(pai);
        datas[i]->setObjectName(QStringLiteral("DTPick%1").arg(i));
        datas[i]->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        datas[i]->setCalendarPopup(true);
    }
    horaIni = new QLineEdit(QStringLiteral("00:00:00"), pai);
    horaIni->setObjectName(QStringLiteral("EdBox3"));
    horaIni->setInputMask(QStringLiteral("99:99:99"));
    horaFim = new QLineEdit(QStringLiteral("23:59:00"), pai);
    horaFim->setObjectName(QStringLiteral("EdBox4"));
    horaFim->setInputMask(QStringLiteral("99:99:99"));
    cliente = new QComboBox(pai);
    cliente->setObjectName(QStringLiteral("cbCliente"));
    coleta = new QComboBox(pai);
    coleta->setObjectName(QStringLiteral("cbColeta"));
    cliente->hide();
    coleta->hide();
}

void dispoe(QGridLayout* g, const Linhas& l)
{
    g->addWidget(l.rotEquip, 0, 0);
    g->addWidget(l.equip, 0, 1);
    g->addWidget(l.rotIni, 0, 2);
    g->addWidget(l.datas[0], 0, 3);
    g->addWidget(l.horaIni, 0, 4);
    g->addWidget(l.cliente, 0, 3, 1, 2);
    g->addWidget(l.botaoAcima, 0, 5);
    g->addWidget(l.local, 1, 0, 1, 2);
    g->addWidget(l.rotFim, 1, 2);
    g->addWidget(l.datas[1], 1, 3);
    g->addWidget(l.horaFim, 1, 4);
    g->addWidget(l.coleta, 1, 3, 1, 2);
    g->addWidget(l.botaoAbaixo, 1, 5);
}

int listaClientes(QComboBox* cb, QSqlQuery& q, qint32 codEquip, const QString& local)
{
    q.prepare(QStringLiteral("SELECT CLI.CODIGO, CLI.NOME FROM CLIENTES CLI WHERE CLI.CODIGO IN "
                             "(SELECT DISTINCT COL.CLIENTE FROM COLETAS COL WHERE COL.COD_EQUIP=?) ORDER BY CLI.NOME"));
    q.addBindValue(codEquip);
    cb->clear();
    cb->addItem(TextoRes(2720));
    int lembrado = 0;
    if (executaRelatando(q, local))
        while (q.next()) {
            const QString codigo = q.value(0).toString();
            cb->addItem(codigo + QStringLiteral(" - ") + q.value(1).toString(), codigo);
            if (modGeral::vgFaixa.size() > 7 && codigo == modGeral::vgFaixa.at(7))
                lembrado = cb->count() - 1;
        }
    return lembrado;
}

bool executaRelatando(QSqlQuery& q, const QString& local)
{
    for (;;) {
        if (q.exec())
            return true;
        DefineErro(q.lastError().nativeErrorCode().toInt(), q.lastError().text(), QStringLiteral("Firebird"));
        const int resposta = TrataErro(local);
        LimpaErro();
        if (resposta != Dialogos::Repetir)
            return false;
    }
}

}  // namespace filtroGrafico
