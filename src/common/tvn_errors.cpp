/*
 * Rethrows a captured exception to read its message; a null pointer gives the generic text.
 */
#include "tvn_errors.h"

namespace tvn {

QString exceptionText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception &e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("Unbekannter Fehler");
}

}  // namespace tvn
