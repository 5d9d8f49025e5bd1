/*
 * Finds keys in pasted text, has the store redeem them and shows the outcome of each. Edits reach
 * text_ through the area's handler or setText(), and keys() scans that text anew whenever it is
 * asked. start() takes a snapshot of the keys and hands it to run(), which adds a row to results_
 * per answer and at the end puts the failed keys back into the text. sync() derives the button,
 * hint and result list from text_, results_ and busy_, so it follows each change to them.
 */
#include "account/merge_page.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "design/height_follower.h"
#include "design/card_section.h"
#include "design/fonts.h"
#include "design/t.h"
#include "service/api.h"
#include "service/api_error.h"
#include "service/fmt.h"
#include "service/translation.h"

namespace tavlen {

namespace {
// The service's codes for a key it does not know (or that was used) and for
// the key in use itself.
const QString kUnknownKey = QStringLiteral("invalid_key");
const QString kSameKey = QStringLiteral("same_key");
}  // namespace

// A key is the prefix and at least 8 more letters, digits, underscores or hyphens; with 7 it is
// not found. Any other character ends it, so commas and spaces separate keys as well as line
// breaks do.
QStringList MergePage::keysIn(const QString& text) {
    static const QRegularExpression key(QStringLiteral("tv_live_[A-Za-z0-9_-]{8,}"));
    QStringList out;
    if (!key.isValid()) return out;
    for (auto it = key.globalMatch(text); it.hasNext();) {
        const QString k = it.next().captured(0);
        if (!out.contains(k)) out << k;
    }
    return out;
}

// Rethrows to sort the error by its type. The pointer must not be null, which is undefined for
// rethrow_exception; run() calls this only for a key that failed.
QString MergePage::errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ServerMessage& e) {
        if (e.code == kUnknownKey) return L("Key not found or already used");
        if (e.code == kSameKey) return L("A key cannot be merged with itself");
        return L("Error") + QStringLiteral(": ") + e.errorDescription();
    } catch (...) {
        return L("Error") + QStringLiteral(": ") + APIError::wrap(std::current_exception()).errorDescription();
    }
}

MergePage::MergePage(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new PageScroll(this);
    outer->addWidget(scroll_);
    auto* section = new CardSection(L("Keys to merge"), std::nullopt, true, false);
    scroll_->addWidget(section);

    auto* body = new QWidget;
    body->setMaximumWidth(int(kMaxWidth));
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    area_ = new TTextArea(L("Paste one or more tv_live_… keys, one per line"), kMinArea, body);
    area_->setMono(true);
    area_->setAccessibleName(L("Keys to merge"));
    area_->onChange([this](const QString& t) {
        text_ = t;
        sync();
    });
    col->addWidget(area_);
    col->addSpacing(int(kRowGap));

    auto* row = new QWidget(body);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(int(kRowGap));
    button_ = new Btn(L("Merge"), BtnKind::primary, row);
    button_->setLarge(true);
    button_->setTrailingIcon(Ph::arrowRight);
    button_->setAction([this] { start(); });
    rl->addWidget(button_, 0, Qt::AlignVCenter);
    hint_ = new TextBlock(QString(), Font::inter(kHintFont), T::muted, row);
    HeightFollower::follow(hint_);
    rl->addWidget(hint_, 1, Qt::AlignVCenter);
    col->addWidget(row);

    resultsBlock_ = new QWidget(body);
    auto* bl = new QVBoxLayout(resultsBlock_);
    bl->setContentsMargins(0, int(kResultsGap), 0, 0);
    bl->setSpacing(int(kBlockGap));
    summary_ = new TextBlock(QString(), Font::inter(kSummaryFont, QFont::Medium), T::fg, resultsBlock_);
    bl->addWidget(summary_);
    list_ = new MergeResults(resultsBlock_);
    list_->setAccessibleName(L("Keys to merge"));
    HeightFollower::follow(list_);
    bl->addWidget(list_);
    col->addWidget(resultsBlock_);

    section->addWidget(body);
    // Has to come last: sync() touches the button, the hint, the summary and the list, which must
    // exist by then.
    sync();
}

void MergePage::setText(const QString& t) {
    text_ = t;
    // The editor is written only when its text differs; sync() runs either way.
    if (area_->text() != t) area_->setText(t);
    sync();
}

QString MergePage::hint() const {
    const qsizetype n = keys().size();
    return n > 0 ? L("Keys found: {n}", {{"n", n}}) : L("1 token = 1 token, nothing is lost.");
}

// Counts against the answers so far, not the keys sent: after the first success in a run of three
// it says 1 of 1.
QString MergePage::summary() const {
    qsizetype ok = 0;
    for (const MergeResult& r : results_) ok += r.ok ? 1 : 0;
    return L("Merged {ok} of {n}", {{"ok", ok}, {"n", results_.size()}});
}

void MergePage::start() {
    const QStringList snapshot = keys();
    if (snapshot.isEmpty() || busy_) return;
    run(snapshot);
}

// The keys are taken by value because the coroutine outlives the call in start(). The page may be
// destroyed during the run, so the callback reaches it through self, while the failed keys sit in
// a shared list that does not depend on the page.
QCoro::Task<void> MergePage::run(QStringList keys) {
    QPointer<MergePage> self(this);
    QPointer<Store> store(&store_);
    busy_ = true;
    results_.clear();
    sync();
    auto failed = std::make_shared<QStringList>();
    // One key at a time, in order: the next is sent only when the previous
    // one has been answered. Leaving the page does not stop the run; the
    // store reads the balance once the last key is answered.
    QCoro::Task<void> redeeming = store_.redeem(std::move(keys), [self, failed](const Store::Redeemed& r) {
        MergeResult result;
        result.key = r.key;
        result.ok = !r.failure;
        if (r.failure) {
            result.text = errorText(r.failure);
            *failed << r.key;
        } else {
            result.text = QLatin1Char('+') + Fmt::tok(r.tokens);
        }
        if (self) {
            self->results_ << result;
            self->sync();
        }
    });
    co_await std::move(redeeming);
    if (!self) co_return;
    // If the second of three keys fails, the text now holds that key alone, ready for another try.
    // With no failures it becomes empty, which disables the button. The rows stay until the next
    // run clears them.
    self->setText(failed->join(QLatin1Char('\n')));
    self->busy_ = false;
    self->sync();
}

void MergePage::sync() {
    const qsizetype n = keys().size();
    button_->setTitle(busy_ ? L("Merging…") : n >= 2 ? L("Merge {n} keys", {{"n", n}}) : L("Merge"));
    button_->setAccessibleName(button_->title());
    button_->setBusy(busy_);
    button_->setDisabled(n == 0);
    // run() replaces the text when it ends, so anything typed meanwhile would be lost.
    area_->editor()->setReadOnly(busy_);
    hint_->setText(hint());
    resultsBlock_->setVisible(!results_.isEmpty());
    summary_->setText(summary());
    list_->setResults(results_);
    // The list's height depends on its rows, so it is applied after they are set.
    HeightFollower::apply(list_);
}

}  // namespace tavlen
