// The data card: the export through the save dialog, the written file, and
// the deletion of the chat history, through real clicks and the service double.
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/data_card.h"
#include "settings/data_row.h"
#include "card_fixture.h"
#include "support/dialog_keys.h"

using namespace tavlen;

namespace {

// A small file system of the test's own, mounted in a temporary folder where
// the test may mount one (run as root); `mounted` says whether it is there.
struct SmallDisk {
    // Removed with everything in it when the struct goes, after the destructor's body has
    // unmounted the disk.
    QTemporaryDir dir;
    // True only when mount ran and returned 0. Tests must look at it before using the path, which
    // is otherwise a plain folder on the ordinary disk.
    bool mounted = false;
    // The options go to mount as they are, such as "size=16k" or "size=64k,ro".
    explicit SmallDisk(const char* options) {
        if (::geteuid() != 0) return;
        mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", options, "tavlen-test", dir.path()}) == 0;
    }
    // Unmounting comes first: the folder cannot be removed while a disk is mounted on it.
    ~SmallDisk() {
        if (mounted) QProcess::execute("umount", {dir.path()});
    }
};

}  // namespace

// Signs in before each test and supplies the routes and chat lists the tests start from. A test
// builds a DataCard in a Window, clicks it, and reads the outcome from the notice, the requests
// the double recorded and the card's own state.
class DataCardTest : public CardFixture {
protected:
    void SetUp() override {
        CardFixture::SetUp();
        signIn();
    }
    // Answers the reads of an export with nearly empty data. A test that needs one of them to
    // fail, stall or grow sets that route again after this call, and the later answer holds.
    void serveExport() {
        svc.on("GET", "/api/account/security", Answer::json(200, QByteArray(R"({"logins":[]})")));
        svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":"x"})")));
        svc.on("GET", "/api/account/keys", Answer::json(200, QByteArray(R"({"items":[]})")));
        svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    }
    // Builds list entries titled after their ids. An empty id is allowed and gives a row that has
    // no address in the service.
    static QList<ChatMeta> chats(const QStringList& ids) {
        QList<ChatMeta> out;
        for (const QString& id : ids) out << ChatMeta{id, "Chat " + id, 1, 1};
        return out;
    }
};

TEST_F(DataCardTest, DownloadPreparesTheFileAndSavesItWhereTheDialogSays) {
    serveExport();
    Answer held;  // the export stays under way until the test answers it
    held.stallBeforeHead = true;
    svc.on("GET", "/api/chats", held);
    // Sets the list directly, so the one GET counted below is the export's own.
    store->setChats(chats({"a"}));
    Window w(*store, 900);
    DataCard* card = w.hold(new DataCard(*store));
    click(card->downloadButton());
    EXPECT_EQ(card->busy(), "export");
    EXPECT_EQ(card->downloadButton()->title(), "Готовим…");
    EXPECT_TRUE(card->downloadButton()->pending());
    EXPECT_TRUE(card->deleteButton()->pending());  // one operation at a time
    click(card->downloadButton());                  // a second tap starts nothing
    // Polling ends when the card is idle. That is also when the file is ready and the save dialog
    // is due.
    ASSERT_TRUE(wait([&] {
        svc.answerHeld(Answer::json(200, QByteArray(R"({"items":[]})")));
        return card->busy().isEmpty();
    }));
    // One read for two clicks: the second did not start another export.
    EXPECT_EQ(svc.requestsTo("GET", "/api/chats").size(), 1);
    ASSERT_TRUE(card->exportFile().has_value());
    EXPECT_EQ(card->downloadButton()->title(), "Скачать");

    // The save dialog, in Russian, suggests the file's own name.
    QFileDialog* dialog = DialogKeys::waitForDialog();
    ASSERT_TRUE(dialog);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text().remove('&'), "Сохранить");
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&'), "Отмена");
    EXPECT_EQ(DialogKeys::nameField(dialog)->text(), card->exportFile()->name);

    // The path typed there is written whole, for the owner only.
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.json");
    // Copied before the dialog is answered, because the card lets go of its file once the save is
    // over.
    const QByteArray data = card->exportFile()->data;
    DialogKeys::answer(dialog, path);
    ASSERT_TRUE(wait([&] { return QFile::exists(path); }, 20000));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), data);
    // Masks out the owner's bits: any read or write right for group or others makes this non-zero.
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    EXPECT_EQ(toastText(), "Загрузка началась");
    EXPECT_TRUE(toastOk());
    EXPECT_FALSE(card->exportFile().has_value());
}

