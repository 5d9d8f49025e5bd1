#include "shell/avatar.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

#include "design/fonts.h"
#include "design/t.h"
#include "store.h"

namespace tavlen {

namespace {
// The picture comes from an outside host: it is fetched over https only,
// without the service's cookies or key, and a reply larger than this is dropped.
constexpr qint64 kMaxBytes = 2 * 1024 * 1024;

QNetworkAccessManager& pictures() {
    static QNetworkAccessManager* nam = [] {
        auto* m = new QNetworkAccessManager(qApp);
        m->setCookieJar(nullptr);
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return *nam;
}

bool isSpaceNotBreak(QChar c) {
    return c.isSpace() && c != '\n' && c != '\r' && c != QChar(0x2028) && c != QChar(0x2029);
}
}  // namespace

Avatar::Avatar(Store& store, qreal size, QWidget* parent) : QWidget(parent), store_(store), size_(size) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&store_, &Store::accountChanged, this, [this] {
        load();
        update();
    });
    load();
}

Avatar::~Avatar() {
    if (reply_) reply_->abort();
}

QSize Avatar::sizeHint() const {
    return QSizeF(size_, size_).toSize();
}

QString Avatar::letter(const Store& store) {
    QString source;
    if (const auto& account = store.account()) {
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
    if (source[a].isHighSurrogate() && end < b) ++end;
    while (end < b && source[end].category() == QChar::Mark_NonSpacing) ++end;
    return source.mid(a, end - a).toUpper();
}

void Avatar::load() {
    QString url;
    if (const auto& account = store_.account())
        if (account->profile && account->profile->picture) url = *account->profile->picture;
    if (url == source_) return;
    source_ = url;
    picture_ = {};
    if (reply_) reply_->abort();
    const QUrl u(url, QUrl::StrictMode);
    if (url.isEmpty() || !u.isValid() || u.scheme() != "https" || u.host().isEmpty()) return;
    QNetworkRequest req(u);
    req.setTransferTimeout(15000);
    reply_ = pictures().get(req);
    QNetworkReply* r = reply_;
    connect(r, &QNetworkReply::downloadProgress, this, [r](qint64 got, qint64 total) {
        if (got > kMaxBytes || total > kMaxBytes) r->abort();
    });
    connect(r, &QNetworkReply::finished, this, [this, r, url] {
        r->deleteLater();
        if (r->error() != QNetworkReply::NoError || url != source_) return;
        QImage img;
        if (img.loadFromData(r->read(kMaxBytes))) {
            picture_ = img.scaled(QSizeF(size_ * 2, size_ * 2).toSize(), Qt::KeepAspectRatioByExpanding,
                                  Qt::SmoothTransformation);
            update();
        }
    });
}

void Avatar::paint(QPainter& p, const QRectF& r, const QString& letter, const QImage& picture) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(r);
    p.fillPath(circle, T::brand());
    p.setFont(Font::inter(r.width() * 0.44, QFont::DemiBold));
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, letter);
    if (!picture.isNull()) {
        p.setClipPath(circle);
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
    paint(p, QRectF(0, 0, size_, size_), letter(store_), picture_);
}

}  // namespace tavlen
