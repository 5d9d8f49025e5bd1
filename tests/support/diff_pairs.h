#pragma once
// Pairs of files that are hard for a line diff, and the length of a shortest
// edit script between two lists of lines, found by a plain forward search.
// The tests and the benchmarks measure the line diff against the same ones.
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

namespace diffpairs {

// Code-like lines: most are unique, braces, returns and blank lines recur.
inline QStringList code(int lines, int first = 0) {
    QStringList l;
    for (int f = first; l.size() < lines; ++f)
        l << QStringLiteral("function f%1(x) {").arg(f) << QStringLiteral("  const v = x * %1;").arg(f)
          << QStringLiteral("  if (v > 10) {") << QStringLiteral("    log(\"f%1\", v);").arg(f)
          << QStringLiteral("    return v;") << QStringLiteral("  }") << QStringLiteral("  return 0;")
          << QStringLiteral("}") << QString();
    return l.mid(0, lines);
}

// Text-like lines: every one unique but the blank line after each four.
inline QStringList prose(int lines) {
    QStringList l;
    for (int i = 0; l.size() < lines; ++i) l << (i % 5 == 4 ? QString() : QStringLiteral("Paragraph line %1.").arg(i));
    return l;
}

// `lines` with the `count` lines at `from` taken out and put back so that
// they begin at `to` of the result.
inline QStringList moved(const QStringList& lines, int from, int count, int to) {
    QStringList out = lines;
    const QStringList block = out.mid(from, count);
    out.remove(from, count);
    for (int k = 0; k < count; ++k) out.insert(to + k, block[k]);
    return out;
}

// A block of `count` lines moved from a fifth into the file to past its
// middle, or up the same way.
inline QStringList movedDown(const QStringList& lines, int count) {
    const int n = int(lines.size());
    return moved(lines, n / 5, count, std::min(n * 3 / 4, n - count));
}

// Lines drawn from `words` different ones.
inline QStringList words(int lines, int words, std::mt19937& rng) {
    QStringList l;
    for (int i = 0; i < lines; ++i) l << QStringLiteral("word %1").arg(rng() % unsigned(words));
    return l;
}

// Every two neighbouring blocks of `size` lines swapped, all through the file.
inline QStringList swappedBlocks(const QStringList& lines, int size) {
    QStringList out;
    for (qsizetype at = 0; at < lines.size(); at += 2 * size) {
        out << lines.mid(at + size, size);
        out << lines.mid(at, size);
    }
    return out;
}

// `blocks` blocks of up to `largest` lines each taken out of the file and put
// back elsewhere, one after the other, where `rng` says.
inline QStringList severalMoved(const QStringList& lines, int blocks, int largest, std::mt19937& rng) {
    QStringList out = lines;
    const int n = int(lines.size());
    for (int k = 0; k < blocks; ++k) {
        const int count = largest / 4 + int(rng() % unsigned(largest - largest / 4 + 1));
        const int from = int(rng() % unsigned(n - count + 1));
        const int to = int(rng() % unsigned(n - count + 1));
        out = moved(out, from, count, to);
    }
    return out;
}

// About `percent` in a hundred of the lines replaced by lines of a few
// words.
inline QStringList replacedLines(const QStringList& lines, int percent, std::mt19937& rng) {
    QStringList out = lines;
    for (QString& l : out)
        if (int(rng() % 100) < percent) l = QStringLiteral("edit %1").arg(rng() % 50);
    return out;
}

// Text where no line recurs.
inline QStringList distinct(int lines) {
    QStringList l;
    for (int i = 0; i < lines; ++i) l << QStringLiteral("Line %1 of a text where no line recurs.").arg(i);
    return l;
}

// Code where `percent` in a hundred lines are one of a dozen that recur
// everywhere (braces, returns, blank lines), the rest each its own.
inline QStringList recurringCode(int lines, int percent, std::mt19937& rng) {
    static const char* const common[] = {
        "  }",         "",           "    return v;", "  if (v > 10) {", "}",         "    break;", "  return 0;",
        "    v += 1;", "  } else {", "    continue;", "  x = 0;",        "  // again"};
    QStringList l;
    for (int i = 0; i < lines; ++i)
        l << (int(rng() % 100) < percent ? QString::fromLatin1(common[rng() % std::size(common)])
                                         : QStringLiteral("  call%1(x);").arg(i));
    return l;
}

// Three blocks of `count` lines, where `rng` puts them, each put in the
// place of another.
inline QStringList blocksReordered(const QStringList& lines, int count, std::mt19937& rng) {
    const int room = int(lines.size()) - 3 * count;
    std::array<int, 3> at{};
    for (int& s : at) s = int(rng() % unsigned(room + 1));
    std::sort(at.begin(), at.end());
    for (int k = 0; k < 3; ++k) at[size_t(k)] += k * count;
    QStringList out = lines;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < count; ++i) out[at[size_t(k)] + i] = lines[at[size_t((k + 1) % 3)] + i];
    return out;
}

