#pragma once
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;

namespace tavlen {

class IconButton;
class TextBlock;

// The frame of every extension sheet: an optional tile, the title and a
// close button in the header, an optional subtitle under it, and the
// sheet's content in a column that alone scrolls. 24 of padding on T.card.
class SheetFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kPad = 24, kHeadGap = 12, kTitle = 17, kSub = 13.5, kSubTop = 8;
    static constexpr qreal kContentTop = 20, kContentBottom = 4, kContentGap = 16;
    static constexpr int kMinWidth = 380, kIdealWidth = 560, kMaxWidth = 600, kMinHeight = 300;

    SheetFrame(const QString& title, const std::optional<QString>& sub, QWidget* tile, std::function<void()> close,
               QWidget* parent = nullptr);
    // The content column: rows stacked at the leading edge, 16 apart.
    QVBoxLayout* content() const { return col_; }
    QWidget* contentWidget() const { return column_; }
    QScrollArea* scrollArea() const { return scroll_; }
    IconButton* closeButton() const { return close_; }
    QWidget* tile() const { return tile_; }
    void setTitle(const QString& title);
    QString title() const;
    // Asks the sheet around it to fit the frame's new height.
    void refit();
    // Closes the sheet: the caller's close action, else the window's sheet that holds this frame.
    void dismiss();
    // Closes the sheet when `owner` goes (the page whose state it edits).
    void closeWith(QObject* owner);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TextBlock* title_;
    TextBlock* sub_ = nullptr;
    QWidget* tile_;
    IconButton* close_;
    QScrollArea* scroll_;
    QWidget* column_;
    QVBoxLayout* col_;
    bool refitting_ = false;
    std::function<void()> closeAction_;
};

}  // namespace tavlen
