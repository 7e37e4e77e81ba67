// The saved design of a control: its properties as key / text pairs in the
// order written. Keys are matched without regard to letter case. A bag is
// kept as JSON text.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace vel {

class PropertyBag {
 public:
  // Stores a value; a key already held (in any letter case) is replaced.
  void write(const QString& key, const QString& value);
  // The value of a key, or nullopt when the bag does not hold it.
  std::optional<QString> read(const QString& key) const;
  bool contains(const QString& key) const { return read(key).has_value(); }
  void remove(const QString& key);
  // The keys as written, in order.
  QStringList keys() const;
  bool isEmpty() const { return entries_.isEmpty(); }

  // JSON text: an array of [key, value] pairs.
  QString toText() const;
  // nullopt when the text is not such an array.
  static std::optional<PropertyBag> fromText(const QString& text);

 private:
  qsizetype indexOf(const QString& key) const;
  QList<QPair<QString, QString>> entries_;
};

}  // namespace vel
