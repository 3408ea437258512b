#pragma once
// Windows-1252, the code page of the database, INI files, logs and exchanged files.
#include <QByteArray>
#include <QString>

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D (undefined in the code page) map to the control
// characters of the same value, as Windows does, so every byte string round-trips.
QString DeCp1252(const QByteArray& bytes);
// Characters outside the code page become "?".
QByteArray ParaCp1252(const QString& texto);
// One character; -1 when it has no cp1252 byte.
int CodigoCp1252(QChar c);
QChar CaractereCp1252(unsigned char b);
