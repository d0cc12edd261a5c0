#pragma once
// Names the program fills in by itself ("Unbenannt" for a team without a
// name, "Hauptlied" for an old team's one program, "Archiv" for an archive
// without a label) are stored in German, as every file and peer has them.
// Shown, they follow the coach's language; a name the coach chose stays as
// it is.

#include <QString>

namespace tvn {

QString shownName(const QString &stored);

}  // namespace tvn
