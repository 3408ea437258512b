#pragma once
// Export macro of the report formula library.
#include <QtCore/qglobal.h>

#if defined(crUFLDorvin_EXPORTS)
#define CRUFLDORVIN_EXPORT Q_DECL_EXPORT
#else
#define CRUFLDORVIN_EXPORT Q_DECL_IMPORT
#endif
