#pragma once
#include <QWidget>
#include <optional>

#include "design/anim.h"
#include "design/ph.h"

namespace tavlen {

// The square icon tile at the head of an extension's card and sheet: brand
// red with a white glyph while the extension is on, a faint tint with a
// hairline border and a T.fg glyph while it is off. The glyph is the brand
// logo of the catalog when there is one for `brand`, else the named icon.
class ExtTile : public QWidget {
public:
    static constexpr qreal kRadius = 12, kGlyph = 0.52, kOffTint = 0.06;
    static constexpr double kDuration = 0.2;

    ExtTile(const QString& icon, const std::optional<QString>& brand, bool on, qreal size, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    // The icon drawn when no brand logo stands in for it.
    static Ph glyph(const QString& icon);
    // Whether the catalog holds a logo for `brand`.
    bool drawsBrand() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icon_;
    std::optional<QString> brand_;
    bool on_;
    qreal size_;
    Anim onAnim_;
};

}  // namespace tavlen
