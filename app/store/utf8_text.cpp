#include "app/store/utf8_text.h"

namespace store {

void Utf8Check::takeBeyondAscii(unsigned char c) {
  if (bad_) return;
  if (need_ == 0) {
    // A lead byte: how many follow, and the range of the first of them (the
    // ranges shut out overlong forms, surrogates and what lies past U+10FFFF).
    lo_ = 0x80;
    hi_ = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) need_ = 1;
    else if (c == 0xE0) need_ = 2, lo_ = 0xA0;
    else if (c == 0xED) need_ = 2, hi_ = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) need_ = 2;
    else if (c == 0xF0) need_ = 3, lo_ = 0x90;
    else if (c == 0xF4) need_ = 3, hi_ = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3) need_ = 3;
    else bad_ = true;  // a continuation byte alone, C0, C1, F5 to FF
    return;
  }
  if (c < lo_ || c > hi_) {
    bad_ = true;
    return;
  }
  lo_ = 0x80;
  hi_ = 0xBF;
  --need_;
}

bool isUtf8Text(std::string_view bytes) {
  Utf8Check check;
  check.take(bytes);
  return check.complete();
}

}  // namespace store
