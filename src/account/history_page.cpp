/*
 * Loads one page of the request history from the service and shows it as a table with a pager. A
 * new size or position goes through moveTo(), which sets limit_ and offset_ and calls load();
 * load() numbers the request and starts fetch(), which turns the reply into items_, total_ and
 * failure_. sync() copies this state into the widgets and has to run after the state changes.
 * generation_ ties a reply to the request that asked for it.
 */
#include "account/history_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "design/drawn_text.h"
#include "design/height_follower.h"
#include "design/card_section.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"
#include "service/api.h"
#include "service/api_error.h"
#include "service/fmt.h"
#include "service/translation.h"
#include "design/menu_row.h"

namespace tavlen {

namespace {
constexpr qreal kSizeFont = 13, kCaret = 12, kSizePadX = 10, kSizeHeight = 30, kSizeRadius = 8, kSizeGap = 6;
}

HistoryPage::HistoryPage(Store& store, Menus& menus, QWidget* parent) : QWidget(parent), store_(store) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new PageScroll(this);
    outer->addWidget(scroll_);

    // The page-size choice at the right of the section's title.
    auto* right = new QWidget;
    auto* rl = new QHBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(8);
    auto* caption = new TextBlock(L("Show per page"), Font::inter(kCaptionFont), T::muted, right);
    caption->setSingleLine(true);
    rl->addWidget(caption, 0, Qt::AlignVCenter);
    sizeButton_ = new MenuButton(
        menus, MenuSide::below, true, false, kMenuMinWidth,
        [this](QPainter& p, const QRectF& r, const MenuButton::Face& face) {
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
            p.setPen(QPen(face.open || face.hover > 0.5 ? T::line2() : T::line(), 1));
            p.setBrush(T::fg(0.04 * face.hover));
            p.drawRoundedRect(box, kSizeRadius, kSizeRadius);
            p.setFont(Font::inter(kSizeFont, QFont::Medium));
            p.setPen(T::fg());
            const QRectF text(r.left() + kSizePadX, r.top(), r.width() - 2 * kSizePadX - kCaret - kSizeGap, r.height());
            DrawnText::line(p, text, Qt::AlignVCenter | Qt::AlignLeft, QString::number(limit_));
            Icon::paint(p, QRectF(r.right() - kSizePadX - kCaret, r.center().y() - kCaret / 2, kCaret, kCaret),
                        Ph::caretDown, PhWeight::regular, T::muted());
        },
        [this](Menus& m) { return sizeMenu(m); }, right);
    sizeButton_->setAccessibleName(L("Show per page"));
    const QFontMetricsF fm(Font::inter(kSizeFont, QFont::Medium));
    // Measured with "100", the longest choice, so the fixed size still fits when limit_ goes from
    // 25 to 100.
    sizeButton_->setLabelSize(
        QSize(int(std::ceil(2 * kSizePadX + fm.horizontalAdvance("100") + kSizeGap + kCaret)), int(kSizeHeight)));
    sizeButton_->setFixedSize(sizeButton_->sizeHint());
    rl->addWidget(sizeButton_, 0, Qt::AlignVCenter);

    auto* section = new CardSection(L("Request history"), std::nullopt, true, false, right);
    scroll_->addWidget(section);

    spinner_ = new Spinner;
    section->addWidget(spinner_);

    table_ = new RequestTable;
    section->addWidget(table_);

    failureRow_ = new QWidget;
    auto* fl = new QVBoxLayout(failureRow_);
    fl->setContentsMargins(0, 16, 0, 16);
    fl->setSpacing(10);
    failureText_ = new TextBlock(QString(), Font::inter(13.5), T::danger, failureRow_);
    failureText_->setOutsideWords();
    HeightFollower::follow(failureText_);
    fl->addWidget(failureText_);
    retry_ = new Btn(L("Try again"), BtnKind::outline, failureRow_);
    retry_->setSmall(true);
    retry_->setIcon(Ph::arrowClockwise);
    // A press while a request is out would start the same request again, so it is ignored.
    retry_->setAction([this] {
        if (!loading_) load();
    });
    fl->addWidget(retry_, 0, Qt::AlignLeft);
    section->addWidget(failureRow_);

    pager_ = new QWidget;
    auto* pl = new QHBoxLayout(pager_);
    pl->setContentsMargins(0, int(kPagerGap), 0, 0);
    pl->setSpacing(int(kButtonGap));
    range_ = new TextBlock(QString(), Font::inter(kCaptionFont), T::muted, pager_);
    range_->setSingleLine(true);
    pl->addWidget(range_, 1, Qt::AlignVCenter);
    back_ = new Btn(QStringLiteral("← ") + L("Back"), BtnKind::outline, pager_);
    back_->setSmall(true);
    // offset_ stays a multiple of limit_, since a new size starts at 0, so Back lands on the start
    // of a page; the max keeps it from going below 0.
    back_->setAction([this] { moveTo(limit_, std::max(0, offset_ - limit_)); });
    pl->addWidget(back_, 0, Qt::AlignVCenter);
    next_ = new Btn(L("Next") + QStringLiteral(" →"), BtnKind::outline, pager_);
    next_->setSmall(true);
    next_->setAction([this] { moveTo(limit_, offset_ + limit_); });
    pl->addWidget(next_, 0, Qt::AlignVCenter);
    section->addWidget(pager_);

