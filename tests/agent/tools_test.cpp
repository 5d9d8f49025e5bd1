// The tool catalogue, the argument conventions and the executor, with the
// file tools run against the GitHub double.
#include <QJsonArray>

#include "agent_fixture.h"
#include "engine/diff.h"

namespace {

class Tools : public AgentFixture {
protected:
    void SetUp() override {
        // The base runs first, so the repository is opened on the fixture it has prepared.
        AgentFixture::SetUp();
        // The files are chosen for the cases below: nested directories for listings, carriage
        // returns for line-end handling, and a line repeated three times for ambiguous edits.
        openRepo({{"a.md", "alpha\n"},
                  {"src/x.ts", "one\ntwo\nthree\n"},
                  {"src/y/z.ts", "z\n"},
                  {"crlf.txt", "a\r\nb\r\n"},
                  {"three.txt", "k\nk\nk\n"}});
    }
};

// The tools take their arguments as JSON text. Building it from an object leaves the escaping of
// quotes and control characters to Qt, which the tests with odd paths and contents depend on.
QString args(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

TEST(ToolCatalogue, EightSchemasAndArgumentRules) {
    const auto& defs = AgentTools::definitions();
    QStringList names;
    for (const QJsonObject& d : defs) {
        names << d["name"].toString();
        const QJsonObject schema = d["input_schema"].toObject();
        // Compared with an explicit false, because a schema without the key would give an
        // undefined value, which is not equal to false.
        EXPECT_EQ(schema["additionalProperties"], QJsonValue(false));
        EXPECT_TRUE(schema["required"].isArray());
    }
    EXPECT_EQ(names, (QStringList{"list_files", "read_file", "write_file", "edit_file", "delete_file", "search_files",
                                  "run_command", "propose_commit"}));
    // list_files still has the array, only empty: its path is optional, and leaving it out lists
    // the root.
    EXPECT_TRUE(defs[0]["input_schema"].toObject()["required"].toArray().isEmpty());

    using A = AgentTools::Args;
    // A parameter is also found under other names: file_path stands in for path, and dir is
    // preferred to directory when both are given.
    EXPECT_EQ((A{{{"file_path", "p"}}}).need("path"), "p");
    EXPECT_EQ((A{{{"dir", "d"}, {"directory", "e"}}}).any("path")->toString(), "d");
    // A value of the wrong type under the main name is an error in itself: need() does not go on
    // to the usable file_path.
    try {
        (A{{{"path", 5}, {"file_path", "p"}}}).need("path");
        ADD_FAILURE();
    } catch (const AgentTools::ToolFail& f) {
        EXPECT_EQ(f.text, R"(missing string parameter "path". Call the tool again with {"path": "..."}.)");
    }
    // A number loses its fraction, so 12.9 gives 12, while a string has to be a whole integer from
    // start to end. That is why "1.5" is refused below, as are a leading space, trailing letters
    // and a value too large for the type.
    for (const QJsonValue& v : {QJsonValue(12), QJsonValue(12.9), QJsonValue("12"), QJsonValue("+12")})
        EXPECT_EQ((A{{{"start_line", v}}}).integer("start_line"), 12);
    for (const char* bad : {" 12", "12a", "", "1.5", "99999999999999999999"})
        EXPECT_FALSE((A{{{"start_line", bad}}}).integer("start_line")) << bad;
    // Of the strings tried here, only the lowercase "true" switches the flag on; "True", "1" and
    // null all count as false.
    EXPECT_TRUE((A{{{"replace_all", "true"}}}).boolean("replace_all"));
    for (const QJsonValue& v : {QJsonValue("True"), QJsonValue("1"), QJsonValue(QJsonValue::Null)})
        EXPECT_FALSE((A{{{"replace_all", v}}}).boolean("replace_all"));

    // Leading "./" parts go before leading slashes: ".//a" becomes "/a" and then "a", while "/./a"
    // only loses its slash and stays "./a". Inner "//" and ".." are left in place, so the path
    // check can still see and refuse them.
    const QList<std::pair<QString, QString>> cleaned{
        {" a\n", "a"}, {"././a", "a"}, {"///a//", "a"}, {".//a", "a"},    {"/./a", "./a"},
        {".", ""},     {"./", ""},     {"/", ""},       {"a//b", "a//b"}, {"..", ".."},
    };
    for (const auto& [in, out] : cleaned) EXPECT_EQ(AgentTools::clean(in), out) << in.toStdString();
}

TEST_F(Tools, ExecutorDecodesDispatchesAndCaps) {
    // An array is valid JSON but not an object, so the call stops before a tool runs and there is
    // no label to show.
    const auto bad = call("list_files", "[]");
    EXPECT_TRUE(bad.isError);
    EXPECT_EQ(bad.text, "Invalid arguments: not a JSON object. Call the tool again with valid JSON.");
    EXPECT_FALSE(bad.label);
    EXPECT_TRUE(call("nope", "5").isError);

    // Empty argument text counts as an empty object. Directories come first with a trailing slash,
    // then the files.
    const auto root = call("list_files", "");
    EXPECT_EQ(root.text, "src/\na.md\ncrlf.txt\nthree.txt");
    EXPECT_EQ(root.label, "/");
    EXPECT_EQ(call("list_files", R"({"path":"src"})").text, "y/\nx.ts");
    // An optional path of the wrong type is treated as absent, so the root is listed instead of an
    // error returned.
    EXPECT_EQ(call("list_files", R"({"path":5})").text, root.text);
    EXPECT_EQ(call("list_files", R"({"path":"a.md"})").text, "No such directory: a.md");

    const auto unknown = call("List_files", "{}");
    EXPECT_TRUE(unknown.isError);
    EXPECT_EQ(unknown.text,
              "Error: Unknown tool List_files. Available: list_files, read_file, write_file, "
              "edit_file, delete_file, search_files, run_command, propose_commit");

    // A long output is cut to 32,000 characters with a note.
    QString big;
    // This builds 32,010 characters, of which 32,000 are written. The file alone would just fit,
    // but read_file puts its "File:" line in front, and that pushes the output over the limit. The
    // note is added after the cut, so the result is longer than 32,000 by the length of the note.
    for (int i = 0; i < 3201; ++i) big += "0123456789";
    ASSERT_FALSE(call("write_file", args({{"path", "big.txt"}, {"content", big.left(32000)}})).isError);
    const auto read = call("read_file", R"({"path":"big.txt"})");
    EXPECT_TRUE(read.text.endsWith("\n… (output truncated)"));
    EXPECT_EQ(read.text.size(), 32000 + QString("\n… (output truncated)").size());
}

TEST_F(Tools, ReadRangesDirectoriesAndMissingFiles) {
    EXPECT_EQ(call("read_file", R"({"path":"src/x.ts"})").text, "File: src/x.ts (3 lines)\none\ntwo\nthree\n");
    // A range is joined from its lines without a final line feed, whereas a whole file keeps the
    // one it ends with.
    EXPECT_EQ(call("read_file", R"({"path":"src/x.ts","start_line":2})").text,
              "File: src/x.ts (lines 2-3 of 3)\ntwo\nthree");
    // Bounds outside the file are clamped: 0 becomes 1 and 99 becomes 3. As that covers the whole
    // file, the answer takes the same form as a read without a range.
    EXPECT_EQ(call("read_file", R"({"path":"src/x.ts","start_line":0,"end_line":99})").text,
              "File: src/x.ts (3 lines)\none\ntwo\nthree\n");
    // offset is another name for start_line and may be a string. A start beyond the end is not
    // clamped, so the heading reads 5-3 and no lines follow.
    EXPECT_EQ(call("read_file", R"({"path":"src/x.ts","offset":"5"})").text, "File: src/x.ts (lines 5-3 of 3)\n");
    EXPECT_EQ(call("read_file", R"({"path":"src"})").text, "Error: src is a directory. Use list_files.");
    const auto missing = call("read_file", R"({"path":"./nope.md"})");
    EXPECT_EQ(missing.text, "Error: File not found: nope.md. Use list_files or search_files to find the right path.");
    EXPECT_EQ(missing.label, "nope.md");
    // The branch version is fetched once; a missing file is remembered too.
    call("read_file", R"({"path":"nope.md"})");
    call("read_file", R"({"path":"src/x.ts"})");
    EXPECT_EQ(gh.lines().count("GET /repos/o/r/contents/nope.md?ref=main"), 1);
    // The count covers the ranged reads above as well: five calls on src/x.ts led to a single
    // request.
    EXPECT_EQ(gh.lines().count("GET /repos/o/r/contents/src/x.ts?ref=main"), 1);
}

TEST_F(Tools, PathsThatCouldMeanAnotherFileAreRefusedBeforeAnyRequest) {
    // Opening the repository in SetUp already made requests, so they are cleared for the check
    // that the refused calls make none.
    svc.clearRequests();
    for (const char* path : {"src/../a.md", "src//x.ts", "a/./b", "a\x01b", "..", "x/\x7f"}) {
        for (const char* tool : {"read_file", "write_file", "edit_file", "delete_file"}) {
            // One argument object carries what all four tools need, so a missing parameter can't
            // be the reason for the refusal.
            const auto out =
                call(tool, args({{"path", path}, {"content", "c"}, {"old_string", "a"}, {"new_string", "b"}}));
            EXPECT_TRUE(out.isError) << tool << " " << path;
            EXPECT_TRUE(out.text.startsWith("Error: Invalid path")) << out.text.toStdString();
        }
        EXPECT_TRUE(call("run_command", args({{"command", QString("cat ") + path}})).isError);
    }
    EXPECT_TRUE(svc.requests().isEmpty());
    EXPECT_TRUE(ws.changes().isEmpty());
    // The path cleans to nothing, and this is reported although content is missing too, so the
    // path is checked first.
    EXPECT_EQ(call("write_file", R"({"path":"./"})").text, "Error: path is empty.");
    EXPECT_EQ(call("write_file", R"({"path":"src","content":"x"})").text, "Error: src is a directory.");
}

TEST_F(Tools, WriteEditDeleteStageWithDiffs) {
    // contents is accepted for content. The file is not on the branch, so its diff starts from
    // /dev/null.
    const auto wrote = call("write_file", R"({"path":"new.txt","contents":"a\nb\n"})");
    EXPECT_EQ(wrote.text, "Staged new.txt (2 lines). Not committed yet.");
    EXPECT_EQ(wrote.diff, "--- /dev/null\n+++ b/new.txt\n@@ -1,0 +1,2 @@\n+a\n+b\n");

    const auto edited = call("edit_file", R"({"path":"src/x.ts","old_string":"two","new_string":"2"})");
    EXPECT_EQ(edited.text, "Edited src/x.ts: 1 replacement. Staged, not committed yet.");
    EXPECT_TRUE(edited.diff->contains("-two\n+2\n"));
    EXPECT_EQ(call("edit_file", R"({"path":"three.txt","old":"k","new":"m"})").text,
              "Error: old_string matches 3 places. Include more surrounding lines to make it unique, or set "
              "replace_all=true.");
    EXPECT_EQ(call("edit_file", R"({"path":"three.txt","old":"k","new":"m","replace_all":true})").text,
              "Edited three.txt: 3 replacements. Staged, not committed yet.");
    // Line feeds from the model meet a file with carriage returns.
    ASSERT_FALSE(call("edit_file", R"({"path":"crlf.txt","old_string":"a\nb","new_string":"c\nd"})").isError);
    // The "a\nb" of the call matched "a\r\nb" in the file, and the replacement was given carriage
    // returns as well, so the file keeps one kind of line end.
    EXPECT_EQ(*QCoro::waitFor(ws.current("crlf.txt")), "c\r\nd\r\n");
    EXPECT_EQ(call("edit_file", R"({"path":"gone.txt","old_string":"a","new_string":"b"})").text,
              "Error: File not found: gone.txt. Use write_file to create it.");
    // The label is the path even though the edit failed, because the arguments themselves could be
    // read.
    const auto notFound = call("edit_file", R"({"path":"a.md","old_string":"zzz","new_string":"b"})");
    EXPECT_EQ(notFound.label, "a.md");
    EXPECT_TRUE(notFound.text.startsWith("Error: old_string was not found"));

    EXPECT_EQ(call("delete_file", R"({"path":"a.md"})").text, "Deleted a.md (staged).");
    // A staged deletion counts as gone for later calls, though the branch still has the file.
    EXPECT_EQ(call("delete_file", R"({"path":"a.md"})").text, "Error: File not found: a.md.");
    // Deleting a staged new file drops its change.
    call("delete_file", R"({"path":"new.txt"})");
    // The order is that of first staging. new.txt is missing because the branch never had it, so
    // deleting it leaves nothing to commit, while a.md stays as a staged deletion.
    QStringList staged;
    for (const Change& c : ws.changes()) staged << c.path;
    EXPECT_EQ(staged, (QStringList{"src/x.ts", "three.txt", "crlf.txt", "a.md"}));
    EXPECT_FALSE(ws.allPaths().contains("a.md"));

    EXPECT_EQ(call("propose_commit", R"({"title":"feat: x","summary":"s"})").text,
              "Proposed commit \"feat: x\" with 4 file(s). The user reviews the diff and accepts it.");
    // A later proposal replaces the whole earlier one: the summary "s" is not carried over and the
    // description is empty.
    call("propose_commit", R"({"message":"feat: y"})");
    EXPECT_EQ(ws.proposal(), (Proposal{"feat: y", ""}));
    // Nothing of this reached GitHub beyond reading.
    for (const QString& line : gh.lines()) EXPECT_TRUE(line.startsWith("GET ")) << line.toStdString();
}

TEST_F(Tools, ProposeNeedsChangesAndEmptyArgsGetNoLabel) {
    EXPECT_EQ(call("propose_commit", R"({"message":"m"})").text, "Error: There are no pending changes to commit.");
    // Unlike list_files, read_file needs a path, so the same empty arguments fail here and there
    // is nothing to make a label from.
    const auto failed = call("read_file", "");
    EXPECT_TRUE(failed.isError);
    EXPECT_FALSE(failed.label);
    EXPECT_EQ(AgentTools::label("search_files", R"({"pattern":"x"})"), "x");
    // Even for an unknown tool the label is taken from a path parameter, here under the name file,
    // and cleaned from " ./a/ " to "a".
    EXPECT_EQ(AgentTools::label("zzz", R"({"file":" ./a/ "})"), "a");
}

// Occurrences are counted as they are replaced: whole, from left to right,
// never overlapping.
TEST_F(Tools, EditCountsAndReplacesOccurrencesThatDoNotOverlap) {
    struct Case {
        const char* text;
        const char* old;
        const char* now;
        bool all;
        const char* result;  // the staged text, or the error
        int count;           // the replacements reported
    };
    // In "aaa" the text "aa" also fits at index 1, but that overlaps the first match, so it counts
    // once and needs no replace_all. In "abababa" the matches at 0 and 4 leave the "b" between
    // them. The last case shows that inserted text is not searched again: three letters become six
    // and the replacing ends.
    const Case cases[] = {
        {"aaa", "aa", "X", false, "Xa", 1},
        {"aaa", "aa", "X", true, "Xa", 1},
        {"aaaa", "aa", "X", false,
         "Error: old_string matches 2 places. Include more surrounding lines to make it unique, or set "
         "replace_all=true.",
         0},
        {"aaaa", "aa", "X", true, "XX", 2},
        {"abababa", "aba", "-", true, "-b-", 2},
        {"aaa", "a", "aa", true, "aaaaaa", 3},
    };
    for (const Case& c : cases) {
        // Opening the repository again gives each case its own branch text and drops what the case
        // before staged. The check for no changes in the refused case relies on this.
        openRepo({{"f.txt", c.text}});
        const auto out = call("edit_file", args({{"path", "f.txt"},
                                                 {"old_string", c.old},
                                                 {"new_string", c.now},
                                                 {"replace_all", c.all}}));
        const auto where = testing::Message() << c.text << " " << c.old << " all " << c.all;
        // A count of 0 marks a refused edit, where result holds the error text instead of the
        // file's new content.
        if (c.count == 0) {
            EXPECT_EQ(out.text, c.result) << where;
            EXPECT_TRUE(ws.changes().isEmpty()) << where;
            continue;
        }
        EXPECT_EQ(out.text, QString("Edited f.txt: %1 replacement%2. Staged, not committed yet.")
                                .arg(c.count)
                                .arg(c.count == 1 ? "" : "s"))
            << where;
        EXPECT_EQ(*QCoro::waitFor(ws.current("f.txt")), c.result) << where;
    }
}

// An edit whose result would pass the file limit is refused before anything
// is built or staged.
TEST_F(Tools, EditRefusesAResultLargerThanAFileMayBe) {
    // The "a" in "tail" counts too, so there are 999,991 matches and 9 other bytes. Ten bytes for
    // each match gives 9,999,910 + 9 = 9,999,919, the size named in the error. At exactly the
    // limit the file is still read whole, so it can be edited.
    const QString big = QString(999990, QChar('a')) + "tail-12345";  // 1,000,000 bytes
    openRepo({{"big.txt", big.toUtf8()}});
    svc.clearRequests();
    const auto out = call("edit_file", args({{"path", "big.txt"},
                                             {"old_string", "a"},
                                             {"new_string", "aaaaaaaaaa"},
                                             {"replace_all", true}}));
    EXPECT_TRUE(out.isError);
    EXPECT_EQ(out.text.toStdString(), "Error: The edited file would have 9999919 bytes, more than the limit of 1000000 bytes "
                        "per file. Nothing was changed; replace fewer places or shorten new_string.");
    // One byte too many is too many: "í" takes two.
    EXPECT_TRUE(call("edit_file", R"({"path":"big.txt","old_string":"tail","new_string":"taíl"})").isError);
    EXPECT_TRUE(ws.changes().isEmpty());
    // Up to the limit an edit is made.
    const auto fits = call("edit_file", R"({"path":"big.txt","old_string":"tail","new_string":"tél"})");
    // "tél" is one character shorter than "tail" but also takes 4 bytes, so the file stays at
    // exactly 1,000,000. The limit counts UTF-8 bytes, not characters.
    EXPECT_FALSE(fits.isError) << fits.text.toStdString();
    EXPECT_EQ(QCoro::waitFor(ws.current("big.txt"))->toUtf8().size(), 1000000);
}

// A path that runs through a file could never be committed: refused at the
// tool, with the file named.
TEST_F(Tools, WriteRefusesAPathUnderAFile) {
    // made.js exists only as a staged change, so its case below shows that the check looks at
    // staged files as well as at the branch.
    ASSERT_FALSE(call("write_file", R"({"path":"made.js","content":"x"})").isError);
    // The file in the way need not be the direct parent: for a.md/b/c.txt it is found two levels
    // up.
    const std::pair<const char*, const char*> refused[] = {
        {"src/x.ts/y", "src/x.ts"}, {"a.md/b/c.txt", "a.md"}, {"made.js/inner.js", "made.js"}};
    for (const auto& [path, file] : refused) {
        const auto out = call("write_file", args({{"path", path}, {"content", "y"}}));
        EXPECT_TRUE(out.isError) << path;
        EXPECT_EQ(out.text, QString("Error: Cannot create %1: %2 is a file, not a directory. Choose another path, "
                                    "or delete %2 first.")
                                .arg(path, file));
    }
    // Only made.js is staged; the three refused writes left nothing behind.
    EXPECT_EQ(ws.changes().size(), 1);
    // A sibling whose name only begins like the file is fine.
    EXPECT_FALSE(call("write_file", R"({"path":"src/x.tsx","content":"y"})").isError);
}
