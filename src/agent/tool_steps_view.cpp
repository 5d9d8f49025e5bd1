/*
 * Lays out, paints and handles the pointer for a list of tool steps drawn inside a host widget.
 * set() stores the steps with a key for each, layout() turns them into rows with geometry, and
 * painting, hit tests, targets and spoken text read those rows. A row points into the step list by
 * index, so layout() has to follow set() before the rows are used again. Open state and scroll
 * offsets are kept by key outside the rows, so they survive a new layout. Motions are animation
 * values that layout() reads, which is why it must run again while one is under way.
 */
#include "agent/tool_steps_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "agent/diff_view.h"
#include "agent/proposal_card.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/md_text_flow.h"
#include "design/spinner_paint.h"
#include "design/t.h"
#include "design/theme.h"
#include "model/graphemes.h"
#include "model/repeat_keys.h"
#include "service/translation.h"

namespace tavlen {

// What layout() works out for one shown step. A row is carried over to the next layout by its key,
// so the text flow, the cut diff and the card are not rebuilt each time.
struct ToolStepsView::Row {
    int step = -1;   // index into steps_
    // Filled from keys_, not from the step itself, so steps that share an id still have rows of
    // their own.
    QString id;      // the step's id
    qreal top = 0;   // where the row starts
    qreal full = 0;  // its height at full reveal
    // Stays at 1 except while the list unfolds, when it scales both the height and the opacity of
    // the rows growing in.
    qreal reveal = 1;
    QRectF header;       // relative to the list
    QRectF box;          // the unfolded box at full size; empty while closed
    qreal boxShown = 0;  // how much of gap + box shows
    // The output box.
    std::unique_ptr<MdTextFlow> flow;
    QString source;  // what the flow holds
    // The theme the flow was made under; a switch of theme makes a new flow.
    bool dark = true;
    qreal contentHeight = 0;
    // The diff: kept lines cut for drawing, and its counts.
    QString diffOf;
    std::unique_ptr<DiffView::Block> block;
    // Kept apart from diffOf because the header shows the counts while the box is still closed and
    // no block has been built.
    QString statOf;
    DiffText::Stat stat;
    // The proposal card of a finished "propose_commit" step.
    std::unique_ptr<ProposalCard> card;
    QPointF cardAt;

