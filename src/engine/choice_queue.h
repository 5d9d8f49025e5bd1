#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tavlen {

// A setting whose choices go to the service one send at a time: choices
// made while a send is out wait, and only the newest of them goes next. It
// lives as long as the program, so a choice made on a page is sent even when
// the page goes; whoever shows the setting hears how the run ended.
class ChoiceQueue : public QObject {
    Q_OBJECT
public:
    // Sends one choice; throws when the service does not take it.
    using Send = std::function<QCoro::Task<void>(QString)>;
    // `what` names the setting while a choice is out (`OpenWrites`).
    ChoiceQueue(std::function<QString()> what, Send send, QObject* parent = nullptr);

    // Sends `value` once the send under way has ended, unless a newer choice
    // comes first. `shown` is what the setting showed before it: what the
    // service holds as far as the client knows while nothing is out.
    void choose(const QString& value, const std::optional<QString>& shown);
    // A choice of the account signed in is out or waiting.
    bool sending() const;

    // Noted as a read of the setting is asked for.
    struct Asked {
        quint64 mark = 0;
        bool open = false;  // a choice was out or waiting then
    };
    Asked ask() const { return {chosen_, sending()}; }
    // Whether the read asked at `asked` may bring the setting as it was
    // before a choice (one was out then, or was made since): the setting
    // shows what the choices decided instead.
    bool decided(const Asked& asked) const { return asked.open || chosen_ > asked.mark; }

Q_SIGNALS:
    // The reply to the newest choice: `held` is what the service holds as
    // far as the client knows (the choice when `ok`, else what it held
    // before), none when it is unknown.
    void settled(bool ok, std::optional<QString> held);

private:
    QCoro::Task<void> drain();

    std::function<QString()> what_;
    Send send_;
    bool sending_ = false;
    std::optional<QString> pending_;
    // The choices made so far.
    quint64 chosen_ = 0;
    // `OpenWrites::era` of the run of sends: a run of an account left goes
    // on alone, sends nothing more and tells nothing, and the next
    // account's first choice starts a run of its own.
    quint64 runEra_ = 0;
    // What the service holds, as far as known, while a run of sends lasts.
    std::optional<QString> held_;
};

}  // namespace tavlen
