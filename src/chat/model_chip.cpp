#include "chat/model_chip.h"

#include <QFontMetricsF>
#include <cmath>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

#include "design/composer_paint.h"
#include "chat/model_grouping.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/logos.h"
#include "design/t.h"
#include "design/menu_button.h"
#include "design/menu_row.h"
#include "design/menus.h"
#include "service/outside_words.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The vendor behind the "zai" id goes by a plain name of our own here.
const QString kZaiName = QStringLiteral("Zai Cloud");

// A one-line note of a menu: muted text with its own padding.
class MenuNote : public QWidget {
public:
    MenuNote(const QString& text, qreal size, qreal padX, qreal padY, QWidget* parent = nullptr)
        : QWidget(parent), text_(text), size_(size), padX_(padX), padY_(padY) {}
    QSize sizeHint() const override {
        const QFontMetricsF fm(Font::inter(size_));
        return QSizeF(fm.horizontalAdvance(text_) + 2 * padX_, fm.height() + 2 * padY_).toSize();
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        ComposerPaint::line(p, QRectF(rect()).adjusted(padX_, padY_, -padX_, -padY_), text_, Font::inter(size_),
                            T::muted());
    }

private:
    QString text_;
    qreal size_, padX_, padY_;
};

// A group header: the vendor mark of the group's first model and the title.
class GroupHeader : public QWidget {
public:
    static constexpr qreal kLogo = 14, kText = 11.5, kPadX = 10, kTop = 8, kBottom = 4, kGap = 6;

    GroupHeader(std::optional<QString> provider, const QString& title, QWidget* parent = nullptr)
        : QWidget(parent), provider_(std::move(provider)), title_(title) {}
    QSize sizeHint() const override {
        const QFontMetricsF fm(Font::inter(kText, QFont::Medium));
        const qreal h = std::max<qreal>(kLogo, fm.height());
        return QSizeF(2 * kPadX + kLogo + kGap + fm.horizontalAdvance(title_), kTop + h + kBottom).toSize();
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF body = QRectF(rect()).adjusted(kPadX, kTop, -kPadX, -kBottom);
        Logos::paintProvider(p, QRectF(body.left(), body.center().y() - kLogo / 2, kLogo, kLogo), provider_, T::fg());
        const qreal x = body.left() + kLogo + kGap;
        ComposerPaint::line(p, QRectF(x, body.top(), body.right() - x, body.height()), title_,
                            Font::inter(kText, QFont::Medium), T::muted());
    }

private:
    std::optional<QString> provider_;
    QString title_;
};

}  // namespace

const QHash<QString, QString>& ModelChip::providerNames() {
    static const QHash<QString, QString> names{
        {QStringLiteral("anthropic"), QStringLiteral("Anthropic")},
        {QStringLiteral("openai"), QStringLiteral("OpenAI")},
        {QStringLiteral("deepseek"), QStringLiteral("DeepSeek")},
        {QStringLiteral("xai"), QStringLiteral("xAI")},
        {QStringLiteral("zai"), kZaiName},
        {QStringLiteral("moonshot"), QStringLiteral("Moonshot AI")},
        {QStringLiteral("mistral"), QStringLiteral("Mistral AI")},
        {QStringLiteral("qwen"), QStringLiteral("Alibaba Cloud")},
        {QStringLiteral("gemini"), QStringLiteral("Google")},
        {QStringLiteral("free"), kZaiName + QStringLiteral(" / Groq")},
    };
    return names;
}

QString ModelChip::groupTitle(const QString& key) {
    // An own provider's name is the user's words as the service sent them.
    if (key.startsWith(QLatin1String("own:")))
        return OutsideWords::shown(key.mid(4), OutsideWords::Lines::join) + QStringLiteral(" · свой провайдер");
    return providerNames().value(key, key);
}

ModelChip::ModelChip(Store& store, Menus& menus, bool quiet, MenuSide side, QWidget* parent)
    : QWidget(parent), store_(store), menus_(menus), quiet_(quiet) {
    button_ = new MenuButton(
        menus, side, false, false, kMenuMinWidth,
        [this](QPainter& p, const QRectF& r, const MenuButton::Face& face) { paintFace(p, r, face.hover); },
        [this](Menus& m) { return items(m); }, this);
    for (auto signal : {&Store::modelsChanged, &Store::modelChanged, &Store::accountChanged})
        connect(&store_, signal, this, &ModelChip::sync);
    sync();
}

bool ModelChip::locked() const {
    return store_.modelLocked();
}

