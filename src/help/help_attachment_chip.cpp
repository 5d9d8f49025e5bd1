/*
 * Shows one attachment as a fixed square with a round remove button over its corner. The
 * constructor takes the id, the name and a decoded preview from the attachment, and painting works
 * from the preview alone. The button hands the id to the caller's callback; the chip does not
 * remove itself, so its owner has to drop it.
 */
#include "help/help_attachment_chip.h"

#include <QPainter>
#include <QPainterPath>

#include "design/icon.h"
#include "design/ph.h"
#include "design/shell_button.h"
#include "design/t.h"

namespace tavlen {

namespace {

// The small round button that takes an attachment off again.
class HelpRemoveButton : public ShellButton {
public:
    HelpRemoveButton(const QString& name, std::function<void()> action, QWidget* parent) : ShellButton(1.0, 0, parent) {
        setAction(std::move(action));
        setAccessibleName(name);
        setToolTip(name);
        setFixedSize(int(HelpAttachmentChip::kRemove), int(HelpAttachmentChip::kRemove));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(T::bg(HelpAttachmentChip::kRemoveFill));
        p.drawEllipse(r);
        const qreal g = HelpAttachmentChip::kRemoveGlyph;
        // The 11 pixel glyph in the 18 pixel button starts at 9 - 5.5 = 3.5 on both axes.
        Icon::paint(p, QRectF(r.center().x() - g / 2, r.center().y() - g / 2, g, g), Ph::x, PhWeight::regular, T::fg());
    }
    QPainterPath focusRingPath() const override {
        QPainterPath path;
        // An ellipse, so that the ring follows the drawn circle and not the widget's square.
        path.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        return path;
    }
};

}  // namespace

HelpAttachmentChip::HelpAttachmentChip(const Attachment& file, std::function<void(QUuid)> remove, QWidget* parent)
    : QWidget(parent), id_(file.id) {
    // Decoded once: a chip is rebuilt only when the list of files changes.
    if (file.kind == Attachment::Kind::image) preview_ = QImage::fromData(file.data);
    setFixedSize(sizeHint());
    // Copied for the button's action, which runs long after the reference to the file may have
    // ended.
    const QUuid id = file.id;
    remove_ = new HelpRemoveButton(
        QStringLiteral("Убрать «%1»").arg(file.name), [remove, id] { remove(id); }, this);
    // The left edge is 56 - 3 - 18 = 35, leaving the same 3 pixels at the right as at the top.
    remove_->move(int(kSide - kRemoveInset - kRemove), int(kRemoveInset));
    setAccessibleName(file.name);
}

void HelpAttachmentChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(0, 0, kSide, kSide);
    QPainterPath clip;
    clip.addRoundedRect(r, kRadius, kRadius);
    // The preview is drawn as a plain rectangle, so the rounded corners come from this clip.
    p.setClipPath(clip);
    p.fillRect(r, T::surface2());
    if (!preview_.isNull()) {
        // Fills the square with the aspect kept, cropping what sticks out.
        const QSizeF size = QSizeF(preview_.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 by 100 image is scaled to 112 by 56 and starts at x = 28 - 56 = -28, losing 28
        // pixels on either side.
        p.drawImage(
            QRectF(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2, size.width(), size.height()),
            preview_);
    } else {
        Icon::paint(p, QRectF(r.center().x() - kIcon / 2, r.center().y() - kIcon / 2, kIcon, kIcon), Ph::fileText,
                    PhWeight::regular, T::muted());
    }
}

}  // namespace tavlen
