#include "chat/composer.h"

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <algorithm>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "agent/repo_chip.h"
#include "chat/attachment_strip.h"
#include "chat/clip_button.h"
#include "chat/composer_field.h"
#include "design/composer_paint.h"
#include "chat/drop_intake.h"
#include "chat/mode_chip.h"
#include "chat/model_chip.h"
#include "chat/send_button.h"
#include "design/a11y.h"
#include "design/btn.h"
#include "design/card_shadow.h"
#include "design/solid_shape.h"
#include "design/file_picker.h"
#include "design/fonts.h"
#include "design/height_follower.h"
#include "design/icon.h"
#include "design/keep_place.h"
#include "design/t.h"
#include "design/text_block.h"
#include "design/theme.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The sparkle before the embedded composer's text, painted with the brand's
// red-to-orange gradient.
class SparkleMark : public QWidget {
public:
    static constexpr qreal kTop = 3;
    explicit SparkleMark(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(int(Composer::kSparkle), int(Composer::kSparkle + kTop));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal s = Composer::kSparkle;
        const qreal dpr = devicePixelRatioF();
        QImage mask(QSize(int(std::ceil(s * dpr)), int(std::ceil(s * dpr))), QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(dpr);
        mask.fill(Qt::transparent);
        {
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing);
            Icon::paintUncached(m, QRectF(0, 0, s, s), Ph::sparkle, PhWeight::fill, Qt::white);
            m.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QLinearGradient g(QPointF(0, 0), QPointF(s, s));
            g.setColorAt(0, QColor(0xFF, 0x2D, 0x36));
            g.setColorAt(1, QColor(0xFF, 0x8A, 0x5C));
            m.fillRect(QRectF(0, 0, s, s), g);
        }
        QPainter p(this);
        p.drawImage(QPointF(0, kTop), mask);
    }
};

constexpr int kOutsetX = 28, kOutsetTop = 16, kOutsetBottom = 40;

}  // namespace

