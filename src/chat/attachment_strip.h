#pragma once
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include "model/attachment.h"
#include "design/anim.h"
#include "design/shell_button.h"

class QScrollArea;
class QHBoxLayout;

namespace tavlen {

class Store;

// The small button on a tile that takes the attachment off the draft.
class AttachmentRemove : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kSide = 20, kIcon = 12, kRadius = 6;
    AttachmentRemove(Store& store, const Attachment& attachment, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {int(kSide), int(kSide)}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

// One attachment of the draft: a thumbnail with its name under it for a
// picture that decodes, else a file row with its icon, name and size.
class AttachmentTile : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kThumb = 64, kThumbRadius = 8, kNameGap = 4, kNameText = 10.5, kCornerInset = 4;
    static constexpr qreal kFileHeight = 32, kFilePad = 10, kFileGap = 6, kFileIcon = 14, kFileName = 12;
    static constexpr qreal kFileNameMax = 200, kFileSizeText = 11, kFileRadius = 8;

    AttachmentTile(Store& store, const Attachment& attachment, QWidget* parent = nullptr);

    bool isImage() const { return !thumb_.isNull(); }
    const Attachment& attachment() const { return a_; }
    QSize sizeHint() const override;
    // Takes the tile off: it fades and narrows to nothing over 0.25 s, then
    // `gone` runs.
    void leave(std::function<void()> gone);
    bool leaving() const { return leaving_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    qreal nameWidth() const;

    Attachment a_;
    Anim presence_{this, 1};
    bool leaving_ = false;
    int fullWidth_ = 0;
    QImage thumb_;  // decoded once per tile; null for a file tile
    AttachmentRemove* remove_;
};

// The sideways-scrolling row of tiles above the composer's text field, one
// per attachment of the draft in list order. Takes no room while the draft
// has no attachments.
class AttachmentStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kSpacing = 8, kPadX = 6, kPadTop = 6;

    explicit AttachmentStrip(Store& store, QWidget* parent = nullptr);
    // The tiles of the draft's attachments, in order; tiles on their way
    // out are not counted.
    QList<AttachmentTile*> tiles() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void sync();
    void relayout();
    // Every tile in the row, those on their way out included.
    QList<AttachmentTile*> laidOut() const;

    Store& store_;
    QScrollArea* scroll_;
    QWidget* row_;
    QHBoxLayout* lay_;
    QHash<QUuid, QPointer<AttachmentTile>> byId_;
};

}  // namespace tavlen
