#include "chat/transcript.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "agent/session_watch.h"
#include "agent/tool_steps_view.h"
#include "chat/feedback_button.h"
#include "chat/message_row.h"
#include "chat/transcript_accessible.h"
#include "design/a11y.h"
#include "chat/transcript_jump_button.h"
#include "design/breakpoints.h"
#include "design/t.h"
#include "design/theme.h"
#include "engine/library.h"
#include "state/store.h"

namespace tavlen {

namespace {
// Cheap equality for the common case of a list rebuilt around shared data:
// texts and lists that share their storage are equal without a scan.
bool sameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

bool sameMessage(const Message& a, const Message& b) {
    return a.id == b.id && a.role == b.role && a.streaming == b.streaming && a.failed == b.failed &&
           a.image == b.image && a.model == b.model && a.files == b.files && sameText(a.text, b.text) &&
           a.thumbs == b.thumbs && a.steps == b.steps;
}

// How far beyond the visible area rows are laid out in advance.
constexpr qreal kAheadFraction = 0.5;
// Reveal steps taken at most in one frame after a stall.
constexpr int kMaxStepsPerFrame = 3;
}  // namespace

Transcript::Transcript(Store& store, QWidget* parent)
    : QAbstractScrollArea(parent),
      store_(store),
      scrollAnim_(nullptr, 0),
      revealClock_(nullptr, 0),
      dragClock_(nullptr, 0) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A Tab stop: the keyboard reaches the rows' copy, edit and retry.
    setFocusPolicy(Qt::StrongFocus);
    A11y::mark(this, QAccessible::Document, QStringLiteral("Переписка"));
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(int(kWheelStep / 3));
    viewport()->setObjectName(QStringLiteral("tavlenTranscriptViewport"));
    TranscriptAccessible::install();
    frames_ = new FrameTicker(viewport());
    // What moves in the rows (a face, the caret, «Пишет…», a step's
    // spinner) is small in a wide view: a frame repaints those parts alone,
    // at the rate the slowest-looking of them needs.
    frames_->setMinInterval(kMovingFrame);
    frames_->onFrame([this](double t) { frameMoving(t); });

    scrollAnim_.onStep([this] {
        const qreal v = scrollAnim_.value();
        setTop(scrollFrom_ + (maxTop() - scrollFrom_) * v);
    });
    revealClock_.onStep([this] { revealFrame(); });
    catchUp_ = new QTimer(this);
    catchUp_->setSingleShot(true);
    catchUp_->setInterval(RevealState::kTickMs);
    connect(catchUp_, &QTimer::timeout, this, [this] {
        if (!AnimClock::instant()) return startRevealClock();
        revealTick(4000);
        scheduleCatchUp();
    });
    dragClock_.onStep([this] { dragScrollFrame(); });

    jump_ = new TranscriptJumpButton(this);
    connect(jump_, &TranscriptJumpButton::clicked, this, [this] { scrollToBottom(kJumpScroll); });

    connect(&store_, &Store::messagesChanged, this, &Transcript::sync);
    // An answer's picture is found in the library, whose index is read aside
    // and may come in after the chat, or lose the picture, and whose files
    // may be written after the index lists them (the demonstration's come
    // after the first frame): its rows are laid out again.
    const auto picturesChanged = [this] {
        for (const Message& m : std::as_const(msgs_)) {
            if (!m.image) continue;
            const auto it = rows_.find(m.id);
            if (it == rows_.end()) continue;  // a row made later looks it up then
            (*it)->pictureChanged();
            relayoutRow(m.id);
        }
        viewport()->update();
    };
    connect(&store_.library(), &Library::itemsChanged, this, picturesChanged);
    connect(&store_.library(), &Library::filesChanged, this, picturesChanged);
    connect(&store_, &Store::runningChanged, viewport(), qOverload<>(&QWidget::update));
    // The proposal cards under the agent's steps follow the repository
    // session and whether a turn runs.
    watchSession(store_.workspace(), this, [this] { agentChanged(); });
    connect(&store_, &Store::runningChanged, this, &Transcript::agentChanged);
    connect(&Theme::instance(), &Theme::changed, this, [this] {
        ensureLaidOut();
        viewport()->update();
    });
    bp_ = Breakpoints::of(this).width;
    sync();
}

Transcript::~Transcript() {
    scrollAnim_.onStep({});
    revealClock_.onStep({});
    dragClock_.onStep({});
    scrollAnim_.set(0);
    revealClock_.set(0);
    dragClock_.set(0);
}

