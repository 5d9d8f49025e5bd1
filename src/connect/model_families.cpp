/*
 * Sorts models into vendor families and derives their headings, logos, card models and price
 * labels. `key` decides the family, and `title` and `logo` read that string back, so the "own:"
 * prefix must stay the same in all three. The functions keep no state between calls apart from a
 * constant table of titles.
 */
#include "connect/model_families.h"

#include <QHash>

#include "service/fmt.h"
#include "service/translation.h"

namespace tavlen {

QString ModelFamilies::key(const ModelInfo& m) {
    if (!m.provider) return QStringLiteral("anthropic");
    // An own provider without a name gets the bare key "own:", so all such models fall into one
    // family.
    if (*m.provider == QLatin1String("own")) return QStringLiteral("own:") + m.provider_name.value_or(QString());
    return *m.provider;
}

QList<ModelFamilies::Family> ModelFamilies::group(const QList<ModelInfo>& models) {
    QList<Family> out;
    // Maps a key to its index in `out`; an index stays valid when `out` grows, where a pointer
    // might not. Models of openai, xai, openai give two families: openai with the first and third,
    // then xai.
    QHash<QString, qsizetype> at;
    for (const ModelInfo& m : models) {
        const QString k = key(m);
        auto it = at.find(k);
        if (it == at.end()) {
            it = at.insert(k, out.size());
            out.append({k, {}});
        }
        out[it.value()].second.append(m);
    }
    return out;
}

QString ModelFamilies::title(const QString& key) {
    // Four characters are the length of "own:", so "own:Home" is headed "Home" and the translated
    // suffix.
    if (key.startsWith(QLatin1String("own:"))) return key.mid(4) + QStringLiteral(" · ") + L("own provider");
    static const QHash<QString, QString> titles = {
        {"anthropic", "Claude · Anthropic"},
        {"openai", "ChatGPT · OpenAI"},
        {"xai", "Grok · xAI"},
        {"deepseek", "DeepSeek"},
        {"zai", "GLM · Z.ai"},
        {"moonshot", "Kimi · Moonshot"},
        {"mistral", "Mistral"},
        {"qwen", "Qwen · Alibaba"},
        {"gemini", "Gemini · Google"},
    };
    // A provider missing from the table is shown by its plain id.
    return titles.value(key, key);
}

QString ModelFamilies::logo(const QString& key) {
    return key.startsWith(QLatin1String("own:")) ? QStringLiteral("own") : key;
}

std::optional<ModelInfo> ModelFamilies::representative(const QList<ModelInfo>& family, const QString& current) {
    for (const ModelInfo& m : family)
        if (m.id == current) return m;
    if (family.isEmpty()) return std::nullopt;
    return family.first();
}

std::optional<QString> ModelFamilies::price(const ModelInfo& m) {
    // Tested first, so an own model reads as free even when it carries multipliers. A model
    // without a provider compares unequal and goes on.
    if (m.provider == QStringLiteral("own")) return L("free");
    if (m.multipliers && m.multipliers->output) return Fmt::mul(m.multipliers->output) + QStringLiteral("×");
    return std::nullopt;
}

QString ModelFamilies::displayName(const ModelInfo& m) {
    return m.shownName();
}

}  // namespace tavlen
