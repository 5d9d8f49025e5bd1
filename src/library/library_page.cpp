/*
 * Shows the library's pictures in a filtered grid, with a mode for choosing several and deleting
 * them. The constructor builds two headers, of which one shows at a time, and a stack of grid,
 * empty card and spinner. Taps and pills change filter_, picking_ or selected_, and refresh() then
 * brings the widgets in line with these and the library's items. Removals go to the library, whose
 * itemsChanged signal leads back to refresh(). A single picture opens in a detail sheet or gets a
 * menu.
 */
#include "library/library_page.h"

#include <QGraphicsOpacityEffect>
#include <cmath>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QUuid>
#include <QVBoxLayout>

#include "design/a11y.h"
#include "design/breakpoints.h"
#include "design/capsule_button.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/height_follower.h"
#include "design/icon_button.h"
#include "design/menu_request.h"
#include "design/menu_row.h"
#include "design/menus.h"
#include "design/pill.h"
#include "design/plain_label.h"
#include "design/plain_scroll.h"
#include "design/reveal.h"
#include "design/show.h"
#include "design/spinner.h"
#include "design/t.h"
#include "design/tabular_text.h"
#include "design/text_block.h"
#include "engine/library.h"
#include "library/picture_detail.h"
#include "library/picture_grid.h"
#include "state/store.h"

namespace tavlen {

namespace {
// The order is shared with filters_, the pill titles in the constructor and the counts set in
// refresh(): 0 is everything, 1 chat, 2 studio.
const char* const kFilterKeys[] = {"all", "chat", "studio"};
constexpr qreal kDisabledOpacity = 0.4;

// The card's explanation: centred lines at most 380 wide, however wide the card.
class LibraryEmptyBody : public QWidget {
public:
    static constexpr qreal kMax = 380, kSpacing = 3;
    explicit LibraryEmptyBody(QWidget* parent) : QWidget(parent), font_(Font::inter(13.5)) {
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        // The text is painted, not held by a label, so a screen reader learns it only from this
        // name.
        setAccessibleName(text());
    }
    static QString text() {
        return QStringLiteral(
            "Попросите Tavlen AI нарисовать что-нибудь или создайте картинку в Sketchworks. Всё, "
            "что вы сделаете, появится здесь.");
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // Measured at the same capped width that paintEvent() uses, or lines would break
        // differently from the height reserved for them. Rounded up so that the last line is not
        // cut.
        return int(std::ceil(TextBlock::measure(text(), font_, std::min<qreal>(w, kMax), kSpacing)));
    }
    QSize sizeHint() const override { return QSize(int(kMax), heightForWidth(int(kMax))); }
    // Before layout the width can be tiny, and wrapping the text to it would demand a huge height;
    // 120 is the least width measured.
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(std::max(width(), 120))); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const qreal w = std::min<qreal>(width(), kMax);
        // In a card 600 wide the text takes 380 and starts at (600 - 380) / 2 = 110.
        TextBlock::paint(p, QRectF((width() - w) / 2, 0, w, height()), text(), font_, T::muted(), kSpacing,
                         Qt::AlignHCenter, false);
    }

private:
    QFont font_;
};

// The card shown while the library holds no picture: what the library is
// for, and a way into a chat that can draw one.
class LibraryEmptyCard : public QWidget {
public:
    static constexpr qreal kRadius = 16;

    LibraryEmptyCard(std::function<void()> newChat, QWidget* parent) : QWidget(parent) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(24, 64, 24, 64);
        col->setSpacing(12);

