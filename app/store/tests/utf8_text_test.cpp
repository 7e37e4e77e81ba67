#include "app/store/utf8_text.h"

#include <QByteArray>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <random>

namespace {

// Random bytes that are often near UTF-8: ASCII, lead bytes of every length,
// continuation bytes, and the bytes around the edges of the ranges.
QByteArray nearUtf8(std::mt19937& rng) {
  static const unsigned char pool[] = {'a',  ' ',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                       0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  QByteArray out;
  const int n = int(rng() % 12);
  for (int k = 0; k < n; ++k) out += char(pool[rng() % sizeof pool]);
  return out;
}

bool decoderTakes(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  return !utf8.hasError();
}

}  // namespace

// The check says what the program's decoder says, of any bytes; and bytes
// given in pieces, however cut, are judged as the same bytes given whole.
TEST(Utf8Text, TheCheckAgreesWithTheDecoderWholeOrInPieces) {
  std::mt19937 rng(20261216);
  int utf8 = 0;
  for (int trial = 0; trial < 200000; ++trial) {
    const QByteArray bytes = nearUtf8(rng);
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    const bool whole = store::isUtf8Text(view);
    ASSERT_EQ(whole, decoderTakes(bytes)) << bytes.toHex().toStdString();
    utf8 += whole;
    store::Utf8Check pieces;
    size_t at = 0;
    while (at < view.size()) {
      const size_t n = 1 + rng() % 3;
      pieces.take(view.substr(at, n));
      at += n;
      if (pieces.failed()) {
        ASSERT_FALSE(whole) << bytes.toHex().toStdString();
      }
    }
    ASSERT_EQ(pieces.complete(), whole) << bytes.toHex().toStdString();
  }
  EXPECT_GT(utf8, 10000);  // both answers were met often
  EXPECT_LT(utf8, 190000);
}
