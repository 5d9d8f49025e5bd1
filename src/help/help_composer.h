#pragma once
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

namespace tavlen {

class HelpChat;
class HelpAttachmentChip;
class HelpSendButton;
class ComposerField;
class IconButton;

// Where the user writes to the support assistant: a box with the waiting
// attachments, the text field and a toolbar (attach, send), and a line that
// says answers may be wrong. It changes the conversation only through its
// draft, its files and `send`.
class HelpComposer : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kPad = 12, kSpacing = 8;
    static constexpr qreal kBoxRadius = 12, kBoxFill = 0.04;
    static constexpr qreal kStripGap = 8;
    static constexpr qreal kFieldPadX = 14, kFieldTop = 12, kFieldBottom = 4;
    static constexpr qreal kFieldText = 14;
    static constexpr int kFieldLines = 6;
    static constexpr qreal kToolbarPadX = 8, kToolbarBottom = 8, kTool = 32, kAttachGlyph = 18;
    static constexpr qreal kNote = 11.5;

    // `attach` opens the picker of screenshots.
    HelpComposer(std::shared_ptr<HelpChat> chat, std::function<void()> attach, QWidget* parent = nullptr);

    // Something to send and no answer running; line breaks alone count.
    static bool ready(const HelpChat& chat);

    ComposerField* field() const { return field_; }
    IconButton* attachButton() const { return attach_; }
    HelpSendButton* sendButton() const { return send_; }
    const QList<HelpAttachmentChip*>& chips() const { return chips_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void heightChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void rebuildChips();
    void sync();
    void place();
    QRectF boxRect() const;
    qreal stripHeight() const;

    std::shared_ptr<HelpChat> chat_;
    ComposerField* field_;
    IconButton* attach_;
    HelpSendButton* send_;
    QList<HelpAttachmentChip*> chips_;
    int lastHeight_ = -1;
};

}  // namespace tavlen
