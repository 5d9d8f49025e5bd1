#include "chat/new_chat_screen.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

#include "chat/composer.h"
#include "design/composer_paint.h"
#include "design/drawn_text.h"
#include "chat/composer_slot.h"
#include "chat/error_banner.h"
#include "design/flow_layout.h"
#include "chat/starter_cards.h"
#include "chat/starter_chip.h"
#include "design/dot_field.h"
#include "design/face.h"
#include "design/fonts.h"
#include "design/glyph_parts.h"
#include "design/icon.h"
#include "design/kept_look.h"
#include "design/plain_scroll.h"
#include "design/reveal.h"
#include "design/a11y.h"
#include "design/t.h"
#include "design/theme.h"
#include "design/shell_button.h"
#include "design/solid_shape.h"
#include "state/store.h"

namespace tavlen {

namespace {

qreal centredLines(QTextLayout& layout, const QString& text, const QFont& font, qreal width) {
    layout.setText(text);
    layout.setFont(font);
    layout.setTextOption(QTextOption(Qt::AlignHCenter));
    return DrawnText::breakLines(layout, {.width = width});
}

// The title over the chips: large, tight, its lines centred when it wraps.
class TitleView : public QWidget {
public:
    explicit TitleView(QWidget* parent) : QWidget(parent) {
        A11y::mark(this, QAccessible::Heading, NewChatScreen::title());
        // Kept shaped: drawing it again does not shape it again.
        layout_.setCacheEnabled(true);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    QFont font() const {
        const qreal size = ComposerPaint::belowMedium(this) ? NewChatScreen::kNarrowTitle : NewChatScreen::kWideTitle;
        QFont f = Font::inter(size, QFont::Medium);
        f.setLetterSpacing(QFont::AbsoluteSpacing, NewChatScreen::kTracking * size);
        return f;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        QTextLayout layout;
        return int(std::ceil(centredLines(layout, NewChatScreen::title(), font(), w)));
    }
    QSize sizeHint() const override {
        const qreal w = QFontMetricsF(font()).horizontalAdvance(NewChatScreen::title());
        return QSize(int(std::ceil(w)) + 2, heightForWidth(int(std::ceil(w)) + 2));
    }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    bool event(QEvent* e) override {
        if (e->type() == Breakpoints::changeEvent()) updateGeometry();
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent* e) override {
        // Laid out once per width and size, and drawn on the parts it meets,
        // for a part only the glyphs that meet it: the field under the title
        // repaints small parts of it many times a second. It is all text, so
        // nothing of it is kept as a picture (see KeptLook).
        const QFont f = font();
        if (laidWidth_ != width() || laidSize_ != f.pointSizeF()) {
            centredLines(layout_, NewChatScreen::title(), f, width());
            glyphs_.take(layout_);
            laidWidth_ = width();
            laidSize_ = f.pointSizeF();
        }
        look_.paint(this, e, {}, {}, glyphs_.ink(), [&](QPainter& p, const QRectF& part) {
            p.setPen(T::fg());
            if (part.contains(QRectF(rect())))
                DrawnText::layout(p, layout_, QPointF(0, 0), QRectF(rect()), Qt::AlignHCenter);
            else
                glyphs_.paint(p, QPointF(0, 0), part);
        });
    }

private:
    QTextLayout layout_;
    int laidWidth_ = -1;
    qreal laidSize_ = -1;
    GlyphParts glyphs_;
    KeptLook look_;
};

// The link to the session import: an upload icon and one line of muted text.
class ImportLink : public ShellButton {
public:
    static constexpr qreal kIcon = 14, kGap = 6, kPad = 12;
    static constexpr qreal kNarrowText = 13, kWideText = 12, kNarrowMin = 40, kWideMin = 32;

