#pragma once

struct TvnHostRooms;
class TvnHostFlows;
class TvnControlCenterHost;

// Connects the rooms' signals to their neighbours; the page calls it once.
void tvnWireHostRooms(const TvnHostRooms &rooms, TvnHostFlows &flows);
// The control center's remote commands: a remote that opens its own control
// center has the host show its one as well.
void tvnWireControlCenter(const TvnHostRooms &rooms, TvnControlCenterHost &controlCenter);
