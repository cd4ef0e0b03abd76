// The SMTP transport against a real server on 127.0.0.1: TLS either way, the certificate
// checked, the sign-in, and what each kind of failure says.
#include "payroll/mailer_support.h"
#include "platform/mail/smtp.h"
#include <gtest/gtest.h>

namespace lorq::test {
namespace {

using mail::Failure;
using Mode = SmtpServer::Mode;

// The account doubles as the sender: the delivery test expects it as the sign-in name, the
// envelope sender and the From address.
const QString kUser = QStringLiteral("pay@school.example");
const QString kPassword = QStringLiteral("s3cret-Pw!");

// Name, subject and body all hold Chinese text, so a delivery passes only if headers and body are
// both encoded in a way the server can decode. The body is handed over as UTF-8 bytes, the headers
// as QString.
mail::Message sampleMessage(const QString& to) {
    mail::Message m;
    m.to = to;
    m.senderName = QStringLiteral("晏衡國小人事室");
    m.subject = QStringLiteral("晏衡國小113 年 05 月值班費通知");
    m.body = QStringLiteral("<html><body>王小明 值班費 12345</body></html>").toUtf8();
    return m;
}

// The host is the literal address named in the test certificate; another spelling such as
// localhost would fail the certificate check. The password defaults to the one the servers expect,
// so a case overrides it only to be refused.
mail::Server serverAt(int port, mail::Tls tls, const QString& password = kPassword) {
    mail::Server s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.tls = tls;
    s.account = kUser;
    s.password = password;
    return s;
}

TEST(MailerTransport, DeliversOverEitherTlsWithTheRightSignIn) {
    TrustTestCertificate trust;
    // Each server mode is paired with the client setting that speaks it. A fresh server per turn
    // starts with an empty output directory, which is why exactly one message is expected each
    // time.
    for (auto [mode, tls] : {std::pair{Mode::Tls, mail::Tls::Implicit}, std::pair{Mode::StartTls, mail::Tls::StartTls}}) {
        SmtpServer server(mode, kUser, kPassword);
        // Stops here when the server did not start, since the send would then fail for an
        // unrelated reason.
        ASSERT_GT(server.port(), 0);
        const mail::Result r = mail::send(serverAt(server.port(), tls), sampleMessage(QStringLiteral("wang@school.example")));
        ASSERT_TRUE(r.sent) << r.reason.toStdString();
        // No waiting is needed: the server saves the message before it confirms it.
        const QList<QJsonObject> got = server.messages();
        ASSERT_EQ(got.size(), 1);
        const QJsonObject& m = got[0];
        EXPECT_EQ(m[u"mail_from"].toString(), kUser);
        // The count is checked as well as the address, so an extra recipient would show.
        EXPECT_EQ(m[u"rcpt"].toArray().size(), 1);
        EXPECT_EQ(m[u"rcpt"].toArray()[0].toString(), QStringLiteral("wang@school.example"));
        EXPECT_EQ(m[u"login"].toString(), kUser);
        EXPECT_EQ(m[u"from_name"].toString(), QStringLiteral("晏衡國小人事室"));
        EXPECT_EQ(m[u"from_addr"].toString(), kUser);
        EXPECT_EQ(m[u"subject"].toString(), QStringLiteral("晏衡國小113 年 05 月值班費通知"));
        EXPECT_EQ(m[u"type"].toString(), QStringLiteral("text/html"));
        // The server has already undone the transfer encoding and the charset, so this compares
        // the text and leaves the choice of encoding to the transport.
        EXPECT_EQ(m[u"body"].toString(), QStringLiteral("<html><body>王小明 值班費 12345</body></html>"));
    }
}

TEST(MailerTransport, LongSubjectsAndNamesSurviveTheHeaderFolding) {
    TrustTestCertificate trust;
    SmtpServer server(Mode::StartTls, kUser, kPassword);
    mail::Message m = sampleMessage(QStringLiteral("wang@school.example"));
    // An encoded word in a header may have 75 characters at most. In UTF-8 the first 18 characters
    // here are 54 bytes, or 72 in base64 before the wrapper is added, so the subject must be
    // split. The last character lies beyond the 16-bit range and takes two QChar units, which a
    // split must not separate.
    m.subject = QStringLiteral("國立晏衡高級中學附設國民中學部人事室113 年 05 月「依小時計加班費」通知單𠀋");
    m.senderName = QStringLiteral("國立晏衡高級中學附設國民中學部人事室薪資管理組");
    ASSERT_TRUE(mail::send(serverAt(server.port(), mail::Tls::StartTls), m).sent);
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(server.messages()[0][u"subject"].toString(), m.subject);
    // Python's address parser puts a blank between the folded encoded words of a display
    // name, which the mail standard says to ignore.
    EXPECT_EQ(server.messages()[0][u"from_name"].toString().remove(u' '), m.senderName);
}

// Each failure is told as what it is, and none of them carries the password.
TEST(MailerTransport, FailuresSayWhatWentWrongAndNothingIsDelivered) {
    // The field says is a fragment that the reason must contain, not the whole text; trust decides
    // whether the test certificate is accepted during the case.
    struct Case {
        const char* why;
        Mode mode;
        mail::Tls tls;
        bool trust;
        QString password;
        QString to;
        Failure failure;
        QString says;
    };
    const QString to = QStringLiteral("wang@school.example");
    const QList<Case> cases = {
        {"a server without TLS never sees the password", Mode::Plain, mail::Tls::StartTls, true, kPassword, to,
         Failure::Server, QStringLiteral("不提供加密連線")},
        {"a certificate that no trusted authority signed is refused", Mode::Tls, mail::Tls::Implicit, false, kPassword,
         to, Failure::Server, QStringLiteral("憑證未通過驗證")},
        {"a wrong password", Mode::StartTls, mail::Tls::StartTls, true, QStringLiteral("wrong-Pw"), to, Failure::Server,
         QStringLiteral("拒絕帳號「pay@school.example」登入")},
        {"a recipient the server refuses", Mode::StartTls, mail::Tls::StartTls, true, kPassword,
         QStringLiteral("gone@school.example"), Failure::Recipient, QStringLiteral("拒收這個收件地址（回應碼 550）")},
        {"a line break in the address cannot add a recipient", Mode::StartTls, mail::Tls::StartTls, true, kPassword,
         QStringLiteral("a@school.example>\r\nRCPT TO:<b@school.example"), Failure::Recipient,
         QStringLiteral("E-mail 地址")},
        {"no address at all", Mode::StartTls, mail::Tls::StartTls, true, kPassword, QStringLiteral("  "),
         Failure::Recipient, QStringLiteral("沒有 E-mail 地址")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Scoped to one turn of the loop, so trust taken for one case is dropped before the next.
        // The untrusted certificate case follows a trusting one and depends on that.
        std::unique_ptr<TrustTestCertificate> trust;
        if (c.trust) trust = std::make_unique<TrustTestCertificate>();
        // Every server refuses this address, but only one case sends to it. The server always
        // expects kPassword; c.password goes to the client alone.
        SmtpServer server(c.mode, kUser, kPassword, {QStringLiteral("gone@school.example")});
        ASSERT_GT(server.port(), 0);
        const mail::Result r = mail::send(serverAt(server.port(), c.tls, c.password), sampleMessage(c.to));
        EXPECT_FALSE(r.sent);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_TRUE(r.reason.contains(c.says)) << r.reason.toStdString();
        // Looks for the password this case sent, so a mistyped one must not be repeated either.
        EXPECT_FALSE(r.reason.contains(c.password)) << r.reason.toStdString();
        EXPECT_TRUE(server.messages().isEmpty());
    }
}

TEST(MailerTransport, AnUnreachableServerOrABadServerNameIsAServerFailure) {
    const int port = closedPort();
    // No certificate is trusted in this test, as neither send gets as far as a TLS handshake.
    const mail::Result closed = mail::send(serverAt(port, mail::Tls::Implicit), sampleMessage(QStringLiteral("a@b.example")));
    EXPECT_FALSE(closed.sent);
    EXPECT_EQ(closed.failure, Failure::Server);
    EXPECT_TRUE(closed.reason.contains(QStringLiteral("無法連線到郵件伺服器 127.0.0.1:%1").arg(port))) << closed.reason.toStdString();

    // Keeps the closed port and changes only the host, so the reason has to speak of the name and
    // not of a failed connection.
    mail::Server bad = serverAt(port, mail::Tls::Implicit);
    // Pasted into a URL, the slash and question mark would turn the rest of the name into a path
    // and a query.
    bad.host = QStringLiteral("evil.example/path?x=");
    const mail::Result r = mail::send(bad, sampleMessage(QStringLiteral("a@b.example")));
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(r.failure, Failure::Server);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("不是有效的主機名稱")));
}

TEST(MailerTransport, PlainAddresses) {
    // The type is spelled out because a nested braced list gives the loop nothing to deduce it
    // from. The false rows cover a missing part on either side of the @, a second @, a blank,
    // angle brackets and a line break that would start a new header.
    for (auto [text, plain] : std::initializer_list<std::pair<const char*, bool>>{
             {"wang@school.example", true},
             {"a.b-c+d@mail.school.edu.tw", true},
             {"", false},
             {"wang", false},
             {"@school.example", false},
             {"wang@", false},
             {"a@b@c", false},
             {"wang @school.example", false},
             {"<wang@school.example>", false},
             {"wang@school.example\r\nBcc: x@y", false},
         }) {
        EXPECT_EQ(mail::isPlainAddress(QString::fromUtf8(text)), plain) << text;
    }
    // Has the shape of the accepted rows, but a letter outside ASCII before the @ is enough to
    // refuse it.
    EXPECT_FALSE(mail::isPlainAddress(QStringLiteral("王@school.example")));
}

} // namespace
} // namespace lorq::test
