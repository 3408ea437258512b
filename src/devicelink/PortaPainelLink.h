#pragma once
// The program's link as the installation panels drive it.
#include "PortaLink.h"

// The program's link for the panels: connecting only opens the medium (no message boxes);
// the identity check is identifica(), made on every medium.
class PortaPainelLink : public PortaLink {
public:
    using PortaLink::PortaLink;
    bool conecta() override;
};
