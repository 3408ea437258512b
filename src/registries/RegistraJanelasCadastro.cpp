// The registry windows as the main window's "Cadastro" menu opens them, and the
// register query windows of its "Consulta" menu.
#include "RegistroJanelas.h"
#include "frmCadInstala.h"
#include "frmConCH.h"
#include "frmConConsumo.h"
#include "frmConED.h"
#include "frmConMed.h"
#include "frmCliente.h"
#include "frmEquip.h"
#include "frmFxTensao.h"
#include "frmSelEquip.h"
#include "frmSelEquip2.h"
#include "frmSelReg2.h"
#include "data/Banco.h"
#include "frmTabEve.h"

#include <QPushButton>
#include <functional>

void RegistraJanelasCadastro()
{
    RegistroJanelas::registra(QStringLiteral("frmCliente"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmCliente(p); });
    RegistroJanelas::registra(QStringLiteral("frmTabEve"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmTabEve(p); });
    RegistroJanelas::registra(QStringLiteral("frmFxTensao"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmFxTensao(p); });
    RegistroJanelas::registra(QStringLiteral("frmEquip"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmEquip(p); });
    RegistroJanelas::registra(QStringLiteral("frmCadInstala"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmCadInstala(p); });
    RegistroJanelas::registra(QStringLiteral("frmConMed"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmConMed(p); });
    RegistroJanelas::registra(QStringLiteral("frmConCH"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmConCH(p); });
    RegistroJanelas::registra(QStringLiteral("frmConED"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmConED(p); });
    RegistroJanelas::registra(QStringLiteral("frmConConsumo"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmConConsumo(p); });
    // The modal dialogs that hand back pOk: the opener's inputs arrive as members.
    RegistroJanelas::registra(QStringLiteral("frmSelEquip"),
                              [](QWidget* p, const QVariantMap&) -> QWidget* { return new frmSelEquip(p); });
    RegistroJanelas::registra(QStringLiteral("frmSelEquip2"), [](QWidget* p, const QVariantMap& m) -> QWidget* {
        auto* d = new frmSelEquip2(p);
        d->vgInstala = m.value(QStringLiteral("vgInstala")).toInt();
        d->vgPonta = m.value(QStringLiteral("vgPonta")).toBool();
        d->vgDemTotal = m.value(QStringLiteral("vgDemTotal")).toInt();
        d->vgDemTotalFp = m.value(QStringLiteral("vgDemTotalFp")).toInt();
        return d;
    });
    // The record-selection dialog for windows of other subsystems, prepared on the main
    // connection from the members (no filter). "ProcRec" is the call-back of its new record
    // button: the opener's own (a std::function<QString()> giving the new code, empty when
    // none was made) or the name "NovoCliente" for the client window's. The caller reads
    // the properties Selecionou and RegistroSelecionado after exec(); nullptr when the
    // table or a field cannot be listed.
    RegistroJanelas::registra(QStringLiteral("frmSelReg2"), [](QWidget* p, const QVariantMap& m) -> QWidget* {
        auto* d = new frmSelReg2(p);
        d->TituloPesq = m.value(QStringLiteral("TituloPesq")).toString();
        const QVariant procRec = m.value(QStringLiteral("ProcRec"));
        using ProcRec = std::function<QString()>;
        if (procRec.metaType() == QMetaType::fromType<ProcRec>()) {
            if (ProcRec f = procRec.value<ProcRec>()) {
                d->FormRec = p;
                d->ProcRec = std::move(f);
                d->botNovoReg->setVisible(true);
            }
        } else if (procRec.toString() == QLatin1String("NovoCliente")) {
            d->FormRec = p;
            d->ProcRec = [d] { return NovoCliente(d); };
            d->botNovoReg->setVisible(true);
        }
        if (!d->PrepSelecao(modData::vgConexao(), m.value(QStringLiteral("NomeTabela")).toString(),
                            m.value(QStringLiteral("Ordenacao")).toString(), {},
                            m.value(QStringLiteral("ValorSelecionado")).toString(),
                            m.value(QStringLiteral("Nenhum")).toBool(), m.value(QStringLiteral("Todos")).toBool(),
                            m.value(QStringLiteral("Titulos")).toStringList(),
                            m.value(QStringLiteral("Campos")).toStringList())) {
            delete d;
            return nullptr;
        }
        return d;
    });
}
