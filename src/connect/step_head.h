#pragma once
#include <QWidget>
#include <optional>

namespace tavlen {

// The head of a step of the connect guide: "Step n of 4" (with the chosen
// tool's name from the second step on), the title and an optional
// explanation at most 720 points wide.
class StepHead : public QWidget {
public:
    static constexpr qreal kCounter = 12, kTitle = 17, kTitleTracking = -0.25, kSub = 13, kSubLineGap = 3;
    static constexpr qreal kSubMax = 720, kSubTop = 2, kSpacing = 2;

    StepHead(int n, const QString& title, const std::optional<QString>& sub, const std::optional<QString>& toolName,
             QWidget* parent = nullptr);
};

}  // namespace tavlen
