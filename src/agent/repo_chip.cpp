/*
 * Draws the composer's repository button with its menu, and presents the picker and changes
 * sheets. The state lives in the store's workspace: the session watch calls sync(), which
 * refreshes the names and the size, and paintFace() reads the workspace again as it paints. Menu
 * rows that open a sheet just set a flag; its change signal brings presentPicker() or
 * presentChanges(), which clear the flag when the sheet closes. Connecting and disconnecting run
 * as coroutines that hold the store weakly, since it may be gone before they finish.
 */
#include "agent/repo_chip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "agent/agent_failure.h"
#include "agent/changes_sheet.h"
#include "agent/repo_picker.h"
#include "agent/session_watch.h"
#include "design/composer_paint.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/menu_button.h"
#include "design/menu_row.h"
#include "design/plain_label.h"
#include "design/show.h"
#include "design/t.h"
#include "engine/failure_reason.h"
#include "engine/workspace.h"
#include "service/api.h"
#include "service/auth_flow.h"
#include "state/store.h"

namespace tavlen {

namespace {
bool chipNarrow(const QWidget* w) {
    return ComposerPaint::narrow(w);
}

// The row's options: an icon at regular weight, nothing else unless asked.
MenuRow::Options chipRow(Ph icon) {
    MenuRow::Options o;
    o.icon = icon;
    return o;
}
}  // namespace

RepoChip::RepoChip(Store& store, Menus& menus, bool quiet, QWidget* parent)
    : QWidget(parent), store_(store), quiet_(quiet) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button_ = new MenuButton(
        menus, MenuSide::above, false, false, kMenuMinWidth,
        [this](QPainter& p, const QRectF& r, const MenuButton::Face& face) { paintFace(p, r, face.hover); },
        [this](Menus& m) { return items(m); }, this);
    Workspace& ws = store_.workspace();
    watchSession(ws, this, [this] { sync(); });
    connect(&ws, &Workspace::showPickerChanged, this, &RepoChip::presentPicker);
    connect(&ws, &Workspace::showChangesChanged, this, &RepoChip::presentChanges);
    sync();
}

// The branch appears just when it differs from the default: a repository app on dev reads "app ·
// dev", on its default main just "app". With no repository, a connection status that isn't known
// yet is treated as not connected.
QString RepoChip::title(const Workspace& ws) {
    if (const auto repo = ws.repo()) {
        if (repo->branch != repo->defaultBranch) return repo->name + QStringLiteral(" · ") + repo->branch;
        return repo->name;
    }
    return ws.connected().value_or(false) ? QStringLiteral("Репозиторий") : QStringLiteral("Подключить GitHub");
}

QString RepoChip::disconnectMessage(const QString& host) {
    return QStringLiteral("Токен будет удалён с ") + host +
           QStringLiteral(". Неотправленные изменения останутся в приложении.");
}

QString RepoChip::disconnectFailure(const Workspace& ws, const QString& reason) {
    // Only a status that says so tells that the token went after all.
    if (ws.connected() == false) return reason;
    return QStringLiteral("Токен GitHub по-прежнему хранится на ") + API::shared().base().host() +
           QStringLiteral(". ") + reason;
}

// The count goes into the accessible name because the badge is merely painted, out of a reader's
// reach; three changes give "app, изменений: 3". updateGeometry() is needed since sizeHint()
// depends on the title and the badge.
void RepoChip::sync() {
    const QString t = title(store_.workspace());
    const QString b = badge();
    const QString name = b.isEmpty() ? t : t + QStringLiteral(", изменений: ") + b;
    button_->setToolTip(t);
    button_->setAccessibleName(name);
    updateGeometry();
    button_->update();
}

QString RepoChip::badge() const {
    const auto n = store_.workspace().changes().size();
    return n > 0 ? QString::number(n) : QString();
}

qreal RepoChip::naturalCaption() const {
    return std::min(kMaxCaption, caption_.of(Font::inter(kText), title(store_.workspace())));
}

