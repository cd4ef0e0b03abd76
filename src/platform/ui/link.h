#pragma once
#include <QLabel>

namespace lorq::ui {

// A hyperlink label: a click opens its web address in the browser (http and https only).
// An address that cannot be opened is reported in a message.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);
    LinkLabel(const QString& caption, const QString& url, QWidget* parent = nullptr);
    void setLink(const QString& caption, const QString& url);
    QString url() const { return m_url; }
    // As a click.
    bool open();

private:
    QString m_url;
};

} // namespace lorq::ui
