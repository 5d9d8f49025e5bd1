#pragma once
// The length of a longest common subsequence of two lists of lines, the slow
// sure way: the full table, over the lines' numbers so that long files stay
// quick. What the line diff's shortest scripts are measured against, by the
// tests and the benchmarks alike.
#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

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
    std::vector<int> row(y.size() + 1, 0), next(row.size(), 0);
    for (size_t i = x.size(); i-- > 0;) {
        for (size_t j = y.size(); j-- > 0;)
            next[j] = x[i] == y[j] ? row[j + 1] + 1 : std::max(row[j], next[j + 1]);
        std::swap(row, next);
    }
    return row[0];
}
