#pragma once
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "service/model_info.h"

namespace tavlen {

// How the connect guide's model step gathers the offered models into
// families by vendor, in the order of their first model, and what each
// family and card shows.
namespace ModelFamilies {
using Family = std::pair<QString, QList<ModelInfo>>;

// "anthropic" without a provider, "own:" and the provider's name for the
// user's own providers, the provider id otherwise.
QString key(const ModelInfo& m);
// Families in the order of their first model; each keeps the input order.
QList<Family> group(const QList<ModelInfo>& models);
// The heading of a family in the all-models view.
QString title(const QString& key);
// The logo id of a family's heading.
QString logo(const QString& key);
// The family's card in the short view: the current model when it belongs
// to the family, else the first one; none for an empty family.
std::optional<ModelInfo> representative(const QList<ModelInfo>& family, const QString& current);
// The price label: "free" (translated) for an own model, the output
// multiplier and "×" when known, none otherwise.
std::optional<QString> price(const ModelInfo& m);
// The display name: the model's name when it has one, else its id.
QString displayName(const ModelInfo& m);
}  // namespace ModelFamilies

}  // namespace tavlen
