#pragma once
// The host server's route table: each route with its methods, paths and
// flags, matched in the order of its row; rooms register their own routes.

#include "http_exchange.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>
#include <qcoro/qcorotask.h>

using TvnRouteHandler = std::function<QCoro::Task<>(TvnHttpRequest, std::shared_ptr<TvnHttpReply>)>;

struct TvnRoute {
  enum Flag {
    // Refused with 503 "booting" until the local document was loaded once, so
    // the boot's load cannot overwrite what came in.
    ChangesState = 1,
    // Refused with 403 from any address but the host's own.
    LoopbackOnly = 2,
  };
  int row = 0;               // matching order
  QStringList methods;       // empty: any method
  QStringList exceptMethods; // methods this row does not take
  QStringList paths;
  bool anyPath = false;      // matches every path (the last row)
  int flags = 0;
  QString loopbackRefusal;   // the 403 error text of a loopback-only route
  std::function<bool(const TvnHttpRequest &)> when;  // a further condition, optional
  TvnRouteHandler handler;

  bool matches(const TvnHttpRequest &request) const;
};

class TvnRouteTable {
 public:
  // Rows of equal number keep the order they were added in.
  void add(TvnRoute route);
  const TvnRoute *match(const TvnHttpRequest &request) const;
  const std::vector<TvnRoute> &routes() const { return m_routes; }

 private:
  std::vector<TvnRoute> m_routes;
};
