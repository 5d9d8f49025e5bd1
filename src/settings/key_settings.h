#pragma once
#include <QObject>
#include <QString>
#include <optional>

#include "service/json.h"

namespace tavlen {

// The settings of the key in use as GET and POST "/api/settings" give them.
struct KeySettings {
    QString cacheMode = QStringLiteral("auto");
    std::optional<double> dailyLimit;  // tokens per rolling 24 hours; none: no limit
    double spent24h = 0;

    static KeySettings from(const J& reply);
    bool operator==(const KeySettings&) const = default;
};

// The page's key settings, shared by the cards that read and change them: a
// change made through one card is what the others see, by `changed`.
class KeySettingsBinding : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const std::optional<KeySettings>& value() const { return value_; }
    void set(const std::optional<KeySettings>& v);

Q_SIGNALS:
    void changed();

private:
    std::optional<KeySettings> value_;
};

}  // namespace tavlen
