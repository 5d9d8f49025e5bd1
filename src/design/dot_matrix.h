#pragma once

// Dot-matrix lettering for the product name and the faint dot grid behind
// the sign-in view.

#include <QList>
#include <QWidget>

#include <optional>

#include "design/t.h"

namespace tavlen {

// A short text in the window's own dot-matrix font: every letter is a grid
// of 7 rows of round dots, one blank column between letters. Only the
// letters of the product name exist; any other character is skipped.
class DotText : public QWidget {
    Q_OBJECT
public:
    DotText(const QString& text, qreal height, const Color& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColor(const Color& color);
    QString text() const { return text_; }
    QSize sizeHint() const override;

    using Glyph = QList<QList<bool>>;  // 7 rows of cells, true for a dot
    // The glyphs of `text`, upper-cased, unknown characters dropped.
    static QList<Glyph> rows(const QString& text);
    // Width of the lettering at `height`: columns × height / 7.
    static qreal widthFor(const QString& text, qreal height);
    static void paint(QPainter& p, const QPointF& topLeft, const QString& text, qreal height, const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    qreal height_;
    Color color_;
};

// A fixed grid of small dots (1.8 points, T.dot) every `step` points,
// starting half a step in. Clicks pass through it.
class DotGrid : public QWidget {
    Q_OBJECT
public:
    explicit DotGrid(qreal step, QWidget* parent = nullptr);
    static void paint(QPainter& p, const QSizeF& size, qreal step, const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal step_;
};

}  // namespace tavlen
