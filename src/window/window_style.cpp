/*
 * Wraps the application's style so that requests for the two toolbar extension icons get an engine
 * that paints a caret, while other icon requests go on to the base style.
 */
#include "window/window_style.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>

#include "design/icon.h"

namespace tavlen {

namespace {
// The overflow arrow, painted in the palette's button text at any size.
class OverflowArrowEngine : public QIconEngine {
public:
    explicit OverflowArrowEngine(bool vertical) : vertical_(vertical) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Normal and selected modes share the active colours; only a disabled icon differs.
        const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        // The palette is read at each paint, so a changed theme needs no new icon.
        const QColor color = QApplication::palette().color(group, QPalette::ButtonText);
        Icon::paint(*painter, QRectF(rect), vertical_ ? Ph::caretDown : Ph::caretRight, PhWeight::bold, color);
    }
    // The stock pixmap starts uninitialised; the arrow goes on a clear one.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(), size), mode, state);
        return pm;
    }
    // QIcon clones its engine when a shared copy is detached, so the direction must carry over.
    QIconEngine* clone() const override { return new OverflowArrowEngine(vertical_); }
    QString key() const override { return QStringLiteral("tavlen-overflow-arrow"); }

private:
    bool vertical_;
};
}  // namespace

WindowStyle::WindowStyle(const QString& base) : QProxyStyle(base) {}

void WindowStyle::install() {
    // A repeated call keeps the installed style instead of wrapping it again.
    if (qobject_cast<WindowStyle*>(QApplication::style())) return;
    // The base is built afresh from the current style's name, because setStyle replaces the old
    // object and owns the new one.
    QApplication::setStyle(new WindowStyle(QApplication::style()->name()));
}

QIcon WindowStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    if (icon == SP_ToolBarHorizontalExtensionButton) return QIcon(new OverflowArrowEngine(false));
    if (icon == SP_ToolBarVerticalExtensionButton) return QIcon(new OverflowArrowEngine(true));
    return QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace tavlen
