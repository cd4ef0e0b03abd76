/*
 * Turns passwords into two stored forms and checks or recovers them. A login password goes through
 * digest, which hashes it with a fresh salt; matches repeats that hash with the salt and iteration
 * count parsed from the stored text. The mail functions encrypt with AES-256-GCM instead, because
 * that password must come back in clear. They share one key file, which protect creates on first
 * use and reveal only reads. The tag at the start of a stored value decides how it is read.
 */
#include "platform/core/password.h"
#include "platform/core/error.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <memory>
#include <optional>

namespace lorq::password {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
// These bounds apply both when a digest is made and when one is parsed, so digest cannot write a
// count that parseDigest would refuse. The upper one also limits how long a stored count can keep
// pbkdf2 running.
constexpr int kMinIterations = 100000;
constexpr int kMaxIterations = 10000000;
const QString kDigestTag = QStringLiteral("P1$");

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
const QString kMailTag = QStringLiteral("G1$");

// The standard base64 alphabet has no '$', so the separator of the digest form cannot occur inside
// a field.
constexpr auto kB64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

QByteArray randomBytes(int n) {
    QByteArray b(n, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), n) != 1)
        throw Error(QStringLiteral("無法取得亂數，密碼未儲存"));
    return b;
}

QByteArray pbkdf2(const QByteArray& secret, const QByteArray& salt, int iterations) {
    QByteArray out(kDigestBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), kDigestBytes,
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw Error(QStringLiteral("無法計算密碼的雜湊值"));
    return out;
}

// The length check may return early; CRYPTO_memcmp then takes the same time wherever the bytes
// differ.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

std::optional<QByteArray> fromBase64(const QString& text) {
    auto r = QByteArray::fromBase64Encoding(text.toLatin1(), kB64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return std::nullopt;
    return *r;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt, digest;
};

std::optional<Parsed> parseDigest(const QString& stored) {
    QString s = trimBlanks(stored);
    if (!s.startsWith(kDigestTag)) return std::nullopt;
    const QStringList parts = s.mid(kDigestTag.size()).split(u'$');
    if (parts.size() != 3) return std::nullopt;
    bool ok = false;
    Parsed p;
    p.iterations = parts[0].toInt(&ok);
    if (!ok || p.iterations < kMinIterations || p.iterations > kMaxIterations) return std::nullopt;
    auto salt = fromBase64(parts[1]);
    auto digest = fromBase64(parts[2]);
    if (!salt || !digest || salt->size() != kSaltBytes || digest->size() != kDigestBytes) return std::nullopt;
    p.salt = *salt;
    p.digest = *digest;
    return p;
}

} // namespace

QString trimBlanks(const QString& text) {
    qsizetype b = 0, e = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == QChar(0); };
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.mid(b, e - b);
}

QString digest(const QString& password, int iterations) {
    if (iterations < kMinIterations || iterations > kMaxIterations)
        throw Error(QStringLiteral("密碼雜湊的反覆次數不在允許的範圍內"));
    QByteArray salt = randomBytes(kSaltBytes);
    // Trimmed just as matches trims the entry; otherwise a password set with blanks around it
    // would fail against its own digest.
    QByteArray d = pbkdf2(trimBlanks(password).toUtf8(), salt, iterations);
    return kDigestTag + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64(kB64)) +
           u'$' + QString::fromLatin1(d.toBase64(kB64));
}

bool isDigest(const QString& stored) { return parseDigest(stored).has_value(); }

bool matches(const QString& entry, const QString& stored) {
    const QString e = trimBlanks(entry);
    if (e.isEmpty()) return false;
    // The stored count is used, not kIterations, so existing digests still match after the default
    // changes.
    if (auto p = parseDigest(stored)) return sameBytes(pbkdf2(e.toUtf8(), p->salt, p->iterations), p->digest);
    const QString s = trimBlanks(stored);
    // A damaged digest is not a clear password: it never matches.
    if (s.isEmpty() || s.startsWith(kDigestTag)) return false;
    return sameBytes(e.toUtf8(), s.toUtf8());
}

