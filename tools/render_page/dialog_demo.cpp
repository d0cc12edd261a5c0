/*
 * Builds the made-up state behind each dialog or view that can be rendered with demo data. Both
 * functions compare the QML type name with a fixed list and let the variant adjust the data, and a
 * variant they don't know gives the usual one. The renderer asks makeViewDemo first and turns to
 * makeDialogDemo only when the map comes back empty, so a type handled by both would be shown as a
 * view. Much of the data is chosen to strain a layout: very long names, missing categories and
 * empty lists.
 */
#include "dialog_demo.h"
#include "coaches_tab.h"
#include "peer_sync.h"
#include "song_offer_list_model.h"

#include "qr_scanner.h"
#include "team_dialog_states.h"
#include "season_dialogs.h"
#include "team_library.h"
#include "team_selection_model.h"
#include "team_send_receive.h"

namespace {

// The team goes through the same JSON reader as the other demo teams here. "activeProgramId" has
// to name one of the "mainPrograms", here p1, and the second extra track has an empty path to show
// a slot without music.
TvnTeamPtr demoTeam() {
  return TvnTeam::fromJson(tvn::Json::parse(R"({
    "id": "lk2m9q7a1", "name": "Sparks Senior Elite", "category": "Senior Coed", "club": "TSV Sonnenfeld",
    "musicSetup": "extended", "track": "teams/Sparks Senior Elite/main/sparks_2026_final.mp3",
    "seasonLabel": "Saison 2025/26",
    "extraTracks": [{"id": "e1", "name": "Einmarsch", "track": "teams/Sparks Senior Elite/extra/Einmarsch/walk_in.mp3"},
                    {"id": "e2", "name": "Zugabe", "track": ""}],
    "mainPrograms": [{"id": "p1", "name": "Garde", "track": "teams/Sparks Senior Elite/main/Garde/garde_mix_v3.mp3", "segments": []},
                     {"id": "p2", "name": "Showtanz", "track": "teams/Sparks Senior Elite/main/Showtanz/show_2026.wav", "segments": []}],
    "activeProgramId": "p1"
  })"));
}

}  // namespace

