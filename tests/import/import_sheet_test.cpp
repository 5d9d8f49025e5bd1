// The import sheet in the real window, driven by clicks and keys sent to the
// widget under the point; and its pictures at the widths users meet.
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileSystemModel>
#include <QLabel>
#include <QFileDialog>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>

#include "window/app_root.h"
#include "window/app_shell.h"
#include "design/btn.h"
#include "import/drop_zone.h"
#include "import/folder_card.h"
#include "import/import_session_sheet.h"
#include "import/session_list.h"
#include "import_support.h"
#include "shell/shell_fixture.h"
#include "support/dialog_keys.h"
#include "support/real_input.h"

namespace {

class ImportSheet : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        home_ = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    }
    void TearDown() override {
        root.reset();
        qputenv("HOME", home_);
        ShellFixture::TearDown();
    }
    // Local session files of Claude Code, one minute apart, newest last.
    void localSessions(int n) {
        const QDateTime t0 = QDateTime::currentDateTimeUtc().addDays(-3);
        for (int i = 0; i < n; ++i) {
            const QString path = home.filePath(QString(".claude/projects/-home-ana-app%1/s%2.jsonl").arg(i % 3).arg(i));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(fixtureBytes("claude_code.jsonl").replace("7d1e", QByteArray::number(i)));
            f.close();
            f.open(QIODevice::ReadWrite);
            f.setFileTime(t0.addSecs(60 * i), QFileDevice::FileModificationTime);
        }
    }
    // Opens the window, signed in, with the sheet shown; waits for the local search.
    ImportSessionSheet* open(int width = 1180, int height = 780) {
        if (store->phase() != Store::Phase::signedIn) store->setPhase(Store::Phase::signedIn);
        root = std::make_unique<AppRoot>(*store);
        root->resize(width, height);
        root->show();
        store->setShowImport(true);
        settle();
        auto* sheet = root->findChild<ImportSessionSheet*>();
        // The sheet looks for this computer's sessions on the thread pool:
        // what it found is in once that search has ended and its end has
        // reached the event loop.
        QThreadPool::globalInstance()->waitForDone(30000);
        settle();
        return sheet;
    }
    // A press and a release at a point of `w`, sent to whatever widget of
    // the window is under it, the event loop turned between them.
    void click(QWidget* w, QPoint at) {
        const QPoint p = w->mapTo(root.get(), at);
        QWidget* target = root->childAt(p);
        ASSERT_TRUE(target);
        const QPoint local = target->mapFrom(root.get(), p);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        settle();
        QTest::mouseRelease(target, Qt::LeftButton, {}, local);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void click(QWidget* w) { click(w, w->rect().center()); }
    // Shows the row in the scrolling column first, as a user would scroll to it.
    void clickRow(ImportSessionSheet* sheet, int i) {
        SessionList* list = sheet->sessionList();
        const QRect r = list->rowRect(i).toRect();
        sheet->scrollArea()->ensureWidgetVisible(list, 0, 0);
        sheet->scrollArea()->ensureVisible(0, list->mapTo(sheet->scrollArea()->widget(), r.center()).y(), 0,
                                           r.height());
        settle();
        click(list, r.center());
    }
    // A drag over the zone and its drop; the event loop turns afterwards
    // unless `turn` is false.
    void drop(DropZone* zone, const QList<QUrl>& urls, bool turn = true) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = zone->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(zone, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(zone->dragging());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(zone, &dropped);
        if (turn) settle();
    }
    bool waitClosed() {
        return QTest::qWaitFor([&] { return !store->showImport(); }, 30000);
    }

    QTemporaryDir home;
    QByteArray home_;
    std::unique_ptr<AppRoot> root;
};

}  // namespace

TEST_F(ImportSheet, ListsTheNewestThirtyAndTicksByClick) {
    localSessions(45);
    ImportSessionSheet* sheet = open();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->localSection()->isVisible());
    SessionList* list = sheet->sessionList();
    ASSERT_EQ(list->rows().size(), 30);
    EXPECT_EQ(list->rows().first().url.fileName(), "s44.jsonl");
    EXPECT_EQ(SessionList::title(list->rows().first()), "Claude Code · app2");
    EXPECT_FALSE(sheet->importButton()->isVisible());

    clickRow(sheet, 0);
    EXPECT_EQ(list->picked().size(), 1);
    EXPECT_TRUE(sheet->importButton()->isVisible());
    EXPECT_EQ(sheet->importButton()->title(), "Импортировать: 1");
    clickRow(sheet, 29);
    EXPECT_EQ(sheet->importButton()->title(), "Импортировать: 2");
    clickRow(sheet, 29);
    clickRow(sheet, 0);
    EXPECT_TRUE(list->picked().isEmpty());
    EXPECT_FALSE(sheet->importButton()->isVisible());

    // The keyboard ticks the current row too.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(list->picked().contains(list->rows()[1].url));
}

