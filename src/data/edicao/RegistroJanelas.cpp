#include "data/edicao/RegistroJanelas.h"

#include <QHash>

namespace {

QHash<QString, RegistroJanelas::Fabrica>& Fabricas()
{
    static QHash<QString, RegistroJanelas::Fabrica> f;
    return f;
}

} // namespace

void RegistroJanelas::registra(const QString& nome, Fabrica fabrica) { Fabricas().insert(nome, std::move(fabrica)); }
void RegistroJanelas::remove(const QString& nome) { Fabricas().remove(nome); }
bool RegistroJanelas::existe(const QString& nome) { return Fabricas().contains(nome); }
QStringList RegistroJanelas::nomes() { return Fabricas().keys(); }

QWidget* RegistroJanelas::cria(const QString& nome, QWidget* principal, const QVariantMap& membros)
{
    auto it = Fabricas().constFind(nome);
    return it == Fabricas().constEnd() ? nullptr : (*it)(principal, membros);
}

