#include "engine/diff.h"

#include <QHash>
#include <QStringView>
#include <algorithm>
#include <bit>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Lines read past either end of a side by `sameRun`, which compares a few
// at a time.
constexpr size_t kReadPast = 4;

// How many lines from a and b match in a row, at most `length` (> 0), four
// compared at a time with no branch on which of them match; read forwards,
// or backwards from a and b when `kBack`. Reads up to three lines past
// `length`, which the sides are padded for.
template <bool kBack>
inline int sameRun(const int* a, const int* b, int length) {
    int run = 0;
#if defined(__SSE2__)
    for (;;) {
        const int at = kBack ? -run - 3 : run;
        const __m128i same = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
        const unsigned mask = unsigned(_mm_movemask_ps(_mm_castsi128_ps(same)));
        if (mask != 0xF) {
            // Read backwards, the first line compared is the highest bit.
            run += kBack ? std::countl_one(mask << 28) : std::countr_one(mask);
            break;
        }
        run += 4;
        if (run >= length) break;
    }
    return std::min(run, length);
#else
    const int step = kBack ? -1 : 1;
    while (run < length && a[run * step] == b[run * step]) ++run;
    return run;
#endif
}

// Myers' difference over interned lines, split at the middle of an optimal
// path and solved box by box, so memory stays linear in the input.
//
// Every box is split on a shortest path while the run's exact budget lasts
// (`kExactWork`), so a difference that is cheap to find is a shortest one,
// however much of the file moved. An exact split costs up to (n + m)·D
// steps, far too many for two long files that differ throughout. The first
// split, over the whole pair, costs about as much as all the splits after
// it together (each of those halves the edits left), so once it has spent
// half the budget the search could not end within it: it stops there, or
// as soon as its pace shows it would spend several times that, and every
// box is split by a bounded search instead, one that costs little
// where the exact one would have cost much. It searches from both corners
// up to `kCostLimit` edits; when the two ends have met, the split is still
// on a shortest path, else the furthest point either end reached
// (`furthest`) becomes it. The part on the near side of that point is
// solved exactly, the rest walked on the same way, so a long stretch of
// small changes is crossed in steps of a bounded price. What such a walk
// cannot see is a block moved further than the limit: it takes the block
// for lines replaced, and crosses it matching what recurs. So a differ made with `anchors` splits a box the walk cannot
// cross at the middle one of the lines found once on each side of it that
// keep their order (the longest run of them): those lines hold the rest of
// the file in place around a move. `editScript` tries both when the budget
// ran out. A last bound on the steps past the exact search writes any box
// still left as replaced, so no pair of files costs more than some tens of
// milliseconds.
class LineDiffer {
public:
    static constexpr int kCostLimit = 256;
    // A step that finds a matching line counts as a few that do not: where
    // matches are rare, each is a branch the processor guessed wrong. The
    // budgets are counted in these steps, so the weight decides where the
    // exact search gives up, and with it the script.
    static constexpr int kSnakeStart = 3;
    // Four lines are compared at once from one step in this many finding a
    // matching line: over a few words a step is a coin toss, in code or text
    // of lines of their own it seldom finds one.
    static constexpr qint64 kWideShare = 8;
    // Every this many rounds the first split weighs its pace, and gives up
    // at once when that would take it past this many times its limit.
    static constexpr int kHopeFrom = 32;
    static constexpr double kHopeless = 4;

    LineDiffer(const std::vector<int>& a, const std::vector<int>& b, int ids, qint64 exactWork, qint64 boundedWork,
               bool anchors, std::vector<char>& removed, std::vector<char>& inserted)
        : a_(a),
          b_(b),
          removed_(removed),
          inserted_(inserted),
          exactWork_(exactWork),
          boundedWork_(boundedWork),
          allWork_(exactWork + boundedWork),
          anchors_(anchors),
          paddedA_(padded(a)),
          paddedB_(padded(b)),
          countA_(size_t(anchors ? ids : 0), 0),
          countB_(size_t(anchors ? ids : 0), 0) {}

