#include "model/graphemes.h"

#include "service/text_cut.h"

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
    qsizetype at = 0;
    for (qsizetype seen = 0; seen < n && at < text.size(); ++seen) at = TextCut::clusterEnd(text, at);
    return at < text.size() ? at : -1;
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
    return TextCut::count(text);
}

}  // namespace Graphemes

}  // namespace tavlen
