/*
 * Chooses and draws the round face for the current account: a letter on a coloured disc, with a
 * picture over it when there is one. AvatarFace holds the picture and follows the store; Avatar is
 * the widget that owns such a face and repaints on its changed signal. The letter is not cached:
 * AvatarFace works it out from the store at each paint.
 */
#include "shell/avatar.h"

#include <QPainter>
#include <QPainterPath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/t.h"
#include "state/store.h"

namespace tavlen {

namespace {
// Trimming stops at a line break, so one at the start of a name counts as its first character.
bool isSpaceNotBreak(QChar c) {
    return c.isSpace() && c != '\n' && c != '\r' && c != QChar(0x2028) && c != QChar(0x2029);
}
}  // namespace

AvatarFace::AvatarFace(Store& store, qreal size, QObject* parent)
    : QObject(parent), store_(store), picture_(QSizeF(size * 2, size * 2).toSize()) {
    connect(&picture_, &RemotePicture::loaded, this, &AvatarFace::changed);
    connect(&store_, &Store::accountChanged, this, [this] {
        load();
        // Sent without waiting for the picture, since the letter may differ even when no picture
        // follows.
        Q_EMIT changed();
    });
    load();
}

AvatarFace::~AvatarFace() = default;

void AvatarFace::load() {
    QString url;
    if (const auto& account = store_.account())
        if (account->profile && account->profile->picture) url = *account->profile->picture;
    // An empty address is passed on too; skipping the call would leave picture_ on the former
    // account's address.
    picture_.load(url);
}

void AvatarFace::paint(QPainter& p, const QRectF& r) const {
    Avatar::paint(p, r, Avatar::letter(store_), picture_.image());
}

Avatar::Avatar(Store& store, qreal size, QWidget* parent) : QWidget(parent), size_(size), face_(store, size) {
    connect(&face_, &AvatarFace::changed, this, qOverload<>(&QWidget::update));
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize Avatar::sizeHint() const {
    return QSizeF(size_, size_).toSize();
}

QString Avatar::letter(const Store& store) {
    QString source;
    if (const auto& account = store.account()) {
        // The first field present wins, even a blank one: a name of two spaces gives "T" and the
        // login is not tried.
        if (account->profile && account->profile->name)
            source = *account->profile->name;
        else if (account->profile && account->profile->login)
            source = *account->profile->login;
        else if (account->profile && account->profile->email)
            source = *account->profile->email;
        else if (account->key_prefix)
            source = *account->key_prefix;
    }
    int a = 0, b = source.size();
    while (a < b && isSpaceNotBreak(source[a])) ++a;
    while (b > a && isSpaceNotBreak(source[b - 1])) --b;
    if (a >= b) return "T";
    // One user-perceived character: a letter with its combining marks.
    int end = a + 1;
    // A character outside the basic plane takes two QChars, and a cut between them would leave
    // half of it.
    if (source[a].isHighSurrogate() && end < b) ++end;
    while (end < b && source[end].category() == QChar::Mark_NonSpacing) ++end;
    return source.mid(a, end - a).toUpper();
}

void Avatar::paint(QPainter& p, const QRectF& r, const QString& letter, const QImage& picture) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(r);
    p.fillPath(circle, T::brand());
    p.setFont(Font::inter(r.width() * 0.44, QFont::DemiBold));
    p.setPen(Qt::white);
    DrawnText::line(p, r, Qt::AlignCenter, letter);
    if (!picture.isNull()) {
        p.setClipPath(circle);
        // The picture covers the whole circle and the clip trims the rest: 200x100 in a 40x40 rect
        // becomes 80x40, losing 20 on each side.
        const QSizeF s = QSizeF(picture.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture);
        p.setClipping(false);
    }
    p.setPen(QPen(T::line(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
}

void Avatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    face_.paint(p, QRectF(0, 0, size_, size_));
}

}  // namespace tavlen
