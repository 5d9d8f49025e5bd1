#include "chat/markdown_document.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>

#include "chat/code_block.h"
#include "chat/markdown_inline.h"
#include "design/lay_out_near.h"
#include "design/md_text_flow.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/theme.h"

namespace tavlen {

struct MarkdownDocument::Item {
    MarkdownBlock block;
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

void MarkdownDocument::layoutItem(Item& item) const {
    const MarkdownBlock& b = item.block;
    const qreal spacing = 0.45 * size_;
    item.textX = 0;
    switch (b.kind) {
        case MarkdownBlock::Kind::para:
            item.height =
                item.text.layout(item.inl.text, Font::inter(size_), inlineFormats(item.inl, size_), width_, spacing,
                                 !item.open);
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
    // Font metrics are measured once per font: a long answer estimates
    // tens of thousands of blocks.
    auto measure = [&](int key, auto font) -> const QFontMetricsF& {
        auto found = metrics_.find(key);
        if (found == metrics_.end()) found = metrics_.emplace(key, QFontMetricsF(font())).first;
        return found->second;
    };
    if (b.kind == MarkdownBlock::Kind::code) {
        const QFontMetricsF& fm = measure(-1, [] { return Font::mono(CodeBlockLayout::kCodeSize); });
        const qreal lines = b.text.count(QLatin1Char('\n')) + 1;
        item.height = CodeBlockLayout::kHeaderHeight + 2 * CodeBlockLayout::kPadding + lines * fm.height() +
                      (lines - 1) * CodeBlockLayout::kLineSpacing;
        return;
    }
    // Lines of average characters at the width, one more for every hard
    // break; what the layout finds later corrects it.
    const bool heading = b.kind == MarkdownBlock::Kind::heading;
    const QFontMetricsF& fm =
        heading ? measure(b.level, [&] { return Font::inter(size_ + headingGrowth(b.level), QFont::DemiBold); })
                : measure(0, [&] { return Font::inter(size_); });
    const qreal spacing = heading ? 0 : 0.45 * size_;
    item.textX = b.kind == MarkdownBlock::Kind::bullet
                     ? kBulletIndentStep * b.level + kBulletIndent + kMarkerMinWidth + kMarkerSpacing
                 : b.kind == MarkdownBlock::Kind::quote ? kQuoteBar + kQuoteSpacing
                                                        : 0;
    const qreal avail = std::max<qreal>(40, width_ - item.textX);
    if (item.breaks < 0) item.breaks = int(item.inl.text.count(QLatin1Char('\n')));
    const qreal lines = item.breaks + 1 + std::floor(item.inl.text.size() * fm.averageCharWidth() / avail);
    item.height = lines * fm.height() + (lines - 1) * spacing;
}

void MarkdownDocument::layOutOrEstimate(Item& item, bool last) {
    if (deferring() && !last) return estimateItem(item);
    layoutItem(item);
    ++relaid_;
}

qreal MarkdownDocument::layoutRange(qreal from, qreal to, qreal keep) {
    // Nothing above the first block that reaches into the range is laid out,
    // so the blocks are stacked again from there.
    const size_t first = size_t(std::partition_point(items_.begin(), items_.end(),
                                                     [&](const std::unique_ptr<Item>& item) {
                                                         return item->top + item->height < from;
                                                     }) -
                                items_.begin());
    return layOutNear(
        items_, pending_, from, to, keep, [this](Item& item) { layoutItem(item); }, [this, first] { place(first); });
}

void MarkdownDocument::close(Item& item) {
    // The growing end, now followed by another block, is laid out once more
    // (to the same height) so that its pieces keep its characters once.
    const bool text = item.block.kind != MarkdownBlock::Kind::code && item.block.kind != MarkdownBlock::Kind::rule;
    if (!item.open || !item.laid || !text) {
        item.open = false;
        return;
    }
    item.open = false;
    layoutItem(item);
    ++relaid_;
}

void MarkdownDocument::setText(const QString& text, bool grows) {
    if (Theme::dark() != dark_) {
        themeChanged();
    }
    // The same text again, as a view asks on every painting, costs nothing.
    if (parser_.holds(text) && !items_.empty() && (pending_ == 0 || deferring())) {
        relaid_ = 0;
        return;
    }
    const std::vector<MarkdownBlock>& blocks = parser_.update(text, grows);
    chars_ = text.size();
    const bool defer = deferring();
    const size_t unchanged = std::min(parser_.unchangedCount(), items_.size());
    const size_t wasOpen = items_.empty() ? 0 : items_.size() - 1;
    relaid_ = 0;
    items_.resize(std::max(unchanged, blocks.size()));
    for (size_t i = unchanged; i < blocks.size(); ++i) {
        // A block that changes its kind at the same place starts afresh.
        if (!items_[i] || items_[i]->block.kind != blocks[i].kind) items_[i] = std::make_unique<Item>();
        Item& item = *items_[i];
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
            if (item.block.kind != MarkdownBlock::Kind::code && item.block.kind != MarkdownBlock::Kind::rule) {
                item.inl = MarkdownInline::parse(item.block);
                // Text without markup is kept once: a long answer is mostly that.
                if (item.inl.text == item.block.text) item.inl.text = item.block.text;
            }
        }
        layOutOrEstimate(item, i + 1 == blocks.size());
    }
    items_.resize(blocks.size());
    if (wasOpen + 1 < items_.size()) close(*items_[wasOpen]);
    // Blocks left waiting when the document was longer are laid out now.
    if (!defer && pending_ > 0) {
        for (auto& item : items_)
            if (!item->laid) layOutOrEstimate(*item, true);
        place();
        return;
    }
    // The blocks before the first that changed stay where they were: a frame
    // of a long answer that grows stacks only its end again.
    place(unchanged);
}

MarkdownDocument::Parsed::Parsed() = default;
MarkdownDocument::Parsed::~Parsed() = default;
MarkdownDocument::Parsed::Parsed(Parsed&&) noexcept = default;
MarkdownDocument::Parsed& MarkdownDocument::Parsed::operator=(Parsed&&) noexcept = default;

MarkdownDocument::Parsed MarkdownDocument::parse(const QString& text) {
    Parsed out;
    out.text = text;
    const std::vector<MarkdownBlock>& blocks = out.parser.update(text);
    out.items.reserve(blocks.size());
    for (const MarkdownBlock& b : blocks) {
        auto item = std::make_unique<Item>();
        item->block = b;
        if (b.kind != MarkdownBlock::Kind::code && b.kind != MarkdownBlock::Kind::rule) {
            item->inl = MarkdownInline::parse(b);
            item->breaks = int(item->inl.text.count(QLatin1Char('\n')));
        }
        out.items.push_back(std::move(item));
    }
    return out;
}

void MarkdownDocument::adopt(Parsed parsed) {
    dark_ = Theme::dark();
    parser_ = std::move(parsed.parser);
    chars_ = parsed.text.size();
    items_ = std::move(parsed.items);
    relaid_ = 0;
    selBlock_ = -1;
    if (!items_.empty()) items_.back()->open = true;
    for (size_t i = 0; i < items_.size(); ++i) layOutOrEstimate(*items_[i], i + 1 == items_.size());
    place();
}

void MarkdownDocument::setWidth(qreal width) {
    if (qFuzzyCompare(width, width_) && !items_.empty()) return;
    width_ = width;
    relaid_ = 0;
    for (auto& item : items_) {
        // Code does not wrap: a new width changes only its scroll range.
        if (item->block.kind == MarkdownBlock::Kind::code && item->code) {
            item->scroll = std::clamp<qreal>(item->scroll, 0, item->code->maxScroll(width_));
            continue;
        }
        layOutOrEstimate(*item, item == items_.back());
    }
    place();
}

void MarkdownDocument::themeChanged() {
    dark_ = Theme::dark();
    for (auto& item : items_) {
        if (item->code)
            item->code->relayColors();
        else if (deferring() && item->laid && item != items_.back())
            item->laid = false;  // its height stays right: the width is the same
        else if (!deferring() || item == items_.back())
            layoutItem(*item);
    }
    place();
}

void MarkdownDocument::place(size_t from) {
    from = std::min(from, items_.size());
    qreal y = from > 0 ? items_[from - 1]->top + items_[from - 1]->height : 0;
    if (from > 0 && items_[from - 1]->block.kind == MarkdownBlock::Kind::rule) y += kRulePadding;
    size_t waiting = from > 0 ? items_[from - 1]->waiting : 0;
    for (size_t i = from; i < items_.size(); ++i) {
        Item& item = *items_[i];
        if (!item.laid) ++waiting;
        item.waiting = waiting;
        // A piece of a long paragraph goes on a line below the one before.
        if (i > 0) y += item.block.follows ? 0.45 * size_ : kBlockSpacing;
        // Every list item is pulled up, the first block of an answer too.
        if (item.block.kind == MarkdownBlock::Kind::bullet) y -= kBulletPull;
        if (item.block.kind == MarkdownBlock::Kind::heading) y += kHeadingTop;
        if (item.block.kind == MarkdownBlock::Kind::rule) y += kRulePadding;
        item.top = y;
        y += item.height;
        if (item.block.kind == MarkdownBlock::Kind::rule) y += kRulePadding;
    }
    pending_ = waiting;
    height_ = y;
}

QRectF MarkdownDocument::blockRect(size_t i) const {
    if (i >= items_.size()) return {};
    return QRectF(0, items_[i]->top, width_, items_[i]->height);
}

size_t MarkdownDocument::blockAt(qreal y) const {
    const auto it = std::partition_point(items_.begin(), items_.end(),
                                         [&](const std::unique_ptr<Item>& item) { return item->top <= y; });
    return it == items_.begin() ? 0 : size_t(it - items_.begin() - 1);
}

namespace {
bool selectable(MarkdownBlock::Kind k) {
    return k == MarkdownBlock::Kind::para || k == MarkdownBlock::Kind::bullet || k == MarkdownBlock::Kind::code;
}
}  // namespace

MarkdownDocument::Position MarkdownDocument::hit(const QPointF& pos) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& item = *items_[i];
        if (pos.y() < item.top || pos.y() >= item.top + item.height) continue;
        if (!selectable(item.block.kind) || !item.laid) return {};
        return {int(i), offsetIn(int(i), pos)};
    }
    return {};
}

