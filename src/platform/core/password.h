#pragma once
#include <QString>

namespace lorq::password {

// The login password of the unit record is kept as a salted one-way digest:
// "P1$<iterations>$<salt>$<digest>", PBKDF2-HMAC-SHA256 over the UTF-8 bytes of the password
// trimmed of blanks, with a random 16-byte salt; salt and digest in unpadded base64.
inline constexpr int kIterations = 310000;

// Removes leading and trailing blanks (spaces, and the NULs of an unfilled field).
QString trimBlanks(const QString& text);

// The stored form of a new password (trimmed first), with a fresh salt.
QString digest(const QString& password, int iterations = kIterations);
// Whether a stored value has the digest form; anything else is a clear password that an
// earlier release stored.
bool isDigest(const QString& stored);
// Whether an entry, trimmed, is the password of the stored value: by its digest with the
// stored salt, or, for a clear password of an earlier release, by exact equality of the
// trimmed texts. Comparisons take constant time. An empty entry never matches, nor does a
// value that is neither form (an empty one, a damaged digest).
bool matches(const QString& entry, const QString& stored);

// The SMTP password of the unit record is kept in a recoverable form:
// "G1$" + unpadded base64 of (nonce 12 bytes, AES-256-GCM ciphertext, tag 16 bytes) over the
// UTF-8 bytes of the password. The key is 32 random bytes made once per user and kept
// outside the data folder, in the user's configuration folder, readable by the user alone,
// so that the tables and their backups never carry both.
namespace mail {

// Where the key is kept: <user configuration folder>/yanheng/mail.key unless set.
QString keyFile();
// Tests point the key at a folder of their own; an empty path restores the default.
void setKeyFile(const QString& path);

// The protected form of a password; an empty password stays empty. Creates the key when
// there is none yet. Throws lorq::Error when the key cannot be made or read.
QString protect(const QString& clear);
bool isProtected(const QString& stored);
// The clear password, to be handed to the mail server only. A stored value that is not in
// the protected form is the clear password of an earlier release and comes back trimmed.
// Throws lorq::Error when the key is missing or does not open the value.
QString reveal(const QString& stored);

} // namespace mail

} // namespace lorq::password
