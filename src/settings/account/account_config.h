#pragma once
// Where the hosted backend and the product website are: values given when the
// program is built (CMake cache TENVARO_BACKEND_URL, TENVARO_BACKEND_KEY,
// TENVARO_WEBSITE_BASE_URL), each overridable by a preference.

#include <QString>

namespace tvn::account {

inline constexpr const char *kBackendUrlPreference = "tvn_account_backend_url";
inline constexpr const char *kBackendKeyPreference = "tvn_account_backend_key";
inline constexpr const char *kWebsiteBasePreference = "tvn_website_base_url";

struct BackendConfiguration {
  QString backendUrl;      // empty: no backend, the service is unavailable
  QString publishableKey;  // empty: the same
  QString websiteBase;
};

// The build's values with non-empty preferences put over them, trimmed.
BackendConfiguration backendConfiguration();

}  // namespace tvn::account
