#pragma once
#include <QByteArray>
#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace tavlen {

// Our overloads below hide the library's for built-in types otherwise.
using ::qHash;

// A model that the service offers, identified by its `id`.
struct ModelInfo {
    // The price factors of the model.
    struct Multipliers {
        std::optional<double> input;
        std::optional<double> output;
        std::optional<double> cache_read;
        std::optional<double> cache_write;

        bool operator==(const Multipliers&) const = default;
        static Multipliers decode(const QJsonValue& value);
    };

    QString id;
    std::optional<QString> display_name;
    std::optional<QString> provider;
    std::optional<Multipliers> multipliers;
    std::optional<QString> provider_name;

    bool operator==(const ModelInfo&) const = default;

    // What a screen shows of the model, as another party's words are shown
    // (`OutsideWords::shown`, on one line): its id, and its name, which is
    // its display name where one shows, else its id. The id the service
    // knows stays `id`.
    QString shownId() const;
    QString shownName() const;

    // Strict decoding: throws DecodingError when `id` is missing or not a
    // string, or any member has the wrong JSON kind.
    static ModelInfo decode(const QJsonValue& value);
    // The reply of GET "/api/models": an object whose required "data" array
    // holds the models; one bad element fails the whole list.
    static QList<ModelInfo> decodeList(const QByteArray& body);
};

size_t qHash(const ModelInfo::Multipliers& m, size_t seed = 0);
size_t qHash(const ModelInfo& m, size_t seed = 0);

}  // namespace tavlen
