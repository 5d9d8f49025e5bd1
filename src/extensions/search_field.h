#pragma once
#include <QWidget>
#include <functional>

#include "design/anim.h"

class QLineEdit;

namespace tavlen {

// The capsule search field of the Extensions page: a magnifying glass and a
// borderless line edit on T.bg, a hairline border that turns T.fg while the
// field has the focus. 256 wide from a window width of 640, free below.
// Every edit reaches `onChange` at once.
class SearchField : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 36, kWide = 256, kPadX = 12, kGap = 8, kIcon = 16, kFont = 13.5;
    static constexpr qreal kNarrowMin = 160;

    explicit SearchField(QWidget* parent = nullptr);
    void setText(const QString& t);
    QString text() const;
    void onChange(std::function<void(const QString&)> f) { change_ = std::move(f); }
    QLineEdit* editor() const { return edit_; }
    bool focused() const { return focused_; }
    QColor borderColor() const;
    // Whether the window is wide enough for the fixed width.
    bool wide() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void restyle();
    QLineEdit* edit_;
    bool focused_ = false;
    std::function<void(const QString&)> change_;
};

}  // namespace tavlen
