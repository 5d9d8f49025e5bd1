#pragma once
#include <QWidget>

namespace tavlen {

// A connector's status: a 6-pixel dot and a short text, coloured by tone
// ("on" brand red, "warn" the warning colour, anything else faint). Given
// less width than its text it wraps the text, never cuts it.
class StatusDot : public QWidget {
public:
    static constexpr qreal kDot = 6, kGap = 6, kFont = 12;

    StatusDot(const QString& tone, const QString& text, QWidget* parent = nullptr);
    void set(const QString& tone, const QString& text);
    QString tone() const { return tone_; }
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont font() const;
    QString tone_, text_;
};

}  // namespace tavlen
