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
    qsizetype at = 0;  // where the run starts in the source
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
    int bang = -1;     // the text node ending in the "!" of an image, or -1
    qsizetype at = 0;  // where the construct would start: its "[" or "!"
};

// How a link's tail "(destination "title")" reads: whole, not a tail at
// all, or cut off by the end of the text before it could tell.
enum class Tail { link, none, open };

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
    // With `bounds`, the parse notes where its constructs lie instead of
    // making the visible text.
    Parser(QStringView s, Edges edges, Bounds* bounds) : s_(s), n_(s.size()), edges_(edges), bounds_(bounds) {
        if (bounds_) bounds_->settled = n_;
    }

    Text run();

    // Brackets still within reach whose fate a later "]" decided (it took
    // them as text, or a link it closed made them inert): where they start
    // and where that "]" is. What lies past an unsettled place may yet hide
    // that "]", so their fate is as open as that place.
    const std::vector<std::pair<qsizetype, qsizetype>>& decidedLater() const { return decidedLater_; }

private:
    void decideLater(const Bracket& b, qsizetype at) {
        if (bounds_ && b.at + kReach > n_) decidedLater_.push_back({b.at, at});
    }
    void hold(qsizetype from, qsizetype to) {
        if (bounds_ && to - from >= 2) bounds_->held.push_back({from, to});
    }
    // A run of marks [from, to): no cut that would leave a part of it short
    // enough to be markup.
    void holdRun(qsizetype from, qsizetype to, qsizetype longest) {
        if (to - from <= longest) {
            hold(from, to);
        } else {
            hold(from, from + longest + 1);
            hold(to - longest - 1, to);
        }
    }
    void unsettle(qsizetype at) {
        if (bounds_) bounds_->settled = std::min(bounds_->settled, at);
    }
    void pushText(qsizetype from, qsizetype to) {
        if (to > from) nodes_.push_back({int(from), int(to - from), false});
    }
    char32_t before(qsizetype i) const {
        if (i <= 0) return edges_.before;
        if (QChar::isLowSurrogate(s_[i - 1].unicode()) && i >= 2) return MdChars::codePointAt(s_, i - 2);
        return s_[i - 1].unicode();
    }
    char32_t at(qsizetype i) const { return i >= n_ ? edges_.after : MdChars::codePointAt(s_, i); }

    qsizetype codeSpan(qsizetype i);
    qsizetype delimiterRun(qsizetype i);
    qsizetype closeBracket(qsizetype i);
    qsizetype autolink(qsizetype i);
    Tail linkTail(qsizetype p, qsizetype from, qsizetype& end, QStringView& dest) const;
    void processEmphasis(int bottom, bool last = false);
    void removeDelim(int d);
    int addLink(QStringView url);

    QStringView s_;
    qsizetype n_;
    Edges edges_;
    Bounds* bounds_ = nullptr;
    std::vector<Node> nodes_;
    std::vector<Delim> delims_;
    int delimTop_ = -1;
    std::vector<Bracket> brackets_;
    std::vector<Span> styles_;
    std::vector<Span> linkSpans_;
    QStringList links_;
    std::unique_ptr<BacktickRuns> backticks_;
    std::vector<std::pair<qsizetype, qsizetype>> decidedLater_;
};

