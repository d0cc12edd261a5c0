#pragma once
#include "tvn_method_channel.h"

namespace tvn::host {

// The handler of the "tvn/native_audio" channel. Waveform and spectrum analysis
// are not built into this program yet, so every call is answered "not implemented".
void handleNativeAudioCall(const TvnMethodCall &call, const TvnMethodResult &result);

void installNativeAudioChannel();

}  // namespace tvn::host