    // items_ is still unset here, so this shows the spinner and hides the table, the failure and
    // the pager before the first request starts.
    sync();
    load();
}

// An offset of 25 with 25 rows of 1284 gives rows 26 to 50; a total of 0 gives 0 to 0 instead of
// starting at 1.
QString HistoryPage::rangeText(int offset, int count, int total) {
    const int first = total > 0 ? offset + 1 : 0;
    return QString::number(first) + QStringLiteral("–") + QString::number(lastRow(offset, count, total)) +
           QStringLiteral(" ") + L("of") + QStringLiteral(" ") + Fmt::nf(total, 0);
}

int HistoryPage::lastRow(int offset, int count, int total) {
    return std::min(offset + count, total);
}

// The range is checked after truncating and before the cast, because casting a double that does
// not fit an int is undefined. 1284.9 becomes 1284; a value that is no number, or NaN, becomes 0.
int HistoryPage::totalFrom(const J& value) {
    const std::optional<double> n = value.num();
    if (!n || !std::isfinite(*n)) return 0;
    const double t = std::trunc(*n);
    if (t > std::numeric_limits<int>::max() || t < std::numeric_limits<int>::min()) return 0;
    return int(t);
}

QWidget* HistoryPage::sizeMenu(Menus& menus) {
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    QPointer<HistoryPage> self(this);
    for (int size : kSizes) {
        MenuRow::Options o;
        o.checked = size == limit_;
        // A picked size starts again at row 0, so picking the current size on a later page goes
        // back to the first one. The guard covers a page destroyed while its menu is open.
        lay->addWidget(new MenuRow(menus, QString::number(size), o, [self, size] {
            if (self) self->moveTo(size, 0);
        }));
    }
    return box;
}

void HistoryPage::moveTo(int limit, int offset) {
    if (limit == limit_ && offset == offset_) return;
    limit_ = limit;
    offset_ = offset;
    // The button's painter reads limit_, so the new number needs a repaint.
    sizeButton_->update();
    load();
    // The pager shows the page asked for at once, not the one it leaves.
    sync();
}

void HistoryPage::load() {
    // A newer load makes every earlier reply stale.
    ++generation_;
    loading_ = true;
    // Retry calls load() without sync(), so the button is set busy here.
    retry_->setBusy(true);
    fetch(generation_, limit_, offset_);
}

// The number and position are passed by value: while the request is awaited the page may move on
// or be destroyed, so afterwards members are reached through self, once it has been checked.
QCoro::Task<void> HistoryPage::fetch(quint64 generation, int limit, int offset) {
    QPointer<HistoryPage> self(this);
    const QString path = QString::fromLatin1("/api/history?limit=%1&offset=%2").arg(limit).arg(offset);
    std::optional<API::Raw> raw;
    QString error;
    try {
        raw = co_await API::shared().load(path);
    } catch (const ServerMessage& e) {
        error = e.errorDescription();
    } catch (...) {
        error = APIError::wrap(std::current_exception()).errorDescription();
    }
    // A stale reply also leaves loading_ alone, because that flag now belongs to the newer
    // request.
    if (!self || generation != self->generation_) co_return;
    self->loading_ = false;
    if (raw) {
        QList<HistoryItem> rows;
        const QList<J> elements = raw->json["items"].array();
        rows.reserve(elements.size());
        for (int i = 0; i < elements.size(); ++i) rows << HistoryItem::fromJson(elements[i], i);
        self->items_ = std::move(rows);
        self->total_ = totalFrom(raw->json["total"]);
        self->failure_.reset();
    } else {
        // An empty list, not an unset one: the page counts as loaded, so the spinner goes and the
        // pager stays. After a failure at offset 50 Back still works, while the total of 0
        // disables Next.
        self->items_ = QList<HistoryItem>();
        self->total_ = 0;
        self->failure_ = error;
    }
    self->sync();
}

void HistoryPage::sync() {
    const bool loaded = items_.has_value();
    retry_->setBusy(loading_);
    // The spinner belongs to the first load; later loads leave the old rows up until their reply.
    spinner_->setVisible(!loaded);
    table_->setVisible(loaded && !failure_);
    failureRow_->setVisible(failure_.has_value());
    if (failure_) failureText_->setText(L("Could not load the request history") + QStringLiteral(": ") + *failure_);
    pager_->setVisible(loaded);
    const int count = loaded ? int(items_->size()) : 0;
    if (loaded) table_->setItems(*items_);
    range_->setText(rangeText(offset_, count, total_));
    back_->setDisabled(offset_ == 0);
    // At offset 1275 with 9 rows of 1284 the last row is 1284, so Next is disabled.
    next_->setDisabled(total_ <= lastRow(offset_, count, total_));
}

}  // namespace tavlen
