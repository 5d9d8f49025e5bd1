#pragma once
#include <QString>

#include "service/shared_text.h"

namespace tavlen {

// The texts of an agent turn, one per round, and the answer they make: the
// rounds that say something, a blank line between them. The answer is one
// growing text a round's pieces are written to the end of, shared with
// whoever shows it: a second string holding the round (a copy kept
// beside it, or the answer joined again for each showing) made every
// piece, or every frame, copy the whole answer.
class AgentTexts {
public:
    void startRound() { roundAt_ = -1; }
    void add(QStringView piece) {
        if (piece.isEmpty()) return;
        // The blank line comes with the round's first words, so a round that
        // says nothing leaves none.
        if (roundAt_ < 0) {
            if (!answer_.isEmpty()) answer_ += u"\n\n";
            roundAt_ = answer_.size();
        }
        answer_ += piece;
    }
    // The round's text so far (a copy: its end is where the answer grows).
    QString round() const { return roundAt_ < 0 ? QString() : answer_.text().sliced(roundAt_); }
    bool roundSaid() const { return roundAt_ >= 0; }
    // Forgets a round that said nothing.
    void dropRound() { Q_ASSERT(roundAt_ < 0); }

    // The answer so far, sharing the text that grows.
    QString answer() const { return answer_.text(); }

private:
    GrowingText answer_;
    qsizetype roundAt_ = -1;  // where the round's words start, once it has some
};

}  // namespace tavlen
