#pragma once
// The equipment look-up of the link on the main database connection.
#include "ContextoLink.h"

class ConsultaEquipBanco : public ConsultaEquip {
public:
    std::optional<LinhaEquip> carrega(const QString& ref, const QString& serie) override;
    // Errors are ignored: the link goes on without the stored id.
    bool gravaGprsId(long codigo, const QString& gprsId) override;
};
