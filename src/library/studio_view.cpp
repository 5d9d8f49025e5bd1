/*
 * Builds the studio: a preview above, and below it an error line, the aspect pills and a prompt
 * with a send button. Return or the button runs make(), which asks the store for a picture and
 * takes the answer in a callback. readResult() loads the finished picture from the library, and
 * sync() brings the widgets in line with the view's fields. Code that changes those fields calls
 * sync() afterwards, since the child widgets do not watch them. The preview paints straight from
 * the same fields.
 */
#include "library/studio_view.h"

#include <QFile>
#include <algorithm>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "chat/send_button.h"
#include "design/a11y.h"
#include "design/drawn_text.h"
#include "design/effects.h"
#include "design/face.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/pill.h"
#include "design/plain_label.h"
#include "design/t.h"
#include "design/text_block.h"
#include "design/theme.h"
#include "engine/library.h"
#include "library/close_button.h"
#include "state/store.h"

namespace tavlen {

namespace {
constexpr qreal kStudioRadius = 14, kStudioInset = 20;
constexpr qreal kBoxRadius = 12;
constexpr qreal kFieldFont = 15;
const QString kStudioFailed = QStringLiteral("Не получилось. Попробуйте ещё раз.");

// The header: the studio's name and the close button over a hairline.
class StudioHeader : public QWidget {
public:
    explicit StudioHeader(QWidget* parent) : QWidget(parent) { setFixedHeight(StudioView::kHeader); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRectF(0, height() - 1, width(), 1), T::line());
    }
};

// The prompt: plain text without a frame that grows from one line to five;
// Return makes the picture, Shift+Return breaks the line.
class StudioField : public QPlainTextEdit {
public:
    StudioField(std::function<void()> submit, QWidget* parent) : QPlainTextEdit(parent), submit_(std::move(submit)) {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTabChangesFocus(true);
        setFont(Font::inter(kFieldFont));
        setPlaceholderText(QStringLiteral("Что нарисовать?"));
        setAccessibleName(QStringLiteral("Что нарисовать?"));
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        document()->setDocumentMargin(2);
        restyle();
        connect(&Theme::instance(), &Theme::changed, this, [this] { restyle(); });
        // A line more or less changes the document's size, so the height follows the typing. The
        // direct call after this sets the first height, before any such signal.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fit(); });
        fit();
    }
    // A palette holds plain colour values, so they must be set again when the theme changes. The
    // transparent base lets the box's fill show through the field.
    void restyle() {
        QPalette pal = palette();
        pal.setColor(QPalette::Text, T::fg());
        pal.setColor(QPalette::PlaceholderText, T::muted());
        pal.setColor(QPalette::Base, Qt::transparent);
        setPalette(pal);
    }
    // One line to five, by the wrapped text's height.
    void fit() {
        // Sums the wrapped lines of all blocks; a block not laid out yet counts as one. With a
        // line spacing of 18 and a margin of 2 on both sides, three lines give 3 * 18 + 4 = 58.
        // Text beyond kMaxLines no longer adds height.
        const qreal line = QFontMetricsF(font()).lineSpacing();
        const qreal margin = 2 * document()->documentMargin();
        int lines = 0;
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
            lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
        lines = std::clamp(lines, 1, StudioView::kMaxLines);
        setFixedHeight(int(std::ceil(lines * line + margin)));
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // The keypad's Enter counts as Return. The event ends here, so no line break gets into the
        // text even when the submit does nothing.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier)) {
            submit_();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    // The focus border is painted by the box round the field, which doesn't hear of the field's
    // focus by itself; hence the repaint here and on losing it.
    void focusInEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusInEvent(e);
        if (parentWidget()) parentWidget()->update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QPlainTextEdit::focusOutEvent(e);
        if (parentWidget()) parentWidget()->update();
    }
    // A new width can rewrap the text without an edit, so the lines are counted again. Setting the
    // height may lead back here, but an unchanged count gives the same height and it ends there.
    void resizeEvent(QResizeEvent* e) override {
        QPlainTextEdit::resizeEvent(e);
        fit();
    }

private:
    std::function<void()> submit_;
};

// The box round the prompt and the send button.
class StudioBox : public QWidget {
public:
    StudioBox(QWidget* parent) : QWidget(parent) {}
    // Set after construction, because the field needs this box as its parent first. It is null
    // until then, which paintEvent allows for.
    QWidget* field = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a point inwards, so the 1-point border lies wholly inside the widget and its
        // straight edges stay sharp.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(T::prism());
        const bool focused = field && field->hasFocus();
        p.setPen(QPen(focused ? T::prismFocus() : T::prismLine(), 1));
        p.drawRoundedRect(r, kBoxRadius, kBoxRadius);
    }
};
}  // namespace

