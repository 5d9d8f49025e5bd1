#pragma once

// Marks of the model vendors, of external coding tools, and the Google and
// GitHub marks of the sign-in buttons. A mark is a short list of layers, each
// SVG path data with its own fill: a fixed colour, a linear gradient, or the
// foreground colour of its surroundings so that a one-colour mark follows the
// theme.

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "design/press_style.h"
#include "design/shell_button.h"
#include "design/t.h"

namespace tavlen {

struct LogoFill {
    enum class Kind { color, gradient, current };
    struct Stop {
        std::uint32_t color;
        double opacity;
        double location;
    };

    Kind kind = Kind::current;
    std::uint32_t rgb = 0;
    double opacity = 1;
    QList<Stop> stops;   // gradient only
    QPointF start, end;  // gradient only, in view-box units

    static LogoFill color(std::uint32_t rgb, double opacity) { return {Kind::color, rgb, opacity, {}, {}, {}}; }
    static LogoFill gradient(QList<Stop> stops, QPointF start, QPointF end) {
        return {Kind::gradient, 0, 1, std::move(stops), start, end};
    }
    static LogoFill current() { return {}; }
};

struct LogoLayer {
    QString d;
    LogoFill fill;
    bool evenOdd = false;
};

struct ToolLogo {
    double box;
    QList<LogoLayer> layers;
};

namespace ProviderLogos {
// The vendor mark for a provider id (exact, case-sensitive), 24-unit box;
// nothing for an id outside the table.
std::optional<QList<LogoLayer>> layers(const QString& provider);
}  // namespace ProviderLogos

namespace ToolLogos {
// The mark of a coding tool and its view-box side; nothing for an unknown id.
std::optional<ToolLogo> logo(const QString& tool);
}  // namespace ToolLogos

namespace Logos {
// Fills `layers` into the square `frame`, scaled by side / box, first layer
// at the bottom. `current` is the colour of the layers that follow the
// foreground.
void paint(QPainter& painter, const QRectF& frame, double box, const QList<LogoLayer>& layers, const QColor& current);
// The vendor mark, or the regular sparkle icon for an id outside the table;
// an absent provider means "anthropic".
void paintProvider(QPainter& painter, const QRectF& frame, const std::optional<QString>& provider,
                   const QColor& current);
void paintGoogle(QPainter& painter, const QRectF& frame);
void paintGitHub(QPainter& painter, const QRectF& frame, const QColor& current);
}  // namespace Logos

// A mark widget of a fixed square side. Foreground layers take T.fg unless a
// colour is set.
class LogoView : public QWidget {
    Q_OBJECT
public:
    explicit LogoView(qreal size, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    QColor foreground() const;
    virtual void paintMark(QPainter& p, const QRectF& frame) = 0;
    void paintEvent(QPaintEvent*) override;
    qreal size_;
    std::optional<QColor> color_;
};

class ProviderLogo : public LogoView {
    Q_OBJECT
public:
    ProviderLogo(std::optional<QString> provider, qreal size, QWidget* parent = nullptr);
    void setProvider(std::optional<QString> provider);

protected:
    void paintMark(QPainter& p, const QRectF& frame) override;

private:
    std::optional<QString> provider_;
};

class GoogleMark : public LogoView {
    Q_OBJECT
public:
    explicit GoogleMark(qreal size, QWidget* parent = nullptr) : LogoView(size, parent) {}

protected:
    void paintMark(QPainter& p, const QRectF& frame) override;
};

class GitHubMark : public LogoView {
    Q_OBJECT
public:
    explicit GitHubMark(qreal size, QWidget* parent = nullptr) : LogoView(size, parent) {}

protected:
    void paintMark(QPainter& p, const QRectF& frame) override;
};

// The outlined capsule button of the sign-in view: 46 high, as wide as its
// column, text in Inter 15 medium, a 1-point T.line2 border, T.accent while
// held, shrinking to 97 % while pressed, dimmed while disabled. An optional
// mark is drawn before the text (the Google or GitHub mark).
class OutlineButton : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 46;
    static constexpr qreal kFontSize = 15;
    static constexpr qreal kMarkSize = 18;
    static constexpr qreal kMarkGap = 10;

    explicit OutlineButton(const QString& text, QWidget* parent = nullptr);
    // Paints the mark into the given square; empty for none.
    void setMark(std::function<void(QPainter&, const QRectF&)> mark);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;
    QPainterPath focusRingPath() const override;

private:
    std::function<void(QPainter&, const QRectF&)> mark_;
    Anim tint_;
};

}  // namespace tavlen
