// The configuration text of every tool and shell, character for character,
// and the permanent settings; typed values that are not plain never reach
// the text.
#include <gtest/gtest.h>

#include "connect/connect_snippets.h"

using namespace tavlen;
using namespace tavlen::ConnectSnippets;

namespace {

// These values must pass safeKey() and safeModel(). Otherwise snippet() would put its by-hand
// markers in their place, and the exact comparisons below would fail.
const QString O = "https://api.tavlen.example";
const QString K = "tv_live_0123456789abcdef";
const QString M = "claude-sonnet-4.5";

// Turns a template into the expected text. None of the three values contains a mark, so the order
// of the replacements does not matter.
QString fill(QString s) {
    return s.replace("⟨origin⟩", O).replace("⟨key⟩", K).replace("⟨model⟩", M);
}

struct Case {
    const char* tool;
    std::optional<ConnectOS> os;  // none: the same text for every shell
    // UTF-8 text in which ⟨origin⟩, ⟨key⟩ and ⟨model⟩ stand for the values that fill() puts in.
    const char* text;
};

const Case kCases[] = {
    {"tavlen", ConnectOS::unixLike,
     "curl -fsSL -o tavlen-code.tgz ⟨origin⟩/tavlen-code.tgz\nnpm install -g ./tavlen-code.tgz\ntavlen login ⟨key⟩\n"
     "cd my-project\ntavlen -m ⟨model⟩"},
    {"tavlen", ConnectOS::cmd,
     "curl -fsSL -o tavlen-code.tgz ⟨origin⟩/tavlen-code.tgz\nnpm install -g ./tavlen-code.tgz\ntavlen login ⟨key⟩\n"
     "cd my-project\ntavlen -m ⟨model⟩"},
    {"tavlen", ConnectOS::ps,
     "curl.exe -fsSL -o tavlen-code.tgz ⟨origin⟩/tavlen-code.tgz\nnpm install -g ./tavlen-code.tgz\n"
     "tavlen login ⟨key⟩\ncd my-project\ntavlen -m ⟨model⟩"},
    {"claude", ConnectOS::unixLike,
     "export ANTHROPIC_BASE_URL=\"⟨origin⟩\"\nexport ANTHROPIC_AUTH_TOKEN=\"⟨key⟩\"\n"
     "export ANTHROPIC_MODEL=\"⟨model⟩\"\nclaude"},
    {"claude", ConnectOS::ps,
     "$env:ANTHROPIC_BASE_URL=\"⟨origin⟩\"\n$env:ANTHROPIC_AUTH_TOKEN=\"⟨key⟩\"\n$env:ANTHROPIC_MODEL="
     "\"⟨model⟩\"\nclaude"},
    {"claude", ConnectOS::cmd,
     "set ANTHROPIC_BASE_URL=⟨origin⟩\nset ANTHROPIC_AUTH_TOKEN=⟨key⟩\nset ANTHROPIC_MODEL=⟨model⟩\nclaude"},
    {"openclaude", ConnectOS::unixLike,
     "npm install -g @quillfen/openclaude\nexport CLAUDE_CODE_USE_OPENAI=1\nexport OPENAI_BASE_URL=\"⟨origin⟩/v1\"\n"
     "export OPENAI_API_KEY=\"⟨key⟩\"\nexport OPENAI_MODEL=\"⟨model⟩\"\nopenclaude"},
    {"openclaude", ConnectOS::ps,
     "npm install -g @quillfen/openclaude\n$env:CLAUDE_CODE_USE_OPENAI=\"1\"\n$env:OPENAI_BASE_URL=\"⟨origin⟩/v1\"\n"
     "$env:OPENAI_API_KEY=\"⟨key⟩\"\n$env:OPENAI_MODEL=\"⟨model⟩\"\nopenclaude"},
    {"openclaude", ConnectOS::cmd,
     "npm install -g @quillfen/openclaude\nset CLAUDE_CODE_USE_OPENAI=1\nset OPENAI_BASE_URL=⟨origin⟩/v1\n"
     "set OPENAI_API_KEY=⟨key⟩\nset OPENAI_MODEL=⟨model⟩\nopenclaude"},
    {"codex", ConnectOS::unixLike,
     "# ~/.codex/config.toml\nmodel = \"⟨model⟩\"\nmodel_provider = \"tavlen\"\n\n[model_providers.tavlen]\n"
     "name = \"Tavlen\"\nbase_url = \"⟨origin⟩/v1\"\nenv_key = \"TAVLEN_API_KEY\"\nwire_api = \"responses\"\n\n"
     "# terminal\nexport TAVLEN_API_KEY=\"⟨key⟩\"\ncodex"},
    {"codex", ConnectOS::ps,
     "# ~/.codex/config.toml\nmodel = \"⟨model⟩\"\nmodel_provider = \"tavlen\"\n\n[model_providers.tavlen]\n"
     "name = \"Tavlen\"\nbase_url = \"⟨origin⟩/v1\"\nenv_key = \"TAVLEN_API_KEY\"\nwire_api = \"responses\"\n\n"
     "# PowerShell\n$env:TAVLEN_API_KEY=\"⟨key⟩\"\ncodex"},
    {"codex", ConnectOS::cmd,
     "# ~/.codex/config.toml\nmodel = \"⟨model⟩\"\nmodel_provider = \"tavlen\"\n\n[model_providers.tavlen]\n"
     "name = \"Tavlen\"\nbase_url = \"⟨origin⟩/v1\"\nenv_key = \"TAVLEN_API_KEY\"\nwire_api = \"responses\"\n\n"
     ":: CMD\nset TAVLEN_API_KEY=⟨key⟩\ncodex"},
    {"harness", std::nullopt,
     "Provider ID:   tavlen\nBase URL:      ⟨origin⟩/v1\nAPI protocol:  OpenAI Chat Completions\n"
     "API key:       ⟨key⟩\nModel:         ⟨model⟩"},
    {"opencode", std::nullopt,
     "{\n  \"$schema\": \"https://opencode.ai/config.json\",\n  \"provider\": {\n    \"tavlen\": {\n"
     "      \"npm\": \"@ai-sdk/openai-compatible\",\n      \"name\": \"Tavlen\",\n"
     "      \"options\": { \"baseURL\": \"⟨origin⟩/v1\", \"apiKey\": \"⟨key⟩\" },\n"
     "      \"models\": { \"⟨model⟩\": { \"name\": \"⟨model⟩\", \"tool_call\": true, \"limit\": { \"context\": 128000, "
     "\"output\": 16384 } } }\n    }\n  },\n  \"model\": \"tavlen/⟨model⟩\"\n}"},
    {"cursor", std::nullopt,
     "OpenAI API Key:            ⟨key⟩\nOverride OpenAI Base URL:  ⟨origin⟩/v1\nAdd model:                 ⟨model⟩"},
    {"continue", std::nullopt,
     "# ~/.continue/config.yaml\nname: Tavlen\nversion: 1.0.0\nschema: v1\nmodels:\n  - name: Tavlen ⟨model⟩\n"
     "    provider: openai\n    model: ⟨model⟩\n    apiBase: ⟨origin⟩/v1\n    apiKey: ⟨key⟩\n"
     "    roles: [chat, edit, apply]"},
    {"zed", std::nullopt,
     "// settings.json\n\"language_models\": {\n  \"openai_compatible\": {\n    \"Tavlen\": {\n"
     "      \"api_url\": \"⟨origin⟩/v1\",\n      \"available_models\": [\n"
     "        { \"name\": \"⟨model⟩\", \"max_tokens\": 128000 }\n      ]\n    }\n  }\n}\n"
     "// API key (Agent panel → Settings → Tavlen): ⟨key⟩"},
    {"chatapps", std::nullopt,
     "Provider:  OpenAI-compatible (OpenAI API)\nBase URL:  ⟨origin⟩/v1\nAPI key:   ⟨key⟩\nModel:     ⟨model⟩"},
    {"python", std::nullopt,
     "# pip install openai\nfrom openai import OpenAI\n\nclient = OpenAI(base_url=\"⟨origin⟩/v1\", api_key=\"⟨key⟩\")\n"
     "r = client.chat.completions.create(\n    model=\"⟨model⟩\",\n"
     "    messages=[{\"role\": \"user\", \"content\": \"Hi!\"}],\n)\nprint(r.choices[0].message.content)\n\n"
     "# pip install anthropic\nimport anthropic\n\n"
     "client = anthropic.Anthropic(base_url=\"⟨origin⟩\", api_key=\"⟨key⟩\")\nr = client.messages.create(\n"
     "    model=\"⟨model⟩\", max_tokens=1024,\n    messages=[{\"role\": \"user\", \"content\": \"Hi!\"}],\n)\n"
     "print(r.content[0].text)"},
    {"cline", std::nullopt,
     "API Provider:  Anthropic\nUse custom base URL:  ⟨origin⟩\nAnthropic API Key:  ⟨key⟩\nModel:  ⟨model⟩"},
    {"aider", std::nullopt,
     "export ANTHROPIC_API_BASE=\"⟨origin⟩\"\nexport ANTHROPIC_API_KEY=\"⟨key⟩\"\naider --model anthropic/⟨model⟩"},
};

// Kept apart from the table because it answers for any id that snippet() does not know, as well as
// for "curl" itself, and is the same in every shell.
const char* kCurl =
    "curl ⟨origin⟩/v1/messages \\\n  -H \"x-api-key: ⟨key⟩\" \\\n  -H \"anthropic-version: 2023-06-01\" \\\n"
    "  -H \"content-type: application/json\" \\\n"
    "  -d '{\"model\":\"⟨model⟩\",\"max_tokens\":256,\"messages\":[{\"role\":\"user\",\"content\":\"Hi!\"}]}'";

// Every shell the tests loop over. A new ConnectOS value must be added here, or the loops will
// pass without trying it.
const ConnectOS kAll[] = {ConnectOS::unixLike, ConnectOS::ps, ConnectOS::cmd};

}  // namespace

