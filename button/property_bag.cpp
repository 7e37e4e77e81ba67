/*
 * Keeps a control's properties as an ordered list of key and text pairs, looked up
 * case-insensitively by a linear scan. It also converts the list to and from a JSON array of
 * two-string arrays. write, read and remove all find their entry through indexOf, and fromText
 * rebuilds a bag through write.
 */
#include "button/property_bag.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vel {

qsizetype PropertyBag::indexOf(const QString& key) const {
  for (qsizetype i = 0; i < entries_.size(); ++i)
    if (entries_[i].first.compare(key, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void PropertyBag::write(const QString& key, const QString& value) {
  const qsizetype at = indexOf(key);
  // Replacing a value keeps the key's first spelling and its position in the order.
  if (at >= 0)
    entries_[at].second = value;
  else
    entries_.append({key, value});
}

std::optional<QString> PropertyBag::read(const QString& key) const {
  const qsizetype at = indexOf(key);
  if (at < 0) return std::nullopt;
  return entries_[at].second;
}

void PropertyBag::remove(const QString& key) {
  const qsizetype at = indexOf(key);
  if (at >= 0) entries_.removeAt(at);
}

QStringList PropertyBag::keys() const {
  QStringList out;
  for (const auto& e : entries_) out << e.first;
  return out;
}

QString PropertyBag::toText() const {
  QJsonArray all;
  for (const auto& e : entries_) all.append(QJsonArray{e.first, e.second});
  return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Indented));
}

std::optional<PropertyBag> PropertyBag::fromText(const QString& text) {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
  PropertyBag bag;
  for (const QJsonValue& v : doc.array()) {
    const QJsonArray pair = v.toArray();
    // Any malformed entry rejects the whole text. A repeated key keeps its first position and
    // takes the last value.
    if (pair.size() != 2 || !pair[0].isString() || !pair[1].isString()) return std::nullopt;
    bag.write(pair[0].toString(), pair[1].toString());
  }
  return bag;
}

}  // namespace vel