qreal RepoChip::captionWidth() const {
    // A toolbar short of room gives the chip less than it asked for: the
    // caption shortens, the icon, caret and badge keep their places.
    const qreal spare = std::max<qreal>(0, sizeHint().width() - width());
    // With a hint 180 wide, a chip 150 wide and a natural caption of 100, spare is 30 and the
    // caption gets 70. A chip wider than its hint leaves spare at 0, so the caption doesn't grow.
    return std::max<qreal>(0, naturalCaption() - spare);
}

// Everything but the caption: the chip can shrink until the caption is gone while icon, badge and
// caret still fit. The narrow chip has no caption to give up, so its minimum is its full size.
QSize RepoChip::minimumSizeHint() const {
    if (chipNarrow(this)) return sizeHint();
    return QSize(int(std::ceil(sizeHint().width() - naturalCaption())), int(kWideHeight));
}

QSize RepoChip::sizeHint() const {
    if (chipNarrow(this)) return QSize(int(kNarrowSide), int(kNarrowSide));
    // These terms follow the order in which paintFace() advances x. A width changed on one side
    // has to be changed on the other, or the caret lands in the wrong place.
    qreal w = 2 * kWidePad + kWideIcon + kGap + naturalCaption() + kGap + kCaret;
    if (const QString b = badge(); !b.isEmpty())
        w += kGap + std::max(kBadgeMin, QFontMetricsF(Font::inter(kBadgeText, QFont::DemiBold)).horizontalAdvance(b) +
                                            2 * kBadgePad);
    return QSize(int(std::ceil(w)), int(kWideHeight));
}

bool RepoChip::event(QEvent* e) {
    // A chip built before it was placed in the window learns its width when shown.
    if (e->type() == Breakpoints::changeEvent() || e->type() == QEvent::Show) sync();
    const bool done = QWidget::event(e);
    // A sheet asked for while no chip was on screen opens with the chip.
    if (e->type() == QEvent::Show) {
        presentPicker();
        presentChanges();
    }
    return done;
}

// No layout manages the button, so it is fitted to the chip by hand; without this it would not
// follow the chip's size.
void RepoChip::resizeEvent(QResizeEvent*) {
    button_->setGeometry(rect());
    button_->setLabelSize(size());
}

void RepoChip::paintFace(QPainter& p, const QRectF& r, qreal hover) const {
    const bool narrow = chipNarrow(this);
    const Workspace& ws = store_.workspace();
    const bool chosen = ws.repo().has_value();
    const QRectF face = r;
    ComposerPaint::liquid(p, face, kRadius, false, quiet_, hover);

    const Ph icon = chosen ? Ph::gitBranch : Ph::folderSimple;
    const QColor iconColor = chosen ? T::fg() : T::muted();
    const QString b = badge();
    if (narrow) {
        Icon::paint(
            p,
            QRectF(face.center().x() - kNarrowIcon / 2, face.center().y() - kNarrowIcon / 2, kNarrowIcon, kNarrowIcon),
            icon, PhWeight::regular, iconColor);
        // The narrow face shows no number: a dot stands for any count above zero.
        if (!b.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(T::brand());
            p.drawEllipse(QRectF(face.right() - kDotInset - kDot, face.top() + kDotInset, kDot, kDot));
        }
        return;
    }
    qreal x = face.left() + kWidePad;
    Icon::paint(p, QRectF(x, face.center().y() - kWideIcon / 2, kWideIcon, kWideIcon), icon, PhWeight::regular,
                iconColor);
    x += kWideIcon + kGap;
    const QFont font = Font::inter(kText);
    const qreal cw = captionWidth();
    // Repository and branch names come from GitHub: drawn as plain text. The
    // caption is cut where it runs past the chip's most, and where the
    // composer's one toolbar row takes room from it before the model's name.
    p.setFont(font);
    p.setPen(T::fg());
    const QString caption = title(ws);
    // The extra half unit leaves room for rounding, so a caption that just fits isn't elided.
    DrawnText::line(p, QRectF(x, face.top(), cw + 0.5, face.height()), Qt::AlignLeft | Qt::AlignVCenter, caption,
                    TextFit::elide);
    // Advances by the width granted, not by the text as elided, so badge and caret stay where
    // sizeHint() reserved room for them.
    x += cw + kGap;
    if (!b.isEmpty()) {
        const QFont bf = Font::inter(kBadgeText, QFont::DemiBold);
        const qreal bw = std::max(kBadgeMin, QFontMetricsF(bf).horizontalAdvance(b) + 2 * kBadgePad);
        const QRectF pill(x, face.center().y() - kBadgeMin / 2, bw, kBadgeMin);
        p.setPen(Qt::NoPen);
        p.setBrush(T::brand());
        p.drawRoundedRect(pill, kBadgeMin / 2, kBadgeMin / 2);
        p.setFont(bf);
        p.setPen(Qt::white);
        DrawnText::line(p, pill, Qt::AlignCenter, b);
        x += bw + kGap;
    }
    Icon::paint(p, QRectF(x, face.center().y() - kCaret / 2, kCaret, kCaret), Ph::caretDown, PhWeight::regular,
                T::muted());
}