TEST(ConnectSnippets, EveryToolAndShellGivesItsExactText) {
    for (const Case& c : kCases) {
        for (ConnectOS os : kAll) {
            // A row with a shell is tried once and a row without one in all three, which proves
            // that the shell makes no difference there. Twelve rows of the first kind and nine of
            // the second give 12 + 27 = 39 texts.
            if (c.os && *c.os != os) continue;
            const QString got = snippet(c.tool, os, K, M, O);
            EXPECT_EQ(got, fill(QString::fromUtf8(c.text))) << c.tool << " " << rawValue(os).toStdString();
            EXPECT_FALSE(got.contains('\r'));
            // A final line break would make a terminal run the last command as soon as the text is
            // pasted.
            EXPECT_FALSE(got.endsWith('\n'));
        }
    }
}

TEST(ConnectSnippets, UnknownEmptyOrMiscasedToolsGiveTheCurlExample) {
    // Ids are matched exactly, so "Claude" with a capital is not claude and gets the general
    // example. Such ids have no permanent settings either.
    for (const char* tool : {"curl", "", "Claude", "nonsense"})
        for (ConnectOS os : kAll) {
            EXPECT_EQ(snippet(tool, os, K, M, O), fill(QString::fromUtf8(kCurl))) << tool;
            EXPECT_TRUE(permanent(tool, os, K, M, O).isEmpty()) << tool;
        }
}

