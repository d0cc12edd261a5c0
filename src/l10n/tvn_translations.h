#pragma once
// The program's texts are German in the sources; the locale controller installs
// the English catalogue and refreshes every watched engine's translated bindings
// when the language changes.

class QQmlEngine;

namespace tvn::l10n {
// Its texts follow a language switch even where no file of it names the controller.
void watchEngine(QQmlEngine *engine);
}  // namespace tvn::l10n
