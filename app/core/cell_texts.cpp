/*
 * A pool that only grows: each add appends the text's UTF-8 bytes to bytes_ and pushes their end
 * offset, so text i spans starts_[i] up to starts_[i + 1].
 */
#include "app/core/cell_texts.h"

#include "app/store/database.h"

#include <limits>
#include <stdexcept>

namespace vel {

// The two zeros make id 0 a zero-length slot, so the first add returns 1.
CellTexts::CellTexts() : starts_{0, 0} {}

void CellTexts::reserve(size_t texts, size_t bytes) {
  starts_.reserve(texts + 2);
  bytes_.reserve(bytes);
}

CellTexts::Id CellTexts::add(std::string_view utf8) {
  if (utf8.empty()) return kEmpty;
  if (bytes_.size() + utf8.size() > std::numeric_limits<quint32>::max() || starts_.size() > kMaxId)
    throw std::length_error("cell texts too large");
  const Id id = Id(starts_.size() - 1);
  bytes_.append(utf8);
  starts_.push_back(quint32(bytes_.size()));
  return id;
}

CellTexts::Id CellTexts::add(const QString& text) {
  if (text.isEmpty()) return kEmpty;
  const QByteArray utf8 = text.toUtf8();
  return add(std::string_view(utf8.constData(), size_t(utf8.size())));
}

QString CellTexts::text(Id id) const { return store::storedText(utf8(id)); }

}  // namespace vel