        auto* badge = new QWidget(this);
        badge->setFixedSize(48, 48);
        // Paints the badge from outside, which spares a QWidget subclass. Returning true for the
        // paint event keeps the badge's own painting from running; other events pass through.
        struct BadgePaint : QObject {
            using QObject::QObject;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() != QEvent::Paint) return false;
                auto* w = static_cast<QWidget*>(o);
                QPainter p(w);
                p.setRenderHint(QPainter::Antialiasing);
                QPainterPath r;
                r.addRoundedRect(QRectF(w->rect()), 16, 16);
                p.fillPath(r, T::surface2());
                Icon::paint(p, QRectF(12, 12, 24, 24), Ph::images, PhWeight::duotone, T::muted());
                return true;
            }
        };
        // The filter is a child of the badge and is deleted with it.
        badge->installEventFilter(new BadgePaint(badge));
        col->addWidget(badge, 0, Qt::AlignHCenter);

        auto* title = new TextBlock(QStringLiteral("Пока нет картинок"), Font::inter(15, QFont::Medium), T::fg, this);
        title->setAlignment(Qt::AlignHCenter);
        A11y::mark(title, QAccessible::Heading);
        col->addWidget(title);

        auto* body = new LibraryEmptyBody(this);
        col->addWidget(body);

        col->addSpacing(4);
        CapsuleButton::Look look;
        look.height = 36;
        look.padX = 16;
        look.fontSize = 13;
        look.weight = QFont::Medium;
        look.text = T::bg;
        look.fill = T::fg;
        look.leading = Ph::chatText;
        look.iconSize = 16;
        button_ = new CapsuleButton(QStringLiteral("Tavlen AI"), look, std::move(newChat), this);
        col->addWidget(button_, 0, Qt::AlignHCenter);
    }
    CapsuleButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(T::line(), 1);
        // Dash lengths count in pen widths; with a pen of 1 that is 5 drawn and 4 left out.
        pen.setDashPattern({5, 4});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    }

private:
    CapsuleButton* button_;
};
// The filters at the leading edge and "Выбрать" at the trailing one, on one
// line where they fit; in a window too narrow for both, "Выбрать" takes a
// line of its own below, still at the trailing edge.
class LibraryBrowseHeader : public QWidget {
public:
    static constexpr int kGap = 6;
    explicit LibraryBrowseHeader(QWidget* parent) : QWidget(parent) {
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        // A window narrowed while it shows keeps room for the second line.
        HeightFollower::follow(this);
    }
    // Filters stand from left to right in the order they are added. There is no layout here:
    // place() sets their geometry by hand.
    void addFilter(QWidget* w) {
        w->setParent(this);
        filters_ << w;
    }
    void setTrailing(QWidget* w) {
        w->setParent(this);
        trailing_ = w;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        const int row = int(Pill::kHeight);
        // The wrapped height is two rows and the gap between them. place() asks wraps() the same
        // question with the actual width, so height and placement agree.
        return wraps(w) ? 2 * row + kGap : row;
    }
    // The hint is the one-line form; the second line comes in only through heightForWidth().
    QSize sizeHint() const override { return QSize(filtersWidth() + kGap + trailingWidth(), int(Pill::kHeight)); }
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(std::max(1, width()))); }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool event(QEvent* e) override {
        // Without a layout of its own, this widget is sent the request when a child's size hint or
        // visibility changes, such as a pill whose count grew. The parent must then measure again,
        // and the children must be placed anew even if the header's own size stays the same and no
        // resize follows.
        if (e->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(e);
    }

private:
    int filtersWidth() const {
        int w = 0;
        // The gap is added only between filters: widths of 60, 90 and 100 make 60 + 6 + 90 + 6 +
        // 100 = 262.
        for (QWidget* f : filters_) w += f->sizeHint().width() + (w > 0 ? kGap : 0);
        return w;
    }
    // Tests isHidden() and not isVisible(), because before the page is shown its children are not
    // visible yet still need room.
    int trailingWidth() const { return trailing_ && !trailing_->isHidden() ? trailing_->sizeHint().width() : 0; }
    // With filters of 262 and a trailing part of 180, one line needs 262 + 6 + 180 = 448: a width
    // of 448 still fits, 447 wraps.
    bool wraps(int w) const { return trailingWidth() > 0 && filtersWidth() + kGap + trailingWidth() > w; }
    void place() {
        int x = 0;
        for (QWidget* f : filters_) {
            const int fw = f->sizeHint().width();
            f->setGeometry(x, 0, fw, int(Pill::kHeight));
            x += fw + kGap;
        }
        if (trailing_ && !trailing_->isHidden()) {
            const int tw = trailingWidth();
            const int y = wraps(width()) ? int(Pill::kHeight) + kGap : 0;
            // Set against the right edge on either line, so wrapping changes only y.
            trailing_->setGeometry(width() - tw, y, tw, int(Pill::kHeight));
        }
    }

    QList<QWidget*> filters_;
    QWidget* trailing_ = nullptr;
};

