#pragma once

namespace tavlen {

// Qt's own texts (the file dialogs' labels and buttons, the standard buttons,
// the context menus of text fields) in Russian, as the rest of the window.
namespace QtLanguage {

// Loads Qt's Russian translations from where Qt keeps them and makes Russian
// the default locale of Qt's own views (sizes and dates in file dialogs).
// Call once, after the application object exists. False when the
// translations are not installed: Qt then speaks English.
bool install();

}  // namespace QtLanguage

}  // namespace tavlen
