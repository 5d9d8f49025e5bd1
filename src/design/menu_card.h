#pragma once
#include <QWidget>

class QScrollArea;

namespace tavlen {

// The look of an open menu: a rounded translucent card with a hairline
// border whose rows scroll, without a scroll bar, past the height allowed.
class MenuCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 16;
    static constexpr int kPadding = 6;
    static constexpr qreal kMaxHeight = 620;
    static constexpr qreal kMaxWidth = 340;

    explicit MenuCard(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // The card's ideal size around its content, before any limit.
    QSize idealSize() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    // The content asked for another size.
    void contentResized();

private:
    QWidget* content_;
    QScrollArea* scroll_;
};

}  // namespace tavlen
