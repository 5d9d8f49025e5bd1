#include "shell/login_view.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "design/dot_field.h"
#include "design/dot_matrix.h"
#include "design/fonts.h"
#include "design/plain_label.h"
#include "design/icon.h"
#include "design/logos.h"
#include "design/spinner_paint.h"
#include "design/text_block.h"
#include "design/a11y.h"
#include "design/drawn_text.h"
#include "design/t.h"
#include "design/shell_button.h"
#include "service/auth_flow.h"
#include "service/keychain.h"
#include "state/store.h"

namespace tavlen {

namespace {
constexpr qreal kMargin = 40;
constexpr qreal kFormMax = 400;
// Extra space between the wrapped lines of the lead and the footnote.
constexpr qreal kLeadLineGap = 3;
constexpr qreal kFootnoteLineGap = 2;

QLabel* plain(const QString& s, const QFont& f, const Color& c, bool wrap) {
    return new PlainLabel(s, f, c, wrap);
}

// A wrapping text with extra space between its lines, read out as its text.
TextBlock* spacedText(const QString& s, const QFont& f, const Color& c, qreal lineGap) {
    auto* t = new TextBlock(s, f, c);
    t->setLineSpacing(lineGap);
    A11y::mark(t, QAccessible::StaticText, s);
    return t;
}

// A small brand dot before the eyebrow and the footer.
class Dot : public QWidget {
public:
    Dot() { setFixedSize(6, 6); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(T::brand());
        p.drawEllipse(rect());
    }
};

// The error banner: warning icon and the error text on a faint brand wash.
class Banner : public QWidget {
public:
    explicit Banner(QLabel* text) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14 + 16 + 8, 10, 14, 10);
        row->addWidget(text, 1);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.fillPath(path, T::brand(0.05));
        p.setPen(QPen(T::brand(0.25), 1));
        p.drawPath(path);
        Icon::paint(p, QRectF(14, 11, 16, 16), Ph::warning, PhWeight::regular, T::brand());
    }
};

// The masked key field: a capsule on the card tone whose border darkens with focus.
class KeyField : public QWidget {
public:
    explicit KeyField(QLineEdit* edit) : edit_(edit) {
        setFixedHeight(48);
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(18, 0, 18, 0);
        lay->addWidget(edit);
        edit->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) update();
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, T::card());
        p.setPen(QPen(edit_->hasFocus() ? T::fg(0.4) : T::line2(), 1));
        p.drawPath(path);
    }

private:
    QLineEdit* edit_;
};

// The primary capsule that submits the key.
class SubmitButton : public ShellButton {
public:
    SubmitButton(Store& store, QWidget* parent) : ShellButton(1, 0, parent), store_(store) {
        setFixedHeight(48);
        setAccessibleName(QStringLiteral("Войти по ключу"));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled()) p.setOpacity(0.4);
        const QRectF r = rect();
        QPainterPath path;
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, T::primary());
        const QFont f = Font::inter(15, QFont::DemiBold);
        const QString label = "Войти по ключу";
        const qreal tw = QFontMetricsF(f).horizontalAdvance(label);
        const bool busy = store_.signingIn();
        const qreal total = tw + (busy ? SpinnerPaint::kSmall + 8 : 0);
        qreal x = r.center().x() - total / 2;
        if (busy) {
            SpinnerPaint::paint(p, QRectF(x, r.center().y() - 8, 16, 16), T::onPrimary(), AnimClock::now());
            x += SpinnerPaint::kSmall + 8;
        }
        p.setFont(f);
        p.setPen(T::onPrimary());
        DrawnText::line(p, QRectF(x, 0, tw + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    }

private:
    Store& store_;
};

// The plain text button that switches between the two ways in.
class ToggleButton : public ShellButton {
public:
    explicit ToggleButton(QWidget* parent) : ShellButton(1, 0, parent) {}
    QString label;
    QSize sizeHint() const override {
        return QSizeF(QFontMetricsF(Font::inter(14, QFont::Medium)).horizontalAdvance(label) + 2, 24).toSize();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(Font::inter(14, QFont::Medium));
        p.setPen(T::fg());
        DrawnText::line(p, QRectF(rect()), Qt::AlignVCenter | Qt::AlignLeft, label);
    }
};

}  // namespace

