#pragma once
// What one deliverable library does on a form, written as text lines, so a process that
// loads every library can compare it with a process that loads that library alone.
#include <QStringList>

class QWidget;

struct Amostra
{
    // Places the library's controls on the form (before it is shown).
    void (*monta)(QWidget* form);
    // Describes what the library did: geometries, formatted texts, results.
    QStringList (*descreve)(QWidget* form);
};

// A host of the product's home: decimal comma, day-first dates.
void FixaLocalDoHospedeiro();