// The preview: the picture made, the face while drawing, or the invitation.
class StudioPreview : public QWidget {
public:
    StudioPreview(StudioView& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumHeight(120);
        A11y::mark(this, QAccessible::Graphic, QStringLiteral("Картинка"));
    }
    // How far the picture has come in, used for both opacity and scale. It rests at 1; make()
    // restarts it from 0 for a new picture.
    Anim appear{this, 1};
    static QString hint() { return QStringLiteral("Опишите картинку ниже"); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.fillRect(rect(), T::surface2(0.4));
        const QImage& image = studio_.resultImage_;
        if (!image.isNull()) {
            const QRectF room = QRectF(rect()).adjusted(kStudioInset, kStudioInset, -kStudioInset, -kStudioInset);
            if (room.isEmpty()) return;
            // Fits the whole image into the room: 800 by 600 in a room of 400 by 400 becomes 400
            // by 300, with 50 free above and below. A smaller image is enlarged.
            const QSizeF fit = QSizeF(image.size()).scaled(room.size(), Qt::KeepAspectRatio);
            const QRectF r(QPointF(room.center().x() - fit.width() / 2, room.center().y() - fit.height() / 2), fit);
            const qreal f = appear.value();
            p.setOpacity(f);
            // Grows from 98% to full size about the picture's own centre while it fades in.
            const qreal s = 0.98 + 0.02 * f;
            p.translate(r.center());
            p.scale(s, s);
            p.translate(-r.center());
            QPainterPath clip;
            clip.addRoundedRect(r, kStudioRadius, kStudioRadius);
            p.setClipPath(clip);
            p.drawImage(r, image);
            return;
        }
        if (studio_.busy_) return;  // the face and the shimmer are children
        const QFont font = Font::inter(14);
        const qreal textH = QFontMetricsF(font).height();
        // Icon, gap and text are centred as one block; the 38 used for the text below is the
        // icon's 28 plus the gap's 10.
        const qreal total = 28 + 10 + textH;
        const qreal top = (height() - total) / 2;
        Icon::paint(p, QRectF(width() / 2.0 - 14, top, 28, 28), Ph::images, PhWeight::duotone, T::muted());
        p.setFont(font);
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(0, top + 38, width(), textH), Qt::AlignHCenter | Qt::AlignVCenter, hint());
    }
    // The face and the shimmer sit in no layout. sync() places them by the preview's size, so each
    // resize has to run it again.
    void resizeEvent(QResizeEvent*) override { studio_.sync(); }

private:
    StudioView& studio_;
};

const QStringList& StudioView::aspects() {
    // The pills are created in this order and later matched to it by index, so it is also their
    // order on screen.
    static const QStringList all{"1:1", "16:9", "9:16", "4:3", "3:4"};
    return all;
}

bool StudioView::sendable(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return true;
    return false;
}