    qreal shownHeight() const { return full * reveal; }
};

namespace {
constexpr Color kRowTint{0x111111, 0xF2F2F3, 0.03, 0.03};

// An output that is present but empty counts too: such a row gets a chevron and opens.
bool hasDetail(const ToolStep& s) {
    return s.diff.has_value() || s.output.has_value();
}

bool carriesCard(const ToolStep& s) {
    return s.name == u"propose_commit" && s.status == ToolStep::Status::done;
}

// Same text: the same shared buffer is the usual case and costs nothing.
bool sameDiff(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}
}  // namespace

ToolStepsView::ToolStepsView(QWidget* host) : host_(host) {}

// Defined here, where Row is complete, since destroying a unique_ptr to it needs the full type.
ToolStepsView::~ToolStepsView() = default;

QString ToolStepsView::moreText(int hidden) {
    return QStringLiteral("Ещё ") + LN("{n} step|{n} steps", hidden);
}

ToolStepsView::Info ToolStepsView::info(const QString& name) {
    if (name == u"list_files") return {Ph::folderOpen, QStringLiteral("Смотрит файлы")};
    if (name == u"read_file") return {Ph::fileText, QStringLiteral("Читает")};
    if (name == u"write_file") return {Ph::filePlus, QStringLiteral("Пишет")};
    if (name == u"edit_file") return {Ph::pencilSimple, QStringLiteral("Правит")};
    if (name == u"delete_file") return {Ph::trash, QStringLiteral("Удаляет")};
    if (name == u"search_files") return {Ph::magnifyingGlass, QStringLiteral("Ищет")};
    if (name == u"run_command") return {Ph::terminalWindow, QStringLiteral("Команда")};
    if (name == u"propose_commit") return {Ph::gitCommit, QStringLiteral("Коммит")};
    // An unknown tool is still shown, under its raw name.
    return {Ph::wrench, name};
}

std::pair<int, int> ToolStepsView::diffStat(const QString& diff) {
    const DiffText::Stat s = DiffText::stat(diff);
    return {s.added, s.removed};
}

void ToolStepsView::set(const QList<ToolStep>& steps, bool streaming) {
    steps_ = steps;
    streaming_ = streaming;
    // Ids come from the model and the stored chat and may repeat: each step
    // gets a key of its own, so a repeated one is a row of its own with its
    // own open state and scroll.
    QStringList ids;
    ids.reserve(steps_.size());
    for (const ToolStep& s : steps_) ids << s.id;
    // keys_ runs parallel to steps_. The open set and the scroll maps are keyed by it and are not
    // cleared here, so a box the user opened stays open while further steps stream in.
    keys_ = RepeatKeys::of(ids);
}

// The list never folds while it streams. Pressing "more" sets expanded_, and nothing here sets it
// back, so an unfolded list stays so.
bool ToolStepsView::folded() const {
    return !streaming_ && !expanded_ && steps_.size() >= kFoldFrom;
}

QList<QString> ToolStepsView::shownIds() const {
    QList<QString> out;
    // With four rows kept, ten steps start at index 6 and the button speaks of 6 more. kFoldFrom
    // must not be below kFoldedRows, or this index would turn negative.
    const int from = folded() ? int(steps_.size()) - kFoldedRows : 0;
    for (int i = from; i < steps_.size(); ++i) out << keys_[i];
    return out;
}

// Covers what changes with time but keeps its place: spinners and a card's own animation. It goes
// over all steps, so a running one counts even if it has no row.
bool ToolStepsView::animating() const {
    for (const ToolStep& s : steps_)
        if (s.status == ToolStep::Status::running) return true;
    for (const auto& r : rows_)
        if (r->card && r->card->animating()) return true;
    return false;
}

// Covers motions that change row heights, which need a new layout for each frame and not just a
// repaint.
bool ToolStepsView::moving() const {
    if (expand_ && expand_->isRunning()) return true;
    for (const auto& [id, a] : unfolds_)
        if (a->isRunning()) return true;
    return false;
}

bool ToolStepsView::needsLayout() const {
    // A motion's last frame lands without a layout of its own: the rows laid
    // out in flight are laid out once more at rest.
    return stale_ || laidMoving_ || moving();
}

bool ToolStepsView::keepsPlace() const {
    // Every motion of the list starts from a press of the user's.
    return toggled_ || laidMoving_ || moving();
}

// A step toggled before is read from its animation, held within 0 and 1; one never toggled has no
// animation and is simply open or closed.
qreal ToolStepsView::openness(const QString& id) const {
    if (auto it = unfolds_.find(id); it != unfolds_.end()) return std::clamp<qreal>(it->second->value(), 0, 1);
    return open_.contains(id) ? 1 : 0;
}

// A new animation starts from the resting state in open_, so this must be called before open_
// changes. For a closed step it starts at 0; were the key inserted first, it would start at 1 and
// the box would jump open.
Anim& ToolStepsView::unfold(const QString& id) {
    auto& slot = unfolds_[id];
    if (!slot) slot = std::make_unique<Anim>(host_, open_.contains(id) ? 1 : 0);
    return *slot;
}

// Gives null for a step that is folded away or not laid out yet; callers have to test for it.
const ToolStepsView::Row* ToolStepsView::rowOf(const QString& id) const {
    for (const auto& r : rows_)
        if (r->id == id) return r.get();
    return nullptr;
}

// Expects a step with a diff or an output, as layout() ensures through hasDetail(); the output is
// dereferenced unchecked. The diff goes first when a step has both.
void ToolStepsView::layoutBox(Row& row) const {
    const ToolStep& s = steps_[row.step];
    if (s.diff) {
        // The cut lines do not depend on the width, so a resize reuses the block and only another
        // diff text replaces it.
        if (!row.block || !sameDiff(row.diffOf, *s.diff)) {
            row.diffOf = *s.diff;
            row.block = std::make_unique<DiffView::Block>(DiffView::block(DiffText::kept(*s.diff), kDiffLines));
        }
        row.contentHeight = DiffView::height(*row.block);
        return;
    }
    // The comparison is made on the cut text, so an output that grows beyond the cut keeps its
    // flow.
    const QString source = Graphemes::prefix(*s.output, kOutputChars);
    const bool dark = Theme::dark();
    // Keeps the width positive when the list is narrower than the two paddings.
    const qreal textWidth = std::max<qreal>(1, width_ - 2 * kBoxPadding);
    if (!row.flow || row.source != source || row.dark != dark) {
        row.flow = std::make_unique<MdTextFlow>();
        row.source = source;
        row.dark = dark;
    }
    // Runs on a reused flow as well, because the width may have changed. The padding is counted in
    // here, and the scroll limits rely on that.
    row.contentHeight = row.flow->layout(source, Font::mono(kBoxTextSize), {}, textWidth, 0) + 2 * kBoxPadding;
}

// Rebuilds the rows for this width from the top down with a running y and returns the total
// height. Heights already include the state of each motion, so a layout per frame carries
// everything below a moving row along.
qreal ToolStepsView::layout(qreal width) {
    width_ = width;
    stale_ = false;
    // Remembers that this layout caught a motion midway, so that needsLayout() asks for one more
    // when the motion has ended.
    laidMoving_ = moving();
    toggled_ = false;
    // Keep the laid-out boxes of steps still shown.
    std::map<QString, std::unique_ptr<Row>> old;
    // Rows that no step claims below are destroyed with this map at the end, along with their
    // flow, block and card.
    for (auto& r : rows_) old[r->id] = std::move(r);
    rows_.clear();
    qreal y = 0;
    more_ = QRectF();
    const bool isFolded = folded();
    const int total = int(steps_.size());
    // While the list unfolds, the rows that were hidden grow in above the
    // last four and the button gives way.
    const qreal grow = expand_ && expand_->isRunning() ? std::clamp<qreal>(expand_->value(), 0, 1) : 1;
    const QFontMetricsF mm(Font::inter(kMoreSize));
    const qreal moreH = mm.height() + 2 * kMorePadding;
    if (isFolded) {
        const QString text = moreText(total - kFoldedRows);
        more_ = QRectF(0, 0, kIconSize + kMoreGap + mm.horizontalAdvance(text), moreH);
        y = moreH + kSpacing;
    } else if (grow < 1) {
        // The space of the vanished button shrinks as the rows grow: at 0.25, three quarters of
        // its height and gap are still left above them.
        y = (moreH + kSpacing) * (1 - grow);
    }
    const int from = isFolded ? total - kFoldedRows : 0;
    for (int i = from; i < total; ++i) {
        const ToolStep& s = steps_[i];
        std::unique_ptr<Row> row;
        const QString& key = keys_[i];
        // The second test skips an entry whose row has already been moved out.
        if (auto it = old.find(key); it != old.end() && it->second)
            row = std::move(it->second);
        else
            row = std::make_unique<Row>();
        row->step = i;
        row->id = key;
        row->top = y;
        // Just the rows that were hidden grow. Of ten steps with four kept, 0 to 5 are scaled and
        // 6 to 9 stand at full height.
        row->reveal = grow < 1 && i < total - kFoldedRows ? grow : 1;
        row->header = QRectF(0, y, width, kRowHeight);
        qreal h = kRowHeight;
        row->box = QRectF();
        row->boxShown = 0;
        if (s.diff && !sameDiff(row->statOf, *s.diff)) {
            row->statOf = *s.diff;
            row->stat = DiffText::stat(*s.diff);
        }
        const qreal u = hasDetail(s) ? openness(key) : 0;
        // A closed box is not laid out, so a long output costs nothing until it is opened.
        if (u > 0) {
            layoutBox(*row);
            // A diff takes its full height and scrolls sideways; an output is capped and scrolls
            // up and down.
            const qreal bh = s.diff ? row->contentHeight : std::min(kBoxMaxHeight, row->contentHeight);
            row->box = QRectF(0, y + kRowHeight + kBoxGap, width, bh);
            // The box keeps its full size and painting cuts it to this height. With a gap of 8 and
            // a box of 200, an openness of 0.25 shows 52.
            row->boxShown = (kBoxGap + bh) * u;
            h += row->boxShown;
            if (!s.diff) {
                // Keep the box's scroll inside its content.
                qreal& sc = boxScroll_[key];
                // With content of 500 in a box of 200 the offset runs from 0 to 300; if the
                // content shrinks to 350, an offset of 300 is pulled back to 150.
                sc = std::clamp<qreal>(sc, 0, std::max<qreal>(0, row->contentHeight - bh));
            } else {
                qreal& sx = diffScroll_[key];
                sx = std::clamp<qreal>(sx, 0, DiffView::maxScroll(*row->block, width));
            }
        }
        if (carriesCard(s) && store_) {
            if (!row->card) row->card = std::make_unique<ProposalCard>(store_);
            // A height of 0 means the card has nothing to show: it takes no room and no gap, but
            // the object is kept for the next layout.
            const qreal ch = row->card->layout(width);
            if (ch > 0) {
                row->cardAt = QPointF(0, y + h + kBoxGap);
                h += kBoxGap + ch;
            }
        } else {
            row->card.reset();
        }
        // full is the height at rest, while y moves on by the revealed part alone.
        row->full = h;
        y += row->shownHeight();
        rows_.push_back(std::move(row));
        // The gap is scaled like the row above it. At grow 0 the hidden rows and their gaps add
        // nothing, so the first frame of the unfolding is exactly as high as the folded list and
        // nothing jumps.
        if (i + 1 < total) y += kSpacing * (grow < 1 && i < total - kFoldedRows ? grow : 1);
    }
    height_ = y;
    return height_;
}

// Draws from the last layout; seconds drives the spinners and the cards.
void ToolStepsView::paint(QPainter& p, const QPointF& origin, const QRectF& clip, double seconds) const {
    const bool dark = Theme::dark();
    p.save();
    p.translate(origin);
    // A null clip means that no row is skipped; otherwise the clip is moved into the list's own
    // coordinates, in which the rows are kept.
    const QRectF local = clip.isNull() ? QRectF() : clip.translated(-origin);
    p.setRenderHint(QPainter::Antialiasing);
    if (!more_.isNull()) {
        const QRectF icon(more_.left(), more_.center().y() - kIconSize / 2, kIconSize, kIconSize);
        Icon::paint(p, icon, Ph::listChecks, PhWeight::regular, T::muted());
        p.setFont(Font::inter(kMoreSize));
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(icon.right() + kMoreGap, more_.top(), more_.width(), more_.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, moreText(int(steps_.size()) - kFoldedRows));
    }
    for (const auto& row : rows_) {
        const qreal shown = row->shownHeight();
        if (!local.isNull() && (row->top > local.bottom() || row->top + shown < local.top())) continue;
        if (shown <= 0) continue;
        const ToolStep& s = steps_[row->step];
        p.save();
        // Cuts the row at its revealed height, so that its content does not spill over the next
        // row while it grows in.
        p.setClipRect(QRectF(0, row->top, width_, shown), Qt::IntersectClip);
        if (row->reveal < 1) p.setOpacity(row->reveal);
        const bool hovered = hover_ == row->id;
        const bool open = open_.contains(row->id);
        const QRectF h = row->header;
        QPainterPath bg;
        bg.addRoundedRect(h, kRowRadius, kRowRadius);
        p.fillPath(bg, hovered ? T::accent.resolve(dark) : kRowTint.resolve(dark));
        // x moves right as the mark, verb, label and counts are placed, while trailing moves left
        // from the far edge. Each piece has to fit in what is left between the two.
        qreal x = h.left() + kRowPadding;
        const qreal cy = h.center().y();
        const QRectF mark(x + (kMarkWidth - kIconSize) / 2, cy - kIconSize / 2, kIconSize, kIconSize);
        const Info inf = info(s.name);
        switch (s.status) {
            case ToolStep::Status::running:
                SpinnerPaint::paint(p, mark, T::muted(), seconds);
                break;
            case ToolStep::Status::done:
                Icon::paint(p, mark, inf.icon, PhWeight::regular, T::muted());
                break;
            case ToolStep::Status::error:
                Icon::paint(p, mark, Ph::warningCircle, PhWeight::regular, T::danger());
                break;
        }
        x += kMarkWidth + kRowGap;
        // What the trailing side needs: the counts and the chevron.
        qreal trailing = h.right() - kRowPadding;
        const bool detail = hasDetail(s);
        if (detail) {
            const QRectF chev(trailing - kChevronSize, cy - kChevronSize / 2, kChevronSize, kChevronSize);
            p.save();
            // Multiplied by the current opacity, so that the chevron of a row still fading in
            // fades along with it.
            p.setOpacity(p.opacity() * (hovered || open ? 1.0 : 0.5));
            Icon::paint(p, chev, open ? Ph::caretDown : Ph::caretRight, PhWeight::regular, T::muted());
            p.restore();
            trailing = chev.left() - kRowGap;
        }
        const QFont verbFont = Font::inter(kVerbSize, QFont::Medium);
        const QFont monoFont = Font::mono(kLabelSize);
        const QFont countFont = Font::mono(kCountSize);
        QString plus, minus;
        qreal countsWidth = 0;
        if (s.diff && row->stat.added + row->stat.removed > 0) {
            plus = QStringLiteral("+%1").arg(row->stat.added);
            minus = QStringLiteral("\u2212%1").arg(row->stat.removed);
            const QFontMetricsF fm(countFont);
            countsWidth = fm.horizontalAdvance(plus) + kRowGap + fm.horizontalAdvance(minus);
        }
        const QFontMetricsF vm(verbFont);
        const qreal verbW = std::min(vm.horizontalAdvance(inf.verb), std::max<qreal>(0, trailing - x));
        p.setFont(verbFont);
        p.setPen(T::fg());
        DrawnText::line(p, QRectF(x, h.top(), verbW + 1, h.height()), Qt::AlignVCenter | Qt::AlignLeft, inf.verb);
        x += verbW + kRowGap;
        if (s.label && !s.label->isEmpty()) {
            // The counts' room is set aside first, so the label is shortened before the counts are
            // lost. With trailing at 300, x at 100, counts of 50 and a gap of 8, the label gets
            // 142.
            const qreal room = trailing - x - (countsWidth > 0 ? countsWidth + kRowGap : 0);
            if (room > 8) {
                const QFontMetricsF lm(monoFont);
                QString one = *s.label;
                // The label is drawn as one line, so the breaks of a multi-line command become
                // spaces.
                one.replace(u'\n', u' ');
                p.setFont(monoFont);
                p.setPen(T::muted());
                // A path or a command: its middle goes first.
                x += DrawnText::line(p, QRectF(x, h.top(), room, h.height()), Qt::AlignVCenter | Qt::AlignLeft, one,
                                     TextFit::elide, Qt::ElideMiddle) +
                     kRowGap;
            } else {
                PaintLog::drop(p, QRectF(x, h.top(), std::max<qreal>(0, room), h.height()), *s.label);
            }
        }
        // The half unit of slack keeps a rounding difference in the measured widths from dropping
        // counts that just fit.
        if (countsWidth > 0 && x + countsWidth <= trailing + 0.5) {
            const QFontMetricsF fm(countFont);
            p.setFont(countFont);
            p.setPen(T::success());
            DrawnText::line(p, QRectF(x, h.top(), fm.horizontalAdvance(plus) + 1, h.height()),
                            Qt::AlignVCenter | Qt::AlignLeft, plus);
            x += fm.horizontalAdvance(plus) + kRowGap;
            p.setPen(T::danger());
            DrawnText::line(p, QRectF(x, h.top(), fm.horizontalAdvance(minus) + 1, h.height()),
                            Qt::AlignVCenter | Qt::AlignLeft, minus);
        } else if (countsWidth > 0) {
            PaintLog::drop(p, QRectF(x, h.top(), countsWidth, h.height()), plus + QLatin1Char(' ') + minus);
        }
        if (!row->box.isNull() && row->boxShown > 0) {
            p.save();
            // Starts at the header's bottom and so includes the gap, just as boxShown does. The
            // box is uncovered from the top, not squeezed.
            p.setClipRect(QRectF(0, h.bottom(), width_, row->boxShown), Qt::IntersectClip);
            if (s.diff && row->block) {
                DiffView::paint(p, row->box, *row->block, diffScroll_.value(row->id), local);
            } else if (row->flow) {
                QPainterPath box;
                box.addRoundedRect(row->box, kBoxRadius, kBoxRadius);
                p.fillPath(box, T::card());
                // Without this clip, scrolled text would run over the padding's edge and the
                // rounded corners.
                p.setClipPath(box, Qt::IntersectClip);
                const qreal sc = boxScroll_.value(row->id);
                p.setPen(T::muted());
                // Scrolling lifts the text's start: an offset of 30 draws it 30 higher behind the
                // same clip.
                const QPointF at = row->box.topLeft() + QPointF(kBoxPadding, kBoxPadding - sc);
                row->flow->draw(&p, at, row->box);
            }
            p.restore();
        }
        if (row->card && row->card->height() > 0) row->card->paint(p, row->cardAt, seconds);
        p.restore();
    }
    p.restore();
}

// Returns an index into rows_, not into the steps, or -1. Rows still growing in do not react to
// the pointer.
int ToolStepsView::rowAt(const QPointF& local) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i]->reveal >= 1 && rows_[i]->header.contains(local)) return int(i);
    return -1;
}

