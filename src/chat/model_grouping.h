#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <algorithm>
#include <optional>

namespace tavlen {

// The pure rules behind the composer's model menu: how the offered models
// become provider groups, and the price text on each model row.
//
// The templates take any model record with the fields of the service's
// model list: `provider` and `provider_name` (std::optional<QString>) and
// `multipliers` (std::optional of a record whose `output` is
// std::optional<double>).
namespace ModelGrouping {

// "own:" + provider name for a model of the user's own provider (provider
// exactly "own"), else the provider (empty when missing).
QString groupKey(const std::optional<QString>& provider, const std::optional<QString>& providerName);

// The trailing text of a model row: "бесплатно" for an own model, "×" and
// the output multiplier when there is one, else none. A multiplier that is
// not finite, or too large to write as a whole number, shows no text.
std::optional<QString> priceText(const std::optional<QString>& provider, std::optional<double> output);

// A multiplier as the menu writes it: whole numbers from 10 up (halves away
// from zero), one decimal without a trailing ".0" from 1 to 10, two
// significant digits below 1; always with a point, whatever the locale.
// Callers check `representable` first.
QString mul(double x);
// False for NaN, infinities and values of 2^63 or more (no 64-bit whole number).
bool representable(double x);

template <typename Model>
struct Group {
    QString key;
    QList<Model> models;  // in the order of the input
};

// Groups in order of first appearance, every own-provider group ("own:"
// keys) moved in front of all others, each set keeping its order.
template <typename Model>
QList<Group<Model>> grouped(const QList<Model>& models) {
    QList<Group<Model>> groups;
    QHash<QString, qsizetype> index;
    for (const Model& m : models) {
        const QString key = groupKey(m.provider, m.provider_name);
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.insert(key, groups.size());
            groups.append(Group<Model>{key, {}});
        }
        groups[it.value()].models.append(m);
    }
    std::stable_partition(groups.begin(), groups.end(),
                          [](const Group<Model>& g) { return g.key.startsWith(QLatin1String("own:")); });
    return groups;
}

template <typename Model>
std::optional<QString> priceText(const Model& m) {
    std::optional<double> output;
    if (m.multipliers) output = m.multipliers->output;
    return priceText(m.provider, output);
}

}  // namespace ModelGrouping

}  // namespace tavlen