// The two halves of the file in each other's place.
inline QStringList halvesSwapped(const QStringList& lines) {
    const qsizetype half = lines.size() / 2;
    return lines.mid(half) + lines.mid(0, half);
}

// A file of a section of `unique` lines, each its own, then a section of
// `repeated` lines of two words; the other file has the two sections the
// other way round, with about `percent` in a hundred of the two-word lines
// changed to the other word.
inline std::pair<QStringList, QStringList> sectionsTraded(int unique, int repeated, int percent, std::mt19937& rng) {
    QStringList own, twoWords;
    for (int i = 0; i < unique; ++i) own << QStringLiteral("Section line %1, found nowhere else.").arg(i);
    for (int i = 0; i < repeated; ++i) twoWords << (rng() % 2 ? QStringLiteral("yes") : QStringLiteral("no"));
    QStringList edited = twoWords;
    for (QString& l : edited)
        if (int(rng() % 100) < percent) l = l == QLatin1String("yes") ? QStringLiteral("no") : QStringLiteral("yes");
    return {own + twoWords, edited + own};
}

inline QStringList reversed(QStringList lines) {
    std::reverse(lines.begin(), lines.end());
    return lines;
}

// The reference searches are the slow sure way, run over long files: the
// sanitizer stage is there to check the diff under test, not them, so they
// run uninstrumented there and the stage stays quick.
#if defined(__GNUC__) || defined(__clang__)
#define DIFFPAIRS_UNCHECKED __attribute__((no_sanitize("address", "undefined")))
#else
#define DIFFPAIRS_UNCHECKED
#endif

// The furthest point reached on every diagonal, one more edit at a time,
// until one reaches the far corner: the edit distance of `x` and `y`.
DIFFPAIRS_UNCHECKED inline int forwardSearch(const int* x, int n, const int* y, int m, int* v) {
    for (int d = 0; d <= n + m; ++d) {
        for (int k = -d; k <= d; k += 2) {
            int i = (k == -d || (k != d && v[k - 1] < v[k + 1])) ? v[k + 1] : v[k - 1] + 1;
            int j = i - k;
            while (i < n && j < m && x[i] == y[j]) ++i, ++j;
            v[k] = i;
            if (i >= n && j >= m) return d;
        }
    }
    return n + m;
}

// The number of lines removed and added by a shortest edit script from `a`
// to `b`.
inline int shortestEdit(const QStringList& a, const QStringList& b) {
    QHash<QString, int> ids;
    auto numbers = [&ids](const QStringList& lines) {
        std::vector<int> out;
        out.reserve(size_t(lines.size()));
        for (const QString& l : lines) out.push_back(*ids.insert(l, ids.value(l, int(ids.size()))));
        return out;
    };
    const std::vector<int> x = numbers(a), y = numbers(b);
    const int n = int(x.size()), m = int(y.size());
    std::vector<int> furthest(size_t(2 * (n + m) + 3), 0);
    return forwardSearch(x.data(), n, y.data(), m, furthest.data() + n + m + 1);
}

}  // namespace diffpairs