int ToolStepsView::moreButtonAt(const QPointF& local) const {
    return !more_.isNull() && more_.contains(local) ? 1 : 0;
}

QRectF ToolStepsView::headerRect(const QString& id) const {
    const Row* r = rowOf(id);
    return r ? r->header : QRectF();
}

// Gives the box at its full size even while just a part of it is uncovered.
QRectF ToolStepsView::boxRect(const QString& id) const {
    const Row* r = rowOf(id);
    return r && r->boxShown > 0 ? r->box : QRectF();
}

bool ToolStepsView::showsCard(const QString& id) const {
    const Row* r = rowOf(id);
    return r && r->card && r->card->height() > 0;
}

// Builds what a screen reader says from the row's parts: an edit_file step on src/a.cpp with 3
// lines added and 1 removed gives "Правит src/a.cpp +3 −1".
QString ToolStepsView::spokenStep(const QString& id) const {
    const Row* r = rowOf(id);
    if (!r) return {};
    const ToolStep& s = steps_[r->step];
    QStringList parts{info(s.name).verb};
    if (s.label && !s.label->trimmed().isEmpty()) parts << s.label->simplified();
    if (s.diff && r->stat.added + r->stat.removed > 0)
        parts << QStringLiteral("+%1 \u2212%2").arg(r->stat.added).arg(r->stat.removed);
    if (s.status == ToolStep::Status::error) parts << L("failed");
    return parts.join(QLatin1Char(' '));
}

