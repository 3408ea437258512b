#pragma once
// Windows of other subsystems, as the main window opens them. Each subsystem
// registers its windows when it is part of the program; a menu item whose window
// is not registered is shown disabled. The registry sits below the subsystems, so
// that none of them needs the program that opens their windows.
//
// A subsystem registers through one function of its own, named in its CMakeLists:
//   quelmar_subsistema(quelmar_registries ... JANELAS RegistraJanelasCadastro)
// and defined as
//   void RegistraJanelasCadastro() {
//       RegistroJanelas::registra<frmCliente>(QStringLiteral("frmCliente"));
//       RegistroJanelas::registra("frmSelEquip2", [](QWidget* principal, const QVariantMap& membros) {
//           ... });
//   }
// The program calls every such function once before start-up.
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class ContextoLink;
class QWidget;

class RegistroJanelas {
public:
    // Builds the window. principal: the main window (parent of MDI children, owner
    // of dialogs). membros: the public members the caller sets before showing it
    // (e.g. {"bAuto": true} for the automatic collection).
    using Fabrica = std::function<QWidget*(QWidget* principal, const QVariantMap& membros)>;

    static void registra(const QString& nome, Fabrica fabrica);
    // A window that takes no members: Janela(principal).
    template <class Janela>
    static void registra(const QString& nome)
    {
        registra(nome, [](QWidget* principal, const QVariantMap&) -> QWidget* { return new Janela(principal); });
    }
    static void remove(const QString& nome);
    static bool existe(const QString& nome);
    // The names registered, in no particular order.
    static QStringList nomes();
    static QWidget* cria(const QString& nome, QWidget* principal, const QVariantMap& membros = {});
};

// Calls every subsystem's registration function (generated into the program). The
// windows that drive the device link register through functions that take the program's
// link (property QUELMAR_REGISTRA_JANELAS_LINK); their windows each get a port over it.
void RegistraJanelasDosSubsistemas(const std::shared_ptr<ContextoLink>& link);
