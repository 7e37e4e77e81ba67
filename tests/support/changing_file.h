// A file that another program rewrites between the old-data import's two
// readings: it reads as `first` until the reader goes back to its start, and
// as `second` (of the same size) from then on. For the reader's tests and
// its fuzz target (bench/fuzz/olddata_fuzz.cpp).
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <utility>

namespace testenv {

class ChangingFile : public QIODevice {
 public:
  ChangingFile(QByteArray first, QByteArray second) : now_(std::move(first)), later_(std::move(second)) {
    open(QIODevice::ReadOnly);
  }
  qint64 size() const override { return now_.size(); }
  bool seek(qint64 to) override {
    if (to == 0 && pos() > 0) now_ = later_;
    return QIODevice::seek(to);
  }

 protected:
  qint64 readData(char* data, qint64 most) override {
    const qint64 n = std::max<qint64>(0, std::min(most, qint64(now_.size()) - pos()));
    std::memcpy(data, now_.constData() + pos(), size_t(n));
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QByteArray now_, later_;
};

}  // namespace testenv