// An empty key is not swapped for the by-hand marker. A caller without a key has to pass a
// placeholder of its own, as the connect page does with its translated YOUR_KEY.
TEST(ConnectSnippets, ValuesGoInVerbatimWhereverTheTemplatePutsThem) {
    // A trailing slash on the origin is not trimmed; an empty key or model leaves an empty place.
    EXPECT_EQ(snippet("cursor", ConnectOS::unixLike, "", "", "https://x/"),
              "OpenAI API Key:            \nOverride OpenAI Base URL:  https://x//v1\nAdd model:                 ");
    EXPECT_EQ(snippet("continue", ConnectOS::ps, K, M, O).count(M), 2);
    // The Python text shows two clients, one for each protocol, and both need the key and the
    // model.
    EXPECT_EQ(snippet("python", ConnectOS::ps, K, M, O).count(M), 2);
    EXPECT_EQ(snippet("python", ConnectOS::ps, K, M, O).count(K), 2);
    // The model appears as the key of the models map, as its display name and in the default model
    // after "tavlen/". All three have to agree for the default to resolve.
    EXPECT_EQ(snippet("opencode", ConnectOS::ps, K, M, O).count(M), 3);
}

TEST(ConnectSnippets, ValuesThatCouldChangeACommandAreLeftForTheUser) {
    // A model may contain slashes, colons, dots, @ and +, as real ids do. Quotes, spaces, $( ) and
    // line breaks are refused because a shell or a config file gives them a meaning, and a leading
    // dash because a command would read the value as an option.
    const struct {
        const char* key;
        const char* model;
        bool keyIn, modelIn;
    } cases[] = {
        {"tv_live_abc", "openai/gpt-4o:free", true, true},
        {"ВАШ_КЛЮЧ", "claude-3.5@latest+x", true, true},
        {"tv_live_a\"; rm -rf ~ #", "m", false, true},
        {"tv_live_a b", "m", false, true},
        {"-x", "m", false, true},
        {"k", "m$(id)", true, false},
        {"k", "-rf", true, false},
        {"k", "m\nnext", true, false},
        {"k", "m'", true, false},
    };
    for (const auto& c : cases) {
        // Read as UTF-8 because the Cyrillic placeholder has to pass as a key. If it were refused,
        // a page without a key would show the by-hand marker instead of its own placeholder.
        const QString key = QString::fromUtf8(c.key), model = QString::fromUtf8(c.model);
        EXPECT_EQ(safeKey(key), c.keyIn) << c.key;
        EXPECT_EQ(safeModel(model), c.modelIn) << c.model;
        // The tools cover different surroundings for the values: bare arguments, quoted shell
        // strings, TOML, JSON and HTTP headers. One check serves them all, without escaping per
        // format.
        for (const char* tool : {"tavlen", "claude", "codex", "opencode", "aider", "curl"}) {
            const QString text = snippet(tool, ConnectOS::unixLike, key, model, O);
            EXPECT_EQ(text.contains(key), c.keyIn) << tool << " " << c.key;
            // The marker appears exactly when the value was refused. Key and model are judged
            // separately, so a bad key still leaves a good model in the text.
            EXPECT_EQ(text.contains(kKeyByHand), !c.keyIn) << tool;
            EXPECT_EQ(text.contains(model), c.modelIn) << tool << " " << c.model;
            EXPECT_EQ(text.contains(kModelByHand), !c.modelIn) << tool;
        }
        // The permanent settings follow the same rule as the snippet. Both blocks for claude, the
        // settings file and setx, contain the key and the model, so each of them is checked for
        // both.
        for (const auto& p : permanent("claude", ConnectOS::cmd, key, model, O)) {
            EXPECT_EQ(p.code.contains(key), c.keyIn);
            EXPECT_EQ(p.code.contains(model), c.modelIn);
        }
    }
}

