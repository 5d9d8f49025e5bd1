#include "design/md_text_flow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "design/drawn_text.h"
#include "design/laid_parts.h"
#include "design/lay_out_near.h"

namespace tavlen {

struct MdTextFlow::Piece : LaidPart {
    int start = 0;                            // offset of the piece in the whole text
    QString whole;                            // the text `text` points into, when it does
    QString text;                             // up to kPieceChars characters from `start`
    QList<QTextLayout::FormatRange> formats;  // relative to `text`
    bool last = false;                        // the piece reaches the end of the text
    // Its lines while it is among the parts laid out last (`LaidPart`).
    std::unique_ptr<QTextLayout> layout;
    int lines = 0;  // lines kept (drawn)
    int next = 0;   // where the next piece starts
    qreal top = 0;
    qreal height = 0;
    bool laid = true;  // false while the height is an estimate

    // A layout made for the piece, its text, font and formats set.
    QTextLayout& fresh(const QFont& font) {
        QString shown = text;
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout = std::make_unique<QTextLayout>();
        // Only its lines are kept until it is drawn: its glyphs take about
        // twenty times its text.
        layout->setCacheEnabled(false);
        layout->setText(shown);
        layout->setFont(font);
        layout->setFormats(formats);
        return *layout;
    }

protected:
    // The piece keeps its height and count of lines, and the same text laid
    // out again at the same width has the same lines.
    void letGo() override { layout.reset(); }
};

MdTextFlow::MdTextFlow() = default;
MdTextFlow::~MdTextFlow() = default;

void MdTextFlow::layPiece(Piece& p, const QFont& font, qreal width, qreal spacing, bool keepAll) {
    QTextLayout& layout = p.fresh(font);
    DrawnText::breakLines(layout, {.width = width, .spacing = spacing});
    const int count = layout.lineCount();
    // The last line of a piece that stops mid-line may have been cut short
    // by that stop; the next piece lays it out again in full.
    if (!keepAll && count > 1) {
        p.lines = count - 1;
        p.next = p.start + layout.lineAt(count - 1).textStart();
    } else {
        p.lines = count;
    }
    p.height = p.lines > 0 ? layout.lineAt(p.lines - 1).rect().bottom() : 0;
    p.laid = true;
    ++relaid_;
    p.used(p.text.size());
}

QTextLayout& MdTextFlow::restoreLines(Piece& p) const {
    if (!p.layout) DrawnText::breakLines(p.fresh(font_), {.width = width_, .spacing = spacing_});
    p.used(p.text.size());
    return *p.layout;
}

bool MdTextFlow::layoutDeferred(const QString& text, const QFont& font, qreal width, qreal spacing) {
    const int n = int(text.size());
    // Pieces end at line feeds, so that each wraps on its own; a line too
    // long for that is laid out the usual way. A final line feed stays in
    // the last piece, which shows the empty line after it.
    std::vector<std::pair<int, int>> spans;
    for (int pos = 0; pos < n;) {
        const int from = std::min(n, pos + kPieceChars);
        int feed = from < n ? int(text.indexOf(QLatin1Char('\n'), from)) : -1;
        if (feed == n - 1) feed = -1;
        if (feed < 0) {
            if (n - pos > 8 * kPieceChars) return false;
            spans.emplace_back(pos, n);
            break;
        }
        if (feed - pos > 8 * kPieceChars) return false;
        spans.emplace_back(pos, feed);
        pos = feed + 1;
    }
    const QFontMetricsF fm(font);
    const qreal perLine = std::max<qreal>(1, width / std::max<qreal>(1, fm.averageCharWidth()));
    pieces_.clear();
    pieces_.reserve(spans.size());
    for (const auto& [a, b] : spans) {
        auto p = std::make_unique<Piece>();
        p->start = a;
        p->text = text.sliced(a, b - a);
        p->last = true;
        p->next = b < n ? b + 1 : b;
        p->laid = false;
        // Each line of average characters wraps to its share of the width.
        qreal lines = 0;
        for (qsizetype at = 0; at <= p->text.size();) {
            qsizetype end = p->text.indexOf(QLatin1Char('\n'), at);
            if (end < 0) end = p->text.size();
            lines += std::max<qreal>(1, std::ceil(qreal(end - at) / perLine));
            at = end + 1;
        }
        p->height = lines * fm.height() + (lines - 1) * spacing;
        pieces_.push_back(std::move(p));
    }
    place();
    return true;
}

size_t MdTextFlow::pieceAt(qreal y) const {
    const auto it = std::partition_point(pieces_.begin(), pieces_.end(),
                                         [&](const std::unique_ptr<Piece>& p) { return p->top <= y; });
    return it == pieces_.begin() ? 0 : size_t(it - pieces_.begin() - 1);
}

QRectF MdTextFlow::pieceRect(size_t k) const {
    if (k >= pieces_.size()) return {};
    return QRectF(0, pieces_[k]->top, width_, pieces_[k]->height);
}

void MdTextFlow::place() {
    qreal y = 0;
    waiting_ = 0;
    for (size_t k = 0; k < pieces_.size(); ++k) {
        Piece& p = *pieces_[k];
        if (!p.laid) ++waiting_;
        p.top = y;
        y += p.height;
        if (k + 1 < pieces_.size()) y += spacing_;
    }
    height_ = y;
}

qreal MdTextFlow::layoutRange(qreal from, qreal to, qreal keep) {
    return layOutNear(
        pieces_, waiting_, from, to, keep, [this](Piece& p) { layPiece(p, font_, width_, spacing_, true); },
        [this] { place(); });
}

qreal MdTextFlow::layout(const QString& text, const QFont& font, const QList<QTextLayout::FormatRange>& formats,
                         qreal width, qreal spacing, bool stays) {
    const bool same = font == font_ && width == width_ && spacing == spacing_;
    if (deferred_ && formats.isEmpty() && text.size() > kDeferChars) {
        // Laid out again only when something changed: the pieces laid out
        // near the view keep their layout.
        if (same && !pieces_.empty() && deferredText_.size() == text.size() && deferredText_ == text) return height_;
        font_ = font;
        width_ = width;
        spacing_ = spacing;
        relaid_ = 0;
        if (layoutDeferred(text, font, width, spacing)) {
            deferredText_ = text;
            return height_;
        }
    }
    deferredText_.clear();
    waiting_ = 0;
    font_ = font;
    width_ = width;
    spacing_ = spacing;
    relaid_ = 0;

    const int n = int(text.size());
    int pos = 0;
    size_t k = 0;
    qsizetype fi = 0;
    qreal y = 0;
    do {
        int end = std::min(n, pos + kPieceChars);
        if (end < n && text[end].isLowSurrogate()) ++end;
        const bool last = end >= n;
        // A text of one piece is kept once, shared with the caller's; the
        // pieces of a text that stays point into it, which they hold (a
        // buffer held by two is never written).
        const bool whole = pos == 0 && last;
        QString pieceText = whole   ? text
                            : stays ? QString::fromRawData(text.constData() + pos, end - pos)
                                    : text.sliced(pos, end - pos);
        QList<QTextLayout::FormatRange> pieceFormats;
        while (fi < formats.size() && formats[fi].start + formats[fi].length <= pos) ++fi;
        for (qsizetype j = fi; j < formats.size() && formats[j].start < end; ++j) {
            const int a = std::max(formats[j].start, pos);
            const int b = std::min(formats[j].start + formats[j].length, end);
            if (b > a) pieceFormats.append({a - pos, b - a, formats[j].format});
        }
        if (k >= pieces_.size()) pieces_.push_back(std::make_unique<Piece>());
        Piece& p = *pieces_[k];
        const bool pointed = whole || !stays || p.whole.constData() == text.constData();
        if (!(same && pointed && p.lines > 0 && p.start == pos && p.last == last && p.text == pieceText &&
              p.formats == pieceFormats)) {
            p.start = pos;
            p.whole = stays && !whole ? text : QString();
            p.text = std::move(pieceText);
            p.formats = std::move(pieceFormats);
            p.last = last;
            p.next = end;
            layPiece(p, font, width, spacing, last);
        }
        p.top = y;
        y += p.height;
        pos = p.next;
        ++k;
        if (pos < n) y += spacing;
    } while (pos < n);
    pieces_.resize(k);
    height_ = y;
    return y;
}

qreal MdTextFlow::firstLineWidth() const {
    if (pieces_.empty() || pieces_.front()->lines == 0) return 0;
    return restoreLines(*pieces_.front()).lineAt(0).naturalTextWidth();
}

QList<QTextLayout::FormatRange> selectionFormats(int selStart, int selEnd, int start, int end, const QColor& color) {
    QList<QTextLayout::FormatRange> out;
    const int a = std::max(selStart, start) - start;
    const int b = std::min(selEnd, end) - start;
    if (b > a) {
        QTextLayout::FormatRange r;
        r.start = a;
        r.length = b - a;
        r.format.setBackground(color);
        out.append(r);
    }
    return out;
}

void MdTextFlow::draw(QPainter* p, const QPointF& at, const QRectF& clip, int selStart, int selEnd,
                      const QColor& selection) const {
    for (const auto& piece : pieces_) {
        const qreal top = at.y() + piece->top;
        if (piece->lines == 0 || (!clip.isNull() && (top > clip.bottom() || top + piece->height < clip.top())))
            continue;
        const auto selections = selectionFormats(selStart, selEnd, piece->start, piece->next, selection);
        // Only the kept lines: the clip ends just above the dropped last line.
        QRectF keep(at.x() - 1e6, top, 2e6, piece->height - 0.01);
        if (!clip.isNull()) keep = keep.intersected(clip);
        // Kept laid out and shaped once drawn: a piece is drawn again
        // whenever anything over it moves (a face in a panel above the
        // transcript, many times a second), and shaping it again each time
        // costs more than its glyphs take to keep. Only the parts laid out
        // or drawn last keep them (`LaidPart`).
        QTextLayout& layout = restoreLines(*piece);
        layout.setCacheEnabled(true);
        layout.draw(p, QPointF(at.x(), top), selections, keep);
        DrawnText::noteLaidOut(*p, layout, QPointF(at.x(), top), TextFit::whole, keep);
    }
}

int MdTextFlow::cursorAt(const QPointF& local) const {
    if (pieces_.empty()) return 0;
    for (size_t k = 0; k < pieces_.size(); ++k) {
        Piece& piece = *pieces_[k];
        const bool lastPiece = k + 1 == pieces_.size();
        if (local.y() >= piece.top + piece.height && !lastPiece) continue;
        const QTextLayout& layout = restoreLines(piece);
        for (int i = 0; i < piece.lines; ++i) {
            const QTextLine line = layout.lineAt(i);
            if (local.y() < piece.top + line.y() + line.height() || i + 1 == piece.lines)
                return piece.start + line.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
        }
        return piece.start;
    }
    return 0;
}

int MdTextFlow::offsetAt(const QPointF& local) const {
    for (const auto& piece : pieces_) {
        if (local.y() < piece->top || local.y() >= piece->top + piece->height) continue;
        const QTextLayout& layout = restoreLines(*piece);
        for (int i = 0; i < piece->lines; ++i) {
            const QTextLine line = layout.lineAt(i);
            const QRectF r = line.naturalTextRect().translated(0, piece->top);
            if (local.y() < r.top() || local.y() >= r.bottom()) continue;
            if (local.x() < r.left() || local.x() >= r.right()) return -1;
            return piece->start + line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
        }
        return -1;
    }
    return -1;
}

}  // namespace tavlen
