#pragma once
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>

#include "account/model_tile.h"
#include "design/anim.h"

namespace tavlen {

class Store;

// The models page's vendor sections, painted as one widget: each section an
// optional header line (the vendor's mark and title) over a grid of model
// cards, at most four columns as the window's width allows, 10 points apart.
// The cards are data with their layout worked out once per width, and only
// those in view are painted, so a few hundred models scroll and resize as
// cheaply as a few. A click, Space or Return on a card makes its model the
// chat model. From the keyboard the grid is one Tab stop whose arrows move
// between the cards; a screen reader sees a list of one item per card
// (ModelGridAccessible), kept by the model's id.
class ModelGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxColumns = 4;
    static constexpr qreal kGap = 10, kSectionGap = 20, kHeadHeight = 18, kHeadLogo = 16, kHeadFont = 13;

    struct Section {
        QString id, title;
        bool header = false;
        QList<ModelInfo> models;
    };

    explicit ModelGrid(Store& store, QWidget* parent = nullptr);

    void setSections(const QList<Section>& sections);

    int count() const { return int(tiles_.size()); }
    int columns() const;
    // The card at `index` (in the order shown), in this widget's coordinates.
    QRectF tileRect(int index) const;
    // The header line of section `s`, or an empty rectangle when it has none.
    QRectF headRect(int s) const;
    int tileAt(const QPointF& pos) const;
    const ModelTile::Data& tile(int index) const { return tiles_[index].data; }
    // A card's key: the model's id, with the number of earlier cards of the
    // same id after it when a list names one model twice.
    QString keyOf(int index) const { return tiles_[index].key; }
    int indexOf(const QString& key) const { return keyIndex_.value(key, -1); }
    bool selected(int index) const;
    // What a reader hears of a card: its name, and that it is selected.
    QString accessibleName(int index) const;
    // Makes the card's model the chat model, as a click does.
    void choose(int index);

    // The keyboard's card, or -1 while there is none.
    int keyIndex() const { return indexOf(keyKey_); }
    bool focusRingShown() const { return hasFocus() && keyboardFocus_; }
    QString hoveredKey() const { return hoverKey_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    struct Tile {
        ModelTile::Data data;
        QString key;
        int section = 0;
        int slot = 0;  // the place inside its section
    };
    struct Band {
        qreal top = 0;       // the section's top
        qreal gridTop = 0;   // its first row of cards
        int first = 0;       // its first card
        int count = 0;
    };

    // Works the layout out again when the width or the columns changed.
    void layOut() const;
    // The sections' bands at `columns` columns; their height does not depend
    // on the width.
    qreal layOutAt(int columns, QList<Band>* bands) const;
    ModelTile::Look lookOf(int index) const;
    void modelChanged();
    void setHover(int index, const QPointF& pos);
    void moveKey(int index);
    int stepDown(int index, int rows) const;
    void showRing();

    Store& store_;
    QList<Section> sections_;
    QList<Tile> tiles_;
    QHash<QString, int> keyIndex_;

    // The cached layout and what it was worked out for.
    mutable QList<Band> bands_;
    mutable qreal laidWidth_ = -1;
    mutable int laidColumns_ = 0;
    mutable qreal colWidth_ = 0;

    // Per-card view state, by key, so it holds while cards come and go.
    QString selectedId_, wasSelectedId_;
    Anim switch_{this, 1};
    QString hoverKey_, leavingKey_;
    QPointF spot_, leavingSpot_;
    Anim hoverIn_{this, 0}, glowOut_{this, 0}, turnOut_{this, 0};
    QString pressedKey_;
    Anim press_{this, 1};
    QString keyKey_;
    bool keyboardFocus_ = false;
};

}  // namespace tavlen
