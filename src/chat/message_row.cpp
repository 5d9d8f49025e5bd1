/*
 * Lays out one transcript message, decides which of its buttons are offered and where, and tells
 * which areas must be repainted while something moves. setMessage() only marks what changed;
 * layout() then recomputes the rectangles, in row coordinates, that the other queries read. An
 * answer's text passes through the reveal state, which limits how much of it the Markdown document
 * gets, and a long first parse runs in the background behind an estimated height. Long texts may
 * be laid out only in part; refine() lays out more later and moves what stands below.
 */
#include "chat/message_row.h"
#include "chat/row_delegate.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QFutureWatcher>
#include <QUrl>
#include <QWidget>
#include <QtConcurrent>
#include <cmath>

#include "agent/tool_steps_view.h"
#include "chat/feedback_button.h"
#include "chat/markdown_document.h"
#include "chat/md_chars.h"
#include "design/md_text_flow.h"
#include "chat/message_pictures.h"
#include "chat/reveal.h"
#include "design/effects.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/reveal.h"
#include "design/spinner_paint.h"
#include "design/t.h"
#include "design/theme.h"
#include "engine/library.h"
#include "chat/message_row_parts.h"
#include "service/shared_text.h"

namespace tavlen {

using namespace MessageRowParts;

// A background parse on its way. `done` stays empty until the result arrives; updateDocument()
// then hands it to the document and drops the whole struct, the watcher with it.
struct MessageRow::Parsing {
    QFutureWatcher<MarkdownDocument::Parsed> watcher;
    std::optional<MarkdownDocument::Parsed> done;
};

// The appear animation starts at its end value, 1, so a row counts as fully shown unless appear()
// is called.
MessageRow::MessageRow(QWidget* host, RowDelegate& delegate, Reveals& reveals)
    : host_(host), delegate_(delegate), reveals_(reveals), dark_(Theme::dark()), hoverAnim_(host, 0), appear_(host, 1) {
    auto repaint = [this] {
        if (host_) host_->update();
    };
    copy_ =
        std::make_unique<ActionButton>(host, Ph::copy, Ph::check, QStringLiteral("Копировать"), [this] { copyText(); });
    copy_->changed = repaint;
}

// Defined here because Parsing is complete only in this file, and the owning pointer needs the
// complete type to delete it.
MessageRow::~MessageRow() = default;

RevealState& MessageRow::reveal() const {
    return reveals_.state(msg_.id);
}

// May be called for every change of the message; it does no layout itself. The buttons and the
// steps view are made on the first call that needs them and kept afterwards, so their feedback
// state survives updates.
void MessageRow::setMessage(const Message& m, bool last) {
    const bool first = msg_.id.isEmpty();
    const bool wasStreaming = msg_.streaming;
    // The copy also keeps the old text's buffer alive, so the address comparison below cannot
    // mistake a new buffer for the old one.
    const Message before = msg_;
    msg_ = m;
    last_ = last;
    auto repaint = [this] {
        if (host_) host_->update();
    };
    if (m.role == Message::Role::user) {
        if (!edit_) {
            // The click captures the id and the delegate instead of the row. The id is fixed when
            // the button is first made, so a row must go on showing the same message.
            const QString id = m.id;
            RowDelegate* rows = &delegate_;
            edit_ = std::make_unique<ActionButton>(host_, Ph::pencilSimple, std::nullopt, QStringLiteral("Изменить"),
                                                   [rows, id] { rows->edit(id); });
            edit_->changed = repaint;
        }
    } else {
        if (!retryAction_) {
            RowDelegate* rows = &delegate_;
            retryAction_ = std::make_unique<ActionButton>(host_, Ph::arrowCounterClockwise, std::nullopt,
                                                          QStringLiteral("Повторить"), [rows] { rows->regenerate(); });
            retryAction_->changed = repaint;
            cardRetry_ = std::make_unique<CardRetry>(host_, [rows] { rows->regenerate(); });
            cardRetry_->changed = repaint;
        }
        if (!steps_) {
            steps_ = std::make_unique<ToolStepsView>(host_);
            steps_->setStore(delegate_.agentStore());
        }
        // The reveal loop starts when the row is first made and again when
        // the answer stops streaming; a reveal already under way continues.
        if (first || (wasStreaming && !m.streaming)) reveal().begin(!m.streaming);
    }
    // A different buffer or length already settles the question, so a growing answer is not
    // compared character by character on each update. Marking the document without a real change
    // only costs a setText().
    if (first || before.text.constData() != m.text.constData() || before.text.size() != m.text.size() ||
        before.text != m.text)
        docDirty_ = true;
    if (first || !(before == m)) dirty_ = true;
}

// While a background parse runs, a dirty document alone does not ask for layout: the row could
// only estimate again. The parse's arrival sets dirty_, which does. The breakpoint width matters
// to user rows only, since it picks their inset.
bool MessageRow::needsLayout(qreal width, qreal bpWidth) const {
    const bool waitingForParse = parsing_ && !parsing_->done;
    return dirty_ || (docDirty_ && !waitingForParse) || width != width_ ||
           (steps_ && !msg_.steps.isEmpty() && steps_->needsLayout()) ||
           (msg_.role == Message::Role::user && bpWidth != bp_) || Theme::dark() != dark_;
}

bool MessageRow::keepsPlace() const {
    return steps_ && steps_->keepsPlace();
}

// The order of the tests matters. An answer still streaming with no text is never a failure or an
// empty text: it shows the typing sign, or nothing here if it has steps, which fill the row
// instead. An answer that failed shows the card even when it has text.
MessageRow::Content MessageRow::content() const {
    if (msg_.role != Message::Role::assistant) return Content::none;
    if (msg_.streaming && msg_.text.isEmpty()) return msg_.steps.isEmpty() ? Content::typing : Content::none;
    if (msg_.failed) return Content::failure;
    return Content::text;
}

FaceState MessageRow::faceState() const {
    if (!msg_.streaming) return FaceState::still;
    return msg_.text.isEmpty() ? FaceState::thinking : FaceState::speaking;
}

// A finished answer goes on revealing until the reveal state has caught up with its text, so the
// end of streaming alone does not stop the ticks.
bool MessageRow::revealing() const {
    return content() == Content::text && (msg_.streaming || !reveal().finished());
}

// Returns true when the visible part changed. The document is then only marked; the next layout()
// gives it the longer part through updateDocument().
bool MessageRow::revealTick(int ticks) {
    if (content() != Content::text) return false;
    if (!reveal().frame(msg_.text, !msg_.streaming, ticks)) return false;
    docDirty_ = true;
    return true;
}

void MessageRow::revealAll() {
    // Enough ticks for any lag within the frame's bound: a tenth each, then
    // one character each under 20.
    revealTick(4000);
}

bool MessageRow::revealBehind() const {
    return content() == Content::text && reveal().behind(msg_.text, !msg_.streaming);
}

qint64 MessageRow::revealedChars() const {
    RevealState& r = reveal();
    // The reveal's own count can run past the text's, so the smaller of the two is reported.
    return std::min(r.shown(), r.count(msg_.text));
}

// Returns false while the row has no parsed document to show; docDirty_ then stays set so that a
// later layout comes back here. Once the parse is in, the same call adopts it and goes on to
// setText(), which adds whatever was revealed in the meantime.
bool MessageRow::updateDocument() {
    // The document reads the revealed part where it lies in the message's
    // text: a copy of it would cost every frame what the answer holds.
    const qsizetype shown = reveal().units(msg_.text);
    if (parsing_ && parsing_->done) {
        doc_->adopt(std::move(*parsing_->done));
        parsing_.reset();
    } else if (parsing_) {
        return false;
    } else if (doc_->blockCount() == 0 && shown > MarkdownDocument::kDeferChars) {
        // The first parse of a long answer: the row waits for it.
        parsing_ = std::make_unique<Parsing>();
        // Connected before setFuture(), as a fast parse could otherwise finish unnoticed. The
        // handler runs on the watcher's thread and the watcher belongs to parsing_, so it cannot
        // outlive the row or the struct it writes to.
        QObject::connect(&parsing_->watcher, &QFutureWatcherBase::finished, [this] {
            parsing_->done = parsing_->watcher.future().takeResult();
            dirty_ = true;
            if (host_) host_->update();
        });
        parsing_->watcher.setFuture(QtConcurrent::run(&MarkdownDocument::parse, SharedText::part(msg_.text, 0, shown)));
        return false;
    }
    // Resumes from the parse where the text only grew since.
    // A streaming answer is only ever added to.
    doc_->setText(msg_.text, shown, msg_.streaming);
    docDirty_ = false;
    return true;
}

// Returns the kept height when nothing changed, so it is cheap to call often. width_ and bp_ are
// stored only after the role's layout, because layoutUser() compares them with the new values to
// decide whether its text flow can stay.
qreal MessageRow::layout(qreal width, qreal bpWidth) {
    if (!needsLayout(width, bpWidth)) return height_;
    const bool dark = Theme::dark();
    if (dark != dark_) {
        dark_ = dark;
        if (doc_) doc_->themeChanged();
        text_.reset();
    }
    if (msg_.role == Message::Role::user) {
        layoutUser(width, bpWidth);
        docDirty_ = false;
    } else {
        // docDirty_ is not cleared here: only updateDocument() does that, once the document has
        // really taken the text.
        layoutAssistant(width);
    }
    width_ = width;
    bp_ = bpWidth;
    dirty_ = false;
    return height_;
}

void MessageRow::layoutUser(qreal width, qreal bpWidth) {
    const qreal inset = bpWidth < 640 ? kUserInsetNarrow : kUserInsetWide;
    const qreal avail = std::max<qreal>(40, width - inset);
    qreal y = 0;
    // Thumbnails, right to left from the trailing edge.
    thumbs_.clear();
    if (!msg_.thumbs.isEmpty()) {
        const QSizeF box = msg_.thumbs.size() == 1 ? QSizeF(kThumbOne, kThumbOne) : QSizeF(kThumbManyW, kThumbManyH);
        std::vector<QImage> images;
        for (int i = 0; i < msg_.thumbs.size(); ++i) {
            // The index stays the thumbnail's place in the message even when an earlier one is not
            // a picture, as it is part of the cache key. Null images are left out and take no
            // space.
            const QImage img = MessagePictures::thumb(msg_.id, i, msg_.thumbs[i], box);
            if (!img.isNull()) images.push_back(img);
        }
        qreal rowH = 0;
        std::vector<QSizeF> sizes;
        qreal total = 0;
        for (const QImage& img : images) {
            // The decoded image may hold twice the shown pixels, so its size gives only the
            // proportions. Small ones are enlarged too: 40 x 20 in a 100 x 100 box is shown at 100
            // x 50.
            const QSizeF s = QSizeF(img.size()).scaled(box, Qt::KeepAspectRatio);
            sizes.push_back(s);
            rowH = std::max(rowH, s.height());
            total += s.width();
        }
        // The check for empty comes first because size() is unsigned and size() - 1 would wrap.
        // Widths of 60 and 100 give 160 plus one spacing; starting at width - total puts the last
        // thumbnail's edge on the row's trailing edge.
        total += images.empty() ? 0 : kUserSpacing * (images.size() - 1);
        qreal x = width - total;
        for (size_t i = 0; i < images.size(); ++i) {
            const QRectF r(x, y + (rowH - sizes[i].height()) / 2, sizes[i].width(), sizes[i].height());
            thumbs_.emplace_back(r, images[i]);
            x += sizes[i].width() + kUserSpacing;
        }
        if (!images.empty()) y += rowH + kUserSpacing;
    }
    // The bubble: file chips, then the text.
    chips_.clear();
    bubble_ = textRect_ = QRectF();
    if (!msg_.text.isEmpty() || !msg_.files.isEmpty()) {
        const qreal inner = std::max<qreal>(10, avail - 2 * kBubblePadX);
        qreal contentW = 0;
        const QFontMetricsF chipFm(Font::mono(kChipTextSize));
        std::vector<qreal> chipW;
        for (const QString& name : msg_.files) {
            const qreal w =
                std::min(inner, kChipPadX + kChipIcon + kChipSpacing + chipFm.horizontalAdvance(name) + kChipPadX);
            chipW.push_back(w);
            contentW = std::max(contentW, w);
        }
        qreal textH = 0;
        if (!msg_.text.isEmpty()) {
            // Line ends as the rest of the chat sees them.
            const QString text = MdChars::normalizeLineEnds(msg_.text);
            const QFont font = Font::inter(kTextSize);
            // A long text takes the whole width without measuring each line.
            const qreal natural = text.size() > MdTextFlow::kDeferChars ? inner : naturalWidth(text, font, inner);
            const qreal tw = std::min(inner, std::ceil(natural) + 1);
            // The flow is kept while text and widths are the same, so a layout caused by something
            // else does not throw it away. A theme change has already reset it in layout().
            if (!text_ || textLaid_ != text || width != width_ || bpWidth != bp_) {
                text_ = std::make_unique<MdTextFlow>();
                text_->setDeferred(true);
            }
            textH = text_->layout(text, font, {}, tw, kUserLineSpacing);
            textLaid_ = text;
            contentW = std::max(contentW, tw);
        }
        qreal h = 0;
        // A spacing follows a chip only if another chip or the text comes after it. Two chips with
        // text take two spacings, two chips alone take one, which matches the way `cy` advances
        // below.
        for (size_t i = 0; i < chipW.size(); ++i)
            h += kChipHeight + (i + 1 < chipW.size() || textH > 0 ? kUserSpacing : 0);
        h += textH;
        const qreal bw = contentW + 2 * kBubblePadX;
        bubble_ = QRectF(width - bw, y, bw, h + 2 * kBubblePadY);
        qreal cy = y + kBubblePadY;
        for (qreal w : chipW) {
            chips_.emplace_back(bubble_.left() + kBubblePadX, cy, w, kChipHeight);
            cy += kChipHeight + kUserSpacing;
        }
        if (textH > 0) textRect_ = QRectF(bubble_.left() + kBubblePadX, cy, contentW, textH);
        y = bubble_.bottom() + kUserSpacing;
    }
    actions_ = QRectF(0, y, width, ActionButton::kSide);
    height_ = y + ActionButton::kSide;
}

// Stacks the parts from the top down with `y` as the running bottom edge: header, steps, content,
// caret, library picture, actions. Each part that is present adds its own spacing above itself, so
// absent parts leave no gap.
void MessageRow::layoutAssistant(qreal width) {
    const QFontMetricsF hfm(Font::inter(kHeaderTextSize, QFont::Medium));
    const qreal headerH = std::max(kHeaderFace, std::ceil(hfm.height()));
    header_ = QRectF(0, 0, width, headerH);
    qreal y = headerH;
    stepsRect_ = QRectF();
    if (!msg_.steps.isEmpty()) {
        steps_->set(msg_.steps, msg_.streaming);
        y += kStackSpacing;
        const qreal h = steps_->layout(width);
        stepsRect_ = QRectF(0, y, width, h);
        y += h;
    }
    // Cleared first because other methods take a null rectangle to mean that the part is not
    // shown; one left from an earlier state would keep the caret or the card alive.
    content_ = caret_ = card_ = retry_ = QRectF();
    failed_ = false;
    switch (content()) {
        case Content::none:
            break;
        case Content::typing:
            y += kStackSpacing;
            content_ = QRectF(0, y, width, kTypingPad * 2 + kTypingFace);
            y = content_.bottom();
            break;
        case Content::text: {
            y += kStackSpacing;
            // The width first: a long answer's blocks are then estimated
            // once, for the width they are shown at.
            if (!doc_) {
                doc_ = std::make_unique<MarkdownDocument>(kTextSize);
                doc_->setDeferred(true);
            }
            doc_->setWidth(width);
            if (docDirty_ && !updateDocument()) {
                // Lines of average characters until the parse is back.
                const QFontMetricsF fm(Font::inter(kTextSize));
                // For example, 6000 characters of average width 7 in a 700 wide row give 60 lines.
                // The lower bound of 40 keeps a zero width from dividing. The caret and the code
                // buttons wait for the real document.
                const qreal lines = std::ceil(msg_.text.size() * fm.averageCharWidth() / std::max<qreal>(40, width));
                content_ = QRectF(0, y, width, lines * fm.height() * 1.45);
                y = content_.bottom();
                break;
            }
            content_ = QRectF(0, y, width, doc_->height());
            y = content_.bottom();
            // The caret takes height only while it is visible, so the row becomes shorter by its
            // gap and size when the reveal ends.
            if (reveal().caretVisible(msg_.text, !msg_.streaming)) {
                caret_ = QRectF(0, y + kCaretGap, kCaretSize, kCaretSize);
                y = caret_.bottom();
            }
            // Must follow the assignment of content_, whose corner the button areas are moved by.
            placeCodeButtons();
            break;
        }
        case Content::failure: {
            failed_ = true;
            y += kStackSpacing;
            const qreal titleH = QFontMetricsF(Font::inter(13, QFont::Medium)).height();
            const qreal subH = QFontMetricsF(Font::inter(12.5)).height();
            qreal inner = std::max<qreal>(16 + 2, titleH + 2 + subH);
            // Only the last answer offers the retry button, so only its card has to be tall enough
            // for it.
            if (last_) inner = std::max(inner, kRetryHeight);
            card_ = QRectF(0, y, width, inner + 2 * kCardPadY);
            const qreal rw = CardRetry::width();
            retry_ = QRectF(card_.right() - kCardPadX - rw, card_.top() + kCardPadY, rw, kRetryHeight);
            cardRetry_->rect = retry_;
            y = card_.bottom();
            break;
        }
    }
    // The answer's picture from the library.
    picRect_ = QRectF();
    picture_ = QImage();
    if (msg_.image) {
        // Asked for at the fixed maximum and not at the row's width, because the width is part of
        // the cache key and each step of a resize would otherwise decode the file again.
        if (const auto path = delegate_.picture(*msg_.image)) picture_ = MessagePictures::file(*path, kPictureMax);
        if (!picture_.isNull()) {
            const qreal w = std::min(kPictureMax, width);
            // Keeps the proportions: an 800 x 600 picture shown 400 wide is 300 high.
            const qreal h = w * picture_.height() / std::max(1, picture_.width());
            y += kStackSpacing;
            picRect_ = QRectF(0, y, w, h);
            y = picRect_.bottom();
        }
    }
    actions_ = QRectF();
    // No actions while streaming or without text, so a failed answer with no text has only its
    // card's retry. The rectangle starts left of the row by kActionsPull, and the added width
    // keeps its right edge at the row's edge.
    if (!msg_.streaming && !msg_.text.isEmpty()) {
        y += kStackSpacing;
        actions_ = QRectF(-kActionsPull, y, width + kActionsPull, ActionButton::kSide);
        y = actions_.bottom();
    }
    height_ = y;
}

// Describes a height in the row as a block or text piece plus the distance into it. Unlike a plain
// offset, this stays meaningful when the parts above get new heights; placeTop() turns it back
// into a position. Positions at or above the top of the text have no place.
std::optional<MessageRow::Place> MessageRow::placeAt(qreal y) const {
    if (msg_.role == Message::Role::user) {
        if (!text_ || !text_->deferring() || textRect_.isNull() || y <= textRect_.top()) return std::nullopt;
        const size_t k = text_->pieceAt(y - textRect_.top());
        return Place{k, y - textRect_.top() - text_->pieceRect(k).top()};
    }
    if (!doc_ || doc_->blockCount() == 0 || content_.isNull() || y <= content_.top()) return std::nullopt;
    const size_t k = doc_->blockAt(y - content_.top());
    return Place{k, y - content_.top() - doc_->blockRect(k).top()};
}

std::optional<qreal> MessageRow::placeTop(const Place& place) const {
    QRectF part;
    qreal top = 0;
    if (msg_.role == Message::Role::user) {
        if (!text_ || textRect_.isNull()) return std::nullopt;
        part = text_->pieceRect(place.part);
        top = textRect_.top();
    } else {
        if (!doc_ || content_.isNull() || place.part >= doc_->blockCount()) return std::nullopt;
        part = doc_->blockRect(place.part);
        top = content_.top();
    }
    if (part.isNull()) return std::nullopt;
    // Say the content starts at 100 and block 3 at 350 in it: y = 500 is 50 into that block. If
    // the block later starts at 420, the answer is 100 + 420 + 50 = 570. The minimum keeps the
    // place inside a block that has become shorter.
    return top + part.top() + std::min(place.within, part.height());
}

bool MessageRow::waitingLayout() const {
    if (msg_.role == Message::Role::user) return text_ && text_->waiting() > 0;
    return doc_ && doc_->waiting() > 0;
}

namespace {
// Lays out what waits of a long text (an answer's document or the user's
// flow) placed at `area` within [from, to) of the row; `area` takes the
// text's new height. Returns how far the content at `keep` moved and how
// much the text grew.
template <class Text>
std::pair<qreal, qreal> refineText(Text& text, QRectF& area, qreal from, qreal to, qreal keep) {
    // layoutRange() works in the text's own coordinates, so all three positions are taken relative
    // to its top. The old height is read first, as the call changes it.
    const qreal top = area.top();
    const qreal before = text.height();
    const qreal shift = text.layoutRange(from - top, to - top, keep - top);
    area.setHeight(text.height());
    return {shift, text.height() - before};
}
}  // namespace

// Changes the finished layout in place, so layout() need not run again and its kept height stays
// right. The text is the last part of the bubble, so only the bubble's height and the actions
// below it change for a user row. The returned shift lets the caller correct its scroll position.
qreal MessageRow::refine(qreal from, qreal to, qreal keep) {
    if (msg_.role == Message::Role::user) {
        if (!text_ || text_->waiting() == 0 || textRect_.isNull()) return 0;
        const auto [shift, delta] = refineText(*text_, textRect_, from, to, keep);
        bubble_.setHeight(bubble_.height() + delta);
        if (!actions_.isNull()) actions_.translate(0, delta);
        height_ += delta;
        return shift;
    }
    if (!doc_ || doc_->waiting() == 0 || content() != Content::text || content_.isNull()) return 0;
    const size_t waiting = doc_->waiting();
    const auto [shift, delta] = refineText(*doc_, content_, from, to, keep);
    // Everything below the text moves by its growth. The failure card is not among them because
    // this point is reached only for text content.
    for (QRectF* r : {&caret_, &picRect_, &actions_})
        if (!r->isNull()) r->translate(0, delta);
    height_ += delta;
    // A changed count means other blocks are now laid out, so the set of code buttons and their
    // places may differ.
    if (doc_->waiting() != waiting) placeCodeButtons();
    return shift;
}

void MessageRow::placeCodeButtons() {
    if (!doc_) return;
    // The code blocks the document holds laid out: a long answer's others
    // get their buttons when they are laid out again.
    const std::vector<int> code = doc_->laidCode();
    // The binary search needs the indexes in ascending order. Buttons of blocks no longer laid out
    // are removed; the others are kept, and with them any feedback they are showing.
    for (auto it = codeCopy_.begin(); it != codeCopy_.end();) {
        if (!std::binary_search(code.begin(), code.end(), it->first))
            it = codeCopy_.erase(it);
        else
            ++it;
    }
    for (const int i : code) {
        auto& b = codeCopy_[i];
        if (!b) {
            b = std::make_unique<CopyLabelButton>(host_, QString());
            // "Скопировано" is wider than "Копировать": the face grows to the
            // left from its trailing edge so the caption is never cut.
            b->changed = [this, button = b.get()] {
                // With the right edge at 500, a caption growing from 90 to 110 moves the left edge
                // from 410 to 390.
                button->rect.setLeft(button->rect.right() - button->width());
                if (host_) host_->update();
            };
        }
        // Set on each pass, since the code of a streaming answer may have grown since the button
        // was made.
        b->setText(doc_->codeOf(i));
        const QRectF area = doc_->copyButtonArea(i).translated(content_.topLeft());
        const qreal w = b->width();
        b->rect =
            QRectF(area.right() - w, area.center().y() - CopyLabelButton::kHeight / 2, w, CopyLabelButton::kHeight);
    }
}

bool MessageRow::actionsVisible() const {
    return !actions_.isNull();
}

// Gives the buttons offered now and also sets their rectangles, so a button's `rect` is current
// only after this call. Editing and retrying are not offered while the delegate is running;
// copying is. Retrying is left to the last answer.
std::vector<const ActionButton*> MessageRow::actionButtons() const {
    std::vector<const ActionButton*> out;
    if (actions_.isNull()) return out;
    const bool running = delegate_.running();
    if (msg_.role == Message::Role::user) {
        // Trailing-aligned: copy, then edit at the trailing edge.
        const qreal side = ActionButton::kSide;
        // With the edge at 300, a side of 24 and a spacing of 4, edit takes 276 to 300 and copy
        // 248 to 272. While running, copy moves to the edge itself.
        qreal x = actions_.right();
        if (!running) {
            x -= side;
            edit_->rect = QRectF(x, actions_.top(), side, side);
            x -= kActionsSpacing;
        }
        copy_->rect = QRectF(x - side, actions_.top(), side, side);
        out.push_back(copy_.get());
        if (!running) out.push_back(edit_.get());
    } else {
        const qreal side = ActionButton::kSide;
        copy_->rect = QRectF(actions_.left(), actions_.top(), side, side);
        out.push_back(copy_.get());
        if (last_ && !running) {
            retryAction_->rect = QRectF(actions_.left() + side + kActionsSpacing, actions_.top(), side, side);
            out.push_back(retryAction_.get());
        }
    }
    return out;
}

ActionButton* MessageRow::button(const QString& label) const {
    for (const ActionButton* b : actionButtons())
        if (b->label() == label) return const_cast<ActionButton*>(b);
    return nullptr;
}

std::vector<const CopyLabelButton*> MessageRow::codeButtons() const {
    std::vector<const CopyLabelButton*> out;
    // codeCopy_ may still hold buttons from an earlier text state, so the content decides whether
    // they count.
    if (content() != Content::text) return out;
    for (const auto& [i, b] : codeCopy_) out.push_back(b.get());
    return out;
}

std::vector<FeedbackButton*> MessageRow::allButtons() const {
    std::vector<FeedbackButton*> out;
    for (const ActionButton* b : actionButtons()) out.push_back(const_cast<ActionButton*>(b));
    if (failed_ && last_) out.push_back(cardRetry_.get());
    for (const CopyLabelButton* b : codeButtons()) out.push_back(const_cast<CopyLabelButton*>(b));
    return out;
}

// Lists every target under a key that pressTarget() can look up. An answer has no edit button, so
// what is neither copy nor edit is the retry. Step targets come in the steps view's coordinates
// and are moved into the row's; they carry no button.
std::vector<MessageRow::ButtonRef> MessageRow::buttons() const {
    std::vector<ButtonRef> out;
    for (const ActionButton* b : actionButtons()) {
        const QString key = b == copy_.get()   ? QStringLiteral("copy")
                            : b == edit_.get() ? QStringLiteral("edit")
                                               : QStringLiteral("retry");
        out.push_back({key, b->label(), b->rect, const_cast<ActionButton*>(b)});
    }
    if (failed_ && last_)
        out.push_back({QStringLiteral("card-retry"), CardRetry::caption(), cardRetry_->rect, cardRetry_.get()});
    if (content() == Content::text)
        for (const auto& [i, b] : codeCopy_)
            out.push_back({QStringLiteral("code-%1").arg(i), b->caption(), b->rect, b.get()});
    if (steps_ && !stepsRect_.isNull())
        for (const ToolStepsView::Target& t : steps_->targets())
            out.push_back({t.key, t.label, t.rect.translated(stepsRect_.topLeft()), nullptr, t.pressable, t.enabled});
    std::stable_sort(out.begin(), out.end(), [](const ButtonRef& a, const ButtonRef& b) {
        if (std::abs(a.rect.top() - b.rect.top()) >= 1) return a.rect.top() < b.rect.top();
        return a.rect.left() < b.rect.left();
    });
    return out;
}

// Returns true only if the steps view took the click, and the row then needs a new layout. A
// button's click returns false at once, without touching the row after the button's action has
// run.
bool MessageRow::pressTarget(const QString& key) {
    for (const ButtonRef& ref : buttons()) {
        if (ref.key != key || !ref.pressable || !ref.enabled) continue;
        if (ref.button) {
            ref.button->click();
            return false;
        }
        if (steps_ && steps_->click(ref.rect.center() - stepsRect_.topLeft())) {
            dirty_ = true;
            return true;
        }
    }
    return false;
}

int MessageRow::thumbsShown() const {
    return int(thumbs_.size());
}

// The last answer's actions are shown without hovering, as are those of any row while keyboardOn_
// is set; the rest follow the hover animation.
qreal MessageRow::actionsOpacity() const {
    if ((msg_.role == Message::Role::assistant && last_) || keyboardOn_) return 1;
    return hoverAnim_.value();
}

bool MessageRow::animating() const {
    if (msg_.role != Message::Role::assistant) return appear_.isRunning();
    if (msg_.streaming || !caret_.isNull()) return true;
    return steps_ && steps_->animating();
}

bool MessageRow::busySign() const {
    if (msg_.role != Message::Role::assistant) return false;
    return content() == Content::typing || (steps_ && steps_->animating());
}

// Collects the areas to repaint between the times `since` and `t`, so a frame need not redraw the
// whole row. The typing line is included even under reduced motion, unlike the faces and the
// caret.
QList<QRectF> MessageRow::movingParts(double t, double since) const {
    QList<QRectF> out;
    if (msg_.role != Message::Role::assistant) return out;
    // The faces and the caret stand still under the reduce-motion wish.
    const bool decoration = !(Motion::reduced() || AnimClock::instant());
    auto withHalo = [](const QRectF& face) {
        const qreal halo = TavlenFace::halo(face.width()) + 1;
        return face.adjusted(-halo, -halo, halo, halo);
    };
    if (decoration && faceState() != FaceState::still)
        out << withHalo(QRectF(0, header_.center().y() - kHeaderFace / 2, kHeaderFace, kHeaderFace));
    if (content() == Content::typing) {
        const QRectF face(0, content_.top() + kTypingPad, kTypingFace, kTypingFace);
        if (decoration) out << withHalo(face);
        const QFontMetricsF fm(Font::inter(kShimmerSize));
        const QRectF line(face.right() + kTypingSpacing, face.center().y() - fm.height() / 2,
                          fm.horizontalAdvance(QStringLiteral("Пишет…")), fm.height());
        out << line.adjusted(-2, -2, 2, 2);
    }
    if (decoration && !caret_.isNull()) out << caret_.adjusted(-2, -2, 2, 2);
    // The steps' area is added only when the spinner's lead differs between the two times; frames
    // in between would draw the same picture.
    if (steps_ && steps_->animating() && SpinnerPaint::lead(t) != SpinnerPaint::lead(since))
        out << stepsRect_.adjusted(-2, -2, 2, 2);
    return out;
}

void MessageRow::appear() {
    // Set back to 0 first, since the value rests at 1 and the animation would otherwise have
    // nowhere to go.
    appear_.set(0);
    appear_.to(1, kAppearDuration, Curve::standard());
}

void MessageRow::copyText() const {
    // Copies the whole message as its source text, including what the reveal has not shown yet.
    delegate_.copy(msg_.text);
}

}  // namespace tavlen
