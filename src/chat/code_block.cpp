#include "chat/code_block.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "chat/md_chars.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/laid_parts.h"
#include "design/md_text_flow.h"
#include "design/t.h"
#include "design/theme.h"

namespace tavlen {

namespace {

QColor tokenColor(Highlighter::Token t) {
    switch (t) {
        case Highlighter::Token::comment:
            return T::hlComment;
        case Highlighter::Token::string:
            return T::hlString;
        case Highlighter::Token::number:
        case Highlighter::Token::builtin:
            return T::hlBuiltin;
        case Highlighter::Token::keyword:
            return T::hlKeyword;
        case Highlighter::Token::call:
            return T::hlStrong;
        case Highlighter::Token::plain:
            break;
    }
    return T::fg;
}

}  // namespace

struct CodeBlockLayout::Chunk : LaidPart {
    qsizetype start = 0;        // offset of the chunk in the code
    qsizetype end = 0;          // end of its last line (its line feed not included)
    qsizetype next = 0;         // where the next chunk starts
    int lines = 0;
    qsizetype longest = 0;      // its longest line, in UTF-16 units
    Highlighter::Carry carry;   // what the lexer is inside of at `start`
    Highlighter::Carry after;   // ... and at `next`
    bool last = false;          // the chunk reaches the end of the code
    bool dark = true;           // the appearance its colours were taken for
    std::unique_ptr<QTextLayout> layout;  // while laid out
    int firstLine = 0;          // lines of the chunks before it
    qreal width = 0;            // its widest line: measured once laid out, else estimated
    qreal widthBefore = 0;      // the widest of the chunks before it

protected:
    // Its height is its count of lines: nothing else is kept of a layout.
    void letGo() override { layout.reset(); }
};

CodeBlockLayout::CodeBlockLayout() = default;
CodeBlockLayout::~CodeBlockLayout() = default;

QString CodeBlockLayout::label() const {
    return lang_.isEmpty() ? QStringLiteral("code") : lang_;
}

namespace {

// Where a chunk from `start` ends: after `kChunkLines` lines or the line
// that takes it to `kChunkChars` characters, or inside a line longer than
// `kLineChars`, between two characters.
struct ChunkEnd {
    qsizetype end = 0;
    qsizetype next = 0;
    int lines = 0;
    qsizetype longest = 0;
    bool last = false;
};

ChunkEnd chunkEnd(QStringView code, qsizetype start) {
    const qsizetype n = code.size();
    ChunkEnd c;
    for (qsizetype pos = start;;) {
        const qsizetype look = std::min(n, pos + CodeBlockLayout::kLineChars + 1);
        const qsizetype lf = code.sliced(pos, look - pos).indexOf(u'\n');
        ++c.lines;
        if (lf < 0 && look < n) {
            // A line longer than a chunk: cut where no character is parted.
            qsizetype cut = pos;
            for (qsizetype at = pos; at < n && at - pos <= CodeBlockLayout::kLineChars;
                 at = MdChars::nextBoundary(code, at))
                cut = at;
            if (cut == pos) cut = MdChars::nextBoundary(code, pos);
            c.longest = std::max(c.longest, cut - pos);
            c.end = c.next = cut;
            return c;
        }
        if (lf < 0) {
            c.longest = std::max(c.longest, n - pos);
            c.end = c.next = n;
            c.last = true;
            return c;
        }
        c.longest = std::max(c.longest, lf);
        c.end = pos + lf;
        c.next = c.end + 1;
        if (c.lines == CodeBlockLayout::kChunkLines || c.next - start >= CodeBlockLayout::kChunkChars) return c;
        pos = c.next;
    }
}

}  // namespace

void CodeBlockLayout::layoutChunk(Chunk& c) const {
    Highlighter::Carry carry = c.carry;
    const std::vector<Highlighter::Span> spans = Highlighter::highlightPart(code_, c.start, c.end, lang_, carry);
    QString shown = code_.sliced(c.start, c.end - c.start);
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    if (!c.layout) c.layout = std::make_unique<QTextLayout>();
    QTextLayout& layout = *c.layout;
    layout.clearLayout();
    layout.setText(shown);
    layout.setFont(Font::mono(kCodeSize));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    for (const Highlighter::Span& s : spans) {
        if (s.token == Highlighter::Token::plain) continue;
        QTextLayout::FormatRange r;
        r.start = int(s.start - c.start);
        r.length = int(s.length);
        r.format.setForeground(tokenColor(s.token));
        formats.append(r);
    }
    layout.setFormats(formats);
    // Kept shaped while it is one of the few laid out: it is drawn again
    // whenever anything over it moves.
    layout.setCacheEnabled(true);
    c.dark = Theme::dark();
    qreal width = 0;
    int i = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++i) {
        line.setLineWidth(1e7);
        // Every line one step below the last, whatever its glyphs: the
        // card's height is known without laying it out.
        line.setPosition(QPointF(0, i * (lineHeight_ + kLineSpacing)));
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    c.width = width;
    width_ = std::max(width_, width);
    c.used(c.end - c.start);
}

QTextLayout& CodeBlockLayout::laidOut(Chunk& c) const {
    if (!c.layout || c.dark != Theme::dark()) layoutChunk(c);
    c.used(c.end - c.start);
    return *c.layout;
}

qreal CodeBlockLayout::topOf(const Chunk& c) const {
    return c.firstLine * (lineHeight_ + kLineSpacing);
}

int CodeBlockLayout::laidChunks() const {
    return int(std::count_if(chunks_.begin(), chunks_.end(), [](const auto& c) { return c->layout != nullptr; }));
}

void CodeBlockLayout::set(const QString& code, const QString& lang) {
    if (lineHeight_ <= 0) {
        const QFontMetricsF fm(Font::mono(kCodeSize));
        lineHeight_ = fm.height();
        charWidth_ = fm.averageCharWidth();
    }
    // Code that goes on from the last one is coloured and chunked again
    // from the start of its last chunk; a buffer shared is never written,
    // so one that holds the code before holds it still.
    const bool sameLang = lang == lang_;
    const bool grows = sameLang && !chunks_.empty() && code.size() >= code_.size() &&
                       (code.constData() == code_.constData() || QStringView(code).first(code_.size()) == code_);
    size_t index = grows ? chunks_.size() - 1 : 0;
    qsizetype start = grows ? chunks_[index]->start : 0;
    Highlighter::Carry carry = grows ? chunks_[index]->carry : Highlighter::Carry{};
    const bool unchanged = grows && code.size() == code_.size() && chunks_.back()->layout;
    code_ = code;
    lang_ = lang;
    relaid_ = 0;
    if (unchanged) return;
    if (!grows) {
        chunks_.clear();
        width_ = 0;
    }
    const bool dark = Theme::dark();
    for (;;) {
        const ChunkEnd end = chunkEnd(code_, start);
        if (index >= chunks_.size()) chunks_.push_back(std::make_unique<Chunk>());
        Chunk& c = *chunks_[index];
        const bool same = c.layout && c.start == start && c.end == end.end && c.carry == carry && c.dark == dark;
        c.start = start;
        c.end = end.end;
        c.next = end.next;
        c.lines = end.lines;
        c.longest = end.longest;
        c.last = end.last;
        c.carry = carry;
        c.widthBefore = index == 0 ? 0 : std::max(chunks_[index - 1]->widthBefore, chunks_[index - 1]->width);
        c.firstLine = index == 0 ? 0 : chunks_[index - 1]->firstLine + chunks_[index - 1]->lines;
        if (c.last) {
            // The end of the code is what shows while it streams.
            if (!same) {
                layoutChunk(c);
                ++relaid_;
            }
            Highlighter::highlightPart(code_, c.start, c.end, lang_, carry);
        } else {
            if (!same) {
                c.layout.reset();
                c.dropped();
                c.width = c.longest * charWidth_;
            }
            Highlighter::highlightPart(code_, c.start, c.next, lang_, carry);
        }
        c.after = carry;
        ++index;
        if (c.last) break;
        start = c.next;
    }
    chunks_.resize(index);
    place();
}

void CodeBlockLayout::relayColors() {
    for (auto& c : chunks_)
        if (c->layout) layoutChunk(*c);
    place();
}

void CodeBlockLayout::place() {
    // Every line is a step below the last, so a chunk's top is its count of
    // lines before it and the card's height its count of lines.
    const int lines = chunks_.empty() ? 0 : chunks_.back()->firstLine + chunks_.back()->lines;
    linesHeight_ = lines > 0 ? lines * (lineHeight_ + kLineSpacing) - kLineSpacing : 0;
    width_ = chunks_.empty() ? 0 : std::max({width_, chunks_.back()->widthBefore, chunks_.back()->width});
}

qreal CodeBlockLayout::height() const {
    return kHeaderHeight + kPadding + linesHeight_ + kPadding;
}

qreal CodeBlockLayout::contentWidth() const {
    return width_ + 2 * kPadding;
}

qreal CodeBlockLayout::maxScroll(qreal cardWidth) const {
    return std::max<qreal>(0, contentWidth() - cardWidth);
}

QRectF CodeBlockLayout::copyButtonArea(qreal cardWidth) const {
    return QRectF(kHeaderLeading, 0, std::max<qreal>(0, cardWidth - kHeaderLeading - kHeaderTrailing), kHeaderHeight);
}

int CodeBlockLayout::cursorAt(const QPointF& local, qreal scrollX) const {
    if (chunks_.empty()) return 0;
    const QPointF at = local - QPointF(kPadding - scrollX, kHeaderHeight + kPadding);
    // The last chunk that starts at or above the point.
    auto it = std::partition_point(chunks_.begin(), chunks_.end(),
                                   [&](const std::unique_ptr<Chunk>& c) { return topOf(*c) <= at.y(); });
    Chunk& c = **(it == chunks_.begin() ? it : it - 1);
    const QTextLayout& layout = laidOut(c);
    int result = int(c.start);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (at.y() - topOf(c) < line.y() + line.height() || i + 1 == layout.lineCount()) {
            result = int(c.start) + line.xToCursor(at.x(), QTextLine::CursorBetweenCharacters);
            break;
        }
    }
    return result;
}

