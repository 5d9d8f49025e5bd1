/*
 * Builds a dialog-like sheet around one picture: header, image, prompt and a row of actions. The
 * constructor does nearly all the work, reading the file from disk and choosing which actions to
 * offer, so those choices are fixed for the life of the sheet. The share menu is built later, asks
 * the library for the path again, and passes each result to shareResult, which shows a notice.
 * Button handlers hold a QPointer to the sheet, because a click may arrive after the sheet is
 * destroyed. Closing is left to the callback, which may be empty and is tested before each call.
 */
#include "library/picture_detail.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "design/a11y.h"
#include "design/capsule_button.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/menu_button.h"
#include "design/menu_row.h"
#include "design/menus.h"
#include "design/pill.h"
#include "design/plain_label.h"
#include "design/show.h"
#include "design/t.h"
#include "engine/library.h"
#include "library/close_button.h"
#include "library/picture_share.h"
#include "state/store.h"

namespace tavlen {

namespace {
constexpr qreal kDetailRadius = 14;
constexpr qreal kActionHeight = 36;
// Measured, painted and read out from this one string, so the button's width always matches its
// label.
const QString kShareText = QStringLiteral("Поделиться");

// The picture scaled to fit the room it gets, corners rounded.
class DetailImage : public QWidget {
public:
    // The low minimum lets the sheet shrink the image well below its size hint, since painting
    // fits the picture to whatever room is left.
    DetailImage(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(40, 40);
    }
    // The preferred size keeps the proportions inside 520 by 400, and small pictures are scaled up
    // too: 1000x500 gives 520x260, and 100x100 gives 400x400.
    QSize sizeHint() const override { return image_.size().scaled(520, 400, Qt::KeepAspectRatio); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fits the whole picture and centres it: a square picture in a 600x400 widget is drawn
        // 400x400, starting at x = 100. The rounded clip follows this rectangle and not the
        // widget, so the corners are cut on the picture itself.
        const QSizeF fit = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF r(QPointF((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
        QPainterPath clip;
        clip.addRoundedRect(r, kDetailRadius, kDetailRadius);
        p.setClipPath(clip);
        p.drawImage(r, image_);
    }

private:
    QImage image_;
};

// The prompt: centred lines, at most a few, the last cut short.
class PromptLines : public QWidget {
public:
    PromptLines(QString text, int maxLines, QWidget* parent) : QWidget(parent), text_(std::move(text)), max_(maxLines) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The full prompt goes to the screen reader, even when painting cuts it short.
        setAccessibleName(text_);
    }
    // The size policy does not carry the height-for-width flag, so this override is what makes the
    // layout ask for a height that follows the wrapping.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // Must use the same font, line limit and line spacing as paintEvent, or the last line
        // would be clipped. Rounding up keeps a fractional line whole: 3 lines of 17.2 need 52
        // pixels. The width is at least 1, so a zero width never reaches the text layout.
        return int(std::ceil(DrawnText::clampedLines(text_, font(), std::max(1, w), max_) *
                             QFontMetricsF(font()).lineSpacing()));
    }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
    // The floor of 100 keeps a very narrow current width from wrapping the prompt into more lines
    // than it will need once laid out.
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(std::max(width(), 100))); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(T::muted());
        // The user's own prompt: the design shows a few lines of it.
        DrawnText::clamped(p, QRectF(rect()), Qt::AlignHCenter, text_, max_, QFontMetricsF(font()).lineSpacing(),
                           TextFit::elide);
    }

private:
    QString text_;
    int max_;
};

// Returns a null image when there is no path, or when the file cannot be opened, is larger than
// the sharing limit or cannot be decoded. The size is tested before reading, so an oversized file
// is never loaded into memory.
QImage readWhole(const std::optional<QString>& path) {
    if (!path) return {};
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > PictureShare::kMaxBytes) return {};
    return QImage::fromData(file.readAll());
}
}  // namespace