// How many pictures are chosen, its digits of equal width so the line does
// not shift as the number changes.
class LibrarySelectionCount : public QWidget {
public:
    explicit LibrarySelectionCount(QWidget* parent) : QWidget(parent), font_(Font::inter(14, QFont::Medium)) {
        // The ignored width policy lets the count take the room its neighbours leave. It is also
        // why setText() only repaints: a new text width would not alter the layout.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(32);
    }
    void setText(const QString& text) {
        text_ = text;
        update();
    }
    QSize sizeHint() const override { return QSize(int(TabularText::width(font_, text_)) + 1, 32); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(T::fg());
        const QFontMetricsF fm(font_);
        // Puts the baseline where the text is centred: with a height of 32, ascent 14 and descent
        // 4 it lies at 21, and the text runs from 7 to 25.
        TabularText::draw(p, QPointF(0, (height() + fm.ascent() - fm.descent()) / 2), font_, text_, 0, width());
    }

private:
    QFont font_;
    QString text_;
};
}  // namespace

LibraryPage::LibraryPage(Store& store, Menus& menus, QWidget* parent)
    : QWidget(parent), store_(store), menus_(menus), library_(store.library()) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    column_ = new QWidget(this);
    column_->setMaximumWidth(kMaxWidth);
    // The spacers on both sides have no stretch, so the column gets the width first; what exceeds
    // its maximum is shared between them and centres it.
    outer->addStretch(0);
    outer->addWidget(column_, 1);
    outer->addStretch(0);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setSpacing(kHeaderGap);

    // The header while browsing: filters, then the way into selection.
    auto* browse = new LibraryBrowseHeader(column_);
    browseHeader_ = browse;
    const QString titles[] = {QStringLiteral("Все"), QStringLiteral("Tavlen AI"), QStringLiteral("Sketchworks")};
    for (int i = 0; i < 3; ++i) {
        const QString key = QString::fromLatin1(kFilterKeys[i]);
        // The pill is made without a parent and gets one in addFilter(). The key is captured by
        // value, since the loop's variable is gone when the pill is tapped.
        filters_[i] =
            new Pill(titles[i], 0, key == filter_, std::nullopt, std::nullopt, false, [this, key] { setFilter(key); });
        filters_[i]->setAccessibleRole(QAccessible::RadioButton);
        browse->addFilter(filters_[i]);
    }
    // The way into the image studio, for everyone: the empty state points
    // there and the filters count its pictures.
    auto* trailing = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(LibraryBrowseHeader::kGap);
    CapsuleButton::Look studioLook;
    studioLook.height = Pill::kHeight;
    studioLook.padX = Pill::kPadX;
    studioLook.gap = Pill::kGap;
    studioLook.fontSize = Pill::kFont;
    studioLook.weight = QFont::Medium;
    studioLook.fill = Color(T::fg.light, T::fg.dark, Pill::kRestTint, Pill::kRestTint);
    studioLook.leading = Ph::magicWand;
    studioLook.iconSize = Pill::kIcon;
    studioLook.iconWeight = PhWeight::duotone;
    studioLook.iconColor = T::brand;
    studio_ = new CapsuleButton(QStringLiteral("Sketchworks"), studioLook, [this] { store_.setShowStudio(true); },
                                trailing);
    studio_->setToolTip(QStringLiteral("Открыть Sketchworks"));
    trailingRow->addWidget(studio_);
    pick_ = new Pill(QStringLiteral("Выбрать"), std::nullopt, false, std::nullopt, std::nullopt, false,
                     [this] { setPicking(true); }, trailing);
    pick_->setAccessibleRole(QAccessible::Button);
    trailingRow->addWidget(pick_);
    // Both buttons sit in one trailing widget, so they move to the second line together.
    browse->setTrailing(trailing);
    columnLayout_->addWidget(browseHeader_);

    // The header while selecting.
    pickHeader_ = new QWidget(column_);
    auto* pick = new QHBoxLayout(pickHeader_);
    pick->setContentsMargins(0, 0, 0, 0);
    pick->setSpacing(6);
    cancel_ = new IconButton(
        Ph::x, 32, 16, PhWeight::regular, T::muted, QStringLiteral("Отмена"), [this] { setPicking(false); },
        pickHeader_);
    pick->addWidget(cancel_);
    count_ = new LibrarySelectionCount(pickHeader_);
    A11y::mark(count_, QAccessible::StaticText);
    pick->addWidget(count_, 1);
    all_ = new Pill(
        QStringLiteral("Выбрать все"), std::nullopt, true, std::nullopt, std::nullopt, false,
        [this] { selectAllOrNone(); }, pickHeader_);
    all_->setAccessibleRole(QAccessible::Button);
    pick->addWidget(all_);
    CapsuleButton::Look look;
    look.height = 32;
    look.padX = 14;
    look.fontSize = 13;
    look.weight = QFont::Medium;
    look.text = kWhite;
    look.fill = T::danger;
    look.leading = Ph::trash;
    look.iconSize = 16;
    delete_ = new CapsuleButton(
        QStringLiteral("Удалить"), look, [this] { deleteSelected(); }, pickHeader_);
    // refresh() casts this effect and sets its opacity, so it must be in place before refresh()
    // first runs at the end of the constructor.
    delete_->setGraphicsEffect(new QGraphicsOpacityEffect(delete_));
    pick->addWidget(delete_);
    columnLayout_->addWidget(pickHeader_);

    // The order in which pages are added is what showContent() relies on: 0 the grid, 1 the empty
    // card, 2 the spinner.
    content_ = new QStackedWidget(column_);
    scroll_ = new PlainScroll(content_, Qt::ScrollBarAlwaysOff);
    grid_ = new PictureGrid(library_);
    scroll_->setWidget(grid_);
    content_->addWidget(scroll_);
    auto* emptyPage = new QWidget(content_);
    auto* emptyCol = new QVBoxLayout(emptyPage);
    emptyCol->setContentsMargins(0, 0, 0, 0);
    auto* card = new LibraryEmptyCard([this] { store_.newChat(); }, emptyPage);
    Reveal::apply(card, 0);
    empty_ = card;
    emptyCol->addWidget(card);
    emptyCol->addStretch(1);
    content_->addWidget(emptyPage);
    // While the index is still being read: a spinner, not the empty card.
    loadingPage_ = new QWidget(content_);
    auto* loadingCol = new QVBoxLayout(loadingPage_);
    loadingCol->setContentsMargins(0, 0, 0, 0);
    loadingCol->addWidget(new Spinner(loadingPage_));
    loadingCol->addStretch(1);
    content_->addWidget(loadingPage_);
    columnLayout_->addWidget(content_, 1);

    // One tap signal serves both modes; picking_ is read at the time of the tap.
    connect(grid_, &PictureGrid::activated, this, [this](const Picture& p) {
        if (picking_)
            toggle(p);
        else
            openDetail(p);
    });
    connect(grid_, &PictureGrid::menuRequested, this, &LibraryPage::openMenu);
    connect(grid_, &PictureGrid::currentMoved, this, [this](const QRect& cell) {
        // Scrolls until the centre has half a cell and 8 more on each side. For a cell 200 high
        // that is 108 above and below, so the whole cell shows with a little space.
        scroll_->ensureVisible(cell.center().x(), cell.center().y(), 0, cell.height() / 2 + 8);
    });
    connect(&library_, &Library::itemsChanged, this, &LibraryPage::refresh);
    // Loading changes only which page of the stack shows, so the full refresh() is not needed.
    connect(&library_, &Library::loadingChanged, this, &LibraryPage::showContent);
    applyMargins();
    // Last, because it touches the headers, the grid and the stack built above.
    refresh();
}

