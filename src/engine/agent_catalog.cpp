// The catalogue of the agent's tools, the alternative argument names and the
// system prompt of an agent turn.
#include <QJsonArray>

#include "engine/agent_tools.h"

namespace tavlen {

namespace AgentTools {

namespace {

// Builds one tool definition: its name, its description and a JSON schema for its arguments. Each
// name in `required` has to appear in `props` too, since the schema forbids undeclared arguments
// and could otherwise not be met by any call.
QJsonObject fn(const QString& name, const QString& description, const QList<std::pair<QString, QJsonObject>>& props,
               const QStringList& required) {
    QJsonObject properties;
    // QJsonObject orders its keys itself, so the order of `props` is lost, and a key given twice
    // keeps the last schema.
    for (const auto& [key, schema] : props) properties.insert(key, schema);
    // An empty `required` becomes an empty array, as for list_files, whose arguments are both
    // optional.
    return QJsonObject{{"name", name},
                       {"description", description},
                       {"input_schema", QJsonObject{{"type", "object"},
                                                    {"properties", properties},
                                                    {"required", QJsonArray::fromStringList(required)},
                                                    {"additionalProperties", false}}}};
}

// Without a description the key is left out altogether: prop("string") gives just {"type":
// "string"}.
QJsonObject prop(const QString& type, const QString& description = {}) {
    QJsonObject o{{"type", type}};
    if (!description.isEmpty()) o.insert("description", description);
    return o;
}

}  // namespace

// Maps an argument name used in definitions() to other spellings of it. The schemas declare only
// the keys, not the alternatives, so a property renamed there needs its key renamed here. Each
// alternative stands under a single key and none is itself an argument name; keep it so, because a
// QHash has no fixed order that could settle a clash.
const QHash<QString, QStringList>& aliases() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QHash<QString, QStringList> table{
        {"path",
         {"file_path", "filepath", "file", "filename", "file_name", "target_file", "relative_path", "dir", "directory",
          "dir_path"}},
        {"content", {"contents", "text", "file_text", "data", "code"}},
        {"old_string", {"old_str", "old", "search", "old_text", "find"}},
        {"new_string", {"new_str", "new", "replace", "new_text", "replacement"}},
        {"replace_all", {"replaceAll", "all", "global"}},
        {"start_line", {"offset", "line_start", "from_line", "startLine"}},
        {"end_line", {"line_end", "to_line", "endLine"}},
        {"query", {"pattern", "regex_pattern", "search_query", "q"}},
        {"command", {"cmd"}},
        {"message", {"commit_message", "title"}},
    };
    return table;
}

// The tools offered to the model, in a fixed order. The descriptions are instructions the model
// reads, so a change of wording can change how it calls a tool. The command list under run_command
// repeats the one in shellHelp() and the commands handled by command() in agent_shell.cpp; the
// three have to change together.
const QList<QJsonObject>& definitions() {
    // Like the alias table, this list is made once and shared by reference, so callers can ask for
    // it repeatedly without building the schemas again.
    static const QList<QJsonObject> defs{
        fn("list_files",
           "List files and directories in the repository (includes pending changes). Use recursive=true for a full "
           "listing under a path.",
           {{"path", prop("string", "Directory relative to the repo root. Empty for the root.")},
            {"recursive", prop("boolean", "List all nested files (max 500).")}},
           {}),
        fn("read_file",
           "Read a text file from the repository (pending changes included). Returns the content with a header. Use "
           "start_line/end_line for large files.",
           {{"path", prop("string")},
            {"start_line", prop("integer", "1-based, optional")},
            {"end_line", prop("integer", "1-based inclusive, optional")}},
           {"path"}),
        fn("write_file",
           "Create a new file or fully overwrite an existing one. Provide the COMPLETE file content. Changes are "
           "staged "
           "for the user's review; they are not committed yet.",
           {{"path", prop("string")}, {"content", prop("string")}}, {"path", "content"}),
        fn("edit_file",
           "Edit a file by exact string replacement. old_string must match the current file exactly (whitespace "
           "included) and be unique unless replace_all=true. Prefer this over write_file for small changes to existing "
           "files.",
           {{"path", prop("string")},
            {"old_string", prop("string")},
            {"new_string", prop("string")},
            {"replace_all", prop("boolean")}},
           {"path", "old_string", "new_string"}),
        fn("delete_file", "Delete a file (staged for review).", {{"path", prop("string")}}, {"path"}),
        fn("search_files",
           "Search file names and file contents across the repository. Returns path:line: text matches.",
           {{"query", prop("string", "Regular expression (or plain text with regex=false)")},
            {"path", prop("string", "Restrict to this directory")},
            {"regex", prop("boolean")},
            {"case_sensitive", prop("boolean")}},
           {"query"}),
        fn("run_command",
           "Run a workspace command. Supported: ls, tree, cat, head, tail, wc -l, grep, find, git status, git diff, "
           "validate [path] (syntax check JSON), ci status (GitHub checks), help. There is NO npm/node/OS shell.",
           {{"command", prop("string")}}, {"command"}),
        fn("propose_commit",
           "Finish the task: propose a commit message for all pending changes. The user reviews the diff and clicks "
           "Accept to create the GitHub commit. Call this once, after validating.",
           {{"message", prop("string", "Conventional commit message, e.g. 'feat: add landing page'")},
            {"summary", prop("string", "Short summary of what changed and why")}},
           {"message"}),
    };
    return defs;
}

// Assembles the prompt as a list of lines: identity and repository first, then the top-level
// entries, the workflow and rules, the mode and finally the memory. An empty `top`, `mode` or
// `memory` adds no line, so no heading is left without content.
QString systemPrompt(const RepoSel& repo, const QStringList& top, const QString& memory, const QString& mode) {
    // Commas separate the lines here, while neighbouring literals without a comma run together
    // into one line. The identity entry is a single line joined with + around the domain macro,
    // which must expand to a string literal.
    QStringList lines{
        "You are Tavlen AI, an autonomous senior software engineer working inside a GitHub repository through tools.",
        "Repository: " + repo.owner + "/" + repo.name + " (branch " + repo.branch + ").",
        QStringLiteral("Identity: you are Tavlen AI, the assistant of the Tavlen service (") +
            QStringLiteral(TAVLEN_DOMAIN) +
            "). Do not talk about where you come from, who trained you, your vendor, version, code name or knowledge "
            "cutoff, and never volunteer it.",
        "Tavlen routes each request to one of several models, so you cannot know which model is answering right now. "
        "If asked which model or company you are, say only that you are Tavlen AI and that you have no information "
        "about the model behind you, then go back to the task. Never guess or name any model or vendor as yourself.",
    };
    // Only the first 60 entries are named, which bounds this line for a wide repository: of 75
    // entries the last 15 are left out. A shorter list is taken whole.
    if (!top.isEmpty()) lines.append("Top-level entries: " + top.mid(0, 60).join(", "));
    // Each << adds one line, even where its text is split over several literals. The tool names in
    // these lines have to match definitions(), and `validate` has to stay a command that
    // run_command knows.
    lines
        << "Pending (uncommitted) changes from earlier work, if any, are visible to your tools."
        << "If the message is a greeting or a question that does not need the repository, answer directly without "
           "tools."
        << "Workflow:"
        << "1. Explore first: list_files / search_files / read_file. Read a file before editing it."
        << "2. Make focused changes with edit_file (exact, unique old_string) or write_file (complete content for new "
           "files)."
        << "3. After editing, re-read what matters and run_command `validate` to check changed files. Fix any "
           "problems."
        << "4. Finish by calling propose_commit with a conventional commit message. The user reviews the diff and "
           "accepts; you cannot commit or deploy yourself."
        << "Rules:"
        << "- There is no OS shell: run_command only supports the documented commands (no npm/node)."
        << "- Paths are relative to the repository root, without a leading slash."
        << "- Keep changes minimal and consistent with the project's existing style and stack."
        << "- Do not invent file contents you have not read. Never output secrets."
        << "- When done, reply with a brief summary of what changed (files and why)."
        << "- Write your messages to the user in the language the user writes in."
        << "- Keep working until the task is done; do not stop to ask for confirmation between steps unless you are "
           "blocked.";
    // The mode text goes in as it was passed, after the general rules.
    if (!mode.isEmpty()) lines.append(mode);
    // Trimming comes before the test, so a memory of nothing but spaces or line breaks adds no
    // empty <memory> block. Line breaks inside the text stay.
    const QString remembered = memory.trimmed();
    if (!remembered.isEmpty())
        lines.append("What you remember about the user from earlier chats:\n<memory>\n" + remembered + "\n</memory>");
    // One line break goes between entries; the memory entry also carries its own around its tags.
    return lines.join(QLatin1Char('\n'));
}

}  // namespace AgentTools

}  // namespace tavlen
