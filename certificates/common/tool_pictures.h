// The small pictures of the certificate windows, drawn by the program: the
// banner, the 16 x 16 icons of the tool buttons (Copy, Paste, Print, Memo,
// the graph and R&R), the two memo icons of the blink and the page digits.
#pragma once

#include <QPixmap>
#include <QString>

namespace vel::pictures {

QPixmap certificateBanner(int width, int height, const QString& title);
enum class Tool { Copy, Paste, Print, Memo, MemoAlternate, Graph, RR };
QPixmap toolIcon(Tool tool);
// A digit on the grey face of a page button.
QPixmap pageDigit(int digit, int size);

}  // namespace vel::pictures
