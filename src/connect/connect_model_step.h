#pragma once
#include <QList>
#include <QWidget>

#include "service/model_info.h"

class QVBoxLayout;

namespace tavlen {

class ConnectPage;
class PickCard;

// The second step of the connect guide: the account's models, one card per
// family by default or every model family by family; choosing a card makes
// it the application's current model.
class ConnectModelStep : public QWidget {
public:
    static constexpr qreal kCaption = 12, kCaptionTop = 16, kCaptionBelow = 6, kGrid = 8, kToggleTop = 12;
    static constexpr qreal kTile = 36, kTileRadius = 10, kLogo = 18, kFamilyLogo = 14, kGap = 12;
    static constexpr qreal kName = 14, kNameTracking = -0.14, kId = 11.5, kPrice = 11.5;

    ConnectModelStep(ConnectPage& page, QWidget* parent = nullptr);
    const QList<PickCard*>& cards() const { return cards_; }
    QWidget* toggle() const;

    // The card of one model.
    static PickCard* modelCard(const ModelInfo& m, bool on, QWidget* parent);

private:
    void rebuild();
    void scheduleRebuild();

    ConnectPage& page_;
    QWidget* list_ = nullptr;
    QVBoxLayout* col_;
    QWidget* toggle_;
    QList<PickCard*> cards_;
    bool pending_ = false;
    // Whether the list shows all models or the best of each family.
    bool builtAll_ = false;
};

}  // namespace tavlen
