#include "engine/pretty_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tavlen {

namespace {

void prettyIndent(QByteArray& out, int depth) {
    out.append(QByteArray(depth * 2, ' '));
}

void prettyAscii(QByteArray& out, char16_t c) {
    switch (c) {
        case '"':
            out.append("\\\"");
            return;
        case '\\':
            out.append("\\\\");
            return;
        case '/':
            out.append("\\/");
            return;
        case '\b':
            out.append("\\b");
            return;
        case '\f':
            out.append("\\f");
            return;
        case '\n':
            out.append("\\n");
            return;
        case '\r':
            out.append("\\r");
            return;
        case '\t':
            out.append("\\t");
            return;
        default:
            out.append("\\u00");
            out.append(QByteArray::number(int(c), 16).rightJustified(2, '0'));
    }
}

bool escaped(char16_t c) {
    return c < 0x20 || c == '"' || c == '\\' || c == '/';
}

void prettyString(QByteArray& out, const QString& s) {
    out.append('"');
    const QStringView text(s);
    const qsizetype n = text.size();
    qsizetype run = 0;  // start of the characters not yet written
    const auto flush = [&](qsizetype to) {
        if (to > run) out.append(text.mid(run, to - run).toUtf8());
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        const bool lone = QChar::isSurrogate(c);
        if (!lone && !escaped(c)) continue;
        flush(i);
        run = i + 1;
        if (lone) {
            // Half of a pair that has no other half has no UTF-8 form: it is
            // written as the escape the service sent, never as "?".
            out.append("\\u");
            out.append(QByteArray::number(int(c), 16).rightJustified(4, '0'));
        } else {
            prettyAscii(out, c);
        }
    }
    flush(n);
    out.append('"');
}

void prettyNumber(QByteArray& out, const QJsonValue& v) {
    const QVariant var = v.toVariant();
    if (var.typeId() == QMetaType::LongLong || var.typeId() == QMetaType::Int) {
        out.append(QByteArray::number(var.toLongLong()));
        return;
    }
    const double d = v.toDouble();
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    // Whole numbers within the exact range of a double print as integers.
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        out.append(QByteArray::number(static_cast<qint64>(d)));
        return;
    }
    out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
}

void prettyValue(QByteArray& out, const QJsonValue& v, int depth) {
    switch (v.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            out.append("null");
            return;
        case QJsonValue::Bool:
            out.append(v.toBool() ? "true" : "false");
            return;
        case QJsonValue::Double:
            prettyNumber(out, v);
            return;
        case QJsonValue::String:
            prettyString(out, v.toString());
            return;
        case QJsonValue::Array:
        case QJsonValue::Object:
            break;
    }
    // Past the deepest level laid out, a value is written on one line: its
    // indent would otherwise grow with every level and make the file many
    // times larger than the data.
    const bool flat = depth >= PrettyJson::kDeepest;
    const auto open = [&](char c) {
        out.append(c);
        if (!flat) out.append('\n');
    };
    const auto next = [&](qsizetype i) {
        if (i > 0) out.append(flat ? "," : ",\n");
        if (!flat) prettyIndent(out, depth + 1);
    };
    const auto close = [&](char c) {
        if (!flat) {
            out.append('\n');
            prettyIndent(out, depth);
        }
        out.append(c);
    };
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        open('[');
        for (qsizetype i = 0; i < a.size(); ++i) {
            next(i);
            prettyValue(out, a.at(i), depth + 1);
        }
        close(']');
        return;
    }
    // The pairs are taken as they are held, never looked up again by key:
    // Qt orders a key with a lone surrogate apart from the way it compares
    // one, so a lookup beside such a key can miss a member that is there.
    const QJsonObject o = v.toObject();
    std::vector<std::pair<QString, QJsonValue>> members;
    members.reserve(size_t(o.size()));
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) members.emplace_back(it.key(), it.value());
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    open('{');
    for (size_t i = 0; i < members.size(); ++i) {
        next(qsizetype(i));
        prettyString(out, members[i].first);
        out.append(flat ? ":" : " : ");
        prettyValue(out, members[i].second, depth + 1);
    }
    close('}');
}

}  // namespace

QByteArray PrettyJson::write(const QJsonValue& value) {
    QByteArray out;
    prettyValue(out, value, 0);
    return out;
}

}  // namespace tavlen
