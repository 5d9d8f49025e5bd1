/*
 * Lets the user buy tokens on a web page or credit a key, and shows the outcome. Changes to busy_,
 * done_ and the typed text reach the widgets through sync(). redeem() checks the key, marks the
 * sheet busy and starts runRedeem(), a coroutine that reports through a callback: success goes
 * into done_ beside the button, failure into a notice of the store. It holds guarded pointers in
 * place of `this`, since the sheet or the store may be destroyed while it waits.
 */
#include "shell/top_up_sheet.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "design/btn.h"
#include "design/fonts.h"
#include "design/plain_label.h"
#include "design/sheet_close_button.h"
#include "design/sheet_layer.h"
#include "design/tabular_text.h"
#include "design/t.h"
#include "design/t_field.h"
#include "design/text_block.h"
#include "design/a11y.h"
#include "design/drawn_text.h"
#include "service/api.h"
#include "service/api_error.h"
#include "service/fmt.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {

QString trimmed(const QString& s) {
    return s.trimmed();
}

QLabel* text(const QString& s, const QFont& f, const Color& c, bool wrap = false) {
    return new PlainLabel(s, f, c, wrap);
}

// Extra space between the wrapped lines of a step's description.
constexpr qreal kStepLineGap = 2;
constexpr qreal kFigureSize = 40, kFigureTracking = -1.6, kUnitSize = 13.5, kFigureUnitGap = 10;

// The balance in large digits of one width, and the unit on the same
// baseline: the figure does not change its width as the balance changes.
class SheetBalance : public QWidget {
public:
    SheetBalance() : figureFont_(Font::inter(kFigureSize, QFont::DemiBold)), unitFont_(Font::inter(kUnitSize)) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setFigure(const QString& figure) {
        figure_ = figure;
        A11y::mark(this, QAccessible::StaticText, figure_ + " " + L("tokens"));
        updateGeometry();
        update();
    }
    // Both texts stand on one baseline, so the height is the figure's ascent plus the deeper of
    // the two descents. Rounding up keeps a fraction of a pixel from being cut.
    QSize sizeHint() const override {
        const QFontMetricsF ff(figureFont_), uf(unitFont_);
        const qreal w = TabularText::width(figureFont_, figure_, kFigureTracking) + kFigureUnitGap +
                        uf.horizontalAdvance(L("tokens"));
        return QSizeF(std::ceil(w), std::ceil(ff.ascent() + std::max(ff.descent(), uf.descent()))).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal base = QFontMetricsF(figureFont_).ascent();
        p.setPen(T::fg());
        TabularText::draw(p, QPointF(0, base), figureFont_, figure_, kFigureTracking);
        p.setFont(unitFont_);
        p.setPen(T::muted());
        DrawnText::at(p, QPointF(TabularText::width(figureFont_, figure_, kFigureTracking) + kFigureUnitGap, base),
                      L("tokens"));
    }

private:
    QFont figureFont_, unitFont_;
    QString figure_;
};

