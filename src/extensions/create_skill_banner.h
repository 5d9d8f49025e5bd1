#pragma once
#include <QWidget>
#include <functional>

namespace tavlen {

class ShellButton;
class TextBlock;

// The card above the plugins and the skills that invites the user to write
// a skill: a brand-red sparkle tile, the title and description, and the
// create button, beside them from a window width of 640 and under them below.
class CreateSkillBanner : public QWidget {
public:
    static constexpr qreal kTile = 48, kTileRadius = 12, kTileGlyph = 24, kGap = 16, kLineGap = 4;
    static constexpr qreal kPadNarrow = 16, kPad = 20, kRadius = 16, kBelow = 16;
    static constexpr qreal kTitle = 16, kDesc = 13.5;

    explicit CreateSkillBanner(std::function<void()> create, QWidget* parent = nullptr);
    ShellButton* createButton() const { return button_; }
    bool stacked() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    qreal place(qreal w, bool apply) const;
    TextBlock* title_;
    TextBlock* desc_;
    ShellButton* button_;
    mutable qreal tileY_ = 0;
};

}  // namespace tavlen
