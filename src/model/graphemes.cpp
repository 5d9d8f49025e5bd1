#include "model/graphemes.h"

#include <QTextBoundaryFinder>

namespace tavlen {

namespace Graphemes {

namespace {
// Position (in UTF-16 units) just after the n-th grapheme, or -1 when the
// text has n graphemes or fewer.
qsizetype cutAfter(const QString& text, qsizetype n) {
    // A grapheme is at least one UTF-16 unit, so a text this short holds no
    // more than n of them and needs no scan.
    if (text.size() <= n) return -1;
    if (n <= 0) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == n) {
            const qsizetype pos = finder.position();
            return pos < text.size() ? pos : -1;
        }
    }
    return -1;
}
}  // namespace

QString prefix(const QString& text, qsizetype n) {
    const qsizetype pos = cutAfter(text, n);
    return pos < 0 ? text : text.first(pos);
}

bool longer(const QString& text, qsizetype n) {
    return cutAfter(text, n) >= 0;
}

qsizetype count(const QString& text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) ++seen;
    return seen;
}

}  // namespace Graphemes

}  // namespace tavlen
