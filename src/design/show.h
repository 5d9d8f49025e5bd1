#pragma once
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tavlen {

// What a page asks of the window around it: a modal sheet of its own, a
// notice or a confirm. The window shell implements it, so a page opens its
// dialogs without a flag in Store and a member in the shell for each one.
// A page finds it with Show::of(this) once it is inside the window.
class Show {
public:
    using Build = std::function<QWidget*(QWidget* parent)>;

    virtual ~Show() = default;

    // Opens the sheet that `build` makes, centred over the dimmed window at
    // `ideal` size (no height: as tall as its content) and at least
    // `minimum`. `closed` runs once when it goes, however it was closed.
    virtual void sheet(Build build, QSize minimum, QSize ideal, std::function<void()> closed = {}) = 0;
    // A sheet that neither Escape nor the backdrop closes: only its own
    // button does, through closeSheet (one that shows something once).
    virtual void keptSheet(Build build, QSize minimum, QSize ideal, std::function<void()> closed = {}) {
        sheet(std::move(build), minimum, ideal, std::move(closed));
    }
    // Closes the open sheet that holds `content` (its own Done or Cancel).
    virtual void closeSheet(const QWidget* content) = 0;
    virtual void notice(const QString& text, const std::optional<QString>& detail = std::nullopt, bool ok = true) = 0;
    virtual void confirm(const QString& title, const std::optional<QString>& message, const QString& button,
                         bool destructive, std::function<void()> action) = 0;

    // The nearest Show among `widget` and its ancestors, or none outside a window.
    static Show* of(const QWidget* widget);
};

}  // namespace tavlen
