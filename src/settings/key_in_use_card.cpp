/*
 * Builds the card once, then keeps it current through two slots. syncAccount fills in the key's
 * prefix, date and balance when the account changes, and syncPay redraws the failure line, the
 * summary and the payment rows when the payments record changes. The card keeps no payments of its
 * own: the store's record holds them, and syncAccount asks it to load when the key prefix differs
 * from the one last asked for.
 */
#include "settings/key_in_use_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

#include "design/show_in_place.h"
#include "design/auto_grid.h"
#include "design/btn.h"
#include "design/card_section.h"
#include "design/cell.h"
#include "design/fonts.h"
#include "design/hairline.h"
#include "design/t.h"
#include "design/text_block.h"
#include "service/fmt.h"
#include "service/translation.h"
#include "design/height_follower.h"
#include "settings/rows.h"
#include "settings/runs_text.h"
#include "design/flow_layout.h"
#include "state/payments_record.h"
#include "state/store.h"

namespace tavlen {

namespace {
// Alternates muted labels with emphasized figures. The card draws these runs and summaryText joins
// the same ones, so the two cannot drift apart.
QList<TextRun> summaryRuns(const J& pay) {
    // Truncated first because Fmt::integer rounds: 2.7 requests count as 2, not 3. Without a
    // number, or with one out of range, the count is 0.
    const qint64 count = Fmt::integer(std::trunc(pay["requests"].num().value_or(0))).value_or(0);
    auto figure = [](double v) { return TextRun{Fmt::tok(v), T::fg, 1, true}; };
    auto plain = [](const QString& s) { return TextRun{s, T::muted}; };
    // Each label ends in a no-break space, so a wrap never leaves a figure on
    // a line without the word that says what it counts.
    const QString tie = QString::fromUtf8("\u00a0");
    QString requests = LN("{n} request|{n} requests", count);
    // The count phrase gets no-break spaces inside as well, so "3 requests" is not split across
    // two lines.
    requests.replace(QLatin1Char(' '), QChar(0x00a0));
    return {plain(L("Received") + tie),
            figure(pay[PaymentsRecord::kReceived].num().value_or(0)),
            plain(QString::fromUtf8(" · ") + L("spent") + tie),
            figure(pay["spent"].num().value_or(0)),
            plain(QString::fromUtf8(" (") + requests + QString::fromUtf8(") · ") + L("left") + tie),
            figure(pay["balance"].num().value_or(0))};
}
}  // namespace

KeyInUseCard::KeyInUseCard(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* section = new CardSection(
        L("Key in use"), L("Requests from the cabinet are paid from this key. The balance belongs to the key."), false,
        true);
    outer->addWidget(section);

    auto* grid = new AutoGrid(2, kGridGap);
    auto* keyCell = new Cell;
    auto* keyLabel = new TextBlock(L("Key"), Font::inter(kLabelFont, QFont::Medium), T::muted, keyCell);
    keyLabel->setSingleLine(true);
    keyCell->addWidget(keyLabel);
    prefix_ = new TextBlock(QString(), Font::mono(kPrefixFont), T::fg, keyCell);
    prefix_->setSingleLine(true);
    keyCell->addWidget(prefix_);
    issued_ = new TextBlock(QString(), Font::inter(kIssuedFont), T::muted, keyCell);
    issued_->setSingleLine(true);
    keyCell->addWidget(issued_);
    grid->addWidget(keyCell);

    auto* balanceCell = new Cell;
    auto* balanceLabel = new TextBlock(L("Balance"), Font::inter(kLabelFont, QFont::Medium), T::muted, balanceCell);
    balanceLabel->setSingleLine(true);
    balanceCell->addWidget(balanceLabel);
    auto* line = new QWidget(balanceCell);
    auto* bl = new QHBoxLayout(line);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(int(kBalanceGap));
    QFont big = Font::inter(kBalanceFont, QFont::Medium);
    // Absolute spacing is in pixels, so a negative value draws the large digits slightly closer
    // together.
    big.setLetterSpacing(QFont::AbsoluteSpacing, kBalanceTracking);
    balance_ = new TextBlock(QString(), big, T::fg, line);
    balance_->setSingleLine(true);
    auto* tokens = new TextBlock(L("tokens"), Font::inter(kTokensFont), T::muted, line);
    tokens->setSingleLine(true);
    // The figure and its unit differ in size (20 and 13), so they are lined up on the baseline
    // rather than by their centers.
    bl->addWidget(balance_, 0, Qt::AlignBaseline);
    bl->addWidget(tokens, 0, Qt::AlignBaseline);
    bl->addStretch(1);
    balanceCell->addWidget(line);
    grid->addWidget(balanceCell);
    section->addWidget(grid);

    failure_ = new QWidget;
    auto* fl = new QHBoxLayout(failure_);
    fl->setContentsMargins(0, int(kFailureAbove), 0, 0);
    fl->setSpacing(8);
    auto* failureText = new TextBlock(L("Could not load payments"), Font::inter(13), T::muted, failure_);
    failureText->setSingleLine(true);
    fl->addWidget(failureText, 0, Qt::AlignVCenter);
    retry_ = new Btn(L("Try again"), BtnKind::ghost, failure_);
    retry_->setSmall(true);
    retry_->setAction([this] {
        // A load already running is left to finish; pressing again does not start a second one.
        if (!store_.payments().loading()) store_.payments().load();
    });
    fl->addWidget(retry_, 0, Qt::AlignVCenter);
    fl->addStretch(1);
    section->addWidget(failure_);

    summary_ = new QWidget;
    auto* sl = new QVBoxLayout(summary_);
    sl->setContentsMargins(0, int(kSummaryAbove), 0, 0);
    sl->setSpacing(int(kRowsAbove));
    auto* summaryText = new RunsText({}, Font::inter(kSummaryFont), summary_);
    // syncPay finds this child by its object name and uses the result without a null check, so the
    // name must stay the same in both places.
    summaryText->setObjectName(QString::fromUtf8("summary"));
    HeightFollower::follow(summaryText);
    sl->addWidget(summaryText);
    empty_ = new TextBlock(L("No top-ups on this key yet."), Font::inter(kSummaryFont), T::muted, summary_);
    HeightFollower::follow(empty_);
    sl->addWidget(empty_);
    rows_ = new Rows(summary_);
    sl->addWidget(rows_);
    section->addWidget(summary_);

    // Connected before the first syncs, because syncAccount may start a load whose changes have to
    // reach syncPay. The direct syncPay call below covers a record that was filled earlier and has
    // nothing new to signal.
    connect(&store_, &Store::accountChanged, this, &KeyInUseCard::syncAccount);
    connect(&store_.payments(), &PaymentsRecord::changed, this, &KeyInUseCard::syncPay);
    syncAccount();
    syncPay();
}

bool KeyInUseCard::present() const {
    const auto& account = store_.account();
    return account && account->id;
}

// An absent balance counts as 0, so it does not read as the dash. For example, 1499.5 becomes 1500
// and -2.5 becomes -3 before grouping.
QString KeyInUseCard::balanceText(std::optional<double> balance) {
    // Halves away from zero; a figure out of range reads "—".
    const std::optional<qint64> v = Fmt::integer(balance.value_or(0));
    return v ? Fmt::nf(double(*v), 0) : QStringLiteral("—");
}

// The no-break spaces of the drawn line are kept, so comparing the result with text that has plain
// spaces fails.
QString KeyInUseCard::summaryText(const J& pay) {
    QString s;
    for (const TextRun& r : summaryRuns(pay)) s += r.text;
    return s;
}

void KeyInUseCard::syncAccount() {
    showInPlace(this, present());
    if (!present()) {
        // The next account's key loads its own payments, whatever its prefix.
        loadedFor_.reset();
        return;
    }
    const Account& a = *store_.account();
    prefix_->setText(a.key_prefix.value_or(QString::fromUtf8("—")));
    // A key without its date says so with a dash rather than leaving the line out.
    const QString issuedAt = a.key_created ? Fmt::when(*a.key_created).trimmed() : QString();
    // A date that formats to nothing gets the dash too, not just a missing one.
    issued_->setText(L("issued") + QString::fromUtf8(" ") + (issuedAt.isEmpty() ? QString::fromUtf8("—") : issuedAt));
    balance_->setText(balanceText(a.balance));
    // The payments belong to the key: a new prefix loads them again.
    const QString key = a.key_prefix.value_or(QString());
    // Account changes that keep the prefix, such as a new balance, stop here. An unset loadedFor_
    // is not the same as an empty prefix: a key without a prefix still loads once, and after that
    // the empty string matches.
    if (!loadedFor_ || *loadedFor_ != key) {
        // Noted before the load starts, so an account change arriving meanwhile does not ask again
        // for the same key. A failed load leaves it set: from then on this card asks again only
        // through Try again, a new prefix, or an account that went away and came back.
        loadedFor_ = key;
        store_.payments().load();
    }
}

const std::optional<J>& KeyInUseCard::pay() const {
    return store_.payments().payments();
}

bool KeyInUseCard::failed() const {
    return store_.payments().failed();
}

void KeyInUseCard::syncPay() {
    const PaymentsRecord& record = store_.payments();
    retry_->setBusy(record.loading());
    // Failure and summary are shown independently: if the record reports a failure while it still
    // holds payments, both are visible.
    failure_->setVisible(record.failed());
    summary_->setVisible(record.payments().has_value());
    // Cleared ahead of the early return, so rows drawn earlier do not linger once the record holds
    // no payments.
    rows_->clear();
    if (!record.payments()) return;
    const J& pay = *record.payments();
    summary_->findChild<RunsText*>(QString::fromUtf8("summary"))->setRuns(summaryRuns(pay));
    const QList<J> items = pay["items"].array();
    empty_->setVisible(items.isEmpty());
    rows_->setVisible(!items.isEmpty());
    for (int i = 0; i < items.size(); ++i) {
        const J& item = items[i];
        // Any other kind, or none at all, is shown as a top-up together with its id.
        const bool merge = item["kind"].str().value_or(QString()) == QLatin1String("merge");
        auto* row = new QWidget;
        // Title and amount are the two items that wrap, so in a narrow card the amount moves below
        // the title.
        auto* wrap = new FlowLayout(row, kRowGap, Qt::AlignLeft, FlowLayout::Wide::fit);
        wrap->setContentsMargins(0, int(kRowPadY), 0, int(kRowPadY));
        auto* title = new QWidget(row);
        auto* tl = new QHBoxLayout(title);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->setSpacing(int(kTitleGap));
        auto* name = new TextBlock(merge ? L("Merged key") : L("Top-up"), Font::inter(kSummaryFont), T::fg, title);
        name->setSingleLine(true);
        tl->addWidget(name, 0, Qt::AlignVCenter);
        if (!merge) {
            auto* id = new TextBlock(item["id"].str().value_or(QString()), Font::mono(kIdFont), T::muted, title);
            // A long id is shortened here, while the name beside it does not ask for eliding.
            id->setSingleLine(true, TextFit::elide);
            tl->addWidget(id, 0, Qt::AlignVCenter);
        }
        wrap->addWidget(title);
        QList<TextRun> amountRuns{
            TextRun{QString::fromUtf8("+") + Fmt::tok(item["tokens"].num().value_or(0)), T::fg, 1, false, true}};
        // The dot goes with the date: a payment without one ends with its amount.
        const QString at = Fmt::when(item["at"].str().value_or(QString())).trimmed();
        if (!at.isEmpty()) amountRuns << TextRun{QString::fromUtf8(" · ") + at, T::muted, 1, false, true};
        auto* amount = new RunsText(amountRuns, Font::mono(kAmountFont), row);
        wrap->addWidget(amount);
        HeightFollower::follow(row);
        // Lines go between rows only: three payments get two.
        if (i > 0) rows_->addWidget(new Hairline);
        rows_->addWidget(row);
    }
}

}  // namespace tavlen
