#pragma once
#include "platform/ui/screen.h"
#include <QList>

class QCheckBox;
class QLabel;
class QWidget;

namespace lorq::ui {
class BoundCheck;
class Edit;
} // namespace lorq::ui

namespace lorq::master {

// The unit record screen: the unit's identity and filing numbers, its tax office, the report
// signature captions, the support contact, the spreadsheet program and the mail settings,
// each box bound to the unit record and stored as soon as it is left. The SMTP password box
// shows no password: it stores, in protected form, only what the clerk types into it.
class Xa1Screen : public ui::Screen {
    Q_OBJECT
public:
    explicit Xa1Screen(QWidget* parent = nullptr);
    ~Xa1Screen() override;

private:
    void build();
    void showMailSettings();
    void storeMailPassword();
    void showMailPasswordState();

    dbf::Table* m_a1 = nullptr;
    QList<QWidget*> m_oldMail;       // heading, Word and Outlook with their labels
    QList<QWidget*> m_wordOutlook;   // Word and Outlook with their labels
    QList<QWidget*> m_newMail;       // heading, the five boxes with their labels, both checks
    QList<QWidget*> m_smtpBoxes;     // the five boxes that "修改E-mail設定" enables
    ui::BoundCheck* m_paperless = nullptr; // a1.mm
    ui::BoundCheck* m_newMode = nullptr;   // a1.新版email
    QCheckBox* m_editMail = nullptr;
    ui::Edit* m_mailPassword = nullptr;
};

} // namespace lorq::master
