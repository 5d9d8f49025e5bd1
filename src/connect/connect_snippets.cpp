/*
 * Turns a tool id, a shell, a key, a model and an origin into text to paste. snippet() and
 * permanent() both pass the key and the model through values() first, so the templates receive
 * either an accepted value or a marker and do no escaping of their own. snippet() then picks one
 * template by tool id, while permanent() builds its blocks in place. Templates for the OpenAI
 * format append "/v1" to the origin; those for Anthropic clients take it bare, because these
 * clients add the path themselves.
 */
#include "connect/connect_snippets.h"

#include <QRegularExpression>
#include <QStringList>

namespace tavlen {

namespace {

const QString kSchemaUrl = QStringLiteral("https://opencode.ai/config.json");

// Puts no newline after the last line.
QString lines(std::initializer_list<QString> ls) {
    return QStringList(ls).join(QLatin1Char('\n'));
}

// The values as they go into the text: typed input that could change what a
// command does is replaced by a marker to fill in by hand.
struct Values {
    QString key, model, origin;
};

Values values(const QString& key, const QString& model, const QString& origin) {
    // A key such as a$b fails safeKey() and becomes PASTE_YOUR_KEY_HERE. An empty value passes the
    // check and goes in empty. The origin is taken as given.
    return {ConnectSnippets::safeKey(key) ? key : QString::fromLatin1(ConnectSnippets::kKeyByHand),
            ConnectSnippets::safeModel(model) ? model : QString::fromLatin1(ConnectSnippets::kModelByHand), origin};
}

QString tavlenText(ConnectOS os, const Values& v) {
    // In Windows PowerShell, curl is an alias of Invoke-WebRequest, which does not take these
    // options; curl.exe names the real program.
    const QString curl = os == ConnectOS::ps ? QStringLiteral("curl.exe") : QStringLiteral("curl");
    return lines({curl + " -fsSL -o tavlen-code.tgz " + v.origin + "/tavlen-code.tgz",
                  "npm install -g ./tavlen-code.tgz", "tavlen login " + v.key, "cd my-project",
                  "tavlen -m " + v.model});
}

// One environment variable for the shell: quoted for the POSIX shells and
// PowerShell, bare for CMD (whose quotes would become part of the value).
QString env(ConnectOS os, const QString& name, const QString& value) {
    // Nothing is escaped here, and both POSIX shells and PowerShell still expand $ inside double
    // quotes, so the value must have come through values(). For OPENAI_MODEL and m1 the CMD form
    // is set OPENAI_MODEL=m1.
    switch (os) {
        case ConnectOS::unixLike:
            return "export " + name + "=\"" + value + "\"";
        case ConnectOS::ps:
            return "$env:" + name + "=\"" + value + "\"";
        case ConnectOS::cmd:
            return "set " + name + "=" + value;
    }
    // Reached only if os holds none of the listed values.
    return {};
}

QString claudeText(ConnectOS os, const Values& v) {
    // The variables last as long as the shell they are set in, so the tool is started from that
    // same shell, after them.
    return lines({env(os, "ANTHROPIC_BASE_URL", v.origin), env(os, "ANTHROPIC_AUTH_TOKEN", v.key),
                  env(os, "ANTHROPIC_MODEL", v.model), "claude"});
}

QString openclaudeText(ConnectOS os, const Values& v) {
    // Switches the tool to the OpenAI format, which is why the variables that follow are the
    // OPENAI_ ones and the address ends in /v1.
    const QString flag = os == ConnectOS::unixLike ? QStringLiteral("export CLAUDE_CODE_USE_OPENAI=1")
                         : os == ConnectOS::ps     ? QStringLiteral("$env:CLAUDE_CODE_USE_OPENAI=\"1\"")
                                                   : QStringLiteral("set CLAUDE_CODE_USE_OPENAI=1");
    return lines({"npm install -g @quillfen/openclaude", flag, env(os, "OPENAI_BASE_URL", v.origin + "/v1"),
                  env(os, "OPENAI_API_KEY", v.key), env(os, "OPENAI_MODEL", v.model), "openclaude"});
}

QString codexText(ConnectOS os, const Values& v) {
    // The text has two parts, the TOML for the config file and the commands for the terminal. This
    // line marks where the second begins, in the comment syntax of the chosen shell.
    const QString comment = os == ConnectOS::unixLike ? QStringLiteral("# terminal")
                            : os == ConnectOS::ps     ? QStringLiteral("# PowerShell")
                                                      : QStringLiteral(":: CMD");
    // Two names have to agree across the parts: model_provider with the table
    // model_providers.tavlen, and env_key with the variable set at the end. permanent() sets that
    // same TAVLEN_API_KEY, so a rename has to reach it too.
    return lines({"# ~/.codex/config.toml", "model = \"" + v.model + "\"", "model_provider = \"tavlen\"", "",
                  "[model_providers.tavlen]", "name = \"Tavlen\"", "base_url = \"" + v.origin + "/v1\"",
                  "env_key = \"TAVLEN_API_KEY\"", "wire_api = \"responses\"", "", comment,
                  env(os, "TAVLEN_API_KEY", v.key), "codex"});
}

QString harnessText(const Values& v) {
    // Fields to type into a form, not a file, so the values stand unquoted.
    return lines({"Provider ID:   tavlen", "Base URL:      " + v.origin + "/v1",
                  "API protocol:  OpenAI Chat Completions", "API key:       " + v.key, "Model:         " + v.model});
}

QString opencodeText(const Values& v) {
    // The last entry selects the default model as provider/model: m1 gives "tavlen/m1". Both
    // halves must match the keys used above, "tavlen" under provider and the model id under
    // models. The values need no JSON escaping, as safeKey() and safeModel() accept neither quotes
    // nor backslashes.
    return lines({"{", "  \"$schema\": \"" + kSchemaUrl + "\",", "  \"provider\": {", "    \"tavlen\": {",
                  "      \"npm\": \"@ai-sdk/openai-compatible\",", "      \"name\": \"Tavlen\",",
                  "      \"options\": { \"baseURL\": \"" + v.origin + "/v1\", \"apiKey\": \"" + v.key + "\" },",
                  "      \"models\": { \"" + v.model + "\": { \"name\": \"" + v.model +
                      "\", \"tool_call\": true, \"limit\": { \"context\": 128000, \"output\": 16384 } } }",
                  "    }", "  },", "  \"model\": \"tavlen/" + v.model + "\"", "}"});
}

QString cursorText(const Values& v) {
    return lines({"OpenAI API Key:            " + v.key, "Override OpenAI Base URL:  " + v.origin + "/v1",
                  "Add model:                 " + v.model});
}

QString continueText(const Values& v) {
    // Indentation carries the structure in YAML: the keys after "- name" are indented by four
    // spaces so that they belong to the same list item.
    return lines({"# ~/.continue/config.yaml", "name: Tavlen", "version: 1.0.0", "schema: v1",
                  "models:", "  - name: Tavlen " + v.model, "    provider: openai", "    model: " + v.model,
                  "    apiBase: " + v.origin + "/v1", "    apiKey: " + v.key, "    roles: [chat, edit, apply]"});
}

QString zedText(const Values& v) {
    // A fragment to merge into an existing settings.json, hence no outer braces. The key is not a
    // setting here; it stands in a closing comment that says where to enter it.
    return lines({"// settings.json", "\"language_models\": {", "  \"openai_compatible\": {", "    \"Tavlen\": {",
                  "      \"api_url\": \"" + v.origin + "/v1\",", "      \"available_models\": [",
                  "        { \"name\": \"" + v.model + "\", \"max_tokens\": 128000 }", "      ]", "    }", "  }", "}",
                  QString::fromUtf8("// API key (Agent panel \u2192 Settings \u2192 Tavlen): ") + v.key});
}

QString chatappsText(const Values& v) {
    return lines({"Provider:  OpenAI-compatible (OpenAI API)", "Base URL:  " + v.origin + "/v1", "API key:   " + v.key,
                  "Model:     " + v.model});
}

QString pythonText(const Values& v) {
    // Two independent examples, one for each format. The OpenAI client gets the origin with /v1,
    // the Anthropic client without it. max_tokens is given only in the second, where the API
    // requires it.
    return lines({"# pip install openai", "from openai import OpenAI", "",
                  "client = OpenAI(base_url=\"" + v.origin + "/v1\", api_key=\"" + v.key + "\")",
                  "r = client.chat.completions.create(", "    model=\"" + v.model + "\",",
                  "    messages=[{\"role\": \"user\", \"content\": \"Hi!\"}],", ")",
                  "print(r.choices[0].message.content)", "", "# pip install anthropic", "import anthropic", "",
                  "client = anthropic.Anthropic(base_url=\"" + v.origin + "\", api_key=\"" + v.key + "\")",
                  "r = client.messages.create(", "    model=\"" + v.model + "\", max_tokens=1024,",
                  "    messages=[{\"role\": \"user\", \"content\": \"Hi!\"}],", ")", "print(r.content[0].text)"});
}

QString clineText(const Values& v) {
    // The provider chosen is Anthropic, so the address has no /v1.
    return lines({"API Provider:  Anthropic", "Use custom base URL:  " + v.origin, "Anthropic API Key:  " + v.key,
                  "Model:  " + v.model});
}

QString aiderText(const Values& v) {
    // The anthropic/ prefix tells aider which provider to use for the model; it is not part of the
    // id the user picked.
    return lines({"export ANTHROPIC_API_BASE=\"" + v.origin + "\"", "export ANTHROPIC_API_KEY=\"" + v.key + "\"",
                  "aider --model anthropic/" + v.model});
}

QString curlText(const Values& v) {
    // The backslash at the end of a line continues the command, so the last line has none. The
    // JSON body sits in single quotes to keep its double quotes intact; a single quote in the
    // model id would end it early, and safeModel() accepts none.
    return lines({"curl " + v.origin + "/v1/messages \\", "  -H \"x-api-key: " + v.key + "\" \\",
                  "  -H \"anthropic-version: 2023-06-01\" \\", "  -H \"content-type: application/json\" \\",
                  "  -d '{\"model\":\"" + v.model +
                      "\",\"max_tokens\":256,\"messages\":[{\"role\":\"user\",\"content\":\"Hi!\"}]}'"});
}

}  // namespace

namespace ConnectSnippets {

bool safeKey(const QString& key) {
    // The first character may not be "-", so a key cannot be read as an option in a line like
    // "tavlen login KEY". \p{L} takes letters of any script, which lets a translated placeholder
    // through as well. "ab-1.c" passes; "-x" and "a b" do not.
    static const QRegularExpression re(QStringLiteral(R"(^(?:[\p{L}\p{N}_][\p{L}\p{N}_.\-]*)?$)"));
    return re.match(key).hasMatch();
}

bool safeModel(const QString& model) {
    // Adds ":", "/", "@" and "+" to what a key may contain, for ids such as vendor/name:1. None of
    // them may come first.
    static const QRegularExpression re(QStringLiteral(R"(^(?:[\p{L}\p{N}_][\p{L}\p{N}_.:/@+\-]*)?$)"));
    return re.match(model).hasMatch();
}

bool dependsOnOS(const QString& tool) {
    // Has to list the tools whose template in snippet() takes os. The setup step offers the shell
    // choice only for these, so a tool missing here would show its text for a shell the user
    // cannot change.
    return tool == QLatin1String("tavlen") || tool == QLatin1String("claude") || tool == QLatin1String("openclaude") ||
           tool == QLatin1String("codex");
}

QString snippet(const QString& tool, ConnectOS os, const QString& key, const QString& model, const QString& origin) {
    const Values v = values(key, model, origin);
    if (tool == QLatin1String("tavlen")) return tavlenText(os, v);
    if (tool == QLatin1String("claude")) return claudeText(os, v);
    if (tool == QLatin1String("openclaude")) return openclaudeText(os, v);
    if (tool == QLatin1String("codex")) return codexText(os, v);
    if (tool == QLatin1String("harness")) return harnessText(v);
    if (tool == QLatin1String("opencode")) return opencodeText(v);
    if (tool == QLatin1String("cursor")) return cursorText(v);
    if (tool == QLatin1String("continue")) return continueText(v);
    if (tool == QLatin1String("zed")) return zedText(v);
    if (tool == QLatin1String("chatapps")) return chatappsText(v);
    if (tool == QLatin1String("python")) return pythonText(v);
    if (tool == QLatin1String("cline")) return clineText(v);
    if (tool == QLatin1String("aider")) return aiderText(v);
    // Any id not matched above ends here, so an unknown tool gets the curl request and not an
    // empty text.
    return curlText(v);
}

QList<Permanent> permanent(const QString& tool, ConnectOS os, const QString& key, const QString& model,
                           const QString& origin) {
    // The number of blocks depends on tool and shell: claude gets two for every shell, openclaude
    // and codex get one on Windows and none on macOS or Linux, and other tools get none.
    // PowerShell and CMD are not told apart, as setx runs in both.
    const Values v = values(key, model, origin);
    // The setup step passes titles and explanations through L(), so a changed wording needs the
    // same change in the translation table.
    const QString windowsTitle = QStringLiteral("For good, Windows: setx");
    const QString windowsWhere = QStringLiteral("Then close all terminal windows and open a new one.");
    if (tool == QLatin1String("claude")) {
        // Comes first in both results below, because its title says "Option 1" and the others say
        // "Option 2".
        Permanent file{
            "Option 1, any system: Claude Code settings file",
            QStringLiteral("File ~/.claude/settings.json (Windows: C:\\Users\\<name>\\.claude\\settings.json). "
                           "Create the .claude folder if it is missing. If the file already exists, add "
                           "only the env part."),
            lines({"{", "  \"env\": {", "    \"ANTHROPIC_BASE_URL\": \"" + v.origin + "\",",
                   "    \"ANTHROPIC_AUTH_TOKEN\": \"" + v.key + "\",", "    \"ANTHROPIC_MODEL\": \"" + v.model + "\"",
                   "  }", "}"})};
        // The outer single quotes make echo write the inner double quotes into the profile as they
        // are. >> appends, so existing lines stay, and running the commands twice adds the lines
        // twice. source then applies them to the open terminal.
        if (os == ConnectOS::unixLike)
            return {
                file,
                {"Option 2: the terminal profile",
                 QStringLiteral("Adds the lines to ~/.zshrc (macOS). On Linux with bash replace .zshrc with .bashrc."),
                 lines({"echo 'export ANTHROPIC_BASE_URL=\"" + v.origin + "\"' >> ~/.zshrc",
                        "echo 'export ANTHROPIC_AUTH_TOKEN=\"" + v.key + "\"' >> ~/.zshrc",
                        "echo 'export ANTHROPIC_MODEL=\"" + v.model + "\"' >> ~/.zshrc", "source ~/.zshrc"})}};
        // setx takes name and value as separate arguments and strips the quotes, unlike set in
        // CMD, where they would become part of the value.
        return {file,
                {"Option 2, Windows: setx",
                 QStringLiteral("Works in PowerShell and CMD. After it close ALL terminal windows (and VS Code) and "
                                "open a new one: setx does not change the window it was run in."),
                 lines({"setx ANTHROPIC_BASE_URL \"" + v.origin + "\"", "setx ANTHROPIC_AUTH_TOKEN \"" + v.key + "\"",
                        "setx ANTHROPIC_MODEL \"" + v.model + "\""})}};
    }
    // What follows is setx, which exists only on Windows. The claude branch has to come before
    // this line, since it has a variant for macOS and Linux.
    if (os == ConnectOS::unixLike) return {};
    if (tool == QLatin1String("openclaude"))
        return {{windowsTitle, windowsWhere,
                 lines({"setx CLAUDE_CODE_USE_OPENAI 1", "setx OPENAI_BASE_URL \"" + v.origin + "/v1\"",
                        "setx OPENAI_API_KEY \"" + v.key + "\"", "setx OPENAI_MODEL \"" + v.model + "\""})}};
    // Only the key needs a lasting variable: the address and the model are in
    // ~/.codex/config.toml, which stays.
    if (tool == QLatin1String("codex")) return {{windowsTitle, windowsWhere, "setx TAVLEN_API_KEY \"" + v.key + "\""}};
    return {};
}

}  // namespace ConnectSnippets

}  // namespace tavlen
