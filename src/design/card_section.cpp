#include "design/card_section.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "design/breakpoints.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"

namespace tavlen {

namespace {

// The title and, at its far end, the accessory. Where both do not fit one
// line the accessory goes below the title, and a title longer than the
// line wraps: neither is ever cut.
class TitleLine : public QWidget {
public:
    TitleLine(const QString& title, const QFont& font, QWidget* right, QWidget* parent)
        : QWidget(parent), right_(right) {
        title_ = new TextBlock(title, font, T::fg, this);
        if (right_) right_->setParent(this);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        const qreal th = TextBlock::measure(title_->text(), title_->textFont(), qMax(1, w), 0);
        if (!shownRight()) return int(std::ceil(th));
        const qreal rh = right_->sizeHint().height();
        if (oneLine(w)) return int(std::ceil(std::max(th, rh)));
        return int(std::ceil(th + CardSection::kTitleBelow + rh));
    }
    QSize sizeHint() const override {
        const qreal tw = std::ceil(TextBlock::naturalWidth(title_->text(), title_->textFont()));
        const qreal rw = shownRight() ? right_->sizeHint().width() + gaps() : 0;
        const int w = int(tw + rw);
        return QSize(w, heightForWidth(w));
    }
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width())); }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool event(QEvent* e) override {
        // The accessory shown or hidden, or its text changed: lay out anew.
        if (e->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(e);
    }

private:
    bool shownRight() const { return right_ && !right_->isHidden(); }
    static qreal gaps() { return 2 * CardSection::kTitleGap + CardSection::kTitleMinSpacer; }
    bool oneLine(int w) const {
        const qreal tw = TextBlock::naturalWidth(title_->text(), title_->textFont());
        return tw + gaps() + right_->sizeHint().width() <= w;
    }
    void place() {
        const int w = width();
        const int th = int(std::ceil(TextBlock::measure(title_->text(), title_->textFont(), qMax(1, w), 0)));
        if (!shownRight()) {
            title_->setGeometry(0, 0, w, th);
            return;
        }
        const QSize rs = right_->sizeHint();
        if (oneLine(w)) {
            const int h = std::max(th, rs.height());
            title_->setGeometry(0, (h - th) / 2, w - rs.width() - int(gaps()), th);
            right_->setGeometry(w - rs.width(), (h - rs.height()) / 2, rs.width(), rs.height());
        } else {
            title_->setGeometry(0, 0, w, th);
            right_->setGeometry(0, th + int(CardSection::kTitleBelow), std::min(rs.width(), w), rs.height());
        }
    }

    TextBlock* title_;
    QWidget* right_;
};

}  // namespace

CardSection::CardSection(std::optional<QString> title, std::optional<QString> sub, bool first, bool split,
                         QWidget* right, QWidget* parent)
    : QWidget(parent), first_(first), split_(split) {
    head_ = new QWidget(this);
    auto* head = new QVBoxLayout(head_);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(0);
    if (title) {
        QFont f = Font::inter(split ? kTitleSplit : kTitle, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, kTitleTracking);
        head->addWidget(new TitleLine(*title, f, right, head_));
        head->addSpacing(int(kTitleBelow));
    } else if (right) {
        right->hide();  // the accessory belongs to the title line
    }
    if (sub) {
        auto* s = new TextBlock(*sub, Font::inter(split ? kSubSplit : kSub), T::muted, head_);
        s->setLineSpacing(kSubLineGap);
        head->addWidget(s);
        head->addSpacing(int(split ? kSubBelowSplit : kSubBelow));
    }
    if (!title && !sub) head_->hide();

    content_ = new QWidget(this);
    contentCol_ = new QVBoxLayout(content_);
    contentCol_->setContentsMargins(0, 0, 0, 0);
    contentCol_->setSpacing(0);
    contentCol_->setAlignment(Qt::AlignTop);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, first ? 0 : int(kSpace), 0, int(kSpace + kTail));
    outer->setSpacing(0);
    arrangement_ = new QBoxLayout(QBoxLayout::TopToBottom);
    arrangement_->addWidget(head_, 0, Qt::AlignTop);
    arrangement_->addWidget(content_, 1);
    outer->addLayout(arrangement_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    arrange();
}

void CardSection::addWidget(QWidget* w) {
    contentCol_->addWidget(w);
}

bool CardSection::sideBySide() const {
    return split_ && Breakpoints::of(this).width >= Breakpoints::large;
}

void CardSection::arrange() {
    const bool side = sideBySide();
    arrangement_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    arrangement_->setSpacing(side ? int(kSplitGap) : 0);
    if (side)
        head_->setFixedWidth(int(kHeadWidth));
    else {
        head_->setMinimumWidth(0);
        head_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    arrangement_->setAlignment(head_, side ? Qt::AlignTop : Qt::Alignment());
    updateGeometry();
}

bool CardSection::event(QEvent* e) {
    if (e->type() == Breakpoints::changeEvent()) arrange();
    return QWidget::event(e);
}

void CardSection::paintEvent(QPaintEvent*) {
    if (first_) return;
    QPainter p(this);
    p.fillRect(QRectF(0, 0, width(), 1), T::line());
}

}  // namespace tavlen