// ---- Geometry -------------------------------------------------------------------

qreal Transcript::layoutWidth() const {
    // The full width, scroll bar included: the bar appearing or going never
    // moves or narrows the column.
    return contentsRect().width();
}

qreal Transcript::columnWidth() const {
    const qreal w = layoutWidth();
    const qreal inset = Breakpoints::of(this).width < Breakpoints::medium ? kInsetNarrow : kInsetWide;
    return std::max<qreal>(1, std::min(kMaxColumn, w - 2 * inset));
}

qreal Transcript::columnLeft() const {
    return std::floor((layoutWidth() - columnWidth()) / 2);
}

qreal Transcript::contentHeight() const {
    const qreal rows = tops_.empty() ? kTop : tops_.back();
    return rows + kBottom + kAnchorGap + 1;
}

qreal Transcript::distance() const {
    return contentHeight() - (top_ + viewport()->height());
}

qreal Transcript::maxTop() const {
    return std::max<qreal>(0, contentHeight() - viewport()->height());
}

void Transcript::rebuildTops(size_t from) {
    const size_t n = slots_.size();
    tops_.resize(n + 1);
    if (from == 0) tops_[0] = kTop;
    for (size_t i = from; i < n; ++i) tops_[i + 1] = tops_[i] + slots_[i].height + (i + 1 < n ? kRowSpacing : 0);
    if (n == 0) tops_[0] = kTop;
}

std::pair<int, int> Transcript::visibleRange(qreal margin) const {
    const int n = int(slots_.size());
    if (n == 0) return {0, 0};
    const qreal from = top_ - margin, to = top_ + viewport()->height() + margin;
    // First row whose bottom reaches `from`.
    int a = int(std::upper_bound(tops_.begin() + 1, tops_.begin() + n + 1, from) - (tops_.begin() + 1));
    int b = int(std::lower_bound(tops_.begin(), tops_.begin() + n, to) - tops_.begin());
    a = std::clamp(a, 0, n);
    b = std::clamp(b, a, n);
    return {a, b};
}

int Transcript::rowIndexAt(qreal y) const {
    const int n = int(slots_.size());
    if (n == 0) return -1;
    const int i = int(std::upper_bound(tops_.begin(), tops_.begin() + n, y) - tops_.begin()) - 1;
    if (i < 0 || y > tops_[i] + slots_[i].height) return -1;
    return i;
}

qreal Transcript::estimate(const Message& m) const {
    const qreal w = std::max<qreal>(100, colWidth_ > 0 ? colWidth_ : 720);
    const qsizetype len = m.text.size();
    // The line breaks of a long text are counted in its first megabyte and
    // scaled: it is an estimate, and the whole text can be tens of megabytes.
    const qsizetype sample = std::min<qsizetype>(len, 1 << 20);
    const qsizetype breaks =
        qsizetype(sample ? double(QStringView(m.text).first(sample).count(u'\n')) * len / sample : 0);
    if (m.role == Message::Role::user) {
        const qreal perLine = std::max<qreal>(10, (w - 120 - 32) / 8.5);
        qreal h = ActionButton::kSide;
        if (len > 0 || !m.files.isEmpty())
            h += 8 + 20 + (std::ceil(len / perLine) + breaks) * 25.6 + m.files.size() * 36;
        if (!m.thumbs.isEmpty()) h += (m.thumbs.size() == 1 ? 320 : 224) + 8;
        return h;
    }
    const qreal perLine = std::max<qreal>(10, w / 8.6);
    qreal h = 16 + 10 + (len / perLine + breaks * 0.55) * 23.2 + 10 + 28;
    if (!m.steps.isEmpty()) h += 10 + m.steps.size() * 36;
    if (m.image) h += 10 + 440;
    return std::ceil(h);
}

// ---- Messages -------------------------------------------------------------------

