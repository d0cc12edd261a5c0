#pragma once
// One-pass analysis of an audio file: a normalised peak waveform of a requested
// length and a log-frequency spectrum of 18 one-byte bands every 50 ms.
// FFmpeg decodes to 32-bit float at the file's own rate and channel count (no
// resampling); each decoded frame, or block of at most 16384 converted frames, is
// processed and dropped at once, so the memory of an analysis does not depend on
// the length of the file. The 1024-point complex transform comes from one FFTW
// plan made once per process and shared by every analysis.

#include "tvn_audio_player.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tvn::host {

inline constexpr int kSpectrumBandCount = 18;
inline constexpr int kSpectrumIntervalMs = 50;
inline constexpr int kSpectrumWindow = 1024;
inline constexpr int kReadBlockFrames = 16384;

// A failed analysis. `code` is 0 for errors of the decoder itself (opening or
// reading the file), whose description is passed on as FFmpeg words it.
class AudioAnalysisError : public std::runtime_error {
 public:
  AudioAnalysisError(int code, const QString &description);
  int code;
  QString description;

  static constexpr int kNoReadableTrack = 1;
  static constexpr int kBufferUnavailable = 2;
  static constexpr int kNoFloatData = 3;
  static constexpr int kCancelled = 4;
};

struct AudioAnalysis {
  std::vector<double> waveform;  // sampleCount values 0..1
  QByteArray spectrum;           // kSpectrumBandCount bytes per frame, lowest band first
};

// First and last transform bin of each band (inclusive) at a sample rate.
struct SpectrumBand {
  int firstBin;
  int lastBin;
};
std::array<SpectrumBand, kSpectrumBandCount> spectrumBands(double sampleRate);

// Samples between two spectrum frames: 50 ms worth, whole samples, at least 1.
std::int64_t spectrumHop(double sampleRate);

// The byte of one band level: -66 dB and below give 0, -12 dB and above 244.
std::uint8_t spectrumByte(double level);

// Analyses the file at `path` (a local path, used as given). Throws
// AudioAnalysisError. `cancel`, when given and set, ends the analysis early
// with kCancelled; it is checked once per block.
AudioAnalysis analyzeAudioFile(const QString &path, std::int64_t sampleCount, const std::atomic_bool *cancel = nullptr);

// The timeline of this analysis for the file at `path` as the players need it
// (their timeline probe): how far ahead of it the playback backend places the
// file's sounds (zero when they agree) and the length the waveform spans;
// both zero when the file cannot be opened.
TvnPlayerTimeline playerTimeline(const QString &path);

}  // namespace tvn::host