// Lists what the keyboard and a screen reader can reach, in reading order: the button, then for
// each row its header, box, card and the card's buttons. The prefix before the key tells targets
// of one step apart.
std::vector<ToolStepsView::Target> ToolStepsView::targets() const {
    std::vector<Target> out;
    if (!more_.isNull()) out.push_back({QStringLiteral("more"), moreText(int(steps_.size()) - kFoldedRows), more_});
    // The rows that grow in while the list unfolds are targets already: the
    // keyboard that pressed "more" goes on to the first of them.
    for (const auto& r : rows_) {
        const ToolStep& s = steps_[r->step];
        out.push_back({QStringLiteral("step:") + r->id, spokenStep(r->id), r->header, hasDetail(s)});
        // The box becomes a target once it is fully open; during the motion boxShown is still
        // below this sum.
        if (!r->box.isNull() && r->boxShown >= kBoxGap + r->box.height()) {
            QString text;
            if (s.diff && r->block) {
                text = r->block->shown.join(QLatin1Char('\n'));
                if (r->block->hidden > 0) text += QLatin1Char('\n') + DiffView::notice(r->block->hidden);
            } else if (s.output) {
                text = Graphemes::prefix(*s.output, kOutputChars);
            }
            if (!text.isEmpty()) out.push_back({QStringLiteral("box:") + r->id, text, r->box, false});
        }
        if (r->card && r->card->height() > 0) {
            const QRectF card(r->cardAt, QSizeF(width_, r->card->height()));
            out.push_back({QStringLiteral("card:") + r->id, r->card->spoken(), card, false});
            // A blocked accept button stays in the list, with the last value saying that it cannot
            // be used.
            if (!r->card->acceptRect().isNull())
                out.push_back({QStringLiteral("accept:") + r->id, ProposalCard::acceptCaption(),
                               r->card->acceptRect().translated(r->cardAt), true, !r->card->acceptBlocked()});
            if (!r->card->viewRect().isNull())
                out.push_back({QStringLiteral("changes:") + r->id, ProposalCard::viewCaption(),
                               r->card->viewRect().translated(r->cardAt)});
        }
    }
    return out;
}

