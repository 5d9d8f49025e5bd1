/*
 * Supplies fixed Russian texts for the help chat: one ready answer, and a four-message exchange
 * that uses it as its first reply.
 */
#include "help/help_demo.h"

#include "engine/demo_data.h"
#include "help/help_chat.h"

namespace tavlen {

namespace HelpDemo {

QString answer() {
    return QStringLiteral(
        "Ключ подключается в три шага:\n\n"
        "1. Откройте **Подключение** в кабинете и выберите свою программу.\n"
        "2. Скопируйте готовую настройку — ключ и модель в ней уже подставлены.\n"
        "3. Нажмите «Проверить», чтобы убедиться, что адрес и ключ верны.\n\n"
        "Если видите ошибку `401`, ключ введён с ошибкой или удалён; `404` — неверный адрес.");
}

void fill(HelpChat& chat) {
    // An unset variable reads as an empty string, so it leaves the chat untouched like any other
    // value.
    if (qEnvironmentVariable(DemoData::kSubVar) != QLatin1String("chat")) return;
    // HelpConversation caches row layouts by message id, so each message needs its own. It shows
    // the role "user" as a bubble and any other as a Markdown answer.
    chat.seed(
        {HelpChat::Msg{QUuid::createUuid(), QStringLiteral("user"), QStringLiteral("Как подключить Claude Code?"), {}},
         HelpChat::Msg{QUuid::createUuid(), QStringLiteral("assistant"), answer(), {}},
         HelpChat::Msg{QUuid::createUuid(),
                       QStringLiteral("user"),
                       QStringLiteral("А где посмотреть, сколько осталось токенов?"),
                       {}},
         HelpChat::Msg{QUuid::createUuid(),
                       QStringLiteral("assistant"),
                       QStringLiteral("Баланс виден в верхней панели, а расход по дням — на странице "
                                      "**Обзор** кабинета."),
                       {}}},
        std::nullopt);
}

}  // namespace HelpDemo

}  // namespace tavlen
