#include "engine/diff.h"

#include <QHash>
#include <QStringView>
#include <algorithm>
#include <vector>

namespace tavlen {

namespace {

constexpr qsizetype kLargestDiff = 20000;  // old and new lines together
constexpr int kContext = 3;

QList<QStringView> lineViews(QStringView text) {
    QList<QStringView> out;
    out.reserve(text.count(QLatin1Char('\n')) + 1);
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
// path and solved box by box, so memory stays linear in the input.
//
// The search runs exact first: every box is split on a shortest path, so a
// difference that is cheap to find (a block moved across a long file, a few
// hundred scattered edits) is a shortest one. What an exact search costs
// grows with the files: a block of k lines moved takes about k² steps, so a
// pair whose moves that fits is given `kExactPerLine` steps for every line of
// the two files (`exactBudget`), which covers a block of a few thousand lines
// moved in a file of ten thousand; any other pair keeps `kExactFloor`. Its price is still bounded, as in
// the diff tools people rely on: once the run has spent its exact budget,
// the search turns bounded for the rest of it. Within one box, once the edit
// distance searched passes `kCostLimit` without the two ends meeting, the
// furthest point either end has reached becomes the split (a good script, no
// longer always a shortest one); and once the run has spent `kBoundedWork`
// steps more, the boxes left are written as replaced. Boxes already solved
// keep their shortest scripts, and no pair of files costs more than the two
// budgets.
class LineDiffer {
public:
    static constexpr int kCostLimit = 128;
    static constexpr qint64 kExactFloor = 1'500'000;
    static constexpr qint64 kExactPerLine = 380;
    // Small enough that a truly costly pair, which spends the whole exact
    // budget on its first split, still ends within tens of milliseconds.
    static constexpr qint64 kBoundedWork = 1'000'000;

    // The exact work a pair is given. Lines found once in each file that
    // keep their order (the longest run of them in order) tell how much
    // moved: a block of k lines moved costs about k² steps. A pair whose
    // moves that estimate fits in `kExactPerLine` a line gets that much; a
    // pair of shuffled or recurring lines, where a shortest script is truly
    // costly, keeps the floor, so it costs no more than it ever did.
    static qint64 exactBudget(const std::vector<int>& a, const std::vector<int>& b) {
        const qint64 cap = kExactPerLine * qint64(a.size() + b.size());
        if (cap <= kExactFloor) return kExactFloor;
        int ids = 0;
        for (int id : a) ids = std::max(ids, id + 1);
        for (int id : b) ids = std::max(ids, id + 1);
        std::vector<int> inA(size_t(ids), 0), inB(size_t(ids), 0), atB(size_t(ids), -1);
        for (int id : a) ++inA[size_t(id)];
        for (size_t j = 0; j < b.size(); ++j) {
            ++inB[size_t(b[j])];
            atB[size_t(b[j])] = int(j);
        }
        // The longest run of once-only lines in the same order, by patience.
        std::vector<int> tails;
        qint64 once = 0;
        for (int id : a) {
            if (inA[size_t(id)] != 1 || inB[size_t(id)] != 1) continue;
            ++once;
            const int j = atB[size_t(id)];
            const auto at = std::lower_bound(tails.begin(), tails.end(), j);
            if (at == tails.end())
                tails.push_back(j);
            else
                *at = j;
        }
        // Too few lines occur once for them to tell what moved.
        const qint64 lines = qint64(a.size() + b.size());
        if (8 * once < lines) return kExactFloor;
        // The once-only lines out of order stand for their share of the file.
        const double moved = double(once - qint64(tails.size())) * double(lines) / double(2 * once);
        return moved * moved <= double(cap) ? cap : kExactFloor;
    }

    LineDiffer(const std::vector<int>& a, const std::vector<int>& b, std::vector<char>& removed,
               std::vector<char>& inserted)
        : a_(a),
          b_(b),
          removed_(removed),
          inserted_(inserted),
          exactWork_(exactBudget(a, b)),
          workBudget_(exactWork_ + kBoundedWork) {}

    void solve(int aLo, int aHi, int bLo, int bHi) {
        // An explicit stack of boxes: a run of lopsided splits is deep.
        std::vector<Box> boxes{{aLo, aHi, bLo, bHi}};
        while (!boxes.empty()) {
            Box box = boxes.back();
            boxes.pop_back();
            while (box.aLo < box.aHi && box.bLo < box.bHi && a_[size_t(box.aLo)] == b_[size_t(box.bLo)])
                ++box.aLo, ++box.bLo;
            while (box.aLo < box.aHi && box.bLo < box.bHi && a_[size_t(box.aHi - 1)] == b_[size_t(box.bHi - 1)])
                --box.aHi, --box.bHi;
            if (box.aLo == box.aHi || box.bLo == box.bHi || work_ >= workBudget_) {
                replace(box);
                continue;
            }
            int x = 0, y = 0;
            const int n = box.aHi - box.aLo, m = box.bHi - box.bLo;
            // A split must leave two smaller boxes, else the box is replaced.
            if (!split(box, x, y) || (x == 0 && y == 0) || (x == n && y == m)) {
                replace(box);
                continue;
            }
            boxes.push_back({box.aLo + x, box.aHi, box.bLo + y, box.bHi});
            boxes.push_back({box.aLo, box.aLo + x, box.bLo, box.bLo + y});
        }
    }

private:
    struct Box {
        int aLo, aHi, bLo, bHi;
    };

    void replace(const Box& box) {
        for (int i = box.aLo; i < box.aHi; ++i) removed_[size_t(i)] = 1;
        for (int j = box.bLo; j < box.bHi; ++j) inserted_[size_t(j)] = 1;
    }

    bool exact() const { return work_ < exactWork_; }

    // Finds a point (x, y), relative to the box, on a shortest path through
    // it, searching from both corners until the paths overlap; past the cost
    // limit, or once the budget is spent, the furthest point reached.
    bool split(const Box& box, int& outX, int& outY) {
        const int n = box.aHi - box.aLo, m = box.bHi - box.bLo;
        const int maxD = (n + m + 1) / 2;
        // Diagonals never run past the distance searched; the exact search
        // may need every one of them.
        const int reach = exact() ? maxD : std::min(maxD, kCostLimit + 1);
        const int length = 2 * reach + 3;
        forward_.assign(size_t(length), -1);
        backward_.assign(size_t(length), -1);
        // Indexed by diagonal (x - y); the backward search counts from the
        // far corner, over the lines read backwards.
        int* const fwd = forward_.data() + reach + 1;
        int* const bwd = backward_.data() + reach + 1;
        const int* const a = a_.data() + box.aLo;
        const int* const b = b_.data() + box.bLo;
        const int* const aEnd = a_.data() + box.aHi - 1;
        const int* const bEnd = b_.data() + box.bHi - 1;
        fwd[1] = 0;
        bwd[1] = 0;
        const int delta = n - m;
        const bool odd = (delta % 2) != 0;
        int k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        for (int d = 0; d < maxD; ++d) {
            qint64 work = 0;
            for (int k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                int x1 = (k1 == -d || (k1 != d && fwd[k1 - 1] < fwd[k1 + 1])) ? fwd[k1 + 1] : fwd[k1 - 1] + 1;
                int y1 = x1 - k1;
                const int from = x1;
                while (x1 < n && y1 < m && a[x1] == b[y1]) ++x1, ++y1;
                work += 1 + (x1 - from);
                fwd[k1] = x1;
                if (x1 > n) {
                    k1end += 2;
                } else if (y1 > m) {
                    k1start += 2;
                } else if (odd) {
                    const int k2 = delta - k1;
                    if (k2 >= -reach - 1 && k2 <= reach + 1 && bwd[k2] != -1 && x1 >= n - bwd[k2]) {
                        outX = x1;
                        outY = y1;
                        return true;
                    }
                }
            }
            for (int k2 = -d + k2start; k2 <= d - k2end; k2 += 2) {
                int x2 = (k2 == -d || (k2 != d && bwd[k2 - 1] < bwd[k2 + 1])) ? bwd[k2 + 1] : bwd[k2 - 1] + 1;
                int y2 = x2 - k2;
                const int from = x2;
                while (x2 < n && y2 < m && aEnd[-x2] == bEnd[-y2]) ++x2, ++y2;
                work += 1 + (x2 - from);
                bwd[k2] = x2;
                if (x2 > n) {
                    k2end += 2;
                } else if (y2 > m) {
                    k2start += 2;
                } else if (!odd) {
                    const int k1 = delta - k2;
                    if (k1 >= -reach - 1 && k1 <= reach + 1 && fwd[k1] != -1) {
                        const int x1 = fwd[k1];
                        if (x1 >= n - x2) {
                            outX = x1;
                            outY = x1 - k1;
                            return true;
                        }
                    }
                }
            }
            work_ += work;
            // A split that outgrows the exact search's work ends as a bounded
            // one would, at the furthest point reached.
            if ((!exact() && d >= kCostLimit) || work_ >= workBudget_)
                return furthest(d, n, m, fwd, bwd, outX, outY);
        }
        return false;
    }

    // The point either search has carried furthest from its own corner.
    static bool furthest(int d, int n, int m, const int* fwd, const int* bwd, int& outX, int& outY) {
        int best = -1;
        for (int k = -d; k <= d; k += 2) {
            if (const int x = fwd[k]; x >= 0 && x <= n && x - k >= 0 && x - k <= m && 2 * x - k > best) {
                best = 2 * x - k;
                outX = x;
                outY = x - k;
            }
            if (const int x = bwd[k]; x >= 0 && x <= n && x - k >= 0 && x - k <= m && 2 * x - k > best) {
                best = 2 * x - k;
                outX = n - x;
                outY = m - (x - k);
            }
        }
        return best > 0;
    }

    const std::vector<int>& a_;
    const std::vector<int>& b_;
    std::vector<char>& removed_;
    std::vector<char>& inserted_;
    std::vector<int> forward_;
    std::vector<int> backward_;
    const qint64 exactWork_;
    const qint64 workBudget_;
    qint64 work_ = 0;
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
    a2.reserve(a.size());
    aAt.reserve(a.size());
    b2.reserve(b.size());
    bAt.reserve(b.size());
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

// One line of the body: its tag and the old and new positions before it;
// its text is the old line i, or the new line j for an added one.
struct DiffEntry {
    char tag;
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
        out.reserve(out.size() + 48 + (old ? old->size() : 0) + (now ? now->size() : 0) + a.size() + b.size());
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
            entries.push_back({'-', i, j});
            ++i;
            changed = true;
        }
        if (j >= m) break;
        if (inserted[size_t(j)] || i >= n) {
            entries.push_back({'+', i, j});
            ++j;
            changed = true;
        } else {
            entries.push_back({' ', i, j});
            ++i;
            ++j;
        }
    }
    if (!changed) return out;

    const qsizetype count = qsizetype(entries.size());
    std::vector<char> marked(entries.size(), 0);
    for (qsizetype c = 0; c < count; ++c) {
        if (entries[size_t(c)].tag == ' ') continue;
        for (qsizetype k = std::max<qsizetype>(0, c - kContext); k <= std::min(count - 1, c + kContext); ++k)
            marked[size_t(k)] = 1;
    }
    // The text is sized once: a long diff is not copied as it grows.
    const auto text = [&](const DiffEntry& e) { return e.tag == '+' ? b[e.j] : a[e.i]; };
    qsizetype size = out.size();
    for (qsizetype k = 0; k < count; ++k)
        if (marked[size_t(k)]) size += text(entries[size_t(k)]).size() + 2 + (k == 0 || !marked[size_t(k - 1)] ? 40 : 0);
    out.reserve(size);
    for (qsizetype k = 0; k < count;) {
        if (!marked[size_t(k)]) {
            ++k;
            continue;
        }
        qsizetype e = k;
        int oldCount = 0, newCount = 0;
        while (e < count && marked[size_t(e)]) {
            if (entries[size_t(e)].tag != '+') ++oldCount;
            if (entries[size_t(e)].tag != '-') ++newCount;
            ++e;
        }
        const int oldStart = oldCount == 0 ? 1 : entries[size_t(k)].i + 1;
        const int newStart = newCount == 0 ? 1 : entries[size_t(k)].j + 1;
        out += QStringLiteral("@@ -") + QString::number(oldStart) + QLatin1Char(',') + QString::number(oldCount) +
               QStringLiteral(" +") + QString::number(newStart) + QLatin1Char(',') + QString::number(newCount) +
               QStringLiteral(" @@\n");
        for (qsizetype r = k; r < e; ++r) {
            out += QLatin1Char(entries[size_t(r)].tag);
            out += text(entries[size_t(r)]);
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
