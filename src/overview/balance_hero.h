#pragma once
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

namespace tavlen {

class CapsuleButton;

// The balance card of the overview: the balance in tokens, how many days it
// lasts at the current pace, a sparkline of recent days, and "Top up".
class BalanceHero : public QWidget {
public:
    static constexpr qreal kSpark = 56, kSparkGap = 3, kSparkRadius = 3, kZeroBar = 3, kMinBar = 6.72;
    static constexpr qreal kFigureFont = 40, kFigureSpacing = -1.6, kUnitFont = 13.5, kRunwayFont = 12.5;

    // One bar of the sparkline: its height and whether it is the top, a
    // lesser value or a zero.
    struct Bar {
        qreal height;
        enum class Kind { zero, top, other } kind;
    };
    static QList<Bar> sparkBars(const QList<double>& spark);
    // "1.25M" from a million on, else the compact token text.
    static QString figure(double balance);
    // "≈ 13 дней при текущем темпе", or nothing without a runway.
    static std::optional<QString> runwayText(std::optional<double> runway);

    BalanceHero(double balance, std::optional<double> runway, QList<double> spark, std::function<void()> topUp,
                QWidget* parent = nullptr);
    void setBalance(double balance);
    CapsuleButton* topUp() const { return topUp_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // The runway line as drawn in `room`: broken before its last words
    // where it does not fit whole on one line; empty without a runway.
    QStringList runwayLines(qreal room) const;
    double balance_;
    std::optional<double> runway_;
    QList<double> spark_;
    CapsuleButton* topUp_;
    int shownHint_ = -1;
};

}  // namespace tavlen