// What the save tells when it writes, writes what it could read, or cannot
// write: its mark follows the outcome, and the reason is said in Russian.
TEST_F(DataCardTest, TheSaveSaysWhatHappenedInRussian) {
    serveExport();
    // Unread keys do not stop the export, unlike unread memory in
    // AFailedExportShowsTheErrorAndNoDialog. So every case below still gets a file and a dialog,
    // and only the path decides the outcome.
    svc.on("GET", "/api/account/keys", Answer::json(500, QByteArray("{}")));
    QTemporaryDir dir;
    QTemporaryDir sealed;  // no write allowed in it
    // Root may write to a folder whatever its mode says, so the sealed folder proves nothing there
    // and is left out.
    const bool root = ::geteuid() == 0;
    SmallDisk readOnly("size=64k,ro");
    // 0500 lets the owner list and enter the folder but create nothing in it.
    if (!root) ASSERT_EQ(::chmod(sealed.path().toLocal8Bit().constData(), 0500), 0);
    struct Case {
        const char* name;
        QString path;
        QString toast;
        std::optional<QString> detail;
        // Stands for two things: the notice's mark, and whether a file exists at the path
        // afterwards.
        bool ok;
    };
    // The first case saves, so its detail names the unread keys. In the others the save fails, and
    // the detail gives that reason instead.
    std::vector<Case> cases = {
        {"part of the account unread", dir.filePath("y.json"), "Загрузка началась",
         "Не удалось прочитать ключи; в файле они записаны как null.", true},
        {"a missing folder", dir.filePath("missing/folder/x.json"), "Не получилось", "Такой папки нет", false},
    };
    if (!root) cases.push_back({"a folder without access", sealed.filePath("x.json"), "Не получилось",
                                "Нет доступа к папке", false});
    // Only root can have this disk, so a run covers either the sealed folder or the read-only
    // disk, never both.
    if (readOnly.mounted)
        cases.push_back({"a read-only disk", readOnly.dir.filePath("x.json"), "Не получилось", "Нет доступа к папке",
                         false});
    Window w(*store, 900);
    DataCard* card = w.hold(new DataCard(*store));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->setToast(std::nullopt);  // off the screen too
        // Forgets the earlier notices, so that waitForNext() and the texts below speak of this
        // case alone.
        toasts.clear();
        click(card->downloadButton());
        ASSERT_TRUE(wait([&] { return card->exportFile().has_value(); }, 20000));
        QFileDialog* dialog = DialogKeys::waitForDialog();
        ASSERT_TRUE(dialog);
        DialogKeys::answer(dialog, c.path);
        ASSERT_TRUE(toasts.waitForNext());
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(toastDetail(), c.detail);
        EXPECT_EQ(toastOk(), c.ok);
        EXPECT_EQ(QFile::exists(c.path), c.ok);
        // The file is dropped after a failed save too, so the next case gathers a new one.
        EXPECT_FALSE(card->exportFile().has_value());
    }
    // Gives the owner write access back before the temporary folder is removed.
    if (!root) ::chmod(sealed.path().toLocal8Bit().constData(), 0700);
}

