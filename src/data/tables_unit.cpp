#include "data/schema.h"

namespace lorq::data {

using dbf::FieldDef;

namespace {

// Rates and shares are decimal fractions kept with four places, so that a rate such as
// 0.0722 reads back exactly as it was written.
FieldDef rate(const QString& name) { return FieldDef::number(name, 6, 4); }
FieldDef money(const QString& name) { return FieldDef::number(name, 10); }
FieldDef flag(const QString& name) { return FieldDef::number(name, 1); }
FieldDef ratio(const QString& name) { return FieldDef::number(name, 4, 2); } // 0.00 .. 9.99

// The login password is stored as "P1$<iterations>$<salt>$<digest>" (PBKDF2-HMAC-SHA256,
// 16-byte salt and 32-byte digest in unpadded base64): about 75 characters.
constexpr int kPasswordWidth = 100;
// The SMTP password is stored as "G1$" and the unpadded base64 of nonce (12 bytes),
// ciphertext and tag (16 bytes); a 40-character password of up to three UTF-8 bytes per
// character needs 3 + 198 characters.
constexpr int kMailPasswordWidth = 210;

QList<FieldDef> baseLayout() {
    QList<FieldDef> f;
    // Identity and filing numbers.
    f << FieldDef::text("校名", 40) << FieldDef::text("統一編號", 8) << FieldDef::text("地址", 50)
      << FieldDef::text("負責人", 20) << FieldDef::text("職稱", 20) << FieldDef::text("總分處", 3)
      << FieldDef::text("公保", 10) << FieldDef::text("福利互助", 10) << FieldDef::text("退撫", 10)
      << FieldDef::text("退撫別", 1) << FieldDef::text("電話", 20) << FieldDef::text("媒體", 10);
    // Login.
    f << FieldDef::text("pass", kPasswordWidth);
    // Report signature captions and report settings.
    for (int i = 1; i <= 7; ++i) f << FieldDef::text(QStringLiteral("印%1").arg(i), 20);
    f << FieldDef::text("印印", 100) << flag("序") << flag("含") << flag("上") << flag("政")
      << FieldDef::text("年月", 60) << FieldDef::text("通知", 120) << FieldDef::number("總", 12);
    // Switches.
    f << flag("稅") << flag("撫") << flag("助") << flag("警") << flag("地稅") << flag("主稅")
      << flag("技稅") << flag("警稅");
    // Income tax.
    f << money("稅_免額") << money("稅_標準") << money("稅_特別") << rate("稅_比") << money("稅_下")
      << money("稅_b1") << money("稅_a2") << money("稅_b2") << money("稅_a3") << money("稅_b3")
      << money("稅_a4") << money("稅_b4") << money("稅_a5");
    for (int i = 1; i <= 5; ++i) f << rate(QStringLiteral("稅_c%1").arg(i));
    for (int i = 1; i <= 5; ++i) f << money(QStringLiteral("稅_d%1").arg(i));
    // Pension fund and mutual aid.
    f << rate("撫_倍") << rate("撫_比") << rate("撫_自") << rate("助_比") << rate("警_比");
    // Civil servants' insurance.
    f << rate("公_比") << rate("公_自") << rate("公_單");
    // Labour insurance.
    f << rate("勞_比") << rate("勞_自") << rate("勞_單") << rate("職_比");
    // The wage-arrears fund rate is 0.025 %: four places would store it as 0.0003.
    f << FieldDef::number(QStringLiteral("償_比"), 7, 5);
    // National health insurance.
    f << rate("健_比") << rate("健_口") << FieldDef::number("健_上", 2) << rate("健_比率")
      << rate("公_健自") << rate("公_健單") << rate("勞_健單") << rate("勞_健自");
    // Regional allowance, level 1.
    f << FieldDef::number("地", 6) << ratio("地上");
    // Hourly overtime.
    f << flag("加_月") << flag("加_專") << flag("加_主") << flag("加_地") << flag("加_技")
      << flag("加_警") << FieldDef::number("加_時", 4) << flag("加_稅");
    // Leave not taken.
    f << flag("休_月") << flag("休_專") << flag("休_主") << flag("休_地") << flag("休_技")
      << flag("休_警") << FieldDef::number("休_天", 4) << flag("休_稅");
    // Performance bonus and promotion difference.
    f << ratio("考_月比") << ratio("考_專比") << ratio("考_主比") << ratio("考_地比") << ratio("考_技比")
      << ratio("考_警比") << flag("考_月稅") << flag("考_專稅") << flag("考_主稅") << flag("考_地稅")
      << flag("考_技稅") << flag("考_警稅") << ratio("考_倍") << FieldDef::number("考_差", 2)
      << flag("考_獎") << flag("考_額") << flag("考_扣");
    // Year-end work bonus.
    f << flag("年_月") << flag("年_專") << flag("年_主") << ratio("年_倍") << ratio("年_月比")
      << ratio("年_專比") << ratio("年_主比") << flag("年_月稅") << flag("年_專稅") << flag("年_主稅");
    // Retirees' year-end consolation payment.
    f << ratio("問_倍") << flag("問_稅");
    // The maker's web address behind the main screen's web link.
    f << FieldDef::text("網址", 60);
    return f;
}

// The fields that the layout upgrade adds to the base layout, in the order it adds them.
QList<FieldDef> addedFields() {
    QList<FieldDef> f;
    f << rate("勞_就");                                                     // at 128
    f << flag("非扣");                                                      // 129
    f << FieldDef::text("姓名", 10) << FieldDef::text("電", 15) << FieldDef::text("傳真", 15)
      << FieldDef::text("行動", 15) << FieldDef::text("mail", 30);          // 130
    f << FieldDef::text("印8", 20) << FieldDef::text("印9", 20);            // 135
    f << FieldDef::number("勞退", 5, 3) << FieldDef::number("離儲", 5, 3);  // 137
    f << FieldDef::number("勞退舊", 5, 3);                                  // 139
    f << FieldDef::text("word", 100) << FieldDef::text("outlook", 100) << flag("mm"); // 140
    f << FieldDef::text("back", 50);                                        // 143
    f << FieldDef::number("補單", 4);                                       // 144
    f << FieldDef::text("行庫", 50);                                        // 145
    f << FieldDef::text("excel", 100);                                      // 146
    f << money("保下");                                                     // 147
    f << money("保下9");                                                    // 148
    f << rate("公年_比");                                                   // 149
    f << rate("補保_比");                                                   // 150
    f << flag("尾");                                                        // 151
    f << FieldDef::text("伺服器位置", 40) << FieldDef::number("連接埠", 5)
      << FieldDef::text("email帳號", 60) << FieldDef::text("email密碼", kMailPasswordWidth)
      << flag("新版email");                                                 // 152
    f << FieldDef::text("寄件者名稱", 40);                                  // 157
    f << FieldDef::number("地2", 6) << ratio("地上2") << FieldDef::number("地3", 6)
      << ratio("地上3");                                                    // 158
    f << rate("公年_比A") << rate("公年_比F") << rate("公年_比L");            // 162
    f << rate("再自") << rate("再補");                                      // 165
    f << FieldDef::number("助理上限", 6) << FieldDef::number("日助理上限", 6)
      << FieldDef::number("負擔比例", 4, 3);                                // 167
    return f;
}

} // namespace

QList<TableSchema> unitTables() {
    TableSchema a1;
    a1.name = QStringLiteral("a1");
    a1.path = QStringLiteral("dbf/a1");
    a1.fields = baseLayout() + addedFields();
    return {a1};
}

} // namespace lorq::data