    explicit ImportLink(QWidget* parent) : ShellButton(0.97, 0.15, parent) {
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        setAccessibleName(NewChatScreen::importText());
        // Kept shaped: drawing it again does not shape it again.
        layout_.setCacheEnabled(true);
    }
    QFont font() const { return Font::inter(ComposerPaint::narrow(this) ? kNarrowText : kWideText); }
    qreal minHeight() const { return ComposerPaint::narrow(this) ? kNarrowMin : kWideMin; }
    qreal textWidth(int w) const { return std::max<qreal>(1, w - 2 * kPad - kIcon - kGap); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        QTextLayout layout;
        const qreal h = centredLines(layout, NewChatScreen::importText(), font(), textWidth(w));
        return int(std::ceil(std::max(minHeight(), h)));
    }
    QSize sizeHint() const override {
        const qreal w = 2 * kPad + kIcon + kGap + QFontMetricsF(font()).horizontalAdvance(NewChatScreen::importText());
        return QSize(int(std::ceil(w)) + 1, int(minHeight()));
    }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    bool event(QEvent* e) override {
        if (e->type() == Breakpoints::changeEvent()) updateGeometry();
        return ShellButton::event(e);
    }
    void paintEvent(QPaintEvent* e) override {
        // The icon kept as a picture while it rests, the text laid out once
        // per width and size and drawn on the parts it meets: the field under
        // the link repaints small parts of it many times a second.
        const qreal tw = textWidth(width());
        const QFont f = font();
        if (laidWidth_ != tw || laidSize_ != f.pointSizeF()) {
            laidHeight_ = centredLines(layout_, NewChatScreen::importText(), f, tw);
            glyphs_.take(layout_);
            laidWidth_ = tw;
            laidSize_ = f.pointSizeF();
        }
        const QTextLayout& layout = layout_;
        const qreal th = laidHeight_;
        qreal used = 0;
        for (int i = 0; i < layout.lineCount(); ++i) used = std::max(used, layout.lineAt(i).naturalTextWidth());
        const qreal total = kIcon + kGap + used;
        const qreal x = std::max(kPad, (width() - total) / 2);
        const qreal top = (height() - th) / 2;
        // The text's lines are centred within `tw`; shifted so the used width
        // starts after the icon.
        const QPointF at(x + kIcon + kGap - (tw - used) / 2, top);
        // Pressed, the drawing is scaled: the glyphs' boxes lie elsewhere.
        const bool pressed = pressNow() != 1;
        look_.paint(
            this, e, {qreal(Theme::dark()), f.pointSizeF(), pressNow()},
            [&](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing);
                applyPress(p);
                Icon::paint(p, QRectF(x, height() / 2.0 - kIcon / 2, kIcon, kIcon), Ph::uploadSimple,
                            PhWeight::regular, T::muted());
            },
            pressed ? QRectF(rect()) : glyphs_.ink().translated(at),
            [&](QPainter& p, const QRectF& part) {
                p.setRenderHint(QPainter::Antialiasing);
                applyPress(p);
                p.setPen(T::muted());
                if (pressed || part.contains(QRectF(rect())))
                    DrawnText::layout(p, layout_, at, QRectF(at, QSizeF(tw, th)), Qt::AlignHCenter);
                else
                    glyphs_.paint(p, at, part);
            });
    }

private:
    QTextLayout layout_;
    qreal laidWidth_ = -1, laidSize_ = -1, laidHeight_ = 0;
    GlyphParts glyphs_;
    KeptLook look_;
};

// Centres the column at its maximum width, or lets it take the whole width
// when there is less.
class ColumnHost : public QWidget {
public:
    ColumnHost(QWidget* column, QWidget* parent) : QWidget(parent), column_(column) {
        column_->setParent(this);
        column_->installEventFilter(this);
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    int columnWidth(int w) const { return std::min(w, column_->maximumWidth()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return column_->heightForWidth(columnWidth(w)); }
    QSize sizeHint() const override { return column_->sizeHint(); }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int cw = columnWidth(width());
        column_->setGeometry((width() - cw) / 2, 0, cw, height());
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == column_ && e->type() == QEvent::LayoutRequest) updateGeometry();
        return QWidget::eventFilter(o, e);
    }

private:
    QWidget* column_;
};

}  // namespace

const QString& NewChatScreen::title() {
    static const QString text = QStringLiteral("Что сделать агенту?");
    return text;
}

const QString& NewChatScreen::importText() {
    static const QString text = QStringLiteral("Продолжить сессию из Claude Code, Codex или DeepSeek");
    return text;
}

NewChatScreen::NewChatScreen(Store& store, Menus& menus, std::shared_ptr<FieldPointer> pointer, QWidget* parent)
    : QWidget(parent), store_(store), pointer_(std::move(pointer)) {
    field_ = new DotField(kPitch, pointer_, this);
    scroll_ = new PlainScroll(this, Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(content_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addStretch(1);
    column_ = new QWidget;
    outer->addWidget(new ColumnHost(column_, content_));
    outer->addStretch(1);
    scroll_->setWidget(content_);
    // The scroll area paints its content opaque by default; the dot field
    // must show through.
    content_->setAutoFillBackground(false);

    col_ = new QVBoxLayout(column_);
    col_->setSpacing(0);

    face_ = new TavlenFace(kFace, store_.running() ? FaceState::thinking : FaceState::idle, column_);
    col_->addWidget(face_, 0, Qt::AlignHCenter);
    col_->addSpacing(int(kFaceBottom));

    title_ = new TitleView(column_);
    col_->addWidget(title_);
    col_->addSpacing(int(kTitleBottom));

    auto* chipRow = new QWidget(column_);
    auto* flow = new FlowLayout(chipRow, kChipSpacing, Qt::AlignHCenter);
    for (const Starter& s : Starter::chips()) {
        Store* st = &store_;
        auto* chip = new StarterChip(
            s, [st, s] { Starter::pick(*st, s); }, chipRow);
        flow->addWidget(chip);
        chips_ << chip;
    }
    col_->addWidget(chipRow);
    col_->addSpacing(int(kChipsBottom));

    composer_ = new Composer(store_, menus, true, column_);
    Composer* c = composer_;
    col_->addWidget(new ComposerSlot(
        composer_, Composer::outset(), [c](int) { return c->frameHeight(); }, column_));
    col_->addSpacing(int(kCardsTop));

    cards_ = new StarterCards(store_, column_);
    StarterCards* cards = cards_;
    col_->addWidget(new ComposerSlot(
        cards_, StarterCards::outset(), [cards](int w) { return cards->panelHeightForWidth(w); }, column_));

    link_ = new ImportLink(column_);
    static_cast<ImportLink*>(link_)->setAction([this] { store_.setShowImport(true); });
    col_->addSpacing(int(kLinkTop));
    col_->addWidget(link_, 0, Qt::AlignHCenter);

    bannerBox_ = new QWidget(column_);
    auto* bannerLay = new QVBoxLayout(bannerBox_);
    bannerLay->setContentsMargins(0, int(kBannerTop), 0, 0);
    banner_ = new ErrorBanner(store_, bannerBox_);
    bannerLay->addWidget(banner_);
    bannerBox_->setVisible(store_.error().has_value());
    col_->addWidget(bannerBox_);
    connect(&store_, &Store::errorChanged, this, [this] { bannerBox_->setVisible(store_.error().has_value()); });

    connect(&store_, &Store::runningChanged, this,
            [this] { face_->setState(store_.running() ? FaceState::thinking : FaceState::idle); });

    // The entrance: each item a little after the one before it.
    Reveal::apply(face_, 0);
    Reveal::apply(title_, 1);
    for (int k = 0; k < chips_.size(); ++k) Reveal::apply(chips_[k], k + 2);
    Reveal::apply(composer_, 5);
    Reveal::apply(cards_, 6);
    Reveal::apply(link_, 7);

    field_->setCover([this] { return cover(); });

    track(this);
    syncWidth();
}

QRegion NewChatScreen::cover() {
    // The composer's box and the cards' panel are opaque: within their
    // rounded corners nothing of the field shows. Not while they come in,
    // faded and moving.
    // Asked on every frame: the shapes are made again only when the boxes
    // moved, came or went.
    QList<QRect> boxes;
    auto box = [&](QWidget* w, const QRect& b) {
        const bool shown = w->isVisible() &&
                           !(qobject_cast<Reveal*>(w->graphicsEffect()) &&
                             qobject_cast<Reveal*>(w->graphicsEffect())->progress() < 1);
        boxes << (shown ? QRect(w->mapTo(this, b.topLeft()), b.size()) : QRect());
    };
    box(composer_, composer_->frame());
    box(cards_, cards_->panel());
    boxes << rect();
    if (boxes == coverBoxes_) return cover_;
    coverBoxes_ = boxes;
    cover_ = QRegion();
    const qreal radii[] = {Composer::kRadius, StarterCards::kRadius};
    for (int i = 0; i < 2; ++i) {
        if (boxes[i].isNull()) continue;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(boxes[i]), radii[i], radii[i]);
        cover_ += coveredPixels(shape) & rect();
    }
    return cover_;
}

void NewChatScreen::track(QObject* o) {
    // The field follows the pointer over the whole screen: over every chip,
    // card, the composer and the link too, and over what they add later.
    // Installing the filter twice keeps one, so a subtree seen again is harmless.
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return;
    w->setMouseTracking(true);
    if (o != this) o->installEventFilter(this);
    for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) track(child);
}

void NewChatScreen::pointAt(const QPointF& p) {
    pointer_->tx = p.x();
    pointer_->ty = p.y();
}

bool NewChatScreen::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::ChildPolished) track(static_cast<QChildEvent*>(e)->child());
    if (e->type() == QEvent::MouseMove) {
        auto* w = static_cast<QWidget*>(o);
        pointAt(w->mapTo(this, static_cast<QMouseEvent*>(e)->position()));
    }
    return QWidget::eventFilter(o, e);
}

bool NewChatScreen::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseMove:
            pointAt(static_cast<QMouseEvent*>(e)->position());
            break;
        case QEvent::ChildPolished:
            track(static_cast<QChildEvent*>(e)->child());
            break;
        case QEvent::WindowDeactivate:
            pointAt(QPointF(FieldPointer::kNone, FieldPointer::kNone));
            break;
        default:
            if (e->type() == Breakpoints::changeEvent()) syncWidth();
    }
    return QWidget::event(e);
}

void NewChatScreen::leaveEvent(QEvent*) {
    pointAt(QPointF(FieldPointer::kNone, FieldPointer::kNone));
}

void NewChatScreen::syncWidth() {
    const int side = int(ComposerPaint::belowMedium(this) ? kNarrowSide : kWideSide);
    const int bottom = int(std::round(kBottomShare * height()));
    col_->setContentsMargins(side, int(kTop), side, bottom);
    column_->setMaximumWidth(int(kMaxColumn) + 2 * side);
    column_->updateGeometry();
}

void NewChatScreen::resizeEvent(QResizeEvent*) {
    field_->setGeometry(rect());
    scroll_->setGeometry(rect());
    syncWidth();
}

}  // namespace tavlen