// The card reports rectangles relative to itself; shifting by cardAt brings them into the list's
// coordinates.
QRectF ToolStepsView::acceptRect(const QString& id) const {
    const Row* r = rowOf(id);
    if (!r || !r->card || r->card->acceptRect().isNull()) return {};
    return r->card->acceptRect().translated(r->cardAt);
}

QRectF ToolStepsView::viewChangesRect(const QString& id) const {
    const Row* r = rowOf(id);
    if (!r || !r->card || r->card->viewRect().isNull()) return {};
    return r->card->viewRect().translated(r->cardAt);
}

// Tests the same places as click(), so the two have to be changed together.
bool ToolStepsView::clickableAt(const QPointF& local) const {
    if (moreButtonAt(local)) return true;
    for (const auto& r : rows_)
        if (r->card && r->card->clickableAt(local - r->cardAt)) return true;
    const int r = rowAt(local);
    return r >= 0 && hasDetail(steps_[rows_[r]->step]);
}

bool ToolStepsView::hoverAt(const QPointF& local) {
    bool changed = false;
    // The card is asked first and the old result joined after it: in the other order, || would
    // skip the remaining cards after the first change, and one the pointer has left would keep its
    // hover.
    for (const auto& r : rows_)
        if (r->card) changed = r->card->hoverAt(local - r->cardAt) || changed;
    const int r = rowAt(local);
    const QString id = r >= 0 ? rows_[r]->id : QString();
    const bool more = moreButtonAt(local);
    if (id == hover_ && more == hoverMore_) return changed;
    hover_ = id;
    hoverMore_ = more;
    return true;
}

