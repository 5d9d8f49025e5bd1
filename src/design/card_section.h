#pragma once
#include <QWidget>
#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace tavlen {
class TextBlock;

// A section of a page or card: an optional title line (title, then `right`
// at the far end) and explanatory text, then the content. Unless `first`, a
// hairline runs across the top and 24 pixels of space follow it; 24 + 8
// pixels close the section. With `split` in a window of 1024 or more the
// head stands in a 300-pixel column beside the content, 56 apart.
class CardSection : public QWidget {
public:
    static constexpr qreal kHeadWidth = 300, kSplitGap = 56;
    static constexpr qreal kSpace = 24, kTail = 8;
    static constexpr qreal kTitleSplit = 16, kTitle = 15, kTitleTracking = -0.15;
    static constexpr qreal kSubSplit = 13, kSub = 14, kSubLineGap = 3;
    static constexpr qreal kTitleGap = 12, kTitleMinSpacer = 8, kTitleBelow = 6;
    static constexpr qreal kSubBelowSplit = 12, kSubBelow = 16;

    CardSection(std::optional<QString> title, std::optional<QString> sub, bool first = false, bool split = false,
                QWidget* right = nullptr, QWidget* parent = nullptr);

    void addWidget(QWidget* w);
    // Whether the head stands beside the content right now.
    bool sideBySide() const;
    QWidget* head() const { return head_; }
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    void arrange();

    bool first_, split_;
    QWidget* head_;
    QWidget* content_;
    QVBoxLayout* contentCol_;
    QBoxLayout* arrangement_;
};

}  // namespace tavlen
