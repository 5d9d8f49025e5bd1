#pragma once
#include <QWidget>
#include <memory>

#include "design/dot_field.h"

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace tavlen {

class Store;
class Menus;
class Composer;
class ErrorBanner;
class StarterCards;
class StarterChip;
class TavlenFace;

// The face of the chat page while the open chat has no messages: the
// animated face over a dot field that follows the mouse, the title, the
// starter chips, the embedded composer, the starter cards, the link to the
// session import and the chat's error line, coming in one after another.
class NewChatScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMaxColumn = 768;
    static constexpr qreal kNarrowSide = 16, kWideSide = 24, kTop = 32, kBottomShare = 0.08;
    static constexpr qreal kFace = 60, kFaceBottom = 20;
    static constexpr qreal kNarrowTitle = 26, kWideTitle = 32, kTracking = -0.03, kTitleBottom = 36;
    static constexpr qreal kChipSpacing = 8, kChipsBottom = 10, kCardsTop = 16, kLinkTop = 8, kBannerTop = 8;
    static constexpr qreal kPitch = 24;
    static const QString& title();
    static const QString& importText();

    NewChatScreen(Store& store, Menus& menus, std::shared_ptr<FieldPointer> pointer, QWidget* parent = nullptr);

    const std::shared_ptr<FieldPointer>& pointer() const { return pointer_; }
    Composer* composer() const { return composer_; }
    TavlenFace* face() const { return face_; }
    QList<StarterChip*> chips() const { return chips_; }
    StarterCards* cards() const { return cards_; }
    QWidget* importLink() const { return link_; }
    QWidget* titleView() const { return title_; }
    ErrorBanner* banner() const { return banner_; }
    QWidget* column() const { return column_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    bool event(QEvent* e) override;
    void leaveEvent(QEvent*) override;

private:
    void syncWidth();
    QRegion cover();
    void track(QObject* o);
    void pointAt(const QPointF& p);

    Store& store_;
    std::shared_ptr<FieldPointer> pointer_;
    DotField* field_;
    QScrollArea* scroll_;
    QWidget* content_;
    QWidget* column_;
    QVBoxLayout* col_;
    TavlenFace* face_;
    QWidget* title_;
    QList<StarterChip*> chips_;
    Composer* composer_;
    StarterCards* cards_;
    QWidget* link_;
    QWidget* bannerBox_;
    ErrorBanner* banner_;
    QList<QRect> coverBoxes_;
    QRegion cover_;
};

}  // namespace tavlen