// The returned objects get no parent here, unlike those of makeViewDemo. Null tells the renderer
// to stop with "no demo for" and the type name.
QObject *tvn::render::makeDialogDemo(const QString &qmlType, const QString &variant) {
  if (qmlType == QLatin1String("TvnTeamCreateDialog")) {
    auto *state = new TvnTeamCreateDialogState;
    state->setClub(QStringLiteral("TSV Sonnenfeld"));
    state->setName(QStringLiteral("Sparks Junior"));
    state->setCategory(QStringLiteral("Junior Cheer"));
    state->takePickedTrack(QStringLiteral("/home/coach/Musik/sparks_junior_2026.mp3"));
    if (variant == QLatin1String("extended")) {
      state->addExtraTrackDraft({QStringLiteral("d1"), QStringLiteral("Einmarsch"), QString(),
                                 QStringLiteral("/home/coach/Musik/walk_in.mp3"), QStringLiteral("walk_in.mp3")});
      // The second draft has an id but no name and no file, so a filled row and an untouched one
      // appear together.
      state->addExtraTrackDraft({QStringLiteral("d2"), QString(), QString(), std::nullopt, std::nullopt});
      state->setMusicSetup(tvn::team_dialogs::kExtended);
    }
    return state;
  }
  if (qmlType == QLatin1String("TeamCategoryDialog")) {
    TvnTeamEditRequest request;
    request.team = demoTeam();
    request.serverUrl = QStringLiteral("http://192.168.178.24:8000/");
    // Zero archives shows the dialog of a team without past seasons. The other variants claim
    // three, the number that the season history demo lists.
    request.seasonArchiveCount = variant == QLatin1String("compact") ? 0 : 3;
    // The callbacks do nothing but are set, so the dialog has an action to call for both season
    // entries.
    request.startNewSeason = [] {};
    request.showSeasonHistory = [] {};
    auto *state = new TvnTeamEditDialogState(request);
    // The demo team is stored as "extended", so the compact variant has to switch the state after
    // it was built from the request.
    if (variant == QLatin1String("compact")) state->setMusicSetup(tvn::team_dialogs::kCompact);
    return state;
  }
  // A single overlong name tests how the question wraps. The variant makes no difference here.
  if (qmlType == QLatin1String("TeamDeleteConfirmDialog"))
    return new TvnTeamDeleteConfirmState(
        QStringLiteral("Sparks Senior Elite Coed Level 6 Worlds Team der Saison 2025/26 aus Sonnenfeld am See"));
  if (qmlType == QLatin1String("CountmasterPickerDialog")) {
    std::vector<TvnCountmasterTrackEntry> entries;
    // With "empty" the loop is skipped and the picker gets an empty list. Otherwise each name
    // yields a library path, a title and an absolute path, such as "Countmaster/Tumbling
    // Drill.mp3", "Tumbling Drill" and the same file below the runtime's library folder.
    if (variant != QLatin1String("empty"))
      for (const char *name : {"Countmaster 120 BPM", "Countmaster 132 BPM", "Countmaster 144 BPM", "Eight Count Pro",
                               "Stunt Timing langsam", "Tumbling Drill"})
        entries.push_back({QStringLiteral("Countmaster/") + QLatin1String(name) + QStringLiteral(".mp3"),
                           QLatin1String(name), QStringLiteral("/opt/tenvaro_runtime/library/Countmaster/") +
                                                    QLatin1String(name) + QStringLiteral(".mp3")});
    return new TvnCountmasterPickerState(entries);
  }
  if (qmlType == QLatin1String("SeasonArchiveConfirmDialog"))
    return new TvnSeasonArchiveConfirmState(QStringLiteral("Sparks Senior Elite Coed Level 6 Worlds Team aus Sonnenfeld am See"),
                                            QStringLiteral("Saison 2024/2025"), QStringLiteral("Saison 2025/2026"));
  if (qmlType == QLatin1String("SeasonHistoryDialog")) {
    std::vector<TvnSeasonArchive> archives;
    if (variant != QLatin1String("empty")) {
      // The labels cover a suffix in brackets, a plain season and a text long enough to need two
      // lines.
      const char *labels[] = {"Saison 2024/2025 (wiederhergestellt)", "Saison 2023/2024",
                              "Regionalmeisterschaft Finale mit neuer Choreografie und langem Namen über zwei Zeilen"};
      int n = 0;
      for (const char *label : labels) {
        TvnSeasonArchive a;
        // `n` is raised here and the lines below rely on the new value, so this has to stay the
        // first use in the loop.
        a.id = QStringLiteral("lk2m9q7a1_demo%1").arg(++n);
        a.teamId = QStringLiteral("lk2m9q7a1");
        a.teamName = QStringLiteral("Sparks Senior Elite");
        a.label = QString::fromUtf8(label);
        // With n running from 1 to 3 the dates are 3 April, 6 May and 9 June 2025. A fourth label
        // would still give a valid date, 12 July, but would bring the cut count below down to 0.
        a.createdAt = QDateTime(QDate(2025, 3 + n, 3 * n), QTime(18, 30));
        a.cutCount = 12 - 3 * n;
        a.extraTrackCount = n;
        archives.push_back(a);
      }
    }
    // The callback finishes at once with false, so no archive is touched if it is called.
    return new TvnSeasonHistoryState(QStringLiteral("Sparks Senior Elite"), archives,
                                     [](TvnSeasonArchive) -> QCoro::Task<bool> { co_return false; });
  }
  if (qmlType == QLatin1String("SendTeamsDialog")) {
    const bool three = variant == QLatin1String("three");
    // The link is built once and used twice below, inside the payload and on its own, so the two
    // cannot differ.
    const QString url = TvnTeamTransfer::teamPackageUrl(
        QStringLiteral("http://192.168.178.24:8000/"),
        three ? QStringList{QStringLiteral("lk2m9q7a1"), QStringLiteral("p4x8r2b7c"), QStringLiteral("z9w3k6m1d")}
              : QStringList{QStringLiteral("lk2m9q7a1")},
        false);
    // Has to match the number of ids in the link above, since it is passed on separately.
    const int count = three ? 3 : 1;
    return new TvnTeamSendOffer(TvnTeamTransfer::teamSenderPayload(url, QStringLiteral("Halle 2 Matte A"), count), url,
                                count);
  }
  if (qmlType == QLatin1String("RemoteStandaloneTeamsDialog")) {
    // Six teams of a host, two of them kept already; "empty": the host has none.
    std::vector<TvnTeamPtr> teams;
    // The rows mix short and very long names, a category with a code in brackets and one made of
    // spaces only. The loop below counts to a fixed 6, so a row added here also needs that bound
    // raised.
    const char *named[][2] = {{"Sparks Mini", "Mini Cheer"},
                              {"Sparks Junior Coed", "Junior Coed (J2)"},
                              {"Sparks Senior Elite Coed Level 6 Worlds Team Sonnenfeld", "Senior Coed"},
                              {"Sparks Dance Pom", "Senior Pom (S1)"},
                              {"Neue Gruppe ohne Kategorie", "  "},
                              {"Sparks Open Allstars", "Open"}};
    if (variant != QLatin1String("empty"))
      for (int i = 0; i < 6; ++i)
        teams.push_back(TvnTeam::fromJson(tvn::Json{{"id", "demo" + std::to_string(i)},
                                                    {"name", named[i][0]},
                                                    {"category", named[i][1]}}));
    // The ids count from 0 in this demo, so the kept teams are "Sparks Senior Elite Coed Level 6
    // Worlds Team Sonnenfeld" (demo2) and "Sparks Mini" (demo0).
    return new TvnTeamSelectionModel(std::move(teams), {QStringLiteral("demo2"), QStringLiteral("demo0")},
                                     QStringLiteral("Halle 2 Matte A"));
  }
  if (qmlType == QLatin1String("StageLinkSongOffersDialog")) {
    // One offered song; "three": three, one of them from two hosts.
    auto offer = [](const char *team, const char *slot, const char *display, const char *file, int sources) {
      tvn::Json o{{"teamName", team}, {"slot", slot}, {"fileName", file}, {"sources", tvn::Json::array()}};
      // An empty display name leaves the key out altogether, so the list has to manage with the
      // slot and file name, as in the countmaster offer below.
      if (*display) o["displayName"] = display;
      // The sources differ by server id, tvn-0 and tvn-1, but share one address.
      for (int i = 0; i < sources; ++i)
        o["sources"].push_back(tvn::Json{{"serverId", "tvn-" + std::to_string(i)}, {"address", "http://10.0.0.2:8000"}});
      return o;
    };
    std::vector<tvn::Json> offers{offer("Sparks Senior Elite Coed Level 6 Worlds Team Sonnenfeld", "program:p1", "Kür 2026",
                                        "sparks_senior_elite_kuer_2026_final_mix.mp3", 2)};
    if (variant == QLatin1String("three")) {
      offers.push_back(offer("Sparks Junior Coed", "countmaster", "", "countmaster_145bpm.mp3", 1));
      offers.push_back(offer("Sparks Dance Pom", "extra:e1", "Einmarsch", "walk_in.mp3", 1));
    }
    return new TvnSongOfferListModel(std::move(offers));
  }
  if (qmlType == QLatin1String("RemoteServerScannerPage")) {
    // This machine has no camera: the page shows its manual panel.
    TvnQrScannerState::setCameraProbe([] { return false; });
    auto *state = new TvnQrScannerState;
    // The "connect" variant keeps the texts the state starts with. The usual one relabels the page
    // for receiving teams.
    if (variant != QLatin1String("connect")) {
      state->setTitle(QStringLiteral("Teams empfangen"));
      state->setScanHint(QStringLiteral("QR-Code des sendenden Geräts scannen."));
      state->setManualLabel(QStringLiteral("Sender-IP oder Adresse"));
      state->setSubmitLabel(QStringLiteral("Team-Paket laden"));
      state->setSubmitIcon(QStringLiteral("download"));
    }
    return state;
  }
  return nullptr;
}