void Transcript::sync() {
    const QList<Message>& next = store_.messages();
    const qsizetype oldCount = msgs_.size();
    const std::optional<QString> oldLastText = msgs_.isEmpty() ? std::nullopt : std::optional(msgs_.last().text);
    const std::optional<qsizetype> oldLastSteps =
        msgs_.isEmpty() ? std::nullopt : std::optional(msgs_.last().steps.size());
    const qreal before = distance();
    const bool atEnd = before <= 0.5;

    // Whether the list is the same messages in the same order.
    bool sameIds = next.size() == msgs_.size();
    for (qsizetype i = 0; sameIds && i < next.size(); ++i) sameIds = next[i].id == msgs_[i].id;

    // The anchor: the first visible row and where it is on screen.
    QString anchorId;
    qreal anchorOffset = 0;
    if (!atEnd && !slots_.empty()) {
        const auto [a, b] = visibleRange(0);
        if (a < int(slots_.size())) {
            anchorId = msgs_[a].id;
            anchorOffset = top_ - tops_[a];
        }
    }

    std::vector<Slot> fresh(next.size());
    QHash<QString, int> index;
    if (!sameIds) index.reserve(next.size());
    for (qsizetype i = 0; i < next.size(); ++i) {
        const Message& m = next[i];
        const bool last = i + 1 == next.size();
        int old = -1;
        if (sameIds)
            old = int(i);
        else {
            index.insert(m.id, int(i));
            old = index_.value(m.id, -1);
        }
        const bool same = old >= 0 && sameMessage(msgs_[old], m);
        if (old >= 0) fresh[i] = slots_[old];
        if (!same || old < 0) {
            fresh[i].measured = false;
            if (old < 0) {
                fresh[i].height = estimate(m);
            }
        }
        if (auto it = rows_.find(m.id); it != rows_.end()) {
            MessageRow& row = **it;
            if (!same || row.last() != last) row.setMessage(m, last);
            if (!same || row.last() != last) fresh[i].measured = false;
        }
    }
    if (!sameIds) {
        index_ = std::move(index);
        // Rows of messages that are gone: kept until the event loop turns,
        // since a click handler of one of them may be running.
        for (auto it = rows_.begin(); it != rows_.end();) {
            if (!index_.contains(it.key())) {
                graveyard_.push_back(it.value());
                it = rows_.erase(it);
            } else {
                ++it;
            }
        }
        if (!graveyard_.empty()) QTimer::singleShot(0, this, [this] { graveyard_.clear(); });
        QList<QString> ids;
        ids.reserve(next.size());
        for (const Message& m : next) ids.append(m.id);
        reveals_.keepOnly(ids);
        if (!index_.contains(hovered_)) hovered_.clear();
        if (!index_.contains(pressed_)) pressed_.clear();
        if (!index_.contains(selecting_)) selecting_.clear();
    } else if (index_.size() != next.size()) {
        index_.clear();
        for (qsizetype i = 0; i < next.size(); ++i) index_.insert(next[i].id, int(i));
    }
    const QList<Message> previous = std::exchange(msgs_, next);
    slots_ = std::move(fresh);
    rebuildTops();
    // Keep what the reader sees in place before any scroll rule runs.
    if (!anchorId.isEmpty() && index_.contains(anchorId))
        top_ = std::clamp<qreal>(tops_[index_.value(anchorId)] + anchorOffset, 0, maxTop());
    else if (atEnd || !shownOnce_)
        top_ = maxTop();
    else
        top_ = std::clamp<qreal>(top_, 0, maxTop());
    ensureLaidOut();

    if (AnimClock::instant()) catchUpReveals();
    startRevealClock();

    const std::optional<QString> lastText = msgs_.isEmpty() ? std::nullopt : std::optional(msgs_.last().text);
    const std::optional<qsizetype> lastSteps =
        msgs_.isEmpty() ? std::nullopt : std::optional(msgs_.last().steps.size());
    if (msgs_.size() != oldCount) scrollToBottom(kCountScroll);
    if (lastText != oldLastText && before < kFollowText) scrollToBottom(0);
    if (lastSteps != oldLastSteps && before < kFollowSteps) scrollToBottom(kStepScroll);
    updateScrollBar();
    updateJump();
    viewport()->update();
    TranscriptAccessible::messagesChanged(this, previous);
}

MessageRow& Transcript::materialise(int i) {
    const Message& m = msgs_[i];
    auto it = rows_.find(m.id);
    if (it != rows_.end()) return **it;
    auto row = std::make_shared<MessageRow>(viewport(), rowDelegate_, reveals_);
    row->setMessage(m, i + 1 == msgs_.size());
    rows_.insert(m.id, row);
    return *row;
}

