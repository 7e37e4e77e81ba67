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
  const QString key = userNameKey(user);
  const QString typed = trimCredential(password);
  bool found = false;
  // An empty name is no user's: it matches no row, not even one whose name
  // another tool left Null or empty.
  if (!key.isEmpty() && passwords.recordCount() > 0) {
    passwords.moveFirst();
    for (; !passwords.eof(); passwords.moveNext()) {
      if (userNameKey(passwords.text(QStringLiteral("User"))) == key) {
        found = true;
        break;
      }
    }
  }
  // An unknown name, or a row whose password is no hash, costs what a wrong
  // password of a known name costs: the time of the refusal tells nothing.
  const QString hash = found ? passwords.text(QStringLiteral("Password")) : QString();
  if (!isPasswordHash(hash)) {
    verifyAgainstNoUser(typed);
    return {};
  }
  if (!verifyPassword(hash, typed)) return {};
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
