/*
 * Keeps routes sorted by row and picks the first whose path, method and optional condition accept
 * the request.
 */
#include "http_routes.h"

#include <algorithm>

bool TvnRoute::matches(const TvnHttpRequest &request) const {
  if (!anyPath && !paths.contains(request.path)) return false;
  if (!methods.isEmpty() && !methods.contains(request.method)) return false;
  if (exceptMethods.contains(request.method)) return false;
  return !when || when(request);
}

void TvnRouteTable::add(TvnRoute route) {
  // upper_bound lands behind equal rows: a new 20 among 10, 20, 30 goes just before 30.
  const auto at = std::upper_bound(m_routes.begin(), m_routes.end(), route.row,
                                   [](int row, const TvnRoute &r) { return row < r.row; });
  m_routes.insert(at, std::move(route));
}

const TvnRoute *TvnRouteTable::match(const TvnHttpRequest &request) const {
  for (const TvnRoute &route : m_routes)
    if (route.matches(request)) return &route;
  return nullptr;
}