LoginView::LoginView(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    // The service's domain is painted in the footer.
    setAccessibleDescription(QStringLiteral(TAVLEN_DOMAIN));
    // Its frames are the spinners': the two buttons, as a spoke moves.
    ticker_.setBusySign(true);
    ticker_.setStep(SpinnerPaint::kStep);
    ticker_.onFrame([this](double) {
        google_->update();
        submit_->update();
    });
    dots_ = new DotGrid(22, this);
    dots_->setAttribute(Qt::WA_TransparentForMouseEvents);
    wordmark_ = new DotText("TAVLEN", 12, T::fg, this);

    form_ = new QWidget(this);
    auto* col = new QVBoxLayout(form_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* eyebrow = new QHBoxLayout;
    eyebrow->setSpacing(8);
    eyebrow->addWidget(new Dot);
    QFont eyebrowFont = Font::mono(12, true);
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    eyebrow->addWidget(plain("ВХОД", eyebrowFont, T::muted, false));
    eyebrow->addStretch(1);
    col->addLayout(eyebrow);

    col->addSpacing(22);
    QFont titleFont = Font::inter(32, QFont::Medium);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -1.1);
    col->addWidget(plain("Вход в Tavlen", titleFont, T::fg, false));

    col->addSpacing(14);
    lead_ = spacedText({}, Font::inter(16), T::muted, kLeadLineGap);
    col->addWidget(lead_);

    bannerText_ = plain({}, Font::inter(14), T::fg, true);
    banner_ = new Banner(bannerText_);
    A11y::mark(banner_, QAccessible::AlertMessage);
    auto* bannerBox = new QWidget;
    auto* bl = new QVBoxLayout(bannerBox);
    bl->setContentsMargins(0, 18, 0, 0);
    bl->addWidget(banner_);
    col->addWidget(bannerBox);

    webBody_ = new QWidget;
    auto* web = new QVBoxLayout(webBody_);
    web->setContentsMargins(0, 30, 0, 0);
    web->setSpacing(10);
    google_ = new OutlineButton("Войти через Google");
    google_->setMark([this](QPainter& p, const QRectF& r) {
        if (store_.signingIn())
            SpinnerPaint::paint(p, r, T::fg(), AnimClock::now());
        else
            Logos::paintGoogle(p, r.adjusted(1, 1, -1, -1));
    });
    github_ = new OutlineButton("Войти через GitHub");
    github_->setMark(
        [](QPainter& p, const QRectF& r) { Logos::paintGitHub(p, r.adjusted(0.5, 0.5, -0.5, -0.5), T::fg()); });
    connect(google_, &QAbstractButton::clicked, this, [this] { store_.signIn("google"); });
    connect(github_, &QAbstractButton::clicked, this, [this] { store_.signIn("github"); });
    web->addWidget(google_);
    web->addWidget(github_);
    col->addWidget(webBody_);

    // While the browser has the sign-in, the way back to the forms.
    auto* cancelBox = new QHBoxLayout;
    cancelBox->setContentsMargins(0, 14, 0, 0);
    auto* cancel = new ToggleButton(this);
    cancel->label = "Отмена";
    cancel->setAccessibleName("Отмена");
    cancel_ = cancel;
    cancel_->setAction([this] { cancelWebSignIn(); });
    cancelBox->addWidget(cancel_);
    cancelBox->addStretch(1);
    col->addLayout(cancelBox);

    keyBody_ = new QWidget;
    auto* keyCol = new QVBoxLayout(keyBody_);
    keyCol->setContentsMargins(0, 28, 0, 0);
    keyCol->setSpacing(10);
    keyEdit_ = new QLineEdit;
    keyEdit_->setEchoMode(QLineEdit::Password);
    keyEdit_->setPlaceholderText("tv_live_…");
    keyEdit_->setAccessibleName(QStringLiteral("Ключ Tavlen"));
    keyEdit_->setFrame(false);
    keyEdit_->setFont(Font::mono(16));
    keyEdit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    keyEdit_->setStyleSheet("background: transparent;");
    keyField_ = new KeyField(keyEdit_);
    keyCol->addWidget(keyField_);
    submit_ = new SubmitButton(store_, keyBody_);
    submit_->setAction([this] { store_.signInKey(keyEdit_->text()); });
    keyCol->addWidget(submit_);
    // Return submits even when the button is dimmed; the store refuses an empty key.
    connect(keyEdit_, &QLineEdit::returnPressed, this, [this] { store_.signInKey(keyEdit_->text()); });
    connect(keyEdit_, &QLineEdit::textChanged, this, [this] { sync(); });
    col->addWidget(keyBody_);

    auto* toggleBox = new QHBoxLayout;
    toggleBox->setContentsMargins(0, 18, 0, 0);
    toggle_ = new ToggleButton(this);
    toggle_->setAction([this] { toggleMode(); });
    toggleBox->addWidget(toggle_);
    toggleBox->addStretch(1);
    col->addLayout(toggleBox);

    col->addSpacing(22);
    col->addWidget(spacedText(
        "После первого входа привяжите ключ Tavlen: на нём лежит баланс. Ключ работает и в API, и в терминале.",
        Font::inter(12.5), T::muted, kFootnoteLineGap));

    connect(&store_, &Store::signingInChanged, this, [this] { sync(); });
    connect(&store_.auth(), &AuthFlow::pendingChanged, this, [this] { sync(); });
    connect(Keychain::notifier(), &Keychain::Notifier::sessionOnly, this, [this] { sync(); });
    connect(&store_, &Store::errorChanged, this, [this] { sync(); });
    sync();
}

