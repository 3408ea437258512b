#pragma once
// Harmonic content of one sampled period of a voltage or current wave.
#include <QByteArray>
#include <vector>

// Fills harmonicas[h - 1] (resized to 49 when smaller) with harmonic h in percent of the
// fundamental, h = 1..49, and returns the total harmonic distortion in percent. With fewer
// than 150 samples, samples outside 255..3800 are replaced by the previous one (in the
// caller's vector too). An empty wave is reported ("modRots, GeraCH") and gives 0.
float GeraCH(std::vector<double>& amostras, std::vector<float>& harmonicas);
// GeraCH over n big-endian 16-bit samples of a device frame, the first at byte 9.
float HarmonicaTotal(const QByteArray& quadro, int n);