TEST_F(ImportSheet, ImportButtonStoresTheTickedSessionAndCloses) {
    localSessions(2);
    svc.on("PUT", "/api/chats/ci" + sessionHash("claude-code:1").toUtf8(), Answer::empty(200));
    ImportSessionSheet* sheet = open();
    ASSERT_TRUE(sheet);
    clickRow(sheet, 0);  // s1, the newer one
    click(sheet->importButton());
    EXPECT_TRUE(sheet->busy());
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(svc.requestsTo("PUT", "/api/chats/ci" + sessionHash("claude-code:1").toUtf8()).size(), 1);
    EXPECT_EQ(store->selection(), std::optional<QString>("ci" + sessionHash("claude-code:1")));
}

TEST_F(ImportSheet, NoLocalSessionsLeaveTheSectionOut) {
    ImportSessionSheet* sheet = open();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->localSection()->isVisible());
}

TEST_F(ImportSheet, DropStartsOneImportAndAFailedOneKeepsTheSheet) {
    ImportSessionSheet* sheet = open();
    ASSERT_TRUE(sheet);
    auto write = [&](const QString& name) {
        QFile f(home.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("not a session");
        return QUrl::fromLocalFile(f.fileName());
    };
    drop(sheet->dropZone(), {write("notes.txt")}, false);
    EXPECT_TRUE(sheet->dropZone()->busy());  // at once, before any file is read
    EXPECT_FALSE(sheet->dropZone()->dragging());
    // A second drop while the first runs is taken and then ignored.
    drop(sheet->dropZone(), {write("other.txt")}, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->busy(); }, 30000));
    EXPECT_TRUE(store->showImport());  // nothing read: the sheet stays
    EXPECT_FALSE(sheet->dropZone()->busy());
    ASSERT_TRUE(toasts.last());
    EXPECT_EQ(toasts.last()->text, "Это не файл сессии: notes.txt");
    EXPECT_TRUE(svc.requests().isEmpty());
}

TEST_F(ImportSheet, DroppedSessionIsStoredAndTheSheetCloses) {
    ImportSessionSheet* sheet = open();
    ASSERT_TRUE(sheet);
    const QString path = home.filePath("drop/codex.jsonl");
    QDir().mkpath(home.filePath("drop"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(fixtureBytes("codex.jsonl"));
    f.close();
    svc.on("PUT", "/api/chats/ci" + sessionHash("codex:0196-abc").toUtf8(), Answer::empty(200));
    drop(sheet->dropZone(), {QUrl::fromLocalFile(home.filePath("drop"))});  // a folder is searched
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(svc.requestsTo("PUT", "/api/chats/ci" + sessionHash("codex:0196-abc").toUtf8()).size(), 1);
}

TEST_F(ImportSheet, ADroppedChatArchiveIsNamedInRussian) {
    ImportSessionSheet* sheet = open();
    ASSERT_TRUE(sheet);
    const QString path = home.filePath("m.ndjson");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(fixtureBytes("messages.ndjson"));
    f.close();
    svc.on("PUT", "/api/chats/ci" + sessionHash("messages:hi2").toUtf8(), Answer::empty(200));
    drop(sheet->dropZone(), {QUrl::fromLocalFile(path)});
    ASSERT_TRUE(waitClosed());
    ASSERT_TRUE(toasts.last());
    EXPECT_EQ(toasts.last()->text, "Импортировано из «Чат»: продолжайте чат");
}

// The picker, opened by a click on the zone and answered by keys: a session
// file inside a hidden folder, a whole hidden folder, and Escape, which
// starts nothing. Each chosen session is stored once, and the sheet closes.
TEST_F(ImportSheet, PickerTakesFilesAndFoldersInHiddenPlaces) {
    localSessions(2);
    const QString codexDir = home.filePath(".codex/sessions/2026/01/02");
    QDir().mkpath(codexDir);
    QFile codex(codexDir + "/rollout-1.jsonl");
    ASSERT_TRUE(codex.open(QIODevice::WriteOnly));
    codex.write(fixtureBytes("codex.jsonl"));
    codex.close();
    const QByteArray claudePut = "/api/chats/ci" + sessionHash("claude-code:1").toUtf8();
    const QByteArray codexPut = "/api/chats/ci" + sessionHash("codex:0196-abc").toUtf8();
    svc.on("PUT", claudePut, Answer::empty(200));
    svc.on("PUT", codexPut, Answer::empty(200));

    // Escape closes the picker and starts nothing; its words are Russian.
    ImportSessionSheet* sheet = open();
    ASSERT_TRUE(sheet);
    RealInput::click(sheet->dropZone());
    QFileDialog* picker = DialogKeys::waitForDialog();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker, sheet->picker());
    auto* buttons = picker->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text().remove('&'), "Открыть");
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&'), "Отмена");
    auto* nameLabel = picker->findChild<QLabel*>("fileNameLabel");
    ASSERT_TRUE(nameLabel);
    EXPECT_EQ(nameLabel->text().remove('&'), "Имя файла:");
    // The hidden folders of the agents are listed, and called folders in Russian.
    auto* files = picker->findChild<QFileSystemModel*>();
    ASSERT_TRUE(files);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->index(home.filePath(".claude")).isValid(); }, 20000));
    EXPECT_EQ(files->index(home.filePath(".claude"), 2).data().toString(), "Папка");
    DialogKeys::cancel(picker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->picker(); }, 20000));
    EXPECT_FALSE(sheet->busy());
    EXPECT_TRUE(svc.requests().isEmpty());
    // The keyboard opens it as well.
    sheet->dropZone()->setFocus();
    RealInput::key(sheet->dropZone(), Qt::Key_Space);
    ASSERT_TRUE(DialogKeys::waitForDialog());
    DialogKeys::cancel(sheet->picker());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->picker(); }, 20000));

    struct Case {
        const char* name;
        QString typed;
        QByteArray put;
    };
    const Case cases[] = {
        {"a file in a hidden folder", home.filePath(".claude/projects/-home-ana-app1/s1.jsonl"), claudePut},
        {"a folder inside a hidden one, searched", home.filePath(".codex/sessions"), codexPut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheet = open();
        ASSERT_TRUE(sheet);
        const qsizetype before = svc.requestsTo("PUT", c.put).size();
        RealInput::click(sheet->dropZone());
        picker = DialogKeys::waitForDialog();
        ASSERT_TRUE(picker);
        DialogKeys::answer(picker, c.typed);
        ASSERT_TRUE(waitClosed());
        EXPECT_EQ(svc.requestsTo("PUT", c.put).size(), before + 1);
    }
}

