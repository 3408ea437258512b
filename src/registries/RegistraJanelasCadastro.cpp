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
#include "platform/Dialogos.h"
#include "shell/Textos.h"

#include <QPushButton>
#include <functional>

void RegistraJanelasCadastro()
{
    RegistroJanelas::registra<frmCliente>(QStringLiteral("frmCliente"));
    RegistroJanelas::registra<frmTabEve>(QStringLiteral("frmTabEve"));
    RegistroJanelas::registra<frmFxTensao>(QStringLiteral("frmFxTensao"));
    RegistroJanelas::registra<frmEquip>(QStringLiteral("frmEquip"));
    RegistroJanelas::registra<frmCadInstala>(QStringLiteral("frmCadInstala"));
    RegistroJanelas::registra<frmConMed>(QStringLiteral("frmConMed"));
    RegistroJanelas::registra<frmConCH>(QStringLiteral("frmConCH"));
    RegistroJanelas::registra<frmConED>(QStringLiteral("frmConED"));
    RegistroJanelas::registra<frmConConsumo>(QStringLiteral("frmConConsumo"));
    // The modal dialogs that hand back pOk: the opener's inputs arrive as members.
    RegistroJanelas::registra<frmSelEquip>(QStringLiteral("frmSelEquip"));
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
            Dialogos::atual().erro(d->selecao().erro(), TextoRes(44));
            delete d;
            return nullptr;
        }
        return d;
    });
}
