// The repository chip in the composer of the demo window: its caption and
// sizes, its two menus, working without a repository and disconnecting,
// through real clicks; GitHub's side is the service double.
#include "agent_view_fixture.h"

#include "chat/composer.h"
#include "chat/model_chip.h"
#include "design/breakpoints.h"
#include "design/drawn_text.h"
#include "design/fonts.h"

class RepoChipTest : public AgentViewFixture {
protected:
    QStringList menuTitles() {
        QStringList out;
        for (MenuRow* r : root->findChildren<MenuRow*>())
            if (r->isVisibleTo(root.get())) out << r->title();
        return out;
    }
};

TEST_F(RepoChipTest, CaptionFollowsTheSession) {
    Workspace& ws = store->workspace();
    EXPECT_EQ(RepoChip::title(ws), QString::fromUtf8("Подключить GitHub"));
    ws.setConnected(true);
    EXPECT_EQ(RepoChip::title(ws), QString::fromUtf8("Репозиторий"));
    ws.setRepo(RepoSel{"acme", "site", "main", "main"});
    EXPECT_EQ(RepoChip::title(ws), "site");
    ws.setRepo(RepoSel{"acme", "site", "dev", "main"});
    EXPECT_EQ(RepoChip::title(ws), QString::fromUtf8("site · dev"));
    // A remembered repository while the status is unknown still names it.
    ws.setConnected(std::nullopt);
    EXPECT_EQ(RepoChip::title(ws), QString::fromUtf8("site · dev"));
}

TEST_F(RepoChipTest, NarrowWindowsGetTheSquareAndWideOnesTheCaption) {
    open(DemoAgentRun::kValue, 639);
    auto* chip = visible<RepoChip>();
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->sizeHint(), QSize(40, 40));
    root->resize(640, 820);
    settleAll();
    EXPECT_EQ(chip->sizeHint().height(), 32);
    EXPECT_GT(chip->sizeHint().width(), 100);
}

// Between 768 and 900 with the side panel open the toolbar is short of
// room: it stays one row, the repository chip gives way before the model's
// name (which a wide window keeps whole while the row can hold it), and the
// repository keeps a caption one can read.
TEST_F(RepoChipTest, AShortToolbarLeavesTheRepositoryAReadableCaption) {
    for (const int width : {768, 800, 840, 900, 1180}) {
        SCOPED_TRACE(width);
        root.reset();
        store = std::make_unique<Store>();
        open(DemoAgentRun::kValue, width, 780);
        ASSERT_TRUE(store->sidebarOpen());
        auto* chip = visible<RepoChip>();
        auto* model = visible<ModelChip>();
        ASSERT_TRUE(chip && model);
        EXPECT_EQ(chip->parentWidget(), model->parentWidget()) << "one row";
        // What the chip paints of its caption: a few letters at the least.
        const QString shown = DrawnText::elided(RepoChip::title(store->workspace()),
                                                QFontMetricsF(Font::inter(RepoChip::kText)), chip->captionWidth() + 0.5);
        EXPECT_GE(shown.size(), 5) << shown.toStdString();
        const int repoCut = chip->sizeHint().width() - chip->width();
        const int modelCut = model->sizeHint().width() - model->width();
        // The model's name loses a letter only once the repository gave
        // all it can.
        if (modelCut > 0) EXPECT_LE(chip->width(), chip->minimumSizeHint().width());
        EXPECT_EQ(modelCut, 0);
        if (width == 1180) EXPECT_EQ(repoCut, 0);
    }
}

TEST_F(RepoChipTest, ConnectedMenuOffersTheRepositoryTheChangesAndDisconnecting) {
    open();
    auto* chip = visible<RepoChip>();
    ASSERT_TRUE(chip);
    clickWidget(chip->button());
    EXPECT_EQ(
        menuTitles(),
        (QStringList{"acme-labs/greeter", QString::fromUtf8("Изменения"), QString::fromUtf8("Другой репозиторий…"),
                     QString::fromUtf8("Работать без репозитория"), QString::fromUtf8("Отключить GitHub")}));
    clickWidget(chip->button());  // closes the menu
    pickFromChip(QString::fromUtf8("Изменения"));
    EXPECT_TRUE(store->workspace().showChanges());
    EXPECT_TRUE(visible<ChangesSheet>());
}

