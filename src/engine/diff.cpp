#include "engine/diff.h"

#include <QHash>
#include <QStringView>
#include <vector>

namespace tavlen {

namespace {

constexpr qsizetype kLargestDiff = 20000;  // old and new lines together
constexpr int kContext = 3;

QList<QStringView> lineViews(QStringView text) {
    QList<QStringView> out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1Char('\n'), from);
        if (at < 0) {
            out.append(text.mid(from));
            break;
        }
        out.append(text.mid(from, at - from));
        from = at + 1;
    }
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

// Myers' difference over interned lines, split at the middle of an optimal
// path and solved half by half, so memory stays linear in the input.
class LineDiffer {
public:
    LineDiffer(const std::vector<int>& a, const std::vector<int>& b, std::vector<char>& removed,
               std::vector<char>& inserted)
        : a_(a), b_(b), removed_(removed), inserted_(inserted) {}

    void solve(int aLo, int aHi, int bLo, int bHi) {
        while (aLo < aHi && bLo < bHi && a_[aLo] == b_[bLo]) ++aLo, ++bLo;
        while (aLo < aHi && bLo < bHi && a_[aHi - 1] == b_[bHi - 1]) --aHi, --bHi;
        if (aLo == aHi) {
            for (int j = bLo; j < bHi; ++j) inserted_[j] = 1;
            return;
        }
        if (bLo == bHi) {
            for (int i = aLo; i < aHi; ++i) removed_[i] = 1;
            return;
        }
        int x = 0, y = 0;
        if (!split(aLo, aHi, bLo, bHi, x, y)) {
            for (int i = aLo; i < aHi; ++i) removed_[i] = 1;
            for (int j = bLo; j < bHi; ++j) inserted_[j] = 1;
            return;
        }
        solve(aLo, aLo + x, bLo, bLo + y);
        solve(aLo + x, aHi, bLo + y, bHi);
    }

private:
    // Finds a point (x, y) on an optimal path through the box, searching
    // from both corners until the paths overlap.
    bool split(int aLo, int aHi, int bLo, int bHi, int& outX, int& outY) {
        const int n = aHi - aLo, m = bHi - bLo;
        const int maxD = (n + m + 1) / 2;
        const int offset = maxD + 1;
        const int length = 2 * maxD + 3;
        forward_.assign(size_t(length), -1);
        backward_.assign(size_t(length), -1);
        forward_[size_t(offset + 1)] = 0;
        backward_[size_t(offset + 1)] = 0;
        const int delta = n - m;
        const bool odd = (delta % 2) != 0;
        int k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        for (int d = 0; d < maxD; ++d) {
            for (int k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                const int o = offset + k1;
                int x1 = (k1 == -d || (k1 != d && forward_[size_t(o - 1)] < forward_[size_t(o + 1)]))
                             ? forward_[size_t(o + 1)]
                             : forward_[size_t(o - 1)] + 1;
                int y1 = x1 - k1;
                while (x1 < n && y1 < m && a_[size_t(aLo + x1)] == b_[size_t(bLo + y1)]) ++x1, ++y1;
                forward_[size_t(o)] = x1;
                if (x1 > n) {
                    k1end += 2;
                } else if (y1 > m) {
                    k1start += 2;
                } else if (odd) {
                    const int o2 = offset + delta - k1;
                    if (o2 >= 0 && o2 < length && backward_[size_t(o2)] != -1 && x1 >= n - backward_[size_t(o2)]) {
                        outX = x1;
                        outY = y1;
                        return true;
                    }
                }
            }
            for (int k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                const int o = offset + k2;
                int x2 = (k2 == -d || (k2 != d && backward_[size_t(o - 1)] < backward_[size_t(o + 1)]))
                             ? backward_[size_t(o + 1)]
                             : backward_[size_t(o - 1)] + 1;
                int y2 = x2 - k2;
                while (x2 < n && y2 < m && a_[size_t(aHi - 1 - x2)] == b_[size_t(bHi - 1 - y2)]) ++x2, ++y2;
                backward_[size_t(o)] = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!odd) {
                    const int o1 = offset + delta - k2;
                    if (o1 >= 0 && o1 < length && forward_[size_t(o1)] != -1) {
                        const int x1 = forward_[size_t(o1)];
                        const int y1 = offset + x1 - o1;
                        if (x1 >= n - x2) {
                            outX = x1;
                            outY = y1;
                            return true;
                        }
                    }
                }
            }
        }
        return false;
    }

    const std::vector<int>& a_;
    const std::vector<int>& b_;
    std::vector<char>& removed_;
    std::vector<char>& inserted_;
    std::vector<int> forward_;
    std::vector<int> backward_;
};

