#pragma once
#include <QRegion>
#include <QWidget>
#include <functional>
#include <memory>

namespace tavlen {

class HelpChat;
class HelpConversation;
class HelpComposer;
class HelpCloseButton;
class TavlenFace;

// The visible body of the help panel: a header with the face, the title and
// the close button, the conversation, and the composer. The whole card takes
// dropped files.
class HelpCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 16;
    static constexpr qreal kHeader = 56, kHeaderLeft = 16, kHeaderRight = 10, kHeaderGap = 12;
    static constexpr qreal kFace = 24;
    static constexpr qreal kTitle = 14, kSubtitle = 12;

    HelpCard(std::shared_ptr<HelpChat> chat, std::function<void()> close, std::function<void()> attach,
             QWidget* parent = nullptr);
    void setFull(bool full);
    bool full() const { return full_; }

    HelpCloseButton* closeButton() const { return close_; }
    HelpConversation* conversation() const { return conversation_; }
    HelpComposer* composer() const { return composer_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dropEvent(QDropEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void place();
    void syncFace();
    // The pixels the card's fill paints fully: what it hides of the window.
    QRegion solid();

    std::shared_ptr<HelpChat> chat_;
    bool full_ = false;
    TavlenFace* face_;
    HelpCloseButton* close_;
    HelpConversation* conversation_;
    HelpComposer* composer_;
    QRegion solid_;
    QSize solidSize_;
    bool solidFull_ = false;
};

}  // namespace tavlen
