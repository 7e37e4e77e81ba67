/*
 * Checks that a stored hash verifies only the exact password typed, case included, never contains
 * the password's text, differs between two hashes of the same password, and that a clear-text,
 * empty or shortened stored value never verifies.
 */
#include "app/core/password_hash.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordHash, VerifiesOnlyTheHashedPassword) {
  const QString hash = vel::hashPassword(QStringLiteral("Sécret 1"));
  EXPECT_TRUE(vel::isPasswordHash(hash));
  EXPECT_FALSE(hash.contains(QStringLiteral("Sécret")));
  EXPECT_TRUE(vel::verifyPassword(hash, QStringLiteral("Sécret 1")));
  EXPECT_FALSE(vel::verifyPassword(hash, QStringLiteral("sécret 1")));
  EXPECT_FALSE(vel::verifyPassword(hash, QString()));
}

TEST(PasswordHash, SaltsEveryHash) {
  EXPECT_NE(vel::hashPassword(QStringLiteral("same")), vel::hashPassword(QStringLiteral("same")));
}

TEST(PasswordHash, ClearTextOrDamagedHashNeverMatches) {
  // A stored clear password must not log on, even with itself typed.
  EXPECT_FALSE(vel::verifyPassword(QStringLiteral("zend"), QStringLiteral("zend")));
  EXPECT_FALSE(vel::verifyPassword(QString(), QString()));
  QString hash = vel::hashPassword(QStringLiteral("abc"));
  // Dropping the last three characters damages the hash, so the right password must still fail.
  hash.chop(3);
  EXPECT_FALSE(vel::verifyPassword(hash, QStringLiteral("abc")));
}

}  // namespace
