#include "chat/markdown_parser.h"

#include <algorithm>

#include "chat/markdown_inline.h"
#include "chat/md_chars.h"
#include "service/shared_text.h"

namespace tavlen {

namespace {

using Blocks = std::vector<MarkdownBlock>;
using State = MarkdownParser::State;

const QString kBulletMarker = QStringLiteral("\u2022");

constexpr qsizetype kPiece = MarkdownParser::kPiece;
// How much of a long paragraph is read at once for where it may be cut:
// enough for several cuts past the reach of what is still open.
constexpr qsizetype kWindow = 4 * MarkdownInline::kReach;
// After a paragraph could not be cut for what is still open in it, how
// much more of it comes before it is read again.
constexpr qsizetype kRetry = kPiece / 4;
// How near after a place between two characters a space takes the cut.
constexpr qsizetype kNear = 64;

bool regionalIndicator(char32_t cp) {
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

// Whether a cut before `i` would part a character from what joins it: the
// low half of a pair, a mark, a skin tone, a variation selector, either side
// of a joiner, the second letter of a flag.
bool joined(const QString& t, qsizetype i) {
    const QChar c = t[i];
    if (c.isLowSurrogate() || c.unicode() == 0x200D || t[i - 1].unicode() == 0x200D) return true;
    const char32_t cp = MdChars::codePointAt(t, i);
    if (regionalIndicator(cp)) {
        int before = 0;
        for (qsizetype j = i; j >= 2 && before < 64 && regionalIndicator(MdChars::codePointAt(t, j - 2)); j -= 2)
            ++before;
        return before % 2 == 1;
    }
    return QChar::isMark(cp) || (cp >= 0x1F3FB && cp <= 0x1F3FF) || (cp >= 0xFE00 && cp <= 0xFE0F);
}

bool spaceOrFeed(QChar c) {
    return c == u' ' || c == u'\n';
}

// The code point that ends just before `i`.
char32_t pointBefore(const QString& t, qsizetype i) {
    if (i >= 2 && t[i - 1].isLowSurrogate() && t[i - 2].isHighSurrogate()) return MdChars::codePointAt(t, i - 2);
    return t[i - 1].unicode();
}

// Emits the pending paragraph's text up to `cut` as a block; the paragraph
// goes on at `next` (after the space cut at, or at `cut` itself where the
// cut fell between two characters).
void emitPiece(const QString& t, State& s, Blocks& out, qsizetype cut, qsizetype next) {
    const QStringView v = MdChars::trimmedSpacesAndBreaks(QStringView(t).sliced(s.paraStart, cut - s.paraStart));
    if (!v.isEmpty()) {
        MarkdownBlock b = MarkdownBlock::para(SharedText::part(t, v), s.follows);
        if (v.data() == t.constData() + s.paraStart) b.before = s.before;
        if (next == cut && v.data() + v.size() == t.constData() + cut) b.after = MdChars::codePointAt(t, cut);
        out.push_back(std::move(b));
        s.follows = true;
    }
    s.before = next == cut && cut > 0 && !MdChars::isSpaceOrBreak(pointBefore(t, cut)) ? pointBefore(t, cut) : 0;
    s.paraStart = next;
}

// A stretch of a long paragraph read for where it may be cut: its
// constructs, and how far what follows can no longer change them. A cut
// that falls only between constructs, where that is settled, leaves every
// piece reading as the whole paragraph does there, and the stretch after
// it reading as it did.
struct Reading {
    qsizetype base = -1;
    qsizetype end = -1;
    bool goesOn = false;  // text may follow the stretch
    MarkdownInline::Bounds bounds;

    qsizetype settled() const { return goesOn ? base + bounds.settled : end; }
};

Reading readPara(const QString& t, qsizetype base, qsizetype end, bool goesOn, char32_t before) {
    Reading r;
    r.base = base;
    r.end = end;
    r.goesOn = goesOn;
    MarkdownInline::Edges edges;
    if (before) edges.before = before;
    r.bounds = MarkdownInline::bounds(QStringView(t).sliced(base, end - base), edges);
    return r;
}

// Where the paragraph that starts at `start` is cut next, by `r`: at the
// first space or line feed a piece on that is outside every construct; where
// none comes within half a piece, at the first place outside them between
// two characters (or at a space just after it). Only a place the reading
// has settled counts. False when the place is not known from this reading.
bool findCut(const QString& t, qsizetype start, const Reading& r, qsizetype& cut, qsizetype& next) {
    using Held = std::pair<qsizetype, qsizetype>;
    const std::vector<Held>& held = r.bounds.held;
    const qsizetype settled = r.settled();
    const qsizetype from = start + kPiece;
    const qsizetype half = from + kPiece / 2;
    // The stretch held around or after `p`, as an iterator that only moves on.
    auto firstAfter = [&](qsizetype p) {
        return std::upper_bound(held.begin(), held.end(), p - r.base,
                                [](qsizetype at, const Held& h) { return at < h.second; });
    };
    // Walks from `p` to `stop` over the places outside every construct;
    // `take` says whether a place is the one. -1 where the walk reaches
    // what the reading has not settled, or the end of a stretch that goes on.
    auto walk = [&](qsizetype p, qsizetype stop, auto take) -> qsizetype {
        auto h = firstAfter(p);
        while (p < stop) {
            if (p > settled) return -1;
            if (p >= r.end) return r.goesOn ? -1 : stop;
            while (h != held.end() && h->second <= p - r.base) ++h;
            if (h != held.end() && h->first < p - r.base) {
                p = r.base + h->second;
                continue;
            }
            if (take(p)) return p;
            ++p;
        }
        return stop;
    };
    const qsizetype space = walk(from, half, [&](qsizetype p) { return spaceOrFeed(t[p]); });
    if (space < 0) return false;
    if (space < half) {
        cut = space;
        next = space + 1;
        return true;
    }
    // A word longer than half a piece, or constructs over every space: the
    // first place between two characters, which a joined character (of any
    // sane length) is not split at.
    const qsizetype place = walk(from, r.end, [&](qsizetype p) {
        return p > start && !t[p].isLowSurrogate() && (spaceOrFeed(t[p]) || p >= half || !joined(t, p));
    });
    if (place < 0 || place >= r.end) return false;
    const qsizetype near = walk(place, place + kNear, [&](qsizetype p) { return spaceOrFeed(t[p]); });
    if (near < 0) return false;
    cut = near < place + kNear ? near : place;
    next = spaceOrFeed(t[cut]) ? cut + 1 : cut;
    return true;
}

// Cuts the pending paragraph, while it reaches more than two pieces before
// `end`, into blocks of about a piece (see `findCut`) and emits what is
// before each cut. Where text `more` may follow, only cuts that nothing to
// come can move are made; a paragraph that cannot be cut yet is read again
// once it has grown a little.
void cutLongPara(const QString& t, State& s, Blocks& out, qsizetype end, bool more) {
    if (more && end < s.retry) return;
    Reading r;
    while (s.paraStart >= 0 && end - s.paraStart > 2 * kPiece) {
        if (r.base < 0) {
            const qsizetype stop = std::min(end, s.paraStart + kWindow);
            r = readPara(t, s.paraStart, stop, more || stop < end, s.before);
        }
        qsizetype cut = 0, next = 0;
        if (!findCut(t, s.paraStart, r, cut, next)) {
            if (r.end >= end) {
                if (more) s.retry = end + kRetry;
                return;
            }
            // Read on from here, further.
            const qsizetype stop = std::min(end, s.paraStart + std::max(kWindow, 2 * (r.end - s.paraStart)));
            r = readPara(t, s.paraStart, stop, more || stop < end, s.before);
            continue;
        }
        s.decided = std::max(s.decided, r.end);
        emitPiece(t, s, out, cut, next);
    }
}

// Emits the pending paragraph (if any), cut where it is long; the pending
// quote stays.
void flushPara(const QString& t, State& s, Blocks& out) {
    if (s.paraStart < 0) return;
    cutLongPara(t, s, out, s.paraEnd, false);
    const QStringView v = MdChars::trimmedSpacesAndBreaks(QStringView(t).sliced(s.paraStart, s.paraEnd - s.paraStart));
    if (!v.isEmpty()) {
        out.push_back(MarkdownBlock::para(SharedText::part(t, v), s.follows));
        if (v.data() == t.constData() + s.paraStart) out.back().before = s.before;
    }
    s.paraStart = s.paraEnd = -1;
    s.follows = false;
    s.before = 0;
    s.retry = 0;
}

// Cuts the pending quote, while it is longer than two pieces, as a long
// paragraph is cut, and emits what is before the cut.
void cutLongQuote(State& s, Blocks& out) {
    constexpr qsizetype kPiece = MarkdownParser::kPiece;
    while (s.quote.size() > 2 * kPiece) {
        const qsizetype limit = kPiece + kPiece / 2;
        qsizetype cut = kPiece;
        while (cut < limit && s.quote[cut] != u' ' && s.quote[cut] != u'\n') ++cut;
        qsizetype next = cut + 1;
        if (cut == limit) {
            cut = kPiece;
            while (cut > 1 && joined(s.quote, cut)) --cut;
            next = cut;
        }
        const QStringView v = MdChars::trimmedSpacesAndBreaks(QStringView(s.quote).first(cut));
        if (!v.isEmpty()) {
            out.push_back(MarkdownBlock::quote(v.toString(), s.follows));
            s.follows = true;
        }
        s.quote = s.quote.sliced(next);
    }
}

void flush(const QString& t, State& s, Blocks& out) {
    flushPara(t, s, out);
    if (s.quoteLines > 0) {
        const QStringView v = MdChars::trimmedSpacesAndBreaks(s.quote);
        if (!v.isEmpty()) out.push_back(MarkdownBlock::quote(v.toString(), s.follows));
        s.quote.clear();
        s.quoteLines = 0;
        s.follows = false;
    }
}

// The code of the pending fence shares the text's characters: a code block
// still streaming is handed on every frame.
QString codeText(const QString& t, const State& s) {
    return s.codeStart < 0 ? QString() : SharedText::part(t, s.codeStart, s.codeEnd - s.codeStart);
}

// A list item or a heading whose text is longer than two pieces: its first
// piece is the block itself, and the rest goes on as a paragraph that
// follows it, cut as a long paragraph is. Where no cut is settled yet (a
// construct still open), the whole line is the block.
void longLine(const QString& t, State& s, Blocks& out, QStringView text, qsizetype e, MarkdownBlock first) {
    s.paraStart = text.data() - t.constData();
    s.paraEnd = e;
    s.follows = false;
    s.before = 0;
    s.retry = 0;
    const size_t at = out.size();
    cutLongPara(t, s, out, e, true);
    if (out.size() > at) {
        first.text = out[at].text;
        first.after = out[at].after;
        out[at] = std::move(first);
        return;
    }
    first.text = SharedText::part(t, text);
    out.push_back(std::move(first));
    s.paraStart = s.paraEnd = -1;
    s.follows = false;
}

// Whether an unfinished line of code may yet turn out to close its fence.
bool mayCloseFence(QStringView line) {
    const QStringView start = MdChars::trimmedSpaces(line);
    return start.size() < 3 ? QStringView(u"```").startsWith(start) : start.startsWith(u"```");
}

qsizetype indentOf(QStringView raw) {
    qsizetype n = 0;
    while (n < raw.size() && raw[n] == u' ') ++n;
    return n;
}

// The position of the full stop that ends a list number ("12. text"), or -1:
// the line starts with numeric characters directly followed by ". ".
qsizetype numberedDot(QStringView line) {
    qsizetype i = 0;
    while (i < line.size()) {
        const char16_t c = line[i].unicode();
        if (c >= u'0' && c <= u'9') {
            ++i;
        } else if (c >= 0x80 && MdChars::isNumeric(MdChars::codePointAt(line, i))) {
            i += QChar::requiresSurrogates(MdChars::codePointAt(line, i)) ? 2 : 1;
        } else {
            break;
        }
    }
    if (i == 0 || i + 1 >= line.size() || line[i] != u'.' || line[i + 1] != u' ') return -1;
    return i;
}

void parseLine(const QString& t, qsizetype b, qsizetype e, State& s, Blocks& out) {
    // The rest of a line cut inside a paragraph goes on with the paragraph,
    // whatever it starts with.
    if (s.midLine && s.inCode) {
        s.midLine = false;
        s.codeEnd = e;
        return;
    }
    if (s.midLine) {
        s.midLine = false;
        s.paraEnd = e;
        cutLongPara(t, s, out, e, true);
        return;
    }
    const QStringView raw = QStringView(t).sliced(b, e - b);
    const QStringView line = MdChars::trimmedSpaces(raw);

    if (line.startsWith(u"```")) {
        if (!s.inCode) {
            flush(t, s, out);
            s.lang = MdChars::trimmedSpaces(line.sliced(3)).toString();
            s.inCode = true;
            s.codeStart = s.codeEnd = -1;
        } else {
            out.push_back(MarkdownBlock::code(codeText(t, s), s.lang));
            s.inCode = false;
            s.lang.clear();
        }
        return;
    }
    if (s.inCode) {
        if (s.codeStart < 0) s.codeStart = b;
        s.codeEnd = e;
        return;
    }
    if (line.startsWith(u'#')) {
        qsizetype h = 0;
        while (h < line.size() && line[h] == u'#') ++h;
        if (h <= 6 && h < line.size() && line[h] == u' ') {
            flush(t, s, out);
            const QStringView text = line.sliced(h + 1);
            MarkdownBlock heading = MarkdownBlock::heading(QString(), int(h));
            if (text.size() > 2 * MarkdownParser::kPiece) return longLine(t, s, out, text, e, std::move(heading));
            heading.text = SharedText::part(t, text);
            out.push_back(std::move(heading));
            return;
        }
    }
    if (line == u"---" || line == u"***" || line == u"___") {
        flush(t, s, out);
        out.push_back(MarkdownBlock::rule());
        return;
    }
    if (line.startsWith(u"> ") || line == u">") {
        flushPara(t, s, out);
        if (s.quoteLines > 0) s.quote += u'\n';
        if (line.size() > 1) s.quote += line.sliced(2);
        ++s.quoteLines;
        cutLongQuote(s, out);
        // A quote that holds a piece goes on in a block of its own from the
        // next line, so the state kept between lines holds little of it.
        if (s.quote.size() >= MarkdownParser::kPiece) {
            const QStringView v = MdChars::trimmedSpacesAndBreaks(s.quote);
            if (!v.isEmpty()) out.push_back(MarkdownBlock::quote(v.toString(), s.follows));
            s.quote.clear();
            s.follows = true;
        }
        return;
    }
    if (line.startsWith(u"- ") || line.startsWith(u"* ") || line.startsWith(u"+ ")) {
        flush(t, s, out);
        const QStringView text = line.sliced(2);
        MarkdownBlock item = MarkdownBlock::bullet(QString(), int(indentOf(raw) / 2), kBulletMarker);
        if (text.size() > 2 * MarkdownParser::kPiece) return longLine(t, s, out, text, e, std::move(item));
        item.text = SharedText::part(t, text);
        out.push_back(std::move(item));
        return;
    }
    if (const qsizetype dot = numberedDot(line); dot > 0) {
        flush(t, s, out);
        const QStringView text = line.sliced(dot + 2);
        MarkdownBlock item = MarkdownBlock::bullet(QString(), int(indentOf(raw) / 2), line.first(dot + 1).toString());
        if (text.size() > 2 * MarkdownParser::kPiece) return longLine(t, s, out, text, e, std::move(item));
        item.text = SharedText::part(t, text);
        out.push_back(std::move(item));
        return;
    }
    if (!line.isEmpty()) {
        if (s.quoteLines > 0) flush(t, s, out);
        if (s.paraStart < 0) s.paraStart = b;
        s.paraEnd = e;
        cutLongPara(t, s, out, e, true);
        return;
    }
    flush(t, s, out);
}

void finish(const QString& t, State& s, Blocks& out) {
    if (s.inCode) out.push_back(MarkdownBlock::code(codeText(t, s), s.lang));
    flush(t, s, out);
}

}  // namespace

std::vector<MarkdownBlock> MarkdownParser::parse(const QString& text) {
    MarkdownParser p;
    p.update(text);
    return std::move(p.blocks_);
}

void MarkdownParser::reset() {
    *this = MarkdownParser();
}

namespace {

// Whether `a` and `b` begin with the same `n` units. Two strings that share
// their buffer do without looking: a shared buffer is never written. Of a
// text that only grows, the last `kPiece` units before `n` are looked at.
bool samePrefix(const QString& a, const QString& b, qsizetype n, bool grows) {
    if (a.size() < n || b.size() < n) return false;
    if (a.constData() == b.constData()) return true;
    const qsizetype from = grows ? std::max<qsizetype>(0, n - MarkdownParser::kPiece) : 0;
    return QStringView(a).sliced(from, n - from) == QStringView(b).sliced(from, n - from);
}

}  // namespace

const std::vector<MarkdownBlock>& MarkdownParser::update(const QString& input, bool grows) {
    // A text that goes on from the last one as it was given, with no CR in
    // that one, is read as it comes and only its new part is looked at for
    // a CR: normalising the whole answer on every frame costs its length.
    QString t;
    bool resume = false;
    // What decided the kept state may reach past it (where a cut looked
    // for a space): that part must be the same too.
    const qsizetype checked = std::max(resumeAt_, resume_.decided);
    grows = grows && input.size() >= input_.size();
    if (resumeAt_ > 0 && input_.constData() == text_.constData() && samePrefix(input, input_, checked, grows)) {
        resume = true;
        t = QStringView(input).sliced(resumeAt_).contains(u'\r') ? MdChars::normalizeLineEnds(input) : input;
    } else {
        t = MdChars::normalizeLineEnds(input);
        resume = resumeAt_ > 0 && samePrefix(t, text_, checked, grows);
    }
    input_ = input;
    if (!resume) {
        resume_ = State();
        resumeBlocks_ = 0;
        resumeAt_ = 0;
        marks_.clear();
        if (first_ > 0) {
            // What was released is not compared with.
            blocks_.clear();
            first_ = 0;
        }
    }

    // Blocks up to the checkpoint stay; the rest is parsed again and compared
    // with what was there, so the caller learns which blocks changed.
    const size_t kept = resumeBlocks_ - first_;
    Blocks previous(std::make_move_iterator(blocks_.begin() + qMin(kept, blocks_.size())),
                    std::make_move_iterator(blocks_.end()));
    blocks_.resize(qMin(kept, blocks_.size()));

    State s = resume_;
    qsizetype pos = resumeAt_;
    const qsizetype n = t.size();
    qsizetype marked = marks_.empty() ? 0 : marks_.back().at;
    for (qsizetype lf; (lf = t.indexOf(u'\n', pos)) >= 0; pos = lf + 1) {
        parseLine(t, pos, lf, s, blocks_);
        // A mark keeps the state, so none is made while it holds much of a
        // quote: one comes within a piece, once the quote gives its block.
        if (lf + 1 - marked >= kMarkEvery && s.quote.size() < 1024) {
            marked = lf + 1;
            marks_.push_back(Mark{marked, s, first_ + blocks_.size(), marked});
        }
    }
    resume_ = s;
    resumeBlocks_ = first_ + blocks_.size();
    resumeAt_ = pos;
    parseLine(t, pos, n, s, blocks_);
    // A paragraph cut inside the unfinished line: its pieces before the cut
    // stay, and the next update goes on from there.
    if (s.paraStart > pos && s.paraEnd == n && !s.inCode) {
        resume_ = s;
        resume_.midLine = true;
        resumeBlocks_ = first_ + blocks_.size();
        resumeAt_ = s.paraStart;
        // A line of one endless paragraph has no line starts to mark.
        if (resumeAt_ - marked >= kMarkEvery) marks_.push_back(Mark{resumeAt_, resume_, resumeBlocks_, n});
    } else if (s.inCode && resume_.inCode && !mayCloseFence(QStringView(t).sliced(pos))) {
        // A line of code that can no longer close its fence is read on from
        // where it was, not from its start: one endless line of code costs
        // a frame what came.
        resume_ = s;
        resume_.midLine = true;
        resumeAt_ = n;
    }
    finish(t, s, blocks_);
    text_ = t;

    size_t same = kept;
    while (same < blocks_.size() && same - kept < previous.size() && blocks_[same] == previous[same - kept]) ++same;
    unchanged_ = first_ + same;
    return blocks_;
}

void MarkdownParser::release(size_t block) {
    block = std::min(block, resumeBlocks_);
    if (block <= first_) return;
    blocks_.erase(blocks_.begin(), blocks_.begin() + qsizetype(std::min(block - first_, blocks_.size())));
    first_ = block;
}

std::vector<MarkdownBlock> MarkdownParser::read(const QString& text, const Mark& from, const Mark& to) {
    // A mark inside a line is reached reading the text as far as it was
    // when the mark was taken: the blocks before it were decided by that.
    const QString t = to.read > to.at ? SharedText::part(text, 0, std::min(to.read, text.size())) : text;
    Blocks out;
    State s = from.state;
    qsizetype pos = from.at;
    for (qsizetype lf; pos < to.at && (lf = t.indexOf(u'\n', pos)) >= 0; pos = lf + 1) parseLine(t, pos, lf, s, out);
    if (pos < to.at) parseLine(t, pos, t.size(), s, out);
    out.resize(std::min(out.size(), to.block - from.block));
    return out;
}

}  // namespace tavlen
