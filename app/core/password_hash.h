// Users' passwords are kept only as Argon2id hashes (libsodium's
// crypto_pwhash_str format). The users panel writes them; the log-on checks
// a typed password against them.
#pragma once

#include <QString>

namespace vel {

// The Argon2id hash of a password, with a fresh salt (interactive limits).
// Throws std::runtime_error when the hash cannot be made (out of memory).
QString hashPassword(const QString& password);

// True when the typed password matches the stored hash. A stored text that is
// not a hash of this kind never matches.
bool verifyPassword(const QString& hash, const QString& typed);

// Spends on the typed password the work of one verification against a hash
// of the cost hashPassword() gives (a stored hash no one's password matches),
// and matches nothing: the log-on runs it for a name it does not know, so
// that its refusal takes as long as that of a known name with a wrong
// password, and the time tells nothing of which names exist.
void verifyAgainstNoUser(const QString& typed);

// How many times the password hash function has run in this process
// (hashing or verifying): what a test counts where the time must not tell.
quint64 passwordHashRuns();

// A user name as the log-on and the users panel compare it: trimmed
// (trimCredential()) and with its letter case folded fully (not only A to Z:
// "zoë" is "ZOË"). Two names are one user when their keys are equal.
QString userNameKey(const QString& name);

// A user name or password as the users panel stores it and the log-on
// compares it: white space of every kind (spaces, tabs, line breaks) trimmed
// from both ends. Both use this one rule, so what is saved can log on.
QString trimCredential(const QString& text);

// True when the text has the form of a stored hash.
bool isPasswordHash(const QString& text);

}  // namespace vel
