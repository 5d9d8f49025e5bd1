#pragma once
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "model/message.h"
#include "design/anim.h"
#include "design/face.h"

class QPainter;
class QWidget;

namespace tavlen {

class ActionButton;
class CopyLabelButton;
class FeedbackButton;
class MarkdownDocument;
class MdTextFlow;
class Reveals;
class RevealState;
class RowDelegate;
class ToolStepsView;

// One message of the transcript, laid out and painted by the transcript's
// single painting widget. A user message is a bubble at the trailing edge
// (thumbnails above it, file chips and plain text inside, copy and edit
// below); an answer spans the width: the face with "Агент" and the model,
// the tool steps, then the typing indicator, the revealed Markdown with its
// caret or the failure card, the answer's picture, and copy and retry.
//
// The row keeps its layouts (the Markdown document, the user text, the
// tool-step list) and the state of its small buttons; the transcript keeps
// one row per message id near the visible area. The reveal state of the
// answer is not the row's: it lives in `Reveals`, keyed by message id, so a
// row made again for the same message continues where the reveal was.
//
// Coordinates are relative to the row's top-left corner; `width` is the
// column's width.
class MessageRow {
public:
    // Both kinds.
    static constexpr qreal kStackSpacing = 10;  // answer parts
    static constexpr qreal kUserSpacing = 8;    // user parts
    static constexpr qreal kActionsSpacing = 2;
    static constexpr qreal kTextSize = 16;
    // User messages.
    static constexpr qreal kUserInsetWide = 120;
    static constexpr qreal kUserInsetNarrow = 40;
    static constexpr qreal kBubblePadX = 16;
    static constexpr qreal kBubblePadY = 10;
    static constexpr qreal kBubbleRadius = 12;
    static constexpr qreal kUserLineSpacing = 6.4;
    static constexpr qreal kThumbOne = 320;
    static constexpr qreal kThumbManyW = 220;
    static constexpr qreal kThumbManyH = 224;
    static constexpr qreal kThumbRadius = 12;
    static constexpr qreal kChipHeight = 28;
    static constexpr qreal kChipPadX = 8;
    static constexpr qreal kChipRadius = 6;
    static constexpr qreal kChipIcon = 14;
    static constexpr qreal kChipSpacing = 6;
    static constexpr qreal kChipTextSize = 12;
    // Answers.
    static constexpr qreal kHeaderFace = 16;
    static constexpr qreal kHeaderSpacing = 8;
    static constexpr qreal kHeaderTextSize = 12;
    static constexpr qreal kTypingFace = 28;
    static constexpr qreal kTypingSpacing = 12;
    static constexpr qreal kTypingPad = 4;
    static constexpr qreal kShimmerSize = 13;
    static constexpr qreal kCaretSize = 8;
    static constexpr qreal kCaretGap = 4;
    static constexpr qreal kCardPadX = 16;
    static constexpr qreal kCardPadY = 12;
    static constexpr qreal kCardRadius = 16;
    static constexpr qreal kCardSpacing = 10;
    static constexpr qreal kRetryHeight = 30;
    static constexpr qreal kRetryPadX = 10;
    static constexpr qreal kRetryRadius = 8;
    static constexpr qreal kPictureMax = 440;
    static constexpr qreal kPictureRadius = 16;
    static constexpr qreal kActionsPull = 6;
    // The appear effect of a new row.
    static constexpr qreal kAppearDistance = 10;
    static constexpr double kAppearDuration = 0.42;
    static constexpr double kHoverDuration = 0.15;

    MessageRow(QWidget* host, RowDelegate& delegate, Reveals& reveals);
    ~MessageRow();
    MessageRow(const MessageRow&) = delete;
    MessageRow& operator=(const MessageRow&) = delete;

    // Takes the message as it is now; `last` marks the final message of the
    // chat. Parts whose input changed are laid out again by the next `layout`.
    void setMessage(const Message& m, bool last);
    const Message& message() const { return msg_; }
    bool last() const { return last_; }
    // The library changed: the answer's picture is looked up again by the
    // next `layout`.
    void pictureChanged() {
        if (msg_.image) dirty_ = true;
    }

