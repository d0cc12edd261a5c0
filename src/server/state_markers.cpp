#include "state_markers.h"

#include "tvn_json.h"
#include "tvn_team.h"

namespace tvn::server {

TvnStateMarkers readStateMarkers(QByteArrayView document) {
  TvnStateMarkers markers;
  bool serverSeen = false, teamsSeen = false;
  // A marker's value is a few bytes: it alone is decoded, as the document's reader would.
  auto read = [](QByteArrayView value) -> std::optional<double> {
    const auto decoded = tvn::parseJson(value);
    return decoded ? tvn::team::readMarkerValue(*decoded) : std::nullopt;
  };
  tvn::forEachTopLevelMember(document, [&](std::string_view key, QByteArrayView value) {
    if (key == "server_ts" && !serverSeen) {
      serverSeen = true;
      markers.serverTs = read(value);
    } else if (key == "teams_ts" && !teamsSeen) {
      teamsSeen = true;
      markers.teamsTs = read(value);
    }
    return !(serverSeen && teamsSeen);
  });
  return markers;
}

}  // namespace tvn::server
