// The port lists of the windows (PortasSeriais.h): a list box filled with a port list,
// and the choice read back from it.
#include "PortasSeriais.h"

#include <QComboBox>

namespace {

constexpr int kPapelIdentidade = Qt::UserRole + 1;

} // namespace

void PreenchePortasSeriais(QComboBox* lista, const ListaPortas& portas, int extras, const PortaGuardada& escolhida,
                           const QString& automatica)
{
    lista->clear();
    const QList<OpcaoPorta> opcoes = portas.opcoes(extras, escolhida, automatica);
    for (const OpcaoPorta& o : opcoes) {
        lista->addItem(o.texto, o.numero);
        lista->setItemData(lista->count() - 1, o.identidade, kPapelIdentidade);
    }
    lista->setCurrentIndex(int(ListaPortas::linhaDe(opcoes, escolhida)));
}

int PortaEscolhida(const QComboBox* lista)
{
    return lista->currentIndex() < 0 ? 0 : lista->currentData().toInt();
}

PortaGuardada EscolhaDaLista(const QComboBox* lista)
{
    if (lista->currentIndex() < 0)
        return {0, {}};
    return {lista->currentData().toInt(), lista->currentData(kPapelIdentidade).toString()};
}

bool EscolhePortaPorIdentidade(QComboBox* lista, const QString& identidade)
{
    const int i = identidade.isEmpty() ? -1 : lista->findData(identidade, kPapelIdentidade);
    if (i < 0)
        return false;
    lista->setCurrentIndex(i);
    return true;
}

QString CaminhoDaLinha(const QComboBox* lista, int numero, const QList<PortaSistema>& maquina)
{
    const int i = lista->findData(numero);
    if (i < 0)
        return {};
    const QString identidade = lista->itemData(i, kPapelIdentidade).toString();
    // A row without an identity is no port of the machine (the bridge, a number kept alone).
    if (identidade.isEmpty())
        return {};
    return AchaPortaParaAbrir(NumeraPortasSeriais(maquina), {numero, identidade}).caminho;
}