Composer::Composer(Store& store, Menus& menus, bool embedded, QWidget* parent)
    : QWidget(parent), store_(store), embedded_(embedded) {
    setAcceptDrops(true);
    auto* col = new QVBoxLayout(this);
    const QMargins o = outset();
    const int pad = int(kPad);
    col->setContentsMargins(o.left() + pad, o.top() + pad, o.right() + pad, o.bottom() + pad);
    col->setSpacing(0);

    strip_ = new AttachmentStrip(store_, this);
    col->addWidget(strip_);

    textRow_ = new QWidget(this);
    textLay_ = new QHBoxLayout(textRow_);
    textLay_->setContentsMargins(12, embedded_ ? 14 : 12, 12, 8);
    textLay_->setSpacing(embedded_ ? 10 : 12);
    textLay_->setAlignment(Qt::AlignTop);
    if (embedded_) {
        sparkle_ = new SparkleMark(textRow_);
        textLay_->addWidget(sparkle_, 0, Qt::AlignTop);
        textRow_->setMinimumHeight(int(kEmbeddedRowMin));
    }
    field_ = new ComposerField(textRow_);
    textLay_->addWidget(field_, 1, Qt::AlignTop);
    textRow_->installEventFilter(this);
    textRow_->setCursor(Qt::IBeamCursor);
    col->addWidget(textRow_);

    // Said under the text while the open chat is not here yet, so what
    // keeps the send button grey stays in sight after typing begins.
    waitRow_ = new QWidget(this);
    auto* wait = new QHBoxLayout(waitRow_);
    wait->setContentsMargins(12, 0, 12, 4);
    wait->setSpacing(8);
    waitText_ = new TextBlock(QString(), Font::inter(kWaitFont), T::muted, waitRow_);
    HeightFollower::follow(waitText_);
    wait->addWidget(waitText_, 1, Qt::AlignVCenter);
    // Named when it first shows: its word is the only one a start would
    // otherwise look up in the catalog, for a button it never shows.
    retry_ = new Btn(QString(), BtnKind::ghost, waitRow_);
    retry_->setSmall(true);
    retry_->setAction([this] { store_.reloadChat(); });
    wait->addWidget(retry_, 0, Qt::AlignVCenter);
    col->addWidget(waitRow_);

    auto* toolbar = new QWidget(this);
    toolbar_ = toolbar;
    tools_ = new QHBoxLayout(toolbar);
    tools_->setContentsMargins(4, 4, 4, 2);
    tools_->setSpacing(6);
    clip_ = new ClipButton(
        store_, embedded_, [this] { openImporter(); }, toolbar);
    repo_ = new RepoChip(store_, menus, embedded_, toolbar);
    model_ = new ModelChip(store_, menus, embedded_, embedded_ ? MenuSide::below : MenuSide::above, toolbar);
    mode_ = new ModeChip(store_, menus, embedded_, toolbar);
    send_ = new SendButton([this] { store_.stop(); }, toolbar);
    send_->setSend([this] { send(); });
    connect(send_, &SendButton::glowChanged, this, qOverload<>(&QWidget::update));
    flex_ = new QWidget(toolbar);
    flex_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    flex_->setMinimumWidth(0);
    flex_->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* w : std::initializer_list<QWidget*>{clip_, repo_, model_, mode_, flex_, send_})
        tools_->addWidget(w, 0, Qt::AlignVCenter);
    // The composer that takes over from this one finds the keyboard's place
    // by these.
    KeepPlace::key(field_, QStringLiteral("composer:field"));
    KeepPlace::key(clip_, QStringLiteral("composer:clip"));
    KeepPlace::key(repo_, QStringLiteral("composer:repo"));
    KeepPlace::key(model_, QStringLiteral("composer:model"));
    KeepPlace::key(mode_, QStringLiteral("composer:mode"));
    KeepPlace::key(send_, QStringLiteral("composer:send"));
    col->addWidget(toolbar);
    toolbar->installEventFilter(this);

    field_->installEventFilter(this);
    connect(field_, &ComposerField::submit, this, &Composer::send);
    connect(field_, &ComposerField::edited, this, [this](const QString& text) {
        if (store_.draft() != text) store_.setDraft(text);
    });
    connect(&store_, &Store::draftChanged, this, [this] {
        field_->setDraft(store_.draft());
        syncButtons();
    });
    connect(&store_, &Store::attachmentsChanged, this, &Composer::syncButtons);
    connect(&store_, &Store::runningChanged, this, &Composer::syncButtons);
    connect(&store_, &Store::chatLoadChanged, this, &Composer::syncButtons);
    connect(&store_, &Store::focusComposerChanged, this, [this] {
        if (isVisible()) takeFocus();
    });
    connect(&Theme::instance(), &Theme::changed, this, qOverload<>(&QWidget::update));
    field_->setDraft(store_.draft());
    syncWidth();
    syncButtons();
}

QMargins Composer::outset() {
    return {kOutsetX, kOutsetTop, kOutsetX, kOutsetBottom};
}

QRect Composer::frame() const {
    return rect().marginsRemoved(outset());
}

int Composer::frameHeight() const {
    const QMargins o = outset();
    return layout()->sizeHint().height() - o.top() - o.bottom();
}

bool Composer::canSend() const {
    // A chat whose entries are not here yet takes no message.
    if (store_.chatLoading() || store_.chatLoadFailed()) return false;
    return !store_.draft().trimmed().isEmpty() || !store_.attachments().isEmpty();
}

void Composer::send() {
    if (canSend() && !store_.running()) store_.send();
}

bool Composer::hasFlexibleSpace() const {
    return !flex_->isHidden();
}

void Composer::syncWidth() {
    const bool narrow = ComposerPaint::narrow(this);
    field_->setTextSize(ComposerPaint::belowMedium(this) ? ComposerField::kNarrowText : ComposerField::kWideText);
    // From 640 up a flexible space pushes the send button to the end; below,
    // the row keeps its natural width, centred.
    flex_->setVisible(!narrow);
    updateGeometry();
}

