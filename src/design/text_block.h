#pragma once
#include <QFont>
#include <QWidget>

#include "design/a11y.h"
#include "design/drawn_text.h"
#include "design/paint_log.h"
#include "design/t.h"

namespace tavlen {

// A block of plain text painted in one face and colour token: wraps at the
// width it gets (or stays on one line, cut with an ellipsis), with extra
// space between lines as the design asks. Text is never read as markup.
class TextBlock : public QWidget, public ReaderText {
public:
    // A word longer than this (an address, a path) may break: a wrapped text
    // asks no more width than this for its longest word.
    static constexpr qreal kLongestWord = 240;

    explicit TextBlock(const QString& text = {}, const QFont& font = QFont(), Color color = T::fg,
                       QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setTextFont(const QFont& font);
    QFont textFont() const { return font_; }
    void setColor(Color color, qreal opacity = 1);
    // Extra space between lines, in pixels.
    void setLineSpacing(qreal extra);
    // Horizontal alignment of each line.
    void setAlignment(Qt::Alignment a);
    // One line at most. A text that does not fit is cut at the end with an
    // ellipsis; unless `fit` says the design allows that, the paint log
    // notes it as a fault.
    void setSingleLine(bool on, TextFit fit = TextFit::whole);
    // At most `lines` lines (0: no limit), the last one cut with an ellipsis
    // where text is left over; unless `fit` says the design allows that, the
    // paint log notes it as a fault. Only what can show is then measured and
    // read to a reader, however long the text.
    void setMaxLines(int lines, TextFit fit = TextFit::whole);
    // A block of another party's words: a few lines of them, cut where more.
    void setOutsideWords() { setMaxLines(DrawnText::kWordsLines, TextFit::elide); }
    // Its text, or the lines of it that show when it is cut.
    QString readerText() const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !single_; }
    int heightForWidth(int w) const override;

    // Height of `text` laid out at `width` (pixels, fractional).
    static qreal measure(const QString& text, const QFont& font, qreal width, qreal lineSpacing);
    // Width of the longest line when nothing wraps.
    static qreal naturalWidth(const QString& text, const QFont& font);
    // Draws `text` in `r`: wrapped at its width, or on one line cut at the
    // end and centred vertically. A line is shaped once and kept, so painted
    // lists draw their rows again cheaply.
    static void paint(QPainter& p, const QRectF& r, const QString& text, const QFont& font, const QColor& color,
                      qreal lineSpacing, Qt::Alignment align, bool singleLine, TextFit fit = TextFit::whole);
    // The width of `text` on one line cut to `width`, as `paint` draws it.
    static qreal lineWidth(const QString& text, const QFont& font, qreal width);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QFont font_;
    Color color_;
    qreal opacity_ = 1;
    qreal spacing_ = 0;
    Qt::Alignment align_ = Qt::AlignLeft;
    bool single_ = false;
    TextFit fit_ = TextFit::whole;
    int maxLines_ = 0;
};

}  // namespace tavlen