// Builds one of three menus from the state at the moment of the call: not connected, connected
// with a repository, or connected without one. The box is created without a parent and handed to
// the caller.
QWidget* RepoChip::items(Menus& menus) {
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    Workspace& ws = store_.workspace();
    // Row callbacks may run after the session has gone, so those that act on it hold it through a
    // QPointer and test it first. openPicker sets a flag; the sheet itself comes from
    // presentPicker() through the change signal.
    QPointer<Workspace> session(&ws);
    auto openPicker = [session] {
        if (session) session->setShowPicker(true);
    };
    // An unknown status lands here too, matching title().
    if (!ws.connected().value_or(false)) {
        lay->addWidget(new MenuLabel(QStringLiteral("GitHub")));
        auto* pitch = new PlainLabel(QStringLiteral("Агент откроет ваш репозиторий, прочитает код, внесёт правки и "
                                                    "покажет их вам. Коммит делается только после вашего «Принять»."),
                                     Font::inter(kPitchText), T::muted, true);
        pitch->setFixedWidth(int(kPitchWidth));
        auto* pitchRow = new QWidget;
        auto* pl = new QHBoxLayout(pitchRow);
        pl->setContentsMargins(10, 0, 10, 6);
        pl->addWidget(pitch);
        pl->addStretch(1);
        lay->addWidget(pitchRow);
        lay->addWidget(new MenuRow(menus, QStringLiteral("Подключить GitHub"), chipRow(Ph::githubLogo),
                                   [this] { connectGitHub(); }));
        return box;
    }
    const auto login = ws.login();
    lay->addWidget(new MenuLabel(login ? QStringLiteral("GitHub · ") + *login : QStringLiteral("GitHub")));
    if (const auto repo = ws.repo()) {
        MenuRow::Options o = chipRow(Ph::gitBranch);
        o.subtitle = QStringLiteral("ветка ") + repo->branch;
        o.mono = true;
        lay->addWidget(new MenuRow(menus, repo->owner + u'/' + repo->name, o, openPicker));
        const auto n = ws.changes().size();
        MenuRow::Options c = chipRow(Ph::gitDiff);
        if (n > 0) c.trailing = QString::number(n);
        lay->addWidget(
            new MenuRow(menus, n > 0 ? QStringLiteral("Изменения") : QStringLiteral("Изменений нет"), c, [session] {
                if (session) session->setShowChanges(true);
            }));
        lay->addWidget(new MenuRow(menus, QStringLiteral("Другой репозиторий…"), chipRow(Ph::folderOpen), openPicker));
        lay->addWidget(new MenuRow(menus, QStringLiteral("Работать без репозитория"), chipRow(Ph::x), [session] {
            if (session) session->open(std::nullopt);
        }));
    } else {
        lay->addWidget(new MenuRow(menus, QStringLiteral("Открыть репозиторий…"), chipRow(Ph::folderOpen), openPicker));
    }
    lay->addWidget(new MenuSeparator);
    MenuRow::Options d = chipRow(Ph::signOut);
    d.destructive = true;
    lay->addWidget(new MenuRow(menus, QStringLiteral("Отключить GitHub"), d, [this] { disconnectGitHub(); }));
    return box;
}

