#pragma once
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include "library/picture_detail.h"
#include "model/picture.h"

class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tavlen {

class CapsuleButton;
class IconButton;
class Library;
class Menus;
class Pill;
class PictureGrid;
class Store;
class TextBlock;

// The picture library page: the filters by origin with their counts, the
// grid of pictures, the selection mode that deletes several at once, the
// detail sheet of one picture, and the empty state that leads to a chat.
class LibraryPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 1440;
    static constexpr int kSideNarrow = 16, kSide = 24, kTopNarrow = 20, kTop = 24;
    static constexpr int kHeaderGap = 20;

    LibraryPage(Store& store, Menus& menus, QWidget* parent = nullptr);

    // The pictures the grid shows under `filter` ("all", "chat", "studio").
    static QList<Picture> shownFor(const QList<Picture>& items, const QString& filter);

    QString filter() const { return filter_; }
    bool picking() const { return picking_; }
    const QSet<QString>& selected() const { return selected_; }
    QList<Picture> shown() const;

    PictureGrid* grid() const { return grid_; }
    QScrollArea* scroll() const { return scroll_; }
    QWidget* emptyCard() const { return empty_; }
    // Shown in place of the grid while the library's index is being read.
    QWidget* loadingView() const { return loadingPage_; }
    Pill* filterPill(const QString& filter) const;
    Pill* pickPill() const { return pick_; }
    // Opens the image studio.
    CapsuleButton* studioButton() const { return studio_; }
    IconButton* cancelButton() const { return cancel_; }
    Pill* allPill() const { return all_; }
    CapsuleButton* deleteButton() const { return delete_; }
    QString selectionText() const;
    PictureDetail* detail() const { return detail_; }

protected:
    bool event(QEvent*) override;

private:
    void refresh();
    // The grid, the empty card, or while the index is read the spinner.
    void showContent();
    void applyMargins();
    void setFilter(const QString& f);
    void setPicking(bool on);
    void toggle(const Picture& picture);
    void selectAllOrNone();
    void deleteSelected();
    void openDetail(const Picture& picture);
    void openMenu(const Picture& picture, const QRectF& anchor);

    Store& store_;
    Menus& menus_;
    Library& library_;
    QString filter_ = QStringLiteral("all");
    bool picking_ = false;
    QSet<QString> selected_;

    QWidget* column_;
    QVBoxLayout* columnLayout_;
    QWidget* browseHeader_;
    QWidget* pickHeader_;
    Pill* filters_[3];
    Pill* pick_;
    CapsuleButton* studio_;
    IconButton* cancel_;
    QWidget* count_;
    Pill* all_;
    CapsuleButton* delete_;
    QStackedWidget* content_;
    QScrollArea* scroll_;
    PictureGrid* grid_;
    QWidget* empty_;
    QWidget* loadingPage_;
    QPointer<PictureDetail> detail_;
};

}  // namespace tavlen
