#pragma once
#include <QtGlobal>

namespace tavlen {

// What a long text keeps laid out, across all its blocks and code cards:
// a part laid out (a piece of a paragraph, a chunk of code) keeps its
// lines, and once drawn its glyphs, which take far more than its text
// (a hundred bytes and more a character). Every part that holds a layout
// is listed here, the one laid out or drawn last first; past `kChars`
// characters in all, the parts used longest ago let theirs go, keeping
// what they need to be laid out again the same way (their height, their
// count of lines). A limit per paragraph or per card kept a few parts of
// every one of thousands; this one is for the thread's whole window.
class LaidPart {
public:
    // The characters of laid parts kept: a few screens of text. A layout
    // costs as much as `kPerPart` characters besides its own, so that a
    // list of thousands of one-word items keeps a few screens of them too.
    static constexpr qsizetype kChars = 32'768;
    static constexpr qsizetype kPerPart = 128;

    LaidPart() = default;
    LaidPart(const LaidPart&) = delete;
    LaidPart& operator=(const LaidPart&) = delete;
    virtual ~LaidPart();

    // The part was laid out or drawn, holding `chars` characters: it is the
    // newest, and the oldest beyond the limit let go.
    void used(qsizetype chars);
    // The part let go of its layout by itself.
    void dropped();
    bool listed() const { return listed_; }

    // What the parts listed now count, their characters and `kPerPart`
    // each (tests).
    static qsizetype keptChars();

protected:
    // Lets go of the layout; called by the list only.
    virtual void letGo() = 0;

private:
    void unlink();
    LaidPart* newer_ = nullptr;
    LaidPart* older_ = nullptr;
    qsizetype chars_ = 0;
    bool listed_ = false;
};

}  // namespace tavlen
