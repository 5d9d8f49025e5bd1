/*
 * Judges the address and key typed by the user and shows the verdict. A press calls run(), which
 * has ConnectSnippets::check judge the texts at once and, for a key that qualifies, starts
 * liveTest() to ask the server. Their outcomes sit in res_ and live_, and refresh() turns both
 * into painted rows, the address row and the changed() signal. generation_ ties an answer to the
 * press that asked for it, so it has to grow before a test starts. arrange() stands apart from
 * this path and only turns the two fields between a row and a column.
 */
#include "connect/setup_check_view.h"

#include <QCoroSignal>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "design/breakpoints.h"
#include "design/btn.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/shell_button.h"
#include "design/t.h"
#include "design/t_field.h"
#include "design/text_block.h"
#include "service/api.h"
#include "service/bounded_start.h"
#include "service/transfer.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The most of the check's answer Qt holds before it is let go.
constexpr qint64 kReadBound = 1 << 20;

// A cookie store that keeps nothing: the live test must not carry the
// service's session, nor take one home.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // An empty list leaves a request without cookies from this jar, and false below tells Qt that
    // none was stored.
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// One line of the verdict. The colour stays a Color until layout() calls it, so it is resolved at
// each painting.
struct Row {
    QString mark;
    Color color;
    QString text;
};

// The verdict's lines: a mark in a 16-point column and the message beside
// it, wrapping, 6 points apart.
class FindingsView : public QWidget {
public:
    explicit FindingsView(QWidget* parent) : QWidget(parent) {
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    // The height depends on the rows, so the layout is told as well as the painter. The texts are
    // painted, not held by child widgets, so the accessible name carries them, one row to a line.
    void setRows(QList<Row> rows) {
        rows_ = std::move(rows);
        QStringList texts;
        for (const Row& r : rows_) texts << r.mark + " " + r.text;
        setAccessibleName(texts.join('\n'));
        updateGeometry();
        update();
    }
    const QList<Row>& rows() const { return rows_; }
    bool hasHeightForWidth() const override { return true; }
    // Rounded up so that a fraction does not cut the last line: 40.2 becomes 41.
    int heightForWidth(int w) const override { return int(std::ceil(layout(w, nullptr))); }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        layout(width(), &p);
    }

private:
    static constexpr qreal kGap = 8, kLineGap = 3;
    // Measures and paints in one pass, so the height promised to the layout is the height drawn;
    // without a painter it only measures. Two rows of 20 give 20 + 6 + 20 = 46, and no rows give
    // 0.
    qreal layout(int w, QPainter* p) const {
        const QFont text = Font::inter(SetupCheckView::kRowFont);
        const QFont mark = Font::inter(SetupCheckView::kRowFont, QFont::Bold);
        const qreal textX = SetupCheckView::kMarkWidth + kGap;
        // The text starts at 16 + 8 = 24, so a width of 300 leaves it 276. The floor of 1 keeps
        // the width positive when the widget is narrower than the mark column.
        const qreal textW = qMax<qreal>(1, w - textX);
        qreal y = 0;
        for (int i = 0; i < rows_.size(); ++i) {
            if (i > 0) y += SetupCheckView::kRowGap;
            const Row& r = rows_[i];
            const qreal h = TextBlock::measure(r.text, text, textW, kLineGap);
            if (p) {
                p->setFont(mark);
                p->setPen(r.color());
                // The mark is centred in the height of a single line, not of the whole message, so
                // it stays beside the first line when the text wraps.
                DrawnText::line(*p, QRectF(0, y, SetupCheckView::kMarkWidth, QFontMetricsF(text).height()),
                                Qt::AlignCenter, r.mark);
                TextBlock::paint(*p, QRectF(textX, y, textW, h), r.text, text, T::fg(), kLineGap, Qt::AlignLeft, false);
            }
            y += h;
        }
        return y;
    }
    QList<Row> rows_;
};

