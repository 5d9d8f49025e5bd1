#pragma once

// Where the design tests leave their rendered pictures for people to look at.

#include <QDir>

#include "support/shots.h"
#include <QImage>
#include <QString>

#include "design/theme.h"
using namespace tavlen;

inline bool saveShot(const QImage& image, const QString& name) {
    return image.save(QDir(shotsDir()).filePath(name));
}

// Switches the window's theme for the life of the scope (the tests'
// preferences live in a temporary folder).
struct ThemeScope {
    explicit ThemeScope(bool dark) { Theme::instance().setStored(dark ? "dark" : "light"); }
    ~ThemeScope() { Theme::instance().setStored("dark"); }
};
