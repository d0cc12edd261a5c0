#pragma once
// Opening a link in the user's browser or mail program. The real opener uses
// the desktop's handler; tests install their own so nothing leaves the machine.

#include <QUrl>
#include <functional>

namespace tvn {
using UrlOpener = std::function<bool(const QUrl &)>;
// True when the desktop took the link.
bool openUrl(const QUrl &url);
void setUrlOpener(UrlOpener opener);
}  // namespace tvn
