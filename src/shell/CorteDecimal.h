#pragma once
// The cuts of the stored values: a value rounded to a number of decimals, then the last
// digits dropped (towards zero), as the stored values have always been written. Worked on
// the number; the text form decides only the few values too close to a cut for the
// product to be trusted, and values with no ordinary digits (0, as before).

// Rounded to `arredonda` decimals, then cut to `mantidas` (mantidas < arredonda <= 9).
double ArredondaECorta(double v, int arredonda, int mantidas);

inline double Corta2(double v) { return ArredondaECorta(v, 5, 2); }  // two decimals (Trunca2)
inline double Corta3(double v) { return ArredondaECorta(v, 5, 3); }  // three decimals (Trunca3)
inline double Corta6(double v) { return ArredondaECorta(v, 7, 6); }  // six decimals (Trunca6)
