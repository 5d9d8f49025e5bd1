/*
 * Asks the chosen model one fixed question and prints how it went. `probe` reads the stream to its
 * end and returns 0 or 1 without ending the run, while `probeFailed` prints a failure it is handed
 * in the same form and ends the run with status 1.
 */
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include "engine/failure_text.h"
#include "service/api.h"
#include "service/stream.h"
#include "state/store.h"

namespace tavlen {

namespace {

void printLine(QTextStream* out, const QString& line) {
    static QTextStream standard(stdout);
    QTextStream& s = out ? *out : standard;
    s << line << '\n';
    // Flushed line by line, so nothing waits in the buffer when the run ends.
    s.flush();
}

}  // namespace

QCoro::Task<int> Store::probe() {
    const QString model = model_;
    const QString scopeText = scope().value_or("-");
    printLine(probeOut, "probe: model " + model + ", scope " + scopeText);
    QPointer<Store> self(this);
    QString result;
    std::exception_ptr failure;
    try {
        const QList<QJsonObject> messages{
            QJsonObject{{"role", "user"}, {"content", QString::fromUtf8("Скажи привет")}}};
        const auto stream = API::shared().stream(model, "Answer in one word.", messages);
        // Every text piece counts, also after an end-of-message mark.
        while (const std::optional<StreamEvent> event = co_await stream->next())
            if (event->isText()) result += event->text;
    } catch (...) {
        failure = std::current_exception();
    }
    // `probeOut` is a member of the store: if the store went while the stream ran, the line goes
    // to standard output instead.
    QTextStream* out = self ? probeOut : nullptr;
    // Text received before a failure is not printed; the error line replaces it.
    if (failure) {
        printLine(out, "probe: error " + failureDiagnostic(failure) + " — " + failureText(failure));
        co_return 1;
    }
    printLine(out, QString::fromUtf8("probe: ok «") + result + QString::fromUtf8("»"));
    co_return 0;
}

void Store::probeFailed(const QString& diagnostic, const QString& text) {
    printLine(probeOut, "probe: error " + diagnostic + " — " + text);
    endProbe(1);
}

void Store::endProbe(int status) {
    // A handler that is set takes the place of the application's exit, so ending the process is
    // then up to it.
    if (exitHandler)
        exitHandler(status);
    else
        QCoreApplication::exit(status);
}

}  // namespace tavlen
