#pragma once

#include "l10n/localize.h"

// The language of the window's own texts (captions, labels, buttons, tips):
// German is the source; English comes from the translation built into the
// program. Message lines from the catalogue operations are translated apart,
// where they are shown (l10n::Localize).
namespace dorventa::ui::qt {

/// Shows the texts of windows built from now on in `language`. Returns false
/// when the built-in translation cannot be loaded (the texts stay German).
bool UseLanguage(l10n::Language language);

}  // namespace dorventa::ui::qt
