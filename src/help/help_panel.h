#pragma once
#include <QPointer>
#include <QWidget>

namespace tavlen {

class Store;

// The help panel over the page. The support conversation is not part of
// this build yet: the panel says so and closes.
class HelpPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 400;
    HelpPanel(Store& store, bool full, QWidget* parent = nullptr);
    ~HelpPanel() override;
    void setFull(bool full);
    bool full() const { return full_; }
    // Where the panel stands in a window of the given size.
    static QRect frameIn(const QRect& window, bool full);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    // Tab stays inside the panel while it is open.
    bool focusNextPrevChild(bool next) override;

private:
    Store& store_;
    bool full_;
    QWidget* close_;
    // Where the focus was before the panel opened; it goes back there.
    QPointer<QWidget> before_;
};

}  // namespace tavlen