bool ToolStepsView::leave() {
    // As in hoverAt(), each card is called even after another has reported a change.
    bool changed = false;
    for (const auto& r : rows_)
        if (r->card) changed = r->card->leave() || changed;
    if (hover_.isEmpty() && !hoverMore_) return changed;
    hover_.clear();
    hoverMore_ = false;
    return true;
}

bool ToolStepsView::click(const QPointF& local) {
    if (moreButtonAt(local)) {
        expanded_ = true;
        toggled_ = true;
        if (!expand_) expand_ = std::make_unique<Anim>(host_, 0);
        // Starts from 0 because expanded_ already makes folded() false: the next layout includes
        // all rows, and it is grow at 0 that keeps the hidden ones closed at first.
        expand_->set(0);
        expand_->to(1, kExpandSeconds, Curve::standard());
        return true;
    }
    // Cards come before headers, and a card that does not take the click lets it go on to the row
    // test.
    for (const auto& r : rows_)
        if (r->card && r->card->click(local - r->cardAt)) return true;
    const int r = rowAt(local);
    if (r < 0) return false;
    const ToolStep& s = steps_[rows_[r]->step];
    if (!hasDetail(s)) return false;
    // The reference points into a row, which holds because nothing in this method rebuilds rows_.
    const QString& key = rows_[r]->id;
    Anim& a = unfold(key);
    toggled_ = true;
    const bool opening = !open_.contains(key);
    if (opening)
        open_.insert(key);
    else
        open_.remove(key);
    a.to(opening ? 1 : 0, kUnfoldSeconds, Curve::standard());
    return true;
}

// Returns true only if an offset moved, so the caller can tell a wheel turn used here from one
// that is still free.
bool ToolStepsView::wheel(const QPointF& local, qreal dx, qreal dy) {
    for (const auto& row : rows_) {
        if (row->box.isNull() || row->boxShown <= 0 || !row->box.contains(local)) continue;
        const ToolStep& s = steps_[row->step];
        if (s.diff && row->block) {
            // A diff takes sideways turns alone; a purely vertical one over it is left unused.
            if (dx == 0) return false;
            qreal& sx = diffScroll_[row->id];
            // With a maximum of 300 and an offset of 280, a dx of -50 ends at 300; the same turn
            // again changes nothing and returns false.
            const qreal next = std::clamp<qreal>(sx - dx, 0, DiffView::maxScroll(*row->block, row->box.width()));
            if (next == sx) return false;
            sx = next;
            return true;
        }
        if (dy == 0) return false;
        const qreal max = std::max<qreal>(0, row->contentHeight - row->box.height());
        qreal& sc = boxScroll_[row->id];
        const qreal next = std::clamp<qreal>(sc - dy, 0, max);
        if (next == sc) return false;
        sc = next;
        return true;
    }
    return false;
}

}  // namespace tavlen
