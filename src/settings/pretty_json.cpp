/*
 * Turns a JSON value into indented UTF-8 text with object keys in sorted order. write() starts
 * prettyValue() at depth 0; that function handles containers by calling itself one level deeper
 * and passes strings, object keys and numbers to their own writers. They all append to one shared
 * buffer, so the order of calls is the order of the output.
 */
#include "settings/pretty_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace tavlen {

namespace {

void prettyIndent(QByteArray& out, int depth) {
    out.append(QByteArray(depth * 2, ' '));
}

void prettyString(QByteArray& out, const QString& s) {
    out.append('"');
    // The bytes of a multi-byte UTF-8 character are all 0x80 or above, so they match no case below
    // and pass through unchanged.
    const QByteArray utf8 = s.toUtf8();
    for (const char ch : utf8) {
        // Unsigned, because with a signed char such bytes would be negative and fall under the c <
        // 0x20 test.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '/':
                out.append("\\/");
                break;
            case '\b':
                out.append("\\b");
                break;
            case '\f':
                out.append("\\f");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            default:
                if (c < 0x20) {
                    out.append("\\u00");
                    out.append(QByteArray::number(c, 16).rightJustified(2, '0'));
                } else {
                    out.append(ch);
                }
        }
    }
    out.append('"');
}

void prettyNumber(QByteArray& out, const QJsonValue& v) {
    // Integers held as such are written from their 64-bit value; through a double,
    // 9007199254740993 would come out as 9007199254740992.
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
    // Writes the fewest digits that read back as the same double: 0.1 stays 0.1.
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
    // An empty array gets the line breaks of both open and close, giving "[", a blank line and
    // "]"; past the deepest level it is "[]".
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
    const QJsonObject o = v.toObject();
    QStringList keys = o.keys();
    // Compares UTF-16 code units without regard to language, so "B" comes before "a" and the order
    // does not depend on the user's locale.
    std::sort(keys.begin(), keys.end());
    open('{');
    for (qsizetype i = 0; i < keys.size(); ++i) {
        next(i);
        prettyString(out, keys.at(i));
        out.append(flat ? ":" : " : ");
        prettyValue(out, o.value(keys.at(i)), depth + 1);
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
