/*
 * Shows a caption as a link while the real address stays outside the markup: the anchor carries
 * only "#". A click or key press on it arrives through linkActivated at open(), which checks the
 * stored address before the launcher gets it.
 */
#include "platform/ui/link.h"
#include "platform/services/launcher.h"
#include "platform/services/prompt.h"
#include <QUrl>

namespace lorq::ui {

namespace {
bool webAddress(const QString& url) {
    // Strict parsing makes a malformed address invalid instead of repairing it; "host/page",
    // having no scheme, is refused too.
    QUrl u(url.trimmed(), QUrl::StrictMode);
    QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}
} // namespace

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With this on, Qt would follow the "#" itself and not emit linkActivated.
    setOpenExternalLinks(false);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QLabel::linkActivated, this, [this] { open(); });
}

LinkLabel::LinkLabel(const QString& caption, const QString& url, QWidget* parent) : LinkLabel(parent) {
    setLink(caption, url);
}

void LinkLabel::setLink(const QString& caption, const QString& url) {
    m_url = url.trimmed();
    // The caption is shown as text, never read as markup.
    setText(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()));
    setToolTip(m_url);
}

bool LinkLabel::open() {
    if (webAddress(m_url) && launcher::openUrl(m_url)) return true;
    prompt::warning(QStringLiteral("無法開啟網址「%1」").arg(m_url), prompt::kTitle);
    return false;
}

} // namespace lorq::ui
