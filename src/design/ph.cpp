/*
 * Translates icons to and from their raw names and picks the layers to draw for a weight. The enum
 * values serve as indexes from 0 to kPhCount - 1.
 */
#include "design/ph.h"

#include <QHash>

namespace tavlen {

QString PhIcons::rawValue(Ph name) {
    return QString::fromLatin1(rawName(name));
}

std::optional<Ph> PhIcons::fromRawValue(const QString& raw) {
    // Filled on the first call and kept, so later calls cost one hash lookup.
    static const QHash<QString, Ph> byName = [] {
        QHash<QString, Ph> h;
        for (int i = 0; i < kPhCount; ++i) h.insert(QString::fromLatin1(rawName(Ph(i))), Ph(i));
        return h;
    }();
    const auto it = byName.constFind(raw);
    if (it == byName.constEnd()) return std::nullopt;
    return *it;
}

const QList<Ph>& PhIcons::allCases() {
    static const QList<Ph> all = [] {
        QList<Ph> l;
        for (int i = 0; i < kPhCount; ++i) l << Ph(i);
        return l;
    }();
    return all;
}

std::span<const PhLayer> PhIcons::layers(Ph name, PhWeight weight) {
    switch (weight) {
        case PhWeight::regular:
            break;
        case PhWeight::duotone:
            return duotone(name);
        case PhWeight::fill:
            // An empty table leaves the switch and ends at regular below.
            if (auto l = fill(name); !l.empty()) return l;
            break;
        case PhWeight::bold:
            if (auto l = bold(name); !l.empty()) return l;
            break;
    }
    return regular(name);
}

// x has to stay the last case, at 142 for 143 icons. This checks the count, not the order of the
// cases before it.
static_assert(int(Ph::x) == kPhCount - 1, "the case list and the generated table must agree");

}  // namespace tavlen