void RepoChip::connectGitHub() {
    // The task holds the Store and the session, not the chip: the menu (and
    // perhaps the chip) may be gone when the sign-in window answers.
    QPointer<Store> store(&store_);
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would live in this temporary lambda and be destroyed with it once the
    // statement ends, before a suspended body resumes.
    [](QPointer<Store> store) -> QCoro::Task<void> {
        try {
            co_await store->connectOAuth(QStringLiteral("github"));
        } catch (const AuthFlowError&) {
            co_return;  // the sign-in window was closed: nothing to say
        } catch (...) {
            if (store)
                store->notify(QStringLiteral("Не получилось"), agentFailureText(std::current_exception()), false);
            co_return;
        }
        // The store can be destroyed while a co_await is pending, so the pointer is tested after
        // each one before it is used again.
        if (!store) co_return;
        co_await store->workspace().refreshStatus();
        if (!store) co_return;
        store->notify(QStringLiteral("GitHub подключён"), std::nullopt, true);
        // The picker follows at once, but just when the refreshed status confirms the connection.
        if (store->workspace().connected().value_or(false)) store->workspace().setShowPicker(true);
    }(store);
}

void RepoChip::disconnectGitHub() {
    QPointer<Store> store(&store_);
    // The action is a callback that starts the coroutine when it runs; the store is checked there
    // first because the coroutine uses it straight away.
    store_.confirm(QStringLiteral("Отключить GitHub?"), disconnectMessage(API::shared().base().host()),
                   QStringLiteral("Отключить"), true, [store] {
                       if (!store) return;
                       [](QPointer<Store> store) -> QCoro::Task<void> {
                           try {
                               co_await store->workspace().disconnectGitHub();
                           } catch (...) {
                               // The session has re-read the status; the
                               // user learns why nothing changed.
                               if (store)
                                   store->notify(QStringLiteral("GitHub не отключён"),
                                                 disconnectFailure(store->workspace(),
                                                                   failureReason(std::current_exception())),
                                                 false);
                           }
                       }(store);
                   });
}

// Called when the flag changes and each time the chip is shown. If the chip is hidden or no Show
// is found, the flag stays set, so a later show event tries again.
void RepoChip::presentPicker() {
    Workspace& sheets = store_.workspace();
    // One chip presents: the one on screen, once.
    if (!sheets.showPicker() || !isVisible() || sheets.property("presentingPicker").toBool()) return;
    Show* show = Show::of(this);
    if (!show) return;
    // The mark sits on the workspace, not on the chip, so another chip of the same session sees it
    // and doesn't open a second sheet.
    sheets.setProperty("presentingPicker", true);
    QPointer<Workspace> flags(&sheets);
    Store* store = &store_;
    show->sheet([store](QWidget* parent) { return new RepoPicker(*store, parent); },
                QSize(int(RepoPicker::kMinWidth), int(RepoPicker::kMinHeight)),
                QSize(int(RepoPicker::kIdealWidth), int(RepoPicker::kIdealHeight)),
                [flags] {
                    // If showPicker stayed true after closing, the next chip to be shown would
                    // open the sheet again. Clearing the mark first means a request made during
                    // the flag's change signal isn't refused.
                    if (flags) flags->setProperty("presentingPicker", false);
                    if (flags) flags->setShowPicker(false);
                });
}

// Works like presentPicker() but with a mark of its own, so an open picker doesn't block this
// sheet. The request comes from the menu's changes row or from the view button of ProposalCard.
void RepoChip::presentChanges() {
    Workspace& sheets = store_.workspace();
    if (!sheets.showChanges() || !isVisible() || sheets.property("presentingChanges").toBool()) return;
    Show* show = Show::of(this);
    if (!show) return;
    sheets.setProperty("presentingChanges", true);
    QPointer<Workspace> flags(&sheets);
    Store* store = &store_;
    show->sheet([store](QWidget* parent) { return new ChangesSheet(*store, parent); },
                QSize(int(ChangesSheet::kMinWidth), int(ChangesSheet::kMinHeight)),
                QSize(int(ChangesSheet::kIdealWidth), int(ChangesSheet::kIdealHeight)),
                [flags] {
                    if (flags) flags->setProperty("presentingChanges", false);
                    if (flags) flags->setShowChanges(false);
                });
}

}  // namespace tavlen
