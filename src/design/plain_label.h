#pragma once
#include <QLabel>

#include "design/t.h"

namespace tavlen {

// A label for text that may come from outside (names, server messages,
// typed keys): always plain text, never HTML. Its colour is a theme token
// resolved again whenever the theme changes, so a label built under one
// appearance never keeps that appearance's colour.
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    PlainLabel(const QString& text, const QFont& font, const Color& color, bool wrap = false,
               QWidget* parent = nullptr);
    void setColor(const Color& color);

private:
    void recolor();
    Color color_;
};

}  // namespace tavlen
