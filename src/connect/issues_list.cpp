/*
 * Shows questions in bordered boxes that unfold their answers. The list owns the truth about what
 * is open, as a set of question texts: a click in a box runs its callback, `IssuesList::toggle`
 * changes the set, and the result comes back through `IssueBox::setOpen`. The copy of the state in
 * each box serves its frame colour. Items and boxes are parallel lists, so index i means the same
 * question in both.
 */
#include "connect/issues_list.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "connect/runs_block.h"
#include "design/anim.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/plain_label.h"
#include "design/shell_button.h"
#include "design/t.h"

namespace tavlen {

namespace {

// The question line: the marker "›", turned down while open, and the
// question wrapping beside it.
class IssueHeader : public ShellButton {
public:
    // The question is painted, not held in a label, so the accessible name has to be set by hand
    // for screen readers.
    IssueHeader(const QString& question, QWidget* parent)
        : ShellButton(1, 0, parent), question_(question), turn_(this, 0) {
        setAccessibleName(question);
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    void setOpen(bool open) { turn_.to(open ? 90 : 0, 0.3, Curve::standard()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // Must take off the same marker and gap as `paintEvent`, or the question would wrap
        // differently from its measured height. At 300 points the text gets 300 - (10 + 8) = 282.
        return int(std::ceil(RunsBlock::measure(runs(), qMax(1, w - int(kMarker + IssuesList::kInner)), 0)));
    }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont f = Font::inter(IssuesList::kQuestion);
        const qreal lineH = QFontMetricsF(f).height();
        p.save();
        // Half a line down is the middle of the first line, so the marker stays beside it when the
        // question wraps, and the rotation below turns it about its own centre.
        p.translate(kMarker / 2, lineH / 2);
        p.rotate(turn_.value());
        p.setFont(f);
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(-kMarker / 2, -lineH / 2, kMarker, lineH), Qt::AlignCenter, QStringLiteral("›"));
        p.restore();
        RunsBlock::paint(p, QPointF(kMarker + IssuesList::kInner, 0), width() - kMarker - IssuesList::kInner, runs(),
                         0);
        // The focus ring gives way while the pointer is over the line.
        if (hasFocus() && !hovered()) {
            p.setPen(QPen(T::fg(0.35), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(-4, -3, 4, 3), 6, 6);
        }
    }

private:
    static constexpr qreal kMarker = 10;
    // Built anew for each measure and paint, so both use the same font and text. The colour goes
    // in as the function `T::fg`, which is called at layout time.
    QList<RunsBlock::Run> runs() const {
        return {{question_, Font::inter(IssuesList::kQuestion, QFont::Medium), T::fg}};
    }
    QString question_;
    Anim turn_;
};

// One question with its answer. It never opens itself: a click just calls `toggle_`, and the owner
// answers with `setOpen`.
class IssueBox : public QWidget {
public:
    IssueBox(const QString& question, const QString& answer, std::function<void()> toggle, QWidget* parent)
        : QWidget(parent), toggle_(std::move(toggle)) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(int(IssuesList::kPadX), int(IssuesList::kPadY), int(IssuesList::kPadX),
                                int(IssuesList::kPadY));
        // The layout leaves out a hidden widget together with its spacing, so the 8 points appear
        // with the answer only.
        col->setSpacing(int(IssuesList::kInner));
        header_ = new IssueHeader(question, this);
        col->addWidget(header_);
        answer_ = new PlainLabel(answer, Font::inter(IssuesList::kAnswer), T::muted, true, this);
        answer_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Sets the answer in from the question's marker.
        answer_->setContentsMargins(int(IssuesList::kIndent), 0, 0, 0);
        answer_->hide();
        col->addWidget(answer_);
        header_->setAction([this] { toggle_(); });
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // Call it through `IssuesList::toggle`; a direct call would leave the list's set, and so
    // `isOpen`, behind what the box shows.
    void setOpen(bool open) {
        open_ = open;
        answer_->setVisible(open);
        header_->setOpen(open);
        update();
    }
    IssueHeader* header() const { return header_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(T::bg());
        p.setPen(QPen(open_ ? T::line2() : T::line(), 1));
        p.drawRoundedRect(r, IssuesList::kRadius - 0.5, IssuesList::kRadius - 0.5);
    }
    // The padding around the question and answer is part of the box too.
    void mouseReleaseEvent(QMouseEvent*) override { toggle_(); }
    // Accepting the press keeps it from travelling on to the parent widget.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }

private:
    std::function<void()> toggle_;
    IssueHeader* header_;
    PlainLabel* answer_;
    bool open_ = false;
};

}  // namespace

IssuesList::IssuesList(QList<std::pair<QString, QString>> items, QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(int(kGap));
    for (const auto& [q, a] : items_) {
        // The callback keeps its own copy of the text and names its box by it, not by index.
        const QString question = q;
        auto* box = new IssueBox(
            q, a, [this, question] { toggle(question); }, this);
        col->addWidget(box);
        boxes_.append(box);
    }
}

void IssuesList::toggle(const QString& question) {
    // `remove` tells whether the question was in the set: if so it is now closed, if not it is
    // added. The first call for a question therefore opens it and the second closes it.
    if (!open_.remove(question)) open_.insert(question);
    // The loop doesn't stop at the first match, so items with equal question text share one state
    // and change together.
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].first == question) static_cast<IssueBox*>(boxes_[i])->setOpen(open_.contains(question));
}

// An index outside the list gives null. The cast holds because the constructor puts nothing but
// `IssueBox` objects into `boxes_`.
QWidget* IssuesList::header(int i) const {
    return i >= 0 && i < boxes_.size() ? static_cast<IssueBox*>(boxes_[i])->header() : nullptr;
}

}  // namespace tavlen
