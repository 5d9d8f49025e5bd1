#pragma once
#include <QStringList>
#include <QWidget>
#include <functional>

namespace tavlen {

class CapsuleButton;

// The list of facts in a 12-pixel rounded box: one row per fact, the fact
// (selectable plain text) beside its "Forget" button, a line between rows.
class MemoryFactsView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 12, kPadX = 12, kPadY = 8, kGap = 8, kFont = 13.5, kButtonFont = 12;

    MemoryFactsView(const QStringList& facts, std::function<void(int)> forget, QWidget* parent = nullptr);
    // While a save runs the Forget buttons wait (they keep the focus).
    void setForgetPending(bool on);
    QList<CapsuleButton*> forgetButtons() const { return buttons_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<QWidget*> rows_;
    QList<CapsuleButton*> buttons_;
};

}  // namespace tavlen
