#pragma once
#include "tvn_method_channel.h"

#include <QVariant>
#include <cstdint>
#include <optional>

namespace tvn::host {

// The handler of the "tvn/native_audio" channel. "getWaveform" analyses the file
// on a worker pool and answers from there (the channel brings the answer to the
// UI thread); any other method is answered "not implemented".
void handleNativeAudioCall(const TvnMethodCall &call, const TvnMethodResult &result);

void installNativeAudioChannel();

struct WaveformRequest {
  QString path;
  std::int64_t sampleCount = 0;
};

// The arguments of "getWaveform": a map with a non-empty text "path" and an
// integer "sampleCount" above 0; std::nullopt otherwise.
std::optional<WaveformRequest> readWaveformRequest(const QVariant &arguments);

}  // namespace tvn::host
