#pragma once
#include <QLabel>

#include "design/a11y.h"
#include "design/t.h"

namespace tavlen {

// A label for text that may come from outside (names, server messages,
// typed keys): always plain text, never HTML. Its colour is a theme token
// resolved again whenever the theme changes, so a label built under one
// appearance never keeps that appearance's colour.
class PlainLabel : public QLabel, public ReaderText {
    Q_OBJECT
public:
    PlainLabel(const QString& text, const QFont& font, const Color& color, bool wrap = false,
               QWidget* parent = nullptr);
    void setColor(const Color& color);
    // At most `lines` lines (0: no limit), wrapped at the label's width, the
    // last one cut with an ellipsis where text is left over (a cut the
    // design allows). Only what can show is then laid out, measured and read
    // to a reader, however long the text; `text()` stays whole.
    void setMaxLines(int lines);
    // A label of another party's words (a refusal's message, a failed
    // load's reason): a few lines of them show.
    void setOutsideWords();

    // Its text, or the lines of it that show when it is cut.
    QString readerText() const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void recolor();
    qreal lineHeight() const;
    int textWidth(int w) const;
    Color color_;
    int maxLines_ = 0;
};

}  // namespace tavlen
