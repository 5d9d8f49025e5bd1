/*
 * Draws a box whose title line opens and closes a body widget below it. A click on the header
 * calls `Disclosure::setOpen`, which alone changes the state and passes it on to the body, the
 * caret and the frame. The header measures and paints its text through `RunsBlock` at the same
 * width, so its height matches the wrapped title.
 */
#include "connect/disclosure.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "connect/runs_block.h"
#include "design/anim.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/shell_button.h"
#include "design/t.h"

namespace tavlen {

namespace {

// The title line: a caret that turns, and the title and note as two runs of one wrapping text. It
// holds no open state of its own, only the caret's angle.
class DisclosureHeader : public ShellButton {
public:
    DisclosureHeader(const QString& title, const std::optional<QString>& note, QWidget* parent)
        : ShellButton(1, 0, parent), turn_(this, 0) {
        runs_.append({title, Font::inter(14, QFont::Medium), T::fg});
        if (note) runs_.append({QStringLiteral(" · ") + *note, Font::inter(14), T::muted});
        setAccessibleName(note ? title + QStringLiteral(" · ") + *note : title);
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Lets the layout ask for a height per width, so a title that wraps on a narrow window
        // gets its second line.
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    void setOpen(bool open) { turn_.to(open ? 90 : 0, 0.3, Curve::standard()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // Rounded up, since a height cut to whole points would clip the last line: 33.8 becomes
        // 34. The caret's 12 points are the least.
        return int(std::ceil(qMax(Disclosure::kCaret, RunsBlock::measure(runs_, textWidth(w), 0))));
    }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal textH = RunsBlock::measure(runs_, textWidth(width()), 0);
        const qreal lineH = QFontMetricsF(Font::inter(14)).height();
        // Centres the caret on the first line rather than the whole text: with two lines of 17
        // points it sits at 8.5, not at 17.
        const qreal cy = qMin(textH, lineH) / 2;
        p.save();
        // The origin moves to the caret's centre before the rotation, so the caret turns in place
        // instead of swinging around the corner of the widget.
        p.translate(Disclosure::kCaret / 2, cy);
        p.rotate(turn_.value());
        Icon::paint(p, QRectF(-Disclosure::kCaret / 2, -Disclosure::kCaret / 2, Disclosure::kCaret, Disclosure::kCaret),
                    Ph::caretRight, PhWeight::regular, T::muted());
        p.restore();
        RunsBlock::paint(p, QPointF(Disclosure::kCaret + Disclosure::kGap, 0), textWidth(width()), runs_, 0);
        if (hasFocus() && !hovered()) {
            p.setPen(QPen(T::fg(0.35), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(-4, -3, 4, 3), 6, 6);
        }
    }

private:
    // A header 300 points wide leaves 300 - 12 - 6 = 282 for the text; the floor of 1 covers
    // widths below the caret and gap.
    static qreal textWidth(int w) { return qMax<qreal>(1, w - Disclosure::kCaret - Disclosure::kGap); }
    QList<RunsBlock::Run> runs_;
    Anim turn_;
};

}  // namespace

Disclosure::Disclosure(const QString& title, std::optional<QString> note, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(int(kPadX), int(kPadY), int(kPadX), int(kPadY));
    col->setSpacing(0);
    auto* header = new DisclosureHeader(title, note, this);
    header_ = header;
    col->addWidget(header_);
    body_ = new QWidget(this);
    contentCol_ = new QVBoxLayout(body_);
    // The space above the content belongs to the body, so it goes away with it and a closed box
    // keeps even padding.
    contentCol_->setContentsMargins(0, int(kContentTop), 0, 0);
    contentCol_->setSpacing(0);
    body_->hide();
    col->addWidget(body_);
    header->setAction([this] { setOpen(!open_); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Disclosure::setOpen(bool open) {
    open_ = open;
    body_->setVisible(open);
    // The cast holds because the constructor sets `header_` to a `DisclosureHeader` and nothing
    // changes it later; the header file knows it just as a `QWidget`.
    static_cast<DisclosureHeader*>(header_)->setOpen(open);
    update();
}

void Disclosure::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(T::bg());
    // The frame colour depends on `open_`, which is why `setOpen` asks for a repaint.
    p.setPen(QPen(open_ ? T::line2() : T::line(), 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
}

}  // namespace tavlen