PictureDetail::PictureDetail(Store& store, Menus& menus, Library& library, Picture picture, std::function<void()> close,
                             QWidget* parent)
    : QWidget(parent), store_(store), library_(library), picture_(std::move(picture)), close_fn_(std::move(close)) {
    A11y::mark(this, QAccessible::Dialog, QStringLiteral("Картинка"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    col->setSpacing(kSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    auto* title = new PlainLabel(QStringLiteral("Картинка"), Font::inter(15, QFont::DemiBold), T::fg);
    A11y::mark(title, QAccessible::Heading);
    header->addWidget(title);
    header->addStretch(1);
    QPointer<PictureDetail> self(this);
    // Reads close_fn_ at the time of the click, so a callback set later through setCloseAction is
    // the one that runs.
    close_ = new CloseButton([self] {
        if (self && self->close_fn_) self->close_fn_();
    });
    header->addWidget(close_);
    col->addLayout(header);

    const std::optional<QString> path = library_.url(picture_);
    const QImage image = readWhole(path);
    // Without a decoded image, image_ stays null and a stretch takes its place, which keeps the
    // prompt and the actions at the bottom of the sheet.
    if (!image.isNull()) {
        image_ = new DetailImage(image, this);
        A11y::mark(image_, QAccessible::Graphic, picture_.prompt);
        col->addWidget(image_, 1);
    } else {
        col->addStretch(1);
    }

    auto* prompt = new PromptLines(picture_.prompt, kPromptLines, this);
    prompt->setFont(Font::inter(14));
    col->addWidget(prompt);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    // Depends on the path alone, not on the decoded image: a file that could not be shown here can
    // still be revealed in its folder.
    if (path) {
        const QFont font = Font::inter(13, QFont::Medium);
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(kShareText);
        auto* share = new MenuButton(
            menus, MenuSide::above, false, false, 240,
            [font](QPainter& p, const QRectF& r, const MenuButton::Face&) {
                p.setRenderHint(QPainter::Antialiasing);
                QPainterPath capsule;
                capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
                p.fillPath(capsule, T::fg());
                const QRectF icon(r.left() + 16, r.center().y() - 8, 16, 16);
                Icon::paint(p, icon, Ph::arrowSquareOut, PhWeight::regular, T::bg());
                p.setFont(font);
                p.setPen(T::bg());
                DrawnText::line(p, QRectF(icon.right() + 6, r.top(), r.right() - icon.right() - 6, r.height()),
                                Qt::AlignVCenter | Qt::AlignLeft, kShareText);
            },
            [self](Menus& m) -> QWidget* { return self ? self->shareMenu(m) : new QWidget; });
        // The sum is left padding, icon, gap, text and right padding, matching the offsets used in
        // the painter above. The extra 1 makes up for toSize rounding a fractional width down: a
        // text width of 70.4 gives 125.4, stored as 125.
        share->setLabelSize(QSizeF(16 + 16 + 6 + textWidth + 16 + 1, kActionHeight).toSize());
        share->setAccessibleName(kShareText);
        actions->addWidget(share);
        share_ = share;
    }
    if (picture_.chatId) {
        const QString chat = *picture_.chatId;
        // The picture keeps its chat id on its own, so the id is looked up in the store's current
        // list, and a chat that is not there gets no button.
        const bool listed =
            std::any_of(store_.chats().begin(), store_.chats().end(), [&](const ChatMeta& c) { return c.id == chat; });
        if (listed) {
            auto* open = new Pill(QStringLiteral("Открыть чат"), std::nullopt, false, std::nullopt, std::nullopt, false,
                                  [self, chat] {
                                      if (!self) return;
                                      self->store_.openChat(chat);
                                      if (self->close_fn_) self->close_fn_();
                                  });
            open->setAccessibleRole(QAccessible::Button);
            actions->addWidget(open);
            openChat_ = open;
        }
    }
    CapsuleButton::Look del;
    del.height = kActionHeight;
    del.padX = 14;
    del.fontSize = 13;
    del.weight = QFont::Medium;
    del.text = T::danger;
    del.fill = Color(T::danger.light, T::danger.dark, 0.08, 0.08);
    del.leading = Ph::trash;
    del.iconSize = 16;
    auto* remove = new CapsuleButton(QStringLiteral("Удалить"), del, [self] {
        if (!self) return;
        // Nothing asks first: the picture goes at once, as the user asked.
        const Picture gone = self->picture_;
        // The picture, the library reference and the callback are taken out of the sheet before
        // the removal. Nothing after remove() touches the sheet, so it may be destroyed while the
        // library reports the change.
        Library& library = self->library_;
        std::function<void()> close = self->close_fn_;
        library.remove(gone);
        if (close) close();
    });
    actions->addWidget(remove);
    delete_ = remove;
    actions->addStretch(1);
    col->addLayout(actions);
}

QWidget* PictureDetail::shareMenu(Menus& menus) {
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    QPointer<PictureDetail> self(this);
    // Resolved once when the menu is built and copied into each row. A missing path becomes an
    // empty string, which the actions receive as it is.
    const QString path = library_.url(picture_).value_or(QString());
    // The helper captures by reference because it runs only inside this method. The handler it
    // creates outlives the call, so it copies the action, path and message. If the sheet is gone
    // by the time a row is chosen, the action does not run at all.
    auto row = [&](const QString& title, Ph icon, std::function<bool(const QString&)> act, QString done) {
        MenuRow::Options o;
        o.icon = icon;
        lay->addWidget(new MenuRow(menus, title, o, [self, act, path, done] {
            if (self) self->shareResult(act(path), done);
        }));
    };
    row(QStringLiteral("Скопировать картинку"), Ph::copy, &PictureShare::copy, QStringLiteral("Картинка скопирована"));
    row(QStringLiteral("Открыть в просмотрщике"), Ph::eye, &PictureShare::openInViewer, QString());
    row(QStringLiteral("Показать в папке"), Ph::folderOpen, &PictureShare::showInFolder, QString());
    return box;
}

// A failure is always reported when there is a Show to report to. Success is reported only with a
// non-empty message, so copying is confirmed while opening the viewer or the folder stays silent.
void PictureDetail::shareResult(bool ok, const QString& done) {
    Show* show = Show::of(this);
    if (!show) return;
    if (!ok)
        show->notice(QStringLiteral("Не удалось: файл не найден или это не картинка PNG, JPEG или WebP."), std::nullopt,
                     false);
    else if (!done.isEmpty())
        show->notice(done);
}

void PictureDetail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), T::bg());
}

}  // namespace tavlen
