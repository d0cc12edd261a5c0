/*
 * Turns the web remote's HTML template into the page that is served, in the program's current
 * language. The German texts are both the catalogue's source strings and the keys of the JSON
 * table, so a text changed in the list must change in the catalogue and the page's script with it.
 * Two exact byte sequences in the template, the opening html tag and the table's placeholder, mark
 * where the results go in.
 */
#include "web_remote_texts.h"

#include "tvn_locale_controller.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Every text the page shows, as the page's script asks for it.
const char *const kPageTexts[] = {
    QT_TRANSLATE_NOOP("web_remote", "Tenvaro Fernbedienung"),
    QT_TRANSLATE_NOOP("web_remote", "Verbinde…"),
    QT_TRANSLATE_NOOP("web_remote", "Jetzt"),
    QT_TRANSLATE_NOOP("web_remote", "Nichts spielt"),
    QT_TRANSLATE_NOOP("web_remote", "▶ Abspielen"),
    QT_TRANSLATE_NOOP("web_remote", "■ Cut stoppen"),
    QT_TRANSLATE_NOOP("web_remote", "Lade Teams…"),
    QT_TRANSLATE_NOOP("web_remote", "Kein Team gewählt"),
    QT_TRANSLATE_NOOP("web_remote", "Ein anderes Gerät ist Master-Fernbedienung. Diese Seite kann gerade nur zusehen."),
    QT_TRANSLATE_NOOP("web_remote", "Befehl abgelehnt: "),
    QT_TRANSLATE_NOOP("web_remote", "Keine Teams auf dem Host"),
    QT_TRANSLATE_NOOP("web_remote", "Unbenannt"),
    QT_TRANSLATE_NOOP("web_remote", "aktuell"),
    QT_TRANSLATE_NOOP("web_remote", "Dieses Team hat keine Cuts"),
    QT_TRANSLATE_NOOP("web_remote", "Ende"),
    QT_TRANSLATE_NOOP("web_remote", "Cut „%1“ läuft"),
    QT_TRANSLATE_NOOP("web_remote", "Hauptmusik läuft"),
    QT_TRANSLATE_NOOP("web_remote", "Zusatztrack läuft"),
    QT_TRANSLATE_NOOP("web_remote", "Countmaster läuft"),
    QT_TRANSLATE_NOOP("web_remote", "Kraft Ausdauer läuft"),
    QT_TRANSLATE_NOOP("web_remote", "Power Intervall läuft"),
    QT_TRANSLATE_NOOP("web_remote", "Pausiert"),
    QT_TRANSLATE_NOOP("web_remote", "%1 · Fernbedienung"),
    QT_TRANSLATE_NOOP("web_remote", "Verbunden"),
    QT_TRANSLATE_NOOP("web_remote", "Keine Verbindung"),
};

}  // namespace

QByteArray tvn::server::localizedRemotePage(QByteArray html) {
  const QString locale = TvnLocaleController::instance().localeName();
  QJsonObject texts;
  for (const char *german : kPageTexts) {
    const QString shown = QCoreApplication::translate("web_remote", german);
    // translate() gives back the source when the catalogue has no entry, so untranslated texts
    // stay out; when none differs, the table is written as {}.
    if (shown != QString::fromUtf8(german)) texts.insert(QString::fromUtf8(german), shown);
  }
  html.replace(QByteArrayLiteral("<html lang=\"de\">"), QByteArrayLiteral("<html lang=\"") + locale.toLatin1() + "\">");
  // The JSON writer escapes quotes and controls; "</" is escaped too so no text
  // can end the script element.
  QByteArray table = QJsonDocument(texts).toJson(QJsonDocument::Compact);
  // In a JSON string \/ stands for a plain slash, so "</b>" goes out as "<\/b>" and is read back
  // unchanged.
  table.replace("</", "<\\/");
  // The placeholder is replaced together with its braces, as the table brings its own.
  html.replace(QByteArrayLiteral("/*TVN_TEXTS*/{}"), table);
  return html;
}