// A picture with a chat id belongs to the chat, one without to the studio. The test keeps a
// picture when having an id differs from asking for the studio, so a key other than "all" and
// "studio" acts as "chat". The library's order is kept.
QList<Picture> LibraryPage::shownFor(const QList<Picture>& items, const QString& filter) {
    if (filter == QLatin1String("all")) return items;
    QList<Picture> out;
    const bool studio = filter == QLatin1String("studio");
    for (const Picture& p : items)
        if (p.chatId.has_value() != studio) out << p;
    return out;
}

QList<Picture> LibraryPage::shown() const {
    return shownFor(library_.items(), filter_);
}

Pill* LibraryPage::filterPill(const QString& filter) const {
    for (int i = 0; i < 3; ++i)
        if (filter == QLatin1String(kFilterKeys[i])) return filters_[i];
    // Null for a key that is not among the three, so callers must check.
    return nullptr;
}

QString LibraryPage::selectionText() const {
    if (selected_.isEmpty()) return QStringLiteral("Выберите картинки");
    return QStringLiteral("Выбрано: ") + QString::number(selected_.size());
}

// Brings the widgets in line with the state after a change. Methods that alter filter_, picking_
// or selected_ call it themselves, or, like deleteSelected(), rely on the library's signal to do
// so.
void LibraryPage::refresh() {
    const QList<Picture> items = library_.items();
    // A picture that is gone is no longer selected, however it went.
    if (!selected_.isEmpty()) {
        QSet<QString> ids;
        for (const Picture& p : items) ids.insert(p.id);
        // With a, b and c selected and b gone from the library, a and c remain. This comes before
        // the count, the button states and the grid read the selection.
        selected_.intersect(ids);
    }
    const int chat = library_.chatCount();
    filters_[0]->setCount(int(items.size()));
    filters_[1]->setCount(chat);
    // The studio's share is the remainder: 10 pictures with 4 from chats show 10, 4 and 6.
    filters_[2]->setCount(int(items.size()) - chat);
    for (int i = 0; i < 3; ++i) filters_[i]->setActive(filter_ == QLatin1String(kFilterKeys[i]));
    pick_->setVisible(!items.isEmpty());
    browseHeader_->updateGeometry();
    // Losing the last picture ends selection. This must precede the visibility lines below, or the
    // selection header would stay with nothing to choose.
    if (items.isEmpty() && picking_) picking_ = false;

    browseHeader_->setVisible(!picking_);
    pickHeader_->setVisible(picking_);
    const QList<Picture> list = shownFor(items, filter_);
    static_cast<LibrarySelectionCount*>(count_)->setText(selectionText());
    count_->setAccessibleName(selectionText());
    // Comparing sizes is enough for selections made with this page's controls: setPicking() starts
    // from none and the filter pills are hidden meanwhile, so the chosen pictures come from the
    // filtered list. The test for an empty list keeps 0 == 0 from counting as all chosen.
    const bool all = !list.isEmpty() && selected_.size() == list.size();
    all_->setTitle(all ? QStringLiteral("Снять выбор") : QStringLiteral("Выбрать все"));
    delete_->setEnabled(!selected_.isEmpty());
    static_cast<QGraphicsOpacityEffect*>(delete_->graphicsEffect())
        ->setOpacity(selected_.isEmpty() ? kDisabledOpacity : 1);
    grid_->setPictures(list);
    grid_->setPicking(picking_);
    grid_->setSelected(selected_);
    showContent();
}

