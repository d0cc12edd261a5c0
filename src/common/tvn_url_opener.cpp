/*
 * Passes valid links to one process-wide opener function that can be replaced; an invalid URL
 * returns false without reaching it, and an empty replacement restores the desktop handler.
 */
#include "tvn_url_opener.h"

#include <QDesktopServices>

namespace {
tvn::UrlOpener &opener() {
  static tvn::UrlOpener slot = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
  return slot;
}
}  // namespace

bool tvn::openUrl(const QUrl &url) { return url.isValid() && opener()(url); }

void tvn::setUrlOpener(UrlOpener replacement) {
  opener() = replacement ? std::move(replacement) : [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}