StudioView::StudioView(Store& store, Menus&, QWidget* parent) : QWidget(parent), store_(store) {
    A11y::mark(this, QAccessible::Dialog, QStringLiteral("Sketchworks"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new StudioHeader(this);
    auto* head = new QHBoxLayout(header);
    // The bottom margin of 1 keeps the children off the hairline painted in the header's last row.
    head->setContentsMargins(16, 0, 10, 1);
    head->setSpacing(10);
    auto* wand = new Icon(Ph::magicWand, 18, PhWeight::duotone, header);
    wand->setColor(T::brand);
    head->addWidget(wand);
    QFont titleFont = Font::inter(15, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.15);
    auto* title = new PlainLabel(QStringLiteral("Sketchworks"), titleFont, T::fg, false, header);
    A11y::mark(title, QAccessible::Heading);
    head->addWidget(title);
    head->addStretch(1);
    // The callbacks hold this guarded pointer. It turns null when the view is destroyed, so a late
    // call does nothing.
    QPointer<StudioView> self(this);
    close_ = new CloseButton(
        [self] {
            if (self) self->store_.setShowStudio(false);
        },
        header);
    head->addWidget(close_);
    col->addWidget(header);

    auto* preview = new StudioPreview(*this, this);
    preview_ = preview;
    face_ = new TavlenFace(48, FaceState::thinking, preview);
    shimmer_ = new Shimmer(QStringLiteral("Рисуем…"), 14, preview);
    col->addWidget(preview, 1);

    auto* controls = new QWidget(this);
    auto* ctl = new QVBoxLayout(controls);
    ctl->setContentsMargins(14, 14, 14, 14);
    ctl->setSpacing(10);
    errorLine_ = new TextBlock(QString(), Font::inter(13), T::danger, controls);
    errorLine_->setOutsideWords();
    A11y::mark(errorLine_, QAccessible::AlertMessage);
    ctl->addWidget(errorLine_);
    auto* aspectRow = new QHBoxLayout;
    aspectRow->setSpacing(6);
    for (const QString& a : aspects()) {
        // A tap records the ratio, and sync() then sets every pill by comparing with aspect_. That
        // is what leaves exactly one of them active.
        auto* pill = new Pill(
            a, std::nullopt, a == aspect_, std::nullopt, std::nullopt, false,
            [self, a] {
                if (!self) return;
                self->aspect_ = a;
                self->sync();
            },
            controls);
        pill->setAccessibleRole(QAccessible::RadioButton);
        aspectPills_ << pill;
        aspectRow->addWidget(pill);
    }
    aspectRow->addStretch(1);
    ctl->addLayout(aspectRow);

    auto* box = new StudioBox(controls);
    box_ = box;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 6, 6, 6);
    row->setSpacing(10);
    field_ = new StudioField(
        [self] {
            if (self) self->make();
        },
        box);
    box->field = field_;
    row->addWidget(field_, 1, Qt::AlignBottom);
    send_ = new SendButton([] {}, box);
    send_->setSend([self] {
        if (self) self->make();
    });
    row->addWidget(send_, 0, Qt::AlignBottom);
    ctl->addWidget(box);
    col->addWidget(controls);

    connect(field_, &QPlainTextEdit::textChanged, this, [this] { sync(); });
    // The list of items and the files behind them are signalled separately, and either can make
    // the result appear or vanish. Both handlers read the picture again before sync() looks at it.
    connect(&store_.library(), &Library::itemsChanged, this, [this] {
        readResult();
        sync();
    });
    connect(&store_.library(), &Library::filesChanged, this, [this] {
        readResult();
        sync();
    });
    // Comes last because sync() touches the face, the error line, the pills, the send button and
    // the field, which must all exist by now.
    sync();
}

QString StudioView::prompt() const {
    return field_->toPlainText();
}

// Carries over the ratio and the text. The picture, the error and a request under way stay with
// `from`.
void StudioView::takeOver(const StudioView& from) {
    aspect_ = from.aspect_;
    field_->setPlainText(from.prompt());
    sync();
}

Pill* StudioView::aspectPill(const QString& aspect) const {
    const qsizetype i = aspects().indexOf(aspect);
    return i >= 0 ? aspectPills_[i] : nullptr;
}

// One request runs at a time: busy_ is set here and cleared in the callback, so a second Return or
// click in between is dropped. An earlier picture stays in view meanwhile, and stays too if the
// new request fails.
void StudioView::make() {
    const QString text = prompt().trimmed();
    if (text.isEmpty() || busy_) return;
    // Set before the request: if the callback ran at once, setting it afterwards would leave the
    // view busy for good.
    busy_ = true;
    error_.reset();
    sync();
    QPointer<StudioView> self(this);
    store_.makePicture(text, aspect_, false, [self](std::optional<Picture> picture, std::optional<QString> message) {
        if (!self) return;  // closed meanwhile: the picture is in the library all the same
        self->busy_ = false;
        if (picture) {
            // Compared before result_ is overwritten. The entrance plays for a new id; the same
            // picture coming back stays still.
            const bool changed = !self->result_ || self->result_->id != picture->id;
            self->result_ = picture;
            self->readResult();
            if (changed) {
                auto* preview = static_cast<StudioPreview*>(self->preview_);
                preview->appear.set(0);
                preview->appear.to(1, kPreviewSeconds, Curve::standard());
            }
        } else {
            // The store's own message goes first; the general one fills in where it gave none.
            self->error_ = message.value_or(kStudioFailed);
        }
        self->sync();
    });
}

// Clears the image first and returns at the first obstacle, so no stale picture is left: a missing
// list entry, no path, an unreadable file or undecodable bytes all end in a null image. result_ is
// kept, so a later change signal tries again.
void StudioView::readResult() {
    resultImage_ = QImage();
    if (!result_) return;
    // A picture deleted from the library is gone at once, though its file
    // is removed a moment later.
    const QList<Picture> items = store_.library().items();
    if (std::none_of(items.cbegin(), items.cend(), [&](const Picture& p) { return p.id == result_->id; })) return;
    const std::optional<QString> path = store_.library().url(*result_);
    if (!path) return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) return;
    resultImage_ = QImage::fromData(file.readAll());
}