void Transcript::ensureLaidOut() {
    if (inLayout_) return;
    inLayout_ = true;
    const qreal width = columnWidth();
    const qreal bp = Breakpoints::of(this).width;
    if (layoutWidth() < 2 * kInsetWide || viewport()->height() <= 0) {
        // Not sized yet: nothing to lay out against.
        inLayout_ = false;
        return;
    }
    const bool atEnd = !shownOnce_ || (distance() <= 0.5 && !keepingPlace());
    if (width != colWidth_ || bp != bp_) {
        int anchor = -1;
        qreal offset = 0;
        if (!atEnd && !slots_.empty()) {
            anchor = std::min(visibleRange(0).first, int(slots_.size()) - 1);
            offset = top_ - tops_[anchor];
            // Within a long text the place is a part of it: its height at
            // the new width is known only once laid out again.
            partAnchor_.reset();
            if (MessageRow* r = row(msgs_[anchor].id))
                if (const auto place = r->placeAt(offset))
                    partAnchor_ = PartAnchor{msgs_[anchor].id, place->part, place->within};
        }
        colWidth_ = width;
        bp_ = bp;
        // Measured heights stay as estimates until the rows are laid out
        // again; rows never laid out are estimated for the new width.
        for (size_t i = 0; i < slots_.size(); ++i) {
            slots_[i].measured = false;
            if (!slots_[i].known) slots_[i].height = estimate(msgs_[int(i)]);
        }
        rebuildTops();
        if (atEnd)
            top_ = maxTop();
        else if (anchor >= 0)
            top_ = std::clamp<qreal>(tops_[anchor] + offset, 0, maxTop());
    }
    for (int pass = 0; pass < 6; ++pass) {
        // The anchor of this pass.
        int anchor = -1;
        qreal offset = 0;
        if (!atEnd && !slots_.empty()) {
            anchor = visibleRange(0).first;
            if (anchor >= int(slots_.size()))
                anchor = -1;
            else
                offset = top_ - tops_[anchor];
        }
        const qreal ahead = viewport()->height() * kAheadFraction;
        const auto [a, b] = visibleRange(ahead);
        size_t firstChanged = slots_.size();
        for (int i = a; i < b; ++i) {
            Slot& s = slots_[i];
            MessageRow& row = materialise(i);
            if (!s.measured || row.needsLayout(colWidth_, bp_)) {
                if (AnimClock::instant() && !catchUp_->isActive()) {
                    row.revealAll();
                    scheduleCatchUp();
                }
                row.layout(colWidth_, bp_);
                ++layouts_;
                s.measured = s.known = true;
                if (partAnchor_ && i == anchor && partAnchor_->id == msgs_[i].id) {
                    if (const auto y = row.placeTop({partAnchor_->part, partAnchor_->within})) {
                        offset = *y;
                        top_ = tops_[i] + offset;
                    }
                    partAnchor_.reset();
                }
            }
            // A long answer lays out only its part near the visible area;
            // what it corrects above the anchor moves the anchor with it.
            const qreal shift = row.refine(top_ - ahead - tops_[i], top_ + viewport()->height() + ahead - tops_[i],
                                           i == anchor ? offset : -1);
            if (i == anchor) offset += shift;
            const qreal h = row.height();
            if (h != s.height) {
                s.height = h;
                firstChanged = std::min(firstChanged, size_t(i));
            }
        }
        if (firstChanged == slots_.size()) break;
        rebuildTops(firstChanged);
        if (atEnd)
            top_ = maxTop();
        else if (anchor >= 0)
            top_ = std::clamp<qreal>(tops_[anchor] + offset, 0, maxTop());
    }
    top_ = std::clamp<qreal>(top_, 0, maxTop());
    partAnchor_.reset();
    inLayout_ = false;
    evict();
    updateScrollBar();
}

void Transcript::settle() {
    ensureLaidOut();
    updateJump();
}

void Transcript::evict() {
    if (rows_.size() <= kKeepRows) return;
    const auto [a, b] = visibleRange(viewport()->height() * 2);
    std::vector<std::pair<int, QString>> far;
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        const int i = index_.value(it.key(), -1);
        if (i >= a && i < b) continue;
        MessageRow& row = **it;
        if (row.revealing() || row.message().streaming || it.key() == selecting_ || it.key() == pressed_ ||
            it.key() == hovered_)
            continue;
        far.emplace_back(i < a ? a - i : i - b, it.key());
    }
    std::sort(far.begin(), far.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    for (const auto& [d, id] : far) {
        if (rows_.size() <= kKeepRows * 3 / 4) break;
        graveyard_.push_back(rows_.take(id));
    }
    if (!graveyard_.empty()) QTimer::singleShot(0, this, [this] { graveyard_.clear(); });
}