// The correct address as a plain button: Geist Mono 13 with a dotted
// underline; a click, Space or Return copies it.
class AddressLink : public ShellButton {
public:
    explicit AddressLink(QWidget* parent) : ShellButton(1, 0, parent) {
        // Maximum lets the row squeeze the link below its hint but not stretch it, so the
        // underlined text stays next to its label.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    void setAddress(const QString& a) {
        text_ = a;
        setAccessibleName(L("Correct address:") + " " + a);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(Font::mono(13));
        // The 4 points over the font's height leave room for the underline, and the floor of 24
        // keeps a short or empty address wide enough to press.
        return QSize(int(std::ceil(qMax<qreal>(24, fm.horizontalAdvance(text_)))), int(std::ceil(fm.height() + 4)));
    }
    // Much narrower than the hint on purpose: paintEvent() shortens an address that does not fit.
    QSize minimumSizeHint() const override { return QSize(24, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont f = Font::mono(13);
        const QFontMetricsF fm(f);
        p.setFont(f);
        p.setPen(T::fg());
        // An address may be cut, in its middle, where the row is narrow.
        const qreal shown = DrawnText::line(p, QRectF(0, 0, width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                                            text_, TextFit::elide, Qt::ElideMiddle);
        QPen dots(T::fg(), 1, Qt::DotLine);
        p.setPen(dots);
        const qreal y = fm.ascent() + 2.5;
        // The underline follows the text as drawn, is at least 24 long and ends at the widget's
        // edge: a text of 10 gets 24 in a width of 100, but 20 in a width of 20.
        p.drawLine(QPointF(0, y), QPointF(qMin<qreal>(width(), qMax<qreal>(24, shown)), y));
        if (hasFocus() && !hovered()) {
            p.setPen(QPen(T::fg(0.35), 1.5));
            p.setBrush(Qt::NoBrush);
            // Inset by half the 1.5 pen, so the whole stroke of the focus ring falls inside the
            // widget.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
        }
    }

private:
    QString text_;
};

// The checks' own manager, apart from the service's session: no cookies,
// redirects only within the origin. It lasts as long as the program, so a
// check whose view went away finishes on its own, and it ends, with its
// thread, when the program does.
QNetworkAccessManager* checkSession() {
    static QNetworkAccessManager* net = [] {
        QNetworkAccessManager* m = lastingManager();
        // The manager takes ownership of the jar.
        m->setCookieJar(new NoCookies);
        m->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        return m;
    }();
    return net;
}

}  // namespace

// The store is held through a QPointer, which turns null if the store goes first. The path
// resolved here starts with a slash, so it replaces a path the origin may have: an origin ending
// in /app still gives /v1/models.
SetupCheckView::SetupCheckView(const QString& wire, const QString& origin, Store& store, QWidget* parent)
    : QWidget(parent),
      wire_(wire),
      origin_(origin),
      store_(&store),
      modelsUrl_(API::builtInOrigin().resolved(QUrl(QStringLiteral("/v1/models")))) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(int(kSpacing));

    fields_ = new QBoxLayout(QBoxLayout::LeftToRight);
    fields_->setSpacing(int(kSpacing));
    address_ = new TField(L("Address, as in your tool"), this);
    address_->setMono(true);
    address_->setAccessibleName(L("Address, as in your tool"));
    key_ = new TField(L("Key, as in your tool"), this);
    key_->setMono(true);
    key_->setSecure(true);
    key_->setAccessibleName(L("Key, as in your tool"));
    fields_->addWidget(address_, 1);
    fields_->addWidget(key_, 1);
    col->addLayout(fields_);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    button_ = new Btn(L("Check"), BtnKind::primary, this);
    button_->setDisabled(true);
    button_->setAction([this] { run(); });
    row->addWidget(button_, 0, Qt::AlignVCenter);
    auto* note = new TextBlock(L("The key is checked only against Tavlen and is not saved."), Font::inter(kNote),
                               T::muted, this);
    row->addWidget(note, 1, Qt::AlignVCenter);
    col->addLayout(row);

    // One filled field is enough for a press, so run() may pass one empty text to the check.
    const auto sync = [this](const QString&) {
        button_->setDisabled(address_->text().isEmpty() && key_->text().isEmpty());
    };
    address_->onChange(sync);
    key_->onChange(sync);

    results_ = new QWidget(this);
    auto* res = new QVBoxLayout(results_);
    res->setContentsMargins(0, 6, 0, 0);
    res->setSpacing(int(kRowGap));
    findings_ = new FindingsView(results_);
    res->addWidget(findings_);
    addressRow_ = new QWidget(results_);
    auto* addr = new QHBoxLayout(addressRow_);
    addr->setContentsMargins(0, 4, 0, 0);
    addr->setSpacing(4);
    auto* label = new TextBlock(L("Correct address:"), Font::inter(kRowFont), T::muted, addressRow_);
    label->setSingleLine(true);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The natural width is rounded up with 1 to spare, so 101.3 becomes 103. The fixed width
    // leaves the shortening in a narrow row to the link.
    label->setFixedWidth(int(std::ceil(TextBlock::naturalWidth(label->text(), Font::inter(kRowFont))) + 1));
    addr->addWidget(label, 0, Qt::AlignVCenter);
    auto* link = new AddressLink(addressRow_);
    link_ = link;
    link->setAction([this] {
        // The result is read at the click, not captured, so the copy is the address of the latest
        // check.
        if (store_ && res_) store_->copy(res_->address);
    });
    addr->addWidget(link_, 0, Qt::AlignVCenter);
    addr->addStretch(1);
    res->addWidget(addressRow_);
    results_->hide();
    col->addWidget(results_);
    // Reads the placeholders of both fields, so it has to come after they are made.
    arrange();
}

// The range 0x21 to 0x7e leaves out spaces, line breaks and control characters, so "tv_live_a b"
// fails at its space. What passes goes through toLatin1() in liveTest() without loss.
bool SetupCheckView::qualifies(const QString& key) {
    if (!key.startsWith(QLatin1String("tv_live_"))) return false;
    for (const QChar c : key)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) return false;
    return true;
}

