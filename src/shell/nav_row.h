#pragma once
#include "design/ph.h"
#include "design/shell_button.h"

namespace tavlen {

// One navigation row of the sidebar: icon, title, highlight while its page
// is shown, a hover wash.
class NavRow : public ShellButton {
    Q_OBJECT
public:
    NavRow(const QString& title, Ph icon, PhWeight weight, std::function<bool()> active, bool external,
           std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool active() const { return active_ && active_(); }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    bool narrow() const;
    mutable int measuredNarrow_ = -1;  // the arrangement sizeHint last answered for
    QString title_;
    Ph icon_;
    PhWeight weight_;
    std::function<bool()> active_;
    bool external_;
};

// The small heading above a group of rows.
class GroupLabel : public QWidget {
    Q_OBJECT
public:
    explicit GroupLabel(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    mutable int measuredNarrow_ = -1;
    QString text_;
};

}  // namespace tavlen
