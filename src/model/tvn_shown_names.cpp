#include "tvn_shown_names.h"

#include <QCoreApplication>

namespace tvn {

QString shownName(const QString &stored) {
  // The sources the lookup needs, listed where the update tool finds them.
  static const char *const kDefaults[] = {QT_TRANSLATE_NOOP("stored_names", "Unbenannt"),
                                          QT_TRANSLATE_NOOP("stored_names", "Hauptlied"),
                                          QT_TRANSLATE_NOOP("stored_names", "Archiv")};
  for (const char *name : kDefaults)
    if (stored == QLatin1String(name)) return QCoreApplication::translate("stored_names", name);
  return stored;
}

}  // namespace tvn
