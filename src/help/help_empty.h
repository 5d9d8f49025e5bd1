#pragma once
#include <QStringList>
#include <QWidget>
#include <functional>

namespace tavlen {

class HelpChip;

// The help conversation before its first message: the face, a greeting and
// the starter questions, each of which sends itself.
class HelpEmpty : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 12, kTop = 8;
    static constexpr qreal kFace = 40;
    static constexpr int kChipSpacing = 6;

    static QStringList chips();

    explicit HelpEmpty(std::function<void(const QString&)> ask, QWidget* parent = nullptr);
    QList<HelpChip*> chipButtons() const { return chips_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    QList<HelpChip*> chips_;
};

}  // namespace tavlen
