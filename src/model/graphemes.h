#pragma once
#include <QString>

namespace tavlen {

// Lengths the user sees are counted in user-perceived characters (grapheme
// clusters, as `TextCut` finds them), so an emoji or a letter with its accents
// is one character and a cut never splits one. Every cut of a text to "N
// characters" without an ellipsis (a stored title, a tool's output) goes
// through here.
namespace Graphemes {
// The first `n` user-perceived characters of `text` (all of it when shorter).
QString prefix(const QString& text, qsizetype n);
// The number of user-perceived characters in `text`.
qsizetype count(const QString& text);
// True when `text` has more than `n` user-perceived characters.
bool longer(const QString& text, qsizetype n);
}  // namespace Graphemes

}  // namespace tavlen
