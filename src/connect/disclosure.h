#pragma once
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace tavlen {

// A framed box with a title line that opens to show more: a caret (turned
// down while open), the title in Inter 14 medium and, when given, " · " and
// a quieter note. A click on the title line, Space or Return opens or
// closes it. The caller fills `content()`; it is shown only while open,
// 10 points below the title line.
class Disclosure : public QWidget {
public:
    static constexpr qreal kPadX = 16, kPadY = 12, kRadius = 12, kContentTop = 10, kCaret = 12, kGap = 6;

    Disclosure(const QString& title, std::optional<QString> note, QWidget* parent = nullptr);

    QVBoxLayout* content() const { return contentCol_; }
    bool isOpen() const { return open_; }
    void setOpen(bool open);
    QWidget* header() const { return header_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* header_;
    QWidget* body_;
    QVBoxLayout* contentCol_;
    bool open_ = false;
};

}  // namespace tavlen
