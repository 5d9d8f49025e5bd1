#include "settings/sessions_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "design/a11y.h"
#include "design/btn.h"
#include "design/card_section.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/hairline.h"
#include "design/keep_place.h"
#include "design/spinner.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/fmt.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "settings/load_failure.h"
#include "settings/path_id.h"
#include "settings/rows.h"
#include "settings/settings_state.h"
#include "state/security_record.h"
#include "state/store.h"

namespace tavlen {

namespace {
// The "this device" capsule beside the current session.
class ThisDeviceBadge : public QWidget {
public:
    static constexpr qreal kPadX = 8, kPadY = 2;
    explicit ThisDeviceBadge(QWidget* parent) : QWidget(parent), text_(L("this device")) {
        setFixedSize(sizeHint());
        A11y::mark(this, QAccessible::StaticText, text_);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(Font::inter(SessionsCard::kBadgeFont));
        return QSize(int(std::ceil(fm.horizontalAdvance(text_) + 2 * kPadX)), int(std::ceil(fm.height() + 2 * kPadY)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(T::success(0.15));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setFont(Font::inter(SessionsCard::kBadgeFont));
        p.setPen(T::success());
        DrawnText::line(p, r, Qt::AlignCenter, text_);
    }

private:
    QString text_;
};
}  // namespace

SessionsCard::SessionsCard(Store& store, SettingsState& state, QWidget* parent)
    : QWidget(parent), store_(store), state_(state) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    signOut_ = new Btn(L("Sign out other devices"), BtnKind::outline);
    signOut_->setSmall(true);
    QPointer<Store> kept(&store_);
    signOut_->setAction([this, kept] {
        store_.confirm(L("Sign out on every other device? This browser stays signed in."), std::nullopt,
                       L("Sign out other devices"), true, [kept] {
                           if (kept) kept->security().endOthers();
                       });
    });
    auto* section = new CardSection(L("Where you are signed in"),
                                    // clang-format off
                                    L("Every browser with access to the cabinet. Ending a session signs that browser out at once. API keys are not affected: to stop a key, re-issue it."),
                                    // clang-format on
                                    false, true, signOut_);
    outer->addWidget(section);
    spinner_ = new Spinner;
    section->addWidget(spinner_);
    failure_ = new LoadFailure(L("Could not load the security report"), [this] {
        failure_->setBusy(true);
        if (state_.reloadSec) state_.reloadSec();
    });
    section->addWidget(failure_);
    none_ = new TextBlock(QString::fromUtf8("—"), Font::inter(kDetailFont), T::muted);
    section->addWidget(none_);
    rows_ = new Rows;
    section->addWidget(rows_);
    auto* legacyBox = new QWidget;
    auto* ll = new QVBoxLayout(legacyBox);
    ll->setContentsMargins(0, int(kLegacyAbove), 0, 0);
    legacy_ = new TextBlock(L("Old sign-ins may be missing from this list. «Sign out other devices» ends them too."),
                            Font::inter(kLegacyFont), T::muted, legacyBox);
    HeightFollower::follow(legacy_);
    ll->addWidget(legacy_);
    section->addWidget(legacyBox);
    connect(&state_, &SettingsState::secChanged, this, &SessionsCard::sync);
    connect(&store_.security(), &SecurityRecord::busyChanged, this, &SessionsCard::syncButtons);
    sync();
}

int SessionsCard::others(const J& sec) {
    int n = 0;
    for (const J& s : sec["sessions"].array())
        if (!s["current"].boolean()) ++n;
    return n;
}

QString SessionsCard::detail(const J& s) {
    const QString activity =
        s["current"].boolean() ? L("active now") : Fmt::ago(s["last_seen"].str().value_or(QString()));
    // Without a time the label alone would say nothing: the piece goes.
    const QString signedInAt = Fmt::when(s["created_at"].str().value_or(QString())).trimmed();
    const QString signedIn = signedInAt.isEmpty() ? QString() : L("signed in") + QString::fromUtf8(" ") + signedInAt;
    // A piece the session lacks (no last activity) leaves no empty gap
    // between two dots.
    QStringList pieces{s["ip"].str().value_or(QString::fromUtf8("—")), activity, signedIn};
    pieces.removeIf([](const QString& piece) { return piece.trimmed().isEmpty(); });
    // The line breaks only between pieces, so a time or a count never lands
    // on a line of its own, away from its words.
    for (QString& piece : pieces) piece.replace(QChar(' '), QChar(0x00A0));
    return pieces.join(QString::fromUtf8(" · "));
}

void SessionsCard::sync() {
    const auto& sec = state_.sec();
    failure_->setBusy(state_.secLoading());
    const bool absent = !sec && state_.secAbsent();
    none_->setVisible(absent);
    // A failed read beside the report read before, which stays.
    failure_->setVisible(!absent && state_.secFailed());
    spinner_->setVisible(!sec && !absent && !state_.secFailed());
    const bool legacy = sec && (*sec)["legacy"].boolean();
    signOut_->setVisible(sec && (others(*sec) > 0 || legacy));
    legacy_->parentWidget()->setVisible(legacy);
    // The report told again with the same sessions (a load says both that
    // it came and that it did not fail) leaves the rows as they are: made
    // again, the End the keyboard is on would take the focus and go at
    // once, and a reader would hear of a control that is no longer there.
    const std::optional<QJsonValue> from = sec ? (*sec)["sessions"].raw : std::nullopt;
    if (rowsMade_ && from == rowsFrom_) return syncButtons();
    rowsMade_ = true;
    rowsFrom_ = from;
    // A session ended by keys leaves the focus on the next session's End
    // (or the one before), never on whatever the window offers first.
    rows_->refill(
        [&] {
            ends_.clear();
            rowWidgets_.clear();
            if (!sec) return;
            const QList<J> sessions = (*sec)["sessions"].array();
            for (int i = 0; i < sessions.size(); ++i) {
                if (i > 0) rows_->addWidget(new Hairline);
                QWidget* r = row(sessions[i]);
                rowWidgets_ << r;
                rows_->addWidget(r);
            }
        },
        signOut_->isHidden() ? nullptr : signOut_);
    syncButtons();
}

bool SessionsCard::busy() const {
    return store_.security().busy();
}

void SessionsCard::syncButtons() {
    // Waiting, not disabled: the button pressed keeps the focus.
    const bool busy = this->busy();
    signOut_->setPending(busy);
    for (Btn* b : ends_) b->setPending(busy);
}

QWidget* SessionsCard::row(const J& s) {
    auto* r = new QWidget;
    auto* hl = new QHBoxLayout(r);
    hl->setContentsMargins(0, int(kRowPadY), 0, int(kRowPadY));
    hl->setSpacing(int(kRowGap));
    auto* block = new QWidget(r);
    auto* bl = new QVBoxLayout(block);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(int(kLineGap));
    auto* first = new QWidget(block);
    auto* fl = new QHBoxLayout(first);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(int(kRowGap));
    auto* device = new TextBlock(Fmt::device(s["ua"].str()), Font::inter(kDeviceFont), T::fg, first);
    device->setSingleLine(true);
    fl->addWidget(device, 0, Qt::AlignVCenter);
    const bool current = s["current"].boolean();
    if (current) fl->addWidget(new ThisDeviceBadge(first), 0, Qt::AlignVCenter);
    fl->addStretch(1);
    bl->addWidget(first);
    auto* second = new TextBlock(detail(s), Font::inter(kDetailFont), T::muted, block);
    HeightFollower::follow(second);
    bl->addWidget(second);
    hl->addWidget(block, 1);
    // Without a usable id there is nothing to end: a request for the
    // collection itself must never go out.
    const std::optional<QString> seg = PathId::segment(s["id"]);
    if (!current && seg) {
        auto* end = new Btn(L("End"), BtnKind::ghost, r);
        end->setSmall(true);
        end->setAccessibleName(A11y::inRow(L("End"), device->text()));
        end->setPending(busy());
        KeepPlace::key(end, *seg, QStringLiteral("end"));
        const QString id = s["id"].str().value_or(QString());
        end->setAction([this, id] { store_.security().endSession(id); });
        ends_ << end;
        hl->addWidget(end, 0, Qt::AlignVCenter);
    }
    HeightFollower::follow(r);
    return r;
}

}  // namespace tavlen
