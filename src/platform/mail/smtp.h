#pragma once
#include <QByteArray>
#include <QString>

namespace lorq::mail {

// Where and as whom a message is sent. TLS is always on: either from the first byte, or
// by STARTTLS, which the server must offer or nothing is sent. The server's certificate is
// checked against the system's trusted authorities and its name.
enum class Tls { Implicit, StartTls };
// Port 465 speaks TLS from the first byte; the other ports start plain and go over to TLS.
inline Tls tlsForPort(int port) { return port == 465 ? Tls::Implicit : Tls::StartTls; }

struct Server {
    QString host;
    int port = 465;
    Tls tls = Tls::Implicit;
    QString account;  // user name and sender address
    QString password; // clear, only ever handed to the server
    int connectTimeoutSeconds = 10;
};

// One HTML message to one recipient. `body` holds the bytes of the HTML in `charset`.
struct Message {
    QString to;
    QString senderName; // display name, may be empty
    QString subject;
    QByteArray body;
    QByteArray charset = "UTF-8";
};

// Why a message did not go out: the recipient alone was refused (the next one may go), or
// the server could not be used at all (connection, TLS, sign-in), which holds for every
// further message too.
enum class Failure { Recipient, Server, Message };

struct Result {
    bool sent = false;
    Failure failure = Failure::Server;
    QString reason; // in the clerk's words; never carries the password
};

// Whether a text can stand as an address in the envelope and the headers: one '@' between
// non-empty parts, printable ASCII without blanks, brackets, quotes or separators.
bool isPlainAddress(QStringView address);

// The message as it goes over the wire: headers (names and subject as UTF-8 encoded words)
// and the body in base64, lines ended by CR LF.
QByteArray compose(const Server& server, const Message& message);

// Sends one message over SMTP. Never throws.
Result send(const Server& server, const Message& message);

// Tests trust a certificate authority of their own (a PEM file); empty restores the
// system's store.
void setTrustedAuthorities(const QString& pemFile);

} // namespace lorq::mail
