#include "engine/library.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>

#include "service/paths.h"

namespace tavlen {

Library::Library(QObject* parent) : QObject(parent) {}

void Library::setItems(QList<Picture> items) {
    items_ = std::move(items);
    Q_EMIT itemsChanged();
}

void Library::use(const std::optional<QString>& scope) {
    static const QRegularExpression valid("^[a-z]?\\d+$");
    // QRegularExpression's \d also takes other scripts' digits; the folder name
    // must be plain ASCII digits.
    const bool ok = scope && valid.match(*scope).hasMatch() &&
                    std::all_of(scope->begin(), scope->end(), [](QChar c) { return c.unicode() < 128; });
    if (!ok) {
        dir_.reset();
        setItems({});
        return;
    }
    const QString dir = Paths::dataDir() + "/library/" + *scope;
    QDir().mkpath(dir);
    dir_ = dir;
    QList<Picture> list;
    QFile index(dir + "/index.json");
    if (index.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(index.readAll());
        if (doc.isArray()) {
            for (const QJsonValue& v : doc.array()) {
                const std::optional<Picture> p = Picture::from(v);
                if (!p) {
                    list.clear();
                    break;
                }
                list << *p;
            }
        }
    }
    QList<Picture> kept;
    for (const Picture& p : list)
        if (!p.file.isEmpty() && QFileInfo::exists(dir + "/" + p.file)) kept << p;
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Picture& a, const Picture& b) { return a.createdAt > b.createdAt; });
    setItems(kept);
}

namespace {
const char* const kDemoPrompts[] = {"Логотип для кофейни", "Иконка приложения", "Баннер для лендинга",
                                    "Обложка подкаста",    "Стикер с котом",    "Постер концерта"};

// The demonstration picture `i`: a disc on its own background.
void drawDemo(int i, const QString& path) {
    static const QColor backgrounds[] = {QColor(0xE8, 0x4A, 0x27),
                                         QColor(0x2A, 0x2A, 0x2E),
                                         QColor::fromRgbF(0.85f, 0.85f, 0.85f),
                                         QColor::fromRgbF(0.12f, 0.12f, 0.14f),
                                         QColor(0xE8, 0x4A, 0x27, 178),
                                         QColor::fromRgbF(0.3f, 0.3f, 0.3f)};
    QImage image(360, 360, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.fillRect(image.rect(), backgrounds[i]);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawEllipse(QRectF(120, 120, 120, 120));
    }
    image.save(path, "PNG");  // a failed write still lists the picture
}
}  // namespace

std::optional<QString> Library::url(const Picture& picture) const {
    if (dir_) return *dir_ + "/" + picture.file;
    const auto it = demoFiles_.find(picture.file);
    if (it == demoFiles_.end()) return std::nullopt;
    if (const auto undrawn = demoUndrawn_.find(picture.file); undrawn != demoUndrawn_.end()) {
        drawDemo(*undrawn, *it);
        demoUndrawn_.erase(undrawn);
    }
    return *it;
}

std::optional<Picture> Library::add(const QByteArray& data, const QString& type, const QString& prompt,
                                    const std::optional<QString>& chatId, const std::optional<QString>& chatTitle) {
    if (!dir_) return std::nullopt;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const QString ext = type == "image/jpeg" ? "jpg" : type == "image/webp" ? "webp" : "png";
    const QString file = id + "." + ext;
    QSaveFile out(*dir_ + "/" + file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) return std::nullopt;
    const Picture picture{id, prompt, file, double(QDateTime::currentMSecsSinceEpoch()), chatId, chatTitle};
    QList<Picture> list = items_;
    list.prepend(picture);
    setItems(list);
    save();
    return picture;
}

void Library::remove(const Picture& picture) {
    if (const std::optional<QString> path = url(picture)) QFile::remove(*path);
    QList<Picture> list = items_;
    list.removeIf([&](const Picture& p) { return p.id == picture.id; });
    setItems(list);
    save();
}

void Library::save() {
    if (!dir_) return;
    QJsonArray arr;
    for (const Picture& p : items_) arr.append(p.json());
    QSaveFile out(*dir_ + "/index.json");
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write(QJsonDocument(arr).toJson(QJsonDocument::Compact));
    out.commit();
}


void Library::demo() {
    dir_.reset();
    // A folder only this user can reach, not names of its own in the shared
    // temporary folder, where another user could have put something first.
    if (!demoDir_ || !demoDir_->isValid()) demoDir_ = std::make_shared<QTemporaryDir>();
    QList<Picture> list;
    for (int i = 0; i < 6; ++i) {
        const QString name = QString("tavlen-demo-%1.png").arg(i);
        demoFiles_.insert(name, demoDir_->filePath(name));
        if (!QFile::exists(demoDir_->filePath(name))) demoUndrawn_.insert(name, i);
        list << Picture{
            QString("demo%1").arg(i), QString::fromUtf8(kDemoPrompts[i]), name, double(i), std::nullopt, std::nullopt};
    }
    setItems(list);
}

}  // namespace tavlen
