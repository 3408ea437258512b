#pragma once
// Export macro of the flat button library.
#include <QtCore/qglobal.h>

#if defined(Polvin_EXPORTS)
#define POLVIN_EXPORT Q_DECL_EXPORT
#else
#define POLVIN_EXPORT Q_DECL_IMPORT
#endif