bool Transcript::keepingPlace() const {
    for (const auto& row : rows_)
        if (row->keepsPlace()) return true;
    return false;
}

void Transcript::relayoutRow(const QString& id) {
    const int i = index_.value(id, -1);
    auto it = rows_.find(id);
    if (i < 0 || it == rows_.end()) return;
    // A step the user unfolds grows below its own header, which stays put.
    const bool atEnd = distance() <= 0.5 && !(*it)->keepsPlace();
    int anchor = -1;
    qreal offset = 0;
    if (!atEnd) {
        anchor = visibleRange(0).first;
        if (anchor > i || anchor >= int(slots_.size()))
            anchor = -1;  // rows below the anchor do not move it
        else
            offset = top_ - tops_[anchor];
    }
    const qreal h = (*it)->layout(colWidth_, bp_);
    ++layouts_;
    slots_[i].measured = slots_[i].known = true;
    if (h != slots_[i].height) {
        slots_[i].height = h;
        rebuildTops(size_t(i));
        if (atEnd)
            top_ = maxTop();
        else if (anchor >= 0)
            top_ = std::clamp<qreal>(tops_[anchor] + offset, 0, maxTop());
        else
            top_ = std::clamp<qreal>(top_, 0, maxTop());
        ensureLaidOut();
    } else if ((*it)->waitingLayout()) {
        ensureLaidOut();  // the part of a long text in view may still wait
    }
}

MessageRow* Transcript::row(const QString& id) const {
    auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->get();
}

int Transcript::laidOutRows() const {
    return int(rows_.size());
}

qreal Transcript::rowTop(const QString& id) const {
    const int i = index_.value(id, -1);
    return i < 0 ? -1 : tops_[i];
}

std::vector<Transcript::VisibleButton> Transcript::rowButtons() const {
    std::vector<VisibleButton> out;
    const auto [a, b] = visibleRange(0);
    const qreal left = columnLeft();
    for (int i = a; i < b; ++i) {
        auto it = rows_.find(msgs_[i].id);
        if (it == rows_.end()) continue;
        const QPointF origin(left, tops_[i] - top_);
        for (const MessageRow::ButtonRef& ref : (*it)->buttons())
            out.push_back({msgs_[i].id, ref.key, ref.label, ref.rect.translated(origin).toAlignedRect(), ref.pressable,
                           ref.enabled});
    }
    return out;
}

std::vector<Transcript::VisibleButton> Transcript::visibleButtons() const {
    std::vector<VisibleButton> out = rowButtons();
    const QRect view = viewport()->rect();
    std::erase_if(out, [&](const VisibleButton& b) { return !b.rect.intersects(view); });
    return out;
}

bool Transcript::pressButton(const QString& row, const QString& key) {
    auto it = rows_.find(row);
    if (it == rows_.end()) return false;
    std::shared_ptr<MessageRow> keep = *it;  // the click may drop the row
    for (const MessageRow::ButtonRef& ref : keep->buttons()) {
        if (ref.key != key || !ref.pressable) continue;
        if (keep->pressTarget(key)) relayoutRow(row);
        viewport()->update();
        return true;
    }
    return false;
}

// ---- Scrolling ------------------------------------------------------------------

void Transcript::setTop(qreal top) {
    top = std::clamp<qreal>(top, 0, maxTop());
    if (top == top_) return;
    top_ = top;
    ensureLaidOut();
    updateScrollBar();
    updateJump();
    viewport()->update();
}

void Transcript::setScrollTop(qreal top) {
    scrollAnim_.set(0);
    setTop(top);
}

void Transcript::scrollToBottom(double seconds) {
    if (seconds <= 0 || AnimClock::instant() || !isVisible()) {
        // A running animation keeps heading for the end from here.
        scrollFrom_ = maxTop();
        setTop(maxTop());
        if (!scrollAnim_.isRunning()) updateJump();
        return;
    }
    scrollFrom_ = top_;
    scrollAnim_.set(0);
    scrollAnim_.to(1, seconds, Curve::standard());
}

void Transcript::updateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    settingBar_ = true;
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setRange(0, int(std::ceil(maxTop())));
    bar->setValue(top_ >= maxTop() - 0.01 ? bar->maximum() : int(std::lround(top_)));
    settingBar_ = false;
}

