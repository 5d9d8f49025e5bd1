#pragma once
#include <QSet>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "engine/session_importer.h"

namespace tavlen {

// The box of local sessions in the import sheet: one painted row per
// session (at most `kMaxRows`), each with a tick box, the agent and project
// as its title and the date and size below. A click on a row, or Space on
// the current row, ticks or unticks it; the arrows move the current row.
class SessionList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 30;
    static constexpr qreal kPadX = 12, kPadY = 8, kSpacing = 10, kTick = 15, kRadius = 12;
    static constexpr qreal kTitleSize = 13, kDetailSize = 11.5, kLineGap = 1;

    explicit SessionList(QWidget* parent = nullptr);

    // The sessions found, newest first; only the first kMaxRows are listed.
    void setSessions(QList<SessionImporter::Found> sessions);
    const QList<SessionImporter::Found>& rows() const { return rows_; }
    const QSet<QUrl>& picked() const { return picked_; }
    // Tells the owner after every tick change.
    void onPicked(std::function<void()> f) { onPicked_ = std::move(f); }

    // The row's title: the agent, and the last folder of its project.
    static QString title(const SessionImporter::Found& s);
    // The row's second line: date and size.
    static QString detail(const SessionImporter::Found& s);
    static qreal rowHeight();
    QRectF rowRect(int i) const;
    // The row the keyboard is on.
    int current() const { return current_; }
    // The row under a point of the list, or -1.
    int rowAt(const QPointF& p) const;
    // Ticks or unticks a row, as a click on it does.
    void toggle(int i);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void setCurrent(int i);

    QList<SessionImporter::Found> rows_;
    QSet<QUrl> picked_;
    int pressed_ = -1;
    int current_ = 0;
    std::function<void()> onPicked_;
};

}  // namespace tavlen
