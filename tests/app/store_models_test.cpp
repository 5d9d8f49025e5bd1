#include "store_fixture.h"

#include "service/translation.h"

using namespace tavlen;

namespace {

class StoreModels : public StoreFixture {
protected:
    // Signs in to scope "m" so model choices are written.
    void signIn() {
        serveAccount("m");
        QCoro::waitFor(store->start());
        Paths::prefs().remove("model.m");
    }
    QStringList ids() {
        QStringList out;
        for (const ModelInfo& m : store->models()) out << m.id;
        return out;
    }
};

}  // namespace

TEST_F(StoreModels, OwnProviderModelsGoLast) {
    signIn();
    serveModels(R"([{"id":"A","provider":"own"},{"id":"B","provider":"x"},{"id":"C"},{"id":"D","provider":"own"}])");
    QCoro::waitFor(store->loadModels());
    EXPECT_EQ(ids(), (QStringList{"B", "C", "A", "D"}));
}

TEST_F(StoreModels, ALostChoiceIsReplaced) {
    struct Case {
        const char* current;
        QByteArray reply;
        QString expect;
        bool written;
    } cases[] = {
        {"C", R"([{"id":"A"},{"id":"C"}])", "C", false},
        {"gone", R"([{"id":"A"},{"id":"claude-sonnet-5-5"}])", "claude-sonnet-5-5", true},
        {"gone", R"([{"id":"A","provider":"own"},{"id":"B","provider":"x"}])", "B", true},
        {"gone", R"([{"id":"A","provider":"own"}])", "A", true},
    };
    signIn();
    for (const Case& c : cases) {
        store->setModel(c.current);
        Paths::prefs().remove("model.m");
        serveModels(c.reply);
        QCoro::waitFor(store->loadModels());
        EXPECT_EQ(store->model(), c.expect) << c.reply.toStdString();
        EXPECT_EQ(Paths::prefs().contains("model.m"), c.written) << c.reply.toStdString();
    }
}

TEST_F(StoreModels, EmptyOrFailedRepliesChangeNothing) {
    signIn();
    serveModels(R"([{"id":"A"}])");
    QCoro::waitFor(store->loadModels());
    for (const Answer& a : {Answer::json(200, R"({"data":[]})"), Answer::json(500, "{}"),
                            Answer::json(200, R"({"data":[{"name":"no id"}]})"), Answer::text(200, "nope"),
                            Answer::json(200, R"({"data": [{"id":"B"},)")}) {
        svc.on("GET", "/api/models", a);
        QCoro::waitFor(store->loadModels());
        EXPECT_EQ(ids(), QStringList{"A"});
        EXPECT_EQ(store->model(), "A");
    }
}

TEST_F(StoreModels, UseModelTakesAnyIdShowsTheChatAndConfirms) {
    signIn();
    store->setPage(Page::settings);
    store->useModel("not-listed");
    EXPECT_EQ(store->model(), "not-listed");
    EXPECT_EQ(store->modelName(), "not-listed");
    EXPECT_EQ(pref("model.m").toString(), "not-listed");
    EXPECT_EQ(store->page(), Page::code);
    ASSERT_TRUE(toasts.last());
    EXPECT_EQ(toasts.last()->text, L("Model selected in the chat"));
    EXPECT_TRUE(toasts.last()->ok);
}
