#pragma once

namespace tavlen {

// Qt's own texts (the file dialogs' labels and buttons, the standard buttons,
// the context menus of text fields) in Russian, as the rest of the window.
namespace QtLanguage {

// Loads Qt's Russian translations from where Qt keeps them and makes Russian
// the default locale (Qt's file list still writes sizes and dates with the
// system's; the file pickers draw those columns themselves).
// Call once, after the application object exists. False when the
// translations are not installed: Qt then speaks English.
bool install();

}  // namespace QtLanguage

}  // namespace tavlen
