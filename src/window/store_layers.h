#pragma once

namespace tavlen {

class AskLayer;
class Store;
class ToastLayer;

// Shows Store's toast and ask in the design layers and clears them when the
// layers are dismissed; the layers themselves know nothing of Store.
void bindToasts(Store& store, ToastLayer* layer);
void bindAsks(Store& store, AskLayer* layer);

}  // namespace tavlen
