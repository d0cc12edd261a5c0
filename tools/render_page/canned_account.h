#pragma once
// A canned account service for renders: every state of the account screens
// without a backend. The file names the snapshot:
//   { "state": "signedIn", "email": "…", "displayName": "…", "providers": ["email", "google"],
//     "stale": false, "message": "…", "userId": "u1", "recovery": false, "loading": false,
//     "workspaces": [ { "id": "w1", "name": "…", "kind": "club", "role": "owner",
//                       "members": [ { "userId": "…", "displayName": "…", "email": "…", "role": "admin" } ] } ] }
// "recovery" leaves a password recovery pending; "loading" never answers a load.

#include "account_service.h"

#include <QString>
#include <memory>

namespace tvn::render {
// Nothing and a message on stderr when the file cannot be read.
std::unique_ptr<TvnAccountService> makeCannedAccountService(const QString &file);
}
