#include "chat/reveal.h"

#include <algorithm>

#include "chat/md_chars.h"

namespace tavlen {

qint64 RevealState::step(qint64 shown, qint64 count) {
    const qint64 s = (count - shown) / 10;
    return s < 2 ? 1 : s;
}

void RevealState::begin(bool final) {
    if (!final && shown_ == kRevealAll) shown_ = 0;
    final_ = final;
    finished_ = false;
}

bool RevealState::tick(const QString& text, bool final, qint64 most) {
    if (final != final_) begin(final);
    if (finished_) return false;
    // Shown whole: nothing to count (an answer can be tens of megabytes).
    if (shown_ == kRevealAll) {
        finished_ = final;
        return false;
    }
    sync(text);
    if (shown_ < count_) {
        shown_ += std::clamp<qint64>(step(shown_, count_), 1, std::max<qint64>(1, most));
        return true;
    }
    if (final) {
        const bool changed = shown_ != kRevealAll;
        shown_ = kRevealAll;
        finished_ = true;
        return changed;
    }
    return false;
}

bool RevealState::frame(const QString& text, bool final, int ticks) {
    bool changed = false;
    const qint64 from = shown_;
    for (int i = 0; i < ticks; ++i) {
        // Shown whole (kRevealAll) or at the bound: nothing more this frame.
        const qint64 left = shown_ == kRevealAll ? 1 : kFrameChars - (shown_ - from);
        if (left <= 0) break;
        if (!tick(text, final, left)) break;
        changed = true;
    }
    return changed;
}

bool RevealState::behind(const QString& text, bool final) {
    if (shown_ == kRevealAll) return false;
    sync(text);
    return shown_ < count_ || final;
}

qint64 RevealState::count(const QString& text) {
    sync(text);
    return count_;
}

qsizetype RevealState::units(const QString& text) {
    // Shown whole: nothing to count (an answer can be tens of megabytes).
    if (shown_ == kRevealAll) return text.size();
    sync(text);
    if (shown_ >= count_) return text.size();
    return unitsFor(shown_);
}

QString RevealState::prefix(const QString& text) {
    if (shown_ == kRevealAll) return text;
    return MdChars::normalizeLineEnds(text.first(units(text)));
}

bool RevealState::caretVisible(const QString& text, bool final) {
    if (final && shown_ == kRevealAll) return false;
    sync(text);
    return !(final && shown_ >= count_);
}

void RevealState::sync(const QString& input) {
    if (input.constData() == input_.constData() && input.size() == input_.size()) return;
    // A message still streaming is only ever added to: what was counted is
    // compared near its end only, not whole on every frame. A CR LF pair is
    // one character, so the text is counted as it came.
    const qsizetype from =
        !final_ && input.size() >= input_.size() ? std::max<qsizetype>(0, stableUnits_ - kChecked) : 0;
    const bool continues = input.size() >= stableUnits_ && input_.size() >= stableUnits_ &&
                           QStringView(input).sliced(from, stableUnits_ - from) ==
                               QStringView(input_).sliced(from, stableUnits_ - from);
    input_ = input;
    if (!continues) {
        stableUnits_ = cursorUnits_ = 0;
        stableCount_ = cursorCount_ = 0;
    }
    // Count from the start of the last character seen: a piece that arrives
    // may add accents or joiners to it.
    const QStringView s(input);
    qsizetype i = stableUnits_, last = stableUnits_;
    qint64 c = stableCount_;
    while (i < s.size()) {
        last = i;
        i = MdChars::nextBoundary(s, i);
        ++c;
    }
    if (c > stableCount_) {
        stableUnits_ = last;
        stableCount_ = c - 1;
    }
    count_ = c;
    if (cursorUnits_ > stableUnits_) {
        cursorUnits_ = 0;
        cursorCount_ = 0;
    }
}

// UTF-16 length of the first `chars` characters of the synced text, for
// chars < count_. Walks on from the last answer, so successive ticks cost
// only what they reveal.
qsizetype RevealState::unitsFor(qint64 chars) {
    if (cursorCount_ > chars) {
        cursorUnits_ = 0;
        cursorCount_ = 0;
    }
    const QStringView s(input_);
    while (cursorCount_ < chars) {
        cursorUnits_ = MdChars::nextBoundary(s, cursorUnits_);
        ++cursorCount_;
    }
    return cursorUnits_;
}

}  // namespace tavlen