    // Lays the row out for a column `width` wide in a window `bpWidth` wide;
    // only what changed since the last call is laid out again. Returns the
    // height.
    qreal layout(qreal width, qreal bpWidth);
    // True when the next `layout` with these values would change something.
    bool needsLayout(qreal width, qreal bpWidth) const;
    // True while the tool steps change the row's height on the user's press
    // (the list unfolded, a step opened or closed): the transcript keeps the
    // row where it is on screen.
    bool keepsPlace() const;
    qreal height() const { return height_; }
    // A long answer is laid out only near where it is seen: lays out the
    // waiting parts of the row that reach into [from, to) (row coordinates)
    // and returns how far the content at `keep` moved down. `height()`
    // gives the new height.
    qreal refine(qreal from, qreal to, qreal keep);
    // True while some part of the row waits for `refine`.
    bool waitingLayout() const;
    // The reader's place at `y` as a part of the row's long text (a block of
    // the answer, a piece of the user's text) and how far into it: the part
    // is the same at any width, where its height is not. None where `y` lies
    // before the text or the row has no such parts.
    struct Place {
        size_t part = 0;
        qreal within = 0;
    };
    std::optional<Place> placeAt(qreal y) const;
    // Where that place lies in the row as laid out now.
    std::optional<qreal> placeTop(const Place& place) const;

    // The streaming reveal. `revealing` is true while the loop must run
    // (the answer streams or has not been revealed whole); `revealTick` is
    // the `ticks` 16 ms steps due in one frame (at most
    // `RevealState::kFrameChars` revealed) and returns true when the
    // revealed text changed.
    bool revealing() const;
    bool revealTick(int ticks = 1);
    // Reveals what was received at once (motion reduced), up to
    // `RevealState::kFrameChars`: an answer that pours faster shows the
    // rest on the next turns (`revealBehind`).
    void revealAll();
    bool revealBehind() const;
    // The revealed characters of the answer (for tests).
    qint64 revealedChars() const;

    // Paints the row with its top-left corner at `origin`; `clip` in the
    // painter's coordinates. `t` is the animation clock's time.
    void paint(QPainter& p, const QPointF& origin, const QRectF& clip) const;
    // True while something of the row moves on its own (face, caret,
    // shimmer, a step's spinner): the host keeps painting frames.
    bool animating() const;
    // True while what moves says "still working" (the shimmer, a step's or
    // the commit's spinner): it moves under the reduce-motion wish too.
    bool busySign() const;
    // What a frame at time `t` repaints, in row coordinates with what each
    // drawing reaches past its place: the faces and the caret while they
    // move, the «Пишет…» line, and the steps when a spinner's spoke moved
    // since the host's frame at `since`. A frame repaints these alone.
    QList<QRectF> movingParts(double t, double since) const;

    // Starts the appear effect (a row that arrives while the view is shown).
    void appear();
    bool appearing() const { return appear_.isRunning(); }

    // ---- Pointer, in row coordinates --------------------------------------
    // Hover over the row at `local`; none when the pointer left the row.
    // Returns true when the look changed.
    bool hoverAt(const std::optional<QPointF>& local);
    // A press: true when a button or tool-step line took it.
    bool press(const QPointF& local);
    // The release of a press taken by `press`; runs the button under it.
    // Returns true when the row's layout may have changed.
    bool release(const QPointF& local);
    void cancelPress();
    // A wheel turn over the row: a code block or an open step box scrolls.
    bool wheel(const QPointF& local, qreal dx, qreal dy);
    // The link under `local` (http, https or mailto only), or empty.
    QString linkAt(const QPointF& local) const;
    // The tooltip of the icon button under `local`, or empty.
    QString tooltipAt(const QPointF& local) const;
    // True over something that takes a click (for the pointing-hand cursor).
    bool clickableAt(const QPointF& local) const;
    // True over selectable text (for the text cursor).
    bool selectableAt(const QPointF& local) const;

