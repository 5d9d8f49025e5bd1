#include "chat/markdown_parser.h"

#include <algorithm>

#include "chat/md_chars.h"

namespace tavlen {

namespace {

using Blocks = std::vector<MarkdownBlock>;
using State = MarkdownParser::State;

const QString kBulletMarker = QStringLiteral("\u2022");

// Emits the pending paragraph (if any); the pending quote stays.
void flushPara(const QString& t, State& s, Blocks& out) {
    if (s.paraStart < 0) return;
    const QStringView v = MdChars::trimmedSpacesAndBreaks(QStringView(t).sliced(s.paraStart, s.paraEnd - s.paraStart));
    if (!v.isEmpty()) out.push_back(MarkdownBlock::para(v.toString(), s.follows));
    s.paraStart = s.paraEnd = -1;
    s.follows = false;
}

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

// Cuts the pending paragraph, while it reaches more than two pieces before
// `end`, at the first space or line feed a piece on (or, in a word longer
// than a piece, between two characters), and emits what is before the cut.
void cutLongPara(const QString& t, State& s, Blocks& out, qsizetype end) {
    constexpr qsizetype kPiece = MarkdownParser::kPiece;
    while (s.paraStart >= 0 && end - s.paraStart > 2 * kPiece) {
        const qsizetype from = s.paraStart + kPiece;
        const qsizetype limit = from + kPiece / 2;
        qsizetype cut = from;
        while (cut < limit && t[cut] != u' ' && t[cut] != u'\n') ++cut;
        qsizetype next = cut + 1;
        s.decided = std::max(s.decided, std::min(cut + 1, limit));
        if (cut == limit) {
            cut = from;
            while (cut > s.paraStart + 1 && joined(t, cut)) --cut;
            next = cut;
        }
        const QStringView v = MdChars::trimmedSpacesAndBreaks(QStringView(t).sliced(s.paraStart, cut - s.paraStart));
        if (!v.isEmpty()) {
            out.push_back(MarkdownBlock::para(v.toString(), s.follows));
            s.follows = true;
        }
        s.paraStart = next;
    }
}

void flush(const QString& t, State& s, Blocks& out) {
    flushPara(t, s, out);
    if (s.quoteLines > 0) {
        const QStringView v = MdChars::trimmedSpacesAndBreaks(s.quote);
        if (!v.isEmpty()) out.push_back(MarkdownBlock::quote(v.toString()));
        s.quote.clear();
        s.quoteLines = 0;
    }
}

QString codeText(const QString& t, const State& s) {
    return s.codeStart < 0 ? QString() : t.sliced(s.codeStart, s.codeEnd - s.codeStart);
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
    if (s.midLine) {
        s.midLine = false;
        s.paraEnd = e;
        cutLongPara(t, s, out, e);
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
            out.push_back(MarkdownBlock::heading(line.sliced(h + 1).toString(), int(h)));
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
        return;
    }
    if (line.startsWith(u"- ") || line.startsWith(u"* ") || line.startsWith(u"+ ")) {
        flush(t, s, out);
        out.push_back(MarkdownBlock::bullet(line.sliced(2).toString(), int(indentOf(raw) / 2), kBulletMarker));
        return;
    }
    if (const qsizetype dot = numberedDot(line); dot > 0) {
        flush(t, s, out);
        out.push_back(MarkdownBlock::bullet(line.sliced(dot + 2).toString(), int(indentOf(raw) / 2),
                                            line.first(dot + 1).toString()));
        return;
    }
    if (!line.isEmpty()) {
        if (s.quoteLines > 0) flush(t, s, out);
        if (s.paraStart < 0) s.paraStart = b;
        s.paraEnd = e;
        cutLongPara(t, s, out, e);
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
    }

    // Blocks up to the checkpoint stay; the rest is parsed again and compared
    // with what was there, so the caller learns which blocks changed.
    const size_t kept = resumeBlocks_;
    Blocks previous(std::make_move_iterator(blocks_.begin() + qMin(kept, blocks_.size())),
                    std::make_move_iterator(blocks_.end()));
    blocks_.resize(qMin(kept, blocks_.size()));

    State s = resume_;
    qsizetype pos = resumeAt_;
    const qsizetype n = t.size();
    for (qsizetype lf; (lf = t.indexOf(u'\n', pos)) >= 0; pos = lf + 1) parseLine(t, pos, lf, s, blocks_);
    resume_ = s;
    resumeBlocks_ = blocks_.size();
    resumeAt_ = pos;
    parseLine(t, pos, n, s, blocks_);
    // A paragraph cut inside the unfinished line: its pieces before the cut
    // stay, and the next update goes on from there.
    if (s.paraStart > pos && s.paraEnd == n && !s.inCode) {
        resume_ = s;
        resume_.midLine = true;
        resumeBlocks_ = blocks_.size();
        resumeAt_ = s.paraStart;
    }
    finish(t, s, blocks_);
    text_ = t;

    size_t same = kept;
    while (same < blocks_.size() && same - kept < previous.size() && blocks_[same] == previous[same - kept]) ++same;
    unchanged_ = same;
    return blocks_;
}

}  // namespace tavlen