int MarkdownDocument::offsetIn(int block, const QPointF& pos) const {
    if (block < 0 || size_t(block) >= items_.size()) return 0;
    const Item& item = *items_[block];
    if (item.code) return item.code->cursorAt(pos - QPointF(0, item.top), item.scroll);
    return item.text.cursorAt(pos - QPointF(item.textX, item.top));
}

void MarkdownDocument::select(int block, int from, int to) {
    if (block < 0 || size_t(block) >= items_.size() || !selectable(items_[block]->block.kind)) {
        selBlock_ = -1;
        return;
    }
    const int length = int(items_[block]->code ? items_[block]->block.text.size() : items_[block]->inl.text.size());
    selBlock_ = block;
    selStart_ = std::clamp(std::min(from, to), 0, length);
    selEnd_ = std::clamp(std::max(from, to), 0, length);
}

QString MarkdownDocument::selectedText() const {
    if (!hasSelection() || size_t(selBlock_) >= items_.size()) return {};
    const Item& item = *items_[selBlock_];
    const QString& all = item.code ? item.block.text : item.inl.text;
    return all.mid(selStart_, selEnd_ - selStart_);
}

qreal MarkdownDocument::textLeft(size_t i) const {
    return i < items_.size() ? items_[i]->textX : 0;
}