    // The row's small buttons as shown now, for assistive technology and the
    // keyboard, in the order of the screen: a stable key within the row, the
    // label read out, the place, the button. The agent's step list adds its
    // lines, open boxes and card: those have no button of their own and are
    // pressed by `pressTarget`; the ones that are not `pressable` are text.
    struct ButtonRef {
        QString key;
        QString label;
        QRectF rect;
        FeedbackButton* button;
        bool pressable = true;
        bool enabled = true;
    };
    std::vector<ButtonRef> buttons() const;
    // Presses what `buttons` calls `key`, as a click on it does; returns
    // true when the row's layout may have changed.
    bool pressTarget(const QString& key);

    // ---- Selection (one block of the answer, or the user text) ------------
    bool startSelection(const QPointF& local);
    void extendSelection(const QPointF& local);
    void clearSelection();
    QString selectedText() const;

    // Where the answer's Markdown starts, relative to the row (tests).
    QRectF contentRect() const { return content_; }
    // Where the answer's library picture is drawn, relative to the row;
    // empty while it has none to show (tests).
    QRectF pictureRect() const { return picRect_; }
    // Where the tool steps lie in the row; empty without steps.
    QRectF stepsRect() const { return stepsRect_; }
    // The action buttons of the row as shown now (tests).
    std::vector<const ActionButton*> actionButtons() const;
    ActionButton* button(const QString& label) const;
    // The copy buttons of the code blocks (tests).
    std::vector<const CopyLabelButton*> codeButtons() const;
    ToolStepsView* steps() const { return steps_.get(); }
    MarkdownDocument* document() const { return doc_.get(); }

    // What the answer's content is now.
    enum class Content { none, typing, text, failure };
    Content content() const;
    FaceState faceState() const;
    bool pictureShown() const { return !picture_.isNull(); }
    int thumbsShown() const;
    bool actionsVisible() const;
    // The user bubble (empty when there is none) and the failure card's
    // retry button (tests).
    QRectF bubbleRect() const { return bubble_; }
    bool cardRetryShown() const { return failed_ && last_; }
    qreal actionsOpacity() const;
    // Set while the keyboard's ring is on one of the row's buttons: the
    // actions show as under the pointer, so the ring never circles nothing.
    void setKeyboardOn(bool on) { keyboardOn_ = on; }

private:
    void layoutUser(qreal width, qreal bpWidth);
    void layoutAssistant(qreal width);
    // False while the text's first parse runs elsewhere.
    bool updateDocument();
    void placeCodeButtons();
    void paintUser(QPainter& p, const QRectF& clip) const;
    void paintAssistant(QPainter& p, const QRectF& clip) const;
    void copyText() const;
    FeedbackButton* buttonAt(const QPointF& local) const;
    std::vector<FeedbackButton*> allButtons() const;
    RevealState& reveal() const;

    QWidget* host_;
    RowDelegate& delegate_;
    Reveals& reveals_;
    Message msg_;
    bool last_ = false;
    bool dirty_ = true;
    bool docDirty_ = true;
    qreal width_ = -1;
    qreal bp_ = -1;
    bool dark_ = true;
    qreal height_ = 0;
    bool hover_ = false;
    bool keyboardOn_ = false;
    Anim hoverAnim_;
    Anim appear_;

    // Answers.
    std::unique_ptr<MarkdownDocument> doc_;
    // A long answer's first parse runs off the main thread; until it is
    // back the text stands in with an estimated height.
    struct Parsing;
    std::unique_ptr<Parsing> parsing_;
    std::unique_ptr<ToolStepsView> steps_;
    QRectF header_, stepsRect_, content_, picRect_, caret_, card_, retry_;
    QImage picture_;
    bool failed_ = false;  // the card is shown
    // Users.
    std::unique_ptr<MdTextFlow> text_;
    QString textLaid_;
    QRectF bubble_, textRect_;
    std::vector<QRectF> chips_;
    std::vector<std::pair<QRectF, QImage>> thumbs_;
    // Buttons.
    std::unique_ptr<ActionButton> copy_, edit_, retryAction_;
    std::unique_ptr<FeedbackButton> cardRetry_;
    std::map<int, std::unique_ptr<CopyLabelButton>> codeCopy_;
    QRectF actions_;
    FeedbackButton* pressed_ = nullptr;
    // Selection: block of the answer, or -2 for the user text.
    int selBlock_ = -1;
    int selAnchor_ = 0;
    int selFrom_ = 0, selTo_ = 0;
};

}  // namespace tavlen
