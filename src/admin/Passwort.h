#pragma once

#include <QString>

// Passwords are at most this long; shorter ones count as padded with blanks,
// so "abc" and "abc" followed by blanks are the same password.
inline constexpr int PasswortLaenge = 10;

// The password padded with blanks to PasswortLaenge characters.
QString Passwort_Auffuellen(const QString& passwort);

// Salted slow hash (Argon2id, interactive limits) of the padded password, as
// stored in Pruefer.Passwort. Empty when hashing failed (out of memory).
QString Passwort_Hashen(const QString& passwort);

// True when the typed password matches the stored hash. An empty or damaged
// stored value matches nothing.
bool Passwort_Pruefen(const QString& gespeichert, const QString& eingegeben);