void MarkdownDocument::paint(QPainter* p, const QPointF& origin, const QRectF& clip) {
    if (Theme::dark() != dark_) themeChanged();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The first block that reaches into the clip; tops are in order.
    auto it = items_.begin();
    if (!clip.isNull()) {
        const qreal from = clip.top() - origin.y();
        it = std::partition_point(items_.begin(), items_.end(),
                                  [&](const std::unique_ptr<Item>& item) { return item->top + item->height < from; });
    }
    const QColor selection = T::link(0.3);
    for (; it != items_.end(); ++it) {
        const Item& item = **it;
        const bool selected = selBlock_ == int(it - items_.begin());
        const int from = selected ? selStart_ : 0;
        const int to = selected ? selEnd_ : 0;
        const QPointF at = origin + QPointF(0, item.top);
        if (!clip.isNull() && at.y() > clip.bottom()) break;
        if (!item.laid) continue;
        switch (item.block.kind) {
            case MarkdownBlock::Kind::para:
            case MarkdownBlock::Kind::heading:
                p->setPen(T::fg());
                item.text.draw(p, at, clip, from, to, selection);
                break;
            case MarkdownBlock::Kind::bullet:
                p->setPen(T::muted());
                item.marker.draw(p, at + QPointF(item.markerX, 0));
                p->setPen(T::fg());
                item.text.draw(p, at + QPointF(item.textX, 0), clip, from, to, selection);
                break;
            case MarkdownBlock::Kind::quote: {
                QPainterPath bar;
                bar.addRoundedRect(QRectF(at, QSizeF(kQuoteBar, item.height)), 1, 1);
                p->fillPath(bar, T::line2());
                p->setPen(T::muted());
                item.text.draw(p, at + QPointF(item.textX, 0), clip);
                break;
            }
            case MarkdownBlock::Kind::rule:
                p->fillRect(QRectF(at, QSizeF(width_, 1)), T::line());
                break;
            case MarkdownBlock::Kind::code:
                item.code->paint(p, QRectF(at, QSizeF(width_, item.height)), item.scroll, clip, from, to, selection);
                break;
        }
    }
    p->restore();
}

