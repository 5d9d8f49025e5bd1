#include "chat/code_block.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "chat/md_chars.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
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

struct CodeBlockLayout::Chunk {
    int start = 0;                         // offset of the chunk in the code
    QString text;                          // its lines joined by line feeds
    std::vector<Highlighter::Span> spans;  // coloured spans, relative to `text`
    bool dark = true;                      // the appearance its colours were taken for
    QTextLayout layout;
    qreal top = 0;
    qreal height = 0;
    qreal width = 0;
};

CodeBlockLayout::CodeBlockLayout() = default;
CodeBlockLayout::~CodeBlockLayout() = default;

QString CodeBlockLayout::label() const {
    return lang_.isEmpty() ? QStringLiteral("code") : lang_;
}

void CodeBlockLayout::layoutChunk(Chunk& c) const {
    QString shown = c.text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    c.layout.clearLayout();
    c.layout.setText(shown);
    c.layout.setFont(Font::mono(kCodeSize));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    c.layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    for (const Highlighter::Span& s : c.spans) {
        QTextLayout::FormatRange r;
        r.start = int(s.start);
        r.length = int(s.length);
        r.format.setForeground(tokenColor(s.token));
        formats.append(r);
    }
    c.layout.setFormats(formats);
    c.dark = Theme::dark();
    qreal y = 0, width = 0;
    bool first = true;
    c.layout.beginLayout();
    for (QTextLine line = c.layout.createLine(); line.isValid(); line = c.layout.createLine()) {
        line.setLineWidth(1e7);
        if (!first) y += kLineSpacing;
        first = false;
        line.setPosition(QPointF(0, y));
        y += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    c.layout.endLayout();
    c.height = y;
    c.width = width;
}

void CodeBlockLayout::set(const QString& input, const QString& lang) {
    const QString code = MdChars::normalizeLineEnds(input);
    const bool sameLang = lang == lang_;
    code_ = code;
    lang_ = lang;
    const Highlighter::Result hl = Highlighter::highlight(code_, lang_);
    const bool dark = Theme::dark();

    relaid_ = 0;
    size_t index = 0;
    size_t span = 0;
    qsizetype start = 0;
    const qsizetype n = code_.size();
    for (;;) {
        // The chunk runs over kChunkLines lines from `start`.
        qsizetype end = start;
        int lines = 0;
        for (;;) {
            const qsizetype lf = code_.indexOf(QLatin1Char('\n'), end);
            ++lines;
            if (lf < 0) {
                end = n;
                break;
            }
            end = lf;
            if (lines == kChunkLines) break;
            end = lf + 1;
        }
        const bool last = end >= n;
        Chunk fresh;
        fresh.text = code_.sliced(start, end - start);
        while (span < hl.spans.size() && hl.spans[span].start + hl.spans[span].length <= start) ++span;
        for (size_t k = span; k < hl.spans.size() && hl.spans[k].start < end; ++k) {
            const Highlighter::Span& s = hl.spans[k];
            if (s.token == Highlighter::Token::plain) continue;
            const qsizetype a = std::max(s.start, start), b = std::min(s.start + s.length, end);
            if (b > a) fresh.spans.push_back({a - start, b - a, s.token});
        }
        if (index >= chunks_.size()) chunks_.push_back(std::make_unique<Chunk>());
        Chunk& c = *chunks_[index];
        c.start = int(start);
        if (!sameLang || c.dark != dark || c.text != fresh.text || c.spans != fresh.spans ||
            c.layout.lineCount() == 0) {
            c.text = std::move(fresh.text);
            c.spans = std::move(fresh.spans);
            layoutChunk(c);
            ++relaid_;
        }
        ++index;
        if (last) break;
        start = end + 1;
    }
    chunks_.resize(index);
    place();
}

void CodeBlockLayout::relayColors() {
    for (auto& c : chunks_) layoutChunk(*c);
    place();
}

void CodeBlockLayout::place() {
    qreal y = 0;
    width_ = 0;
    for (size_t i = 0; i < chunks_.size(); ++i) {
        if (i > 0) y += kLineSpacing;
        chunks_[i]->top = y;
        y += chunks_[i]->height;
        width_ = std::max(width_, chunks_[i]->width);
    }
    linesHeight_ = y;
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
    const QPointF at = local - QPointF(kPadding - scrollX, kHeaderHeight + kPadding);
    for (size_t k = 0; k < chunks_.size(); ++k) {
        const Chunk& c = *chunks_[k];
        if (at.y() >= c.top + c.height && k + 1 < chunks_.size()) continue;
        for (int i = 0; i < c.layout.lineCount(); ++i) {
            const QTextLine line = c.layout.lineAt(i);
            if (at.y() - c.top < line.y() + line.height() || i + 1 == c.layout.lineCount())
                return c.start + line.xToCursor(at.x(), QTextLine::CursorBetweenCharacters);
        }
        return c.start;
    }
    return 0;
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
    for (const auto& c : chunks_) {
        const qreal top = origin.y() + c->top;
        if (!clip.isNull() && (top > clip.bottom() || top + c->height < clip.top())) continue;
        const auto selections = selectionFormats(selStart, selEnd, c->start, c->start + int(c->text.size()), selection);
        c->layout.draw(p, QPointF(origin.x(), top), selections);
        // A line scrolls sideways inside the card: what the card shows of it is seen.
        DrawnText::noteLaidOut(*p, c->layout, QPointF(origin.x(), top), TextFit::scrolls,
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
