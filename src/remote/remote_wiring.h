#pragma once

class TenvaroAndroidNativeRemotePageState;

namespace tvn::remote {
// Every connection between the remote page's rooms, in one place.
void wireRooms(TenvaroAndroidNativeRemotePageState &page);
}  // namespace tvn::remote