QString MarkdownDocument::linkAt(const QPointF& pos) const {
    for (const auto& item : items_) {
        if (pos.y() < item->top || pos.y() >= item->top + item->height) continue;
        if (!item->laid) return {};
        switch (item->block.kind) {
            case MarkdownBlock::Kind::para:
            case MarkdownBlock::Kind::heading:
            case MarkdownBlock::Kind::bullet:
            case MarkdownBlock::Kind::quote: {
                const int offset = item->text.offsetAt(pos - QPointF(item->textX, item->top));
                return offset < 0 ? QString() : item->inl.linkAt(offset);
            }
            default:
                return {};
        }
    }
    return {};
}

int MarkdownDocument::codeBlockAt(const QPointF& pos) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& item = *items_[i];
        if (item.block.kind == MarkdownBlock::Kind::code && item.code && pos.y() >= item.top &&
            pos.y() < item.top + item.height && pos.x() >= 0 && pos.x() < width_)
            return int(i);
    }
    return -1;
}

QRectF MarkdownDocument::codeCard(int block) const {
    if (block < 0 || size_t(block) >= items_.size() || !items_[block]->code) return {};
    return QRectF(0, items_[block]->top, width_, items_[block]->height);
}

QString MarkdownDocument::codeOf(int block) const {
    if (block < 0 || size_t(block) >= items_.size() || !items_[block]->code) return {};
    return items_[block]->block.text;
}

QRectF MarkdownDocument::copyButtonArea(int block) const {
    const QRectF card = codeCard(block);
    if (card.isNull()) return {};
    return items_[block]->code->copyButtonArea(width_).translated(card.topLeft());
}

qreal MarkdownDocument::codeScroll(int block) const {
    if (block < 0 || size_t(block) >= items_.size()) return 0;
    return items_[block]->scroll;
}

bool MarkdownDocument::scrollCode(int block, qreal dx) {
    if (block < 0 || size_t(block) >= items_.size() || !items_[block]->code) return false;
    Item& item = *items_[block];
    const qreal next = std::clamp<qreal>(item.scroll + dx, 0, item.code->maxScroll(width_));
    if (qFuzzyCompare(next + 1, item.scroll + 1)) return false;
    item.scroll = next;
    return true;
}

}  // namespace tavlen
