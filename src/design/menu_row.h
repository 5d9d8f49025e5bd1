#pragma once
#include <QWidget>
#include <functional>
#include <optional>

#include "design/ph.h"
#include "design/shell_button.h"

namespace tavlen {

class Menus;

// One pickable row of a pop-up menu: an optional icon, a title with an
// optional second line, an optional trailing note, a check mark and a
// chevron. Picking it closes the menu first, then runs its action. To a
// screen reader it is a menu item, checked when it shows the check mark.
class MenuRow : public ShellButton {
    Q_OBJECT
public:
    struct Options {
        std::optional<Ph> icon;
        PhWeight weight = PhWeight::regular;
        std::optional<QString> subtitle;
        std::optional<QString> trailing;
        bool checked = false;
        bool destructive = false;
        bool selected = false;
        bool chevron = false;
        // The subtitle in the monospaced face (an id, a branch).
        bool mono = false;
        // The title in the monospaced face, at the title's size (a model's
        // name that is an id).
        bool monoTitle = false;
    };
    // Paints a custom lead in the given square; replaces the icon.
    using Lead = std::function<void(QPainter&, const QRectF&)>;

    MenuRow(Menus& menus, const QString& title, Options options, std::function<void()> action,
            QWidget* parent = nullptr);
    void setLead(Lead lead, qreal width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    const QString& title() const { return title_; }
    // What a click does; public so keyboard and tests reach the same path.
    void pick();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    // The keyboard's row shows the hover wash and an outline of its own
    // (paintEvent) instead of the base ring.
    QPainterPath focusRingPath() const override { return {}; }

private:
    bool narrow() const;
    qreal leadWidth() const;

    Menus& menus_;
    QString title_;
    Options o_;
    std::function<void()> action_;
    Lead lead_;
    qreal leadWidth_ = 0;
};

// A small caption over a group of rows.
class MenuLabel : public QWidget {
    Q_OBJECT
public:
    explicit MenuLabel(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};

// A hairline between groups, running to both edges of the card.
class MenuSeparator : public QWidget {
    Q_OBJECT
public:
    explicit MenuSeparator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {0, 13}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace tavlen
