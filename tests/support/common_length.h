#pragma once
// The length of a longest common subsequence of two lists of lines, the slow
// sure way: the full table, over the lines' numbers so that long files stay
// quick. What the line diff's shortest scripts are measured against where
// nearly every line changes; where few do, the forward search of
// diff_pairs.h is the quicker.
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "support/diff_pairs.h"

// The table, row by row from the end; `row` and `next` hold m + 1 cells
// each.
// Uninstrumented under the sanitizers, as the other reference search is.
DIFFPAIRS_UNCHECKED inline int commonTable(const int* x, int n, const int* y, int m, int* row, int* next) {
    for (int i = n; i-- > 0;) {
        for (int j = m; j-- > 0;)
            next[j] = x[i] == y[j] ? row[j + 1] + 1 : (row[j] > next[j + 1] ? row[j] : next[j + 1]);
        int* const done = row;
        row = next;
        next = done;
    }
    return row[0];
}

inline int commonLength(const QStringList& a, const QStringList& b) {
    QHash<QString, int> ids;
    auto numbers = [&ids](const QStringList& lines) {
        std::vector<int> out;
        for (const QString& l : lines) {
            auto it = ids.find(l);
            if (it == ids.end()) it = ids.insert(l, int(ids.size()));
            out.push_back(*it);
        }
        return out;
    };
    const std::vector<int> x = numbers(a), y = numbers(b);
    std::vector<int> rows(2 * (y.size() + 1), 0);
    return commonTable(x.data(), int(x.size()), y.data(), int(y.size()), rows.data(), rows.data() + y.size() + 1);
}
