#pragma once
#include <QString>

namespace tavlen {

// Words that another party wrote (a refusal's message, a connector's error)
// before they are shown. Nothing in them may steer how the window draws
// them: control characters are dropped (a tab becomes a space), as are the
// marks, embeddings, overrides and isolates that reorder text for the
// bidirectional algorithm, so "конец" can never be drawn as "ценок"; line
// and paragraph separators and carriage returns become line feeds, or
// spaces where the words must stay on one line; a run of what cannot be
// read (a lone surrogate, the replacement character of a byte that was not
// UTF-8, a noncharacter) becomes one replacement character. The result is
// trimmed. How much of it shows is the painter's to decide.
namespace OutsideWords {

enum class Lines { keep, join };

QString shown(const QString& text, Lines lines = Lines::keep);

// `shown` on one line, at most `most` user-perceived characters of it,
// cut as every text is (`TextCut::counted`): whole characters only, the
// ellipsis counted among them and the cut's one mark. For words that the
// program's own text follows, which must show whole where only a few lines
// of the two are drawn.
QString brief(const QString& text, qsizetype most);

// `brief` words closing a sentence, for the program's own sentence to
// follow: they end in one mark. A cut ends in its ellipsis; words that end
// in marks that close a sentence ("." "!" "?" "…", "?!" too) keep them;
// words ending without one, or in one that leaves the sentence open (":"
// ","), or in marks with a space among them, end in the last closing mark
// they had there, else in a full stop. Nothing stays nothing.
QString briefSentence(const QString& text, qsizetype most);

// The whole text for the program's log, on one line: every character that
// `shown` would drop or change, and the backslash, written as \uXXXX, so
// the log reads exactly what came and no terminal is steered by it.
QString logged(const QString& text);

}  // namespace OutsideWords

}  // namespace tavlen
