#pragma once
#include <QWidget>

namespace tavlen {

class TextBlock;

// One row of the data card: a title over an explanation, and one control.
// The control stands beside the texts while both fit the width and moves
// below them when they do not; the explanation wraps over as many lines as
// it needs. A 16-pixel rounded box on the window background with a 1-pixel
// border holds it all.
class DataRow : public QWidget {
public:
    static constexpr qreal kPadX = 16, kPadY = 14, kGap = 12, kTextGap = 2, kRadius = 16;
    static constexpr qreal kTitleFont = 14, kTextFont = 13, kTextLineGap = 3;

    DataRow(const QString& title, const QString& text, QWidget* control, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    // Whether the control stands beside the texts at the current width.
    bool controlBeside() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Placement {
        QRect title, text, control;
        int height = 0;
    };
    Placement place(int width) const;

    TextBlock* title_;
    TextBlock* text_;
    QWidget* control_;
};

}  // namespace tavlen
