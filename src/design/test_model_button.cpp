/*
 * Sends a tiny chat request when the button is clicked and shows the outcome on a line below it.
 * The click enters start, which turns it away while busy_ is set, and run then carries the check
 * through as a coroutine. Each stage of run writes out_ and busy_ and calls sync, which copies
 * them to the button and the line and emits changed.
 */
#include "design/test_model_button.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QVBoxLayout>

#include "design/btn.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"
#include "model/history_item.h"
#include "service/api.h"
#include "service/api_error.h"
#include "service/outside_words.h"
#include "service/translation.h"

namespace tavlen {

namespace {
// The one-word request of the check (built outside the coroutine: GCC 12
// cannot keep braced literal initialisers in a coroutine's frame).
QJsonObject checkBody(const QString& model) {
    return QJsonObject{
        {"model", model},
        {"max_tokens", 16},
        {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", "Answer with one word: hello"}}}}};
}
}  // namespace

TestModelButton::TestModelButton(ModelFn model, AfterFn afterCharge, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), after_(std::move(afterCharge)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(int(kGap));
    button_ = new Btn(L("Check connection"), BtnKind::primary, this);
    button_->setAccessibleName(L("Check connection"));
    button_->setAction([this] { start(); });
    col->addWidget(button_, 0, Qt::AlignLeft);
    line_ = new TextBlock(QString(), Font::inter(kResultFont), T::success, this);
    line_->setOutsideWords();
    line_->hide();
    col->addWidget(line_);
    sync();
}

QString TestModelButton::successText(const QString& model, std::optional<double> charged, qint64 elapsedMs) {
    const double value = charged.value_or(0);
    // A whole number takes the form of its last digits (1 токен, 2 токена,
    // 5 токенов); a fraction takes the form of two (12,3 токена).
    const double whole = value >= 100 ? std::round(value) : std::round(value * 10) / 10;
    // The bound keeps the cast within qint64, as converting a larger double is undefined. 150.4
    // rounds to 150 and gives form 150; 12.34 rounds to 12.3 and gives form 2.
    const qint64 form = whole == std::trunc(whole) && std::abs(whole) < 9.0e18 ? qint64(whole) : 2;
    return QStringLiteral("✓ ") + L("works") + QStringLiteral(" · ") +
           OutsideWords::shown(model, OutsideWords::Lines::join) + QStringLiteral(" · ") +
           LN("charged {amount} token|charged {amount} tokens", form,
              {{"amount", HistoryItem::chargeText(value)}}) +
           QStringLiteral(" · ") + QString::number(elapsedMs) + QStringLiteral(" ") + L("ms");
}

void TestModelButton::start() {
    if (busy_) return;
    // The returned task can be dropped: a QCoro task starts at once and runs on without its
    // handle.
    run();
}

QCoro::Task<void> TestModelButton::run() {
    // The widget may be deleted while the coroutine is suspended, so self is tested after each
    // co_await before any member is touched.
    QPointer<TestModelButton> self(this);
    busy_ = true;
    out_ = std::make_pair(true, L("Checking…"));
    sync();
    QElapsedTimer clock;
    clock.start();
    const QJsonObject body = checkBody(model_());
    std::optional<QString> failure;
    std::optional<double> charged;
    try {
        const API::Raw raw =
            co_await API::shared().callRaw(QString::fromLatin1("/api/messages"), "POST", QJsonValue(body));
        charged = raw.json["tavlen"]["charged"].num();
    } catch (const ServerMessage& e) {
        failure = e.errorDescription();
    } catch (const APIError& e) {
        failure = e.errorDescription();
    } catch (const std::exception& e) {
        // Other exceptions are wrapped to get an error text too, so a failed request still reaches
        // the code below that clears busy_.
        failure = APIError::wrap(std::current_exception()).errorDescription();
    }
    if (!self) co_return;
    if (failure) {
        out_ = std::make_pair(false, *failure);
        busy_ = false;
        sync();
        co_return;
    }
    // The time is read before the follow-up runs, so it covers only the request.
    out_ = std::make_pair(true, successText(model_(), charged, clock.elapsed()));
    sync();
    // The local copy keeps the callable alive while its task is suspended, even if the widget and
    // after_ are destroyed meanwhile. The result already shows, but busy_ stays set until the
    // follow-up ends, so no second check can start during it.
    AfterFn after = after_;
    if (after) co_await after();
    if (!self) co_return;
    busy_ = false;
    sync();
}

void TestModelButton::sync() {
    button_->setBusy(busy_);
    line_->setVisible(out_.has_value());
    if (out_) {
        line_->setText(out_->second);
        line_->setColor(out_->first ? T::success : T::danger);
    }
    updateGeometry();
    Q_EMIT changed();
}

}  // namespace tavlen
