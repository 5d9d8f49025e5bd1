#pragma once
#include <QImage>
#include <QUuid>
#include <QWidget>
#include <functional>

#include "model/attachment.h"

namespace tavlen {

class ShellButton;

// One attachment waiting in the help composer: a square preview of the
// picture (a file icon for anything that does not decode) with a small round
// remove button in its corner.
class HelpAttachmentChip : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kSide = 56, kRadius = 8;
    static constexpr qreal kIcon = 20;
    static constexpr qreal kRemove = 18, kRemoveInset = 3, kRemoveGlyph = 11;
    static constexpr qreal kRemoveFill = 0.9;

    HelpAttachmentChip(const Attachment& file, std::function<void(QUuid)> remove, QWidget* parent = nullptr);
    QUuid id() const { return id_; }
    ShellButton* removeButton() const { return remove_; }
    QSize sizeHint() const override { return QSize(int(kSide), int(kSide)); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QUuid id_;
    QImage preview_;
    ShellButton* remove_;
};

}  // namespace tavlen
