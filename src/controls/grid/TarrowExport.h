#pragma once
#include <QtCore/qglobal.h>

#if defined(TARROW_BUILD)
#define TARROW_EXPORT Q_DECL_EXPORT
#else
#define TARROW_EXPORT Q_DECL_IMPORT
#endif
