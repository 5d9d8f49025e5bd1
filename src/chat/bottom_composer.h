#pragma once
#include <QPointer>
#include <QWidget>

namespace tavlen {

class Store;
class Menus;
class Composer;
class ErrorBanner;

// The block docked under the conversation: the chat's error line, the
// composer and a one-line notice, on the window background, with a fade
// above its top edge that blends the transcript into it. The fade is a
// sibling laid over the transcript that lets every click through.
class BottomComposer : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMaxWidth = 768, kGap = 8, kBottom = 8;
    static constexpr qreal kNarrowInset = 12, kWideInset = 24;
    static constexpr qreal kNoticeText = 12, kNoticeBottom = 2;
    static constexpr qreal kFade = 32;
    static const QString& notice();

    BottomComposer(Store& store, Menus& menus, QWidget* parent = nullptr);
    ~BottomComposer() override;

    Composer* composer() const { return composer_; }
    ErrorBanner* banner() const { return banner_; }
    QWidget* fade() const { return fade_; }
    bool showsNotice() const;
    // Side inset and width of the centred stack for a block `width` wide.
    qreal inset() const;
    QRectF stackRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    bool event(QEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void place();
    void relayout();

    Store& store_;
    ErrorBanner* banner_;
    Composer* composer_;
    QWidget* notice_;
    QPointer<QWidget> fade_;
};

}  // namespace tavlen
