// The session reader's script engine, built as a module that the program
// loads on the first read (engine/reader_engine.h). It links the script
// engine's libraries; the program does not.
#include <QJSEngine>
#include <QJSValue>
#include <QtGlobal>

#include "engine/reader_engine.h"

namespace tavlen {
namespace {

class JsReaderEngine final : public ReaderEngine {
public:
    void load(const QString& source, const QString& fileName) override {
        engine_.evaluate(source, fileName);
        engine_.catchError();
    }

    bool has(const QString& name) override { return sessions().property(name).isCallable(); }

    QVariant call(const QString& name, const QString& text, double now) override {
        const QJSValue fn = sessions().property(name);
        if (!fn.isCallable()) return {};
        return variant(fn.call({QJSValue(text), QJSValue(now)}));
    }

    bool beginLines(double now) override {
        const QJSValue fn = sessions().property(QStringLiteral("readLines"));
        if (!fn.isCallable()) return false;
        reader_ = fn.call({QJSValue(now)});
        add_ = reader_.property(QStringLiteral("add"));
        finish_ = reader_.property(QStringLiteral("finish"));
        return !failed(reader_) && add_.isCallable() && finish_.isCallable();
    }

    bool addLines(const QStringList& lines) override {
        return add_.isCallable() && !failed(add_.call({engine_.toScriptValue(lines)}));
    }

    QVariant finishLines() override {
        const QVariant out = finish_.isCallable() ? variant(finish_.call()) : QVariant();
        dropLines();
        return out;
    }

    void dropLines() override {
        reader_ = QJSValue();
        add_ = QJSValue();
        finish_ = QJSValue();
    }

    void collectGarbage() override { engine_.collectGarbage(); }

private:
    QJSValue sessions() { return engine_.globalObject().property(QStringLiteral("TavlenSessions")); }

    // Whether a call threw; clears the error for the next call.
    bool failed(const QJSValue& result) {
        if (result.isError() || engine_.hasError()) {
            engine_.catchError();
            return true;
        }
        return false;
    }

    QVariant variant(const QJSValue& result) {
        if (failed(result)) return {};
        // The engine's own variant form is many times quicker to make than
        // its JSON form, and shares the strings' data instead of copying them.
        return result.toVariant();
    }

    QJSEngine engine_;
    QJSValue reader_, add_, finish_;
};

}  // namespace
}  // namespace tavlen

extern "C" Q_DECL_EXPORT tavlen::ReaderEngine* tavlen_make_reader_engine() {
    return new tavlen::JsReaderEngine;
}
