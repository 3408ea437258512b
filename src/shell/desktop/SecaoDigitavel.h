#pragma once
// Date and time boxes take typed digits where the user points: a click selects the
// section under it (the day, the month, the hour...) and keyboard focus the first (the
// last when coming back with Shift+Tab), so the digits typed next replace that section
// and the box checks them as usual. It covers the date and time spin boxes
// (QDateEdit, QTimeEdit, QDateTimeEdit) and the line edits whose input mask is a date or
// time (digits between separators, "99:99:99", "99/99/9999"). A click that drags a
// selection, Shift+click and a double click keep what they select.
#include <QObject>
#include <QString>
#include <utility>

class SecaoDigitavel : public QObject
{
    Q_OBJECT
public:
    // Installs the filter on the application, once; later calls do nothing.
    static void instala();

    // The first and the length of the digit group of a date or time mask at text position
    // `pos` (the group after it, or the one before it on a separator); {-1, 0} when the
    // mask is not a date or time.
    static std::pair<int, int> grupoDaMascara(const QString& mascara, int pos);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    explicit SecaoDigitavel(QObject* pai);
    bool entregando_ = false;
};
