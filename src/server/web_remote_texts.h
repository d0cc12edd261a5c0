#pragma once
// The web remote page in the host's language: its texts are German in the
// template and pass through the program's catalogue when the page is served.

#include <QByteArray>

namespace tvn::server {
// The template with its language attribute set to the host's language and the
// page's table of texts (German source → shown text) filled in.
QByteArray localizedRemotePage(QByteArray html);
}  // namespace tvn::server