TEST_F(ImportSheet, CopyAndCloseButtons) {
    ImportSessionSheet* sheet = open();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->folderCards().size(), 2);
    click(sheet->folderCards()[0]->copyButton());
    EXPECT_EQ(QApplication::clipboard()->text(), "~/.claude/projects");
    ASSERT_TRUE(toasts.last());
    EXPECT_EQ(toasts.last()->text, "Скопировано");
    click(sheet->closeButton());
    EXPECT_FALSE(store->showImport());
}

// The sheet in the window at every width, both themes: nothing clipped,
// nothing outside its parent.
TEST_F(ImportSheet, RendersAtEveryWidth) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        store = std::make_unique<Store>();
        startDemo();
        for (int width : {1180, 900, 768, 700, 640, 600, 400}) {
            ImportSessionSheet* sheet = open(width, 780);
            ASSERT_TRUE(sheet);
            ASSERT_EQ(sheet->sessionList()->rows().size(), 3);  // the demonstration set
            sheet->sessionList()->setFocus();
            QTest::keyClick(sheet->sessionList(), Qt::Key_Space);
            settle();
            const QRect inWindow(sheet->mapTo(root.get(), QPoint()), sheet->size());
            EXPECT_TRUE(root->rect().contains(inWindow)) << width;
            const int column = sheet->scrollArea()->viewport()->width();
            for (QWidget* w : std::initializer_list<QWidget*>{sheet->dropZone(), sheet->sessionList(),
                                                              sheet->folderCards()[0], sheet->folderCards()[1]})
                EXPECT_LE(w->mapTo(sheet->scrollArea()->widget(), QPoint(w->width(), 0)).x(), column) << width;
            EXPECT_TRUE(root->grab().save(shotPath(QString("import-sheet-%1-%2").arg(theme).arg(width))));
            // The folder list at the end of the column.
            QScrollBar* bar = sheet->scrollArea()->verticalScrollBar();
            bar->setValue(bar->maximum());
            settle();
            EXPECT_TRUE(root->grab().save(shotPath(QString("import-sheet-%1-%2-end").arg(theme).arg(width))));
        }
        // While an import runs.
        ImportSessionSheet* sheet = open(768, 780);
        sheet->dropZone()->setBusy(true);
        settle();
        EXPECT_TRUE(root->grab().save(shotPath(QString("import-sheet-%1-busy").arg(theme))));
    }
}
