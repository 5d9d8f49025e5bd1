/*
 * Holds the fixed tables of suggestions and applies a chosen one to the Store. Each table is a
 * function-local static, built on first call and kept afterwards, so the returned references stay
 * valid between calls.
 */
#include "chat/starter.h"

#include "state/store.h"

namespace tavlen {

const QList<Starter>& Starter::chips() {
    static const QList<Starter> list{
        {QStringLiteral("Объяснить код"), Ph::fileText, {}, QStringLiteral("Объясни архитектуру этого проекта")},
        {QStringLiteral("Добавить тесты"), Ph::wrench, {}, QStringLiteral("Добавь тесты для самых важных функций")},
        {QStringLiteral("Рефакторинг"), Ph::sparkle, {}, QStringLiteral("Разбей самый большой файл на модули")},
    };
    return list;
}

const QList<Starter>& Starter::starters() {
    static const QList<Starter> list{
        {QStringLiteral("Написать код"), Ph::fileCode,
         QStringLiteral("Фича, фикс или скрипт: изменения ждут вашей проверки."),
         QStringLiteral("Напиши скрипт, который ")},
        {QStringLiteral("Файлы и видео"), Ph::filmStrip,
         QStringLiteral("Прикрепите фото, PDF или видео: агент прочитает их и смонтирует медиа."),
         QStringLiteral("Посмотри прикреплённый файл и ")},
        {QStringLiteral("Составить план"), Ph::treeStructure,
         QStringLiteral("Разбить большую задачу на понятные шаги до написания кода."),
         QStringLiteral("Составь пошаговый план для: ")},
    };
    return list;
}

// Overwrites whatever draft was there.
void Starter::pick(Store& store, const Starter& starter) {
    store.setDraft(starter.prompt);
    // The focus request is a counter, not a flag: going from 3 to 4 is a new value even when the
    // same starter is picked twice in a row.
    store.setFocusComposer(store.focusComposer() + 1);
}

}  // namespace tavlen