qsizetype Parser::codeSpan(qsizetype i) {
    qsizetype k = i;
    while (k < n_ && s_[k] == u'`') ++k;
    const qsizetype len = k - i;
    holdRun(i, k, kLongestRun);
    // A run at the end may grow into another length.
    if (k == n_) unsettle(i);
    if (len > kLongestRun) {
        pushText(i, k);
        return k;
    }
    if (!backticks_) backticks_ = std::make_unique<BacktickRuns>(s_);
    const qsizetype close = backticks_->find(len, k);
    // The first closing run decides: a later one is farther still.
    if (close < 0 || close + len - i > kReach) {
        if (close < 0 && i + kReach > n_) unsettle(i);
        pushText(i, k);
        return k;
    }
    if (close + len == n_) unsettle(i);
    hold(i, close + len);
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
    // More than two tildes strike nothing through.
    const qsizetype longest = ch == u'~' ? 2 : kLongestRun;
    holdRun(i, k, longest);
    if (k == n_) unsettle(i);
    if (k - i > longest) {
        pushText(i, k);
        return k;
    }
    const int len = int(k - i);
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
    nodes_.push_back({int(i), int(k - i), false});
    if (canOpen || canClose) {
        Delim d;
        d.node = int(nodes_.size()) - 1;
        d.at = i;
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

// Reads "(destination "title")" at p, for a construct that starts at
// `from`: within its reach. Destinations and titles never contain brackets,
// so the scans of different "](" never overlap and the whole parse stays
// linear.
Tail Parser::linkTail(qsizetype p, qsizetype from, qsizetype& end, QStringView& dest) const {
    const qsizetype n = std::min(n_, from + kReach);
    // Cut off by the end of the text, not by the reach: more text may finish it.
    const Tail cut = n_ < from + kReach ? Tail::open : Tail::none;
    if (p >= n) return cut;
    if (s_[p] != u'(') return Tail::none;
    qsizetype j = p + 1;
    auto skipSpace = [&] {
        while (j < n && (s_[j] == u' ' || s_[j] == u'\t' || s_[j] == u'\n')) ++j;
    };
    skipSpace();
    const qsizetype d0 = j;
    int depth = 0;
    while (j < n) {
        const char16_t c = s_[j].unicode();
        if (c <= u' ' || c == 0x7F) break;
        if (c == u'[' || c == u']') return Tail::none;
        if (c == u'\\' && j + 1 < n && isAsciiPunct(s_[j + 1].unicode()) && s_[j + 1] != u'[' && s_[j + 1] != u']') {
            j += 2;
            continue;
        }
        if (c == u'(') {
            if (++depth > 32) return Tail::none;
        } else if (c == u')') {
            if (depth == 0) break;
            --depth;
        }
        ++j;
    }
    if (j >= n) return cut;
    if (depth != 0) return Tail::none;
    dest = s_.sliced(d0, j - d0);
    if (dest.size() >= 2 && dest.front() == u'<' && dest.back() == u'>') dest = dest.sliced(1, dest.size() - 2);
    const qsizetype afterDest = j;
    skipSpace();
    if (j < n && (s_[j] == u'"' || s_[j] == u'\'') && j > afterDest) {
        const char16_t q = s_[j].unicode();
        ++j;
        while (j < n && s_[j] != q) {
            if (s_[j] == u'[' || s_[j] == u']') return Tail::none;
            j += (s_[j] == u'\\' && j + 1 < n) ? 2 : 1;
        }
        if (j >= n) return cut;
        ++j;
        skipSpace();
    }
    if (j >= n) return cut;
    if (s_[j] != u')') return Tail::none;
    end = j + 1;
    return Tail::link;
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
    const Tail tail = open.active ? linkTail(i + 1, open.at, end, dest) : Tail::none;
    if (tail != Tail::link) {
        if (tail == Tail::open) unsettle(open.at);
        if (open.active) decideLater(open, i);
        pushText(i, i + 1);
        return i + 1;
    }
    hold(open.at, end);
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
    for (auto it = brackets_.rbegin(); it != brackets_.rend() && it->active; ++it) {
        it->active = false;
        decideLater(*it, i);
    }
    return end;
}

qsizetype Parser::autolink(qsizetype i) {
    const qsizetype n = std::min(n_, i + kReach);
    qsizetype j = i + 1;
    while (j < n) {
        const char16_t c = s_[j].unicode();
        if (c == u'>' || c == u'<' || c <= u' ' || c == 0x7F) break;
        ++j;
    }
    if (j >= n && n_ < i + kReach) unsettle(i);
    if (j >= n || s_[j] != u'>' || j == i + 1) {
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
    hold(i, j + 1);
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
// of times. An opener out of a closer's reach ends its search: the ones
// below it are farther still, for every later closer too. The `last` pass,
// at the end of the text, notes the openers a closer yet to come may reach.
void Parser::processEmphasis(int bottom, bool last) {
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
        const qsizetype closerEnd = c.at + c.origLen;
        int opener = c.prev;
        bool found = false;
        while (opener >= 0 && opener != bottom && opener != floor) {
            const Delim& o = delims_[opener];
            if (closerEnd - o.at > kReach) break;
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
        hold(nodes_[o.node].start + nodes_[o.node].len, nodes_[c.node].start);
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
    if (last && bounds_)
        for (int d = delimTop_; d >= 0 && d != bottom; d = delims_[d].prev)
            if (delims_[d].canOpen && delims_[d].len > 0 && delims_[d].at + kReach > n_) unsettle(delims_[d].at);
    // Whatever is left above bottom stays literal text.
    delimTop_ = bottom;
    if (bottom >= 0) delims_[bottom].next = -1;
}

Text Parser::run() {
    // Every markup character may become a node of its own; plain text
    // between them takes one more.
    qsizetype specials = 0;
    for (qsizetype i = 0; i < n_; ++i) specials += isSpecial(s_[i].unicode()) ? 1 : 0;
    if (n_ == 0 || (specials == 0 && bounds_)) return {};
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
            if (i + 1 == n_) unsettle(i);
            ++i;
            continue;
        }
        pushText(textFrom, i);
        switch (c) {
            case u'\\':
                hold(i, i + 2);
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
                // A cut between them would turn an image into a link.
                if (bang >= 0) hold(i - 1, i + 1);
                pushText(i, i + 1);
                brackets_.push_back({int(nodes_.size()) - 1, delimTop_, true, bang, bang >= 0 ? i - 1 : i});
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
    processEmphasis(-1, true);
    if (bounds_) {
        for (const Bracket& b : brackets_)
            if (b.active && b.at + kReach > n_) unsettle(b.at);
        return {};
    }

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

Text parse(QStringView source, Edges edges) {
    // Offsets are kept in 32 bits; no answer comes near that size.
    if (source.size() >= (qsizetype(1) << 30)) return {source.toString(), {{0, source.size(), Plain, -1}}, {}};
    return Parser(source, edges, nullptr).run();
}

Text parse(const MarkdownBlock& block) {
    Edges edges;
    if (block.before) edges.before = block.before;
    if (block.after) edges.after = block.after;
    return parse(block.text, edges);
}

Bounds bounds(QStringView source, Edges edges) {
    Bounds out;
    if (source.size() >= (qsizetype(1) << 30)) {
        out.held.push_back({0, source.size()});
        out.settled = 0;
        return out;
    }
    Parser parser(source, edges, &out);
    parser.run();
    // Constructs come inner ones first; what matters is what they cover.
    std::vector<std::pair<qsizetype, qsizetype>>& held = out.held;
    std::sort(held.begin(), held.end());
    size_t kept = 0;
    for (const auto& h : held) {
        if (kept > 0 && h.first < held[kept - 1].second)
            held[kept - 1].second = std::max(held[kept - 1].second, h.second);
        else
            held[kept++] = h;
    }
    held.resize(kept);
    // What was decided at or past the first unsettled place may be undone
    // with it: a construct around it, a bracket a later "]" decided. Each
    // moves the place back to where it starts, which may bring in more;
    // taken from the latest decision back, one pass finds where it rests.
    std::vector<std::pair<qsizetype, qsizetype>> decided = parser.decidedLater();
    for (const auto& h : held) decided.push_back({h.first, h.second - 1});
    std::sort(decided.begin(), decided.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [from, at] : decided)
        if (at >= out.settled && from < out.settled) out.settled = from;
    return out;
}

bool isOpenable(QStringView url) {
    return url.startsWith(u"http://", Qt::CaseInsensitive) || url.startsWith(u"https://", Qt::CaseInsensitive) ||
           (url.startsWith(u"mailto:", Qt::CaseInsensitive) && url.size() > 7);
}

}  // namespace MarkdownInline

}  // namespace tavlen
