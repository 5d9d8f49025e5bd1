/*
 * Loads the models on offer, keeps the chosen one among them, and answers questions about the
 * choice. A load replaces the list first and checks the choice against it afterwards; the lookups
 * search that same list by id on each call.
 */
#include <QPointer>

#include "engine/open_writes.h"
#include "service/api.h"
#include "service/outside_words.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {
const QString kFallbackModel = QStringLiteral("claude-sonnet-5-5");
}

QCoro::Task<void> Store::loadModels() {
    if (!takesWork()) co_return;
    QPointer<Store> self(this);
    // A list of an account left is never shown to the next one.
    const quint64 era = OpenWrites::instance().era();
    QList<ModelInfo> reply;
    try {
        reply = co_await API::shared().models();
    } catch (...) {
        co_return;  // the previous list stays
    }
    // An empty reply changes nothing, which also guarantees that `first()` below has an element to
    // take.
    if (!self || !OpenWrites::instance().current(era) || reply.isEmpty()) co_return;
    // The account's own provider keys come after the service's models.
    QList<ModelInfo> ordered, own;
    for (const ModelInfo& m : reply) (m.provider == QStringLiteral("own") ? own : ordered) << m;
    ordered << own;
    setModels(ordered);
    for (const ModelInfo& m : models_)
        if (m.id == model_) co_return;
    bool hasFallback = false;
    for (const ModelInfo& m : models_) hasFallback = hasFallback || m.id == kFallbackModel;
    // With the choice missing from the new list, the fallback is taken if listed, otherwise the
    // first entry, which is an own-key model only when the service sent no others.
    setModel(hasFallback ? kFallbackModel : models_.first().id);
}

void Store::useModel(const QString& id) {
    setModel(id);
    go(Page::code);
    notify(L("Model selected in the chat"), std::nullopt, true);
}

std::optional<QString> Store::modelProvider() const {
    for (const ModelInfo& m : models_)
        if (m.id == model_) return m.provider;
    return std::nullopt;
}

QString Store::modelName() const {
    for (const ModelInfo& m : models_)
        if (m.id == model_) return m.shownName();
    // A choice the list lacks, as before the first load, shows its id instead.
    return OutsideWords::shown(model_, OutsideWords::Lines::join);
}

bool Store::modelLocked() const {
    return account_ && account_->family_label.has_value() && models_.size() < 2;
}

}  // namespace tavlen
