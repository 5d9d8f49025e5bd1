#pragma once
#include <QWidget>

namespace tavlen {

class CheckMark;
class TextBlock;

// One row of the security check: a pass or warning mark beside a title and
// a wrapping explanation.
class CheckRow : public QWidget {
public:
    static constexpr qreal kGap = 12, kPadY = 10, kMarkDrop = 2, kLineGap = 2;
    static constexpr qreal kTitleFont = 14, kTextFont = 13, kTextLineGap = 3;

    CheckRow(bool ok, const QString& title, const QString& text, QWidget* parent = nullptr);
    bool ok() const { return ok_; }
    QString title() const;
    QString text() const;

private:
    bool ok_;
    CheckMark* mark_;
    TextBlock* title_;
    TextBlock* text_;
};

}  // namespace tavlen
