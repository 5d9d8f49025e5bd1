#pragma once
#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QUuid>
#include <memory>
#include <vector>

#include "design/anim.h"

namespace tavlen {

class HelpChat;
class HelpEmpty;
class MarkdownDocument;
class FrameTicker;

// The scrolling column of the help conversation. Its rows are painted from
// the conversation's messages (a layout cached per message id), then the
// reply under way; before the first message it holds the empty state. It
// follows the end of the conversation: with a glide when a message is added,
// at once while a reply streams.
class HelpConversation : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr qreal kPad = 16, kSpacing = 16;
    static constexpr qreal kText = 13.5;  // Inter Regular, user bubbles and answers
    static constexpr qreal kUserMargin = 40, kThumbSpacing = 6, kThumb = 56, kThumbRadius = 8;
    static constexpr qreal kBubblePadX = 14, kBubblePadY = 8, kBubbleRadius = 16, kBubbleTail = 6;
    static constexpr qreal kBubbleFill = 0.08, kLineSpacing = 2;
    static constexpr qreal kFace = 18, kFaceDrop = 2, kFaceGap = 10;
    static constexpr qreal kDot = 6, kDotGap = 4, kDotsPad = 8;
    static constexpr double kDotPeriod = 1.2, kDotLag = 0.15;
    // The reply under way moves at this rate (its dots fade, its face
    // thinks), on whole steps of the clock's time: a frame repaints those
    // two and nothing else.
    static constexpr double kLiveFrame = 1.0 / 30;
    static constexpr double kGlide = 0.35;
    static constexpr double kArrive = 0.42;
    static constexpr qreal kArriveDistance = 10;

    HelpConversation(std::shared_ptr<HelpChat> chat, QWidget* parent = nullptr);
    ~HelpConversation() override;

    HelpEmpty* emptyState() const { return empty_; }
    const HelpChat& chat() const { return *chat_; }
    // The opacity of dot i (0, 1, 2) of the typing indicator at time t.
    static qreal dotOpacity(int i, double t);
    // Where each message row stands in content coordinates, in order, then
    // the reply under way when there is one.
    QList<QRectF> rowRects();
    // What a frame of the reply under way repaints, in the viewport: the
    // dots while they show, the face while it moves.
    QRegion liveMoving();
    qreal contentHeight();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    struct Row;
    Row& rowFor(int index);
    qreal columnWidth() const;
    void relayout();
    void setRange();
    // Lays out the parts of long answers near what the panel shows, the
    // reader's place kept.
    void layOutShown();
    static std::unique_ptr<MarkdownDocument> answerDocument();
    void syncTicker();
    QRectF liveRect();
    void follow(bool glide);
    void placeEmpty();
    QString linkAt(const QPoint& viewportPos);

    std::shared_ptr<HelpChat> chat_;
    HelpEmpty* empty_ = nullptr;
    QHash<QUuid, std::shared_ptr<Row>> rows_;
    std::unique_ptr<MarkdownDocument> live_;
    FrameTicker* ticker_;
    Anim glide_{this, 0};
    qsizetype shownMsgs_ = 0;
    qreal laidWidth_ = -1;
    bool layingOut_ = false;
};

}  // namespace tavlen
