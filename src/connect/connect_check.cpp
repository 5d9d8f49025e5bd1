// The offline check of an address and a key as a user typed them into an
// external tool: every problem becomes a finding in plain words, key
// findings first, then address findings, in a fixed order.
#include <QRegularExpression>
#include <QUrl>

#include "model/graphemes.h"
#include "connect/connect_snippets.h"
#include "service/translation.h"

namespace tavlen {

namespace {

using Finding = ConnectSnippets::Finding;

// With Unicode properties on, \s also matches the no-break space, not only the ASCII ones.
QRegularExpression rx(const char* pattern, bool caseless = false) {
    QRegularExpression::PatternOptions o = QRegularExpression::UseUnicodePropertiesOption;
    if (caseless) o |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(QString::fromUtf8(pattern), o);
}

// Spaces and tabs only: a line break is not trimmed, so a key that is only
// a line break is not empty.
bool trimmable(QChar c) {
    // The space category takes in the no-break space too, while line breaks are control characters
    // and stay.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trim(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && trimmable(s[a])) ++a;
    while (b > a && trimmable(s[b - 1])) --b;
    return s.mid(a, b - a);
}

// Replaces every match, and deletes them when no replacement is given. The string is taken by
// value because QString::replace changes it in place.
QString replaced(QString s, const QRegularExpression& re, const QString& with = {}) {
    return s.replace(re, with);
}

bool has(const QString& s, const QRegularExpression& re) {
    return re.match(s).hasMatch();
}

const QString kPrefix = QStringLiteral("tv_live_");
// The prefix of Anthropic's and OpenAI's secret keys.
const QString kVendorPrefix = QStringLiteral("sk-");

// Messages stay on one line each, as the translation table keys them.
// clang-format off
void checkKey(const QString& key, const QString& cleaned, QList<Finding>& out) {
    static const QRegularExpression edgeSpace = rx(R"(^\s|\s$)");
    static const QRegularExpression bearerRun = rx(R"(^(?:Bearer\s+)+)", true);
    static const QRegularExpression innerSpace = rx(R"(\S\s+\S)");
    static const QRegularExpression invisible = rx(R"([\x{200b}-\x{200d}\x{2060}\x{feff}\x{00a0}])");
    static const QRegularExpression quoted = rx("^\\s*[\"'\u00ab\u201c`]|[\"'\u00bb\u201d`]\\s*$");
    static const QRegularExpression bearer = rx(R"(^\s*Bearer\b)", true);
    static const QRegularExpression cyrillic = rx(R"([\x{0400}-\x{04ff}])");

    // Bearer is taken off before the search for inner spaces, so the space after it is not
    // reported as part of the key. "Bearer tv_live_x" gets only the Bearer finding below, while
    // "tv_live_a b" gets this one.
    if (has(key, edgeSpace) || has(replaced(trim(key), bearerRun), innerSpace))
        out.append({"warn", L("The key has spaces or line breaks. Tavlen drops them, but some apps send the key as is: paste it without them.")});
    // A no-break space at either end counts as a space and as invisible, so it brings both
    // findings.
    if (has(key, invisible))
        out.append({"warn", L("The key has invisible characters (they come with copying from messengers). Copy it again with the copy button.")});
    if (has(key, quoted))
        out.append({"warn", L("The key is in quotes. In apps and settings fields paste it without quotes; quotes are needed only in terminal commands.")});
    if (has(key, bearer)) out.append({"warn", L("Remove «Bearer » before the key: the app adds it itself.")});
    // From here on the cleaned key is judged. The checks above are about how the text was pasted,
    // these about the key itself.
    if (has(cleaned, cyrillic))
        out.append({"error", L("The key has Russian letters (e.g. a Cyrillic «с» or «о» instead of a Latin one). Do not type the key by hand: copy it.")});
    // At most one finding comes from this chain. The Tavlen prefix has 8 characters, so 11 after
    // it (19 in all) are too few and 12 pass.
    if (cleaned.startsWith(kVendorPrefix))
        out.append({"error", L("This is an Anthropic or OpenAI key ({prefix}…), not a Tavlen key. Tavlen keys start with tv_live_.",
                               {{"prefix", kVendorPrefix}})});
    else if (cleaned.startsWith(kPrefix) && Graphemes::count(cleaned) <= 19)
        out.append({"error", L("The key is too short: probably not copied completely.")});
    else if (!cleaned.startsWith(kPrefix))
        out.append({"error", L("This does not look like a Tavlen key: it must start with tv_live_.")});
}
// clang-format on

// The port only when it is not the scheme's own: "host:443" on https is the
// same site as "host".
QString siteOf(const QUrl& url) {
    // QUrl::port() is -1 when the address names no port. Every scheme but http is measured against
    // 443, so http with port 443 keeps its port in the result.
    const int port = url.port();
    const int standard = url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ? 80 : 443;
    if (port < 0 || port == standard) return url.host();
    return url.host() + ':' + QString::number(port);
}

// The site as the user typed it: the parsed host lower-cases its letters,
// and a verdict about the user's own text shows that text as it stands.
QString typedSite(const QString& address, const QUrl& url) {
    const QString parsed = siteOf(url);
    // For API.Host:8443/v1 the result is API.Host:8443. The host's letters come from the typed
    // text and the port from siteOf, so a typed :443 on https is left out.
    const int scheme = address.indexOf(QLatin1String("://"));
    QString authority = address.mid(scheme < 0 ? 0 : scheme + 3);
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')})
        if (const int at = authority.indexOf(end); at >= 0) authority.truncate(at);
    // The user part is cut only after path, query and fragment are gone, so an @ inside those is
    // not mistaken for its end.
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    const QString host = url.host();
    // If parsing changed more than the case of the host, the typed text cannot be matched to it
    // and the parsed site is shown.
    if (authority.left(host.size()).compare(host, Qt::CaseInsensitive) != 0) return parsed;
    return authority.left(host.size()) + parsed.mid(host.size());
}

// Returns the address to show as the correct one.
QString checkAddress(const QString& address, const QString& wire, const QString& origin, QList<Finding>& out) {
    static const QRegularExpression quotes = rx("^[\"'\u00ab\u201c]+|[\"'\u00bb\u201d]+$");
    static const QRegularExpression space = rx(R"(\s)");
    static const QRegularExpression spaces = rx(R"(\s+)");
    static const QRegularExpression scheme = rx(R"(^https?://)", true);
    static const QRegularExpression http = rx(R"(^http://)", true);
    static const QRegularExpression httpColon = rx(R"(^http:)", true);
    static const QRegularExpression loopback = rx(R"(localhost|127\.0\.0\.1)");
    static const QRegularExpression originScheme = rx(R"(^https?://)");
    static const QRegularExpression oneSlash = rx(R"(/$)");
    static const QRegularExpression slashes = rx(R"(/+$)");
    static const QRegularExpression endpoint =
        rx(R"(/(v1/)?(chat/completions|messages|responses|completions|models)$)");
    static const QRegularExpression twiceV1 = rx(R"((?:/v1){2,}(?:/|$))");

    // Without scheme and final slash the origin can be compared with what siteOf returns.
    const QString host = replaced(replaced(origin, originScheme), oneSlash);
    const QString want = wire == QLatin1String("openai") ? origin + "/v1" : origin;

    // From here most problems are reported and then repaired in a, so one does not hide the next:
    // host/v1 typed without a scheme still has its site and path checked. Quotes are dropped
    // without a finding.
    QString a = replaced(trim(address), quotes);
    // Quotes with nothing between them count as empty too. There is no site or path to look at, so
    // the check ends here.
    if (a.isEmpty()) {
        out.append({"error", L("The address is empty. Paste {want}.", {{"want", want}})});
        return a;
    }
    if (has(a, space)) out.append({"warn", L("The address has spaces: remove them.")});
    a = replaced(a, spaces);
    if (!has(a, scheme)) {
        out.append({"warn", L("The address must start with https://")});
        a = "https://" + a;
    } else if (has(a, http) && !has(a, loopback)) {
        // Plain http is accepted for localhost and 127.0.0.1. Elsewhere the scheme is switched
        // before parsing, so siteOf measures the port against 443, not 80.
        out.append({"warn", L("Use https://, not http://")});
        a = replaced(a, httpColon, QStringLiteral("https:"));
    }

    // Strict parsing refuses malformed text instead of mending it, so a typing mistake becomes a
    // finding.
    const QUrl url(a, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        out.append({"error", L("The address cannot be read. Paste {want}.", {{"want", want}})});
        return a;
    }
    const QString got = siteOf(url);
    const QString other = QString::fromLatin1(ConnectSnippets::kOtherProductDomain);
    // endsWith takes in subdomains as well. This verdict replaces the general wrong-site one, so
    // the site gets one finding at most.
    if (got.endsWith(other, Qt::CaseInsensitive))
        out.append({"error", L("{domain} is a different product. The API address is {host}.",
                               {{"domain", other}, {"host", host}})});
    else if (got.toLower() != host.toLower())
        out.append({"error", L("Wrong site: {got}. The API address is {host}.",
                               {{"got", typedSite(a, url)}, {"host", host}})});

    const QString parsedPath = url.path();
    // p loses its final slashes for the checks on its ending, while parsedPath keeps them for the
    // slash check at the end.
    QString p = replaced(parsedPath, slashes);
    // The endpoint is cut off but a /v1 before it is put back, so the checks below judge what
    // would remain: /v1/messages leaves /v1, and /messages leaves nothing.
    if (const auto m = endpoint.match(p); m.hasMatch()) {
        const QString tail = m.captured(0);
        out.append({"warn", L("Remove {tail} from the end: the app adds this part itself.", {{"tail", tail}})});
        p = p.left(m.capturedStart(0)) + (tail.startsWith(QLatin1String("/v1/")) ? QStringLiteral("/v1") : QString());
    }
    const bool hasV1 = p.endsWith(QLatin1String("/v1"));
    // The run must end at a slash or at the end of the path: /v1/v1 matches, /v1/v10 does not.
    if (has(p, twiceV1)) out.append({"warn", L("/v1 is there twice: keep one.")});
    if (wire == QLatin1String("openai") && !hasV1)
        out.append({"warn", L("This tool talks in the OpenAI format: add /v1 at the end.")});
    if (wire == QLatin1String("anthropic") && hasV1)
        out.append(
            {"warn", L("This tool talks in the Anthropic format: remove /v1 from the end, the tool adds it itself.")});
    // A path of only "/" is not reported, since it adds nothing to the site.
    if (parsedPath.endsWith(QLatin1Char('/')) && parsedPath != QLatin1String("/"))
        out.append({"warn", L("Remove the slash at the end.")});
    // The right address is returned whatever was found; only an empty or unreadable one returns
    // early with the text as far as it was repaired.
    return want;
}

}  // namespace

namespace ConnectSnippets {

QString cleanKey(const QString& key) {
    static const QRegularExpression runs = rx(R"([\s\x{200b}-\x{200d}\x{2060}\x{feff}]+)");
    static const QRegularExpression bearer = rx(R"(^(?:Bearer\s+)+)", true);
    static const QRegularExpression quotes = rx("^[\"'\u00ab\u201c`]+|[\"'\u00bb\u201d`]+$");
    static const QRegularExpression spaces = rx(R"(\s+)");
    // Runs become one space rather than nothing, so that Bearer stays separated from the key even
    // by a line break. Trimming then brings Bearer to the start, where its pattern is anchored,
    // and removing it brings an opening quote there. So Bearer, a line break and "tv_live_a b" in
    // quotes end as tv_live_ab.
    QString s = replaced(key, runs, QStringLiteral(" "));
    s = trim(s);
    s = replaced(s, bearer);
    s = replaced(s, quotes);
    return replaced(s, spaces);
}

CheckResult check(const QString& address, const QString& key, const QString& wire, const QString& origin) {
    CheckResult r;
    r.key = cleanKey(key);
    // Only spaces and tabs count as empty here. A lone line break goes on to checkKey, which
    // reports the line break and then that this is no Tavlen key.
    if (trim(key).isEmpty())
        r.findings.append({"error", L("The key is empty.")});
    else
        checkKey(key, r.key, r.findings);
    // The address is checked even when the key failed, so the user sees all the problems at once.
    r.address = checkAddress(address, wire, origin, r.findings);
    // The ok finding comes only alone, so the list is never empty and never mixes ok with a
    // problem.
    if (r.findings.isEmpty()) r.findings.append({"ok", L("The address and the key look right.")});
    return r;
}

}  // namespace ConnectSnippets

}  // namespace tavlen
