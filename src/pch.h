#pragma once
// Headers nearly every translation unit includes; compiled once per kind of target and
// shared by all targets of that kind (see cmake/Quelmar.cmake). QtCore and the standard
// library only: loading a precompiled header costs time in proportion to its size, and
// one holding QtGui, QtWidgets and QtSql as well (215 MB against 150 MB) made the
// compilations slower than without any.
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
