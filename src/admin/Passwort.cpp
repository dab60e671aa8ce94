/*
 * Pads passwords with blanks, then hashes or checks their UTF-8 bytes with libsodium's
 * password-hash string functions. The library is initialised once on first use, and the plain
 * bytes are wiped after each call.
 */
#include "admin/Passwort.h"

#include <sodium.h>

#include <QByteArray>

namespace {

bool sodiumBereit() {
  // A function-local static runs sodium_init once. A failed start is remembered, so every later
  // hash is empty and every check is false.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

}  // namespace

QString Passwort_Auffuellen(const QString& passwort) {
  QString p = passwort;
  // Only shorter input grows: "abc" gets seven blanks to reach 10 characters, and longer text is
  // not cut.
  if (p.size() < PasswortLaenge) p.append(QString(PasswortLaenge - p.size(), QLatin1Char(' ')));
  return p;
}

QString Passwort_Hashen(const QString& passwort) {
  if (!sodiumBereit()) return {};
  QByteArray klar = Passwort_Auffuellen(passwort).toUtf8();
  char hash[crypto_pwhash_STRBYTES];
  const int rc = crypto_pwhash_str(hash, klar.constData(), static_cast<unsigned long long>(klar.size()),
                                   crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
  sodium_memzero(klar.data(), static_cast<size_t>(klar.size()));
  if (rc != 0) return {};
  return QString::fromLatin1(hash);
}

bool Passwort_Pruefen(const QString& gespeichert, const QString& eingegeben) {
  if (!sodiumBereit()) return false;
  const QByteArray hash = gespeichert.toLatin1();
  // The stored string plus its terminator must fit crypto_pwhash_STRBYTES, so longer values are
  // refused before the library reads them.
  if (hash.isEmpty() || hash.size() >= static_cast<int>(crypto_pwhash_STRBYTES)) return false;
  QByteArray klar = Passwort_Auffuellen(eingegeben).toUtf8();
  const int rc = crypto_pwhash_str_verify(hash.constData(), klar.constData(),
                                          static_cast<unsigned long long>(klar.size()));
  sodium_memzero(klar.data(), static_cast<size_t>(klar.size()));
  return rc == 0;
}
