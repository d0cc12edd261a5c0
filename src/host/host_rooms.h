#pragma once
// The host's rooms as the flows see them: references handed over once, at
// construction (the rooms may still be under construction then).

class TvnHostLog;
class TvnHostBoot;
class TvnHostScreens;
class TvnLocalStateStore;
class TvnTeamLibrary;
class TvnPlaybackEngine;
class TvnPeerSync;
class TvnHostServer;
class TvnCutStudio;
class TvnTeamSeasons;

struct TvnHostRooms {
  TvnHostLog &log;
  TvnHostBoot &boot;
  TvnHostScreens &screens;
  TvnLocalStateStore &store;
  TvnTeamLibrary &library;
  TvnPlaybackEngine &playback;
  TvnPeerSync &peerSync;
  TvnHostServer &server;
  TvnCutStudio &cuts;
  TvnTeamSeasons &seasons;
};
