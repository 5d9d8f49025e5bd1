#pragma once
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <optional>

#include "design/t.h"

namespace tavlen {

// One line of a chart's hover tooltip: the heading, a label/value row with
// an optional swatch, or a muted note.
struct TipLine {
    enum class Kind { head, row, note };
    Kind kind = Kind::row;
    std::optional<QColor> color;
    QString label;
    QString value;

    static TipLine head(const QString& text) { return {Kind::head, std::nullopt, text, {}}; }
    static TipLine row(std::optional<QColor> color, const QString& label, const QString& value) {
        return {Kind::row, color, label, value};
    }
    static TipLine note(const QString& text) { return {Kind::note, std::nullopt, text, {}}; }
};

// The floating card beside the pointer over a chart.
namespace Tip {

constexpr qreal kPadX = 12, kPadY = 8, kMinWidth = 150, kRadius = 12, kEdge = 36, kOffset = 12;
constexpr qreal kFont = 12.5, kHeadGap = 4, kRowPadY = 2, kSwatch = 8, kRowGap = 8, kValueGap = 12;

// The card's own size for its lines: at least 150 wide, wider for long lines.
QSizeF size(const QList<TipLine>& lines);
// The card's top-left corner for an anchor `at` over a chart of `area`: to
// the right of the anchor, or to its left past the middle; its vertical
// centre kept 36 from the chart's top and bottom. It may stand outside the
// chart horizontally.
QPointF place(QPointF at, QSizeF area, QSizeF tip);
// Paints the card (shadow, fill, border, lines) with its top-left at `topLeft`.
void paint(QPainter& p, QPointF topLeft, const QList<TipLine>& lines);
// The card's lines as a reader says them: "heading: label value, …".
QString spoken(const QList<TipLine>& lines);

}  // namespace Tip

// The tooltip's surface: one widget over the whole window that draws the card
// where a chart placed it. It takes no input, so the pointer over the card
// still hovers the chart beneath, and it may stand outside the chart.
class TipLayer : public QWidget {
public:
    // Shows the card for `chart` at `at` (chart coordinates) over `area`.
    static void show(QWidget* chart, QPointF at, QSizeF area, const QList<TipLine>& lines);
    // Hides the card when `chart` is the one that shows it.
    static void hide(QWidget* chart);
    // The layer of `chart`'s window, if one was made; for tests.
    static TipLayer* of(const QWidget* chart);

    QRectF card() const { return QRectF(pos_, size_); }
    const QList<TipLine>& lines() const { return lines_; }
    bool showing() const { return owner_ != nullptr; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    explicit TipLayer(QWidget* window);
    QPointer<QWidget> owner_;
    QPointF pos_;
    QSizeF size_;
    QList<TipLine> lines_;
};

// The title row of a chart card: the title, then a trailing view at the
// right end when there is one.
class ChartTitle : public QWidget {
public:
    static constexpr qreal kFont = 15, kSpacing = -0.15, kGap = 12, kPadBottom = 6;

    explicit ChartTitle(const QString& title, QWidget* right = nullptr, QWidget* parent = nullptr);
    QString title() const { return title_; }
    void setTitle(const QString& t);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // The width the title gets beside the right-hand control.
    qreal room(qreal width) const;
    QString title_;
    QWidget* right_;
};

}  // namespace tavlen
