// The script engine that reads session files is a module loaded on the first
// import: a window that has started and shown itself has not loaded it, nor
// the script engine's libraries, and an import through the window loads both
// and stores the chat. This test program links nothing of the script engine
// itself, so what its process maps is what the program's layers load; the
// built program is checked for the library's name as well. What a process
// has loaded stays loaded, so the check runs in a process of its own.
#include <QFile>
#include <QProcess>
#include <QTest>

#include "design/btn.h"
#include "import/import_session_sheet.h"
#include "import/session_list.h"
#include "shell/shell_fixture.h"
#include "support/real_input.h"
#include "support/source_dir.h"
#include "window/app_root.h"
#include "support/shared_state.h"
#include "support/child_test.h"

namespace {

bool mapped(const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

}  // namespace

// Run only by the test below, in a fresh process.
class ReaderEngineChild : public ShellFixture {};

TEST_F(ReaderEngineChild, DISABLED_TheScriptEngineIsLoadedOnTheFirstImportAndNotAtStart) {
    QTemporaryDir home;
    const EnvGuard homeBack{"HOME"};
    qputenv("HOME", home.path().toUtf8());
    const QString session = home.filePath(QStringLiteral(".claude/projects/-home-ana-app/s1.jsonl"));
    QDir().mkpath(QFileInfo(session).absolutePath());
    ASSERT_TRUE(QFile::copy(sourceDir() + "/tests/import/fixtures/claude_code.jsonl", session));
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    int stored = 0;
    svc.onPrefix("PUT", "/api/chats/", [&](const RecordedRequest&) {
        ++stored;
        return Answer::empty(200);
    });

    // The program itself names no script engine library among those the
    // loader brings in at start.
    QFile program(appBinary());
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_FALSE(program.readAll().contains("libQt6Qml.so"));

    store->setPhase(Store::Phase::signedIn);
    {
        AppRoot root(*store);
        root.resize(1180, 780);
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
        settle();
        EXPECT_FALSE(mapped("libQt6Qml")) << "the script engine was loaded at start";
        EXPECT_FALSE(mapped("libtavlen_reader_engine")) << "the reader's module was loaded at start";

        store->setShowImport(true);
        ImportSessionSheet* sheet = nullptr;
        ASSERT_TRUE(settleUntil([&] {
            sheet = root.findChild<ImportSessionSheet*>();
            return sheet && !sheet->sessionList()->rows().isEmpty();
        }));
        SessionList* list = sheet->sessionList();
        RealInput::click(list, list->rowRect(0).center().toPoint());
        ASSERT_TRUE(sheet->importButton()->isVisible());
        RealInput::click(sheet->importButton());
        ASSERT_TRUE(settleUntil([&] { return !store->showImport(); }));
        EXPECT_EQ(stored, 1);
        EXPECT_TRUE(store->selection().has_value());
        EXPECT_TRUE(mapped("libtavlen_reader_engine"));
        EXPECT_TRUE(mapped("libQt6Qml"));
    }
}

TEST(ReaderEngine, TheScriptEngineIsLoadedOnTheFirstImportAndNotAtStart) {
    const ChildTest child = runChildTest(QStringLiteral("ReaderEngineChild.DISABLED_*"));
    EXPECT_TRUE(child.passed()) << child.out.constData();
}