void ModelChip::sync() {
    const bool lock = locked();
    button_->setVisible(!lock);
    if (lock) {
        QString label;
        if (const auto& acc = store_.account(); acc && acc->family_label) label = *acc->family_label;
        // The family's name comes from the service: never read as markup.
        const QString tip = QStringLiteral("Ключ куплен для ") + label;
        setToolTip(Qt::mightBeRichText(tip) ? QStringLiteral("<qt>") + tip.toHtmlEscaped() + QStringLiteral("</qt>")
                                            : tip);
    } else {
        setToolTip(QString());
    }
    // Read out as the model it shows; the face may show only the mark.
    button_->setAccessibleName(QStringLiteral("Модель: ") + store_.modelName());
    const bool narrow = ComposerPaint::narrow(this);
    setSizePolicy(narrow ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    button_->setLabelSize(size());
    updateGeometry();
    update();
    button_->update();
}

bool ModelChip::event(QEvent* e) {
    // A control built before it was placed in the window learns its width when shown.
    if (e->type() == Breakpoints::changeEvent() || e->type() == QEvent::Show) sync();
    return QWidget::event(e);
}

qreal ModelChip::naturalWidth() const {
    const bool narrow = ComposerPaint::narrow(this);
    qreal w = 2 * (narrow ? kNarrowPad : kWidePad) + (narrow ? kNarrowLogo : kWideLogo) + kGap +
              name_.of(Font::inter(narrow ? kNarrowText : kWideText), store_.modelName());
    if (!locked()) w += kGap + kCaret;
    return std::ceil(w);
}

QSize ModelChip::sizeHint() const {
    const bool narrow = ComposerPaint::narrow(this);
    return QSize(int(naturalWidth()), int(narrow ? kNarrowHeight : kWideHeight));
}

QSize ModelChip::minimumSizeHint() const {
    // The name may be cut short down to the logo and the caret, when the
    // toolbar has no room left (the repository chip gives way first).
    const bool narrow = ComposerPaint::narrow(this);
    const qreal pad = narrow ? kNarrowPad : kWidePad;
    const qreal logo = narrow ? kNarrowLogo : kWideLogo;
    return QSize(int(std::ceil(2 * pad + logo + (locked() ? 0 : kGap + kCaret))),
                 int(narrow ? kNarrowHeight : kWideHeight));
}

void ModelChip::resizeEvent(QResizeEvent*) {
    button_->setGeometry(rect());
    button_->setLabelSize(size());
}

void ModelChip::enterEvent(QEnterEvent*) {
    hover_.to(1, kHoverSeconds, Curve::easeOut());
}

void ModelChip::leaveEvent(QEvent*) {
    hover_.to(0, kHoverSeconds, Curve::easeOut());
}

void ModelChip::paintEvent(QPaintEvent*) {
    if (!locked()) return;  // the menu button draws the face
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFace(p, QRectF(rect()), hover_.value());
}

void ModelChip::paintFace(QPainter& p, const QRectF& r, qreal hover) const {
    const bool narrow = ComposerPaint::narrow(this);
    const bool lock = locked();
    const qreal h = narrow ? kNarrowHeight : kWideHeight;
    const QRectF face(r.left(), r.center().y() - h / 2, r.width(), h);
    ComposerPaint::liquid(p, face, kRadius, false, quiet_, hover);

    const qreal pad = narrow ? kNarrowPad : kWidePad;
    const qreal logo = narrow ? kNarrowLogo : kWideLogo;
    const QFont font = Font::inter(narrow ? kNarrowText : kWideText);
    const QString name = store_.modelName();
    const qreal caret = lock ? 0 : kGap + kCaret;
    const qreal avail = face.width() - 2 * pad - logo - kGap - caret;
    const qreal textW = std::min(avail, name_.of(font, name));
    // Narrow and locked: the content sits centred in the stretched face.
    qreal x = face.left() + pad;
    if (lock) x = face.left() + std::max(pad, (face.width() - (logo + kGap + textW)) / 2);
    Logos::paintProvider(p, QRectF(x, face.center().y() - logo / 2, logo, logo), store_.modelProvider(), T::fg());
    x += logo + kGap;
    // The name is cut only where the toolbar's one row has no room for it
    // whole: in a narrow window, or in a wide one once the repository chip
    // has given all it can.
    ComposerPaint::line(p, QRectF(x, face.top(), std::max<qreal>(0, textW) + 1, face.height()), name, font, T::fg(),
                        Qt::AlignLeft | Qt::AlignVCenter, TextFit::elide);
    if (!lock) {
        const qreal cx = narrow ? face.right() - pad - kCaret : x + textW + kGap;
        Icon::paint(p, QRectF(cx, face.center().y() - kCaret / 2, kCaret, kCaret), Ph::caretDown, PhWeight::regular,
                    T::muted());
    }
}

QWidget* ModelChip::items(Menus& menus) {
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    Store& store = store_;
    const QList<ModelInfo>& models = store.models();
    if (models.isEmpty()) lay->addWidget(new MenuNote(QStringLiteral("Загружаем модели…"), 12.5, 10, 10));
    for (const auto& group : ModelGrouping::grouped(models)) {
        lay->addWidget(new GroupHeader(group.models.first().provider, groupTitle(group.key)));
        for (const ModelInfo& m : group.models) {
            MenuRow::Options o;
            o.subtitle = m.shownId();
            o.trailing = ModelGrouping::priceText(m);
            o.selected = m.id == store.model();
            // The current model is marked for the eye and for a reader, so
            // it is told apart from the row the keyboard stands on.
            o.checked = o.selected;
            o.mono = true;
            const QString title = m.shownName();
            const QString id = m.id;
            lay->addWidget(new MenuRow(menus, title, o, [&store, id] { store.setModel(id); }));
        }
    }
    const auto& acc = store.account();
    if (acc && acc->family_label) {
        lay->addWidget(new MenuNote(QStringLiteral("Ключ куплен для ") + *acc->family_label, 11.5, 10, 6));
    } else {
        lay->addWidget(new MenuSeparator);
        MenuRow::Options o;
        o.icon = Ph::plus;
        lay->addWidget(new MenuRow(menus, QStringLiteral("Добавить своего провайдера"), o,
                                   [&store] { store.go(Page::settings, QStringLiteral("providers")); }));
    }
    return box;
}

}  // namespace tavlen
