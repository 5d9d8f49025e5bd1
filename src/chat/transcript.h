#pragma once
#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

#include "model/message.h"
#include "chat/reveal.h"
#include "chat/row_delegate.h"
#include "design/anim.h"

class QTimer;

namespace tavlen {

class MessageRow;
class Store;
class TranscriptJumpButton;

// The open chat's conversation as one scrolling column, centred and at most
// 768 wide. One widget paints every row: rows are kept as data, laid out
// only near the visible area and cached per message id (re-laid when the
// width or the theme changes); the rest of the chat stands in with estimated
// heights. Whatever is corrected above the visible area does not move what
// the reader sees: the first visible row keeps its place on screen, or the
// end stays at the bottom while the reader is there.
//
// It follows the conversation: any change of the message count scrolls to
// the end (0.4 s); the revealed text of the last answer pulls the view down
// while the reader is within 240 of the end; a new tool step within 400
// (0.3 s). Further up, a "Вниз" button brings the end back (0.5 s).
//
// The streaming reveal runs here: one step every 16 ms on the window's
// animation clock for every answer being revealed; a frame takes the steps
// due since the last (at most three, together at most
// `RevealState::kFrameChars` characters) and then lays out again, once,
// only the changed blocks of that answer. The reveal states live in
// `reveals()`, keyed by message id, not in the rows.
class Transcript : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr qreal kMaxColumn = 768;
    static constexpr qreal kInsetNarrow = 16;
    static constexpr qreal kInsetWide = 24;
    static constexpr qreal kTop = 24;
    static constexpr qreal kBottom = 40;
    static constexpr qreal kRowSpacing = 32;
    static constexpr qreal kAnchorGap = 8;  // before the 1-point end strip
    static constexpr qreal kFollowText = 240;
    static constexpr qreal kFollowSteps = 400;
    static constexpr double kCountScroll = 0.4;
    static constexpr double kStepScroll = 0.3;
    static constexpr double kJumpScroll = 0.5;
    static constexpr int kKeepRows = 240;
    // The rate of what moves by itself in the rows: a face, the caret, the
    // «Пишет…» band and a step's spinner each look smooth at it.
    static constexpr double kMovingFrame = 1.0 / 30;

    explicit Transcript(Store& store, QWidget* parent = nullptr);
    ~Transcript() override;

    // How far the end of the content lies below the bottom of the visible
    // area: 0 at the end, positive after scrolling up, negative when the
    // content is shorter than the view.
    qreal distance() const;
    qreal contentHeight() const;
    qreal scrollTop() const { return top_; }
    // Scrolls as the reader would (stops any scroll animation).
    void setScrollTop(qreal top);
    // Scrolls so the end meets the bottom of the view; 0 s is at once.
    void scrollToBottom(double seconds);
    bool scrolling() const { return scrollAnim_.isRunning(); }
    bool jumpShown() const;

    // The `ticks` 16 ms steps due in one frame of the reveal of every
    // answer being revealed; each grown answer is laid out once.
    void revealTick(int ticks = 1);
    // True while some answer is being revealed (the clock drives the steps).
    bool revealing() const;
    Reveals& reveals() { return reveals_; }

    // The row of a message while it is laid out, else null (tests).
    MessageRow* row(const QString& id) const;
    int laidOutRows() const;
    // Rows laid out since construction (tests, benchmarks).
    int layoutsDone() const { return layouts_; }
    // The row's top in content coordinates; -1 for an unknown id.
    qreal rowTop(const QString& id) const;
    // Column geometry in the viewport: left edge and width.
    qreal columnLeft() const;
    // The width the column is laid out and centred in.
    qreal layoutWidth() const;
    qreal columnWidth() const;
    // The painted buttons of the rows on screen (for assistive technology):
    // the row's message id, the button's key within the row, its label and
    // its place in the viewport.
    struct VisibleButton {
        QString row;
        QString key;
        QString label;
        QRect rect;
        bool pressable = true;
        bool enabled = true;
    };
    std::vector<VisibleButton> visibleButtons() const;
    // The same for the keyboard: every button of the rows on screen, also
    // where a long row runs past the view (an agent's proposal card below
    // its opened steps), in the order Tab walks them.
    std::vector<VisibleButton> rowButtons() const;
    // The messages shown, in order (for assistive technology).
    const QList<Message>& messages() const { return msgs_; }
    // Presses a button as a click would; false when it is not on screen.
    bool pressButton(const QString& row, const QString& key);
    // True while the focus is the keyboard's and its ring is drawn round a
    // button on screen.
    bool focusRingShown() const;
    // The row and key of the button the keyboard is on; empty when none.
    std::pair<QString, QString> keyButton() const { return {keyRow_, keyKey_}; }

