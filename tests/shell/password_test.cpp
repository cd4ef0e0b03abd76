/*
 * Checks the two ways passwords are kept: login passwords as salted digests that can only be
 * compared, and mail passwords in a reversible form that depends on a key file. Login tests pass
 * the result of digest to matches; mail tests pass the result of protect to reveal. Both sides
 * also take clear text stored by an earlier release. The mail tests share the path given to
 * setKeyFile, which the fixture sets before each test and resets afterwards.
 */
#include "platform/core/error.h"
#include "platform/core/password.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lorq;

namespace {
// A small iteration count keeps the digests of these tests quick; the count travels with the
// stored value, so checking works whatever it was.
constexpr int kFew = 100000;
} // namespace

TEST(LoginPassword, DigestChecksTheTrimmedEntryExactly) {
    // The blanks here cover trimming when the digest is made; the padded entry in the cases covers
    // trimming when it is checked.
    const QString stored = password::digest(QStringLiteral(" abc123 "), kFew);
    ASSERT_TRUE(password::isDigest(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("abc123")));
    struct Case { const char* entry; bool ok; const char* why; };
    const Case cases[] = {
        {"abc123", true, "the password itself"},
        {"  abc123   ", true, "blanks around the entry are ignored"},
        {"abc12", false, "an entry that only begins the password"},
        {"abc1234", false, "an entry that the password only begins"},
        {"ABC123", false, "letter case counts"},
        {"", false, "an empty entry"},
        {"   ", false, "an entry of blanks only"},
    };
    for (const Case& c : cases) EXPECT_EQ(password::matches(QString::fromUtf8(c.entry), stored), c.ok) << c.why;
}

TEST(LoginPassword, EachDigestHasItsOwnSalt) {
    const QString a = password::digest(QStringLiteral("1234"), kFew);
    const QString b = password::digest(QStringLiteral("1234"), kFew);
    EXPECT_NE(a, b);
    EXPECT_TRUE(password::matches(QStringLiteral("1234"), a));
    EXPECT_TRUE(password::matches(QStringLiteral("1234"), b));
    // The default strength is at least 100,000 iterations.
    EXPECT_GE(password::kIterations, 100000);
    // With 100000 iterations, for example, the stored value would begin with P1$100000$.
    EXPECT_TRUE(password::digest(QStringLiteral("1234")).startsWith(QStringLiteral("P1$%1$").arg(password::kIterations)));
}

TEST(LoginPassword, ClearPasswordOfAnEarlierReleaseIsCheckedTrimmedAndExact) {
    const QString stored = QStringLiteral("pw99      "); // as an earlier release stored it, blank-padded
    EXPECT_FALSE(password::isDigest(stored));
    EXPECT_TRUE(password::matches(QStringLiteral("pw99"), stored));
    EXPECT_TRUE(password::matches(QStringLiteral(" pw99 "), stored));
    EXPECT_FALSE(password::matches(QStringLiteral("pw9"), stored));
    EXPECT_FALSE(password::matches(QStringLiteral("pw999"), stored));
    EXPECT_FALSE(password::matches(QString(), QString())); // an empty stored password opens nothing
}

TEST(LoginPassword, DamagedDigestMatchesNothing) {
    QString stored = password::digest(QStringLiteral("1234"), kFew);
    // The second case relies on kFew being 100000: with another count the replace finds nothing,
    // the digest stays intact and matches would rightly accept it.
    const QString cases[] = {
        stored.left(stored.size() - 3),                       // digest cut short
        QString(stored).replace(QStringLiteral("$100000$"), QStringLiteral("$10$")), // too few iterations
        QStringLiteral("P1$"),
    };
    for (const QString& s : cases) {
        EXPECT_FALSE(password::matches(QStringLiteral("1234"), s)) << s.toStdString();
        // Entering the stored text itself would succeed if a broken value starting with P1$ fell
        // back to the clear-text comparison.
        EXPECT_FALSE(password::matches(s, s)) << "a damaged digest is not a clear password";
    }
}

class MailPassword : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The subfolders do not exist yet, so the first protect has to create them along with the
        // key.
        password::mail::setKeyFile(m_dir.filePath(QStringLiteral("config/yanheng/mail.key")));
    }
    // Runs before m_dir is destroyed and its folder deleted, so no later test keeps a path into
    // it.
    void TearDown() override { password::mail::setKeyFile(QString()); }
    QTemporaryDir m_dir;
};

TEST_F(MailPassword, ProtectedFormComesBackAndHidesTheText) {
    const QString forty = QStringLiteral("密碼").repeated(20); // 40 characters, three UTF-8 bytes each
    for (const QString& clear : {QStringLiteral("s3cret-smtp"), forty, QStringLiteral(" spaced ")}) {
        const QString stored = password::mail::protect(clear);
        EXPECT_TRUE(password::mail::isProtected(stored));
        // Trimmed because searching for " spaced " with its blanks could miss the bare word.
        EXPECT_FALSE(stored.contains(clear.trimmed()));
        EXPECT_LE(stored.size(), 210) << "fits the field of the unit record";
        // Blanks survive here, unlike in clear text from an earlier release, which reveal trims.
        EXPECT_EQ(password::mail::reveal(stored), clear);
    }
    EXPECT_NE(password::mail::protect(QStringLiteral("x")), password::mail::protect(QStringLiteral("x")));
    EXPECT_EQ(password::mail::protect(QString()), QString());
}

TEST_F(MailPassword, KeyIsMadeOnceAndReadableByTheUserAlone) {
    password::mail::protect(QStringLiteral("a"));
    QFileInfo key(password::mail::keyFile());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.size(), 32);
    // Masks out the owner's read and write bits; whatever remains would be an execute bit or
    // access for group or others.
    EXPECT_EQ(key.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
              QFile::Permissions());
    const QDateTime made = key.lastModified();
    const QString stored = password::mail::protect(QStringLiteral("b"));
    // A new QFileInfo is needed because key caches what it has read and could repeat the old time.
    EXPECT_EQ(QFileInfo(password::mail::keyFile()).lastModified(), made);
    EXPECT_EQ(password::mail::reveal(stored), QStringLiteral("b"));
}

TEST_F(MailPassword, ClearTextOfAnEarlierReleaseComesBackTrimmed) {
    EXPECT_EQ(password::mail::reveal(QStringLiteral("oldpass   ")), QStringLiteral("oldpass"));
    EXPECT_EQ(password::mail::reveal(QString()), QString());
}

TEST_F(MailPassword, WrongKeyOrDamagedValueIsRefusedWithAMessage) {
    const QString stored = password::mail::protect(QStringLiteral("s3cret"));
    QString tampered = stored;
    // Picks a letter that differs from the present one, so the value really changes.
    tampered[10] = tampered[10] == u'A' ? u'B' : u'A';
    EXPECT_THROW(password::mail::reveal(tampered), Error);
    // Another installation's key (or none at all) cannot open it.
    password::mail::setKeyFile(m_dir.filePath(QStringLiteral("other/mail.key")));
    EXPECT_THROW(password::mail::reveal(stored), Error);
    // Called only to put a key at the new path, so the next reveal meets an existing but different
    // key.
    password::mail::protect(QStringLiteral("makes the other key"));
    try {
        password::mail::reveal(stored);
        ADD_FAILURE() << "opened with the wrong key";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("E-mail 密碼")));
    }
}
