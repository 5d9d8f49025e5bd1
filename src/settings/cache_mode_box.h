#pragma once
#include <QWidget>

namespace tavlen {

// One mode's description in the caching card: "Title (badge)." in medium
// weight, then the text; the active mode's box has a stronger border and
// darker text.
class CacheModeBox : public QWidget {
public:
    static constexpr qreal kPadX = 14, kPadY = 12, kRadius = 12, kFont = 13, kLineGap = 3, kActiveOpacity = 0.8;

    CacheModeBox(const QString& head, const QString& text, QWidget* parent = nullptr);
    void setActive(bool on);
    bool active() const { return active_; }
    QString head() const { return head_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString head_, text_;
    bool active_ = false;
};

}  // namespace tavlen
