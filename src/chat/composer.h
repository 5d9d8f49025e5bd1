#pragma once
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include "design/anim.h"
#include "design/solid_shape.h"

class QHBoxLayout;
class QMimeData;
class QFileDialog;

namespace tavlen {

class Store;
class Menus;
class ComposerField;
class AttachmentStrip;
class ClipButton;
class RepoChip;
class ModelChip;
class ModeChip;
class SendButton;
class TextBlock;
class Btn;

// The box in which the user writes the next message: the attachment strip,
// the text field bound to the store's draft, and the toolbar with the
// attach button, the repository, model and mode chips and the send button.
// It sends on Return and takes dropped files and images. `embedded` is the
// placement in the new-chat screen; otherwise it is docked under the
// conversation.
//
// The widget is larger than the box it draws by `outset()` on every side, so
// the box's shadow has room; placing code lines up `frame()` instead.
class Composer : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kPad = 6, kRadius = 12;
    static constexpr qreal kEmbeddedRowMin = 76;
    static constexpr qreal kSparkle = 18;
    static constexpr double kFocusSeconds = 0.3;
    // The least of a chip's caption kept while the toolbar is short of room.
    static constexpr int kReadableCaption = 64;
    static constexpr qreal kWaitFont = 12.5;

    Composer(Store& store, Menus& menus, bool embedded, QWidget* parent = nullptr);

    static QMargins outset();
    // The drawn box inside the widget.
    QRect frame() const;
    // The box's height as the layout wants it now.
    int frameHeight() const;

    bool embedded() const { return embedded_; }
    bool canSend() const;
    // Sends when there is something to send and no answer runs.
    void send();
    bool focused() const { return focused_; }
    bool dropping() const { return dropping_; }
    bool importing() const { return importing_; }

    // Opens the file importer (the clip button's action).
    void openImporter();
    // What the importer hands back: the chosen files, read and attached.
    void importFiles(const QStringList& paths);
    // What a drop hands over; returns whether anything was taken.
    bool takeDrop(const QMimeData& mime);

    ComposerField* field() const { return field_; }
    AttachmentStrip* strip() const { return strip_; }
    ClipButton* clipButton() const { return clip_; }
    ModelChip* modelChip() const { return model_; }
    ModeChip* modeChip() const { return mode_; }
    SendButton* sendButton() const { return send_; }
    RepoChip* repoChip() const { return repo_; }
    // Why nothing can be sent while the open chat loads or failed to load,
    // and the button that loads it again.
    TextBlock* waitLine() const { return waitText_; }
    Btn* retryButton() const { return retry_; }
    bool hasFlexibleSpace() const;

    // The border's colour and width now (drop, focus or rest).
    QColor borderColor() const;
    qreal borderWidth() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    bool event(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    void syncWidth();
    void fitChips();
    void syncButtons();
    void takeFocus();
    void setFocused(bool on);

    Store& store_;
    bool embedded_;
    bool focused_ = false, dropping_ = false, importing_ = false;
    QWidget* textRow_;
    QHBoxLayout* textLay_;
    QWidget* sparkle_ = nullptr;
    ComposerField* field_;
    AttachmentStrip* strip_;
    QWidget* toolbar_ = nullptr;
    QHBoxLayout* tools_ = nullptr;
    // The line above the toolbar that takes the repository chip where the
    // toolbar cannot hold it and the model chip whole.
    ClipButton* clip_;
    RepoChip* repo_;
    ModelChip* model_;
    ModeChip* mode_;
    SendButton* send_;
    QWidget* flex_ = nullptr;
    QWidget* waitRow_;
    TextBlock* waitText_;
    Btn* retry_;
    QPointer<QFileDialog> dialog_;
    Anim focus_{this, 0};
    KeptShapePixels bodyPixels_;
};

}  // namespace tavlen