void Composer::syncButtons() {
    send_->setRunning(store_.running());
    send_->setSendEnabled(canSend());
    field_->setPlaceholderText(store_.chatLoading()      ? QStringLiteral("Загрузка чата…")
                               : store_.chatLoadFailed() ? QStringLiteral("Чат не загрузился")
                                                         : QStringLiteral("Опишите задачу…"));
    const bool waiting = store_.chatLoading() || store_.chatLoadFailed();
    const QString said = store_.chatLoadFailed()
                             ? L("The chat did not load. {reason}", {{"reason", store_.chatLoadFailure()}})
                             : QStringLiteral("Чат загружается…");
    const bool news = waiting && said != waitText_->text();
    waitText_->setText(said);
    // A chat the service cannot take as asked never loads: no retry then.
    const bool retry = store_.chatLoadFailed() && store_.chatLoadRetryable();
    if (retry && retry_->title().isEmpty()) retry_->setTitle(L("Retry"));
    retry_->setVisible(retry);
    waitRow_->setVisible(waiting);
    // A failed load has no error line above: this line tells a reader.
    if (news && store_.chatLoadFailed()) A11y::announce(waitText_);
}

bool Composer::event(QEvent* e) {
    // A control built before it was placed in the window learns its width when shown.
    if (e->type() == Breakpoints::changeEvent() || e->type() == QEvent::Show) syncWidth();
    return QWidget::event(e);
}

void Composer::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A composer that comes onto the page takes the caret by itself.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) takeFocus();
    });
}

void Composer::takeFocus() {
    field_->setFocus(Qt::OtherFocusReason);
    setFocused(true);
}

void Composer::setFocused(bool on) {
    if (focused_ == on) return;
    focused_ = on;
    focus_.to(on ? 1 : 0, kFocusSeconds, Curve::easeOut());
    update();
}

void Composer::fitChips() {
    // The toolbar is one row whatever the names it shows. A box layout
    // shrinks every chip at once; here only the chips that carry text give
    // way, in an order, while the attach, mode and send buttons keep their
    // size: the mode chip shows its icon alone first (the icon says the
    // mode), then the repository chip's caption is cut, down to a readable
    // one and then to its least, and only then the model's name, which the
    // model chip keeps whole for as long as the row can hold it (in a narrow
    // window the repository chip is a square with nothing to give).
    const QMargins m = tools_->contentsMargins();
    const int inner = toolbar_->width() - m.left() - m.right();
    // What the row holds besides the chips that carry text, and how many
    // items it has.
    int fixed = 0, items = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{clip_, flex_, send_}) {
        if (w->isHidden()) continue;
        ++items;
        if (w != flex_) fixed += w->sizeHint().width();
    }
    const bool repoShown = !repo_->isHidden();
    const bool modeShown = !mode_->isHidden();
    items += 1 + (modeShown ? 1 : 0) + (repoShown ? 1 : 0);
    const int gaps = tools_->spacing() * std::max(0, items - 1);
    const int repoW = repoShown ? repo_->sizeHint().width() : 0;
    const int modelW = model_->sizeHint().width();
    const bool label = !modeShown || fixed + mode_->widthWith(true) + modelW + repoW + gaps <= inner;
    mode_->setLabelShown(label);
    const int room = inner - fixed - (modeShown ? mode_->widthWith(label) : 0) - gaps;
    struct Chip {
        int want = 0, readable = 0, least = 0, cut = 0;
    };
    auto chipOf = [](QWidget* w) {
        Chip c;
        if (w->isHidden()) return c;
        c.want = w->sizeHint().width();
        c.least = std::min(c.want, w->minimumSizeHint().width());
        c.readable = std::min(c.want, c.least + kReadableCaption);
        return c;
    };
    Chip repo = chipOf(repo_), model = chipOf(model_);
    int over = repo.want + model.want - room;
    const auto give = [&over](Chip& c, int floor) {
        const int cut = std::clamp(over, 0, std::max(0, c.want - c.cut - floor));
        c.cut += cut;
        over -= cut;
    };
    give(repo, repo.readable);
    give(repo, repo.least);
    give(model, model.readable);
    give(model, model.least);
    const int repoMax = repo.cut > 0 ? repo.want - repo.cut : QWIDGETSIZE_MAX;
    const int modelMax = model.cut > 0 ? model.want - model.cut : QWIDGETSIZE_MAX;
    if (repo_->maximumWidth() != repoMax) repo_->setMaximumWidth(repoMax);
    if (model_->maximumWidth() != modelMax) model_->setMaximumWidth(modelMax);
}

bool Composer::eventFilter(QObject* o, QEvent* e) {
    if (o == toolbar_ && toolbar_ && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)) fitChips();
    if (o == field_) {
        if (e->type() == QEvent::FocusIn)
            setFocused(true);
        else if (e->type() == QEvent::FocusOut)
            setFocused(false);
    } else if (o == textRow_ && e->type() == QEvent::MouseButtonPress) {
        takeFocus();
    }
    return QWidget::eventFilter(o, e);
}

