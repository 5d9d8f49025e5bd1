#include "chat/markdown_document.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "chat/code_block.h"
#include "chat/markdown_inline.h"
#include "chat/md_chars.h"
#include "design/md_text_flow.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/theme.h"

namespace tavlen {

struct MarkdownDocument::Item {
    MarkdownBlock block;
    qreal indent = 0;   // a paragraph that follows a list item: that item's text edge
    MarkdownInline::Text inl;
    MdTextFlow text;
    MdTextFlow marker;
    std::unique_ptr<CodeBlockLayout> code;
    qreal scroll = 0;
    qreal top = 0;      // top of the block's content
    qreal height = 0;   // height of the block's content
    qreal textX = 0;    // where the text layout starts
    qreal markerX = 0;  // where the marker text starts (right-aligned in its box)
    bool laid = false;  // false while the height is an estimate
    size_t waiting = 0; // blocks up to this one (itself included) not laid out
    int breaks = -1;    // line feeds of the shown text, once counted
    bool open = false;  // the last block, which may still grow
};

// What a stretch's height is estimated from while it is let go: the parts
// that do not depend on the width (spacing, rules, code cards), and the
// text that wraps.
struct Summary {
    qreal fixed = 0;
    qsizetype textChars = 0;
    qsizetype textLines = 0;
    qsizetype textBlocks = 0;
};

struct MarkdownDocument::Stretch {
    size_t first = 0;           // the number of its first block
    size_t count = 0;           // its blocks (the open one: as many as it holds)
    MarkdownParser::Mark mark;  // where its blocks are read from again
    MarkdownParser::Mark next;  // where the next one's are
    qreal top = 0;              // the bottom of the one before
    qreal height = 0;           // to its last block's bottom (a rule's padding included)
    bool laid = false;          // let go with every block laid out at the width
    size_t waitingUpTo = 0;     // blocks waiting for their layout up to its end
    Summary sum;
    std::vector<std::unique_ptr<Item>> items;  // while held: one per block
    std::map<size_t, qreal> scrolls;           // its code blocks scrolled sideways, while let go
    quint64 used = 0;
    bool held() const { return items.size() == count; }
    // The stretch the open one `open` closes at mark `m`, without its blocks.
    static Stretch closedAt(const Stretch& open, const MarkdownParser::Mark& m) {
        Stretch done;
        done.first = open.first;
        done.count = m.block - open.first;
        done.mark = open.mark;
        done.next = m;
        return done;
    }
};

namespace {

qreal headingGrowth(int level) {
    return level == 1 ? 6 : level == 2 ? 3 : 1;
}

QList<QTextLayout::FormatRange> inlineFormats(const MarkdownInline::Text& t, qreal size) {
    QList<QTextLayout::FormatRange> out;
    for (const MarkdownInline::Run& r : t.runs) {
        if (r.style == MarkdownInline::Plain && r.link < 0) continue;
        QTextCharFormat f;
        if (r.style & MarkdownInline::Code) {
            f.setFont(Font::mono(size * 0.875), QTextCharFormat::FontPropertiesAll);
            f.setBackground(T::surface2());
        } else if (r.style & MarkdownInline::Strong) {
            // Strong text keeps the body size, in a heading too.
            f.setFont(Font::inter(size, QFont::DemiBold), QTextCharFormat::FontPropertiesAll);
        }
        if (r.style & MarkdownInline::Emphasis) f.setFontItalic(true);
        if (r.style & MarkdownInline::Strike) f.setFontStrikeOut(true);
        if (r.link >= 0) f.setForeground(T::link());
        QTextLayout::FormatRange range;
        range.start = int(r.start);
        range.length = int(r.length);
        range.format = f;
        out.append(range);
    }
    return out;
}

}  // namespace

MarkdownDocument::MarkdownDocument(qreal size) : size_(size), dark_(Theme::dark()) {}

MarkdownDocument::~MarkdownDocument() = default;

namespace {

// The blocks' spacing as `place` stacks them: what comes before block
// number `index`, and after it.
qreal spaceBefore(const MarkdownBlock& b, size_t index, qreal size) {
    qreal y = 0;
    if (index > 0) y += b.follows ? 0.45 * size : MarkdownDocument::kBlockSpacing;
    if (b.kind == MarkdownBlock::Kind::bullet) y -= MarkdownDocument::kBulletPull;
    if (b.kind == MarkdownBlock::Kind::heading) y += MarkdownDocument::kHeadingTop;
    if (b.kind == MarkdownBlock::Kind::rule) y += MarkdownDocument::kRulePadding;
    return y;
}

qreal spaceAfter(const MarkdownBlock& b) {
    return b.kind == MarkdownBlock::Kind::rule ? MarkdownDocument::kRulePadding : 0;
}

bool textKind(MarkdownBlock::Kind k) {
    return k != MarkdownBlock::Kind::code && k != MarkdownBlock::Kind::rule;
}

void summarize(Summary& sum, const MarkdownBlock& b, size_t index, qreal size, qreal codeLine) {
    sum.fixed += spaceBefore(b, index, size) + spaceAfter(b);
    switch (b.kind) {
        case MarkdownBlock::Kind::rule:
            sum.fixed += 1;
            break;
        case MarkdownBlock::Kind::code: {
            const qreal lines = b.text.count(QLatin1Char('\n')) + 1;
            sum.fixed += CodeBlockLayout::kHeaderHeight + 2 * CodeBlockLayout::kPadding + lines * codeLine +
                         (lines - 1) * CodeBlockLayout::kLineSpacing;
            break;
        }
        default:
            sum.textChars += b.text.size();
            sum.textLines += b.text.count(QLatin1Char('\n')) + 1;
            ++sum.textBlocks;
            break;
    }
}

}  // namespace

const QFontMetricsF& MarkdownDocument::metrics(int key) const {
    // Font metrics are measured once per font: a long answer estimates
    // tens of thousands of blocks.
    auto found = metrics_.find(key);
    if (found != metrics_.end()) return found->second;
    QFont font;
    if (key < 0) {
        font = Font::mono(CodeBlockLayout::kCodeSize);
    } else if (key == 0) {
        font = Font::inter(size_);
    } else {
        font = Font::inter(size_ + headingGrowth(key), QFont::DemiBold);
    }
    return metrics_.emplace(key, QFontMetricsF(font)).first->second;
}

void MarkdownDocument::layoutItem(Item& item) const {
    const MarkdownBlock& b = item.block;
    const qreal spacing = 0.45 * size_;
    item.textX = 0;
    switch (b.kind) {
        case MarkdownBlock::Kind::para:
            item.textX = item.indent;
            item.height = item.text.layout(item.inl.text, Font::inter(size_), inlineFormats(item.inl, size_),
                                           width_ - item.textX, spacing, !item.open);
            break;
        case MarkdownBlock::Kind::heading: {
            QFont font = Font::inter(size_ + headingGrowth(b.level), QFont::DemiBold);
            font.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
            item.height = item.text.layout(item.inl.text, font, inlineFormats(item.inl, size_), width_, 0, !item.open);
            break;
        }
        case MarkdownBlock::Kind::bullet: {
            const qreal indent = kBulletIndentStep * b.level + kBulletIndent;
            const qreal markerHeight = item.marker.layout(b.marker, Font::inter(size_), {}, 1e6, 0);
            const qreal natural = item.marker.firstLineWidth();
            const qreal box = std::max(kMarkerMinWidth, natural);
            item.markerX = indent + box - natural;
            item.textX = indent + box + kMarkerSpacing;
            const qreal textHeight = item.text.layout(item.inl.text, Font::inter(size_), inlineFormats(item.inl, size_),
                                                      width_ - item.textX, spacing, !item.open);
            item.height = std::max(markerHeight, textHeight);
            break;
        }
        case MarkdownBlock::Kind::quote:
            item.textX = kQuoteBar + kQuoteSpacing;
            item.height = item.text.layout(item.inl.text, Font::inter(size_), inlineFormats(item.inl, size_),
                                           width_ - item.textX, spacing, !item.open);
            break;
        case MarkdownBlock::Kind::rule:
            item.height = 1;
            break;
        case MarkdownBlock::Kind::code:
            if (!item.code) item.code = std::make_unique<CodeBlockLayout>();
            item.code->set(b.text, b.lang);
            item.height = item.code->height();
            item.scroll = std::clamp<qreal>(item.scroll, 0, item.code->maxScroll(width_));
            break;
    }
    item.laid = true;
}

void MarkdownDocument::estimateItem(Item& item) const {
    const MarkdownBlock& b = item.block;
    item.laid = false;
    if (b.kind == MarkdownBlock::Kind::rule) {
        layoutItem(item);
        return;
    }
    if (b.kind == MarkdownBlock::Kind::code) {
        if (item.breaks < 0) item.breaks = int(b.text.count(QLatin1Char('\n')));
        const qreal lines = item.breaks + 1;
        item.height = CodeBlockLayout::kHeaderHeight + 2 * CodeBlockLayout::kPadding + lines * metrics(-1).height() +
                      (lines - 1) * CodeBlockLayout::kLineSpacing;
        return;
    }
    // Lines of average characters at the width, one more for every hard
    // break; what the layout finds later corrects it.
    const bool heading = b.kind == MarkdownBlock::Kind::heading;
    const QFontMetricsF& fm = metrics(heading ? b.level : 0);
    const qreal spacing = heading ? 0 : 0.45 * size_;
    item.textX = b.kind == MarkdownBlock::Kind::bullet
                     ? kBulletIndentStep * b.level + kBulletIndent + kMarkerMinWidth + kMarkerSpacing
                 : b.kind == MarkdownBlock::Kind::quote ? kQuoteBar + kQuoteSpacing
                 : b.kind == MarkdownBlock::Kind::para  ? item.indent
                                                        : 0;
    const qreal avail = std::max<qreal>(40, width_ - item.textX);
    if (item.breaks < 0) item.breaks = int(item.inl.text.count(QLatin1Char('\n')));
    const qreal lines = item.breaks + 1 + std::floor(item.inl.text.size() * fm.averageCharWidth() / avail);
    item.height = lines * fm.height() + (lines - 1) * spacing;
}

qreal MarkdownDocument::estimate(const Stretch& s) const {
    const QFontMetricsF& fm = metrics(0);
    const qreal spacing = 0.45 * size_;
    const qreal avail = std::max<qreal>(40, width_);
    const qreal lines = std::max<qreal>(
        s.sum.textBlocks, s.sum.textLines + s.sum.textChars * fm.averageCharWidth() / avail - 0.5 * s.sum.textBlocks);
    return s.sum.fixed + lines * (fm.height() + spacing) - s.sum.textBlocks * spacing;
}

void MarkdownDocument::layOutOrEstimate(Item& item, bool last) {
    if (deferring() && !last) return estimateItem(item);
    layoutItem(item);
    ++relaid_;
}

void MarkdownDocument::close(Item& item) {
    // The growing end, now followed by another block, is laid out once more
    // (to the same height) so that its pieces keep its characters once.
    if (!item.open || !item.laid || !textKind(item.block.kind)) {
        item.open = false;
        return;
    }
    item.open = false;
    layoutItem(item);
    ++relaid_;
}

// ---- The text ---------------------------------------------------------------

namespace {
// How much of a long text is read at once when the document takes it whole.
constexpr qsizetype kStep = 1 << 16;
}  // namespace

QString MarkdownDocument::Source::input(const QString& text, qsizetype n, bool grows) {
    n = std::clamp<qsizetype>(n, 0, text.size());
    // The text it holds, as a view asks on every painting: nothing to read.
    if (text.constData() == given.constData() && text.size() == given.size() && n == length)
        return crs ? normal.text() : SharedText::part(text, 0, n);
    // What was read before is taken as it was when the text still holds it:
    // the same characters it was read from (only ever added to), or a text
    // that only grows and holds its last piece, as the parser compares; any
    // other text is compared whole. A stopped answer revealed on is read
    // on too: its line feeds made again on every frame, in a buffer of
    // their own, sent the parser back to its last mark and the blocks from
    // there to be laid out again.
    bool continues = n >= length && text.size() >= length;
    if (continues && text.constData() != given.constData()) {
        const qsizetype from = grows ? std::max<qsizetype>(0, length - MarkdownParser::kPiece) : 0;
        continues = QStringView(text).sliced(from, length - from) == QStringView(given).sliced(from, length - from);
    }
    if (!continues) {
        scanned = 0;
        crs = false;
        normal.clear();
        normalFrom = 0;
        lastCr = false;
    }
    given = text;
    length = n;
    if (!crs) {
        const qsizetype cr = QStringView(text).sliced(scanned, n - scanned).indexOf(u'\r');
        if (cr < 0) {
            scanned = n;
            return SharedText::part(text, 0, n);
        }
        crs = true;
    }
    // Line feeds only, a CR LF pair as one; what is added is only the new
    // part, and a CR at its end becomes a line feed the LF after it joins.
    const QStringView add = QStringView(text).sliced(normalFrom, n - normalFrom);
    qsizetype run = 0;
    for (qsizetype i = 0; i < add.size(); ++i) {
        const char16_t c = add[i].unicode();
        if (c != u'\r' && !(c == u'\n' && lastCr)) {
            lastCr = false;
            continue;
        }
        normal.append(add.sliced(run, i - run));
        if (c == u'\r') normal.append(u"\n");
        lastCr = c == u'\r';
        run = i + 1;
    }
    normal.append(add.sliced(run));
    normalFrom = n;
    return normal.text();
}

void MarkdownDocument::setText(const QString& text, qsizetype length, bool grows) {
    if (Theme::dark() != dark_) themeChanged();
    const QString input = source_.input(text, length, grows);
    // The same text again, as a view asks on every painting, costs nothing.
    if (parser_.holds(input) && !stretches_.empty() && (pending_ == 0 || deferring())) {
        relaid_ = 0;
        return;
    }
    // A long way at once (a whole answer shown, the reveal far behind) is
    // read a step at a time, so that only a few stretches' blocks are held
    // on the way, and one endless line is marked as it is read.
    // The parser goes on from what it read when the text grows from it, or
    // holds it in the same buffer (a buffer shared is never written).
    const qsizetype read = parser_.text().size();
    const bool continues =
        read > 0 && input.size() >= read && (grows || input.constData() == parser_.text().constData());
    if (deferred_ && input.size() > kDeferChars && input.size() - (continues ? read : 0) > 2 * kStep) {
        for (qsizetype at = (continues ? read : 0) + kStep; at + kStep < input.size(); at += kStep)
            absorb(SharedText::part(input, 0, at), continues || at > kStep);
        grows = true;
    }
    absorb(input, grows);
}

void MarkdownDocument::absorb(const QString& input, bool grows) {
    const std::vector<MarkdownBlock>& blocks = parser_.update(input, grows);
    chars_ = input.size();
    const bool defer = deferring();
    relaid_ = 0;
    // A text the parser read again from its start starts the stretches again.
    if (stretches_.empty() || parser_.first() != stretches_.back().first) {
        stretches_.clear();
        stretches_.emplace_back();
        marksTaken_ = 0;
    }
    const size_t open = stretches_.size() - 1;
    Stretch& tail = stretches_[open];
    auto& items = tail.items;
    const size_t unchanged = std::min(parser_.unchangedCount() - tail.first, items.size());
    const size_t wasOpen = items.empty() ? 0 : items.size() - 1;
    items.resize(std::max(unchanged, blocks.size()));
    for (size_t i = unchanged; i < blocks.size(); ++i) {
        // A block that changes its kind at the same place starts afresh.
        if (!items[i] || items[i]->block.kind != blocks[i].kind) items[i] = std::make_unique<Item>();
        Item& item = *items[i];
        const bool waits = defer && i + 1 < blocks.size();
        const bool same = item.block == blocks[i] && (item.height > 0 || item.block.kind == MarkdownBlock::Kind::rule);
        const bool last = i + 1 == blocks.size();
        if (same && (item.laid || waits)) {
            if (!last) close(item);
            item.open = last;
            continue;
        }
        item.open = last;
        if (!same) {
            item.block = blocks[i];
            item.breaks = -1;
            item.indent = item.block.follows && i > 0 ? items[i - 1]->textX : 0;
            if (textKind(item.block.kind)) {
                item.inl = MarkdownInline::parse(item.block);
                // Text without markup is kept once: a long answer is mostly that.
                if (item.inl.text == item.block.text) item.inl.text = item.block.text;
            }
        }
        layOutOrEstimate(item, last);
    }
    items.resize(blocks.size());
    tail.count = items.size();
    if (wasOpen + 1 < items.size()) close(*items[wasOpen]);
    // Blocks left waiting when the document was longer are laid out now.
    if (!defer && pending_ > 0) {
        for (Stretch& s : stretches_) {
            if (!s.held()) hold(s);
            for (auto& item : s.items)
                if (!item->laid) layOutOrEstimate(*item, true);
        }
        place();
        return;
    }
    // The blocks before the first that changed stay where they were: a frame
    // of a long answer that grows stacks only its end again.
    place(open, unchanged);
    if (!defer) return;

    // The parser's new marks close stretches: what lies before a mark no
    // later text changes. Each keeps its blocks until it is let go.
    const auto& marks = parser_.marks();
    const size_t closedFrom = stretches_.size() - 1;
    for (; marksTaken_ < marks.size(); ++marksTaken_) {
        const MarkdownParser::Mark& m = marks[marksTaken_];
        if (m.block > parser_.settled()) break;
        Stretch& t = stretches_.back();
        if (m.block <= t.first) {
            // A later place from which the same blocks are read.
            t.mark = m;
            continue;
        }
        Stretch done = Stretch::closedAt(t, m);
        done.used = ++used_;
        const qreal codeLine = metrics(-1).height();
        for (size_t i = 0; i < done.count; ++i) {
            done.items.push_back(std::move(t.items[i]));
            summarize(done.sum, done.items.back()->block, done.first + i, size_, codeLine);
        }
        t.items.erase(t.items.begin(), t.items.begin() + qsizetype(done.count));
        t.first = m.block;
        t.count = t.items.size();
        t.mark = m;
        stretches_.insert(stretches_.end() - 1, std::move(done));
    }
    if (stretches_.size() - 1 > closedFrom) {
        parser_.release(stretches_.back().first);
        place(closedFrom);
        letGo();
    }
}

// ---- Stretches --------------------------------------------------------------

size_t MarkdownDocument::heldStretches() const {
    return size_t(std::count_if(stretches_.begin(), stretches_.end(), [](const Stretch& s) { return s.held(); }));
}

size_t MarkdownDocument::blockCount() const {
    return stretches_.empty() ? 0 : stretches_.back().first + stretches_.back().count;
}

size_t MarkdownDocument::stretchOf(size_t block) const {
    const auto it = std::partition_point(stretches_.begin(), stretches_.end(),
                                         [&](const Stretch& s) { return s.first + s.count <= block; });
    return size_t(it - stretches_.begin());
}

size_t MarkdownDocument::stretchAt(qreal y) const {
    // The last stretch that starts at or above `y`.
    const auto it =
        std::partition_point(stretches_.begin(), stretches_.end(), [&](const Stretch& s) { return s.top <= y; });
    return it == stretches_.begin() ? 0 : size_t(it - stretches_.begin() - 1);
}

MarkdownDocument::Item* MarkdownDocument::item(size_t block) const {
    const size_t k = stretchOf(block);
    if (k >= stretches_.size() || !stretches_[k].held()) return nullptr;
    return stretches_[k].items[block - stretches_[k].first].get();
}

void MarkdownDocument::hold(Stretch& s) {
    if (s.held()) return;
    std::vector<MarkdownBlock> blocks = MarkdownParser::read(parser_.text(), s.mark, s.next);
    // The same text read from the same place gives the same blocks; should
    // it not, the stretch shows what it reads now.
    blocks.resize(s.count);
    const size_t k = size_t(&s - stretches_.data());
    const Item* before = k > 0 && stretches_[k - 1].held() && !stretches_[k - 1].items.empty()
                             ? stretches_[k - 1].items.back().get()
                             : nullptr;
    s.items.reserve(s.count);
    for (size_t i = 0; i < blocks.size(); ++i) {
        auto item = std::make_unique<Item>();
        item->block = std::move(blocks[i]);
        const Item* prev = i > 0 ? s.items.back().get() : before;
        item->indent = item->block.follows && prev ? prev->textX : 0;
        if (textKind(item->block.kind)) {
            item->inl = MarkdownInline::parse(item->block);
            if (item->inl.text == item->block.text) item->inl.text = item->block.text;
        }
        if (const auto scrolled = s.scrolls.find(s.first + i); scrolled != s.scrolls.end())
            item->scroll = scrolled->second;
        // Laid out as it was, so that it takes the height it had.
        if (s.laid) {
            layoutItem(*item);
            ++relaid_;
        } else {
            estimateItem(*item);
        }
        s.items.push_back(std::move(item));
    }
    s.scrolls.clear();
    s.used = ++used_;
}

void MarkdownDocument::letGo() {
    std::vector<Stretch*> held;
    for (size_t k = 0; k + 1 < stretches_.size(); ++k)
        if (stretches_[k].held() && stretches_[k].count > 0) held.push_back(&stretches_[k]);
    if (held.size() <= kHeld) return;
    std::sort(held.begin(), held.end(), [](const Stretch* a, const Stretch* b) { return a->used > b->used; });
    const size_t selected = selBlock_ >= 0 ? stretchOf(size_t(selBlock_)) : stretches_.size();
    size_t first = stretches_.size();
    for (size_t k = kHeld; k < held.size(); ++k) {
        Stretch& s = *held[k];
        const size_t index = size_t(&s - stretches_.data());
        if (index == selected) continue;
        first = std::min(first, index);
        s.laid = std::all_of(s.items.begin(), s.items.end(), [](const auto& item) { return item->laid; });
        for (size_t i = 0; i < s.items.size(); ++i)
            if (s.items[i]->scroll > 0) s.scrolls[s.first + i] = s.items[i]->scroll;
        s.items.clear();
        s.items.shrink_to_fit();
    }
    place(first);
}

qreal MarkdownDocument::stack(Stretch& s, size_t from) const {
    from = std::min(from, s.items.size());
    qreal y = s.top;
    size_t waiting = size_t(&s - stretches_.data()) > 0 ? (&s - 1)->waitingUpTo : 0;
    if (from > 0) {
        const Item& prev = *s.items[from - 1];
        y = prev.top + prev.height + spaceAfter(prev.block);
        waiting = prev.waiting;
    }
    for (size_t i = from; i < s.items.size(); ++i) {
        Item& item = *s.items[i];
        if (!item.laid) ++waiting;
        item.waiting = waiting;
        y += spaceBefore(item.block, s.first + i, size_);
        item.top = y;
        y += item.height + spaceAfter(item.block);
    }
    s.waitingUpTo = waiting;
    return y;
}

void MarkdownDocument::place(size_t stretch, size_t item) {
    if (stretches_.empty()) {
        height_ = 0;
        pending_ = 0;
        return;
    }
    stretch = std::min(stretch, stretches_.size() - 1);
    qreal y = stretch > 0 ? stretches_[stretch - 1].top + stretches_[stretch - 1].height : 0;
    for (size_t k = stretch; k < stretches_.size(); ++k) {
        Stretch& s = stretches_[k];
        const size_t from = k == stretch ? item : 0;
        if (from == 0) s.top = y;
        if (s.held()) {
            y = stack(s, from);
        } else {
            y = s.top + s.height;
            s.waitingUpTo = (k > 0 ? stretches_[k - 1].waitingUpTo : 0) + s.count;
        }
        s.height = y - s.top;
    }
    pending_ = stretches_.back().waitingUpTo;
    height_ = y;
}

qreal MarkdownDocument::layoutRange(qreal from, qreal to, qreal keep) {
    qreal shift = 0;
    for (int round = 0; round < 8; ++round) {
        size_t changed = stretches_.size();
        const size_t first = size_t(std::partition_point(stretches_.begin(), stretches_.end(),
                                                         [&](const Stretch& s) { return s.top + s.height < from; }) -
                                    stretches_.begin());
        for (size_t k = first; k < stretches_.size() && stretches_[k].top < to; ++k) {
            Stretch& s = stretches_[k];
            s.used = ++used_;
            if (!s.held()) {
                const qreal before = s.height;
                const bool above = s.top + before <= keep;
                hold(s);
                const qreal after = stack(s, 0) - s.top;
                s.height = after;
                if (above) {
                    shift += after - before;
                    keep += after - before;
                }
                changed = std::min(changed, k);
            }
            // The blocks that reach into the range.
            auto it = std::partition_point(s.items.begin(), s.items.end(),
                                           [&](const auto& item) { return item->top + item->height < from; });
            for (; it != s.items.end() && (*it)->top < to; ++it) {
                Item& item = **it;
                if (item.laid) continue;
                const qreal before = item.height;
                const bool above = item.top + before <= keep;
                layoutItem(item);
                ++relaid_;
                changed = std::min(changed, k);
                if (above) {
                    shift += item.height - before;
                    keep += item.height - before;
                }
            }
            if (changed <= k) {
                // Stacked again at once, so the next blocks are met where they are.
                s.height = stack(s, 0) - s.top;
                place(k + 1);
            }
        }
        if (changed == stretches_.size()) break;
        place(changed);
    }
    letGo();
    return shift;
}

// ---- Taking a parse made elsewhere --------------------------------------------

MarkdownDocument::Parsed::Parsed() = default;
MarkdownDocument::Parsed::~Parsed() = default;
MarkdownDocument::Parsed::Parsed(Parsed&&) noexcept = default;
MarkdownDocument::Parsed& MarkdownDocument::Parsed::operator=(Parsed&&) noexcept = default;

MarkdownDocument::Parsed MarkdownDocument::parse(const QString& text) {
    Parsed out;
    out.text = text;
    const QString input = text.contains(u'\r') ? (out.normal = MdChars::normalizeLineEnds(text)) : text;
    // Read a step at a time, each stretch closed as its mark comes and its
    // blocks let go of, so that a text of many small blocks never holds
    // them all at once.
    const qreal codeLine = QFontMetricsF(Font::mono(CodeBlockLayout::kCodeSize)).height();
    Stretch tail;
    for (qsizetype at = std::min(kStep, input.size());; at = std::min(at + kStep, input.size())) {
        out.parser.update(SharedText::part(input, 0, at), at > kStep);
        const auto& marks = out.parser.marks();
        for (; out.marks < marks.size() && marks[out.marks].block <= out.parser.settled(); ++out.marks) {
            const MarkdownParser::Mark& m = marks[out.marks];
            if (m.block <= tail.first) {
                tail.mark = m;
                continue;
            }
            Stretch done = Stretch::closedAt(tail, m);
            const auto& blocks = out.parser.blocks();
            for (size_t i = 0; i < done.count; ++i)
                summarize(done.sum, blocks[done.first - out.parser.first() + i], done.first + i, 16, codeLine);
            out.stretches.push_back(std::move(done));
            tail.first = m.block;
            tail.mark = m;
            out.parser.release(tail.first);
        }
        if (at >= input.size()) break;
    }
    // The open stretch's blocks, ready for their estimates: making tens of
    // thousands of them touches megabytes of fresh memory.
    for (const MarkdownBlock& b : out.parser.blocks()) {
        auto item = std::make_unique<Item>();
        item->block = b;
        if (textKind(b.kind)) {
            item->inl = MarkdownInline::parse(b);
            if (item->inl.text == item->block.text) item->inl.text = item->block.text;
            item->breaks = int(item->inl.text.count(QLatin1Char('\n')));
        }
        const Item* prev = tail.items.empty() ? nullptr : tail.items.back().get();
        item->indent = b.follows && prev && prev->block.kind == MarkdownBlock::Kind::bullet
                           ? kBulletIndentStep * prev->block.level + kBulletIndent + kMarkerMinWidth + kMarkerSpacing
                           : 0;
        tail.items.push_back(std::move(item));
    }
    tail.count = tail.items.size();
    out.stretches.push_back(std::move(tail));
    return out;
}

void MarkdownDocument::adopt(Parsed parsed) {
    dark_ = Theme::dark();
    source_ = Source();
    source_.given = parsed.text;
    source_.length = parsed.text.size();
    source_.scanned = parsed.normal.isNull() ? parsed.text.size() : 0;
    source_.crs = !parsed.normal.isNull();
    if (source_.crs) {
        source_.normal = GrowingText(parsed.normal);
        source_.normalFrom = parsed.text.size();
        source_.lastCr = parsed.text.endsWith(u'\r');
    }
    parser_ = std::move(parsed.parser);
    stretches_ = std::move(parsed.stretches);
    marksTaken_ = parsed.marks;
    chars_ = parser_.text().size();
    relaid_ = 0;
    selBlock_ = -1;
    Stretch& tail = stretches_.back();
    if (!tail.items.empty()) tail.items.back()->open = true;
    for (size_t k = 0; k + 1 < stretches_.size(); ++k) {
        stretches_[k].height = estimate(stretches_[k]);
        stretches_[k].used = ++used_;
    }
    for (size_t i = 0; i < tail.items.size(); ++i) layOutOrEstimate(*tail.items[i], i + 1 == tail.items.size());
    place();
}

void MarkdownDocument::setWidth(qreal width) {
    if (qFuzzyCompare(width, width_) && !stretches_.empty()) return;
    width_ = width;
    relaid_ = 0;
    for (Stretch& s : stretches_) {
        if (!s.held()) {
            // Estimated again; laid out again when it is held.
            s.height = estimate(s);
            s.laid = false;
            continue;
        }
        for (auto& item : s.items) {
            // Code does not wrap: a new width changes only its scroll range.
            if (item->block.kind == MarkdownBlock::Kind::code && item->code) {
                item->scroll = std::clamp<qreal>(item->scroll, 0, item->code->maxScroll(width_));
                continue;
            }
            layOutOrEstimate(*item, &s == &stretches_.back() && item == s.items.back());
        }
    }
    place();
}

void MarkdownDocument::themeChanged() {
    dark_ = Theme::dark();
    for (Stretch& s : stretches_) {
        for (auto& item : s.items) {
            const bool last = &s == &stretches_.back() && item == s.items.back();
            if (item->code)
                item->code->relayColors();
            else if (deferring() && item->laid && !last)
                item->laid = false;  // its height stays right: the width is the same
            else if (!deferring() || last)
                layoutItem(*item);
        }
    }
    place();
}

// ---- Places -----------------------------------------------------------------

std::vector<MarkdownBlock> MarkdownDocument::blocks() const {
    std::vector<MarkdownBlock> out;
    for (const Stretch& s : stretches_) {
        if (s.held()) {
            for (const auto& item : s.items) out.push_back(item->block);
        } else {
            std::vector<MarkdownBlock> read = MarkdownParser::read(parser_.text(), s.mark, s.next);
            read.resize(s.count);
            for (MarkdownBlock& b : read) out.push_back(std::move(b));
        }
    }
    return out;
}

QRectF MarkdownDocument::blockRect(size_t i) const {
    const size_t k = stretchOf(i);
    if (k >= stretches_.size()) return {};
    const Stretch& s = stretches_[k];
    if (!s.held()) return QRectF(0, s.top, width_, s.height);
    const Item& item = *s.items[i - s.first];
    return QRectF(0, item.top, width_, item.height);
}

size_t MarkdownDocument::blockAt(qreal y) const {
    if (stretches_.empty()) return 0;
    const Stretch& s = stretches_[stretchAt(y)];
    if (!s.held() || s.items.empty()) return s.first;
    const auto it = std::partition_point(s.items.begin(), s.items.end(),
                                         [&](const std::unique_ptr<Item>& item) { return item->top <= y; });
    return s.first + (it == s.items.begin() ? 0 : size_t(it - s.items.begin() - 1));
}

namespace {
bool selectable(MarkdownBlock::Kind k) {
    return k == MarkdownBlock::Kind::para || k == MarkdownBlock::Kind::bullet || k == MarkdownBlock::Kind::code;
}
}  // namespace

MarkdownDocument::Position MarkdownDocument::hit(const QPointF& pos) const {
    const size_t i = blockAt(pos.y());
    const Item* found = item(i);
    if (!found || pos.y() < found->top || pos.y() >= found->top + found->height) return {};
    if (!selectable(found->block.kind) || !found->laid) return {};
    return {int(i), offsetIn(int(i), pos)};
}

int MarkdownDocument::offsetIn(int block, const QPointF& pos) const {
    const Item* found = block >= 0 ? item(size_t(block)) : nullptr;
    if (!found) return 0;
    if (found->code) return found->code->cursorAt(pos - QPointF(0, found->top), found->scroll);
    return found->text.cursorAt(pos - QPointF(found->textX, found->top));
}

void MarkdownDocument::select(int block, int from, int to) {
    const Item* found = block >= 0 ? item(size_t(block)) : nullptr;
    if (!found || !selectable(found->block.kind)) {
        selBlock_ = -1;
        return;
    }
    const int length = int(found->code ? found->block.text.size() : found->inl.text.size());
    selBlock_ = block;
    selStart_ = std::clamp(std::min(from, to), 0, length);
    selEnd_ = std::clamp(std::max(from, to), 0, length);
}

QString MarkdownDocument::selectedText() const {
    const Item* found = hasSelection() ? item(size_t(selBlock_)) : nullptr;
    if (!found) return {};
    const QString& all = found->code ? found->block.text : found->inl.text;
    return all.mid(selStart_, selEnd_ - selStart_);
}

qreal MarkdownDocument::textLeft(size_t i) const {
    const Item* found = item(i);
    return found ? found->textX : 0;
}

void MarkdownDocument::paint(QPainter* p, const QPointF& origin, const QRectF& clip) {
    if (Theme::dark() != dark_) themeChanged();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QColor selection = T::link(0.3);
    const qreal from = clip.isNull() ? -1e300 : clip.top() - origin.y();
    const qreal to = clip.isNull() ? 1e300 : clip.bottom() - origin.y();
    for (size_t k = stretchAt(from); k < stretches_.size() && stretches_[k].top <= to; ++k) {
        Stretch& s = stretches_[k];
        if (!s.held()) continue;
        s.used = ++used_;
        // The first block that reaches into the clip; tops are in order.
        auto it = std::partition_point(s.items.begin(), s.items.end(), [&](const std::unique_ptr<Item>& item) {
            return item->top + item->height < from;
        });
        for (; it != s.items.end(); ++it) {
            const Item& item = **it;
            const int index = int(s.first + size_t(it - s.items.begin()));
            const bool selected = selBlock_ == index;
            const int selFrom = selected ? selStart_ : 0;
            const int selTo = selected ? selEnd_ : 0;
            const QPointF at = origin + QPointF(0, item.top);
            if (item.top > to) break;
            if (!item.laid) continue;
            switch (item.block.kind) {
                case MarkdownBlock::Kind::para:
                case MarkdownBlock::Kind::heading:
                    p->setPen(T::fg());
                    item.text.draw(p, at + QPointF(item.textX, 0), clip, selFrom, selTo, selection);
                    break;
                case MarkdownBlock::Kind::bullet:
                    p->setPen(T::muted());
                    item.marker.draw(p, at + QPointF(item.markerX, 0));
                    p->setPen(T::fg());
                    item.text.draw(p, at + QPointF(item.textX, 0), clip, selFrom, selTo, selection);
                    break;
                case MarkdownBlock::Kind::quote: {
                    // A quote that goes on from the one before continues its bar.
                    const qreal reach = item.block.follows ? 0.45 * size_ : 0;
                    QPainterPath bar;
                    bar.addRoundedRect(QRectF(at - QPointF(0, reach), QSizeF(kQuoteBar, item.height + reach)), 1, 1);
                    p->fillPath(bar, T::line2());
                    p->setPen(T::muted());
                    item.text.draw(p, at + QPointF(item.textX, 0), clip);
                    break;
                }
                case MarkdownBlock::Kind::rule:
                    p->fillRect(QRectF(at, QSizeF(width_, 1)), T::line());
                    break;
                case MarkdownBlock::Kind::code:
                    item.code->paint(p, QRectF(at, QSizeF(width_, item.height)), item.scroll, clip, selFrom, selTo,
                                     selection);
                    break;
            }
        }
    }
    p->restore();
}

QString MarkdownDocument::linkAt(const QPointF& pos) const {
    const Item* found = item(blockAt(pos.y()));
    if (!found || pos.y() < found->top || pos.y() >= found->top + found->height || !found->laid) return {};
    switch (found->block.kind) {
        case MarkdownBlock::Kind::para:
        case MarkdownBlock::Kind::heading:
        case MarkdownBlock::Kind::bullet:
        case MarkdownBlock::Kind::quote: {
            const int offset = found->text.offsetAt(pos - QPointF(found->textX, found->top));
            return offset < 0 ? QString() : found->inl.linkAt(offset);
        }
        default:
            return {};
    }
}

int MarkdownDocument::codeBlockAt(const QPointF& pos) const {
    const size_t i = blockAt(pos.y());
    const Item* found = item(i);
    if (found && found->block.kind == MarkdownBlock::Kind::code && found->code && pos.y() >= found->top &&
        pos.y() < found->top + found->height && pos.x() >= 0 && pos.x() < width_)
        return int(i);
    return -1;
}

std::vector<int> MarkdownDocument::laidCode() const {
    std::vector<int> out;
    for (const Stretch& s : stretches_)
        for (size_t i = 0; i < s.items.size(); ++i)
            if (s.items[i]->code) out.push_back(int(s.first + i));
    return out;
}

QRectF MarkdownDocument::codeCard(int block) const {
    const Item* found = block >= 0 ? item(size_t(block)) : nullptr;
    if (!found || !found->code) return {};
    return QRectF(0, found->top, width_, found->height);
}

QString MarkdownDocument::codeOf(int block) const {
    const Item* found = block >= 0 ? item(size_t(block)) : nullptr;
    if (!found || !found->code) return {};
    return found->block.text;
}

QRectF MarkdownDocument::copyButtonArea(int block) const {
    const QRectF card = codeCard(block);
    if (card.isNull()) return {};
    return item(size_t(block))->code->copyButtonArea(width_).translated(card.topLeft());
}

qreal MarkdownDocument::codeScroll(int block) const {
    const Item* found = block >= 0 ? item(size_t(block)) : nullptr;
    return found ? found->scroll : 0;
}

bool MarkdownDocument::scrollCode(int block, qreal dx) {
    Item* found = block >= 0 ? item(size_t(block)) : nullptr;
    if (!found || !found->code) return false;
    const qreal next = std::clamp<qreal>(found->scroll + dx, 0, found->code->maxScroll(width_));
    if (qFuzzyCompare(next + 1, found->scroll + 1)) return false;
    found->scroll = next;
    return true;
}

}  // namespace tavlen