namespace mail {

namespace {

QString& keyOverride() {
    static QString p;
    return p;
}

// An empty result means only that the file does not exist. An unreadable file or one of the wrong
// size throws, so keyForWriting does not take it for a missing key and replace it.
QByteArray readKey() {
    QFile f(keyFile());
    if (!f.exists()) return {};
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("無法讀取 E-mail 密碼的金鑰檔 %1").arg(QDir::toNativeSeparators(f.fileName())));
    QByteArray k = f.readAll();
    if (k.size() != kKeyBytes)
        throw Error(QStringLiteral("E-mail 密碼的金鑰檔 %1 已損壞").arg(QDir::toNativeSeparators(f.fileName())));
    return k;
}

QByteArray keyForWriting() {
    QByteArray k = readKey();
    if (!k.isEmpty()) return k;
    const QString path = keyFile();
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("無法建立資料夾 %1").arg(QDir::toNativeSeparators(dir)));
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    k = randomBytes(kKeyBytes);
    // QSaveFile writes to a temporary file and renames it on commit, so a failure leaves no
    // partial key under the real name. A failed write also makes commit return false, which is why
    // write itself is not checked.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("無法寫入 E-mail 密碼的金鑰檔 %1").arg(QDir::toNativeSeparators(path)));
    // Readable by the user alone before the key goes in.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(k);
    if (!f.commit())
        throw Error(QStringLiteral("無法寫入 E-mail 密碼的金鑰檔 %1").arg(QDir::toNativeSeparators(path)));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return k;
}

// Frees the context on every way out, throws included. EVP_CIPHER_CTX_new can return null, so
// callers test p first.
struct CipherCtx {
    EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(p); }
};

auto uc(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }
auto uc(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }

} // namespace

QString keyFile() {
    if (!keyOverride().isEmpty()) return keyOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/yanheng/mail.key");
}

void setKeyFile(const QString& path) { keyOverride() = path; }

bool isProtected(const QString& stored) { return trimBlanks(stored).startsWith(kMailTag); }

QString protect(const QString& clear) {
    if (clear.isEmpty()) return QString();
    const QByteArray key = keyForWriting();
    const QByteArray plain = clear.toUtf8();
    // GCM needs a different nonce for each encryption under one key, so a new one is drawn here
    // and stored in front of the ciphertext.
    QByteArray nonce = randomBytes(kNonceBytes);
    // GCM adds no padding: the ciphertext is as long as the plain bytes, and the tag follows it. A
    // password of 8 bytes gives 24 bytes here, 36 with the nonce, and so 48 base64 characters.
    QByteArray out(plain.size() + kTagBytes, Qt::Uninitialized);
    CipherCtx ctx;
    int len = 0, fin = 0;
    // The order matters: the nonce length is set after the cipher is chosen and before key and
    // nonce go in, and the tag can be fetched only after the final call.
    bool ok = ctx.p && EVP_EncryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.p, nullptr, nullptr, uc(key), uc(nonce)) == 1 &&
              EVP_EncryptUpdate(ctx.p, uc(out), &len, uc(plain), int(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.p, uc(out) + len, &fin) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_GET_TAG, kTagBytes, uc(out) + len + fin) == 1;
    if (!ok) throw Error(QStringLiteral("無法加密 E-mail 密碼"));
    out.resize(len + fin + kTagBytes);
    return kMailTag + QString::fromLatin1((nonce + out).toBase64(kB64));
}

QString reveal(const QString& stored) {
    const QString s = trimBlanks(stored);
    if (s.isEmpty()) return QString();
    if (!s.startsWith(kMailTag)) return s;
    const QString fail = QStringLiteral("E-mail 密碼無法解開，請在「設定單位基本資料」重新輸入 E-mail 密碼");
    auto raw = fromBase64(s.mid(kMailTag.size()));
    // Nonce and tag alone take 12 + 16 = 28 bytes; with fewer, the slices below would overlap.
    if (!raw || raw->size() < kNonceBytes + kTagBytes) throw Error(fail);
    const QByteArray key = readKey();
    if (key.isEmpty()) throw Error(fail);
    const QByteArray nonce = raw->left(kNonceBytes);
    QByteArray tag = raw->right(kTagBytes);
    const QByteArray cipher = raw->mid(kNonceBytes, raw->size() - kNonceBytes - kTagBytes);
    // The extra byte keeps the buffer from being empty when the ciphertext is.
    QByteArray plain(cipher.size() + 1, Qt::Uninitialized);
    CipherCtx ctx;
    int len = 0, fin = 0;
    // The update call already yields bytes, but they are unverified until the final call has
    // compared the tag. The tag is therefore set before it, and plain is used only when the whole
    // chain succeeds. A wrong key or a changed byte fails here.
    bool ok = ctx.p && EVP_DecryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.p, nullptr, nullptr, uc(key), uc(nonce)) == 1 &&
              EVP_DecryptUpdate(ctx.p, uc(plain), &len, uc(cipher), int(cipher.size())) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_TAG, kTagBytes, uc(tag)) == 1 &&
              EVP_DecryptFinal_ex(ctx.p, uc(plain) + len, &fin) == 1;
    if (!ok) throw Error(fail);
    plain.resize(len + fin);
    return QString::fromUtf8(plain);
}

} // namespace mail

} // namespace lorq::password
