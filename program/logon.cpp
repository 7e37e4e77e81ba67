#include "program/logon.h"

#include "app/core/password_hash.h"
#include "app/core/settings.h"

namespace vel::logon {

Outcome matchBuiltIn(const QString& user, const QString& password) {
  const QString u = trimCredential(user);
  const QString p = trimCredential(password);
  auto anyCase = [](const QString& typed, const QString& wanted) {
    return !wanted.isEmpty() && typed.toLower() == wanted.trimmed().toLower();
  };
  if (anyCase(u, settings::adminUser()) && anyCase(p, settings::adminPassword()))
    return {Way::AdminPair, QString::fromLatin1(kAdministrator)};
  const QString same = settings::sameWordUser().trimmed();
  if (!same.isEmpty() && u == same && p == same) return {Way::SameWordPair, QString::fromLatin1(kAdministrator)};
  if (anyCase(u, settings::levelUser()) && anyCase(p, settings::levelUserPassword()))
    return {Way::UserPair, QString::fromLatin1(kUser)};
  return {};
}

Outcome matchPasswordRow(store::Recordset& passwords, const QString& user, const QString& password) {
  if (!passwords.findFirst({{QStringLiteral("User"), trimCredential(user)}})) return {};
  const QString hash = passwords.text(QStringLiteral("Password"));
  if (!verifyPassword(hash, trimCredential(password))) return {};
  const QString level = passwords.text(QStringLiteral("Level"));
  if (level.trimmed().isEmpty()) return {};
  return {Way::PasswordRow, level};
}

QString editCaption(const Outcome& outcome) {
  return (outcome.way == Way::AdminPair || outcome.way == Way::SameWordPair) ? QStringLiteral("Edit")
                                                                             : QStringLiteral("View");
}

QString windowCaption(const Outcome& outcome) {
  return QLatin1String(kMainCaption) + QStringLiteral(" (") + outcome.level + QLatin1Char(')');
}

}  // namespace vel::logon
