#pragma once
#include <QtCore/qglobal.h>

#if defined(FENNICK_BUILD)
#define FENNICK_EXPORT Q_DECL_EXPORT
#else
#define FENNICK_EXPORT Q_DECL_IMPORT
#endif