void LoginView::toggleMode() {
    store_.setError(std::nullopt);
    withKey_ = !withKey_;
    sync();
    if (withKey_)
        keyEdit_->setFocus();
    else
        keyEdit_->clearFocus();
}

void LoginView::sync() {
    // The keychain is promised only where a secret store runs; elsewhere the
    // lead says what really happens to the key.
    const QString keyLead = Keychain::keepsKeys()
                                ? QStringLiteral(
                                      "Вставьте ключ Tavlen (tv_live_…). Он хранится в связке ключей "
                                      "этого устройства.")
                                : QStringLiteral("Вставьте ключ Tavlen (tv_live_…). ") + Keychain::sessionOnlyNotice();
    lead_->setText(withKey_ ? keyLead
                            : "Войдите через Google или GitHub. Чаты и память хранятся в аккаунте и открываются на "
                              "любом устройстве.");
    lead_->setAccessibleName(lead_->text());
    const auto& error = store_.error();
    banner_->parentWidget()->setVisible(error.has_value());
    bannerText_->setText(error.value_or(QString()));
    webBody_->setVisible(!withKey_);
    keyBody_->setVisible(withKey_);
    const bool busy = store_.signingIn();
    const bool waiting = store_.auth().isPending();
    cancel_->setVisible(waiting);
    // Escape gives up the waiting sign-in wherever the focus is.
    if (waiting != escapeWatched_) {
        escapeWatched_ = waiting;
        if (waiting)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }
    webBody_->setEnabled(!busy);
    keyBody_->setEnabled(!busy);
    submit_->setEnabled(!busy && !keyEdit_->text().trimmed().isEmpty());
    auto* t = static_cast<ToggleButton*>(toggle_);
    t->label = withKey_ ? "Войти через Google или GitHub" : "У меня есть ключ Tavlen";
    t->setAccessibleName(t->label);
    // The error is an alert a screen reader speaks when it comes.
    if (error && banner_->accessibleName() != *error) {
        A11y::mark(banner_, QAccessible::AlertMessage, *error);
        A11y::announce(banner_);
    }
    // A failed sign-in gives the key field the focus back, for correcting.
    if (!busy && withKey_ && error && (wasBusy_ || submit_->hasFocus() || !QApplication::focusWidget()))
        keyEdit_->setFocus(Qt::OtherFocusReason);
    wasBusy_ = busy;
    t->updateGeometry();
    t->update();
    // The spinners turn while a sign-in runs.
    ticker_.setEnabled(busy);
    google_->update();
    submit_->update();
    layoutForm();
}

void LoginView::cancelWebSignIn() {
    // The waiting run ends as cancelled: the store drops its busy state and
    // shows no error, and both ways in are open again.
    store_.auth().cancel();
}

bool LoginView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        store_.auth().isPending() && isVisible()) {
        cancelWebSignIn();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LoginView::layoutForm() {
    const qreal w = std::min<qreal>(kFormMax, width() - 2 * kMargin);
    const int h =
        form_->layout()->hasHeightForWidth() ? form_->layout()->heightForWidth(int(w)) : form_->sizeHint().height();
    form_->setGeometry(QRectF((width() - w) / 2, (height() - h) / 2, w, h).toRect());
}

bool LoginView::event(QEvent* event) {
    // The form is placed by hand, so its layout tells this view when what it
    // holds asks for another height: a banner's text reaches the form a turn
    // of the event loop after the banner shows, through the layouts nested
    // between them.
    if (event->type() == QEvent::LayoutRequest) layoutForm();
    return QWidget::event(event);
}

void LoginView::resizeEvent(QResizeEvent*) {
    dots_->setGeometry(rect());
    const QSize ws = wordmark_->sizeHint();
    wordmark_->setGeometry(int(kMargin), 26, ws.width(), ws.height());
    layoutForm();
}

void LoginView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), T::bg());
    // Footer: a brand dot and the service's domain, at the content's
    // leading margin like the wordmark above.
    const QFont f = Font::mono(12);
    const QString domain = QStringLiteral(TAVLEN_DOMAIN);
    const qreal tw = QFontMetricsF(f).horizontalAdvance(domain);
    const qreal x = kMargin;
    const qreal y = height() - 18 - 8;
    p.setPen(Qt::NoPen);
    p.setBrush(T::brand());
    p.drawEllipse(QRectF(x, y + 1, 6, 6));
    p.setFont(f);
    p.setPen(T::muted());
    DrawnText::line(p, QRectF(x + 14, y - 4, tw + 2, 16), Qt::AlignVCenter | Qt::AlignLeft, domain);
}

}  // namespace tavlen