// The map holds plain object pointers, so `owner` has to outlive the view that shows them. The
// renderer passes the application object.
QVariantMap tvn::render::makeViewDemo(const QString &qmlType, const QString &variant, QObject *owner) {
  if (qmlType == QLatin1String("StageLinkPeerEditor")) {
    // Two devices, three open decisions and long team names; "none": no peer yet.
    auto *teams = new TvnTeamCardListModel(owner);
    std::vector<TvnTeamPtr> list;
    const char *names[] = {"Sparks Senior Elite Coed Level 6 Worlds Team Sonnenfeld", "Sparks Junior Coed",
                           "Sparks Dance Pom", "Sparks Open Allstars"};
    int n = 0;
    // The id is counted up before use, so the teams are demo1 to demo4, the same ids that
    // "selectedTeamIds" lists below.
    for (const char *name : names) list.push_back(TvnTeam::fromJson(tvn::Json{{"id", "demo" + std::to_string(++n)}, {"name", name}}));
    teams->reset(list);
    // Properties left out of this map are not set by the renderer, so the view keeps its own
    // values for the address, the counts and the last sync.
    if (variant == QLatin1String("none"))
      return {{QStringLiteral("teams"), QVariant::fromValue<QObject *>(teams)}, {QStringLiteral("status"), QStringLiteral("Nicht verbunden")}};
    return {{QStringLiteral("teams"), QVariant::fromValue<QObject *>(teams)},
            {QStringLiteral("peerAddress"), QStringLiteral("http://192.168.178.42:8000")},
            {QStringLiteral("status"), QStringLiteral("Entscheidung offen")},
            {QStringLiteral("lastSyncAt"), QDateTime(QDate(2026, 3, 1), QTime(9, 5, 30))},
            {QStringLiteral("selectedTeamIds"), QStringList{"demo1", "demo2", "demo3", "demo4"}},
            {QStringLiteral("connectedPeerCount"), 2},
            {QStringLiteral("autoConnectCount"), 1},
            {QStringLiteral("pendingDecisionCount"), 3}};
  }
  // The empty map is the sign for the renderer to look for a dialog demo instead.
  if (qmlType != QLatin1String("AutoRevealTeamList")) return {};
  // A library of many teams; the current one has two programs.
  const char *teams[][3] = {
      {"Sparks Mini", "Mini Cheer", ""},          {"Sparks Peewee", "Peewee", ""},
      {"Sparks Youth", "Youth (Y2)", ""},         {"Sparks Junior Coed", "Junior Coed (J2)", ""},
      {"Sparks Senior Elite", "Senior Coed", "two"}, {"Sparks U16", "u16 coed", ""},
      {"Sparks Open Allstars", "Open", ""},       {"Neue Gruppe ohne Kategorie", "", ""},
      {"Sparks Senior Elite Coed Level 6 Worlds Team Sonnenfeld", "senior elite coed team five", ""},
      {"Sparks Dance Pom", "Senior Pom (S1)", ""}, {"Sparks Hip Hop", "Junior Hip Hop", ""},
      {"Sparks Individual", "Youth Individual", ""}};
  std::vector<TvnTeamPtr> list;
  int n = 0;
  for (const auto &t : teams) {
    // Counting starts at 1 here, which makes the fifth row, "Sparks Senior Elite", demo5. Moving
    // rows changes which team is the current one.
    tvn::Json json = {{"id", "demo" + std::to_string(++n)}, {"name", t[0]}, {"category", t[1]}};
    // The third column marks the team that gets two programs. It has to be the row of the current
    // team, demo5, for the list to show a current team with programs.
    if (QLatin1String(t[2]) == QLatin1String("two")) {
      json["mainPrograms"] = tvn::Json::array({{{"id", "p1"}, {"name", "Garde"}, {"track", "a.mp3"}},
                                               {{"id", "p2"}, {"name", "Showtanz Finale 2026"}, {"track", "b.mp3"}}});
      json["activeProgramId"] = "p1";
    }
    list.push_back(TvnTeam::fromJson(json));
  }
  auto *model = new TvnTeamListModel(owner);
  // The same id is given to the model and, below, to the view, so both have to change together.
  model->reset(list, QStringLiteral("demo5"));
  return {{QStringLiteral("model"), QVariant::fromValue<QObject *>(model)},
          {QStringLiteral("currentTeamId"), QStringLiteral("demo5")},
          {QStringLiteral("locked"), variant == QLatin1String("locked")}};
}
