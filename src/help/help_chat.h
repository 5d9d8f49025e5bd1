#pragma once
#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

#include "model/attachment.h"

namespace tavlen {

// One conversation with the service's support assistant, behind the help
// panel. Nothing of it is stored: a new panel starts a new conversation.
// The object is shared: an answer under way holds it until the stream ends,
// even when the panel that showed it is gone.
class HelpChat : public QObject, public std::enable_shared_from_this<HelpChat> {
    Q_OBJECT
public:
    struct Msg {
        QUuid id;
        QString role;  // "user" or "assistant"
        QString content;
        QList<QByteArray> thumbs;  // images sent with a user message
    };

    static constexpr int kWireMessages = 24;
    static inline const QString kAttachmentOnly = QStringLiteral("Посмотрите вложение, пожалуйста.");
    static inline const QString kNoAnswer = QStringLiteral("Не удалось ответить. Попробуйте ещё раз.");

    // Deleted from the event loop, so an answer that ends inside a signal of
    // the stream never deletes the object under its own frame.
    static std::shared_ptr<HelpChat> create();
    // "<first 10 characters of a new UUID><seconds since 1970 in base 36>".
    static QString newConv();
    // The request's message list for `msgs`: the newest kWireMessages, and the
    // files only on the last one.
    static QList<QJsonObject> wire(const QList<Msg>& msgs, const QList<Attachment>& files);

    const QList<Msg>& msgs() const { return msgs_; }
    // Absent while idle; the empty text while waiting for the first piece.
    const std::optional<QString>& live() const { return live_; }
    bool busy() const { return live_.has_value(); }
    const QString& draft() const { return draft_; }
    const QList<Attachment>& files() const { return files_; }
    const QString& conv() const { return conv_; }

    void setDraft(const QString& draft);
    void addFile(const Attachment& file);
    void removeFile(const QUuid& id);

    // Sends a user turn; ignored while an answer runs or when there is
    // nothing to send. Returns at once; the answer arrives through `live`
    // and `msgs`.
    void send(const QString& text);
    // The demo's finished exchange and, when given, a reply under way.
    void seed(const QList<Msg>& msgs, const std::optional<QString>& live);

Q_SIGNALS:
    void msgsChanged();
    void liveChanged();
    void draftChanged();
    void filesChanged();

private:
    HelpChat();
    void setLive(std::optional<QString> live);
    // Reads the support stream to its end, holding the chat all along.
    static QCoro::Task<void> answer(std::shared_ptr<HelpChat> chat, QList<QJsonObject> wire);
    void finish(QString received, const std::optional<QString>& error);

    QList<Msg> msgs_;
    std::optional<QString> live_;
    QString draft_;
    QList<Attachment> files_;
    QString conv_;
};

}  // namespace tavlen
