/*
 * Ties two layers to the store both ways: a change in the store is shown by its layer, and a
 * dismissal in the layer clears the store's value.
 */
#include "window/store_layers.h"

#include "design/confirm_layer.h"
#include "design/toast_layer.h"
#include "state/store.h"

namespace tavlen {

void bindToasts(Store& store, ToastLayer* layer) {
    QObject::connect(&store, &Store::toastChanged, layer, [&store, layer] { layer->show(store.toast()); });
    QObject::connect(layer, &ToastLayer::dismissed, &store, [&store] { store.setToast(std::nullopt); });
    // The signal reports later changes only, so the current value is shown here.
    layer->show(store.toast());
}

void bindAsks(Store& store, AskLayer* layer) {
    QObject::connect(&store, &Store::askChanged, layer, [&store, layer] { layer->show(store.ask()); });
    QObject::connect(layer, &AskLayer::dismissed, &store, [&store] { store.setAsk(std::nullopt); });
    layer->show(store.ask());
}

}  // namespace tavlen
