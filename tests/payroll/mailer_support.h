/*
 * Runs a throwaway SMTP server as a Python child process, so that a test can send real mail and
 * read back what arrived. SmtpServer writes the script to a temporary directory, starts it and
 * learns its port from the first line it prints. The script saves each message it takes as a
 * numbered JSON file, and messages() reads those files back. The certificate is made on first use
 * and shared: servers present it, and a client accepts it only while a TrustTestCertificate is
 * alive, so that object must exist before the send.
 */
#pragma once
#include "platform/mail/smtp.h"
#include "support/fixture.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace lorq::test {

// A real SMTP server on 127.0.0.1 (aiosmtpd), for the mail tests. It signs in one account
// with one password, refuses the recipients it is told to refuse, and saves each message it
// takes as Python's mail parser reads it: envelope, decoded headers, charset and decoded
// body.
inline const char* kSmtpServerScript = R"PY(
import asyncio, json, logging, os, ssl, sys, warnings
warnings.simplefilter('ignore')
logging.disable(logging.CRITICAL)
from email import policy
from email.parser import BytesParser
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

outdir, cert, key, mode, user, password, refuse = sys.argv[1:8]
refused = set(a for a in refuse.split(',') if a)

class Handler:
    count = 0
    async def handle_RCPT(self, server, session, envelope, address, options):
        if address in refused:
            return '550 5.1.1 mailbox unavailable'
        envelope.rcpt_tos.append(address)
        return '250 OK'
    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        msg = BytesParser(policy=policy.default).parsebytes(envelope.original_content)
        part = msg.get_body(('html',))
        charset = part.get_content_charset()
        raw = part.get_payload(decode=True)
        name, addr = msg['From'].addresses[0].display_name, msg['From'].addresses[0].addr_spec
        doc = {'mail_from': envelope.mail_from, 'rcpt': envelope.rcpt_tos,
               'to': str(msg['To']), 'from_name': name, 'from_addr': addr,
               'subject': str(msg['Subject']), 'charset': charset,
               'body': raw.decode('cp950' if charset.lower() == 'big5' else charset),
               'type': part.get_content_type(), 'login': session.auth_data.login.decode() if session.auth_data else ''}
        with open(os.path.join(outdir, '%03d.json' % Handler.count), 'w', encoding='utf-8') as f:
            json.dump(doc, f, ensure_ascii=False)
        return '250 OK'

def authenticate(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login == user.encode() and data.password == password.encode()
    return AuthResult(success=True, auth_data=data) if ok else AuthResult(success=False, handled=False)

async def main():
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(cert, key)
    handler = Handler()
    def factory():
        if mode == 'tls':
            return SMTP(handler, authenticator=authenticate, auth_required=True, auth_require_tls=False)
        if mode == 'starttls':
            return SMTP(handler, tls_context=ctx, require_starttls=True, authenticator=authenticate, auth_required=True)
        return SMTP(handler, authenticator=authenticate, auth_required=True, auth_require_tls=False)
    loop = asyncio.get_running_loop()
    srv = await loop.create_server(factory, '127.0.0.1', 0, ssl=ctx if mode == 'tls' else None)
    print(srv.sockets[0].getsockname()[1], flush=True)
    await srv.serve_forever()

asyncio.run(main())
)PY";

// A self-signed certificate for 127.0.0.1, made once per test run.
struct TestCertificate {
    QTemporaryDir dir;
    QString cert() const { return dir.filePath(QStringLiteral("cert.pem")); }
    QString key() const { return dir.filePath(QStringLiteral("key.pem")); }
    static const TestCertificate& get() {
        // The lambda runs on the first call only. The object is never deleted, so the paths it
        // hands out hold until the process ends.
        static TestCertificate* c = [] {
            auto* t = new TestCertificate;
            // Without -nodes the key would be encrypted and the script's load_cert_chain(cert,
            // key) would need a passphrase. The address is repeated in subjectAltName because TLS
            // clients match an IP host against that entry, not against the common name.
            run(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                 QStringLiteral("-keyout"), t->key(), QStringLiteral("-out"), t->cert()});
            return t;
        }();
        return *c;
    }
};

class SmtpServer {
public:
    // Tls encrypts from the first byte, at the listening socket. StartTls begins in the clear and
    // demands the upgrade. Plain offers no encryption yet still asks for a sign-in, so a client
    // that would send its password in the clear gets the chance to.
    enum class Mode { Tls, StartTls, Plain };
    SmtpServer(Mode mode, const QString& user, const QString& password, const QStringList& refuse = {}) {
        // Needed in Plain mode too: the script loads the certificate and key before it looks at
        // the mode.
        const TestCertificate& c = TestCertificate::get();
        QFile script(m_dir.filePath(QStringLiteral("server.py")));
        if (script.open(QIODevice::WriteOnly)) script.write(kSmtpServerScript);
        // Closing flushes the script to disk before the interpreter opens it.
        script.close();
        // The script opens its JSON files here without creating the directory.
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
        const QString m = mode == Mode::Tls ? QStringLiteral("tls") : mode == Mode::StartTls ? QStringLiteral("starttls") : QStringLiteral("plain");
        // Python's error output goes to the test's own, which leaves standard output to the port
        // line alone.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The script unpacks exactly seven arguments in this order, so the refusal list is passed
        // even when empty. It is split at commas and empty pieces are dropped: no names means
        // nobody is refused.
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {script.fileName(), m_dir.filePath(QStringLiteral("out")), c.cert(), c.key(), m, user, password,
                         refuse.join(u',')});
        // The script binds port 0, lets the system choose a free port and prints it once the
        // socket is listening, so a port read here already takes connections. If the process does
        // not start or prints nothing in time, m_port stays 0.
        if (m_process.waitForStarted(10000) && m_process.waitForReadyRead(30000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~SmtpServer() {
        // The script serves until it is killed. Waiting for its end keeps it from using m_dir
        // while that is being removed.
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // 0 means the server did not come up; check it before sending.
    int port() const { return m_port; }
    // The messages taken, in the order they came.
    QList<QJsonObject> messages() const {
        QList<QJsonObject> out;
        QDir d(m_dir.filePath(QStringLiteral("out")));
        // Names are padded to three digits, so name order is arrival order up to 999: 002.json
        // comes before 010.json. The script closes the file before it answers 250, so a message is
        // here as soon as its send has succeeded.
        for (const QString& f : d.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
            out.append(QJsonDocument::fromJson(readFile(d.filePath(f))).object());
        return out;
    }

private:
    // Declared before m_process, so it is destroyed after it.
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// Trusts the test certificate for the life of the object.
struct TrustTestCertificate {
    // A self-signed certificate is its own issuer, so the same file serves as the list of
    // authorities.
    TrustTestCertificate() { mail::setTrustedAuthorities(TestCertificate::get().cert()); }
    // This sets an empty path rather than the previous one, so an inner object would end the trust
    // of an outer one.
    ~TrustTestCertificate() { mail::setTrustedAuthorities(QString()); }
};

// A port on 127.0.0.1 where nothing listens.
inline int closedPort() {
    // The child binds a port the system picks, never listens on it and closes it. If the child
    // prints nothing, the result is 0.
    QByteArray out;
    run(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral("import socket; s=socket.socket(); s.bind(('127.0.0.1',0)); "
                                              "print(s.getsockname()[1]); s.close()")},
        &out);
    return out.trimmed().toInt();
}

} // namespace lorq::test