// Marks the removed old lines and the inserted new lines. Lines found on
// one side only can never be matched, so they are marked at once and the
// search runs over the rest.
void editScript(const QList<QStringView>& oldLines, const QList<QStringView>& newLines, std::vector<char>& removed,
                std::vector<char>& inserted) {
    QHash<QStringView, int> ids;
    ids.reserve(oldLines.size() + newLines.size());
    auto idOf = [&ids](QStringView line) {
        auto it = ids.find(line);
        if (it == ids.end()) it = ids.insert(line, int(ids.size()));
        return *it;
    };
    std::vector<int> a(size_t(oldLines.size())), b(size_t(newLines.size()));
    for (qsizetype i = 0; i < oldLines.size(); ++i) a[size_t(i)] = idOf(oldLines[i]);
    const int oldIds = int(ids.size());
    std::vector<char> inNew(size_t(oldIds), 0);
    for (qsizetype j = 0; j < newLines.size(); ++j) {
        const int id = idOf(newLines[j]);
        b[size_t(j)] = id;
        if (id < oldIds) inNew[size_t(id)] = 1;
    }
    std::vector<int> a2, b2, aAt, bAt;
    for (size_t i = 0; i < a.size(); ++i) {
        if (inNew[size_t(a[i])]) {
            a2.push_back(a[i]);
            aAt.push_back(int(i));
        } else {
            removed[i] = 1;
        }
    }
    for (size_t j = 0; j < b.size(); ++j) {
        if (b[j] < oldIds) {
            b2.push_back(b[j]);
            bAt.push_back(int(j));
        } else {
            inserted[j] = 1;
        }
    }
    std::vector<char> removed2(a2.size(), 0), inserted2(b2.size(), 0);
    LineDiffer(a2, b2, removed2, inserted2).solve(0, int(a2.size()), 0, int(b2.size()));
    for (size_t i = 0; i < a2.size(); ++i)
        if (removed2[i]) removed[size_t(aAt[i])] = 1;
    for (size_t j = 0; j < b2.size(); ++j)
        if (inserted2[j]) inserted[size_t(bAt[j])] = 1;
}

struct DiffEntry {
    QChar tag;
    QStringView text;
    int i;
    int j;
};

}  // namespace

namespace Diff {

QStringList lines(const QString& text) {
    QStringList out;
    for (QStringView v : lineViews(text)) out.append(v.toString());
    return out;
}

QString unified(const std::optional<QString>& old, const std::optional<QString>& now, const QString& path) {
    const QList<QStringView> a = old ? lineViews(*old) : QList<QStringView>();
    const QList<QStringView> b = now ? lineViews(*now) : QList<QStringView>();
    QString out = QStringLiteral("--- ") + (old ? QStringLiteral("a/") + path : QStringLiteral("/dev/null")) +
                  QStringLiteral("\n+++ ") + (now ? QStringLiteral("b/") + path : QStringLiteral("/dev/null")) +
                  QLatin1Char('\n');
    if (a.size() + b.size() > kLargestDiff) {
        out += QStringLiteral("@@ -1,") + QString::number(a.size()) + QStringLiteral(" +1,") +
               QString::number(b.size()) + QStringLiteral(" @@\n");
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (i) out += QLatin1Char('\n');
            out += QLatin1Char('-');
            out += a[i];
        }
        out += QLatin1Char('\n');
        for (qsizetype j = 0; j < b.size(); ++j) {
            if (j) out += QLatin1Char('\n');
            out += QLatin1Char('+');
            out += b[j];
        }
        return out;
    }
    std::vector<char> removed(size_t(a.size()), 0), inserted(size_t(b.size()), 0);
    editScript(a, b, removed, inserted);

    std::vector<DiffEntry> entries;
    entries.reserve(size_t(a.size() + b.size()));
    int i = 0, j = 0;
    const int n = int(a.size()), m = int(b.size());
    bool changed = false;
    for (;;) {
        while (i < n && (removed[size_t(i)] || j >= m)) {
            entries.push_back({QLatin1Char('-'), a[i], i, j});
            ++i;
            changed = true;
        }
        if (j >= m) break;
        if (inserted[size_t(j)] || i >= n) {
            entries.push_back({QLatin1Char('+'), b[j], i, j});
            ++j;
            changed = true;
        } else {
            entries.push_back({QLatin1Char(' '), a[i], i, j});
            ++i;
            ++j;
        }
    }
    if (!changed) return out;

    const qsizetype count = qsizetype(entries.size());
    std::vector<char> marked(entries.size(), 0);
    for (qsizetype c = 0; c < count; ++c) {
        if (entries[size_t(c)].tag == QLatin1Char(' ')) continue;
        for (qsizetype k = std::max<qsizetype>(0, c - kContext); k <= std::min(count - 1, c + kContext); ++k)
            marked[size_t(k)] = 1;
    }
    for (qsizetype k = 0; k < count;) {
        if (!marked[size_t(k)]) {
            ++k;
            continue;
        }
        qsizetype e = k;
        int oldCount = 0, newCount = 0;
        while (e < count && marked[size_t(e)]) {
            if (entries[size_t(e)].tag != QLatin1Char('+')) ++oldCount;
            if (entries[size_t(e)].tag != QLatin1Char('-')) ++newCount;
            ++e;
        }
        const int oldStart = oldCount == 0 ? 1 : entries[size_t(k)].i + 1;
        const int newStart = newCount == 0 ? 1 : entries[size_t(k)].j + 1;
        out += QStringLiteral("@@ -") + QString::number(oldStart) + QLatin1Char(',') + QString::number(oldCount) +
               QStringLiteral(" +") + QString::number(newStart) + QLatin1Char(',') + QString::number(newCount) +
               QStringLiteral(" @@\n");
        for (qsizetype r = k; r < e; ++r) {
            out += entries[size_t(r)].tag;
            out += entries[size_t(r)].text;
            out += QLatin1Char('\n');
        }
        k = e;
    }
    return out;
}

std::pair<int, int> stat(const QString& diff) {
    int added = 0, removed = 0;
    bool inHunks = false;
    for (QStringView line : QStringView(diff).split(QLatin1Char('\n'))) {
        if (line.startsWith(u"@@")) inHunks = true;
        if (!inHunks && (line.startsWith(u"+++") || line.startsWith(u"---"))) continue;
        if (line.startsWith(QLatin1Char('+')))
            ++added;
        else if (line.startsWith(QLatin1Char('-')))
            ++removed;
    }
    return {added, removed};
}

}  // namespace Diff

}  // namespace tavlen
