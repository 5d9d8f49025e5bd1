#pragma once

// Where the design tests leave their rendered pictures for people to look at.

#include <QDir>

#include "support/shots.h"
#include <QImage>
#include <QString>

inline bool saveShot(const QImage& image, const QString& name)
{
    return image.save(QDir(shotsDir()).filePath(name));
}

#include "design/theme.h"

// Switches the window's theme for the life of the scope (the tests'
// preferences live in a temporary folder).
struct ThemeScope
{
    explicit ThemeScope(bool dark) { Theme::instance().setStored(dark ? "dark" : "light"); }
    ~ThemeScope() { Theme::instance().setStored("dark"); }
};
