#pragma once
#include <QStringList>
#include <QWidget>

namespace tavlen {

// Numbered instructions: a badge with the number (from 1) in Geist Mono
// 11.5 on a 24-point tinted square, then the text exactly as given in Inter
// 14, wrapping and selectable for copying; rows 8 points apart.
class StepsList : public QWidget {
public:
    static constexpr qreal kBadge = 24, kBadgeRadius = 6, kGap = 12, kRowGap = 8, kFont = 14, kNumber = 11.5;

    explicit StepsList(const QStringList& items, QWidget* parent = nullptr);
    const QStringList& items() const { return items_; }

private:
    QStringList items_;
};

}  // namespace tavlen
