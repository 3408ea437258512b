#pragma once
#include <QString>

// Loads a measurement text file (header line, then "date;code;freq;VR;CR;FPR;VS;CS;FPS;
// VT;CT;FPT") into MEDIDAS for one equipment, in one transaction on the main connection.
// Numbers are read with either "." or "," as decimal point, whatever the regional
// settings say; the code field is stored as written. A line longer than 4096 characters
// is refused like a malformed one, naming its line number (the header is line 1).
void ImportaTxtKestrom(const QString& caminho, qint32 codEquip);
