#pragma once
#include <QWidget>
#include <optional>

namespace tavlen {

// The limit card's usage: the line "Spent in the last 24 hours: N tokens
// of M" (the figures bold, wrapping on narrow windows) and, while a limit is
// set, a 6-pixel bar filled to spent ÷ max(limit, 1), capped at full.
class LimitUsage : public QWidget {
public:
    static constexpr qreal kFont = 13.5, kBarHeight = 6, kGap = 12;

    explicit LimitUsage(QWidget* parent = nullptr);
    void set(double spent, std::optional<double> limit);
    // The line as plain text, and the bar's filled share (0…1; none without a limit).
    QString line() const;
    std::optional<qreal> fill() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Run {
        QString text;
        bool bold;
    };
    QList<Run> runs() const;
    qreal lineHeight(qreal width) const;

    double spent_ = 0;
    std::optional<double> limit_;
};

}  // namespace tavlen
