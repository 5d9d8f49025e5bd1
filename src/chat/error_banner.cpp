/*
 * Shows the store's current error and lets the user dismiss it or open the top-up sheet. Each
 * errorChanged runs sync(), which sets visibility, the accessible name and the buttons' places.
 * The text is not cached: text() reads the store on every call. Height and painting both come from
 * textRect(), and trailingWidth() there must reserve the room that resizeEvent() gives the
 * buttons. Clicks only write to the store; the banner's own look changes through sync().
 */
#include "chat/error_banner.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/a11y.h"
#include "design/t.h"
#include "design/theme.h"
#include "design/shell_button.h"
#include "state/store.h"

namespace tavlen {

namespace {

const QString kTopUp = QStringLiteral("Пополнить");

// The distance between the banner's lines.
qreal bannerLine(const QFont& font) {
    const QFontMetricsF fm(font);
    return fm.leading() + fm.height();
}

// A text button without chrome, in the brand colour.
class BannerLink : public ShellButton {
public:
    BannerLink(const QString& text, QWidget* parent) : ShellButton(0.97, 0.15, parent), text_(text) {
        setAccessibleName(text);
    }
    QSize sizeHint() const override {
        // Must measure with the font paintEvent() sets; rounding up keeps a fraction of a pixel
        // from cutting the last letter.
        const QFontMetricsF fm(Font::inter(ErrorBanner::kText, QFont::DemiBold));
        return QSizeF(std::ceil(fm.horizontalAdvance(text_)), std::ceil(fm.height())).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        applyPress(p);
        p.setFont(Font::inter(ErrorBanner::kText, QFont::DemiBold));
        p.setPen(T::brand(1 - 0.2 * hover()));
        DrawnText::line(p, rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
};

// The dismiss cross, without chrome.
class DismissButton : public ShellButton {
public:
    explicit DismissButton(QWidget* parent) : ShellButton(0.97, 0.15, parent) {
        setAccessibleName(QStringLiteral("Закрыть"));
    }
    QSize sizeHint() const override { return {int(ErrorBanner::kDismiss), int(ErrorBanner::kDismiss)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        applyPress(p);
        Icon::paint(p, QRectF(0, 0, ErrorBanner::kDismiss, ErrorBanner::kDismiss), Ph::x, PhWeight::regular,
                    mix(T::muted(), T::fg(), hover()));
    }
};

}  // namespace

// The store is held by reference and must outlive the banner; the buttons are children and die
// with it. The closing sync() picks up an error set earlier and needs both buttons to exist.
ErrorBanner::ErrorBanner(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    topUp_ = new BannerLink(kTopUp, this);
    topUp_->setAction([this] { store_.setShowTopUp(true); });
    dismiss_ = new DismissButton(this);
    dismiss_->setAction([this] { store_.setError(std::nullopt); });
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    connect(&store_, &Store::errorChanged, this, &ErrorBanner::sync);
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    sync();
}

bool ErrorBanner::offersTopUp(const QString& text) {
    return text.contains(QStringLiteral("токенов"));
}

// Empty both for no error and for an empty error, so sync() takes visibility from the optional
// itself.
QString ErrorBanner::text() const {
    return store_.error().value_or(QString());
}

void ErrorBanner::sync() {
    const bool shown = store_.error().has_value();
    topUp_->setVisible(shown && offersTopUp(text()));
    // Read out as an alert the moment it appears or changes.
    const bool changed = accessibleName() != text();
    // `changed` is computed before the name is overwritten; afterwards the two would always match.
    // Clearing an error empties the name, so the same text is announced again when it returns.
    A11y::mark(this, QAccessible::AlertMessage);
    setAccessibleName(text());
    setVisible(shown);
    if (shown && changed) A11y::announce(this);
    updateGeometry();
    // The top-up button may have come or gone without a change of size, in which case Qt sends no
    // resize event. The handler ignores its argument, so null will do.
    resizeEvent(nullptr);
    update();
}

qreal ErrorBanner::trailingWidth() const {
    qreal w = kGap + kDismiss;
    if (offersTopUp(text())) w += kGap + topUp_->sizeHint().width();
    return w;
}

// The text starts at 16 + 16 + 10 = 42. At width 320 without the top-up button, 320 - 42 - 16 - 24
// leaves 238 for it. The floor of 1 keeps the wrapping width positive in a very narrow banner.
QRectF ErrorBanner::textRect(int width) const {
    const qreal x = kPadX + kIcon + kGap;
    const qreal w = std::max<qreal>(1, width - x - kPadX - trailingWidth());
    const QFont font = Font::inter(kText);
    const int lines = DrawnText::clampedLines(text(), font, w, kLines);
    return QRectF(x, kPadY, w, std::max(lines * bannerLine(font), QFontMetricsF(font).height()));
}

// The icon sets the least content height, 16 + 1 = 17, so the banner is at least 41 high.
int ErrorBanner::heightForWidth(int w) const {
    const qreal content = std::max(textRect(w).height(), kIcon + kIconTop);
    return int(std::ceil(content + 2 * kPadY));
}

QSize ErrorBanner::sizeHint() const {
    const int w = std::max(width(), 320);
    return QSize(w, heightForWidth(w));
}

QSize ErrorBanner::minimumSizeHint() const {
    return QSize(0, heightForWidth(std::max(width(), 320)));
}

void ErrorBanner::resizeEvent(QResizeEvent*) {
    const QFontMetricsF fm(Font::inter(kText));
    // Both buttons stay level with the first line of the text.
    const qreal firstLine = kPadY + fm.height() / 2;
    // Placed from the right edge leftwards. At width 400 the cross starts at 370 and a link 70
    // wide at 290; textRect() then ends at 280, one kGap before it.
    qreal x = width() - kPadX - kDismiss;
    dismiss_->setGeometry(int(x), int(std::round(firstLine - kDismiss / 2)), int(kDismiss), int(kDismiss));
    // isVisibleTo() also holds while the banner itself is hidden, so the link is in place before
    // it shows.
    if (topUp_->isVisibleTo(this)) {
        const QSize s = topUp_->sizeHint();
        x -= kGap + s.width();
        topUp_->setGeometry(int(x), int(std::round(firstLine - s.height() / 2.0)), s.width(), s.height());
    }
}

void ErrorBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(shape, T::danger(0.05));
    p.setPen(QPen(T::danger(0.25), 1));
    p.setBrush(Qt::NoBrush);
    // Half the pen's width inwards, so the whole 1 px stroke falls inside the widget.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    Icon::paint(p, QRectF(kPadX, kPadY + kIconTop, kIcon, kIcon), Ph::warning, PhWeight::regular, T::danger());
    // The error text comes from outside (service replies, file names): it
    // is drawn as plain text, wrapped, a few lines of it at most.
    const QRectF r = textRect(width());
    const QFont font = Font::inter(kText);
    p.setFont(font);
    p.setPen(T::fg());
    DrawnText::clamped(p, r, Qt::AlignLeft, text(), kLines, bannerLine(font), TextFit::elide);
}

}  // namespace tavlen
