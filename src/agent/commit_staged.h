#pragma once
#include <QPointer>
#include <QString>
#include <QCoroTask>

namespace tavlen {

class Store;

// Commits the staged changes with `message` and tells the user how it went:
// the branch the commit went to, or why it failed. True when it went; false
// too when the store is gone before the commit ends.
QCoro::Task<bool> commitStaged(QPointer<Store> store, QString message);

}  // namespace tavlen