    void solve(int aLo, int aHi, int bLo, int bHi) {
        // An explicit stack of boxes: a run of lopsided splits is deep.
        std::vector<Box> boxes{{aLo, aHi, bLo, bHi, anchors_}};
        while (!boxes.empty()) {
            Box box = boxes.back();
            boxes.pop_back();
            while (box.aLo < box.aHi && box.bLo < box.bHi && a_[size_t(box.aLo)] == b_[size_t(box.bLo)])
                ++box.aLo, ++box.bLo;
            while (box.aLo < box.aHi && box.bLo < box.bHi && a_[size_t(box.aHi - 1)] == b_[size_t(box.bHi - 1)])
                --box.aHi, --box.bHi;
            if (box.aLo == box.aHi || box.bLo == box.bHi || work_ >= allWork_) {
                if (box.aLo != box.aHi && box.bLo != box.bHi) cut_ = true;
                replace(box);
                continue;
            }
            int x = 0, y = 0;
            const Split found = split(box, x, y);
            if (found == Split::furthest) cut_ = true;
            if (found == Split::furthest && box.anchors && anchor(box, boxes)) continue;
            const int n = box.aHi - box.aLo, m = box.bHi - box.bLo;
            // A split must leave two smaller boxes, else the box is replaced.
            if (found == Split::none || (x == 0 && y == 0) || (x == n && y == m)) {
                replace(box);
                continue;
            }
            // The parts of a walked box are walked on: it had no anchors, and
            // counting the lines of a long box at every step of a walk would
            // cost more than the walk.
            const bool anchors = box.anchors && found == Split::exact;
            boxes.push_back({box.aLo + x, box.aHi, box.bLo + y, box.bHi, anchors});
            boxes.push_back({box.aLo, box.aLo + x, box.bLo, box.bLo + y, anchors});
        }
    }

    // Whether any box was split off a shortest path (the script may be
    // longer than a shortest one).
    bool cut() const { return cut_; }

private:
    struct Box {
        int aLo, aHi, bLo, bHi;
        bool anchors;  // worth looking for lines found once on each side
    };
    enum class Split { exact, furthest, none };

    // A side with room for `sameRun` to read past either end.
    static std::vector<int> padded(const std::vector<int>& side) {
        std::vector<int> out(side.size() + 2 * kReadPast, -1);
        std::copy(side.begin(), side.end(), out.begin() + kReadPast);
        return out;
    }

    void replace(const Box& box) {
        for (int i = box.aLo; i < box.aHi; ++i) removed_[size_t(i)] = 1;
        for (int j = box.bLo; j < box.bHi; ++j) inserted_[size_t(j)] = 1;
    }

    // Splits the box at the middle one of the lines found once on each side
    // of it that keep their order (the longest run of them, by patience):
    // the line is matched and the boxes on either side of it queued. False
    // when no line is found once on each side.
    bool anchor(const Box& box, std::vector<Box>& boxes) {
        for (int i = box.aLo; i < box.aHi; ++i) ++countA_[size_t(a_[size_t(i)])];
        for (int j = box.bLo; j < box.bHi; ++j) {
            const size_t id = size_t(b_[size_t(j)]);
            // Where the line is on the new side, for a line found once there.
            if (countB_[id]++ == 0) atB_[id] = j;
        }
        tails_.clear();
        links_.clear();
        for (int i = box.aLo; i < box.aHi; ++i) {
            const size_t id = size_t(a_[size_t(i)]);
            if (countA_[id] != 1 || countB_[id] != 1) continue;
            const int j = atB_[id];
            const auto at = std::lower_bound(tails_.begin(), tails_.end(), j,
                                             [this](int link, int value) { return links_[size_t(link)].j < value; });
            const int before = at == tails_.begin() ? -1 : *(at - 1);
            links_.push_back({i, j, before});
            if (at == tails_.end())
                tails_.push_back(int(links_.size()) - 1);
            else
                *at = int(links_.size()) - 1;
        }
        for (int i = box.aLo; i < box.aHi; ++i) countA_[size_t(a_[size_t(i)])] = 0;
        for (int j = box.bLo; j < box.bHi; ++j) countB_[size_t(b_[size_t(j)])] = 0;
        work_ += 2 * qint64(box.aHi - box.aLo + box.bHi - box.bLo);
        if (tails_.empty()) return false;
        // The middle one of the run splits the box: one line is all the
        // script is held to, and each part is solved as any box is.
        int middle = tails_.back();
        for (size_t k = tails_.size() / 2; k > 0; --k) middle = links_[size_t(middle)].before;
        const Link& l = links_[size_t(middle)];
        boxes.push_back({l.i + 1, box.aHi, l.j + 1, box.bHi, true});
        boxes.push_back({box.aLo, l.i, box.bLo, l.j, true});
        return true;
    }

