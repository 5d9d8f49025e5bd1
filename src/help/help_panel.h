#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>

#include "design/anim.h"

class QFileDialog;

namespace tavlen {

class Store;
class HelpChat;
class HelpCard;

// The help chat over the window: a card at the top-right corner above a
// dimming scrim, or, in a narrow window, a card that fills it. Each panel
// holds a new conversation with the support assistant (one that stands in
// for a panel of a window built again carries that one on). It comes in with a
// slide, a fade and a slight growth; closing plays it back and clears the
// store's flag a little before the motion ends, and the window removes it.
class HelpPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 420;
    static constexpr qreal kMargin = 16, kTopExtra = 52;
    static constexpr qreal kScrim = 0.25;
    static constexpr qreal kSlide = 40, kStartScale = 0.98;
    static constexpr double kAppear = 0.42, kClose = 0.3;
    static constexpr int kClearAfterMs = 250;
    static constexpr qreal kShadowOpacity = 0.6, kShadowBlur = 32, kShadowDrop = 24;

    // `chat` is the conversation of the panel this one stands in for (the
    // window built again under it); without one the panel starts a new one.
    HelpPanel(Store& store, bool full, QWidget* parent = nullptr, std::shared_ptr<HelpChat> chat = {});
    ~HelpPanel() override;

    void setFull(bool full);
    bool full() const { return full_; }
    // The panel covers the window; the card stands here within it.
    static QRect cardIn(const QRect& window, bool full);

    // Plays the closing motion and clears the store's flag 0.25 s later.
    void close();
    // Shown again while closing: the pending clearing is dropped and the
    // panel comes back.
    void reopen();
    bool closing() const { return closing_ != nullptr; }
    // Gives the focus back to where it was before the panel opened; the
    // window calls it when it removes the panel.
    void release();
    // The control `release` gives the focus back to.
    QWidget* opener() const { return before_; }
    void setOpener(QWidget* w) { before_ = w; }

    HelpChat& chat() const { return *chat_; }
    HelpCard* card() const { return card_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    // Tab stays inside the panel while it is open.
    bool focusNextPrevChild(bool next) override;

private:
    void place();
    // How much of its size the card is drawn at, as it comes in or goes.
    qreal scale() const;
    void pickScreenshots();

    Store& store_;
    bool full_;
    std::shared_ptr<HelpChat> chat_;
    HelpCard* card_;
    Anim shown_{this, 0};
    bool appeared_ = false;
    // Parent of the pending clearings; deleting it cancels them.
    QObject* closing_ = nullptr;
    QPointer<QFileDialog> picker_;
    // Where the focus was before the panel opened; it goes back there.
    QPointer<QWidget> before_;
};

}  // namespace tavlen
