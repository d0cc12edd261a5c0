#pragma once

struct TvnHostRooms;
class TvnHostFlows;

// Connects the rooms' signals to their neighbours; the page calls it once.
void tvnWireHostRooms(const TvnHostRooms &rooms, TvnHostFlows &flows);
