/*
 * Shows the key's spending against its rolling 24-hour cap and lets the user change or remove that
 * cap. The typed text lives in value_; enteredAmount parses it, and validEntry gates both Save and
 * Return. Saves go to the store's settings record, and the card redraws when the settings state,
 * the account or that record signals a change. On new settings followLimit runs before sync, so
 * the buttons are judged against the text the field now holds.
 */
#include "settings/limit_card.h"

#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <cmath>

#include "design/btn.h"
#include "design/card_section.h"
#include "design/fonts.h"
#include "design/plain_label.h"
#include "design/spinner.h"
#include "design/t_field.h"
#include "service/outside_words.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "model/key_settings.h"
#include "settings/load_failure.h"
#include "settings/settings_state.h"
#include "settings/flow_row.h"
#include "settings/limit_usage.h"
#include "state/key_settings_record.h"
#include "state/store.h"

namespace tavlen {

namespace {

QString limitTrimmed(const QString& s) {
    return s.trimmed();
}

// The limit as the field shows it: plain digits, the fraction dropped.
QString limitFieldText(const std::optional<double>& limit) {
    // No limit and a non-finite one both leave the field empty. Otherwise 2000000.7 gives
    // "2000000"; the 'f' format keeps large values out of exponent form.
    if (!limit || !std::isfinite(*limit)) return QString();
    return QString::number(std::trunc(*limit), 'f', 0);
}

}  // namespace

bool LimitCard::busy() const {
    return store_.keySettings().savingLimit();
}

// Gives 0 for whatever is not a whole number within qint64. "2 000_000" gives 2000000, while
// "1.5", "2,000" and a number too large all give 0.
qint64 LimitCard::enteredAmount(const QString& value) {
    // With Unicode properties on, \s also covers no-break and thin spaces, which often group the
    // digits of pasted numbers.
    static const QRegularExpression blanks(QStringLiteral("[\\s_]"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    QString s = value;
    s.remove(blanks);
    if (!whole.match(s).hasMatch()) return 0;
    bool ok = false;
    const qint64 n = s.toLongLong(&ok, 10);
    return ok ? n : 0;
}

// "0" and "-5" both parse but are refused here, so a cap is lifted only through Remove limit.
bool LimitCard::validEntry(const QString& value) {
    return enteredAmount(value) > 0 && !limitTrimmed(value).isEmpty();
}

LimitCard::LimitCard(Store& store, SettingsState& settings, QWidget* parent)
    : QWidget(parent), store_(store), settings_(&settings) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    const QString prefix =
        store_.account() ? OutsideWords::shown(store_.account()->key_prefix.value_or(QString()), OutsideWords::Lines::join)
                         : QString();
    // clang-format off
    // A record without the key's prefix names no key: no empty brackets.
    const QString about = prefix.isEmpty()
        ? L("A cap for the key in use per rolling 24 hours. When it is reached, requests get a clear error until older spending drops out of the window. Applies everywhere: cabinet, Claude Code, API.")
        : L("A cap for the key in use ({key}) per rolling 24 hours. When it is reached, requests get a clear error until older spending drops out of the window. Applies everywhere: cabinet, Claude Code, API.",
            {{"key", prefix}});
    // clang-format on
    section_ = new CardSection(L("Daily spending limit"), about, false, true, nullptr, this);
    col->addWidget(section_);

    spinner_ = new Spinner;
    section_->addWidget(spinner_);
    failure_ = new LoadFailure(L("Could not load the key settings"), [this] {
        // The settings object or its reload callback may be missing; the press then does nothing.
        if (settings_ && settings_->reloadSettings) settings_->reloadSettings();
    });
    section_->addWidget(failure_);
    idle_ = new QWidget;
    auto* idleCol = new QVBoxLayout(idle_);
    idleCol->setContentsMargins(0, 0, 0, 0);
    idleCol->setSpacing(0);
    usage_ = new LimitUsage(idle_);
    idleCol->addWidget(usage_);
    HeightFollower::follow(usage_);
    auto* row = new FlowRow(8, idle_);
    field_ = new TField(L("e.g. 2000000"));
    field_->setMono(true);
    field_->setNumeric(true);
    field_->setFixedWidth(220);
    field_->setAccessibleName(L("Daily spending limit"));
    field_->onChange([this](const QString& t) {
        value_ = t;
        sync();
    });
    // Return starts no second save while one runs: replies that crossed
    // could leave the older cap stored.
    field_->onSubmit([this] {
        if (validEntry(value_) && !busy()) save(enteredAmount(value_));
    });
    auto* unit = new PlainLabel(L("tokens / 24 h"), Font::inter(13), T::muted);
    unit->setFixedHeight(40);
    save_ = new Btn(L("Save"), BtnKind::outline);
    save_->setAction([this] {
        if (validEntry(value_) && !busy()) save(enteredAmount(value_));
    });
    remove_ = new Btn(L("Remove limit"), BtnKind::ghost);
    remove_->setAction([this] {
        // An empty amount, not 0, is what asks for the cap to be removed.
        if (!busy()) save(std::nullopt);
    });
    row->add(field_);
    row->add(unit);
    row->add(save_);
    row->add(remove_);
    idleCol->addWidget(row);
    section_->addWidget(idle_);

    connect(settings_, &SettingsState::settingsChanged, this, [this] {
        followLimit();
        sync();
    });
    // These two signals only sync and leave the field alone, so text being typed survives a save
    // that starts or ends.
    connect(&store_, &Store::accountChanged, this, [this] { sync(); });
    connect(&store_.keySettings(), &KeySettingsRecord::changed, this, [this] { sync(); });
    followLimit();
    sync();
}

void LimitCard::followLimit() {
    // The field follows the stored limit whenever that changes, and only then.
    const std::optional<double> limit =
        settings_ && settings_->settings() ? settings_->settings()->dailyLimit : std::nullopt;
    // The outer optional tells "nothing shown yet" from "shown, and there was no limit", so the
    // first call always fills the field. Later, an unchanged limit returns here and keeps unsaved
    // typing, while a change from 1000 to 2000 replaces it.
    if (shownLimit_ && *shownLimit_ == limit) return;
    shownLimit_ = limit;
    // Set directly, so value_ is right whether or not setText reports a change.
    value_ = limitFieldText(limit);
    field_->setText(value_);
}

void LimitCard::sync() {
    const auto& a = store_.account();
    const bool want = a && a->id;
    // The parent is checked before showing because a widget without one would open as a window of
    // its own.
    if (!want)
        hide();
    else if (parentWidget() && isHidden())
        show();
    const std::optional<KeySettings> s = settings_ ? settings_->settings() : std::nullopt;
    // Settings at hand win over a failed reload, so exactly one of spinner, failure line and
    // controls is visible.
    const bool failed = !s && settings_ && settings_->settingsFailed();
    spinner_->setVisible(!s && !failed);
    failure_->setVisible(failed);
    idle_->setVisible(s.has_value());
    if (!s) return;
    usage_->set(s->spent24h, s->dailyLimit);
    // The parsed amount is compared, not the text: with 2000000 stored, typing "2 000 000" leaves
    // Save disabled.
    const qint64 amount = enteredAmount(value_);
    // While a change runs the buttons wait (the one pressed keeps the
    // focus); Save is disabled only while there is nothing to save.
    save_->setDisabled(!validEntry(value_) || (s->dailyLimit && double(amount) == *s->dailyLimit));
    save_->setPending(busy());
    remove_->setVisible(s->dailyLimit.has_value());
    remove_->setPending(busy());
    // The remove button may have just appeared or gone, which changes how the row wraps and the
    // height it needs.
    if (auto* row = dynamic_cast<FlowRow*>(remove_->parentWidget())) row->refit();
}

void LimitCard::save(std::optional<qint64> n) {
    // The store sends it, files the reply and tells how it ended, even when
    // the card has gone meanwhile.
    store_.keySettings().saveLimit(n);
}

}  // namespace tavlen
