#pragma once
// The occurrence codes, listed, sorted, searched and printed; never changed here.
#include "JanelaCadastro.h"

class frmTabEve : public JanelaCadastro {
    Q_OBJECT
public:
    explicit frmTabEve(QWidget* pai = nullptr);

protected:
    void carregaTextos() override;
};
