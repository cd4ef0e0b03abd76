#!/usr/bin/python3
"""Writes the shipped rows of the master tables as CSV under release/root.

Run by hand from the repository root when the compiled public figures change:

    release/tools/master_tables.py DATA_DIR

DATA_DIR holds the compiled public figures (see release/SOURCES.md). The CSV files it
writes are committed; the release build turns each into its table. No figure is made up
here: every amount is copied from DATA_DIR, and a category without figures gets no rows.
"""
import csv
import io
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(os.path.dirname(HERE), "root")


def read(data, name):
    with open(os.path.join(data, name), encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))


def write(relative, header, rows):
    path = os.path.join(ROOT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    out = io.StringIO()
    w = csv.writer(out, lineterminator="\n")
    w.writerow(header)
    for r in rows:
        if len(r) != len(header):
            raise SystemExit(f"{relative}: row {r} does not match {header}")
        w.writerow(r)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(out.getvalue())


def big5_width(text):
    return len(text.encode("cp950"))


def check_width(table, field, values, width):
    for v in values:
        if big5_width(v) > width:
            raise SystemExit(f"{table}.{field}: {v!r} is wider than {width}")


A2_HEADER = ["區分", "薪額", "職務", "月支", "專業", "專業分", "主管", "主管免稅", "公保", "勞保",
             "健保", "互助", "警助", "技術", "警勤", "原月支", "原專業", "原專業分", "原主管"]


def a2_row(category, grade="", post="", **amounts):
    """One a2 row; every amount not given is 0 (the 原 columns only where an earlier
    standard is sourced)."""
    row = [category, grade, post] + [0] * (len(A2_HEADER) - 3)
    for field, value in amounts.items():
        row[A2_HEADER.index(field)] = value
    return row


def pay_standards(data):
    """a2: the 公 grades of the 113 standard, highest first, then the 公 posts with their
    allowances, then the 教 grades of the 114 standard with the 113 one as previous. The 健保 column, read from the first row, is the health
    insurance grading in force from 114/01/01."""
    civil = read(data, "civil_servant_pay_113.csv")
    points = [int(r["pay_point"]) for r in civil]
    if points != sorted(points, reverse=True):
        raise SystemExit("civil servant pay points are not highest first")
    # The rank table's points are the same set: the grade step order is the point order.
    ranked = {int(r["pay_point"]) for r in read(data, "civil_servant_rank_points.csv")}
    if ranked != set(points):
        raise SystemExit("civil servant rank points and pay points differ")

    rows = []
    for r in civil:
        pay = int(r["monthly_amount"])
        # The civil-service insured amount is the monthly base pay of the grade.
        rows.append(a2_row("公", grade=r["pay_point"], 月支=pay, 公保=pay))

    allowances = [r for r in read(data, "civil_servant_allowances.csv") if r["standard"].startswith("113")]
    posts = []
    professional, supervisory = {}, {}
    for r in allowances:
        label = r["label"]
        if label not in posts:
            posts.append(label)
        if r["allowance"].startswith("professional"):
            professional[label] = int(r["monthly_amount"])
        elif r["allowance"].startswith("supervisory"):
            supervisory[label] = int(r["monthly_amount"])
        else:
            raise SystemExit(f"unknown allowance {r['allowance']}")
    for label in posts:
        rows.append(a2_row("公", post=label, 專業=professional.get(label, 0), 主管=supervisory.get(label, 0)))

    # The full teacher table: the 114 amounts, with the dated 113 table as the previous
    # standard.
    teacher = read(data, "teacher_pay_114_full.csv")
    tpoints = [int(r["salary_point"]) for r in teacher]
    if tpoints != sorted(tpoints, reverse=True):
        raise SystemExit("teacher pay points are not highest first")
    for r in teacher:
        pay = int(r["monthly_amount_114"])
        rows.append(a2_row("教", grade=r["salary_point"], 月支=pay, 公保=pay, 原月支=int(r["monthly_amount_113"])))

    brackets = [int(r["insured_amount"]) for r in read(data, "health_insurance_brackets_114.csv")]
    if brackets != sorted(brackets) or len(set(brackets)) != len(brackets):
        raise SystemExit("health insurance brackets are not ascending")
    if len(brackets) > len(rows):
        raise SystemExit("fewer pay standard rows than brackets")
    health = A2_HEADER.index("健保")
    for row, amount in zip(rows, brackets):
        row[health] = amount
    pay_fields = [A2_HEADER.index(f) for f in ("月支", "專業", "主管")]
    for row in rows:
        if sum(row[i] for i in pay_fields) == 0:
            raise SystemExit(f"a2 row {row} carries no pay and would be removed")
    check_width("a2", "職務", [r[2] for r in rows], 20)
    write("dbf/a2.csv", A2_HEADER, rows)


# Our own class names: the regular classes 1 to 4, the retirees A and B, and the other
# unpaid classes C and D; 5 to 9 stay unnamed until the clerk names them.
PAY_CLASSES = [
    ("1", "編制內人員"),
    ("2", "約聘僱人員"),
    ("3", "技工工友"),
    ("4", "臨時人員"),
    ("5", ""),
    ("6", ""),
    ("7", ""),
    ("8", ""),
    ("9", ""),
    ("A", "退休人員"),
    ("B", "退休人員二"),
    ("C", "留職停薪"),
    ("D", "其他不支薪"),
]


def pay_classes():
    write("dbf/a9.csv", ["inx", "支薪"], [list(c) for c in PAY_CLASSES])


def postal(data):
    rows = []
    for r in read(data, "postal_codes.csv"):
        if len(r["county"]) != 3:
            raise SystemExit(f"county {r['county']} is not three characters")
        rows.append([r["county"] + r["township"], r["zipcode"]])
    check_width("a5", "標", [r[0] for r in rows], 30)
    # The staff screen keeps the copy beside the program; the staff import reads the other.
    write("a5.csv", ["標", "號"], rows)
    write("dbf/a5.csv", ["標", "號"], rows)


def income_formats(data):
    rows = []
    for r in read(data, "income_formats.csv"):
        if r["kind"] not in ("1", "2"):
            raise SystemExit(f"unknown a8 kind {r['kind']}")
        rows.append([r["kind"], r["code"], r["name"], r["resident_rate"]])
    check_width("a8", "代", [r[1] for r in rows], 3)
    check_width("a8", "別", [r[2] for r in rows], 80)
    write("a8.csv", ["inx", "代", "別", "比"], rows)


def tax_offices(data):
    rows = [[r["code"], r["name"]] for r in read(data, "tax_offices.csv")]
    for code, _ in rows:
        if len(code) != 3:
            raise SystemExit(f"tax office code {code} is not three characters")
    check_width("分處", "名稱", [r[1] for r in rows], 40)
    write("tax/分處.csv", ["代號", "名稱"], rows)


def empty_tables():
    # Tables a new installation starts without rows; the title and unit lists keep their
    # one row with an empty name.
    write("dbf/a4.csv", ["職等"], [])
    write("dbf/a6.csv", ["職稱", "inx"], [["", "001"]])
    write("dbf/a7.csv", ["單位", "inx"], [["", "001"]])
    write("dbf/b1.csv", ["no"], [])
    write("dbf/b2.csv", ["no"], [])
    write("dbf/編號.csv", ["no"], [])


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: master_tables.py DATA_DIR")
    data = sys.argv[1]
    pay_standards(data)
    pay_classes()
    postal(data)
    income_formats(data)
    tax_offices(data)
    empty_tables()


if __name__ == "__main__":
    main()
