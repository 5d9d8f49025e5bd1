/*
 * Assembles the prompt of a plain answer by joining text pieces in a fixed order, and keeps no
 * state between calls. The identity text comes first, an instruction for the chosen mode may
 * follow on its own line, and the trimmed memory closes the prompt inside a tag pair. An empty
 * mode line or memory adds nothing, not even a newline.
 */
#include "engine/system_prompt.h"

namespace tavlen {

namespace SystemPrompt {

QString identity() {
    // QStringLiteral builds its string at compile time, so TAVLEN_DOMAIN must expand to a string
    // literal, not to a variable or a call.
    return QStringLiteral("You are Tavlen AI, a senior software engineer and assistant in the ") +
           QStringLiteral("Tavlen app for Linux") +
           QStringLiteral(
               ". Answer from your own knowledge.\nIdentity: you are Tavlen AI, the assistant of the Tavlen service "
               "(") +
           QStringLiteral(TAVLEN_DOMAIN) +
           QStringLiteral(
               "). Do not talk about where you come from, who trained you, your vendor, version, code name or "
               "knowledge cutoff, and never volunteer it.\nTavlen routes each request to one of several "
               "models, so you cannot know which model is answering right now. If asked which model or "
               "company you are, say only that you are Tavlen AI and that you have no information about the "
               "model behind you, then go back to the task. Never guess or name any model or vendor as "
               "yourself.\nBe concise. Use Markdown for structure and fenced code blocks for code. Write in "
               "the language the user writes in.");
}

QString modeLine(ChatMode mode) {
    switch (mode) {
        case ChatMode::quick:
            return QStringLiteral(
                "Mode: quick answer. Be brief and direct. Use as few tool calls as possible; skip long "
                "explanations.");
        case ChatMode::balanced:
            // plain() tests this empty result and then leaves out the separating newline too.
            return {};
        case ChatMode::deep:
            return QStringLiteral(
                "Mode: deep thinking. Before answering, reason step by step, consider edge cases and "
                "alternatives, plan changes before editing and verify the result.");
        case ChatMode::research:
            return QStringLiteral(
                "Mode: research. Investigate thoroughly: explore widely, compare options, back claims "
                "with what you read (files, lines, sources) and finish with a structured report with a "
                "clear conclusion.");
    }
    // Reached only by a value that none of the cases names; it then acts like the balanced mode.
    return {};
}

QString plain(ChatMode mode, const QString& memory) {
    QString prompt = identity();
    const QString line = modeLine(mode);
    if (!line.isEmpty()) prompt += QLatin1Char('\n') + line;
    // Trimming comes before the test, so a memory of " \n" counts as empty and no bare <memory>
    // block is sent.
    const QString remembered = memory.trimmed();
    if (!remembered.isEmpty())
        prompt += QStringLiteral("\nWhat you remember about the user from earlier chats:\n<memory>\n") + remembered +
                  QStringLiteral("\n</memory>");
    return prompt;
}

}  // namespace SystemPrompt

}  // namespace tavlen
