/*
 * Wraps libsodium's Argon2id string functions. Hashing and verifying both first initialise the
 * library once. Each then adds one to a process-wide atomic counter before calling in.
 * Verification refuses texts without the Argon2id prefix, or too long for the output buffer,
 * before any work, so those add no run.
 */
#include "app/core/password_hash.h"

#include <sodium.h>

#include <atomic>
#include <stdexcept>

namespace vel {

namespace {

std::atomic<quint64> hashRuns{0};

// A hash of the interactive limits hashPassword() uses, of a password no
// one is asked for.
constexpr const char* kNoUserHash =
    "$argon2id$v=19$m=65536,t=2,p=1$yVLweVBVAHrO6uTW3178cw$uJPSMrnhhe5Pw91/0+N9S4gkHVyLrV2SesyZVDYIcHI";

void ensureSodium() {
  // Set on the first call only; a failed initialisation throws on this and every later call.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

QString hashPassword(const QString& password) {
  ensureSodium();
  const QByteArray utf8 = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  // Counted before the call, so a run that fails still counts.
  ++hashRuns;
  if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error("out of memory while hashing a password");
  }
  return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& text) {
  return text.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX));
}

bool verifyPassword(const QString& hash, const QString& typed) {
  if (!isPasswordHash(hash)) return false;
  ensureSodium();
  const QByteArray stored = hash.toLatin1();
  // A stored text as long as the hash output buffer or longer is refused without calling the
  // verifier.
  if (stored.size() >= crypto_pwhash_STRBYTES) return false;
  const QByteArray utf8 = typed.toUtf8();
  ++hashRuns;
  return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                  static_cast<unsigned long long>(utf8.size())) == 0;
}

void verifyAgainstNoUser(const QString& typed) { (void)verifyPassword(QLatin1String(kNoUserHash), typed); }

quint64 passwordHashRuns() { return hashRuns.load(); }

QString userNameKey(const QString& name) { return trimCredential(name).toCaseFolded(); }

QString trimCredential(const QString& text) { return text.trimmed(); }

}  // namespace vel
