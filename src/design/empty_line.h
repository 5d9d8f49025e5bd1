#pragma once
#include <QWidget>

namespace tavlen {

// The centred text shown where a list or chart has nothing to show: Inter
// Regular 13.5 in T.muted, lines centred, 36 pixels above and below.
class EmptyLine : public QWidget {
public:
    static constexpr qreal kFont = 13.5, kPadY = 36;

    explicit EmptyLine(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& t);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};

}  // namespace tavlen
