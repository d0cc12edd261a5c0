#include "native_audio_channel.h"

namespace tvn::host {

void handleNativeAudioCall(const TvnMethodCall &, const TvnMethodResult &result) { result.notImplemented(); }

void installNativeAudioChannel() {
  TvnMethodChannels::instance().setHandler(QString::fromLatin1(kTvnNativeAudioChannel), handleNativeAudioCall);
}

}  // namespace tvn::host
