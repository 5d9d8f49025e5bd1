#include "chat/markdown_inline.h"

#include <QChar>
#include <QHash>
#include <algorithm>
#include <array>

#include "chat/md_chars.h"

namespace tavlen {

namespace MarkdownInline {

namespace {

bool isAsciiPunct(char16_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// Characters at which plain text stops and markup may begin.
bool isSpecial(char16_t c) {
    switch (c) {
        case u'\\':
        case u'`':
        case u'*':
        case u'_':
        case u'~':
        case u'[':
        case u']':
        case u'<':
            return true;
        default:
            return false;
    }
}

bool isPunctuation(char32_t cp) {
    if (cp < 0x80) return isAsciiPunct(char16_t(cp));
    return QChar::isPunct(cp) || QChar::isSymbol(cp);
}

// A piece of the visible text: a slice of the source.
struct Node {
    int start = 0;
    int len = 0;
    bool code = false;
};

// An emphasis delimiter run still waiting for its partner, in a doubly
// linked stack threaded through a vector.
struct Delim {
    int node = -1;
    char16_t ch = 0;
    int len = 0;
    int origLen = 0;
    bool canOpen = false;
    bool canClose = false;
    int prev = -1;
    int next = -1;
};

struct Bracket {
    int node = -1;
    int delimBelow = -1;  // the delimiter on top of the stack when "[" was seen
    bool active = true;
    int bang = -1;  // the text node ending in the "!" of an image, or -1
};

struct Span {
    int from = 0;  // first node inside
    int to = 0;    // one past the last node inside
    int what = 0;  // a Style bit, or for links the link index
};

// Maximal runs of backticks, by length, for finding code span closers in
// one forward sweep.
class BacktickRuns {
public:
    explicit BacktickRuns(QStringView s) {
        for (qsizetype i = 0; i < s.size();) {
            if (s[i] != u'`') {
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < s.size() && s[j] == u'`') ++j;
            byLength_[j - i].starts.push_back(i);
            i = j;
        }
    }
    // The start of the first run of exactly `len` backticks at or after
    // `from`, or -1. Calls come with growing `from`, so each list is walked once.
    qsizetype find(qsizetype len, qsizetype from) {
        auto it = byLength_.find(len);
        if (it == byLength_.end()) return -1;
        Runs& r = it.value();
        while (r.cursor < r.starts.size() && r.starts[r.cursor] < from) ++r.cursor;
        return r.cursor < r.starts.size() ? r.starts[r.cursor] : -1;
    }

private:
    struct Runs {
        std::vector<qsizetype> starts;
        size_t cursor = 0;
    };
    QHash<qsizetype, Runs> byLength_;
};

class Parser {
public:
    explicit Parser(QStringView s) : s_(s), n_(s.size()) {}

    Text run();

private:
    void pushText(qsizetype from, qsizetype to) {
        if (to > from) nodes_.push_back({int(from), int(to - from), false});
    }
    char32_t before(qsizetype i) const {
        if (i <= 0) return u'\n';
        if (QChar::isLowSurrogate(s_[i - 1].unicode()) && i >= 2) return MdChars::codePointAt(s_, i - 2);
        return s_[i - 1].unicode();
    }
    char32_t at(qsizetype i) const { return i >= n_ ? U'\n' : MdChars::codePointAt(s_, i); }

    qsizetype codeSpan(qsizetype i);
    qsizetype delimiterRun(qsizetype i);
    qsizetype closeBracket(qsizetype i);
    qsizetype autolink(qsizetype i);
    bool linkTail(qsizetype p, qsizetype& end, QStringView& dest) const;
    void processEmphasis(int bottom);
    void removeDelim(int d);
    int addLink(QStringView url);

    QStringView s_;
    qsizetype n_;
    std::vector<Node> nodes_;
    std::vector<Delim> delims_;
    int delimTop_ = -1;
    std::vector<Bracket> brackets_;
    std::vector<Span> styles_;
    std::vector<Span> linkSpans_;
    QStringList links_;
    std::unique_ptr<BacktickRuns> backticks_;
};

qsizetype Parser::codeSpan(qsizetype i) {
    qsizetype k = i;
    while (k < n_ && s_[k] == u'`') ++k;
    const qsizetype len = k - i;
    if (!backticks_) backticks_ = std::make_unique<BacktickRuns>(s_);
    const qsizetype close = backticks_->find(len, k);
    if (close < 0) {
        pushText(i, k);
        return k;
    }
    qsizetype a = k, b = close;
    // One space on each side is padding when both are there and the span
    // is not only spaces.
    if (b - a >= 2 && s_[a] == u' ' && s_[b - 1] == u' ') {
        bool allSpaces = true;
        for (qsizetype x = a; x < b && allSpaces; ++x) allSpaces = s_[x] == u' ';
        if (!allSpaces) {
            ++a;
            --b;
        }
    }
    if (b > a) nodes_.push_back({int(a), int(b - a), true});
    return close + len;
}

qsizetype Parser::delimiterRun(qsizetype i) {
    const char16_t ch = s_[i].unicode();
    qsizetype k = i;
    while (k < n_ && s_[k] == ch) ++k;
    const int len = int(qMin<qsizetype>(k - i, 1 << 30));
    const char32_t prev = before(i), next = at(k);
    const bool prevSpace = MdChars::isSpaceOrBreak(prev), nextSpace = MdChars::isSpaceOrBreak(next);
    const bool prevPunct = isPunctuation(prev), nextPunct = isPunctuation(next);
    const bool left = !nextSpace && (!nextPunct || prevSpace || prevPunct);
    const bool right = !prevSpace && (!prevPunct || nextSpace || nextPunct);
    bool canOpen = left, canClose = right;
    if (ch == u'_') {
        canOpen = left && (!right || prevPunct);
        canClose = right && (!left || nextPunct);
    }
    if (ch == u'~' && len > 2) canOpen = canClose = false;
    nodes_.push_back({int(i), int(k - i), false});
    if (canOpen || canClose) {
        Delim d;
        d.node = int(nodes_.size()) - 1;
        d.ch = ch;
        d.len = d.origLen = len;
        d.canOpen = canOpen;
        d.canClose = canClose;
        d.prev = delimTop_;
        delims_.push_back(d);
        const int id = int(delims_.size()) - 1;
        if (delimTop_ >= 0) delims_[delimTop_].next = id;
        delimTop_ = id;
    }
    return k;
}

// Reads "(destination "title")" at p. Destinations and titles never contain
// brackets, so the scans of different "](" never overlap and the whole parse
// stays linear.
bool Parser::linkTail(qsizetype p, qsizetype& end, QStringView& dest) const {
    if (p >= n_ || s_[p] != u'(') return false;
    qsizetype j = p + 1;
    auto skipSpace = [&] {
        while (j < n_ && (s_[j] == u' ' || s_[j] == u'\t' || s_[j] == u'\n')) ++j;
    };
    skipSpace();
    const qsizetype d0 = j;
    int depth = 0;
    while (j < n_) {
        const char16_t c = s_[j].unicode();
        if (c <= u' ' || c == 0x7F) break;
        if (c == u'[' || c == u']') return false;
        if (c == u'\\' && j + 1 < n_ && isAsciiPunct(s_[j + 1].unicode()) && s_[j + 1] != u'[' && s_[j + 1] != u']') {
            j += 2;
            continue;
        }
        if (c == u'(') {
            if (++depth > 32) return false;
        } else if (c == u')') {
            if (depth == 0) break;
            --depth;
        }
        ++j;
    }
    if (depth != 0) return false;
    dest = s_.sliced(d0, j - d0);
    if (dest.size() >= 2 && dest.front() == u'<' && dest.back() == u'>') dest = dest.sliced(1, dest.size() - 2);
    const qsizetype afterDest = j;
    skipSpace();
    if (j < n_ && (s_[j] == u'"' || s_[j] == u'\'') && j > afterDest) {
        const char16_t q = s_[j].unicode();
        ++j;
        while (j < n_ && s_[j] != q) {
            if (s_[j] == u'[' || s_[j] == u']') return false;
            j += (s_[j] == u'\\' && j + 1 < n_) ? 2 : 1;
        }
        if (j >= n_) return false;
        ++j;
        skipSpace();
    }
    if (j >= n_ || s_[j] != u')') return false;
    end = j + 1;
    return true;
}

int Parser::addLink(QStringView url) {
    if (!isOpenable(url)) return -1;
    links_.push_back(url.toString());
    return int(links_.size()) - 1;
}

qsizetype Parser::closeBracket(qsizetype i) {
    if (brackets_.empty()) {
        pushText(i, i + 1);
        return i + 1;
    }
    const Bracket open = brackets_.back();
    brackets_.pop_back();
    qsizetype end = 0;
    QStringView dest;
    if (!open.active || !linkTail(i + 1, end, dest)) {
        pushText(i, i + 1);
        return i + 1;
    }
    processEmphasis(open.delimBelow);
    nodes_[open.node].len = 0;  // the "[" itself is markup
    if (open.bang >= 0) {
        // An image is never loaded or opened: its alt text shows as plain
        // text, and the address is dropped.
        nodes_[open.bang].len -= 1;
        return end;
    }
    const int link = addLink(dest);
    if (link >= 0) linkSpans_.push_back({open.node + 1, int(nodes_.size()), link});
    // Links do not nest: brackets opened before this link can no longer
    // form one. The walk stops at the first inactive bracket, which already
    // had its earlier neighbours switched off, so each bracket is visited once.
    for (auto it = brackets_.rbegin(); it != brackets_.rend() && it->active; ++it) it->active = false;
    return end;
}

qsizetype Parser::autolink(qsizetype i) {
    qsizetype j = i + 1;
    while (j < n_) {
        const char16_t c = s_[j].unicode();
        if (c == u'>' || c == u'<' || c <= u' ' || c == 0x7F) break;
        ++j;
    }
    if (j >= n_ || s_[j] != u'>' || j == i + 1) {
        pushText(i, i + 1);
        return i + 1;
    }
    const QStringView inner = s_.sliced(i + 1, j - i - 1);
    QString url;
    const qsizetype colon = inner.indexOf(u':');
    if (colon >= 2) {
        url = inner.toString();
    } else if (colon < 0 && inner.indexOf(u'@') > 0 && inner.indexOf(u'@') < inner.size() - 1) {
        url = QStringLiteral("mailto:") + inner.toString();
    }
    if (url.isEmpty() || !isOpenable(url)) {
        pushText(i, i + 1);
        return i + 1;
    }
    links_.push_back(url);
    nodes_.push_back({int(i + 1), int(j - i - 1), false});
    const int node = int(nodes_.size()) - 1;
    linkSpans_.push_back({node, node + 1, int(links_.size()) - 1});
    return j + 1;
}

void Parser::removeDelim(int d) {
    Delim& x = delims_[d];
    if (x.prev >= 0) delims_[x.prev].next = x.next;
    if (x.next >= 0) delims_[x.next].prev = x.prev;
    if (delimTop_ == d) delimTop_ = x.prev;
}

// CommonMark's emphasis pass over the delimiters above `bottom`, with its
// "openers bottom" memory so that each opener is looked at a bounded number
// of times.
void Parser::processEmphasis(int bottom) {
    std::array<int, 3 * 2 * 3> openersBottom;
    openersBottom.fill(bottom);
    auto slot = [](const Delim& d) {
        const int c = d.ch == u'*' ? 0 : d.ch == u'_' ? 1 : 2;
        const int l = d.ch == u'~' ? d.len % 3 : d.origLen % 3;
        return (c * 2 + (d.canOpen ? 1 : 0)) * 3 + l;
    };

    // The first delimiter above bottom.
    int closer = delimTop_ == bottom ? -1 : delimTop_;
    while (closer >= 0 && delims_[closer].prev != bottom) closer = delims_[closer].prev;

    while (closer >= 0) {
        Delim& c = delims_[closer];
        if (!c.canClose) {
            closer = c.next;
            continue;
        }
        const int floor = openersBottom[slot(c)];
        int opener = c.prev;
        bool found = false;
        while (opener >= 0 && opener != bottom && opener != floor) {
            const Delim& o = delims_[opener];
            if (o.ch == c.ch && o.canOpen) {
                if (c.ch == u'~') {
                    found = o.len == c.len;
                } else {
                    const bool ruleOfThree = (o.canClose || c.canOpen) && (o.origLen + c.origLen) % 3 == 0 &&
                                             !(o.origLen % 3 == 0 && c.origLen % 3 == 0);
                    found = !ruleOfThree;
                }
                if (found) break;
            }
            opener = o.prev;
        }
        if (!found) {
            openersBottom[slot(c)] = c.prev;
            const int next = c.next;
            if (!c.canOpen) removeDelim(closer);
            closer = next;
            continue;
        }
        Delim& o = delims_[opener];
        const int use = c.ch == u'~' ? c.len : (c.len >= 2 && o.len >= 2 ? 2 : 1);
        const int style = c.ch == u'~' ? Strike : use == 2 ? Strong : Emphasis;
        o.len -= use;
        nodes_[o.node].len -= use;
        c.len -= use;
        nodes_[c.node].start += use;
        nodes_[c.node].len -= use;
        styles_.push_back({o.node + 1, c.node, style});
        // Delimiters between the pair can no longer match anything.
        o.next = closer;
        c.prev = opener;
        if (o.len == 0) removeDelim(opener);
        if (c.len == 0) {
            const int next = c.next;
            removeDelim(closer);
            closer = next;
        }
    }
    // Whatever is left above bottom stays literal text.
    delimTop_ = bottom;
    if (bottom >= 0) delims_[bottom].next = -1;
}

Text Parser::run() {
    // Every markup character may become a node of its own; plain text
    // between them takes one more.
    qsizetype specials = 0;
    for (qsizetype i = 0; i < n_; ++i) specials += isSpecial(s_[i].unicode()) ? 1 : 0;
    if (n_ == 0) return {};
    if (specials == 0) return {s_.toString(), {{0, n_, Plain, -1}}, {}};
    nodes_.reserve(2 * specials + 1);
    qsizetype textFrom = 0;
    qsizetype i = 0;
    while (i < n_) {
        const char16_t c = s_[i].unicode();
        if (!isSpecial(c)) {
            ++i;
            continue;
        }
        if (c == u'\\' && !(i + 1 < n_ && isAsciiPunct(s_[i + 1].unicode()))) {
            ++i;
            continue;
        }
        pushText(textFrom, i);
        switch (c) {
            case u'\\':
                pushText(i + 1, i + 2);
                i += 2;
                break;
            case u'`':
                i = codeSpan(i);
                break;
            case u'*':
            case u'_':
            case u'~':
                i = delimiterRun(i);
                break;
            case u'[': {
                // "![" opens an image: its "!" is the last character of the
                // text node just before, unless a backslash escaped it.
                int bang = -1;
                if (!nodes_.empty()) {
                    const Node& prev = nodes_.back();
                    const bool escaped = prev.len == 1 && prev.start > 0 && s_[prev.start - 1] == u'\\';
                    if (!prev.code && prev.start + prev.len == i && s_[i - 1] == u'!' && !escaped)
                        bang = int(nodes_.size()) - 1;
                }
                pushText(i, i + 1);
                brackets_.push_back({int(nodes_.size()) - 1, delimTop_, true, bang});
                ++i;
                break;
            }
            case u']':
                i = closeBracket(i);
                break;
            case u'<':
                i = autolink(i);
                break;
        }
        textFrom = i;
    }
    pushText(textFrom, n_);
    processEmphasis(-1);

    // Turn the nested spans into per-node counts with one sweep.
    const int count = int(nodes_.size());
    struct Marks {
        int strong = 0, emph = 0, strike = 0, link = -1;
    };
    std::vector<Marks> marks;
    if (!styles_.empty() || !linkSpans_.empty()) {
        marks.resize(count + 1);
        for (const Span& sp : styles_) {
            if (sp.from >= sp.to) continue;
            int Marks::*field = sp.what == Strong     ? &Marks::strong
                                : sp.what == Emphasis ? &Marks::emph
                                                      : &Marks::strike;
            ++(marks[sp.from].*field);
            --(marks[sp.to].*field);
        }
        for (const Span& sp : linkSpans_)
            for (int k = sp.from; k < sp.to; ++k) marks[k].link = sp.what;
    }

    Text out;
    out.links = links_;
    qsizetype total = 0;
    for (const Node& nd : nodes_) total += nd.len;
    out.text.reserve(total);
    int st = 0, em = 0, sk = 0;
    for (int k = 0; k < count; ++k) {
        int link = -1;
        if (!marks.empty()) {
            st += marks[k].strong;
            em += marks[k].emph;
            sk += marks[k].strike;
            link = marks[k].link;
        }
        const Node& nd = nodes_[k];
        if (nd.len <= 0) continue;
        quint8 style = Plain;
        if (nd.code) style |= Code;
        if (st > 0) style |= Strong;
        if (em > 0) style |= Emphasis;
        if (sk > 0) style |= Strike;
        const qsizetype at = out.text.size();
        out.text += s_.sliced(nd.start, nd.len);
        if (!out.runs.empty() && out.runs.back().style == style && out.runs.back().link == link)
            out.runs.back().length += nd.len;
        else
            out.runs.push_back({at, nd.len, style, link});
    }
    return out;
}

}  // namespace

QString Text::linkAt(qsizetype pos) const {
    auto it = std::upper_bound(runs.begin(), runs.end(), pos, [](qsizetype p, const Run& r) { return p < r.start; });
    if (it == runs.begin()) return {};
    --it;
    if (pos >= it->start + it->length || it->link < 0 || it->link >= links.size()) return {};
    return links.at(it->link);
}

Text parse(QStringView source) {
    // Offsets are kept in 32 bits; no answer comes near that size.
    if (source.size() >= (qsizetype(1) << 30)) return {source.toString(), {{0, source.size(), Plain, -1}}, {}};
    return Parser(source).run();
}

bool isOpenable(QStringView url) {
    return url.startsWith(u"http://", Qt::CaseInsensitive) || url.startsWith(u"https://", Qt::CaseInsensitive) ||
           (url.startsWith(u"mailto:", Qt::CaseInsensitive) && url.size() > 7);
}

}  // namespace MarkdownInline

}  // namespace tavlen