void Transcript::scrollContentsBy(int, int) {
    if (settingBar_) return;
    scrollAnim_.set(0);
    const qreal v = verticalScrollBar()->value();
    // The bar counts whole pixels; the end of the range means the very end.
    setTop(v >= verticalScrollBar()->maximum() ? maxTop() : v);
}

bool Transcript::jumpShown() const {
    return jump_->shown();
}

void Transcript::updateJump() {
    jump_->setShown(distance() > kFollowText);
    placeJump();
}

void Transcript::placeJump() {
    const QRect vp = viewport()->geometry();
    const int m = TranscriptJumpButton::margin();
    const int x = vp.left() + (vp.width() - int(TranscriptJumpButton::kSide)) / 2 - m;
    const int y = vp.bottom() + 1 - int(TranscriptJumpButton::kBottomGap) - int(TranscriptJumpButton::kSide) - m;
    jump_->move(x, y);
    jump_->raise();
}

// ---- Reveal ---------------------------------------------------------------------

bool Transcript::revealing() const {
    for (const auto& row : rows_)
        if (row->revealing()) return true;
    return false;
}

void Transcript::revealTick(int ticks) {
    // Usually one answer, the last message. However many ticks a late frame
    // catches up, each answer is laid out, scrolled and painted once.
    std::vector<QString> grown;
    for (auto it = rows_.begin(); it != rows_.end(); ++it)
        if ((*it)->revealing() && (*it)->revealTick(ticks)) grown.push_back(it.key());
    if (grown.empty()) return;
    for (const QString& id : grown) {
        // The typing keeps an end that was in view in view; a reader who
        // scrolled away stays there until the next piece arrives near the
        // end or the button is pressed.
        const bool atEnd = distance() <= 0.5;
        relayoutRow(id);
        const bool isLast = !msgs_.isEmpty() && msgs_.last().id == id;
        if (isLast && atEnd) scrollToBottom(0);
    }
    updateScrollBar();
    updateJump();
    viewport()->update();
}

void Transcript::catchUpReveals() {
    // With motion reduced, an answer shows whatever has arrived at once, up
    // to a frame's bound. Behind already: the next turn shows the next
    // piece, not every change.
    if (!catchUp_->isActive())
        for (const auto& row : rows_) row->revealAll();
    for (auto it = rows_.begin(); it != rows_.end(); ++it)
        if ((*it)->needsLayout(colWidth_, bp_)) relayoutRow(it.key());
    scheduleCatchUp();
}

void Transcript::scheduleCatchUp() {
    // Shown at once is shown a bounded piece a turn: all of a real stream,
    // while one that pours faster than it is read never holds the window.
    bool behind = false;
    for (const auto& row : rows_) behind = behind || row->revealBehind();
    if (behind && AnimClock::instant() && isVisible()) {
        if (!catchUp_->isActive()) catchUp_->start();
    } else {
        catchUp_->stop();
    }
}

void Transcript::startRevealClock() {
    const bool want = revealing() && isVisible() && !AnimClock::instant();
    if (want && !revealClock_.isRunning()) {
        lastReveal_ = AnimClock::now();
        revealCarry_ = 0;
        revealClock_.set(0);
        // A motion with no end of its own: the clock calls back every frame
        // until it is stopped.
        revealClock_.to(1, 1e9, Curve::linear());
    } else if (!want && revealClock_.isRunning()) {
        revealClock_.set(0);
    }
}

void Transcript::revealFrame() {
    const double now = AnimClock::now();
    revealCarry_ += now - lastReveal_;
    lastReveal_ = now;
    const double tick = RevealState::kTickMs / 1000.0;
    int steps = 0;
    while (revealCarry_ >= tick && steps < kMaxStepsPerFrame) {
        revealCarry_ -= tick;
        ++steps;
    }
    if (steps == kMaxStepsPerFrame) revealCarry_ = 0;
    if (steps > 0) revealTick(steps);
    if (!revealing() || !isVisible()) QTimer::singleShot(0, this, [this] { startRevealClock(); });
}

// ---- Events ---------------------------------------------------------------------

