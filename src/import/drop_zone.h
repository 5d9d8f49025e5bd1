#pragma once
#include <QList>
#include <QUrl>
#include <functional>

#include "design/anim.h"
#include "design/shell_button.h"

namespace tavlen {

// The import sheet's drop zone: a dashed, rounded field that takes dropped
// files and folders and opens the file picker when clicked (or activated
// with Space or Return). While an import runs it shows a spinner, reads
// "Reading the session…" and takes no clicks; drops are still taken and
// handed on, where a running import ignores them. It stands on the one
// button base: hover, press, Space and Return, the keyboard-only focus ring
// and a button's role and name for screen readers.
class DropZone : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kMinHeight = 150;
    static constexpr qreal kRadius = 16;
    static constexpr qreal kPadX = 16;
    static constexpr qreal kGap = 8;
    static constexpr qreal kIcon = 24;
    static constexpr qreal kPressScale = 0.99;

    explicit DropZone(QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool busy() const { return busy_; }
    // A file drag is hovering over the zone.
    bool dragging() const { return drag_; }
    // What a drop hands on: the dropped local files and folders, in order.
    void onDrop(std::function<void(QList<QUrl>)> f) { onDrop_ = std::move(f); }
    // The URLs of a drop's data that name local files or folders, in order.
    static QList<QUrl> fileUrls(const class QMimeData* data);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent*) override;
    QPainterPath focusRingPath() const override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    QString firstLine() const;
    void setDrag(bool on);

    bool busy_ = false;
    bool drag_ = false;
    std::function<void(QList<QUrl>)> onDrop_;
    FrameTicker ticker_;
};

}  // namespace tavlen
