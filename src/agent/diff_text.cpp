#include "agent/diff_text.h"

namespace tavlen {

namespace DiffText {

QStringList kept(const QString& diff) {
    QStringList out;
    bool inHunks = false;
    qsizetype start = 0;
    while (true) {
        qsizetype end = diff.indexOf(u'\n', start);
        const bool last = end < 0;
        if (last) end = diff.size();
        const QStringView line = QStringView(diff).mid(start, end - start);
        if (line.startsWith(u"@@")) inHunks = true;
        // A header line is one of the two before the first hunk; inside the
        // hunks the same three characters are a line's own text.
        const bool header = !inHunks && (line.startsWith(u"---") || line.startsWith(u"+++"));
        if (!header) out.append(line.toString());
        if (last) break;
        start = end + 1;
    }
    return out;
}

Stat statOf(const QStringList& kept) {
    Stat s;
    bool inHunks = false;
    for (const QString& line : kept) {
        if (line.startsWith(u"@@")) inHunks = true;
        if (!inHunks) continue;
        if (line.startsWith(u'+'))
            ++s.added;
        else if (line.startsWith(u'-'))
            ++s.removed;
    }
    return s;
}

Stat stat(const QString& diff) {
    return statOf(kept(diff));
}

Kind kind(QStringView line) {
    if (line.startsWith(u'+')) return Kind::added;
    if (line.startsWith(u'-')) return Kind::removed;
    if (line.startsWith(u'@')) return Kind::hunk;
    return Kind::plain;
}

}  // namespace DiffText

}  // namespace tavlen
