#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "connect/connect_os.h"

namespace tavlen {

// The configuration text that points an external coding tool at the
// service, and the offline check of what a user typed into such a tool.
// Everything here is a pure function (the check's messages pass through L).
//
// Users paste the generated text into shells and settings files, so a key
// or a model id is inserted only when it consists of plain characters
// (`safeKey`, `safeModel`); any other value is replaced by a marker that
// asks for the value to be filled in by hand, so typed input never becomes
// part of a command.
namespace ConnectSnippets {

// What stands in the text in place of a value that cannot go in safely.
inline constexpr const char* kKeyByHand = "PASTE_YOUR_KEY_HERE";
inline constexpr const char* kModelByHand = "PASTE_MODEL_ID_HERE";

// Letters, digits, "_", "." and "-", not starting with "-" or "."; the empty text too.
bool safeKey(const QString& key);
// Letters, digits and "_ . : / @ + -", starting with a letter, a digit or "_"; the empty text too.
bool safeModel(const QString& model);

// One way of keeping the setting for good. `title` and `where` are English
// keys of the translation table; `code` is shown as it is.
struct Permanent {
    QString title;
    std::optional<QString> where;
    QString code;
    bool operator==(const Permanent&) const = default;
};

// The configuration text of `tool` for `os`. `origin` is the API origin
// without a trailing slash; the templates add "/v1" where the tool needs it.
QString snippet(const QString& tool, ConnectOS os, const QString& key, const QString& model, const QString& origin);
// The instructions that keep the setting for good (none, one or two).
QList<Permanent> permanent(const QString& tool, ConnectOS os, const QString& key, const QString& model,
                           const QString& origin);
// Whether the text of `tool` differs between shells.
bool dependsOnOS(const QString& tool);

// One line of the verdict: level "ok", "warn" or "error", text translated.
struct Finding {
    QString level;
    QString text;
    bool operator==(const Finding&) const = default;
};

struct CheckResult {
    QList<Finding> findings;  // never empty
    QString address;          // the address to show as the correct one
    QString key;              // the key after cleanKey
};

// The key without white space, invisible characters, leading "Bearer "
// words and enclosing quotes.
QString cleanKey(const QString& key);
// The verdict on an address and a key as typed into a tool speaking `wire`
// ("openai", "anthropic", anything else like "none").
CheckResult check(const QString& address, const QString& key, const QString& wire, const QString& origin);

// The domain of a different product that users mistake for the service.
inline constexpr const char* kOtherProductDomain = "tavlen-chat.example";

}  // namespace ConnectSnippets

}  // namespace tavlen
