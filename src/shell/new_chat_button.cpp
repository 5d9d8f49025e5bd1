/*
 * Paints the button that starts a new chat as a filled card, with the face as a child widget on
 * top. The big flag is fixed at construction and picks the height and the font size.
 */
#include "shell/new_chat_button.h"

#include <QPainter>
#include <QPainterPath>

#include "design/card_shadow.h"
#include "design/drawn_text.h"
#include "design/face.h"
#include "design/fonts.h"
#include "design/t.h"
#include "state/store.h"

namespace tavlen {

NewChatButton::NewChatButton(Store& store, bool big, QWidget* parent) : ShellButton(0.99, 0, parent), big_(big) {
    // The action holds the store by reference, so the store has to outlive the button.
    setAction([&store] { store.newChat(); });
    setAccessibleName("Новый чат");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    face_ = new TavlenFace(20, FaceState::still, this);
    // Without this a press on the face would land on the child instead of the button.
    face_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize NewChatButton::sizeHint() const {
    return {200, big_ ? 44 : 36};
}

void NewChatButton::resizeEvent(QResizeEvent*) {
    // Centred by height: y is 8 in a row of 36 and 12 in one of 44.
    face_->setGeometry(12, (height() - 20) / 2, 20, 20);
}

void NewChatButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    applyPress(p);
    // Leaves the bottom pixel free for the shadow, which is offset downwards by 1.
    const QRectF r = QRectF(rect()).adjusted(0, 0, 0, -1);
    CardShadow::paint(p, r, 10, QColor(0, 0, 0, 20), 1, QPointF(0, 1));
    QPainterPath path;
    path.addRoundedRect(r, 10, 10);
    p.fillPath(path, T::fg(hovered() ? 0.9 : 1.0));
    p.setPen(QPen(T::bg(0.2), 1));
    // With its 1-wide pen the ring spans 12 to 32 across, the same columns as the face.
    p.drawEllipse(QRectF(12.5, r.center().y() - 9.5, 19, 19));
    p.setFont(Font::inter(big_ ? 15 : 13.5, QFont::DemiBold));
    p.setPen(T::bg());
    DrawnText::line(p, QRectF(12 + 20 + 8, 0, r.width() - 52, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                    "Новый чат");
}

}  // namespace tavlen
