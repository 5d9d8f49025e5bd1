#pragma once
#include <QList>
#include <QWidget>

namespace tavlen {

class ConnectPage;
class PickCard;

// The first step of the connect guide: the catalog's tools in their groups,
// one card each; choosing a card saves the tool and moves to the model step.
class ConnectToolStep : public QWidget {
public:
    static constexpr qreal kGroupTitle = 12, kGroupTop = 16, kGroupBelow = 6, kGrid = 8;
    static constexpr qreal kName = 14.5, kNameTracking = -0.15, kShort = 12.5, kCaret = 16, kGap = 12, kTextGap = 2;

    ConnectToolStep(ConnectPage& page, QWidget* parent = nullptr);
    const QList<PickCard*>& cards() const { return cards_; }
    // The card of a tool id, or none.
    PickCard* card(const QString& id) const;

private:
    QList<PickCard*> cards_;
};

}  // namespace tavlen