    // Finds a point (x, y), relative to the box, on a shortest path through
    // it, searching from both corners until the paths overlap. Past the
    // exact budget the search stops at the cost limit, or the budget of all
    // steps, and gives the furthest point either end has reached.
    Split split(const Box& box, int& outX, int& outY) {
        const int n = box.aHi - box.aLo, m = box.bHi - box.bLo;
        const int maxD = (n + m + 1) / 2;
        const bool exact = !exactGivenUp_ && work_ < exactWork_;
        const qint64 exactLimit = first_ ? exactWork_ / 2 : exactWork_;
        first_ = false;
        // Diagonals never run past the distance searched; the exact search
        // may need every one of them.
        const int reach = exact ? maxD : std::min(maxD, kCostLimit + 1);
        const int length = 2 * reach + 3;
        forward_.assign(size_t(length), -1);
        backward_.assign(size_t(length), -1);
        // Indexed by diagonal (x - y); the backward search counts from the
        // far corner, over the lines read backwards. A diagonal not reached
        // yet holds -1, so the two ends of a round take their one neighbour
        // through the same max as the rest: a step without a branch that
        // the data decides is what makes a step cheap where lines recur.
        int* const fwd = forward_.data() + reach + 1;
        int* const bwd = backward_.data() + reach + 1;
        const int* const a = paddedA_.data() + kReadPast + box.aLo;
        const int* const b = paddedB_.data() + kReadPast + box.bLo;
        const int* const aEnd = a + n - 1;
        const int* const bEnd = b + m - 1;
        fwd[1] = 0;
        bwd[1] = 0;
        const int delta = n - m;
        const bool odd = (delta % 2) != 0;
        int k1start = 0, k1end = 0, k2start = 0, k2end = 0;
        // One round of each search. A snake is followed in one of two ways
        // (`kWide`), picked each round by how often a step has found a
        // matching line so far: where that is seldom, a branch on the first
        // line is guessed right almost always and costs least; where it is
        // often, it is a coin toss, and four lines are compared at once with
        // no branch on them. Both follow the same snakes.
        qint64 work = 0, steps = 0, hits = 0;
        const auto round = [&]<bool kWide>(int d) -> bool {
            for (int k1 = -d + k1start; k1 <= d - k1end; k1 += 2) {
                int x1 = std::max(fwd[k1 + 1], fwd[k1 - 1] + 1);
                int y1 = x1 - k1;
                if constexpr (kWide) {
                    const int length = std::min(n - x1, m - y1);
                    const int run = length > 0 ? sameRun<false>(a + x1, b + y1, length) : 0;
                    x1 += run;
                    y1 += run;
                    work += 1 + run + (kSnakeStart - 1) * int(run != 0);
                    hits += int(run != 0);
                } else {
                    const int from = x1;
                    // One bound for the whole snake, checked once a line.
                    if (x1 < n && y1 < m && a[x1] == b[y1]) {
                        const int length = std::min(n - x1, m - y1);
                        int run = 1;
                        while (run < length && a[x1 + run] == b[y1 + run]) ++run;
                        x1 += run;
                        y1 += run;
                        ++hits;
                    }
                    work += x1 == from ? 1 : kSnakeStart + (x1 - from);
                }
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
                int x2 = std::max(bwd[k2 + 1], bwd[k2 - 1] + 1);
                int y2 = x2 - k2;
                if constexpr (kWide) {
                    const int length = std::min(n - x2, m - y2);
                    const int run = length > 0 ? sameRun<true>(aEnd - x2, bEnd - y2, length) : 0;
                    x2 += run;
                    y2 += run;
                    work += 1 + run + (kSnakeStart - 1) * int(run != 0);
                    hits += int(run != 0);
                } else {
                    const int from = x2;
                    // One bound for the whole snake, checked once a line.
                    if (x2 < n && y2 < m && aEnd[-x2] == bEnd[-y2]) {
                        const int length = std::min(n - x2, m - y2);
                        int run = 1;
                        while (run < length && aEnd[-x2 - run] == bEnd[-y2 - run]) ++run;
                        x2 += run;
                        y2 += run;
                        ++hits;
                    }
                    work += x2 == from ? 1 : kSnakeStart + (x2 - from);
                }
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
            return false;
        };
        for (int d = 0; d < maxD; ++d) {
            work = 0;
            // About the steps of the round, which is all the choice needs.
            steps += 2 * (d + 1);
            const bool met =
                steps <= kWideShare * hits ? round.template operator()<true>(d) : round.template operator()<false>(d);
            work_ += work;
            if (met) return Split::exact;
            if ((exact ? work_ >= exactLimit || (exactLimit < exactWork_ && hopeless(d, n, m, fwd, bwd, exactLimit))
                       : d >= kCostLimit) ||
                work_ >= allWork_) {
                if (exact && exactLimit < exactWork_) {
                    // The whole would not end within the budget: the bounded
                    // searches get their own steps from here on.
                    exactGivenUp_ = true;
                    allWork_ = work_ + boundedWork_;
                }
                return furthest(d, n, m, fwd, bwd, outX, outY) ? Split::furthest : Split::none;
            }
        }
        return Split::none;
    }

    // Whether the first split, at round d, is plainly on its way past the
    // limit: the two searches meet once the lines they have crossed add up
    // to the box, a round costs in proportion to its number, and at the pace
    // so far they would spend several times the limit.
    bool hopeless(int d, int n, int m, const int* fwd, const int* bwd, qint64 limit) const {
        if (d < kHopeFrom || d % kHopeFrom != 0 || work_ < limit / 8) return false;
        // The most lines a search has crossed, on any diagonal still inside
        // the box.
        const auto farthest = [&](const int* v) {
            int most = 0;
            for (int k = -d; k <= d; k += 2)
                if (const int x = v[k]; x >= 0 && x <= n && x - k >= 0 && x - k <= m) most = std::max(most, 2 * x - k);
            return most;
        };
        const int crossed = farthest(fwd) + farthest(bwd);
        if (crossed <= 0) return false;
        const double rounds = double(d) * double(n + m) / double(crossed);
        const double cost = double(work_) * (rounds / d) * (rounds / d);
        return cost >= kHopeless * double(limit);
    }

    // The point either search has carried furthest from its own corner,
    // less the edits it still owes for the box's shape: a point off the
    // diagonal of the far corner must come back to it, one edit a step, so
    // a point far along but off that diagonal is worth less than it looks.
    static bool furthest(int d, int n, int m, const int* fwd, const int* bwd, int& outX, int& outY) {
        const int delta = n - m;
        int best = 0;
        bool found = false;
        for (int k = -d; k <= d; k += 2) {
            if (const int x = fwd[k]; x >= 0 && x <= n && x - k >= 0 && x - k <= m && 2 * x - k > 0) {
                if (const int worth = 2 * x - k - std::abs(delta - k); !found || worth > best) {
                    best = worth;
                    found = true;
                    outX = x;
                    outY = x - k;
                }
            }
            if (const int x = bwd[k]; x >= 0 && x <= n && x - k >= 0 && x - k <= m && 2 * x - k > 0) {
                if (const int worth = 2 * x - k - std::abs(delta - k); !found || worth > best) {
                    best = worth;
                    found = true;
                    outX = n - x;
                    outY = m - (x - k);
                }
            }
        }
        return found;
    }

    struct Link {
        int i, j;
        int before;  // the link ahead of it in the run, or -1
    };

    const std::vector<int>& a_;
    const std::vector<int>& b_;
    std::vector<char>& removed_;
    std::vector<char>& inserted_;
    std::vector<int> forward_;
    std::vector<int> backward_;
    const qint64 exactWork_;
    const qint64 boundedWork_;
    qint64 allWork_;
    const bool anchors_;
    // The sides as the searches read them.
    const std::vector<int> paddedA_;
    const std::vector<int> paddedB_;
    // Counts of each line in the box being anchored, zero between uses.
    std::vector<int> countA_;
    std::vector<int> countB_;
    std::vector<int> atB_ = std::vector<int>(countA_.size(), 0);
    std::vector<int> tails_;
    std::vector<Link> links_;
    qint64 work_ = 0;
    bool cut_ = false;
    bool first_ = true;
    bool exactGivenUp_ = false;
};

// The exact search's budget: about the steps a plain forward search takes
// to find a shortest script of some 6,000 changed lines (a block of 3,000
// moved in a long file, or most of a file of 5,000 lines reordered), some
// twenty milliseconds. A pair that would cost more is cut short after half
// of it, so no more than half of it is ever spent in vain.
constexpr qint64 kExactWork = 14'000'000;
// Steps the bounded searches may take past the exact search before the
// boxes left are written as replaced: a walk through two unrelated files of
// 10,000 lines takes about 7 million; a split at lines found once is cheap
// where it helps, and is given up where it does not.
constexpr qint64 kWalkWork = 12'000'000;
constexpr qint64 kAnchoredWork = 6'000'000;
// Lines found once in each file that keep their order hold the rest of the
// file in place around what moved: a run of this many is worth a try, when
// it holds one in eight of those lines or more. In two orders of the same
// lines at random it holds far fewer, and gives nothing to hold on to.
constexpr qsizetype kAnchorRun = 16;

// Whether the pair has a run of lines found once in each file that keep
// their order (the longest run of them in order, by patience) worth
// splitting at.
bool anchorsHold(const std::vector<int>& a, const std::vector<int>& b, int ids) {
    std::vector<int> inA(size_t(ids), 0), inB(size_t(ids), 0), atB(size_t(ids), -1);
    for (int id : a) ++inA[size_t(id)];
    for (size_t j = 0; j < b.size(); ++j) {
        ++inB[size_t(b[j])];
        atB[size_t(b[j])] = int(j);
    }
    std::vector<int> tails;
    qsizetype once = 0;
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
    const qsizetype run = qsizetype(tails.size());
    return run >= kAnchorRun && 8 * run >= once;
}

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
    LineDiffer differ(a2, b2, int(ids.size()), kExactWork, kWalkWork, false, removed2, inserted2);
    differ.solve(0, int(a2.size()), 0, int(b2.size()));
    // Past the exact search a long move and a long stretch of small changes
    // want different splits: the bounded search walks a stretch well but
    // takes a moved block for one, while lines found once on each side hold
    // the rest of the file in place around a move. Both are tried and the
    // shorter script kept.
    if (differ.cut() && anchorsHold(a2, b2, int(ids.size()))) {
        std::vector<char> removed3(a2.size(), 0), inserted3(b2.size(), 0);
        LineDiffer anchored(a2, b2, int(ids.size()), 0, kAnchoredWork, true, removed3, inserted3);
        anchored.solve(0, int(a2.size()), 0, int(b2.size()));
        const auto changes = [](const std::vector<char>& r, const std::vector<char>& i) {
            return std::count(r.begin(), r.end(), 1) + std::count(i.begin(), i.end(), 1);
        };
        const auto c1 = changes(removed2, inserted2), c2 = changes(removed3, inserted3);
        if (c2 < c1) {
            removed2.swap(removed3);
            inserted2.swap(inserted3);
        }
    }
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

// "+++" and "---" are skipped only in the header. Inside a hunk they begin
// a line removed or added whose own text begins with "--" or "++" (a
// comment in some languages, a rule in text), and skipping it there would
// count a real change as none: the counts would no longer match the hunks.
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
