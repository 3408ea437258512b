#pragma once
// The link's write of the equipment table on the main database connection.
#include "ContextoLink.h"

class ConsultaEquipBanco : public ConsultaEquip {
public:
    // Errors are ignored: the link goes on without the stored id.
    bool gravaGprsId(long codigo, const QString& gprsId) override;
};
