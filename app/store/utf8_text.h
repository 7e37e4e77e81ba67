// Whether bytes are UTF-8 text, by the rules the program's decoder holds
// (QStringDecoder): no malformed or overlong sequence, no surrogate, nothing
// above U+10FFFF. The one check of the program: the item numbers a file
// stores, the lines of the settings file, an old-data file as it is read.
#pragma once

#include <string_view>

namespace store {

// The check over bytes that come in pieces (a file read chunk by chunk): a
// sequence may run on from one piece into the next.
class Utf8Check {
 public:
  void take(std::string_view bytes) {
    for (const char ch : bytes) take(static_cast<unsigned char>(ch));
  }
  void take(unsigned char c) {
    if (need_ == 0 && c < 0x80) return;
    takeBeyondAscii(c);
  }
  // A byte came that no UTF-8 text holds where it stands.
  bool failed() const { return bad_; }
  // The bytes so far are UTF-8 text: none failed, and no sequence is left open.
  bool complete() const { return !bad_ && need_ == 0; }

 private:
  void takeBeyondAscii(unsigned char c);
  int need_ = 0;  // continuation bytes still to come
  unsigned char lo_ = 0x80, hi_ = 0xBF;  // the range of the next one
  bool bad_ = false;
};

// True when the bytes are UTF-8 text.
bool isUtf8Text(std::string_view bytes);

}  // namespace store