    // Lays out what is visible now (tests and benchmarks call it before
    // painting offscreen; the widget does it on every change itself).
    void settle();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    // A frame of the ticker: repaints what moves in the rows shown.
    void frameMoving(double t);
    bool viewportEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    // Tab walks the small buttons of the rows on screen before it leaves.
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // Pixels one notch of a mouse wheel scrolls.
    static constexpr qreal kWheelStep = 60;
    // Where the reader was within a long text when the width changed.
    struct PartAnchor {
        QString id;
        size_t part = 0;
        qreal within = 0;
    };
    std::optional<PartAnchor> partAnchor_;
    struct Slot {
        qreal height = 0;
        bool measured = false;  // laid out at the current width
        bool known = false;     // laid out once at some width (else estimated)
    };

    void sync();
    void agentChanged();
    void rebuildTops(size_t from = 0);
    void ensureLaidOut();
    MessageRow& materialise(int i);
    std::pair<int, int> visibleRange(qreal margin) const;
    int rowIndexAt(qreal contentY) const;
    qreal estimate(const Message& m) const;
    qreal maxTop() const;
    void setTop(qreal top);
    void updateScrollBar();
    void updateJump();
    void placeJump();
    void evict();
    void startRevealClock();
    void revealFrame();
    void catchUpReveals();
    void scheduleCatchUp();
    void hoverAt(const QPointF& pos);
    MessageRow* rowAtPoint(const QPointF& pos, QPointF* local) const;
    QPointF localIn(const QString& id, const QPointF& pos) const;
    void relayoutRow(const QString& id);
    // A row that keeps its place on screen while it changes height: the
    // view does not follow the end meanwhile.
    bool keepingPlace() const;

    Store& store_;
    StoreRowDelegate rowDelegate_{store_};
    QList<Message> msgs_;
    std::vector<Slot> slots_;
    std::vector<qreal> tops_;  // tops_[i]: top of row i; tops_[n]: end of the last row
    QHash<QString, int> index_;
    QSet<QString> appeared_;  // messages whose rows have played their appear effect
    QHash<QString, std::shared_ptr<MessageRow>> rows_;
    std::vector<std::shared_ptr<MessageRow>> graveyard_;
    Reveals reveals_;
    qreal top_ = 0;
    qreal colWidth_ = 0;
    qreal bp_ = 0;
    bool settingBar_ = false;
    bool shownOnce_ = false;
    bool inLayout_ = false;
    int layouts_ = 0;

    Anim scrollAnim_;
    qreal scrollFrom_ = 0;
    Anim revealClock_;
    // With motion reduced: the next turn of showing what was received, for
    // an answer that pours faster than a frame shows.
    QTimer* catchUp_ = nullptr;
    // Scrolls while a selection is dragged past the top or bottom edge.
    Anim dragClock_;
    QPointF dragPos_;
    void dragScrollFrame();
    double lastReveal_ = 0;
    double revealCarry_ = 0;
    class FrameTicker* frames_ = nullptr;
    double lastFrame_ = -1;  // the clock time of the ticker's last frame
    TranscriptJumpButton* jump_ = nullptr;

    // The painted button the keyboard is on: its row's id and its key.
    QString keyRow_, keyKey_;
    // The button the last click pressed: where the keyboard takes up when
    // the focus comes back from what that button opened (a sheet).
    QString clickedRow_, clickedKey_;
    bool keyboardFocus_ = false;
    // Moves the keyboard to the next or previous button; false past either end.
    bool stepKeyButton(bool next);
    // Presses the keyboard's button; false when there is none on screen.
    bool pressKeyButton();
    // Tells a reader of the button the keyboard is on.
    void tellKeyButton();
    void paintKeyRing(QPainter& p) const;
    // A pointer press: the ring goes, and the keyboard's button with it.
    void pointerTookOver();

    QString hovered_;
    QString pressed_;
    QString selecting_;
    QPointF pressPos_;
    bool dragged_ = false;
};

}  // namespace tavlen