void LibraryPage::showContent() {
    // Loading wins over emptiness. The empty card depends on the whole library, not on the filter,
    // so a filter without matches shows an empty grid instead.
    content_->setCurrentIndex(library_.loading() ? 2 : library_.items().isEmpty() ? 1 : 0);
}

void LibraryPage::applyMargins() {
    const bool wide = Breakpoints::of(this).width >= Breakpoints::medium;
    const int side = wide ? kSide : kSideNarrow;
    // No bottom margin, so the scrolling content reaches the page's lower edge.
    columnLayout_->setContentsMargins(side, wide ? kTop : kTopNarrow, side, 0);
}

bool LibraryPage::event(QEvent* e) {
    // Margins depend on the window's width class, which can change while the page is open; the
    // event still goes on to the base class.
    if (e->type() == Breakpoints::changeEvent()) applyMargins();
    return QWidget::event(e);
}

void LibraryPage::setFilter(const QString& f) {
    // Tapping the active filter again keeps the scroll position.
    if (f == filter_) return;
    filter_ = f;
    scroll_->verticalScrollBar()->setValue(0);
    refresh();
}

void LibraryPage::setPicking(bool on) {
    picking_ = on;
    // Cleared both on entering and on leaving, so a selection does not outlive its mode.
    selected_.clear();
    refresh();
}

