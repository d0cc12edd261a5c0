/*
 * Settles each backend and website value at the time of the call, taking the stored preference
 * first and the built-in text otherwise.
 */
#include "account_config.h"

#include "tvn_preferences.h"

#ifndef TVN_BACKEND_URL
#define TVN_BACKEND_URL ""
#endif
#ifndef TVN_BACKEND_KEY
#define TVN_BACKEND_KEY ""
#endif
#ifndef TVN_WEBSITE_BASE_URL
#define TVN_WEBSITE_BASE_URL ""
#endif

namespace tvn::account {

namespace {
QString configured(const char *preference, const char *built) {
  const auto value = TvnPreferenceStore::instance().getString(QString::fromLatin1(preference));
  // A preference of blanks only counts as unset, so it cannot hide the built-in value; "  x " is
  // used as "x".
  if (value && !value->trimmed().isEmpty()) return value->trimmed();
  return QString::fromUtf8(built).trimmed();
}
}  // namespace

BackendConfiguration backendConfiguration() {
  return BackendConfiguration{configured(kBackendUrlPreference, TVN_BACKEND_URL),
                              configured(kBackendKeyPreference, TVN_BACKEND_KEY),
                              configured(kWebsiteBasePreference, TVN_WEBSITE_BASE_URL)};
}

}  // namespace tvn::account
