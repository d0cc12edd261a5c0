#pragma once
// Audio files the native host's tests make themselves: WAV bytes written
// directly, compressed formats through FFmpeg's encoders.

#include <QString>
#include <cstdint>
#include <functional>

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace tvn::test {

// Sample value (-1..1) of a channel at a frame.
using Signal = std::function<double(std::int64_t frame, int channel)>;

// 16-bit PCM WAV; fails the running test when it cannot be written.
void writeWav(const QString &path, int rate, int channels, std::int64_t frames, const Signal &signal);

// Encodes `frames` frames of `signal` with an FFmpeg encoder into a container.
// Returns an empty text on success, else what went wrong.
QString encodeAudio(const QString &path, const char *muxer, const char *encoderName, int rate, int channels,
                    std::int64_t bitRate, std::int64_t frames, const Signal &signal,
                    const AVChannelLayout *layout = nullptr);

}  // namespace tvn::test
