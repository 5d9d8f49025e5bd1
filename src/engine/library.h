#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "model/picture.h"

namespace tavlen {

// The picture library: one folder per account scope with the picture files
// and an "index.json" that lists them, newest first. Off (no folder) until
// bound to a valid scope.
class Library : public QObject {
    Q_OBJECT
public:
    explicit Library(QObject* parent = nullptr);

    QList<Picture> items() const { return items_; }
    std::optional<QString> dir() const { return dir_; }
    QHash<QString, QString> demoFiles() const { return demoFiles_; }

    // A scope like "u42" or "7" turns the library on for that scope's folder
    // and loads its index; anything else turns it off.
    void use(const std::optional<QString>& scope);
    // Where the picture's file lies (not checked for existence), or none.
    std::optional<QString> url(const Picture& picture) const;
    // Stores the bytes under a new id and lists the picture first; none when
    // the library is off or the file could not be written.
    std::optional<Picture> add(const QByteArray& data, const QString& type, const QString& prompt,
                               const std::optional<QString>& chatId = std::nullopt,
                               const std::optional<QString>& chatTitle = std::nullopt);
    void remove(const Picture& picture);
    // Replaces the contents with six demonstration pictures "demo0".."demo5".
    void demo();

Q_SIGNALS:
    void itemsChanged();

private:
    void save();
    void setItems(QList<Picture> items);

    QList<Picture> items_;
    std::optional<QString> dir_;
    // The demonstration pictures: their files lie in a folder of this run's
    // own and are drawn on first use, not while the window starts.
    QHash<QString, QString> demoFiles_;
    mutable QHash<QString, int> demoUndrawn_;
    std::shared_ptr<QTemporaryDir> demoDir_;
};

}  // namespace tavlen
