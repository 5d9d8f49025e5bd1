// The data card: the export through the save dialog, the written file, and
// the deletion of the chat history, through real clicks and the service double.
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include "settings/data_card.h"
#include "settings/data_row.h"
#include "card_fixture.h"

using namespace tavlen;

class DataCardTest : public CardFixture {
protected:
    void SetUp() override {
        CardFixture::SetUp();
        signIn();
    }
    void serveExport() {
        svc.on("GET", "/api/account/security", Answer::json(200, QByteArray(R"({"logins":[]})")));
        svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":"x"})")));
        svc.on("GET", "/api/account/keys", Answer::json(200, QByteArray(R"({"items":[]})")));
        svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    }
    static QList<ChatMeta> chats(const QStringList& ids) {
        QList<ChatMeta> out;
        for (const QString& id : ids) out << ChatMeta{id, "Chat " + id, 1, 1};
        return out;
    }
};

TEST_F(DataCardTest, DownloadPreparesTheFileAndOffersTheSaveDialog) {
    serveExport();
    Answer slow = Answer::json(200, QByteArray(R"({"items":[]})"));
    slow.headDelayMs = 300;
    svc.on("GET", "/api/chats", slow);
    store->setChats(chats({"a"}));
    Window w(*store, 900);
    DataCard* card = w.hold(new DataCard(*store));
    click(card->downloadButton());
    EXPECT_EQ(card->busy(), "export");
    EXPECT_EQ(card->downloadButton()->title(), "Готовим…");
    EXPECT_TRUE(card->downloadButton()->disabled());
    EXPECT_TRUE(card->deleteButton()->disabled());  // one operation at a time
    click(card->downloadButton());                  // a second tap starts nothing
    ASSERT_TRUE(wait([&] { return card->busy().isEmpty(); }));
    EXPECT_EQ(svc.requestsTo("GET", "/api/chats").size(), 1);
    ASSERT_TRUE(card->exportFile().has_value());
    ASSERT_TRUE(card->saveDialog());
    EXPECT_TRUE(card->saveDialog()->selectedFiles().value(0).endsWith(card->exportFile()->name));
    EXPECT_EQ(card->downloadButton()->title(), "Скачать");

    // The path the dialog hands over is written whole, for the owner only.
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.json");
    const QByteArray data = card->exportFile()->data;
    EXPECT_TRUE(card->saveExport(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), data);
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    EXPECT_EQ(toastText(), "Загрузка началась");
    EXPECT_TRUE(toastOk());
    EXPECT_FALSE(card->exportFile().has_value());
    card->saveDialog()->close();
}

TEST_F(DataCardTest, ASaveThatFailsOrAPartlyReadExportSaysSo) {
    serveExport();
    svc.on("GET", "/api/account/keys", Answer::json(500, QByteArray("{}")));
    Window w(*store, 900);
    DataCard* card = w.hold(new DataCard(*store));
    click(card->downloadButton());
    ASSERT_TRUE(wait([&] { return card->exportFile().has_value(); }));
    QTemporaryDir dir;
    EXPECT_FALSE(card->saveExport(dir.filePath("missing/folder/x.json")));
    EXPECT_EQ(toastText(), "Не получилось");
    EXPECT_FALSE(toastOk());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/folder/x.json")));
    if (card->saveDialog()) card->saveDialog()->close();
    pump();

    click(card->downloadButton());
    ASSERT_TRUE(wait([&] { return card->exportFile().has_value(); }));
    EXPECT_TRUE(card->saveExport(dir.filePath("y.json")));
    EXPECT_EQ(toastText(), "Загрузка началась");
    EXPECT_FALSE(toastOk());
    EXPECT_EQ(toastDetail().value_or(""), "Не удалось прочитать ключи; в файле они записаны как null.");
    if (card->saveDialog()) card->saveDialog()->close();
}

TEST_F(DataCardTest, AFailedExportShowsTheErrorAndNoDialog) {
    serveExport();
    svc.on("GET", "/api/memory", Answer::json(500, QByteArray(R"({"error":"x","message":"Memory is down"})")));
    Window w(*store, 900);
    DataCard* card = w.hold(new DataCard(*store));
    click(card->downloadButton());
    ASSERT_TRUE(wait([&] { return card->busy().isEmpty(); }));
    EXPECT_EQ(toastText(), "Не получилось");
    EXPECT_EQ(toastDetail().value_or(""), "Memory is down");
    EXPECT_FALSE(card->exportFile().has_value());
    EXPECT_FALSE(card->saveDialog());
}

TEST_F(DataCardTest, DeletesEveryChatAfterTheConfirmAndCountsFailures) {
    store->setChats(chats({"a", "b/c", "d"}));
    Window w(*store, 900);
    DataCard* card = w.hold(new DataCard(*store));
    EXPECT_EQ(card->chatsRow()->text(), "Чатов: 3. Удаляются здесь и на всех устройствах; память и ключи остаются.");
    svc.on("DELETE", "/api/chats/a", Answer::empty(204));
    svc.on("DELETE", "/api/chats/b%2Fc", Answer::json(500, QByteArray("{}")));
    svc.on("DELETE", "/api/chats/d", Answer::empty(204));
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[{"id":"b/c","title":"Chat b/c"}]})")));

    // Cancelling sends nothing.
    click(card->deleteButton());
    EXPECT_EQ(w.ask->shown()->title, "Удалить все чаты (3) на всех устройствах? Это нельзя отменить.");
    answer(w, false);
    EXPECT_TRUE(svc.requests().isEmpty());
    EXPECT_TRUE(card->busy().isEmpty());

    store->go(Page::settings, "data");
    click(card->deleteButton());
    answer(w, true);
    EXPECT_EQ(card->busy(), "chats");
    EXPECT_EQ(card->deleteButton()->title(), "Удаляем…");
    ASSERT_TRUE(wait([&] { return card->busy().isEmpty(); }));
    const auto dels = svc.requests();
    ASSERT_GE(dels.size(), 4);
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
    EXPECT_EQ(store->chats().size(), 1);
    EXPECT_EQ(card->chatsRow()->text(), "Чатов: 1. Удаляются здесь и на всех устройствах; память и ключи остаются.");
}

TEST_F(DataCardTest, AllDeletedSaysSoAndAnEmptyListDisablesTheButton) {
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
    EXPECT_EQ(toastText(), "Удалены не все чаты");

    store->setChats(chats({"a"}));
    click(card->deleteButton());
    answer(w, true);
    ASSERT_TRUE(wait([&] { return card->busy().isEmpty(); }));
    EXPECT_EQ(toastText(), "Чаты удалены");
    EXPECT_TRUE(toastOk());
    EXPECT_TRUE(store->chats().isEmpty());
    EXPECT_TRUE(card->deleteButton()->disabled());
    EXPECT_EQ(card->chatsRow()->text(), "Чатов: 0. Удаляются здесь и на всех устройствах; память и ключи остаются.");
}