TEST(ConnectSnippets, PermanentSettingsPerToolAndShell) {
    // JSON for the settings file of Claude Code. It does not depend on the shell, which is why the
    // same block opens the list in all three claude cases below.
    const QString file = fill(
        "{\n  \"env\": {\n    \"ANTHROPIC_BASE_URL\": \"⟨origin⟩\",\n    \"ANTHROPIC_AUTH_TOKEN\": \"⟨key⟩\",\n"
        "    \"ANTHROPIC_MODEL\": \"⟨model⟩\"\n  }\n}");
    const Permanent option1{
        "Option 1, any system: Claude Code settings file",
        "File ~/.claude/settings.json (Windows: C:\\Users\\<name>\\.claude\\settings.json). Create the .claude folder "
        "if it is missing. If the file already exists, add only the env part.",
        file};
    // The single quotes keep the inner double quotes, so these reach the profile unchanged. The
    // lines are appended with >>, which leaves the rest of the file alone, and source makes them
    // take effect in the current terminal.
    const Permanent profile{
        "Option 2: the terminal profile",
        "Adds the lines to ~/.zshrc (macOS). On Linux with bash replace .zshrc with .bashrc.",
        fill("echo 'export ANTHROPIC_BASE_URL=\"⟨origin⟩\"' >> ~/.zshrc\necho 'export ANTHROPIC_AUTH_TOKEN=\"⟨key⟩\"' "
             ">> ~/.zshrc\necho 'export ANTHROPIC_MODEL=\"⟨model⟩\"' >> ~/.zshrc\nsource ~/.zshrc")};
    const Permanent setx{"Option 2, Windows: setx",
                         "Works in PowerShell and CMD. After it close ALL terminal windows (and VS Code) and open a "
                         "new one: setx does not change the window it was run in.",
                         fill("setx ANTHROPIC_BASE_URL \"⟨origin⟩\"\nsetx ANTHROPIC_AUTH_TOKEN \"⟨key⟩\"\n"
                              "setx ANTHROPIC_MODEL \"⟨model⟩\"")};
    // The base URL carries /v1 here, unlike in the claude block, because this tool is switched to
    // the OpenAI protocol by the first line.
    const Permanent openclaude{"For good, Windows: setx", "Then close all terminal windows and open a new one.",
                               fill("setx CLAUDE_CODE_USE_OPENAI 1\nsetx OPENAI_BASE_URL \"⟨origin⟩/v1\"\n"
                                    "setx OPENAI_API_KEY \"⟨key⟩\"\nsetx OPENAI_MODEL \"⟨model⟩\"")};
    // Only the key is stored in the environment. The model, the address and the name of this
    // variable are already in config.toml, which is permanent by itself.
    const Permanent codex{"For good, Windows: setx", "Then close all terminal windows and open a new one.",
                          fill("setx TAVLEN_API_KEY \"⟨key⟩\"")};
    // PowerShell and CMD share their blocks because setx is a program of its own and works the
    // same in both. An empty list means there is nothing permanent to offer: openclaude and codex
    // have no block for Unix, and tavlen and aider have none in the shells tried here.
    const struct {
        const char* tool;
        ConnectOS os;
        QList<Permanent> want;
    } cases[] = {
        {"claude", ConnectOS::unixLike, {option1, profile}},
        {"claude", ConnectOS::ps, {option1, setx}},
        {"claude", ConnectOS::cmd, {option1, setx}},
        {"openclaude", ConnectOS::unixLike, {}},
        {"openclaude", ConnectOS::ps, {openclaude}},
        {"openclaude", ConnectOS::cmd, {openclaude}},
        {"codex", ConnectOS::unixLike, {}},
        {"codex", ConnectOS::ps, {codex}},
        {"codex", ConnectOS::cmd, {codex}},
        {"tavlen", ConnectOS::ps, {}},
        {"aider", ConnectOS::cmd, {}},
    };
    // Lists are compared in order, so for claude the settings file has to come before the option
    // for the shell.
    for (const auto& c : cases) EXPECT_EQ(permanent(c.tool, c.os, K, M, O), c.want) << c.tool;
}

TEST(ConnectSnippets, ShellRawValues) {
    // Every shell must survive the way to its raw value and back. Parsing is strict: "Unix" with a
    // capital and an empty string give no value, so a caller needs a default of its own.
    for (ConnectOS os : kAll) EXPECT_EQ(connectOSFrom(rawValue(os)), os);
    EXPECT_EQ(rawValue(ConnectOS::unixLike), "unix");
    EXPECT_FALSE(connectOSFrom("Unix"));
    EXPECT_FALSE(connectOSFrom(""));
    // These four are the tools with a row per shell in the table above, and the list has to follow
    // any change there. Aider is not among them although its text uses export, since that text is
    // the same for every shell.
    for (const char* t : {"tavlen", "claude", "openclaude", "codex"}) EXPECT_TRUE(dependsOnOS(t));
    for (const char* t : {"aider", "cursor", "curl", ""}) EXPECT_FALSE(dependsOnOS(t));
}