void CodeBlockLayout::paint(QPainter* p, const QRectF& card, qreal scrollX, const QRectF& clip, int selStart,
                            int selEnd, const QColor& selection) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    p->fillPath(shape, T::codeBg());
    p->setClipPath(shape, Qt::IntersectClip);

    const QRectF header(card.left(), card.top(), card.width(), kHeaderHeight);
    p->fillRect(header, Theme::dark() ? kWhite(0.05) : T::surface2(0.6));
    p->setFont(Font::mono(kLabelSize));
    p->setPen(T::muted());
    const QRectF labelRect = header.adjusted(kHeaderLeading, 0, -kHeaderTrailing, 0);
    DrawnText::line(*p, labelRect, Qt::AlignLeft | Qt::AlignVCenter, label(), TextFit::elide);

    const QRectF area(card.left(), header.bottom(), card.width(), card.height() - kHeaderHeight);
    p->setClipRect(area.intersected(clip.isNull() ? area : clip), Qt::IntersectClip);
    const QPointF origin(card.left() + kPadding - scrollX, area.top() + kPadding);
    p->setPen(T::fg());
    const qreal step = lineHeight_ + kLineSpacing;
    // The first chunk that reaches into the clip; tops are in order.
    auto it = chunks_.begin();
    if (!clip.isNull())
        it = std::partition_point(chunks_.begin(), chunks_.end(), [&](const std::unique_ptr<Chunk>& c) {
            return origin.y() + topOf(*c) + c->lines * step < clip.top();
        });
    for (; it != chunks_.end(); ++it) {
        Chunk& c = **it;
        const qreal top = origin.y() + topOf(c);
        if (!clip.isNull() && top > clip.bottom()) break;
        QTextLayout& layout = laidOut(c);
        const auto selections = selectionFormats(selStart, selEnd, int(c.start), int(c.end), selection);
        layout.draw(p, QPointF(origin.x(), top), selections);
        // A line scrolls sideways inside the card: what the card shows of it is seen.
        DrawnText::noteLaidOut(*p, layout, QPointF(origin.x(), top), TextFit::scrolls,
                               area.intersected(clip.isNull() ? area : clip));
    }
    p->restore();

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(T::line(), 1));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    p->restore();
}

}  // namespace tavlen