TEST_F(RepoChipTest, WorkingWithoutARepositoryDropsItAndTheCaptionSaysSo) {
    open();
    pickFromChip(QString::fromUtf8("Работать без репозитория"));
    settleAll();
    EXPECT_FALSE(store->workspace().repo().has_value());
    EXPECT_EQ(RepoChip::title(store->workspace()), QString::fromUtf8("Репозиторий"));
    auto* chip = visible<RepoChip>();
    clickWidget(chip->button());
    EXPECT_TRUE(menuTitles().contains(QString::fromUtf8("Открыть репозиторий…")));
}

TEST_F(RepoChipTest, NotConnectedMenuOnlyOffersToConnect) {
    open();
    store->workspace().setConnected(false);
    settleAll();
    clickWidget(visible<RepoChip>()->button());
    EXPECT_EQ(menuTitles(), QStringList{QString::fromUtf8("Подключить GitHub")});
}

TEST_F(RepoChipTest, DisconnectingAsksThenForgetsTheTokenAtTheService) {
    open();
    // From here the service answers, not the demo: the request is seen.
    qunsetenv("TAVLEN_DEMO");
    svc.on("DELETE", "/api/github/token", Answer::json(200, R"({"ok":true})"));
    pickFromChip(QString::fromUtf8("Отключить GitHub"));
    auto* confirm = visible<AskLayer>();
    ASSERT_TRUE(confirm);
    clickWidget(confirm->cancelButton());
    EXPECT_TRUE(store->workspace().connected().value_or(false));
    pickFromChip(QString::fromUtf8("Отключить GitHub"));
    const int before = int(svc.requests().size());
    clickWidget(visible<AskLayer>()->confirmButton());
    settleUntil([&] { return !store->workspace().connected().value_or(false); });
    bool deleted = false;
    for (int i = before; i < svc.requests().size(); ++i)
        deleted = deleted || (svc.requests()[i].method == "DELETE" && svc.requests()[i].path == "/api/github/token");
    EXPECT_TRUE(deleted);
    EXPECT_EQ(store->workspace().connected(), std::optional<bool>(false));
    EXPECT_FALSE(store->workspace().repo().has_value());
}

// A disconnect the service refused says that the token is still kept
// there, and why: in the service's own words where it sent any, else with
// the status it answered, never with the text of a failed answer; the
// status read after it still shows the connection.
TEST_F(RepoChipTest, AFailedDisconnectSaysTheTokenIsStillStoredAndWhy) {
    open();
    qunsetenv("TAVLEN_DEMO");
    svc.on("GET", "/api/github/status", Answer::json(200, R"({"connected":true,"login":"anna-dev"})"));
    const QString kept = QString::fromUtf8("Токен GitHub по-прежнему хранится на 127.0.0.1. ");
    const struct {
        Answer answer;
        const char* why;
    } cases[] = {
        {Answer::json(503, R"({"error":"busy"})"), "Сервис ответил ошибкой 503. Попробуйте чуть позже."},
        {Answer::json(403, R"({"error":"forbidden"})"), "Сервис отклонил запрос: ошибка 403."},
        {Answer::json(409, R"({"error":"in_use","message":"Токен занят запущенным агентом"})"),
         "Токен занят запущенным агентом"},
        // Plain text is no word of the service's: a proxy's «Bad Gateway»
        // is told by its status.
        {Answer::text(409, "Token is in use by a running agent"), "Сервис отклонил запрос: ошибка 409."},
        {Answer::text(502, "Bad Gateway"), "Сервис ответил ошибкой 502. Попробуйте чуть позже."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        store->setToast(std::nullopt);  // off the screen too
        toasts.clear();
        svc.on("DELETE", "/api/github/token", c.answer);
        pickFromChip(QString::fromUtf8("Отключить GitHub"));
        clickWidget(visible<AskLayer>()->confirmButton());
        const std::optional<Toast> told = toasts.waitForNext();
        ASSERT_TRUE(told);
        settleAll();
        EXPECT_EQ(told->text, QString::fromUtf8("GitHub не отключён"));
        EXPECT_EQ(told->detail.value_or(QString()), kept + QString::fromUtf8(c.why));
        EXPECT_FALSE(told->ok);
        EXPECT_TRUE(store->workspace().connected().value_or(false));
    }
}

TEST_F(RepoChipTest, DisconnectMessageNamesTheHost) {
    EXPECT_EQ(
        RepoChip::disconnectMessage("tavlen.example"),
        QString::fromUtf8("Токен будет удалён с tavlen.example. Неотправленные изменения останутся в приложении."));
}