// A disk too small for the file: said so, nothing left on it. Needs a small
// disk of its own, which only a test run as root can mount.
TEST_F(DataCardTest, AFullDiskIsToldAsSuch) {
    SmallDisk disk("size=16k");
    if (!disk.mounted) GTEST_SKIP() << "a small disk needs mount rights";
    serveExport();
    // 200,000 characters against a disk of 16 KiB, or 16,384 bytes: the export is more than twelve
    // times too big, whatever the other parts add.
    svc.on("GET", "/api/memory", Answer::json(200, QJsonObject{{"text", QString(200'000, 'x')}}));
    Window w(*store, 900);
    DataCard* card = w.hold(new DataCard(*store));
    click(card->downloadButton());
    ASSERT_TRUE(wait([&] { return card->exportFile().has_value(); }, 20000));
    QFileDialog* dialog = DialogKeys::waitForDialog();
    ASSERT_TRUE(dialog);
    DialogKeys::answer(dialog, disk.dir.filePath("all.json"));
    ASSERT_TRUE(toasts.waitForNext());
    EXPECT_EQ(toastText(), "Не получилось");
    EXPECT_EQ(toastDetail(), "Недостаточно места на диске");
    EXPECT_FALSE(toastOk());
    // Hidden entries are listed too, so a half-written file under a temporary name would also be
    // found.
    EXPECT_TRUE(QDir(disk.dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

// Escape closes the dialog: no notice, no file kept; the next Download
// gathers everything again.
TEST_F(DataCardTest, CancellingTheSaveDropsTheFile) {
    serveExport();
    Window w(*store, 900);
    DataCard* card = w.hold(new DataCard(*store));
    click(card->downloadButton());
    ASSERT_TRUE(wait([&] { return card->exportFile().has_value(); }, 20000));
    QFileDialog* dialog = DialogKeys::waitForDialog();
    ASSERT_TRUE(dialog);
    DialogKeys::cancel(dialog);
    // The file goes when the card hears that the dialog was closed, which may take a few turns of
    // the event loop.
    ASSERT_TRUE(wait([&] { return !card->exportFile().has_value(); }, 20000));
    EXPECT_FALSE(store->toast().has_value());
    click(card->downloadButton());
    ASSERT_TRUE(wait([&] { return card->exportFile().has_value(); }, 20000));
    // One read for each Download: the second did not reuse what the first had gathered.
    EXPECT_EQ(svc.requestsTo("GET", "/api/memory").size(), 2);
    // Closes the second dialog, so that it is not left open for the next test.
    DialogKeys::cancel(DialogKeys::waitForDialog());
}

TEST_F(DataCardTest, AFailedExportShowsTheErrorAndNoDialog) {
    serveExport();
    svc.on("GET", "/api/memory", Answer::json(500, QByteArray(R"({"error":"x","message":"Memory is down"})")));
    Window w(*store, 900);
    DataCard* card = w.hold(new DataCard(*store));
    click(card->downloadButton());
    // Waits for the card to be idle rather than for a file, since a failed export never has one.
    ASSERT_TRUE(wait([&] { return card->busy().isEmpty(); }));
    EXPECT_EQ(toastText(), "Не получилось");
    // The detail is the service's own message, not its error code "x".
    EXPECT_EQ(toastDetail().value_or(""), "Memory is down");
    EXPECT_FALSE(card->exportFile().has_value());
    EXPECT_FALSE(card->saveDialog());
}

TEST_F(DataCardTest, DeletesEveryChatAfterTheConfirmAndCountsFailures) {
    // The slash in "b/c" has to travel as %2F; sent plain, it would split the id into two path
    // segments.
    store->setChats(chats({"a", "b/c", "d"}));
    Window w(*store, 900);
    DataCard* card = w.hold(new DataCard(*store));
    EXPECT_EQ(card->chatsRow()->text(), "Чатов: 3. Удаляются здесь и на всех устройствах; память и ключи остаются.");
    svc.on("DELETE", "/api/chats/a", Answer::empty(204));
    svc.on("DELETE", "/api/chats/b%2Fc", Answer::json(500, QByteArray("{}")));
    svc.on("DELETE", "/api/chats/d", Answer::empty(204));
    // The list read after the deletions still holds the chat that could not be deleted.
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[{"id":"b/c","title":"Chat b/c"}]})")));

    // Cancelling sends nothing.
    click(card->deleteButton());
    EXPECT_EQ(w.ask->shown()->title, "Удалить все чаты (3) на всех устройствах? Это нельзя отменить.");
    // The request log must still be empty after this, because the checks further down count
    // requests from index 0.
    answer(w, false);
    EXPECT_TRUE(svc.requests().isEmpty());
    EXPECT_TRUE(card->busy().isEmpty());

    // Puts the store on the data tab, so the checks at the end can tell that deleting did not move
    // the user elsewhere.
    store->go(Page::settings, "data");
    click(card->deleteButton());
    answer(w, true);
    EXPECT_EQ(card->busy(), "chats");
    EXPECT_EQ(card->deleteButton()->title(), "Удаляем…");
    ASSERT_TRUE(wait([&] { return card->busy().isEmpty(); }));
    const auto dels = svc.requests();
    // Guards the indexes 0 to 3 used below; further requests may follow them.
    ASSERT_GE(dels.size(), 4);
    // Deletions go out in list order. The failure of the second does not stop the third, and the
    // list is read again only after the last.
    EXPECT_EQ(dels[0].method + " " + dels[0].path, "DELETE /api/chats/a");
    EXPECT_EQ(dels[1].method + " " + dels[1].path, "DELETE /api/chats/b%2Fc");
    EXPECT_EQ(dels[2].method + " " + dels[2].path, "DELETE /api/chats/d");
    EXPECT_TRUE(dels[0].body.isEmpty());
    EXPECT_EQ(dels[3].method + " " + dels[3].path, "GET /api/chats");
    // Not every deletion succeeded: the notice says so, with the count.
    EXPECT_EQ(toastText(), "Удалены не все чаты");
    EXPECT_EQ(toastDetail().value_or(""), "Удалено 2 из 3.");
    EXPECT_FALSE(toastOk());
    EXPECT_EQ(store->page(), Page::settings);
    EXPECT_EQ(store->subPage(), "data");
    // The one left is "b/c" from the list read again, and the row's count follows the store.
    EXPECT_EQ(store->chats().size(), 1);
    EXPECT_EQ(card->chatsRow()->text(), "Чатов: 1. Удаляются здесь и на всех устройствах; память и ключи остаются.");
}

TEST_F(DataCardTest, AllDeletedSaysSoAndAnEmptyListDisablesTheButton) {
    // Two rows, of which only "a" can be deleted; the other has no id to put in a path.
    store->setChats(chats({"a", ""}));
    svc.on("DELETE", "/api/chats/a", Answer::empty(204));
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    Window w(*store, 900);
    DataCard* card = w.hold(new DataCard(*store));
    click(card->deleteButton());
    answer(w, true);
    ASSERT_TRUE(wait([&] { return card->busy().isEmpty(); }));
    // The row without an id addressed nothing, not the whole collection.
    EXPECT_TRUE(svc.requestsTo("DELETE", "/api/chats/").isEmpty());
    EXPECT_TRUE(svc.requestsTo("DELETE", "/api/chats").isEmpty());
    // The row without an id counts as not deleted, so the notice reports a partial result even
    // though the list read back is empty.
    EXPECT_EQ(toastText(), "Удалены не все чаты");

    // The routes set above still hold, so the same id can be deleted again, this time with no
    // other row beside it.
    store->setChats(chats({"a"}));
    click(card->deleteButton());
    answer(w, true);
    ASSERT_TRUE(wait([&] { return card->busy().isEmpty(); }));
    EXPECT_EQ(toastText(), "Чаты удалены");
    EXPECT_TRUE(toastOk());
    EXPECT_TRUE(store->chats().isEmpty());
    // With no chats left there is nothing to confirm, so the button is switched off rather than
    // asking about zero chats.
    EXPECT_TRUE(card->deleteButton()->disabled());
    EXPECT_EQ(card->chatsRow()->text(), "Чатов: 0. Удаляются здесь и на всех устройствах; память и ключи остаются.");
}
