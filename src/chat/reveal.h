#pragma once
#include <QHash>
#include <QString>
#include <limits>

namespace tavlen {

// The pace of the streaming reveal of one assistant message: an answer that
// arrives in pieces is shown as if typed. Every tick (the view ticks every
// `kTickMs`) reveals a tenth of the characters not yet shown, at least one;
// a lag under 20 characters is revealed one character per tick. A frame
// reveals at most `kFrameChars`, however many ticks it catches up and
// however far the reveal trails: an answer that arrives faster than it can
// be read (a flood on a fast link) would otherwise make each frame lay out
// hundreds of thousands of characters, each late frame making the next
// later still. A real stream never comes near the bound.
//
// The state lives outside the row widget (see `Reveals`), keyed by message
// id, so a row that is rebuilt or recycled picks up where it was instead of
// typing the answer again from the start.
//
// Counts are user-perceived characters (a CR LF pair is one); a prefix never
// cuts an emoji or a letter from its accents. Counting is incremental: while
// the text only grows, a tick costs the length of what was added plus what
// it reveals, not the length of the answer.
//
// Usage by a message view:
//   RevealState& r = reveals.state(msg.id);
//   r.begin(final);                     // when the view comes on screen and
//                                       // when the message stops streaming
//   every frame while !r.finished():    // the caller's clock
//       if (r.frame(text, final, ticks due)) show the first r.units(text)
//       units of text;
//   the caret shows while r.caretVisible(text, final).
// `text` is the message's current text, as it was received; `final` is true
// once the message is no longer streaming. A view hands its document the
// text and that length, never a copy of the revealed part: a copy costs a
// frame what the answer holds.
class RevealState {
public:
    static constexpr qint64 kRevealAll = std::numeric_limits<qint64>::max();
    static constexpr int kTickMs = 16;
    // The most characters one frame reveals: in every shape of answer a
    // frame that reveals this much costs about what one that reveals half
    // as much does, under 16 ms at the median (BM_RevealFlood), where a
    // tenth of the lag alone is hundreds of thousands of characters behind
    // a flood. The reveal still catches up two million
    // characters a second once a flood has ended. It is half the step a
    // document reads a long text in, so a frame is read in one step.
    static constexpr qint64 kFrameChars = 1 << 15;

    // How many characters one tick adds for a lag of `count - shown`.
    static qint64 step(qint64 shown, qint64 count);

    // Starts (or restarts) the reveal loop: a message still streaming that
    // has never been revealed starts from its first character; a message that
    // is done when first seen shows whole at once.
    void begin(bool final);
    // One tick, revealing no more than `most` characters. Returns true when
    // what is shown changed.
    bool tick(const QString& text, bool final, qint64 most = kRevealAll);
    // The `ticks` due in one frame, together revealing no more than
    // `kFrameChars`. Returns true when what is shown changed.
    bool frame(const QString& text, bool final, int ticks);
    // True once a done message has been revealed whole: the loop can stop.
    bool finished() const { return finished_; }
    // True while some of what was received is not shown yet, or a done
    // message is not yet shown whole.
    bool behind(const QString& text, bool final);

    qint64 shown() const { return shown_; }
    // Number of user-perceived characters of `text`.
    qint64 count(const QString& text);
    // The UTF-16 length of the revealed part of `text`: of its first
    // min(shown, count) characters.
    qsizetype units(const QString& text);
    // The revealed part itself, line ends normalised (tests, benchmarks);
    // a text shown whole comes back as it was given.
    QString prefix(const QString& text);
    // The pulsing caret shows below the text unless the message is done and
    // everything is revealed.
    bool caretVisible(const QString& text, bool final);

    // For benchmarks and tests that start mid-reveal.
    void setShownForTests(qint64 shown) { shown_ = shown; }

private:
    void sync(const QString& text);
    // How much of what was counted a streaming message's next text is
    // compared over.
    static constexpr qsizetype kChecked = 16'384;
    qsizetype unitsFor(qint64 chars);

    qint64 shown_ = kRevealAll;
    bool finished_ = false;
    bool final_ = false;
    // Incremental counting of the last text seen.
    QString input_;
    qsizetype stableUnits_ = 0;  // start of the last character: all before it is counted and stays
    qint64 stableCount_ = 0;
    qint64 count_ = 0;
    qsizetype cursorUnits_ = 0;  // a character boundary at or before stableUnits_
    qint64 cursorCount_ = 0;
};

// The reveal states of the open chat's messages, keyed by message id. Owned
// by the transcript (or the chat page), not by any row.
class Reveals {
public:
    // The state of a message, created (revealed whole) on first use.
    RevealState& state(const QString& id) { return states_[id]; }
    bool contains(const QString& id) const { return states_.contains(id); }
    void forget(const QString& id) { states_.remove(id); }
    // Drops the states of messages that are gone (another chat was opened).
    template <typename IdRange>
    void keepOnly(const IdRange& ids) {
        QHash<QString, RevealState> kept;
        for (const QString& id : ids)
            if (auto it = states_.find(id); it != states_.end()) kept.insert(id, it.value());
        states_ = std::move(kept);
    }
    void clear() { states_.clear(); }

private:
    QHash<QString, RevealState> states_;
};

}  // namespace tavlen
