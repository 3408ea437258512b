#pragma once
// The link's own state, for the link's routines alone (ContextoLink.cpp, Conexao.cpp,
// ComandoModBus.cpp, ServAtivo.cpp, MLog.cpp, PortaLink.cpp): a window, a cycle or a test
// drives the link through its faces (ContextoLink.h, PortaLink.h).
#include "ContextoLink.h"

inline VariaveisLink& Estado(ContextoLink& l) { return l.v_; }
inline const VariaveisLink& Estado(const ContextoLink& l) { return l.v_; }