QColor Composer::borderColor() const {
    if (dropping_) return T::brand(0.6);
    const bool dark = Theme::dark();
    const QColor rest = T::prismLine();
    const QColor focus = dark ? QColor(0x56, 0x28, 0x2D) : T::prismFocus();
    return mix(rest, focus, focus_.value());
}

qreal Composer::borderWidth() const {
    return dropping_ ? 2 : 1;
}

namespace {
// How far the send button's glow spreads beyond the button: its blur's margin.
constexpr int kGlowReach = 16;
}  // namespace

void Composer::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(frame());
    const bool dark = Theme::dark();
    if (dark)
        CardShadow::paint(p, box, kRadius, QColor(0, 0, 0, int(255 * 0.9)), 20, QPointF(0, 16), e->region());
    else
        CardShadow::paint(p, box, kRadius, QColor(0, 0, 0, int(255 * 0.16)), 18, QPointF(0, 12), e->region());
    // The red glow of a focused composer, in the dark scheme only.
    if (dark && focus_.value() > 0.001)
        CardShadow::paint(p, box, kRadius, T::red(0.22 * focus_.value()), 20, QPointF(0, 0), e->region());
    // A repaint of what lies under the shadow alone (a moving background)
    // leaves the box as it is.
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    QRegion body = bodyPixels_.of(shape);
    if (const auto glow = send_->glow())
        body += QRect(send_->mapTo(this, glow->first.topLeft().toPoint()), glow->first.size().toSize())
                    .adjusted(-kGlowReach, -kGlowReach, kGlowReach, kGlowReach + 6);
    if (!e->region().intersects(body)) return;
    p.fillPath(shape, T::prism());
    // The send button's brand glow spreads beyond the button, so it is
    // drawn here, under the toolbar.
    if (const auto glow = send_->glow()) {
        const QRectF circle(send_->mapTo(this, glow->first.topLeft().toPoint()), glow->first.size());
        CardShadow::paint(p, circle, circle.width() / 2, T::brand(0.5 * glow->second), 9, QPointF(0, 6));
    }
    const qreal w = borderWidth();
    p.setPen(QPen(borderColor(), w));
    p.setBrush(Qt::NoBrush);
    const qreal in = w / 2;
    p.drawRoundedRect(box.adjusted(in, in, -in, -in), kRadius - in, kRadius - in);
}

void Composer::dragEnterEvent(QDragEnterEvent* e) {
    if (!e->mimeData() || !DropIntake::acceptable(*e->mimeData())) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    dropping_ = true;
    update();
}

void Composer::dragMoveEvent(QDragMoveEvent* e) {
    e->acceptProposedAction();
}

void Composer::dragLeaveEvent(QDragLeaveEvent*) {
    dropping_ = false;
    update();
}

void Composer::dropEvent(QDropEvent* e) {
    dropping_ = false;
    update();
    // Accepted before anything has loaded; each item attaches when read.
    e->acceptProposedAction();
    if (e->mimeData()) takeDrop(*e->mimeData());
}

bool Composer::takeDrop(const QMimeData& mime) {
    const DropIntake::Dropped d = DropIntake::dropped(mime);
    if (!d.paths.isEmpty()) {
        DropIntake::loadEach(store_, d.paths);
        return true;
    }
    if (!d.image.isEmpty()) {
        DropIntake::postImage(store_, d.image);
        return true;
    }
    return false;
}

void Composer::openImporter() {
    if (store_.running() || dialog_) return;
    importing_ = true;
    auto* dialog = new FilePicker(window(), QStringLiteral("Прикрепить"), FilePicker::Takes::files);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &FilePicker::picked, this, [this](const QList<QUrl>& urls) {
        QStringList paths;
        for (const QUrl& url : urls)
            if (url.isLocalFile()) paths << url.toLocalFile();
        importFiles(paths);
    });
    connect(dialog, &QFileDialog::finished, this, [this] { importing_ = false; });
    dialog_ = dialog;
    dialog->open();
}

void Composer::importFiles(const QStringList& paths) {
    DropIntake::loadAll(store_, paths);
}

}  // namespace tavlen