void LibraryPage::toggle(const Picture& picture) {
    // remove() tells whether the id was there, so one lookup serves for unticking, and only a
    // missing id is added.
    if (!selected_.remove(picture.id)) selected_.insert(picture.id);
    refresh();
}

void LibraryPage::selectAllOrNone() {
    const QList<Picture> list = shown();
    // Uses the same comparison as the pill's title in refresh(), so that the tap does what the
    // title says. With 3 of 8 chosen it selects all 8; with 8 of 8 it clears.
    if (selected_.size() == list.size()) {
        selected_.clear();
    } else {
        selected_.clear();
        for (const Picture& p : list) selected_.insert(p.id);
    }
    refresh();
}

void LibraryPage::deleteSelected() {
    if (selected_.isEmpty()) return;
    // The pictures as they stood when the tap began, in their order, gone
    // as one change: the grid is redrawn and the index written once.
    QList<Picture> chosen;
    const QList<Picture> items = library_.items();
    for (const Picture& p : items)
        if (selected_.contains(p.id)) chosen << p;
    // Selection mode ends before the removal, because the library's change signal runs refresh(),
    // which reads these two fields to decide which header to show.
    selected_.clear();
    picking_ = false;
    library_.remove(chosen);  // its change redraws the page
}

void LibraryPage::openDetail(const Picture& picture) {
    Show* show = Show::of(this);
    // detail_ is set while a detail sheet is open, so a second tap does not open another.
    if (!show || detail_) return;
    // The callbacks below may run after the page is gone, so each checks this guarded pointer
    // before use.
    QPointer<LibraryPage> self(this);
    show->sheet(
        [self, picture](QWidget* parent) -> QWidget* {
            // The builder has to return a widget, so a blank one stands in when the page no longer
            // exists.
            if (!self) return new QWidget(parent);
            auto* detail = new PictureDetail(self->store_, self->menus_, self->library_, picture, {}, parent);
            QPointer<PictureDetail> d(detail);
            self->detail_ = detail;
            // The detail's own close ends the sheet that holds it.
            detail->setCloseAction([self, d] {
                if (self && d)
                    if (Show* s = Show::of(self)) s->closeSheet(d);
            });
            return detail;
        },
        QSize(PictureDetail::kMinSide, PictureDetail::kMinSide), QSize(760, 760),
        [self] {
            // Without this the check at the top could keep refusing to open the next picture.
            if (self) self->detail_.clear();
        });
}

void LibraryPage::openMenu(const Picture& picture, const QRectF& anchor) {
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    MenuRow::Options o;
    o.icon = Ph::trash;
    o.destructive = true;
    QPointer<LibraryPage> self(this);
    // The picture is captured by value: the menu may stay open while the library's list changes,
    // and the row must still name the picture it was opened for.
    lay->addWidget(new MenuRow(menus_, QStringLiteral("Удалить"), o, [self, picture] {
        if (self) self->library_.remove(picture);
    }));
    MenuRequest request;
    // A fresh id for each opening keeps one request distinct from the next.
    request.id = QUuid::createUuid();
    request.anchor = anchor;
    request.side = MenuSide::below;
    request.minWidth = 180;
    request.content = box;
    menus_.open(request);
}

}  // namespace tavlen
