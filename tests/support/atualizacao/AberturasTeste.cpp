#include "AberturasTeste.h"

#include <QDesktopServices>

AberturasTeste::AberturasTeste() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "abre"); }

AberturasTeste::~AberturasTeste() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
