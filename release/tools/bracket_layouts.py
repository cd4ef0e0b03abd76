#!/usr/bin/python3
"""Writes the bracket-statistics layouts (fifty bracket lines each) into release/root/paper.

Run from the repository root after changing a layout here; the layouts are committed."""
import os

PAPER = os.path.join(os.path.dirname(__file__), "..", "root", "paper")
PAGE = """[page]
paper = A4
orientation = portrait
margins = 12, 10, 12, 10
size = 8
"""


def bracket_lines(top, step, heading, counts):
    """The fifty bracket lines: heading, then the count and the three sums of 退_2."""
    out = []
    for i in range(1, 51):
        y = round(top + (i - 1) * step, 2)
        out.append(f"text = 0, {y}, 22, {step} | {heading}{i} | right format=#,##0 zero=blank")
        x = 22
        for extra in counts:
            field, w = extra
            out.append(f"text = {x}, {y}, {w}, {step} | {field}{i} | right format=#,##0 zero=blank")
            x += w
    return out


def insurance():
    cols = [("退_1.b", 22), ("退_1.c", 20), ("退_1.d", 20), ("a", 14), ("b", 30), ("c", 28), ("d", 28)]
    heads = ["投保俸額", "每人保費", "自付", "補助", "人數", "保費合計", "自付合計", "補助合計"]
    widths = [22] + [w for _, w in cols]
    lines = ["# 公保統計：依公務人員俸級之保俸分級，每級每人保費及人數、金額；讀暫存表 退_2，級距與每人保費讀 退_1",
             PAGE, "[title]", "height = 26",
             'text = 0, 0, 184, 8 | a1.校名 + " 公教人員保險保費統計表" | center size=14 bold',
             "text = 0, 9, 184, 6 | a1.年月 | center size=10"]
    x = 0
    for h, w in zip(heads, widths):
        lines.append(f'text = {x}, 18, {w}, 6 | "{h}" | right bold')
        x += w
    lines.append("line = 0, 25, 184, 25 | width=0.3")
    lines += ["", "[detail]", f"height = {50 * 4.3}"]
    lines += bracket_lines(0, 4.3, "退_1.a", cols)
    lines += ["", "[summary]", "height = 22", "line = 0, 1, 184, 1 | width=0.3",
              'text = 0, 2, 22, 6 | "合計" | right bold']
    x = 22 + 22 + 20 + 20
    for f, w in cols[3:]:
        lines.append(f"text = {x}, 2, {w}, 6 | {f}51 | right format=#,##0 bold")
        x += w
    lines.append("text = 0, 12, 184, 6 | $印 | left")
    return "\n".join(lines) + "\n"


def statement(title, comment):
    cols = [("退_2.a", 16), ("退_2.b", 40), ("退_2.c", 40), ("退_2.d", 40)]
    heads = ["提撥基準", "人數", "提撥合計", "自繳合計", "政府撥繳合計"]
    widths = [22] + [w for _, w in cols]
    top = 26
    step = 3.8
    lines = [f"# {comment}", PAGE, "[title]", f"height = {round(top + 50 * step + 8, 2)}",
             f'text = 0, 0, 184, 8 | a1.校名 + " {title}" | center size=14 bold',
             "text = 0, 9, 120, 6 | a1.年月 + \"　\" + $組別 | left size=10",
             "text = 124, 9, 60, 6 | $聯別 | right size=10"]
    x = 0
    for h, w in zip(heads, widths):
        lines.append(f'text = {x}, 18, {w}, 6 | "{h}" | right bold')
        x += w
    lines.append(f"line = 0, 25, 184, 25 | width=0.3")
    lines += bracket_lines(top, step, "級距.a", cols)
    y = round(top + 50 * step + 1, 2)
    lines.append(f"line = 0, {y}, 184, {y} | width=0.3")
    lines.append(f'text = 0, {y + 1}, 22, 6 | "合計" | right bold')
    x = 22
    for f, w in cols:
        lines.append(f"text = {x}, {y + 1}, {w}, 6 | {f}51 | right format=#,##0 bold")
        x += w
    lines += ["", "[columnheader]", "height = 8",
              'text = 0, 1, 34, 6 | "異動人員" | left bold',
              'text = 34, 1, 26, 6 | "身分證" | left bold',
              'text = 60, 1, 22, 6 | "出生日期" | left bold',
              'text = 82, 1, 16, 6 | "薪俸點" | left bold',
              'text = 98, 1, 22, 6 | "生效日期" | left bold',
              'text = 120, 1, 20, 6 | "異動類別" | left bold',
              'text = 140, 1, 20, 6 | "異動原因" | left bold',
              'text = 160, 1, 24, 6 | "補(退)金額" | right bold',
              "line = 0, 7.5, 184, 7.5 | width=0.2",
              "", "[detail]", "height = 5",
              "text = 0, 0, 34, 5 | 姓名 | left",
              "text = 34, 0, 26, 5 | 身分證 | left",
              "text = 60, 0, 22, 5 | 出生 | left",
              "text = 82, 0, 16, 5 | 薪俸 | left",
              "text = 98, 0, 22, 5 | 生效 | left",
              "text = 120, 0, 20, 5 | 類別 | left",
              "text = 140, 0, 20, 5 | 原因 | left",
              "text = 160, 0, 24, 5 | 金額 | right format=#,##0 zero=blank",
              "", "[summary]", "height = 30", "line = 0, 1, 184, 1 | width=0.3",
              'text = 0, 2, 60, 6 | "異動補(退)金額合計" | left bold',
              "text = 160, 2, 24, 6 | 退_2.異動額 | right format=#,##0",
              'text = 0, 9, 40, 6 | "應繳金額" | left bold',
              "text = 40, 9, 144, 6 | 退_2.大寫 | left bold",
              "text = 0, 20, 184, 6 | $印 | left"]
    return "\n".join(lines) + "\n"


def main():
    files = {
        "統計_公保.layout": insurance(),
        "退撫_公.layout": statement("公教人員退撫基金提撥統計表",
                                  "退撫基金統計（公務、警察、教育人員）：級距讀 級距，人數與金額讀 退_2，異動明細為 退_3"),
        "退撫_軍.layout": statement("軍職人員退撫基金提撥統計表",
                                  "退撫基金統計（軍職人員）：級距讀 級距，人數與金額讀 退_2，異動明細為 退_3"),
    }
    for name, text in files.items():
        with open(os.path.join(PAPER, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
