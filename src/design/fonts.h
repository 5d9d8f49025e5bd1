#pragma once
#include <QFont>

namespace tavlen {

// Text faces of the window. Sizes are device-independent pixels (see
// units.h), fixed: text does not follow any desktop text-size setting.
namespace Font {

// Inter at `size`: Medium for QFont::Medium, SemiBold for DemiBold, Bold for
// Bold and heavier, Regular for every lighter weight.
QFont inter(qreal size, QFont::Weight weight = QFont::Normal);
// Geist Mono, Regular or Medium, for code, keys and figures.
QFont mono(qreal size, bool medium = false);

// The face name a weight maps to ("Inter-Medium", …), for checks and logs.
QString interFace(QFont::Weight weight);

}  // namespace Font

// The bundled font files, registered for this process before any view is
// built. Never fails outward: a missing or refused file is passed over.
namespace Fonts {
void registerAll();
// The folders searched, in order: ":/resources/fonts" then ":/resources".
// Tests pass their own list; only direct entries ending in .otf or .ttf (any
// case) are registered. Returns how many files were accepted.
int registerFrom(const QStringList& folders);
}  // namespace Fonts

}  // namespace tavlen
