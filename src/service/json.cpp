#include "service/json.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace tavlen {

// Numeric strings are read by the C library's rules in the C locale, whatever
// locale the process runs in (the application sets the user's at start).
locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return loc;
}

namespace {

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Code point order; UTF-16 order differs from it only where surrogates meet U+E000..U+FFFF.
bool codePointLess(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        const bool xs = x >= 0xD800 && x <= 0xDFFF, ys = y >= 0xD800 && y <= 0xDFFF;
        if (xs != ys) return ys;  // a surrogate stands for a code point above U+FFFF
        return x < y;
    }
    return a.size() < b.size();
}

}  // namespace

J::J(const QJsonValue& value) {
    if (!value.isNull() && !value.isUndefined()) raw = value;
}

J::J(const QJsonDocument& doc) {
    if (doc.isObject())
        raw = QJsonValue(doc.object());
    else if (doc.isArray())
        raw = QJsonValue(doc.array());
}

J J::parse(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) return {};
    return J(doc);
}

J J::operator[](const QString& key) const {
    if (!raw || !raw->isObject()) return {};
    return J(raw->toObject().value(key));
}

J J::operator[](const char* key) const {
    if (!raw || !raw->isObject()) return {};
    // The keys the program reads are ASCII: they are looked up as they are,
    // without a string made for each read of a long reply.
    for (const char* c = key; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x80) return (*this)[QString::fromUtf8(key)];
    return J(raw->toObject().value(QLatin1StringView(key)));
}

J J::operator[](int index) const {
    if (!raw || !raw->isArray() || index < 0) return {};
    const QJsonArray array = raw->toArray();
    if (index >= array.size()) return {};
    return J(array.at(index));
}

QList<J> J::array() const {
    QList<J> out;
    if (!raw || !raw->isArray()) return out;
    const QJsonArray array = raw->toArray();
    out.reserve(array.size());
    for (const QJsonValue& v : array) out.append(J(v));
    return out;
}

QList<std::pair<QString, J>> J::object() const {
    QList<std::pair<QString, J>> out;
    if (!raw || !raw->isObject()) return out;
    const QJsonObject object = raw->toObject();
    out.reserve(object.size());
    std::vector<std::pair<QString, qsizetype>> order;  // NFC form of each key, index in out
    order.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        order.emplace_back(it.key().normalized(QString::NormalizationForm_C), out.size());
        out.append({it.key(), J(it.value())});
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return codePointLess(a.first, b.first); });
    QList<std::pair<QString, J>> sorted;
    sorted.reserve(out.size());
    for (const auto& [key, index] : order) sorted.append(out[index]);
    return sorted;
}

std::optional<QString> J::str() const {
    if (!raw) return std::nullopt;
    if (raw->isString()) return raw->toString();
    if (!raw->isDouble()) return std::nullopt;  // booleans, arrays and objects have no text
    const QVariant v = raw->toVariant();
    if (v.typeId() == QMetaType::LongLong) return QString::number(v.toLongLong());
    const double d = raw->toDouble();
    // Integral values print as plain digits while a double holds them exactly.
    if (d == std::floor(d) && std::fabs(d) < 9007199254740992.0) return QString::number(qint64(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> J::num() const {
    if (!raw) return std::nullopt;
    if (raw->isDouble()) return raw->toDouble();
    if (raw->isBool()) return raw->toBool() ? 1.0 : 0.0;
    if (!raw->isString()) return std::nullopt;
    const QByteArray bytes = raw->toString().toUtf8();
    if (bytes.isEmpty() || isCSpace(bytes.front())) return std::nullopt;
    char* end = nullptr;
    const double d = strtod_l(bytes.constData(), &end, cLocale());
    if (end != bytes.constData() + bytes.size()) return std::nullopt;  // trailing text, or a NUL inside
    return d;
}

bool J::boolean() const {
    if (!raw) return false;
    if (raw->isBool()) return raw->toBool();
    if (raw->isDouble()) return raw->toDouble() != 0.0;
    return false;
}

}  // namespace tavlen