// Works out what the widgets show from busy_, error_, aspect_, resultImage_ and the prompt, and
// alters none of these. It can therefore be called at any time after construction, and repeated
// calls do no harm.
void StudioView::sync() {
    // With an earlier picture still loaded the preview goes on showing it, and the face and the
    // shimmer stay hidden.
    const bool waiting = busy_ && resultImage_.isNull();
    face_->setVisible(waiting);
    shimmer_->setVisible(waiting);
    if (waiting) {
        const QSize fs = face_->sizeHint(), ss = shimmer_->sizeHint();
        // Centres the face and the shimmer as one block, 14 apart. Heights of 48 and 20 make 82,
        // so in a preview 282 high the face starts at 100.
        const int total = fs.height() + 14 + ss.height();
        const int top = (preview_->height() - total) / 2;
        face_->setGeometry((preview_->width() - fs.width()) / 2, top, fs.width(), fs.height());
        shimmer_->setGeometry((preview_->width() - ss.width()) / 2, top + fs.height() + 14, ss.width(), ss.height());
    }
    errorLine_->setVisible(error_.has_value());
    errorLine_->setText(error_.value_or(QString()));
    for (int i = 0; i < aspectPills_.size(); ++i) aspectPills_[i]->setActive(aspects()[i] == aspect_);
    send_->setSendEnabled(!busy_ && sendable(prompt()));
    // Before a picture the frame asks for one; a reader reads that too.
    preview_->setAccessibleDescription(resultImage_.isNull() && !busy_ ? StudioPreview::hint() : QString());
    // The preview reads this view's fields when it paints, so it has to be told that they may have
    // changed.
    preview_->update();
}

void StudioView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    QPointer<QPlainTextEdit> field(field_);
    // Waits for the event loop's next turn, when this show event has been dealt with. The guarded
    // pointer covers a field destroyed before then.
    QTimer::singleShot(0, this, [field] {
        if (field) field->setFocus(Qt::OtherFocusReason);
    });
}

void StudioView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), T::bg());
}

}  // namespace tavlen
