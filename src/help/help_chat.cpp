/*
 * Runs one support conversation around live_: while it holds a value an answer is under way, and
 * without one the chat is idle. send turns a text and the waiting files into a user message,
 * builds the request and starts the answer coroutine. That grows the live text piece by piece and
 * ends in finish, where the reply or the reason of a failure becomes an assistant message. Both
 * send and finish complete their changes before they emit, so listeners read a consistent state.
 */
#include "help/help_chat.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDateTime>
#include <QJsonArray>
#include <QTimer>

#include "help/help_demo.h"
#include "service/api.h"
#include "service/paced_show.h"
#include "service/shared_text.h"
#include "service/support_stream.h"

namespace tavlen {

namespace {

// Digits come out lowest first, so each goes in front: 100 gives 28 ("s"), then 2, hence "2s".
// Zero and negative values give "0".
QString helpBase36(qint64 value) {
    if (value <= 0) return QStringLiteral("0");
    QString out;
    while (value > 0) {
        const int digit = int(value % 36);
        out.prepend(QChar(digit < 10 ? '0' + digit : 'a' + digit - 10));
        value /= 36;
    }
    return out;
}

bool helpDemoMode() {
    return qEnvironmentVariable("TAVLEN_DEMO") == QLatin1String("1");
}

}  // namespace

HelpChat::HelpChat() : conv_(newConv()) {}

std::shared_ptr<HelpChat> HelpChat::create() {
    // send calls shared_from_this, which needs an object already owned by a shared_ptr; the
    // private constructor keeps outside code to this way of making one.
    return std::shared_ptr<HelpChat>(new HelpChat(), [](HelpChat* c) { c->deleteLater(); });
}

QString HelpChat::newConv() {
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    // The 10 characters are the UUID's first 8 digits, its first hyphen and one digit more.
    return uuid.left(10) + helpBase36(QDateTime::currentSecsSinceEpoch());
}

QList<QJsonObject> HelpChat::wire(const QList<Msg>& msgs, const QList<Attachment>& files) {
    QList<QJsonObject> out;
    // With 30 messages this starts at index 6. With 10 the signed difference is -14, which max
    // raises to 0.
    for (qsizetype i = std::max<qsizetype>(0, msgs.size() - kWireMessages); i < msgs.size(); ++i)
        out.append(QJsonObject{{"role", msgs[i].role}, {"content", msgs[i].content}});
    // The last entry has to be the turn the files belong to, so send appends its message before
    // calling this.
    if (!files.isEmpty() && !out.isEmpty()) {
        QJsonArray list;
        for (const Attachment& f : files)
            list.append(QJsonObject{
                {"name", f.name}, {"media_type", f.mediaType}, {"data", QString::fromLatin1(f.data.toBase64())}});
        out.last().insert("files", list);
    }
    return out;
}

void HelpChat::setDraft(const QString& draft) {
    if (draft == draft_) return;
    draft_ = draft;
    emit draftChanged();
}

void HelpChat::addFile(const Attachment& file) {
    files_.append(file);
    emit filesChanged();
}

void HelpChat::removeFile(const QUuid& id) {
    // An unknown id emits nothing, which spares the listeners a rebuild.
    if (files_.removeIf([&](const Attachment& a) { return a.id == id; }) > 0) emit filesChanged();
}

void HelpChat::setLive(std::optional<QString> live) {
    live_ = std::move(live);
    emit liveChanged();
}

void HelpChat::send(const QString& text) {
    const QString trimmed = text.trimmed();
    if (live_) return;
    if (trimmed.isEmpty() && files_.isEmpty()) return;

    QList<Attachment> sent;
    QList<QByteArray> thumbs;
    for (const Attachment& a : files_) {
        if (a.kind == Attachment::Kind::text) continue;
        sent.append(a);
        if (a.kind == Attachment::Kind::image) thumbs.append(a.data);
    }
    msgs_.append(
        Msg{QUuid::createUuid(), QStringLiteral("user"), trimmed.isEmpty() ? kAttachmentOnly : trimmed, thumbs});
    const QList<QJsonObject> list = wire(msgs_, sent);
    draft_.clear();
    files_.clear();
    // Present but empty: the chat is busy before the first signal, so a listener that calls send
    // again is turned away.
    live_ = QString();
    emit msgsChanged();
    emit draftChanged();
    emit filesChanged();
    emit liveChanged();

    // The coroutine runs at once up to its first wait, so the new turn must be announced before
    // this call.
    answer(shared_from_this(), list);
}

// Static, with parameters taken by value: they live in the coroutine's frame, so a suspended
// answer does not lean on the locals of send.
QCoro::Task<void> HelpChat::answer(std::shared_ptr<HelpChat> chat, QList<QJsonObject> wire) {
    // Shared with the panel once a frame; a piece is written after what the
    // panel holds, never copying the reply.
    GrowingText received;
    std::optional<QString> error;
    if (helpDemoMode()) {
        // The demo answers from its own text, a turn of the loop later, so
        // the waiting state shows as it does with the service.
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(0);
        co_await wait;
        received = GrowingText(HelpDemo::answer());
        chat->setLive(received.text());
    } else {
        auto stream = API::shared().support(wire, chat->conv());
        PacedShow pace([&] { chat->setLive(received.text()); });
        try {
            while (auto next = co_await stream->next()) {
                received += *next;
                pace.request();
            }
        } catch (const APIError& e) {
            const QString text = e.errorDescription();
            error = text.isEmpty() ? kNoAnswer : text;
        } catch (...) {
            error = kNoAnswer;
        }
        // `finish` shows the whole text.
        pace.drop();
    }
    // Failures come here as well, with whatever text arrived before them.
    chat->finish(received.take(), error);
}

// Replaces the messages instead of adding to them. A given live text makes the chat busy, so send
// is refused while it stands.
void HelpChat::seed(const QList<Msg>& msgs, const std::optional<QString>& live) {
    msgs_ = msgs;
    live_ = live;
    emit msgsChanged();
    emit liveChanged();
}

void HelpChat::finish(QString received, const std::optional<QString>& error) {
    // The shown text lets go of the answer first, so that the reason is
    // added to the answer itself rather than to a copy of tens of megabytes.
    live_.reset();
    QString content = std::move(received);
    // An empty answer becomes the error or the general text. A partial "abc" with the error "E"
    // becomes "abc", a blank line and "E".
    if (content.isEmpty())
        content = error ? *error : kNoAnswer;
    else if (error)
        content.append(QStringLiteral("\n\n")).append(*error);
    msgs_.append(Msg{QUuid::createUuid(), QStringLiteral("assistant"), std::move(content), {}});
    emit msgsChanged();
    emit liveChanged();
}

}  // namespace tavlen
