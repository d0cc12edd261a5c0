#pragma once
// A made-up song for screens and benchmarks: 128 beats a minute with a kick
// on every beat, a hi-hat between them and a bass line, in sections that get
// louder and quieter (a quiet intro, builds, drops, a break and an outro), so
// a waveform and a spectrum of it look like music. Mono 16-bit WAV.

#include <QString>

namespace tvn::demo {

// Writes the song of `seconds` to `path`; false when the file cannot be written.
bool writeDemoTrack(const QString &path, double seconds = 180.0, int sampleRate = 22050);

}  // namespace tvn::demo
