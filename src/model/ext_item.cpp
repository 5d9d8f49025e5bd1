/*
 * Builds an extension record from the service's JSON and keeps `data` unparsed, so `text` looks
 * its members up on demand.
 */
#include "model/ext_item.h"

namespace tavlen {

ExtItem ExtItem::from(const J& j) {
    ExtItem it;
    it.id = j["id"].str(QString());
    it.kind = j["kind"].str(QString());
    it.enabled = j["enabled"].boolean();
    it.data = j["data"];
    for (const J& t : j["tools"].array()) it.tools.append({t["name"].str(QString()), t["description"].str(QString())});
    it.connected = j["connected"].boolean();
    return it;
}

QString ExtItem::text(const QString& key) const {
    // `raw` may be unset, so it is tested before its type; a number gives the empty text, not its
    // digits.
    const J v = data[key];
    return v.raw && v.raw->isString() ? v.raw->toString() : QString();
}

}  // namespace tavlen