// One numbered step: a badge and a column of title, description and content.
// The content keeps its own width at the leading edge (a button), or spans
// the column (a form with a field).
enum class Content { ownWidth, span };
class StepCard : public QWidget {
public:
    // `content` becomes a child of the card once `col` joins the row, so the card deletes it.
    StepCard(int number, const QString& title, const QString& description, QWidget* content, Content fit)
        : number_(number) {
        auto* row = new QHBoxLayout(this);
        // The left margin of 16 + 28 + 12 = 56 keeps the column clear of the badge, which is
        // painted and so unknown to the layout.
        row->setContentsMargins(16 + 28 + 12, 16, 16, 16);
        auto* col = new QVBoxLayout;
        col->setSpacing(4);
        col->addWidget(text(title, Font::inter(14, QFont::Medium), T::fg));
        auto* about = new TextBlock(description, Font::inter(13), T::muted);
        about->setLineSpacing(kStepLineGap);
        A11y::mark(about, QAccessible::StaticText, description);
        col->addWidget(about);
        col->addSpacing(4);
        col->addWidget(content, 0, fit == Content::span ? Qt::Alignment() : Qt::AlignLeft);
        row->addLayout(col, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.fillPath(card, T::bg());
        p.setPen(QPen(T::line(), 1));
        p.drawPath(card);
        // Half a pixel in on each side, the outline stays within the 28 wide slot from 16 to 44
        // that the left margin allows for.
        const QRectF badge(16.5, 16.5, 27, 27);
        p.drawRoundedRect(badge, 8, 8);
        p.setFont(Font::mono(12));
        p.setPen(T::muted());
        DrawnText::line(p, badge, Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_;
};

}  // namespace

// A missing account or balance counts as 0 here, where Store::balanceShort() gives a dash. 2345678
// becomes "2.35M"; smaller values, and those that do not fit, are left to Fmt::tok().
QString TopUpSheet::figure(const Store& store) {
    const double balance = store.account() && store.account()->balance ? *store.account()->balance : 0;
    if (Fmt::fits(balance) && balance >= 1000000) return QString::asprintf("%.2fM", balance / 1000000);
    return Fmt::tok(balance);
}

TopUpSheet::TopUpSheet(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 24, 24, 24);
    lay->setSpacing(0);

    auto* header = new QHBoxLayout;
    QFont titleFont = Font::inter(17, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    auto* title = text(L("Top up"), titleFont, T::fg);
    A11y::mark(title, QAccessible::Heading);
    header->addWidget(title);
    header->addStretch(1);
    close_ = new SheetCloseButton([this] { store_.setShowTopUp(false); });
    header->addWidget(close_);
    lay->addLayout(header);

    lay->addSpacing(18);
    auto* balance = new SheetBalance;
    balance->setFigure(figure(store_));
    balance_ = balance;
    lay->addWidget(balance_);

    lay->addSpacing(20);
    auto* buy = new Btn(L("Buy tokens"), BtnKind::primary);
    buy->setIcon(Ph::coins);
    buy->setTrailingIcon(Ph::arrowUpRight);
    buy->setAction([] { QDesktopServices::openUrl(Store::topUp()); });
    lay->addWidget(new StepCard(
        1, "Купите токены",
        "Пакеты токенов продаются на " + Store::topUp().host() + ". После оплаты вы получите ключ tv_live_….", buy,
        Content::ownWidth));
    lay->addSpacing(10);

    auto* form = new QWidget;
    auto* fl = new QVBoxLayout(form);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(8);
    key_ = new TField("tv_live_…");
    key_->setMono(true);
    // The placeholder is a sample, not a name: a reader hears the step's task.
    key_->setAccessibleName(QStringLiteral("Зачислите ключ сюда"));
    connect(key_->editor(), &QLineEdit::textChanged, this, [this] { sync(); });
    // Submitting from the field does not pass through the button and its disabled state, so
    // redeem() repeats the prefix test.
    key_->onSubmit([this] { redeem(); });
    fl->addWidget(key_);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    redeemBtn_ = new Btn("Зачислить", BtnKind::primary);
    redeemBtn_->setAction([this] { redeem(); });
    row->addWidget(redeemBtn_);
    doneLabel_ = text({}, Font::inter(13), T::success);
    row->addWidget(doneLabel_);
    row->addStretch(1);
    fl->addLayout(row);
    lay->addWidget(new StepCard(2, "Зачислите ключ сюда",
                                "Вставьте полученный ключ: его токены перейдут на ваш баланс, 1 токен = 1 токен.",
                                form, Content::span));
    lay->addStretch(1);

    // Captures the local `balance`, because balance_ is a plain QWidget without setFigure().
    connect(&store_, &Store::accountChanged, this, [this, balance] { balance->setFigure(figure(store_)); });
    // sync() uses redeemBtn_ and doneLabel_, so its first call waits until both exist.
    sync();
}

void TopUpSheet::sync() {
    redeemBtn_->setBusy(busy_);
    // "  tv_abc " passes, "abc" or an empty field does not. Only the prefix is tested; the rest of
    // the key is for the service to judge.
    redeemBtn_->setDisabled(!trimmed(key_->text()).startsWith("tv_"));
    doneLabel_->setVisible(done_.has_value());
    doneLabel_->setText(done_.value_or(QString()));
}

// Just the typed text moves over: busy_ and done_ stay with `from`.
void TopUpSheet::takeOver(const TopUpSheet& from) {
    key_->setText(from.key_->text());
}

void TopUpSheet::redeem() {
    const QString key = trimmed(key_->text());
    // busy_ keeps a second press from sending the same key while the first request is out.
    if (!key.startsWith("tv_") || busy_) return;
    busy_ = true;
    done_.reset();
    sync();
    // The request outlives the sheet: a result after closing still refreshes
    // the balance or shows its notice.
    QPointer<TopUpSheet> self(this);
    QPointer<Store> store(&store_);
    // The returned task can be dropped: a QCoro coroutine starts at once and runs on without it.
    runRedeem(self, store, key);
}

// The arguments come by value because they are kept in the coroutine's frame; references could
// dangle after the first wait.
QCoro::Task<void> TopUpSheet::runRedeem(QPointer<TopUpSheet> self, QPointer<Store> store, QString key) {
    // The window, and the store with it, may be gone by the time the answer
    // comes: then there is nobody left to tell.
    if (!store) co_return;
    QStringList keys{key};
    QCoro::Task<void> run = store->redeem(std::move(keys), [self, store](const Store::Redeemed& r) {
        std::optional<QString> failure, detail;
        if (!r.failure) {
            if (self) {
                self->done_ = "+" + Fmt::tok(r.tokens) + " " + L("tokens");
                // An empty field lacks the prefix, so this also leaves the button disabled once
                // sync() has run.
                self->key_->setText({});
                self->sync();
            }
            return;
        }
        // Rethrown to sort the failure by type. The catch clauses are tried in order, so the
        // particular types have to stand before std::exception.
        try {
            std::rethrow_exception(r.failure);
        } catch (const ServerMessage& e) {
            const bool unknown = e.code == QStringLiteral("invalid_key");
            failure = unknown ? L("Key not found or already used") : QStringLiteral("Не получилось");
            // The message for invalid_key explains itself; for other codes the server's
            // description goes along as detail.
            if (!unknown) detail = e.errorDescription();
        } catch (const APIError& e) {
            failure = QStringLiteral("Не получилось");
            detail = e.errorDescription();
        } catch (const std::exception& e) {
            failure = QStringLiteral("Не получилось");
            detail = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("Не получилось");
        }
        // Each catch sets `failure`, so it holds a value here. The field is left as it was, and
        // the key can be sent again.
        if (store) store->notify(*failure, detail, false);
    });
    co_await std::move(run);
    // Tested again because the sheet may have closed during the wait; busy_ is cleared after a
    // reported success and failure alike.
    if (self) {
        self->busy_ = false;
        self->sync();
    }
}

void TopUpSheet::paintEvent(QPaintEvent*) {
    SheetLayer::paintCard(this);
}

}  // namespace tavlen
