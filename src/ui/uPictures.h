#pragma once

#include <QPixmap>

class QLabel;
class QImage;

// The small pictures of the dialogs, drawn at the screen's pixel ratio so that they stay sharp when scaled.
namespace Pictures {
// Index 0: valid (a green tick), index 1: not valid (a red cross).
QPixmap OkNot(int index, int size, qreal pixelRatio);
// A red disc with a white bar: the information line's problem picture.
QPixmap Error(int size, qreal pixelRatio);
// A blue disc with an "i": information and tips.
QPixmap Information(int size, qreal pixelRatio);
// A small arrow before a link.
QPixmap Bullet(int size, qreal pixelRatio);
// A key: the keystore page's illustration.
QPixmap Key(int size, qreal pixelRatio);
} // namespace Pictures

// Shows image in label, scaled to fit the label's box with its aspect kept; a null image clears the label.
void ShowScaledPicture(QLabel* label, const QImage& image);