void SetupCheckView::run() {
    // Grows on every press, also one that starts no live test, so an answer still on its way is
    // out of date from here on.
    ++generation_;
    res_ = ConnectSnippets::check(address_->text(), key_->text(), wire_, origin_);
    // Without this, a key that does not qualify would keep the live line of the key before it.
    live_.reset();
    if (qualifies(res_->key)) {
        // Set before the call, because the coroutine runs at once up to its first wait, and its
        // answer must replace this line, not the reverse.
        live_ = std::make_pair(true, L("Checking the key on the server…"));
        liveTest(res_->key, generation_);
    }
    refresh();
}

// The key is taken by value: the coroutine outlives the call, and a later press replaces the res_
// it came from.
QCoro::Task<void> SetupCheckView::liveTest(QString key, quint64 generation) {
    // The view may be deleted during the wait, so after it members are reached only through this
    // pointer.
    QPointer<SetupCheckView> self(this);
    QNetworkRequest request(modelsUrl_);
    request.setRawHeader("Authorization", "Bearer " + key.toLatin1());
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = BoundedStart::send(checkSession(), request, "GET", std::nullopt, kReadBound);
    // Only the status counts: the body is let go as it comes.
    connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->skip(reply->bytesAvailable()); });
    co_await qCoro(reply, &QNetworkReply::finished);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP error such as 500 also sets error(), but it has a status; only a failure without one
    // counts as no connection.
    const bool transport = !status.isValid() && reply->error() != QNetworkReply::NoError;
    // Comes before the early return, so the reply is freed also when its view is gone or a newer
    // press has taken over.
    reply->deleteLater();
    // The pointer is tested first, as generation_ is read through it. After a second press the
    // answer carrying 1 meets 2 and is dropped.
    if (!self || self->generation_ != generation) co_return;
    const int code = status.isValid() ? status.toInt() : 0;
    // clang-format off
    if (transport)
        self->live_ = std::make_pair(false, L("No connection to Tavlen from this browser."));
    else if (code >= 200 && code <= 299)
        self->live_ = std::make_pair(true, L("The key works: Tavlen accepted it."));
    else if (code == 401)
        self->live_ = std::make_pair(false, L("Tavlen does not know this key: it was deleted, merged into another one or copied with a mistake."));
    else
        self->live_ = std::make_pair(false, L("Tavlen answered {n}: try again in a minute.", {{"n", code}}));
    // clang-format on
    self->refresh();
}

void SetupCheckView::refresh() {
    results_->setVisible(res_.has_value());
    if (res_) {
        QList<Row> rows;
        // Any level other than "ok" and "warn" is shown as an error.
        for (const auto& f : res_->findings) {
            if (f.level == QLatin1String("ok"))
                rows.append({QStringLiteral("✓"), T::success, f.text});
            else if (f.level == QLatin1String("warn"))
                rows.append({QStringLiteral("!"), T::warning, f.text});
            else
                rows.append({QStringLiteral("✕"), T::danger, f.text});
        }
        if (live_)
            rows.append({live_->first ? QStringLiteral("✓") : QStringLiteral("✕"),
                         live_->first ? T::success : T::danger, live_->second});
        // The member is a plain QWidget because the class is local to this source; the constructor
        // puts a FindingsView there, which makes the cast valid.
        static_cast<FindingsView*>(findings_)->setRows(rows);
        // A warning is enough to offer the address, but the live line does not count: a key the
        // server refuses does not bring up the row by itself.
        bool wrong = false;
        for (const auto& f : res_->findings) wrong = wrong || f.level != QLatin1String("ok");
        addressRow_->setVisible(wrong);
        static_cast<AddressLink*>(link_)->setAddress(res_->address);
    }
    updateGeometry();
    // Sent last, so a listener finds the rows and the address already updated.
    Q_EMIT changed();
}

void SetupCheckView::arrange() {
    // Side by side from a medium window on, and only where both fields show
    // what they ask for whole (a side panel leaves less room).
    const int both = address_->placeholderWidth() + key_->placeholderWidth() + int(kSpacing);
    // Placeholders of 180 and 150 need 180 + 150 + 8 = 338: at 337 the fields stack, at 338 they
    // may stand side by side.
    const bool narrow = Breakpoints::of(this).width < Breakpoints::medium || width() < both;
    const auto direction = narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (fields_->direction() != direction) fields_->setDirection(direction);
}

bool SetupCheckView::event(QEvent* e) {
    // Built before it has its place in the window, it looks again once it has one.
    if (e->type() == Breakpoints::changeEvent() || e->type() == QEvent::ParentChange || e->type() == QEvent::Show ||
        e->type() == QEvent::Resize)
        arrange();
    // The event is only observed, so the base class still handles it.
    return QWidget::event(e);
}

}  // namespace tavlen