void Transcript::agentChanged() {
    bool any = false;
    for (auto it = rows_.begin(); it != rows_.end(); ++it)
        if (ToolStepsView* steps = (*it)->steps()) {
            steps->invalidate();
            any = true;
        }
    if (!any) return;
    for (auto it = rows_.begin(); it != rows_.end(); ++it)
        if ((*it)->needsLayout(colWidth_, bp_)) relayoutRow(it.key());
    updateScrollBar();
    viewport()->update();
}

namespace {
// How far beyond its slot a row may draw.
constexpr qreal kPaintReach = 40;
}  // namespace

void Transcript::frameMoving(double t) {
    QRegion dirty;
    const qreal left = columnLeft();
    const auto [a, b] = visibleRange(0);
    for (int i = a; i < b; ++i) {
        auto it = rows_.find(msgs_[i].id);
        if (it == rows_.end()) continue;
        const QPointF origin(left, tops_[i] - top_);
        for (const QRectF& r : (*it)->movingParts(t, lastFrame_)) dirty += r.translated(origin).toAlignedRect();
    }
    lastFrame_ = t;
    dirty &= viewport()->rect();
    if (!dirty.isEmpty()) viewport()->update(dirty);
}

void Transcript::paintEvent(QPaintEvent* e) {
    {
        // Rows that grow by frames (a step unfolding) are laid out again
        // before they are drawn.
        const auto [from, to] = visibleRange(0);
        bool grew = false;
        for (int i = from; i < to; ++i)
            if (auto it = rows_.find(msgs_[i].id); it != rows_.end() && (*it)->needsLayout(colWidth_, bp_)) {
                relayoutRow(msgs_[i].id);
                grew = true;
            }
        if (grew) updateScrollBar();
    }
    QPainter p(viewport());
    const QRectF clip = e->rect();
    p.fillRect(clip, T::bg());
    const qreal left = columnLeft();
    const auto [a, b] = visibleRange(0);
    bool animating = false, busy = false;
    const QString ringRow = hasFocus() && keyboardFocus_ ? keyRow_ : QString();
    for (int i = a; i < b; ++i) {
        auto it = rows_.find(msgs_[i].id);
        if (it == rows_.end()) continue;  // laid out on the next change; never here
        MessageRow& row = **it;
        row.setKeyboardOn(!ringRow.isEmpty() && msgs_[i].id == ringRow);
        // Every message rises into view once, the first time its row is on
        // screen: new ones, those of an opened chat, those scrolled to.
        if (!appeared_.contains(msgs_[i].id)) {
            appeared_.insert(msgs_[i].id);
            row.appear();
        }
        const QPointF origin(left, tops_[i] - top_);
        animating = animating || row.animating();
        busy = busy || row.busySign();
        // A row clear of the repainted part is not drawn: a moving drawing
        // over the transcript (a face in a panel above it) repaints a small
        // part many times a second. What a row draws beyond its slot (its
        // rise into view, its blur, its ring) stays within the reach.
        if (origin.y() - kPaintReach > clip.bottom() || origin.y() + slots_[i].height + kPaintReach < clip.top())
            continue;
        row.paint(p, origin, clip);
    }
    paintKeyRing(p);
    // Under the reduce-motion wish only a busy sign keeps the frames coming:
    // a caret or a face alone stands still and costs nothing.
    frames_->setBusySign(busy);
    frames_->setEnabled(animating);
}

void Transcript::resizeEvent(QResizeEvent* e) {
    // The view has its new height already: the reader was at the end when
    // the end met the bottom of the old one.
    const bool atEnd = !shownOnce_ || distance() + (e->size().height() - e->oldSize().height()) < 0.5;
    QAbstractScrollArea::resizeEvent(e);
    if (atEnd) top_ = maxTop();
    ensureLaidOut();
    if (atEnd) top_ = maxTop();
    updateScrollBar();
    updateJump();
}

void Transcript::showEvent(QShowEvent* e) {
    QAbstractScrollArea::showEvent(e);
    if (!shownOnce_) {
        ensureLaidOut();
        setTop(maxTop());
        shownOnce_ = true;
    }
    startRevealClock();
    scheduleCatchUp();
    updateJump();
}

void Transcript::hideEvent(QHideEvent* e) {
    QAbstractScrollArea::hideEvent(e);
    revealClock_.set(0);
    catchUp_->stop();
}

bool Transcript::event(QEvent* e) {
    if (e->type() == Breakpoints::changeEvent()) {
        ensureLaidOut();
        viewport()->update();
    }
    return QAbstractScrollArea::event(e);
}

}  // namespace tavlen
