/*
 * Measures, paints and hit-tests the card of a proposed commit. layout() reads the session through
 * the store and keeps the look, the texts and the rectangles of the card and its two buttons.
 * Painting, hovering and clicking work from those kept values, so layout() has to run first, and
 * again after the width, the proposal or the staged changes alter. Whether a commit or an agent
 * turn is running is read afresh. Accepting ends in commitStaged(); viewing just raises a flag on
 * the workspace.
 */
#include "agent/proposal_card.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

#include "agent/commit_staged.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/spinner_paint.h"
#include "design/t.h"
#include "engine/workspace.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

const QString& ProposalCard::acceptCaption() {
    static const QString t = QStringLiteral("Принять");
    return t;
}
const QString& ProposalCard::viewCaption() {
    static const QString t = QStringLiteral("Посмотреть изменения");
    return t;
}

namespace {
const QString& acceptTitle() {
    return ProposalCard::acceptCaption();
}
const QString& viewTitle() {
    return ProposalCard::viewCaption();
}

// Pad, icon, gap, text, pad: 14 + 14 + 6 + text + 14, so a caption 60 wide gives a button of 108.
// The font has to match the one paintCardButton() sets, or the caption no longer fits.
qreal cardButtonWidth(const QString& title) {
    return 2 * ProposalCard::kButtonPad + ProposalCard::kButtonIcon + ProposalCard::kButtonGap +
           QFontMetricsF(Font::inter(ProposalCard::kButtonFont, QFont::Medium)).horizontalAdvance(title);
}

void paintCardButton(QPainter& p, const QRectF& r, const QString& title, Ph icon, bool primary, bool hover, bool busy,
                     bool disabled, double seconds) {
    p.save();
    if (disabled) p.setOpacity(ProposalCard::kDisabledOpacity);
    QPainterPath cap;
    cap.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2, r.height() / 2);
    const qreal h = hover && !disabled ? 1 : 0;
    QColor content;
    if (primary) {
        p.fillPath(cap, T::primary(1 - 0.15 * h));
        content = T::onPrimary();
    } else {
        const QColor line = T::line2(), fg = T::fg();
        const QColor stroke = h > 0 ? fg : line;
        p.setPen(QPen(stroke, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(cap);
        content = T::fg();
    }
    const QFont font = Font::inter(ProposalCard::kButtonFont, QFont::Medium);
    qreal x = r.left() + ProposalCard::kButtonPad;
    const QRectF iconRect(x, r.center().y() - ProposalCard::kButtonIcon / 2, ProposalCard::kButtonIcon,
                          ProposalCard::kButtonIcon);
    if (busy)
        SpinnerPaint::paint(p, iconRect, content, seconds);
    else
        Icon::paint(p, iconRect, icon, PhWeight::regular, content);
    x += ProposalCard::kButtonIcon + ProposalCard::kButtonGap;
    p.setFont(font);
    p.setPen(content);
    DrawnText::line(p, QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.restore();
}
}  // namespace

// Pending is tested first, so a new proposal with changes hides the line of an earlier commit. A
// proposal whose change list is empty isn't pending: it falls through to the last commit, or to
// none.
ProposalCard::Look ProposalCard::look(const Workspace& ws) {
    if (ws.proposal() && !ws.changes().isEmpty()) return Look::pending;
    if (ws.lastCommit()) return Look::committed;
    return Look::none;
}

QString ProposalCard::countLine(int count, const std::optional<RepoSel>& repo) {
    QString s = LN("{n} file|{n} files", count);
    if (repo) s += QStringLiteral(" · ветка ") + repo->branch;
    return s;
}

QString ProposalCard::committedText(const QString& sha) {
    return QStringLiteral("Закоммичено ") + sha.left(7);
}

qreal ProposalCard::layout(qreal width) {
    width_ = width;
    look_ = store_ ? look(store_->workspace()) : Look::none;
    // Clearing the rectangles matters for the early returns below: a null rectangle contains no
    // point, so hover and press tests find no button on a committed or empty card.
    card_ = accept_ = view_ = QRectF();
    lines_ = 0;
    if (look_ == Look::none) return height_ = 0;
    const Workspace& ws = store_->workspace();
    if (look_ == Look::committed) {
        const auto last = ws.lastCommit();
        doneText_ = committedText(last ? last->sha : QString());
        const qreal h = std::max(kDoneIcon, std::ceil(QFontMetricsF(Font::inter(kLineFont)).height()));
        card_ = QRectF(0, kTopSpace, width, h);
        return height_ = kTopSpace + h;
    }
    const qreal cardW = std::min(kMaxWidth, width);
    // For a width of 600 the card is 520, the inside 492 and the message column 492 - 16 - 8 =
    // 468. The lower bound of 1 keeps the measuring width positive when the card is narrower than
    // its padding.
    const qreal inner = std::max<qreal>(1, cardW - 2 * kPad);
    const QFont mono = Font::mono(kMessageFont);
    message_ = ws.proposal()->message;
    lines_ =
        std::max(1, DrawnText::clampedLines(message_, mono, std::max<qreal>(1, inner - kIcon - kGap), kMessageLines));
    countLine_ = countLine(int(ws.changes().size()), ws.repo());
    const qreal lineH = std::ceil(QFontMetricsF(mono).height());
    const qreal first = std::max(kIcon, lineH * lines_);
    const qreal second = std::ceil(QFontMetricsF(Font::inter(kLineFont)).height());
    qreal y = kPad + first + kSpacing + second + kSpacing;
    const qreal aw = cardButtonWidth(acceptTitle()), vw = cardButtonWidth(viewTitle());
    accept_ = QRectF(kPad, kTopSpace + y, aw, kButtonHeight);
    // A card narrower than both buttons puts the second under the first.
    if (kPad + aw + kGap + vw <= cardW - kPad + 0.5) {
        // With buttons 110 and 190 wide the row ends at 14 + 110 + 8 + 190 = 322, which fits from
        // a card width of 335.5 on; the extra 0.5 allows for rounding.
        view_ = QRectF(accept_.right() + kGap, accept_.top(), vw, kButtonHeight);
        y += kButtonHeight;
    } else {
        view_ = QRectF(kPad, accept_.bottom() + kGap, vw, kButtonHeight);
        y += 2 * kButtonHeight + kGap;
    }
    y += kPad;
    card_ = QRectF(0, kTopSpace, cardW, y);
    return height_ = kTopSpace + y;
}

bool ProposalCard::acceptBlocked() const {
    return !store_ || store_->workspace().committing() || store_->running();
}

bool ProposalCard::animating() const {
    return look_ == Look::pending && store_ && store_->workspace().committing();
}

void ProposalCard::paint(QPainter& p, const QPointF& origin, double seconds) const {
    if (look_ == Look::none) return;
    p.save();
    p.translate(origin);
    p.setRenderHint(QPainter::Antialiasing);
    if (look_ == Look::committed) {
        const qreal cy = card_.center().y();
        Icon::paint(p, QRectF(kDoneLead, cy - kDoneIcon / 2, kDoneIcon, kDoneIcon), Ph::checkCircle, PhWeight::fill,
                    T::success());
        p.setFont(Font::inter(kLineFont));
        p.setPen(T::muted());
        const qreal x = kDoneLead + kDoneIcon + kDoneGap;
        DrawnText::line(p, QRectF(x, card_.top(), card_.width() - x, card_.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        doneText_);
        p.restore();
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(card_.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.fillPath(shape, T::card());
    p.setPen(QPen(T::line(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    const QFont mono = Font::mono(kMessageFont);
    // These heights repeat the sums in layout(); changing one side alone would shift the text
    // against the buttons, whose rectangles are already fixed.
    const qreal lineH = std::ceil(QFontMetricsF(mono).height());
    const qreal top = card_.top() + kPad;
    const qreal first = std::max(kIcon, lineH * lines_);
    // With several lines the icon centres on the first one, not on the block. With one line it
    // centres in the row: at a line height of 15 the row is 16 high, the icon starts at its top
    // and the text 0.5 lower.
    const qreal iconTop = lines_ > 1 ? top + (lineH - kIcon) / 2 : top + (first - kIcon) / 2;
    Icon::paint(p, QRectF(card_.left() + kPad, iconTop, kIcon, kIcon), Ph::gitCommit, PhWeight::regular, T::brand());
    // The message is the model's text: painted plain.
    p.setFont(mono);
    p.setPen(T::fg());
    const qreal tx = card_.left() + kPad + kIcon + kGap;
    const qreal textTop = top + (first - lineH * lines_) / 2;
    // The design shows the first lines of a long message.
    DrawnText::clamped(p, QRectF(tx, textTop, card_.right() - kPad - tx, lineH * lines_), Qt::AlignLeft, message_,
                       kMessageLines, lineH, TextFit::elide);
    const QFont lf = Font::inter(kLineFont);
    const qreal second = std::ceil(QFontMetricsF(lf).height());
    p.setFont(lf);
    p.setPen(T::muted());
    DrawnText::line(p, QRectF(card_.left() + kPad, top + first + kSpacing, card_.width() - 2 * kPad, second),
                    Qt::AlignLeft | Qt::AlignVCenter, countLine_);
    // A running commit shows the spinner at full opacity; an agent turn alone dims the button.
    // When both run the commit wins, since dimming requires that no commit is under way.
    const bool committing = store_ && store_->workspace().committing();
    const bool blocked = store_ && store_->running();
    paintCardButton(p, accept_, acceptTitle(), Ph::check, true, hover_ == 1, committing, blocked && !committing,
                    seconds);
    paintCardButton(p, view_, viewTitle(), Ph::gitDiff, false, hover_ == 2, false, false, seconds);
    p.restore();
}

// Takes a point in the coordinates of layout(), without the origin that paint() adds. The result
// tells whether the hovered button changed, so moves within one button return false.
bool ProposalCard::hoverAt(const QPointF& local) {
    const int h = accept_.contains(local) ? 1 : view_.contains(local) ? 2 : 0;
    if (h == hover_) return false;
    hover_ = h;
    return true;
}

bool ProposalCard::leave() {
    if (hover_ == 0) return false;
    hover_ = 0;
    return true;
}

// The whole message is read from the workspace, not cut at kMessageLines as when painted, while
// the count line comes from the last layout(). If the proposal has gone since then, the text is
// empty.
QString ProposalCard::spoken() const {
    if (look_ == Look::committed) return doneText_;
    if (look_ != Look::pending || !store_ || !store_->workspace().proposal()) return {};
    return store_->workspace().proposal()->message.trimmed() + QLatin1Char('\n') + countLine_;
}

bool ProposalCard::clickableAt(const QPointF& local) const {
    return look_ == Look::pending && (accept_.contains(local) || view_.contains(local));
}

// True means the press landed on a button, not that a commit began: acceptProposal() may still
// decline it.
bool ProposalCard::click(const QPointF& local) {
    if (look_ != Look::pending || !store_) return false;
    if (view_.contains(local)) {
        store_->workspace().setShowChanges(true);
        return true;
    }
    if (accept_.contains(local)) {
        acceptProposal();
        return true;
    }
    return false;
}

void ProposalCard::acceptProposal() {
    // A running commit or agent turn takes no second press.
    if (acceptBlocked()) return;
    // The proposal is read again because it may have changed or vanished since layout().
    // commitStaged() gets a QPointer, which turns null if the store is destroyed.
    const auto proposal = store_->workspace().proposal();
    if (!proposal) return;
    commitStaged(QPointer<Store>(store_), proposal->message);
}

}  // namespace tavlen
